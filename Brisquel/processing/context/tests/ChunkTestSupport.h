#pragma once

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/parameters/ParameterSection.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/processing/context/ChunkContext.h>

#include <memory>
#include <vector>

namespace chunk_test
{
/** A snapshot of `seconds` at `rate` whose file range starts at `start`, default parameters,
    and a context over it that never stops. */
struct Chunk
{
    Chunk (double seconds, double rate = 48000.0, int channels = 1, double start = 0.0, const juce::File& folder = {})
        : data (folder)
    {
        data.sampleRate = rate;
        data.range = { start, start + seconds };
        data.allocateBuffer (channels, static_cast<int> (std::round (seconds * rate)));
        data.buffer.clear();
        data.parameters = Analysable::createDefaultParameterState();
        context = std::make_unique<ChunkContext> (data, [this] { return stop; }, [this] (const juce::String& e) { errors.add (e); });
    }

    void set (const AnalysableParameter& parameter, const juce::var& value)
    {
        data.parameters.setProperty (parameter.getId(), value, nullptr);
    }

    void switchAllSectionsOff()
    {
        for (auto* section : ParameterSection::getAll())
            set (*section->getEnableParameter(), false);
    }

    /** Lays out the main lane from (section, start, end) triples in file time. */
    void setRegions (const std::vector<std::tuple<const ParameterSection*, double, double>>& regions)
    {
        data.regions.clear();
        for (const auto& [section, s, e] : regions)
            data.regions.appendUnchecked (SectionRegionList::makeNode (SectionRegion (section), { s, e }));
    }

    /** A sine in every channel over [from, to) seconds of the buffer. */
    void fillSine (double from, double to, float amplitude, double hz = 440.0)
    {
        const auto rate = data.sampleRate;
        for (int c = 0; c < data.buffer.getNumChannels(); ++c)
            for (auto i = static_cast<int> (from * rate); i < juce::jmin (data.buffer.getNumSamples(), static_cast<int> (to * rate)); ++i)
                data.buffer.setSample (c, i, amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * hz * i / rate)));
    }

    ChunkContext::Snapshot data;
    bool stop = false;
    juce::StringArray errors;
    std::unique_ptr<ChunkContext> context;
};
} // namespace chunk_test
