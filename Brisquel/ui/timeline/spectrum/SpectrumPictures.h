#pragma once

#include "SpectrumStore.h"

#include <Brisquel/ui/timeline/model/TimelineData.h>

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace bq_ui::timeline
{
/** What a spectrum picture shows. Copied into render jobs, which get it without the
    functions that read the view. */
struct SpectralChange
{
    enum Kind
    {
        allFixes = 0,  ///< output with every fix, teal where energy went
        noiseRoom = 1, ///< only what noise and room removal takes out
        oneLane = 2,   ///< only what the hovered lane's fixes do
        inputOnly = 3,
    };

    float topDb = 39.0f;
    int kind = allFixes;
    float keepDb = -100.0f;
    std::function<float (double)> keepAt;
    std::function<float (juce::Range<double>)> gainOver;
    std::vector<float> columnGains;
    std::function<juce::uint64 (juce::Range<double>)> hashOf;
    juce::String text;
};

/** The picture of a block at a size: from the samples at 25 ms per column or finer, else
    from the coarse spectrograms; a null image when there is nothing to show. [any thread] */
juce::Image renderSpectrumPicture (SpectrumStore& store, const SpectrumBlock& block, int width, int height, const SpectralChange& change);
juce::Image renderCoarsePicture (const SpectrumBlock& block, const qv_dsp::LowResStft& input, const qv_dsp::LowResStft* second, int width,
                                 int height, const SpectralChange& change);
juce::Image renderPrecisePicture (SpectrumStore& store, const SpectrumBlock& block, int width, int height, const SpectralChange& change);

/** The columns of a picture: column i of n covers [start + i d, start + (i + 1) d]. */
juce::Range<double> pictureColumnRange (double start, double end, int column, int columns);
} // namespace bq_ui::timeline
