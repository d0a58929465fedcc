/*
 * Bytes are parsed once into a kind, and that kind chooses the path: nothing to restore, a
 * protobuf message walked entry by entry, or older records read on from the same stream. Both
 * paths end by building an Analysable on the fixture's audio file and dropping it at once.
 */
#include "FuzzReaders.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/state/LegacyStream.h>
#include <proto/StateFraming.h>

namespace qv_fuzz
{
// An ARA host's archive of the document, read as the document controller restores it: each
// stored analysis goes to an audio modification of the fixture's audio (see withFixturePaths).
void readAraArchive (const std::uint8_t* data, std::size_t size)
{
    prepareWorkingFolder();
    // Asking for the marker's path also creates the WAV file, so it exists before any analysis is
    // restored.
    const auto audio = juce::File (withFixturePaths ("@A"));
    juce::MemoryInputStream input (data, size, false);
    if (input.getNumBytesRemaining() < 4)
        return;

    auto content = brisquel::readAraArchiveStream (input);
    switch (content.kind)
    {
        case brisquel::AraArchiveStreamContent::Kind::unparsable:
            return;

        case brisquel::AraArchiveStreamContent::Kind::message:
            for (auto& entry : *content.archive.mutable_entries())
            {
                // An entry whose state serialises to zero bytes holds nothing to restore.
                if (entry.analysable_state().ByteSizeLong() == 0)
                    continue;
                // Markers must become real paths before createFromState sees the state.
                putFixturePaths (*entry.mutable_analysable_state());
                juce::ignoreUnused (Analysable::createFromState ("modification", nullptr, audio, entry.analysable_state(), {},
                                                                 ! entry.persistent_id().empty()));
            }
            return;

        case brisquel::AraArchiveStreamContent::Kind::olderLayout:
            if (input.getNumBytesRemaining() < 4)
                return;
            juce::ignoreUnused (legacy_stream::readAraArchiveRecords (input, [&] (const juce::String&, juce::InputStream& stream)
            {
                // Four bytes stand before each record's state; create must start after them.
                stream.readInt();
                juce::ignoreUnused (Analysable::create ("modification", nullptr, audio, &stream, {}));
                return true;
            }));
            return;
    }
}
} // namespace qv_fuzz
