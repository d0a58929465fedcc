/*
 * Has a fixed English text spoken into a temporary wave file, keeps the first channel as a
 * Recording and deletes the file.
 */
#pragma once

#include "TimelineFixture.h"

#include <support/TestAudio.h>

namespace bq_ui_timeline_test
{
/** A spoken recording (espeak-ng), made once per run; empty when the synthesiser is missing. */
inline const Recording& speech()
{
    static const Recording recording = []
    {
        Recording r;
        const auto wav = juce::File::createTempFile (".wav");
        // On failure the rate and samples stay empty, seconds() divides zero by zero, and a check
        // such as seconds() > 3.0 fails.
        if (qv_test::audio::speak ("Well, here we are. Seven silly swans sang softly. Then the quick brown fox jumped over the lazy dog, "
                                   "and nobody minded at all.",
                                   wav))
        {
            const auto buffer = qv_test::audio::readFile (wav, &r.sampleRate);
            r.samples.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
        }
        wav.deleteFile();
        return r;
    }();
    return recording;
}
} // namespace bq_ui_timeline_test
