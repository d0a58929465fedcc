/*
 * Checks the counts that stored_analysis takes from serialized protobuf bytes against the messages
 * the protobuf parser builds from the same bytes. A sample session is serialized, then cut,
 * extended or corrupted at the byte level, and both readers get the result. They must agree on
 * whether the bytes are a message at all; where they are, expectCountsOf recomputes the counts
 * from the parsed message, so the parser sets the expected result. The second test does the same
 * for the plug-in state and for the ARA archive, which is walked entry by entry through a
 * listener.
 */
#include <Brisquel/state/StoredAnalysisCounts.h>

#include <proto/brisquel_state.pb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace std::literals;

namespace
{
// The three chunks hold 1, 2 and 3 ride gains and 4, 3 and 2 pitch values, so the longest curve is
// the 4 pitch values of the first chunk. The fullest lane is the one with 5 section regions.
brisquel::StandaloneState session()
{
    brisquel::StandaloneState state;
    state.set_audio_file_path ("/home/user/take.wav");
    auto& analysis = *state.mutable_analysable_state();
    // Markup that a plain search for angle brackets or quotes would miscount: a tag inside a
    // comment, one inside CDATA, and a > in a single-quoted value. A parser finds 2 elements,
    // PARAMETERS and CHILD, with 3 + 1 = 4 attributes, the empty one included.
    analysis.set_parameter_tree_xml ("<?xml version=\"1.0\"?>\n<!-- <a b=\"c\"> -->\n<PARAMETERS gain=\"3.5\" name='a > b = c' "
                                     "empty=\"\"><![CDATA[<x y=\"1\">]]><CHILD v=\"1\"/></PARAMETERS>");
    analysis.set_length_in_samples (48000 * 65);
    analysis.set_sample_rate (48000.0);
    analysis.set_num_channels (2);
    for (int i = 0; i < 3; ++i)
    {
        auto& cache = *analysis.add_chunks()->mutable_analysis_cache();
        for (int value = 0; value <= i; ++value)
            cache.add_ride_gain_db (-1.0f);
        for (int value = 0; value < 4 - i; ++value)
            cache.add_pitch_values (100.0f);
    }
    for (int i = 0; i < 5; ++i)
        analysis.mutable_section_regions()->add_entries()->set_end_seconds (i + 1.0);
    analysis.mutable_spot_regions()->add_entries();
    analysis.add_detected_ranges()->set_end_seconds (2.0);
    return state;
}

std::string bytesOf (const brisquel::StandaloneState& state)
{
    return state.SerializeAsString();
}

/** A field of the session holding the analysis given as bytes: the parser merges it into the
    analysis stored before it. */
std::string appendedAnalysis (std::string_view analysisBytes)
{
    // 0x12 is the tag of field 2 with wire type 2, a field whose length stands before its bytes.
    std::string bytes ("\x12");
    // Writes the length as a varint: seven bits per byte, lowest first, with the high bit set
    // while more follow. A length of 300 becomes 0xac 0x02. The loop tests after writing, so a
    // length of 0 still gets its one byte.
    for (auto length = analysisBytes.size(); ; length >>= 7)
    {
        bytes += static_cast<char> ((length & 0x7f) | (length >= 0x80 ? 0x80 : 0));
        if (length < 0x80)
            break;
    }
    return bytes.append (analysisBytes);
}

void expectCountsOf (const stored_analysis::Counts& counts, const brisquel::AnalysableState& analysis)
{
    EXPECT_EQ (counts.lengthInSamples, analysis.length_in_samples());
    // NaN is unequal to itself, so EXPECT_EQ would fail on two NaN rates; they are compared by
    // being NaN, and by value only otherwise.
    EXPECT_EQ (std::isnan (counts.sampleRate), std::isnan (analysis.sample_rate()));
    if (! std::isnan (analysis.sample_rate()))
        EXPECT_EQ (counts.sampleRate, analysis.sample_rate());
    EXPECT_EQ (counts.numChannels, analysis.num_channels());
    EXPECT_EQ (counts.chunks, analysis.chunks_size());
    EXPECT_EQ (counts.detectedRanges, analysis.detected_ranges_size());
    const auto fullest = std::max ({ analysis.section_regions().entries_size(), analysis.spot_regions().entries_size(),
                                     analysis.edited_section_regions().entries_size(), analysis.edited_spot_regions().entries_size() });
    EXPECT_EQ (counts.regionsInFullestLane, fullest);

    juce::int64 longest = 0;
    for (const auto& chunk : analysis.chunks())
    {
        const auto& cache = chunk.analysis_cache();
        for (const auto size : { cache.ride_gain_db_size(), cache.ride_user_edits_db_size(), cache.pitch_values_size(),
                                 cache.mouth_noise_gain_db_size(), cache.mouth_noise_strength_edits_size(), cache.tone_gain_db_size(),
                                 cache.noise_room_edits_size(), cache.tone_strength_edits_size() })
            longest = std::max<juce::int64> (longest, size);
    }
    EXPECT_EQ (counts.valuesInLongestCurve, longest);

    // The tree as a parser builds it: its elements and their attributes (its text is no element).
    juce::int64 elements = 0, attributes = 0;
    const std::function<void (const juce::XmlElement&)> count = [&] (const juce::XmlElement& element)
    {
        if (element.isTextElement())
            return;
        ++elements;
        attributes += element.getNumAttributes();
        for (const auto* child : element.getChildIterator())
            count (*child);
    };
    // XML that does not parse gives a null tree, and both counts are then expected to be 0.
    if (const auto tree = juce::XmlDocument::parse (juce::String::fromUTF8 (analysis.parameter_tree_xml().data(),
                                                                              (int) analysis.parameter_tree_xml().size())))
        count (*tree);
    EXPECT_EQ (counts.parameterTree.elements, elements);
    EXPECT_EQ (counts.parameterTree.attributes, attributes);
}

// The entry is a view because the repeated bytes contain zeros, at which a conversion from a plain
// character pointer would end.
std::string repeated (std::string_view entry, int times)
{
    std::string bytes;
    for (int i = 0; i < times; ++i)
        bytes += entry;
    return bytes;
}
} // namespace

