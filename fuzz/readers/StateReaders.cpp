#include "FuzzReaders.h"

#include <Brisquel/analysis/model/AnalysisOverlapData.h>
#include <Brisquel/analysis/model/ChunkAnalysisCache.h>
#include <Brisquel/analysis/regions/SectionRegion.h>
#include <Brisquel/analysis/regions/SectionRegionList.h>
#include <Brisquel/processor/AudioProcessor.h>
#include <Brisquel/state/LegacyStream.h>
#include <proto/StateFraming.h>
#include <proto/brisquel_state.pb.h>

#include <qv_util/text/StreamText.h>

namespace qv_fuzz
{
// The state a host hands back to the plug-in. Stored folders may name the fixture's (see
// withFixturePaths), so that the restore of a transfer and its analysis is reached.
void readPluginState (const std::uint8_t* data, std::size_t size)
{
    prepareWorkingFolder();
    const auto bytes = (int) juce::jmin (size, (std::size_t) std::numeric_limits<int>::max());
    auto content = brisquel::readPluginStateBlob (data, bytes);
    juce::MemoryBlock state;
    if (content.kind == brisquel::PluginStateBlobContent::Kind::message)
    {
        auto& transfer = *content.state.mutable_transfer_controller_state();
        transfer.set_cache_folder (withFixturePaths (transfer.cache_folder()));
        putFixturePaths (*transfer.mutable_analysable_state());
        brisquel::writePluginStateBlob (content.state, state);
    }
    else
    {
        const auto text = withFixturePaths (std::string_view (reinterpret_cast<const char*> (data), (std::size_t) bytes));
        state.append (text.data(), text.size());
    }

    AudioProcessor processor (HostWrapper::vst3);
    processor.setStateInformation (state.getData(), (int) state.getSize());
}

// One record of a stored state, the first byte choosing which: the records of the older
// stream, and the persisted messages whose text (section and label-lane JSON, paths) is
// read from the state.
void readStoredRecord (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return;

    prepareWorkingFolder();
    const auto choice = data[0];
    const std::string_view rest (reinterpret_cast<const char*> (data + 1), size - 1);
    juce::MemoryInputStream stream (rest.data(), rest.size(), false);
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("analysis");

    // Readers of messages throw for a record they cannot take, as their callers expect.
    try
    {
        switch (choice % 10)
        {
            case 0: juce::ignoreUnused (legacy_stream::parseParameterTree (rest)); break;
            case 1:
            {
                SectionRegionList list;
                juce::ignoreUnused (legacy_stream::readSectionRegionList (stream, list));
                break;
            }
            case 2: juce::ignoreUnused (legacy_stream::readTransferRecordHeader (stream)); break;
            case 3: juce::ignoreUnused (legacy_stream::readStandaloneSessionHeader (stream)); break;
            case 4:
            {
                ChunkAnalysisCache cache (folder, false);
                cache.deserialise (stream);
                break;
            }
            case 5:
            {
                AnalysisOverlapData overlap (folder);
                overlap.deserialise (stream);
                break;
            }
            case 6:
            {
                brisquel::SectionRegion message;
                if (message.ParseFromArray (rest.data(), (int) rest.size()))
                {
                    SectionRegion region;
                    region.fromProto (message);
                }
                break;
            }
            case 7:
            {
                brisquel::ChunkAnalysisCache message;
                if (message.ParseFromArray (rest.data(), (int) rest.size()))
                {
                    ChunkAnalysisCache cache (folder, false);
                    cache.fromProto (message);
                }
                break;
            }
            case 8:
            {
                // Section data as stored, whatever its bytes (a message's parser would refuse some).
                brisquel::SectionRegion message;
                message.set_section_name (std::string (rest));
                message.set_section_data_json (std::string (rest));
                SectionRegion region;
                region.fromProto (message);
                break;
            }
            default:
            {
                brisquel::ChunkAnalysisCache message;
                message.set_inference_label_lane_json (std::string (rest));
                ChunkAnalysisCache cache (folder, false);
                cache.fromProto (message);
                break;
            }
        }
    }
    catch (const std::exception&)
    {
    }
}
} // namespace qv_fuzz
