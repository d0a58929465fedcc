/*
 * Writes sine test files through JUCE's format writers and counts an analysable's queued chunks.
 */
#include "AnalysisTestSupport.h"

#include <Brisquel/analysis/scheduler/AnalysisManager.h>

namespace analysis_test
{
juce::File writeAudio (const juce::File& file, double sampleRate, double seconds, int channels, int bitsPerSample)
{
    const auto length = static_cast<int> (sampleRate * seconds);
    juce::AudioBuffer<float> buffer (channels, length);
    // Each channel gets its own frequency, so the channels differ.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, 0.25f * std::sin (static_cast<float> (i) * 0.01f * static_cast<float> (c + 1)));

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    // A FileOutputStream appends to an existing file, so an old one must go first.
    file.deleteFile();
    file.getParentDirectory().createDirectory();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (channels), bitsPerSample, {}, 0));
    if (writer != nullptr)
    {
        // A created writer owns the stream and deletes it. Without a writer, the unique_ptr keeps
        // that duty.
        stream.release();
        writer->writeFromAudioSampleBuffer (buffer, 0, length);
    }
    return file;
}

int countQueued (AnalysisManager& manager, const Analysable& analysable)
{
    int count = 0;
    for (auto& chunk : analysable.getChunks())
        count += manager.isQueued (chunk) ? 1 : 0;
    return count;
}
} // namespace analysis_test
