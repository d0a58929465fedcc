#pragma once

#include "CliOptions.h"

#include <qv_util/files/OpenedFile.h>

#include <functional>

/** How one file of a command-line run ended, as the processor reports it. */
struct CliFileResult
{
    enum class Kind
    {
        done,                     ///< every planned output was written
        couldNotCreateAnalysable, ///< no analysis could be made for the file (or it has no chunks)
        analysisFailed,           ///< the analysis of the file failed
        couldNotWrite,            ///< `file` (processed audio or noise) was not written
        regionsExportError,       ///< the regions JSON was not written
        inputChanged              ///< the input changed in place while it was processed; nothing was written
    };

    Kind kind = Kind::done;
    /** The file that could not be written (couldNotWrite only). */
    juce::File file;
    /** Why the analysis failed, the file was not written or the input is refused, when that
        is known (analysisFailed, couldNotWrite and inputChanged only). */
    juce::String reason = {};
};

/** The work on one file between reading its format and counting its result: the analysis,
    the preset and overrides, and writing the outputs. The analysis-backed controller
    implements it; the run (CliRun) owns the order, the console texts and the exit code.
    [message thread] */
class CliFileProcessor
{
public:
    struct Callbacks
    {
        /** Call whenever the file's analysis moves on (results of a chunk stored). */
        std::function<void()> progressed;
        /** Call once with the outcome, from within startFile or later. */
        std::function<void (CliFileResult)> finished;
    };

    virtual ~CliFileProcessor() = default;

    /** Starts the file at `outputSampleRate` (the --sample-rate value when above 0, else the
        file's own rate). `input` is the entry's input as the run opened and checked it: the
        file reads through it only, from the analysis to the exports. */
    virtual void startFile (const CliPlanEntry& entry, const qv_util::OpenedFile& input, double outputSampleRate,
                            Callbacks callbacks) = 0;

    /** The run gave up on the current file (no progress for too long): drop its analysis.
        Callbacks of the abandoned file are ignored from now on. */
    virtual void abandonFile() = 0;
};
