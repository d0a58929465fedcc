#pragma once

#include <Brisquel/ui/timeline/cache/LaneDrawCache.h>

#include <juce_graphics/juce_graphics.h>

namespace bq_ui::timeline
{
/** How the ride curve looks; one set for the whole product. */
struct CurveStyle
{
    float fillAlpha = 0.14f;
    float voiceLineWidth = 2.0f;
    float laneLineWidth = 1.5f;
    bool splitLineColours = true;
};

const CurveStyle& curveStyle();

/** Value to y: over the voice on the level scale, in a lane around its centre. */
struct CurveYMapping
{
    bool voiceForm = true;
    float height = 0.0f, range = 12.0f; // voice form
    float centreY = 0.0f, span = 0.0f;  // lane form

    static CurveYMapping voice (float height, float range) { return { true, height, range, 0.0f, 0.0f }; }
    static CurveYMapping lane (float centreY, float range, float span) { return { false, 0.0f, range, centreY, span }; }
    float y (float value) const;
};

/** The points whose times lie in the visible pixels (widened by the line), plus two either
    side so that the line leaves the edge at the right slope. */
std::pair<size_t, size_t> visiblePoints (const std::vector<CurvePoint>& points, const TimeMapping& mapping, int pixelStart, int pixelEnd,
                                         float lineWidth);

/** Fills between the curve and its zero line, green above and red below, and draws the line
    split at every zero crossing. Non-finite values are left out. */
void drawSignedCurve (juce::Graphics& g, const std::vector<CurvePoint>& points, const TimeMapping& sourceMapping, int pixelStart,
                      int pixelEnd, float baselineY, float lineWidth, float fillAlpha, float alpha, const CurveYMapping& map);

/** A plain curve line in one colour through the visible points. */
void drawPlainCurve (juce::Graphics& g, const std::vector<CurvePoint>& points, const TimeMapping& sourceMapping, int pixelStart,
                     int pixelEnd, float lineWidth, juce::Colour colour, const std::function<float (float)>& yOf);
} // namespace bq_ui::timeline