// The counts agree with what the parser builds from the same bytes, also where the bytes store
// a field twice (a number's last value wins, lists add up) or hold fields of no known number;
// bytes the parser refuses are no message for the counts either.
TEST (StoredAnalysisCounts, agreeWithTheParser)
{
    const auto real = bytesOf (session());
    // Merged after the real session, its numbers replace the stored ones while its lists add to
    // them: the section lane grows to 5 + 5 = 10 entries. Chunks and path are cleared here, so the
    // 3 chunks and the path of the first session remain.
    auto otherFormat = session();
    otherFormat.clear_audio_file_path();
    otherFormat.mutable_analysable_state()->clear_chunks();
    otherFormat.mutable_analysable_state()->set_sample_rate (std::numeric_limits<double>::quiet_NaN());
    otherFormat.mutable_analysable_state()->set_num_channels (-3);
    otherFormat.mutable_analysable_state()->set_length_in_samples (-1);

    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // The appended bytes are written by hand, so a length must match what follows it unless the
    // case is meant to break. In the appended regions 0x80 0x01 is 128, the size of 64 two-byte
    // entries. The curve split over two caches has 16 bytes, or 4 floats, in the packed part and
    // one single float in the other. That makes 5, more than the 4 of the session's longest curve,
    // so a count that does not add up both caches shows. Literals with zero bytes carry an s or sv
    // suffix to keep their full length.
    const Case cases[] = {
        { "a saved session", real },
        { "no analysis", [] { auto s = session(); s.clear_analysable_state(); return bytesOf (s); }() },
        { "empty", "" },
        { "a second analysis merged in", real + bytesOf (otherFormat) },
        { "empty chunks and regions appended",
          real + appendedAnalysis (repeated ("\x42\x00"sv, 1000) + "\x32\x80\x01" + repeated ("\x0a\x00"sv, 64)
                                   + repeated ("\x52\x00"sv, 7)) },
        { "a lane split over two fields", real + appendedAnalysis ("\x5a\x04\x0a\x00\x0a\x00"sv) },
        // A chunk whose cache is stored twice, its tone gain packed in one and value by value in
        // the other: the parser appends them into one curve.
        { "a curve split over two caches",
          real + appendedAnalysis ("\x42\x22\x0a\x13\x8a\x01\x10" + repeated ("\x00"sv, 16) + "\x0a\x0b\x8d\x01\x00\x00\x80\x3f\x3d\x00\x00\x00\x00"s) },
        { "a packed curve that ends inside a float", real + appendedAnalysis ("\x42\x07\x0a\x05\x0a\x03\x00\x00\x00"sv) },
        { "a tree stored again", real + appendedAnalysis ("\x0a\x0f<A b='1' c=''/>"sv) },
        { "unknown fields", real + "\x78\x05\x85\x07\x01\x02\x03\x04" + appendedAnalysis ("\xa8\x1f\x01"sv) },
        { "a field of a known number with another wire type", real + appendedAnalysis ("\x1a\x00\x40\x01"sv) },
        { "cut in a chunk", real.substr (0, real.size() - 3) },
        { "a length past the end", real + "\x12\x7f" },
        { "a broken tag", real + "\xff" },
        { "a zero tag", real + "\x00"s },
        { "a zero tag in the analysis", real + appendedAnalysis ("\x00\x00"sv) },
        { "an end of group where none began", real + "\x0c" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        brisquel::StandaloneState parsed;
        const bool parses = parsed.ParseFromString (c.bytes);
        const auto counted = stored_analysis::countSession (c.bytes.data(), c.bytes.size());
        // Refused bytes end the case here: both readers said no, and a partly parsed message is
        // nothing to compare with.
        ASSERT_EQ (counted.has_value(), parses);
        if (! parses)
            continue;

        EXPECT_EQ (std::string (counted->audioFilePath), parsed.audio_file_path());
        ASSERT_EQ (counted->analysis.has_value(), parsed.has_analysable_state());
        if (! parsed.has_analysable_state())
            continue;

        expectCountsOf (*counted->analysis, parsed.analysable_state());
    }
}

// The same for the states a host keeps: the plug-in state with its transfer state (stored
// twice, it is one), and the ARA archive entry by entry, each entry's bytes parsing alone to
// the entry the whole archive holds.
TEST (StoredAnalysisCounts, agreeWithTheParserOnTheHostsStates)
{
    // Must be a copy: the accessor returns a reference into the temporary session, which is gone
    // after this line.
    const auto analysis = session().analysable_state();

    brisquel::PluginState transfer;
    transfer.set_plugin_mode (1);
    transfer.mutable_transfer_controller_state()->set_cache_folder ("/home/user/transfer");
    *transfer.mutable_transfer_controller_state()->mutable_analysable_state() = analysis;
    const auto real = transfer.SerializeAsString();
    // Merged after the transfer state, this adds a fourth chunk and replaces the cache folder. The
    // plug-in mode is not set here, so the 1 from before remains.
    brisquel::PluginState more;
    more.mutable_transfer_controller_state()->mutable_analysable_state()->add_chunks();
    more.mutable_transfer_controller_state()->set_cache_folder ("/elsewhere");
    const std::string pluginCases[] = { real, real + more.SerializeAsString(), "\x08\x03"s, ""s, real.substr (0, real.size() - 2),
                                        real + "\x12\x02\x1a\x7f" };
    for (const auto& bytes : pluginCases)
    {
        SCOPED_TRACE (testing::PrintToString (bytes.size()));
        brisquel::PluginState parsed;
        const bool parses = parsed.ParseFromString (bytes);
        const auto counted = stored_analysis::countPluginState (bytes.data(), bytes.size());
        ASSERT_EQ (counted.has_value(), parses);
        if (! parses)
            continue;
        EXPECT_EQ (counted->pluginMode, parsed.plugin_mode());
        EXPECT_EQ (std::string (counted->transferCacheFolder), parsed.transfer_controller_state().cache_folder());
        // Without a transfer state the parser's accessor returns an empty default, so an empty
        // folder and no analysis are expected.
        ASSERT_EQ (counted->transferAnalysis.has_value(), parsed.transfer_controller_state().has_analysable_state());
        if (counted->transferAnalysis.has_value())
            expectCountsOf (*counted->transferAnalysis, parsed.transfer_controller_state().analysable_state());
    }

    // Three entries: one with a full analysis, one without any, and one with an empty analysis,
    // which must be reported as present although it holds nothing.
    brisquel::AraArchive archive;
    archive.set_entry_count (3);
    archive.add_entries()->set_persistent_id ("first");
    *archive.mutable_entries (0)->mutable_analysable_state() = analysis;
    archive.add_entries()->set_persistent_id ("no analysis");
    archive.add_entries()->mutable_analysable_state();
    const auto whole = archive.SerializeAsString();
    const std::string archiveCases[] = { whole, "\x10\x02"s + whole, whole + "\x0a\x00"s, ""s, whole.substr (0, whole.size() - 1),
                                         whole + "\x0a\x02\x12\x7f" };
    for (const auto& bytes : archiveCases)
    {
        SCOPED_TRACE (testing::PrintToString (bytes.size()));
        brisquel::AraArchive parsed;
        const bool parses = parsed.ParseFromString (bytes);
        std::vector<stored_analysis::ArchiveEntry> entries;
        std::optional<juce::uint32> storedCount;
        const bool counted = stored_analysis::forEachArchiveEntry (bytes.data(), bytes.size(), [&] (const auto& entry)
        {
            entries.push_back (entry);
            return true;
        }, storedCount);
        ASSERT_EQ (counted, parses);
        if (! parses)
            continue;
        EXPECT_EQ (storedCount.has_value(), parsed.has_entry_count());
        EXPECT_EQ (storedCount.value_or (0), parsed.entry_count());
        ASSERT_EQ ((int) entries.size(), parsed.entries_size());
        for (int i = 0; i < parsed.entries_size(); ++i)
        {
            const auto& entry = parsed.entries (i);
            brisquel::AraModificationEntry alone;
            ASSERT_TRUE (alone.ParseFromArray (entries[(size_t) i].bytes.data(), (int) entries[(size_t) i].bytes.size()));
            // Both sides are serialized anew, so the messages are compared and not the stored
            // bytes.
            EXPECT_EQ (alone.SerializeAsString(), entry.SerializeAsString());
            EXPECT_EQ (std::string (entries[(size_t) i].persistentId), entry.persistent_id());
            ASSERT_EQ (entries[(size_t) i].analysis.has_value(), entry.has_analysable_state());
            if (entry.has_analysable_state())
                expectCountsOf (*entries[(size_t) i].analysis, entry.analysable_state());
        }
    }

    // A walk stopped by its listener stops there.
    int heard = 0;
    std::optional<juce::uint32> storedCount;
    // The listener answers 1 < 2, go on, then 2 < 2, stop. The archive itself is valid, so false
    // here means stopped, and the third entry is not heard.
    EXPECT_FALSE (stored_analysis::forEachArchiveEntry (whole.data(), whole.size(), [&] (const auto&) { return ++heard < 2; }, storedCount));
    EXPECT_EQ (heard, 2);
}
