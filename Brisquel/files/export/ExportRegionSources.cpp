#include "ExportRegionSources.h"

#include "FileExporter.h"

#include <Brisquel/analysis/model/Analysable.h>

#include <qv_dsp/files/AudioFileFunctions.h>
#include <qv_dsp/files/FiniteSampleReader.h>
#include <qv_dsp/playback/GainRamps.h>
#include <qv_dsp/resampling/ResamplerWrapper.h>
#include <qv_dsp/resampling/ResamplingReader.h>
#include <qv_util/qv_util.h>

#include <future>
#include <map>

namespace export_placement
{
juce::int64 toTargetSamples (double samples, double targetRate, double analysableRate, double scale)
{
    return (juce::int64) (samples * (targetRate / analysableRate) * scale);
}

juce::int64 regionStartAtTarget (double treeRate, double targetRate, juce::int64 start)
{
    return juce::approximatelyEqual (treeRate, targetRate) ? start : (juce::int64) std::llround ((double) start * targetRate / treeRate);
}
} // namespace export_placement

namespace
{
int readBitsPerSample (const DryAudioFile& file)
{
    return file.readInfo().bitsPerSample.value_or (0);
}

void warnWhenLongerThanRoom (juce::int64 length, juce::int64 room, double fileRate, double targetRate)
{
    if (length > room)
        qv_util::logWarning ("Limit resampled buffer: it exceeds remaining output space by " + juce::String (length - room)
                             + " samples. Input sample rate: " + juce::String (fileRate)
                             + ". Target sample rate: " + juce::String (targetRate));
}

//==============================================================================
// Reads the processed file block by block. A file at another rate is resampled as the output
// reaches it, so only a piece of it is held at any time; the resampler is made when the output
// first reaches the region and dropped once it has passed the region's end.
class ProcessedAudioSource final : public ExportRegionSource
{
public:
    ProcessedAudioSource (const ActivePlaybackRegion& region, double treeRate, double targetRate, juce::int64 outputLength)
        : outputRate (targetRate)
    {
        const auto& analysable = *region.analysable;
        dry = analysable.getDryAudio();
        const auto file = analysable.getPlaybackFile();
        // Without a processed file the recording itself is played, read as the analysis reads it.
        const auto source = file == dry.getFile() ? dry : DryAudioFile (file);

        if (! source.isAvailable())
            return;

        bitsPerSample = readBitsPerSample (source);
        // The analysis rewrites the file chunk by chunk: it waits until the export has read it.
        lock = std::make_unique<juce::ScopedLock> (region.analysable->processedFileLock);
        reader = file == dry.getFile() ? dry.createReader() : qv_dsp::openAudioFile (file, false);
        fileRate = reader != nullptr ? reader->sampleRate : 0.0;

        if (reader == nullptr || fileRate <= 0.0)
        {
            fail (file);
            return;
        }

        start = FileExporter::getOutputSampleRange (treeRate, targetRate, analysable.getFileSampleRate(), analysable.getLengthInSamples(),
                                                    region)
                    .getStart();
        resampling = ! juce::approximatelyEqual (fileRate, targetRate);
        length = resampling ? qv_dsp::ResamplingReader::getOutputLength (fileRate, targetRate, reader->lengthInSamples)
                            : reader->lengthInSamples;

        warnWhenLongerThanRoom (length, outputLength - start, fileRate, targetRate);
        path = file;
    }

    void addTo (juce::AudioBuffer<float>& block, juce::int64 blockStart) override
    {
        if (reader == nullptr)
            return;

        const auto blockEnd = blockStart + block.getNumSamples();
        const auto first = juce::jmax ((juce::int64) 0, blockStart - start);
        const auto end = juce::jmin (length, blockEnd - start);

        if (end <= first)
            return;

        if (resampling && resampler == nullptr)
            makeResampler();

        const auto ok = resampling ? resampler->read (scratch, first, (int) (end - first))
                                   : qv_dsp::readAudioBlock (*reader, scratch, first, (int) (end - first));

        if (! ok)
        {
            fail (path);
            return;
        }

        FileExporter::mixInto (block, scratch, start + first - blockStart);

        if (end == length)
            resampler.reset();
    }

private:
    void makeResampler()
    {
        resampler = std::make_unique<qv_dsp::ResamplingReader> (fileRate, outputRate, (int) reader->numChannels, reader->lengthInSamples,
                                                                [this] (juce::AudioBuffer<float>& piece, juce::int64 at, int count)
                                                                { return qv_dsp::readAudioBlock (*reader, piece, at, count); });
    }

