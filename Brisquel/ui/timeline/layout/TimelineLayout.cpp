/*
 * Splits the timeline's bounds into a header column and stacked rows: the ruler first, then the
 * voice, then the lanes. The lane height is settled first, the voice takes what is left, and the
 * lanes are placed downwards from there.
 */
#include "TimelineLayout.h"

#include <cmath>

namespace bq_ui::timeline
{
TimelineLayout layoutTimeline (juce::Rectangle<int> bounds, int count, int requested)
{
    TimelineLayout layout;
    const auto x = bounds.getX();
    const auto y = bounds.getY();
    const auto width = bounds.getWidth();
    const auto height = bounds.getHeight();
    const auto hw = std::min (width, TimelineLayout::headerWidth);
    const auto th = std::min (height, TimelineLayout::rulerHeight);

    layout.corner = { x, y, hw, th };
    layout.ruler = { x + hw, y, width - hw, th };
    layout.trackArea = { x + hw, y, width - hw, height };

    const auto available = height - th;
    auto t = std::max (requested, TimelineLayout::minimumLaneHeight);
    if (count > 0 && available - count * t < TimelineLayout::minimumVoiceHeight)
    {
        // With 374 px below the ruler and 6 lanes of 60, only 14 would remain, so lanes become
        // (374 - 180) / 6 = 32 and the voice gets 182.
        const auto u = (available - TimelineLayout::minimumVoiceHeight) / count;
        t = u < TimelineLayout::minimumLaneHeight ? TimelineLayout::minimumLaneHeight : std::min (t, u);
    }
    layout.laneHeight = count > 0 ? t : 0;

    const auto voice = std::min (available, std::max (available - count * t, 0));
    layout.voiceHeader = { x, y + th, hw, voice };
    layout.voiceTrack = { x + hw, y + th, width - hw, voice };

    auto laneY = y + th + voice;
    for (int i = 0; i < count; ++i)
    {
        // Lanes past the bottom keep their entry with a reduced or zero height, so list indices
        // still match lane numbers.
        const auto left = std::max (0, y + height - laneY);
        const auto h = std::min (left, t);
        layout.laneHeaders.emplace_back (x, laneY, hw, h);
        layout.laneTracks.emplace_back (x + hw, laneY, width - hw, h);
        laneY += h;
    }
    return layout;
}
} // namespace bq_ui::timeline
