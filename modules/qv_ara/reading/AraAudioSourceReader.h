#pragma once

#include <qv_dsp/files/ValidatingAudioFormatReader.h>

#include <functional>
#include <memory>

namespace qv_ara
{
/** A reader of an audio source's cache file. It lets go of the file while the source
    replaces it and reopens it afterwards (setEnabled), so a read sees the old file, no file
    (and fails) or the new file, never one being replaced. Its reported format mirrors the
    open file; closed, it reports nothing (length and channel count 0). [any thread reads;
    setEnabled on the message thread, under the audio source's lock] */
class AraAudioSourceReader : public qv_dsp::AudioFormatReader
{
public:
    explicit AraAudioSourceReader (const juce::File& cacheFile);
    ~AraAudioSourceReader() override;

    /** Opens (true) or closes (false) the cache file, then calls the availability callback
        with the requested state. */
    void setEnabled (bool enabled);

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;
    [[nodiscard]] bool isValid() const override;

    [[nodiscard]] const juce::File& getCacheFile() const noexcept { return cacheFile; }

    /** Called after each open or close; empty unless an owner sets it. */
    std::function<void (bool)> onAvailabilityChanged;

private:
    void copyFormatFromInnerReader();

    const juce::File cacheFile;
    juce::CriticalSection lock; // guards innerReader and the reported format
    std::unique_ptr<juce::AudioFormatReader> innerReader;
    juce::AudioFormatManager formatManager;

    JUCE_DECLARE_NON_COPYABLE (AraAudioSourceReader)
};
} // namespace qv_ara
