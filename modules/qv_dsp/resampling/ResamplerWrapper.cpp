#include "ResamplerWrapper.h"

#include <qv_util/qv_util.h>
#include <qv_util/audio/AudioFileOpening.h>
#include <qv_util/misc/ParallelFor.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

namespace qv_dsp
{
namespace
{
    // How much input one resampler call takes.
    constexpr int pieceLength = 1 << 16;
    // A whole buffer is cut for resampling side by side only into pieces of at least this much
    // input (so that the run-in each needs costs little), and into at most this many per channel.
    constexpr int shortestCutPiece = 1 << 17;
    constexpr int mostPiecesPerChannel = 8;

    /** The input and output steps after which the conversion between two whole-number rates
        repeats its phase; {0, 0} for other rates. */
    std::pair<juce::int64, juce::int64> phasePeriod (double sourceRate, double targetRate)
    {
        const auto whole = [] (double rate) { return rate == std::floor (rate) && rate >= 1.0 && rate <= 1.0e7; };
        if (! whole (sourceRate) || ! whole (targetRate))
            return { 0, 0 };
        const auto a = (juce::int64) sourceRate, b = (juce::int64) targetRate;
        const auto divisor = std::gcd (a, b);
        return { a / divisor, b / divisor };
    }
} // namespace

struct ResamplerWrapper::Piece
{
    int inputStart = 0;
    juce::int64 firstOutput = 0, keepFrom = 0, keepTo = 0;
};

ResamplerWrapper::ResamplerWrapper() = default;
ResamplerWrapper::~ResamplerWrapper() = default;

void ResamplerWrapper::prepare (double sourceRate, double targetRate, int maxBlockSize, int numChannels)
{
    resamplers.clear();
    laterPieceResamplers.clear();
    maxInputLength = 0;
    preparedSourceRate = sourceRate;
    preparedTargetRate = targetRate;
    if (! (sourceRate > 0.0 && targetRate > 0.0) || numChannels <= 0 || maxBlockSize < 0)
    {
        qv_util::logError ("ResamplerWrapper::prepare - invalid rates or sizes: " + juce::String (sourceRate) + " -> "
                           + juce::String (targetRate) + ", block " + juce::String (maxBlockSize) + ", channels "
                           + juce::String (numChannels));
        return;
    }

    auto length = maxBlockSize;
    if (targetOutputLength > 0)
    {
        // Only its timing is asked, so it takes no input and keeps no room for output.
        SoxrResampler probe (sourceRate, targetRate, 0);
        length = juce::jmax (length, probe.getInputRequiredForOutput (targetOutputLength - 1) + 1);
    }
    maxInputLength = juce::jmax (length, (int) std::ceil ((double) maxBlockSize * sourceRate / targetRate));

    // The resamplers are fed in pieces, so their output buffers stay small even for a whole file.
    // The library designs each one's filters as it is made: side by side.
    resamplers.resize ((size_t) numChannels);
    qv_util::parallelFor (numChannels, numChannels,
                          [&] (int ch)
                          {
                              resamplers[(size_t) ch] = std::make_unique<SoxrResampler> (sourceRate, targetRate,
                                                                                         juce::jmin (maxInputLength, pieceLength));
                          });
}

void ResamplerWrapper::reset()
{
    for (auto& r : resamplers)
        r->clear();
}

int ResamplerWrapper::getInputRequiredForOutput (int requestedOutput) const
{
    if (resamplers.empty())
    {
        qv_util::logWarning ("ResamplerWrapper::getInputRequiredForOutput called before prepare() or with channel count zero - "
                             "returning the requested output size as a fallback");
        return requestedOutput;
    }
    if (targetOutputLength <= 0)
        return 0;
    return resamplers.front()->getInputRequiredForOutput (targetOutputLength - 1) + 1;
}

bool ResamplerWrapper::process (juce::AudioBuffer<float>& buffer)
{
    if (resamplers.empty() || maxInputLength <= 0)
        return false;

    // Channels without a resampler keep their samples as far as the new length reaches.
    const auto channels = juce::jmin (buffer.getNumChannels(), (int) resamplers.size());
    process (buffer, resampled);
    const auto outputLength = resampled.getNumSamples();
    buffer.setSize (buffer.getNumChannels(), outputLength, true, true, true);
    for (int ch = 0; ch < channels; ++ch)
        buffer.copyFrom (ch, 0, resampled, ch, 0, outputLength);
    return true;
}

int ResamplerWrapper::getFedLength (int sourceLength) const
{
    if (resamplers.empty() || targetOutputLength <= 0)
        return sourceLength;
    return juce::jmax (sourceLength, resamplers.front()->getInputRequiredForOutput (targetOutputLength - 1) + 1);
}

int ResamplerWrapper::getOutputRoom (int sourceLength) const
{
    if (resamplers.empty())
        return 0;

    const auto& resampler = *resamplers.front();
    return resampler.getMaxOutLen (getFedLength (sourceLength)) + resampler.getMaxOutLen (resampler.getInputLatency());
}

std::vector<ResamplerWrapper::Piece> ResamplerWrapper::cutIntoPieces (int sourceLength, int room) const
{
    const std::vector<Piece> whole { Piece { 0, 0, 0, room } };
    // Only a whole-buffer job starts from a clean state; a stream carries its history on.
    if (targetOutputLength <= 0 || resamplers.empty())
        return whole;

    const auto [inputPeriod, outputPeriod] = phasePeriod (preparedSourceRate, preparedTargetRate);
    // The cuts follow the length alone, never the cores, so that every machine gives the
    // same samples (pieces cut elsewhere can differ in the last bit).
    const auto count = juce::jmin (mostPiecesPerChannel, getFedLength (sourceLength) / shortestCutPiece);
    if (inputPeriod == 0 || count < 2)
        return whole;

    // Cuts at four periods, and a run-in of twice the filter's latency before each, so that
    // every stage of the library starts in the phase it has there in one long run.
    const auto inputUnit = 4 * inputPeriod, outputUnit = 4 * outputPeriod;
    const auto runIn = (2 * (juce::int64) resamplers.front()->getInputLatency() + inputUnit - 1) / inputUnit * inputUnit;
    const auto runInOutput = runIn / inputPeriod * outputPeriod;

    std::vector<Piece> pieces ((size_t) count);
    for (int j = 0; j < count; ++j)
    {
        auto& piece = pieces[(size_t) j];
        const auto cut = (juce::int64) j * targetOutputLength / count / outputUnit * outputUnit;
        const auto inputAtCut = cut / outputPeriod * inputPeriod;
        piece.keepFrom = cut;
        piece.firstOutput = j == 0 ? 0 : cut - runInOutput;
        piece.inputStart = (int) (j == 0 ? 0 : inputAtCut - runIn);
        if (j > 0 && (inputAtCut - runIn < 0 || cut <= pieces[(size_t) j - 1].keepFrom))
            return whole;
    }
    for (int j = 0; j < count; ++j)
        pieces[(size_t) j].keepTo = j + 1 < count ? pieces[(size_t) j + 1].keepFrom : room;
    return pieces;
}

int ResamplerWrapper::processPiece (SoxrResampler& resampler, std::vector<double>& input, const float* x, int length, const Piece& piece,
                                    float* y, int room) const
{
    const auto n = getFedLength (length);
    const auto step = resampler.getMaxInputLength();
    const auto end = juce::jmin (piece.keepTo, (juce::int64) room);
    input.resize ((size_t) juce::jmax (0, juce::jmin (n - piece.inputStart, step)));
    double* out = nullptr;
    auto position = piece.firstOutput; // of the whole output: where this call's output begins
    const auto take = [&] (int count)
    {
        for (auto g = juce::jmax (position, piece.keepFrom); g < juce::jmin (position + count, end); ++g)
            y[g] = (float) out[g - position];
        position += count;
    };

    for (int start = piece.inputStart; start < n && position < end; start += step)
    {
        // Past the source's end the input is the zeros that let the held-back samples out.
        const auto count = juce::jmin (step, n - start);
        const auto real = juce::jlimit (0, count, length - start);
        for (int i = 0; i < real; ++i)
            input[(size_t) i] = (double) x[start + i];
        std::fill (input.begin() + real, input.begin() + count, 0.0);
        take (resampler.process (input.data(), count, out));
    }

    // A known length is a whole-buffer job: release what the filter still holds, then
    // start the next call from a clean state.
    if (targetOutputLength > 0)
    {
        if (juce::jmin (position, (juce::int64) room) < targetOutputLength)
            take (resampler.flush (out));
        resampler.clear();
    }
    return (int) juce::jmin (position, (juce::int64) room);
}

bool ResamplerWrapper::process (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination)
{
    std::vector<int> sameAs ((size_t) juce::jmin (source.getNumChannels(), (int) resamplers.size()));
    for (size_t ch = 0; ch < sameAs.size(); ++ch)
        sameAs[ch] = (int) ch;
    return process (source, destination, sameAs);
}

bool ResamplerWrapper::process (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination,
                                const std::vector<int>& sameAs)
{
    jassert (&source != &destination);
    if (resamplers.empty() || maxInputLength <= 0)
        return false;

    // The channels that are their own first, one resampler each, in order.
    const auto channels = (int) sameAs.size();
    std::vector<int> own, resamplerOf ((size_t) channels, 0);
    for (int ch = 0; ch < channels; ++ch)
    {
        const auto first = sameAs[(size_t) ch];
        if (first < 0 || first > ch || ch >= source.getNumChannels())
        {
            jassertfalse;
            return false;
        }
        if (first == ch)
            own.push_back (ch);
        resamplerOf[(size_t) ch] = first == ch ? (int) own.size() - 1 : resamplerOf[(size_t) first];
    }
    if (own.size() > resamplers.size())
    {
        jassertfalse;
        return false;
    }

    const auto n = source.getNumSamples();
    if (getFedLength (n) > maxInputLength && ! reportedLongBlock)
    {
        // Passing it through untouched would play at the wrong rate: resample it in pieces.
        reportedLongBlock = true;
        qv_util::logWarning ("ResamplerWrapper::process - block of " + juce::String (getFedLength (n))
                             + " samples is longer than the prepared " + juce::String (maxInputLength) + "; resampling it in pieces");
    }

    // Room for all a channel can yield, flush included; cut to the real length at the end.
    // The pointers are taken before the tasks: every write access to the shared buffer also
    // writes its clear flag, which side by side would be a data race.
    const auto room = getOutputRoom (n);
    destination.setSize (channels, room, false, false, true);
    float* const* const outputs = destination.getArrayOfWritePointers();
    const auto count = (int) own.size();
    const auto pieces = cutIntoPieces (n, room);
    const auto perChannel = (int) pieces.size();
    const auto tasks = count * perChannel;
    // Each piece after a channel's first has a resampler of its own, made on its task.
    laterPieceResamplers.resize ((size_t) (count * (perChannel - 1)));
    pieceInputs.resize ((size_t) tasks);
    std::vector<int> produced ((size_t) count, 0);
    qv_util::parallelFor (tasks, tasks,
                          [&] (int task)
                          {
                              const auto k = task / perChannel, j = task % perChannel;
                              auto* resampler = resamplers[(size_t) k].get();
                              if (j > 0)
                              {
                                  auto& later = laterPieceResamplers[(size_t) (k * (perChannel - 1) + j - 1)];
                                  if (later == nullptr)
                                      later = std::make_unique<SoxrResampler> (preparedSourceRate, preparedTargetRate, resampler->getMaxInputLength());
                                  resampler = later.get();
                              }
                              const auto ch = own[(size_t) k];
                              const auto reached = processPiece (*resampler, pieceInputs[(size_t) task], source.getReadPointer (ch), n,
                                                                 pieces[(size_t) j], outputs[ch], room);
                              // The last piece reaches as far as one resampler over the whole would.
                              if (j == perChannel - 1)
                                  produced[(size_t) k] = reached;
                          });

    int outputLength = 0;
    for (auto written : produced)
        if (written > 0)
        {
            outputLength = written;
            break;
        }

    // A target length is met exactly; a channel that came out short ends in zeros.
    reportOffTarget (outputLength);
    const auto length = targetOutputLength > 0 ? targetOutputLength : outputLength;
    destination.setSize (channels, length, true, false, true);
    for (int ch = 0; ch < channels; ++ch)
    {
        const auto available = juce::jmin (length, produced[(size_t) resamplerOf[(size_t) ch]]);
        if (sameAs[(size_t) ch] != ch)
            destination.copyFrom (ch, 0, destination, sameAs[(size_t) ch], 0, available);
        if (available < length)
            destination.clear (ch, available, length - available);
    }
    return true;
}

void ResamplerWrapper::reportOffTarget (int outputLength) const
{
    if (targetOutputLength > 0 && outputLength != targetOutputLength)
    {
        qv_util::logWarning ("Resampled buffer size mismatch: got " + juce::String (outputLength) + ", expected "
                             + juce::String (targetOutputLength) + ". Difference: "
                             + juce::String (std::abs (targetOutputLength - outputLength)));
        if (outputLength < targetOutputLength)
            qv_util::logError ("Processed samples are less then target size");
    }
}

void ResamplerWrapper::resampleBuffer (juce::AudioBuffer<float>& buffer, double sourceRate, double targetRate,
                                       const std::optional<double>& targetLength)
{
    if (sourceRate == targetRate)
        return;
    ResamplerWrapper wrapper;
    wrapper.targetOutputLength = (int) targetLength.value_or (wholeLength (buffer.getNumSamples(), sourceRate, targetRate));
    wrapper.prepare (sourceRate, targetRate, buffer.getNumSamples(), buffer.getNumChannels());
    wrapper.process (buffer);
}

int ResamplerWrapper::wholeLength (int numSamples, double sourceRate, double targetRate)
{
    if (! (sourceRate > 0.0 && targetRate > 0.0))
        return 0;
    return (int) juce::jmin ((double) std::numeric_limits<int>::max(), std::floor ((double) numSamples * targetRate / sourceRate));
}

bool ResamplerWrapper::convertFile (const juce::File& input, double targetSampleRate, const juce::File& output)
{
    const auto sameFile = input == output;
    const auto temporary = input.getSiblingFile ("resample_temp.wav");
    auto source = input;
    auto restored = false;

    // On every failure after the only copy moved, put the original back.
    const auto finish = [&] (bool ok) {
        if (sameFile && temporary.existsAsFile())
        {
            if (! ok && ! restored)
            {
                output.deleteFile();
                restored = temporary.moveFileTo (input);
            }
            if (temporary.existsAsFile() && (ok || restored))
                temporary.deleteFile();
        }
        return ok;
    };

    if (sameFile)
    {
        temporary.deleteFile();
        if (! input.copyFileTo (temporary))
            return false;
        source = temporary;
    }

    output.deleteFile();
    if (! source.existsAsFile() || ! (targetSampleRate > 0.0))
        return finish (false);

    // Its length is what the file holds, counted from where its samples start.
    auto reader = qv_util::createAudioFileReader (source);
    if (reader == nullptr || ! (reader->sampleRate > 0.0) || reader->numChannels == 0 || reader->lengthInSamples < 0
        || reader->lengthInSamples > std::numeric_limits<int>::max())
        return finish (false);

    if (juce::roundToInt (reader->sampleRate) == juce::roundToInt (targetSampleRate))
    {
        reader.reset();
        return finish (source.copyFileTo (output));
    }

    auto stream = std::make_unique<juce::FileOutputStream> (output, 32768);
    if (! stream->openedOk())
        return finish (false);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), targetSampleRate, reader->numChannels, 24, {}, 0));
    if (writer == nullptr)
    {
        stream.reset();
        output.deleteFile();
        return finish (false);
    }
    stream.release(); // owned by the writer

    const auto length = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, length);
    buffer.clear();
    auto ok = reader->read (&buffer, 0, length, 0, true, true);
    if (ok && reader->sampleRate != targetSampleRate)
    {
        ResamplerWrapper wrapper;
        wrapper.targetOutputLength = (int) (targetSampleRate / reader->sampleRate * (double) length);
        wrapper.prepare (reader->sampleRate, targetSampleRate, buffer.getNumSamples(), buffer.getNumChannels());
        ok = wrapper.targetOutputLength <= 0 || wrapper.process (buffer);
        if (wrapper.targetOutputLength <= 0)
            buffer.setSize (buffer.getNumChannels(), 0);
    }
    if (ok)
        ok = writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    writer.reset();
    reader.reset();

    if (! ok)
        output.deleteFile(); // a broken half-written file is worse than none
    return finish (ok);
}
} // namespace qv_dsp
