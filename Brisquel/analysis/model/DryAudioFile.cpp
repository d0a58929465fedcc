/*
 * Gives access to a recording either through a held open file or by its name, chosen by whether
 * held is set. For a held file the size and modification time taken at construction are the
 * baseline that later checks compare with. Readers made from a held file repeat that check around
 * every read, so a change also stops readers that were created before it.
 */
#include "DryAudioFile.h"

#include <qv_dsp/files/FiniteSampleReader.h>
#include <qv_util/qv_util.h>

struct DryAudioFile::Held
{
    qv_util::OpenedFile opened;
    qv_util::OpenedFile::Identity identity;

    /** Only size and contents count: a rename or a deletion moves the inode's change time. */
    bool hasChanged() const
    {
        // An identity that can no longer be obtained counts as a change, so reads fail rather than
        // continue unchecked.
        const auto now = opened.getIdentity();
        return ! now.has_value() || now->size != identity.size || now->modifiedNs != identity.modifiedNs;
    }
};

namespace
{
/** Fails every read once the held file changed, also one that the change overtook: a reader
    of a file cut or rewritten under it hands out silence, or another recording, as a success. */
class ChangeCheckingReader final : public juce::AudioFormatReader
{
public:
    // The base class is initialised before the members, so the format name is read while
    // readerToWrap still owns the reader. After the move only the member may be used, as the body
    // does. The base gets no stream because reading is left to the wrapped reader.
    ChangeCheckingReader (std::unique_ptr<juce::AudioFormatReader> readerToWrap, std::function<bool()> hasChangedToUse)
        : juce::AudioFormatReader (nullptr, readerToWrap->getFormatName()),
          reader (std::move (readerToWrap)),
          hasChanged (std::move (hasChangedToUse))
    {
        qv_dsp::copyReaderProperties (*reader, *this);
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                      int numSamples) override
    {
        // The first check avoids reading a changed file, the second catches a change made during
        // the read. In that second case the destination may already hold samples, which the caller
        // must discard because the result is false.
        return ! hasChanged()
            && reader->readSamples (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples)
            && ! hasChanged();
    }

private:
    std::unique_ptr<juce::AudioFormatReader> reader;
    std::function<bool()> hasChanged;
};
} // namespace

DryAudioFile::DryAudioFile (const juce::File& fileToRead) : file (fileToRead)
{
}

DryAudioFile::DryAudioFile (const qv_util::OpenedFile& opened) : file (opened.getFile())
{
    if (const auto identity = opened.getIdentity())
        held = std::make_shared<const Held> (Held { opened, *identity });
}

bool DryAudioFile::isAvailable() const
{
    return held != nullptr || file.existsAsFile();
}

juce::int64 DryAudioFile::getSize() const
{
    // Asks the open file, so the size is still available after its name was renamed or deleted.
    if (held != nullptr)
        return held->opened.getSize();
    return file.existsAsFile() ? file.getSize() : -1;
}

std::unique_ptr<juce::AudioFormatReader> DryAudioFile::createReader() const
{
    if (held == nullptr)
        return file.existsAsFile() ? qv_dsp::createFiniteReaderFor (file) : nullptr;

    if (held->hasChanged())
        return nullptr;

    auto reader = qv_dsp::createFiniteReaderFor (held->opened);
    if (reader == nullptr)
        return nullptr;

    // The lambda shares ownership of the held state, so the reader may outlive this object and its
    // copies.
    return std::make_unique<ChangeCheckingReader> (std::move (reader), [state = held] { return state->hasChanged(); });
}

qv_util::AudioFileReport DryAudioFile::readInfo() const
{
    return held != nullptr ? qv_util::readAudioFileInfo (held->opened) : qv_util::readAudioFileInfo (file);
}

bool DryAudioFile::hasChanged() const
{
    // Without a held file there is no baseline to compare with, so the answer is false.
    return held != nullptr && held->hasChanged();
}

juce::String DryAudioFile::findChange() const
{
    return hasChanged() ? describeChange (file) : juce::String();
}

juce::String DryAudioFile::describeChange (const juce::File& changed)
{
    return changed.getFileName() + " changed while it was processed";
}