    void fail (const juce::File& file)
    {
        qv_util::logError ("Failed to load processed audio file. Path: " + file.getFullPathName());
        resampler.reset();
        reader.reset();
    }

    std::unique_ptr<juce::ScopedLock> lock;
    std::unique_ptr<juce::AudioFormatReader> reader;
    std::unique_ptr<qv_dsp::ResamplingReader> resampler;
    juce::AudioBuffer<float> scratch;
    juce::File path;
    double fileRate = 0.0, outputRate = 0.0;
    juce::int64 start = 0;
    juce::int64 length = 0;
    bool resampling = false;
};

//==============================================================================
// Makes each chunk's noise ahead of the output, a few chunks at a time on threads of their own,
// and drops it once the output has passed it: at most the chunks over one block and those
// being made are held. Chunks are added in their order, as one whole mix would add them.
class IsolatedNoiseSource final : public ExportRegionSource
{
public:
    IsolatedNoiseSource (const ActivePlaybackRegion& region, double treeRate, double targetRate) : outputRate (targetRate)
    {
        const auto& analysable = *region.analysable;
        dry = analysable.getDryAudio();

        if (! dry.isAvailable())
            return;

        bitsPerSample = readBitsPerSample (dry);
        chunks = analysable.getChunks();

        const double analysableRate = analysable.getFileSampleRate();
        const auto r = export_placement::regionStartAtTarget (treeRate, targetRate, region.timelineStartSample);

        for (const auto& chunk : chunks)
        {
            const auto chunkStart = chunk->getSampleRange (true).getStart();
            positions.push_back (juce::jmax (r, r
                                                    + export_placement::toTargetSamples ((double) (chunkStart - region.analysableStartSample),
                                                                                         targetRate, analysableRate, region.timeRatio)));
        }

        making.resize ((size_t) chunks.size());
    }

    void addTo (juce::AudioBuffer<float>& block, juce::int64 blockStart) override
    {
        const auto blockEnd = blockStart + block.getNumSamples();

        for (int index = next; index < chunks.size() && positions[(size_t) index] < blockEnd; index = ++next)
        {
            startMakingUpTo (index + chunksMadeAhead);
            auto noise = making[(size_t) index].get();

            if (noise.getNumChannels() > 0)
                pending.emplace (index, std::move (noise));
        }

        for (auto it = pending.begin(); it != pending.end();)
        {
            const auto position = positions[(size_t) it->first];
            FileExporter::mixInto (block, it->second, position - blockStart);

            if (position + it->second.getNumSamples() <= blockEnd)
                it = pending.erase (it);
            else
                ++it;
        }
    }

private:
    // Making a chunk's noise reads two files and is done on a thread per chunk, while the
    // output writes the chunks before it; three at a time keep the writer busy. Each holds a
    // chunk's dry audio and a block of its cleaned voice.
    static constexpr int chunksMadeAhead = 3;

    void startMakingUpTo (int end)
    {
        for (; started < juce::jmin (end, chunks.size()); ++started)
            making[(size_t) started] = std::async (std::launch::async, [this, index = started] { return makeChunkNoise (index); });
    }

    // [any thread]: reads only what does not change while the export runs.
    juce::AudioBuffer<float> makeChunkNoise (int index) const
    {
        const auto& chunk = chunks.getReference (index);
        auto noise = chunk->loadAudioContent (dry);

        if (noise.getNumSamples() == 0 || noise.getNumChannels() == 0)
        {
            qv_util::logWarning ("Skipping chunk with invalid dry audio buffer");
            return {};
        }

        juce::File cleanedFile;
        {
            auto cache = chunk->lockAnalysisCache();
            cleanedFile = cache->cleanedVoiceFile;
        }

        if (cleanedFile == juce::File() || ! cleanedFile.existsAsFile())
        {
            qv_util::logDebug ("No cleaned voice cache file for chunk, skipping it in the isolated noise export");
            return {};
        }

        // The dry audio becomes the noise where it lies: dry minus cleaned voice.
        double cleanedRate = 0.0;

        if (! subtractCleanedVoice (cleanedFile, noise, cleanedRate))
        {
            qv_util::logError ("Failed to load cleaned voice cache file even though it exists. Path: " + cleanedFile.getFullPathName());
            return {};
        }

        if (chunks.size() >= 2)
            fadeIntoNeighbours (noise, index);

        if (! juce::approximatelyEqual (cleanedRate, outputRate))
            qv_dsp::ResamplerWrapper::resampleBuffer (noise, cleanedRate, outputRate, std::nullopt);

        return noise;
    }

