/*
 * Gathers rate, length and channel count for an audio file and turns them into refusal or mismatch
 * messages. The overloads taking a path open it once and pass the opened file on, so one call's
 * steps read the same descriptor. Header facts come first; the exact variant builds on them and
 * decodes only when the format needs transcoding. Both message builders return an empty string for
 * unreadable facts, leaving that case to the fault text.
 */
#include "InputAudioFile.h"

#include "FfmpegAudioDecoder.h"
#include "WavTranscoder.h"

#include <qv_util/audio/AudioFileOpening.h>

namespace input_audio_file
{
Facts readFacts (const juce::File& file)
{
    return readFacts (qv_util::OpenedFile::open (file));
}

Facts readFacts (const qv_util::OpenedFile& opened)
{
    Facts facts;

    if (! WavTranscoder::needsTranscoding (opened))
    {
        // The analysis reads these formats as they stand, by their name, through JUCE.
        if (const auto reader = qv_util::createAudioFileReader (opened, facts.fault))
        {
            facts.sampleRate = reader->sampleRate;
            facts.lengthInSamples = reader->lengthInSamples;
            facts.numChannels = (int) reader->numChannels;

            // The reader refuses a cut-off file and holds its length to what the file holds.
            if (! (facts.sampleRate > 0.0 && facts.lengthInSamples > 0 && facts.numChannels > 0))
                facts.fault = "holds no audio";
        }
    }
    else
    {
        const auto stream = FfmpegAudioDecoder::readStreamFacts (opened);
        facts.fault = stream.error;

        if (stream.ok())
        {
            facts.sampleRate = stream.sampleRate;
            // May be 0 in facts that still count as readable, as a container can name no duration;
            // readExactFacts puts the decoded count in its place.
            facts.lengthInSamples = stream.lengthInSamples;
            facts.numChannels = stream.numChannels;
        }
    }

    // Readability rests on the fault text alone, so a branch that fails has to leave words in it.
    facts.readable = facts.fault.isEmpty();
    return facts;
}

juce::String channelRefusal (const Facts& facts, const juce::File& file)
{
    if (! facts.readable || facts.numChannels <= maxChannels)
        return {};

    return "More than " + juce::String (maxChannels) + " channels (" + juce::String (facts.numChannels)
           + "): " + file.getFileName();
}

juce::String channelRefusal (const juce::File& file)
{
    return channelRefusal (readFacts (file), file);
}

Facts readExactFacts (const juce::File& file)
{
    return readExactFacts (qv_util::OpenedFile::open (file));
}

Facts readExactFacts (const qv_util::OpenedFile& opened)
{
    auto facts = readFacts (opened);
    if (! facts.readable || ! WavTranscoder::needsTranscoding (opened))
        return facts;

    // The same decode, with the same limits, as the transcoding that makes its analysis's WAV.
    const auto decoded = FfmpegAudioDecoder::decodeFile (opened, {});
    if (! decoded.ok())
    {
        // The header's figures stay in the facts here, so test readable before using them.
        facts.fault = "holds no audio that could be decoded (" + decoded.error + ")";
        facts.readable = false;
        return facts;
    }
    facts.sampleRate = decoded.sampleRate;
    facts.lengthInSamples = decoded.audio.getNumSamples();
    facts.numChannels = decoded.audio.getNumChannels();
    return facts;
}

juce::String storedFormatMismatch (const Facts& exact, const juce::File& file, juce::int64 storedLength, double storedRate)
{
    if (storedLength <= 0 || ! (storedRate > 0.0))
        return {};
    // Both comparisons are exact: one frame more or less is a mismatch. Unreadable facts leave
    // here, before their rate, 0 by default, would be used as a divisor.
    if (! exact.readable || (exact.sampleRate == storedRate && exact.lengthInSamples == storedLength))
        return {};

    // Lengths a few frames apart round to the same seconds: then the frames say what changed.
    const auto seconds = [] (juce::int64 length, double rate) { return juce::String ((double) length / rate, 1) + " s"; };
    // At 44100 Hz, 441000 and 441012 frames both print as "10.0 s", so each side also gets its
    // frame count.
    const bool framesNamed = seconds (exact.lengthInSamples, exact.sampleRate) == seconds (storedLength, storedRate);
    auto describe = [&] (juce::int64 length, double rate)
    {
        return seconds (length, rate) + (framesNamed ? " (" + juce::String (length) + " frames)" : juce::String()) + " at "
               + juce::String (rate, 0) + " Hz";
    };
    return "its audio file has changed since it was saved: " + file.getFileName() + " holds "
           + describe (exact.lengthInSamples, exact.sampleRate) + ", the session was made for "
           + describe (storedLength, storedRate);
}
} // namespace input_audio_file
