#pragma once

#include <Brisquel/ui/editor/model/tests/ModelTestSupport.h>

#include <memory>
#include <optional>
#include <vector>

// A recording's view model as the editor's builder makes it from regions, chunks and
// parameters, for the timeline's tests.
namespace bq_ui_timeline_test
{
struct BuiltRecording
{
    explicit BuiltRecording (double length) : seconds (length)
    {
        for (const auto& info : bq_ui::getFixKindInfos())
            parameters.set (bq_ui::getFixKindSwitch (info.kind), true);
    }

    /** A region of the lane its section belongs to: the plosive lane for low end, else the main one. */
    BuiltRecording& add (const ParameterSection& section, double start, double end, float gainDb = 0.0f, bool leftAlone = false)
    {
        auto node = model_test::node (section, start, end);
        node->value.analysisGainDb = gainDb;
        if (leftAlone)
            node->value.setLeftAlone (true);
        (&section == &bq_sections::lowend ? plosives : regions).insert (std::move (node));
        return *this;
    }

    /** A region as the analysis first found it, before the user's edits (main lane only). */
    BuiltRecording& addDetected (const ParameterSection& section, double start, double end)
    {
        if (! detected.has_value())
            detected = model_test::laneOf (seconds, {});
        detected->insert (model_test::node (section, start, end));
        return *this;
    }

    BuiltRecording& set (const AnalysableParameter& parameter, juce::var value)
    {
        parameters.set (parameter, std::move (value));
        return *this;
    }

    /** One chunk over [start, end) whose curves take `valueAt (t, curve)` every `step`, and
        the offset by which the analysis levels its audio. */
    BuiltRecording& chunk (double start, double end, double step, bq_ui::ChunkStatus status,
                           const std::function<float (double, std::vector<float> bq_ui::ChunkSource::*)>& valueAt,
                           float levelOffsetDb = 0.0f)
    {
        bq_ui::ChunkSource c;
        c.levelOffsetDb = levelOffsetDb;
        c.start = c.curveStart = start;
        c.end = end;
        c.step = step;
        c.status = status;
        for (auto k = 0; start + k * step < end; ++k)
            for (auto curve : { &bq_ui::ChunkSource::ride, &bq_ui::ChunkSource::mouthNoise, &bq_ui::ChunkSource::noiseRoom,
                                &bq_ui::ChunkSource::tone, &bq_ui::ChunkSource::lowEnd, &bq_ui::ChunkSource::mouthClick })
                (c.*curve).push_back (valueAt (start + k * step, curve));
        chunks.push_back (std::move (c));
        return *this;
    }

    std::shared_ptr<const bq_ui::ViewModel> build() const
    {
        bq_ui::ModelSources sources;
        sources.getValue = parameters.getter();
        sources.lengthSeconds = seconds;
        sources.regions = &regions;
        sources.plosiveRegions = &plosives;
        sources.detectedRegions = detected.has_value() ? &*detected : nullptr;
        sources.chunks = chunks;
        sources.levellingOffsetDb = overallGainDb;
        return bq_ui::makeSharedViewModel (bq_ui::buildViewModelFromSources (sources));
    }

    double seconds;
    SectionRegionList regions = model_test::laneOf (seconds, {});
    SectionRegionList plosives = model_test::laneOf (seconds, {});
    std::optional<SectionRegionList> detected;
    std::vector<bq_ui::ChunkSource> chunks;
    model_test::Parameters parameters;
    float overallGainDb = 0.0f;
};
} // namespace bq_ui_timeline_test