    // Subtracts the cleaned voice from `noise` (the dry audio) a block at a time, in as many
    // channels as both have; the noise keeps only those. Read so, the voice is never held
    // whole, and of the worker's isolation file (two channels for a mono recording) only the
    // channels the noise has are converted.
    static bool subtractCleanedVoice (const juce::File& file, juce::AudioBuffer<float>& noise, double& rate)
    {
        const auto reader = qv_dsp::openAudioFile (file, false);

        if (reader == nullptr || reader->sampleRate <= 0.0)
            return false;

        rate = reader->sampleRate;
        const int channels = juce::jmin (noise.getNumChannels(), (int) reader->numChannels);
        noise.setSize (channels, noise.getNumSamples(), true, false, true);

        constexpr int blockSize = 1 << 16;
        const int common = (int) juce::jmin ((juce::int64) noise.getNumSamples(), reader->lengthInSamples);
        juce::AudioBuffer<float> block (channels, juce::jmin (blockSize, juce::jmax (1, common)));

        for (int start = 0; start < common; start += blockSize)
        {
            const int count = juce::jmin (blockSize, common - start);
            block.setSize (channels, count, false, false, true);

            if (! reader->read (&block, 0, count, start, true, true))
                return false;

            for (int channel = 0; channel < channels; ++channel)
            {
                if (reader->usesFloatingPointData)
                    qv_dsp::replaceNonFiniteSamples (block.getWritePointer (channel), count);

                noise.addFrom (channel, start, block, channel, 0, count, -1.0f);
            }
        }

        return true;
    }

    // Neighbours share the span where their overlaps cover each other (an overlap on each side,
    // so twice the overlap length): fading over exactly that span makes the two weights sum to
    // one. A fade over one overlap only would count a second of noise up to twice at every chunk
    // boundary.
    void fadeIntoNeighbours (juce::AudioBuffer<float>& noise, int index) const
    {
        const auto range = chunks[index]->getSampleRange (true);
        const int n = noise.getNumSamples();
        const int fadeIn = index > 0 ? (int) juce::jlimit ((juce::int64) 0, (juce::int64) n,
                                                           chunks[index - 1]->getSampleRange (true).getEnd() - range.getStart())
                                     : 0;
        const int fadeOut = index + 1 < chunks.size() ? (int) juce::jlimit (
                                (juce::int64) 0, (juce::int64) n, range.getEnd() - chunks[index + 1]->getSampleRange (true).getStart())
                                                      : 0;

        for (int channel = 0; channel < noise.getNumChannels(); ++channel)
        {
            auto* data = noise.getWritePointer (channel);

            for (int j = 0; j < fadeIn; ++j)
                data[j] *= qv_dsp::getRampInProgress ((double) j, 0.0, (double) fadeIn);

            for (int j = n - fadeOut; j < n; ++j)
                data[j] *= qv_dsp::getRampOutProgress ((double) j, (double) (n - fadeOut), (double) n);
        }
    }

    double outputRate;
    juce::Array<std::shared_ptr<AnalysableChunk>> chunks;
    std::vector<juce::int64> positions;
    std::map<int, juce::AudioBuffer<float>> pending; // by chunk index: the order of the mix
    int next = 0;    // the first chunk the output has not reached
    int started = 0; // the chunks whose making has begun
    // Last: a source that goes before the end of the output waits here for the chunks in making.
    std::vector<std::future<juce::AudioBuffer<float>>> making;
};
} // namespace

std::unique_ptr<ExportRegionSource> makeProcessedAudioSource (const ActivePlaybackRegion& region, double treeRate, double targetRate,
                                                              juce::int64 outputLength)
{
    return std::make_unique<ProcessedAudioSource> (region, treeRate, targetRate, outputLength);
}

std::unique_ptr<ExportRegionSource> makeIsolatedNoiseSource (const ActivePlaybackRegion& region, double treeRate, double targetRate,
                                                             juce::int64)
{
    return std::make_unique<IsolatedNoiseSource> (region, treeRate, targetRate);
}
