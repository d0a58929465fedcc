#pragma once

#include <qv_util/audio/AudioFileReport.h>
#include <qv_util/files/OpenedFile.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** The recording an analysis reads: its dry file.

    A run's input is held: opened once where it was checked, and every reader of the analysis,
    the processed file's copy and the exports read through that one descriptor, so a rename
    or a deletion of its name changes nothing. A change in place (the held file's size or
    modification time moved since it was held) fails every read from then on, and
    findChange() names it. A recording the product keeps by name (a host's, a restored
    transfer's, which are replaced on purpose) is opened by its name at each read instead.
    Copies share the one descriptor. [any thread] */
class DryAudioFile
{
public:
    DryAudioFile() = default;

    /** Opened by its name at each read. */
    explicit DryAudioFile (const juce::File& file);

    /** Held from here on, as it is now. One that is not open reads as a missing file. */
    explicit DryAudioFile (const qv_util::OpenedFile& opened);

    [[nodiscard]] const juce::File& getFile() const noexcept { return file; }
    [[nodiscard]] bool isHeld() const noexcept { return held != nullptr; }

    /** Whether it can be read: held open, or by name an existing file. */
    [[nodiscard]] bool isAvailable() const;

    /** Its size in bytes now; -1 when it cannot be read. */
    [[nodiscard]] juce::int64 getSize() const;

    /** A reader of finite samples (qv_dsp::createFiniteReaderFor); null when it cannot be read. */
    [[nodiscard]] std::unique_ptr<juce::AudioFormatReader> createReader() const;

    /** Its format, as far as a reader can tell. */
    [[nodiscard]] qv_util::AudioFileReport readInfo() const;

    /** Whether a held file changed in place; never for one read by name. */
    [[nodiscard]] bool hasChanged() const;

    /** describeChange (getFile()) once it has changed; empty otherwise. */
    [[nodiscard]] juce::String findChange() const;

    /** "take.wav changed while it was processed". */
    [[nodiscard]] static juce::String describeChange (const juce::File& file);

private:
    struct Held;

    juce::File file;
    std::shared_ptr<const Held> held;
};
