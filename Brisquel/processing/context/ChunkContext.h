#pragma once

#include <Brisquel/analysis/model/AnalysableChunk.h>
#include <Brisquel/processing/ListenMode.h>

#include <juce_dsp/juce_dsp.h>

#include <exception>
#include <functional>
#include <optional>

class AnalysableParameter;
class ParameterSection;

/** What every processing step of a chunk works with: the chunk's snapshot, the parameter
    values of the snapshot, the cancellation test and the error callback, and the small
    helpers the steps share. The chain's processor owns one; a test can build one over a
    hand-made snapshot without a thread. [worker thread: the one processing the chunk] */
class ChunkContext
{
public:
    using Snapshot = AnalysableChunk::AnalysisData;
    using Node = SectionRegionList::Node;
    using ParameterGetter = std::function<juce::var (const AnalysableParameter&)>;

    /** Thrown at a cancellation check once the chunk has been asked to stop. */
    class CancelException : public std::exception
    {
    public:
        const char* what() const noexcept override { return "Analysis cancelled"; }
    };

    /** shouldStop and onError may be empty (never stops; errors only logged). */
    ChunkContext (Snapshot& snapshot, std::function<bool()> shouldStop, std::function<void (const juce::String&)> onError);

    [[nodiscard]] Snapshot& data() noexcept { return snapshot; }
    [[nodiscard]] const Snapshot& data() const noexcept { return snapshot; }
    [[nodiscard]] double getSampleRate() const noexcept { return snapshot.sampleRate; }

    //==============================================================================
    /** Reads the snapshot's copy of the parameters, so one chunk sees one set of values. */
    [[nodiscard]] const ParameterGetter& getParameterGetter() const noexcept { return getter; }
    [[nodiscard]] juce::var getParameter (const AnalysableParameter& parameter) const;
    [[nodiscard]] float getFloat (const AnalysableParameter& parameter) const;
    [[nodiscard]] int getInt (const AnalysableParameter& parameter) const;
    [[nodiscard]] bool getBool (const AnalysableParameter& parameter) const;
    /** 1, 2 or 3, from the snapshot's parameter tree. */
    [[nodiscard]] int getSibilanceDetectionMethod() const;

    //==============================================================================
    [[nodiscard]] bool shouldStop() const;
    /** Throws CancelException when the chunk has been asked to stop. */
    void checkForCancellation() const;
    /** Logs the error and hands the same text to the error callback. */
    void reportError (const juce::String& message) const;

    /** Each makes the cancellation check first. */
    [[nodiscard]] bool isSectionAudible (const ParameterSection& section) const;
    [[nodiscard]] bool isLowendAudible() const;
    [[nodiscard]] bool isPopsAudible() const;
    [[nodiscard]] bool isPopsRemovalAudible() const;
    [[nodiscard]] ListenMode getListenMode() const;

    //==============================================================================
    /** Calls fn for every region of that section name that overlaps the chunk, with its
        range clipped to the chunk in seconds from the chunk start. A region that only
        touches the chunk's edge is not visited. */
    void forEachRegionWithName (const juce::String& sectionName, const std::function<bool (Node*, juce::Range<double>)>& fn);
    /** The range (seconds from the chunk start) lies inside one clipped region of the section. */
    [[nodiscard]] bool containedInSection (juce::Range<double> range, const ParameterSection* section);

    /** Adds the per-slice level change between the two versions of the buffer to the
        cache's level-change curve. */
    void recordLevelChange (const juce::AudioBuffer<float>& before, const juce::AudioBuffer<float>& after);

    [[nodiscard]] double getDurationSeconds() const noexcept;
    [[nodiscard]] juce::dsp::ProcessSpec getProcessSpec() const noexcept;
    /** The processing buffer over a time range (seconds from the chunk start), kept inside
        the buffer. */
    [[nodiscard]] juce::dsp::AudioBlock<float> getBlock (juce::Range<double> range);

    //==============================================================================
    /** Samples per 10 ms slice: the rate times the float 0.01, truncated (479 at 48 kHz). */
    [[nodiscard]] static juce::int64 getSliceLength (double sampleRate) noexcept;
    /** Slices measured one after another on one thread: a 30 s chunk is cut into a few runs. */
    static constexpr int minimumSlicesPerTask = 256;
    [[nodiscard]] static juce::Array<float> computeSliceLevelChangeDb (const juce::AudioBuffer<float>& before,
                                                                       const juce::AudioBuffer<float>& after,
                                                                       juce::int64 sliceLength, double sampleRate, float floorDb);
    /** The mean of the lowest `fraction` of the values (all of them from 1 on). */
    [[nodiscard]] static float getAverage (const juce::Array<float>& values, float fraction);
    /** Per-sample values of a per-slice curve, linear between slices, the last value held. */
    [[nodiscard]] static std::vector<float> interpolateSliceCurve (const std::vector<float>& curve, int numSamples, double sampleRate);

private:
    Snapshot& snapshot;
    std::function<bool()> stopTest;
    std::function<void (const juce::String&)> errorCallback;
    ParameterGetter getter;
};
