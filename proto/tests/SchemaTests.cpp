// The stored format is the wire bytes: each case builds a message and compares its encoding
// with bytes written out by hand from the field numbers and wire types, so a renumbered or
// retyped field fails here.
#include <proto/brisquel_state.pb.h>

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <functional>
#include <string>

namespace
{
// Turns hex text into raw bytes. Spaces between the pairs are skipped, so the cases can be written
// byte by byte.
std::string fromHex (const char* hex)
{
    juce::MemoryBlock block;
    block.loadFromHexString (hex);
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

// Gives hex text in one fixed layout, so that a failed comparison prints readable bytes instead of
// binary.
std::string toHex (const std::string& bytes)
{
    return juce::String::toHexString (bytes.data(), (int) bytes.size()).toStdString();
}

// One message and the bytes it must encode to. The message is built inside a function, so each
// case starts from a fresh one.
struct WireCase
{
    const char* name;
    std::function<std::string()> encode;
    const char* expectedHex;
};
} // namespace

// A tag byte is the field number times 8 plus the wire type: 0 for a varint, 1 for eight fixed
// bytes, 2 for a length and its content, 5 for four fixed bytes. A changed expectation here means
// that stored sessions no longer read the same.
TEST (PersistedStateSchema, fieldNumbersAndWireTypesAreTheStoredFormat)
{
    const WireCase cases[] = {
        { "PluginState mode only", [] {
              // Field 1 as a varint has the tag 1 * 8 + 0 = 08, followed by the value 03.
              brisquel::PluginState s;
              s.set_plugin_mode (3);
              return s.SerializeAsString(); },
          "08 03" },
        { "PluginState with transfer state", [] {
              // The -1 takes ten varint bytes, nine ff and 01, because a plain signed field is
              // widened to 64 bits; a zigzag type would write a single 01. The nested length 11 is
              // hex for 17: 11 bytes for the sample, 4 for the folder and 2 for the empty state.
              brisquel::PluginState s;
              s.set_plugin_mode (1);
              auto* t = s.mutable_transfer_controller_state();
              t->set_analysable_start_sample (-1);
              t->set_cache_folder ("/c");
              t->mutable_analysable_state();
              return s.SerializeAsString(); },
          "08 01 12 11 08 ff ff ff ff ff ff ff ff ff 01 12 02 2f 63 1a 00" },
        { "StandaloneState", [] {
              // Calling a mutable accessor is enough to make a submessage present: it is written
              // as its tag and a length of 0, here 12 00.
              brisquel::StandaloneState s;
              s.set_audio_file_path ("/a.wav");
              s.mutable_analysable_state();
              return s.SerializeAsString(); },
          "0a 06 2f 61 2e 77 61 76 12 00" },
        { "AraArchive", [] {
              // No entry count is set, so none is written: serialising alone does not add one, the
              // framing code does.
              brisquel::AraArchive a;
              auto* e = a.add_entries();
              e->set_persistent_id ("m1");
              e->mutable_analysable_state();
              return a.SerializeAsString(); },
          "0a 06 0a 02 6d 31 12 00" },
        { "AnalysableState scalars", [] {
              // 48000 is split into groups of 7 bits, lowest first: 0, 119 and 2, which gives 80
              // f7 02 with the continuation bit set on the first two. The sample rate has tag 19,
              // field 3 as a double, in little-endian order.
              brisquel::AnalysableState s;
              s.set_length_in_samples (48000);
              s.set_sample_rate (48000.0);
              s.set_num_channels (2);
              return s.SerializeAsString(); },
          "10 80 f7 02 19 00 00 00 00 00 70 e7 40 20 02" },
        { "AnalysableState strings and messages", [] {
              // Covers field 1 and fields 5 to 12. The empty messages cost two bytes each, so a
              // swapped pair of numbers would show only in the tags of the two strings or in the
              // cases that fill those messages.
              brisquel::AnalysableState s;
              s.set_parameter_tree_xml ("x");
              s.set_cache_folder ("c");
              s.mutable_section_regions();
              s.mutable_lufs_info();
              s.add_chunks();
              s.mutable_spot_regions();
              s.add_detected_ranges();
              s.mutable_edited_section_regions();
              s.mutable_edited_spot_regions();
              return s.SerializeAsString(); },
          "0a 01 78 2a 01 63 32 00 3a 00 42 00 4a 00 52 00 5a 00 62 00" },
        { "AnalysableChunkState", [] {
              brisquel::AnalysableChunkState s;
              s.mutable_analysis_cache();
              s.set_queued_for_analysis (true);
              return s.SerializeAsString(); },
          "0a 00 10 01" },
        { "ChunkAnalysisCache curves and scalars", [] {
              // The float curves are packed: 0a 04 is field 1 with four bytes of content, one
              // float. The label lane is set to an empty text and still written, as 42 00, because
              // that field tracks its presence. The single gain has tag 4d, field 9 with four
              // fixed bytes.
              brisquel::ChunkAnalysisCache c;
              c.add_ride_gain_db (1.0f);
              c.add_ride_user_edits_db (-1.0f);
              c.set_cleaned_voice_file ("v");
              c.set_bandwidth_extension_file ("b");
              c.mutable_head_overlap();
              c.mutable_tail_overlap();
              c.add_pitch_values (0.5f);
              c.set_inference_label_lane_json ("");
              c.set_levelling_gain_db (2.0f);
              c.set_regions_need_detection (true);
              return c.SerializeAsString(); },
          "0a 04 00 00 80 3f 12 04 00 00 80 bf 1a 01 76 22 01 62 2a 00 32 00 3a 04 00 00 00 3f 42 00 4d 00 00 00 40 50 01" },
        { "ChunkAnalysisCache fields from 14 on", [] {
              // From field 16 on a tag needs two bytes: 16 * 8 + 2 = 130 is written as 82 01.
              // Fields 14 and 15 still fit in one, 72 and 7a.
              brisquel::ChunkAnalysisCache c;
              c.add_mouth_noise_gain_db (-1.0f);
              c.add_mouth_noise_strength_edits (1.0f);
              c.mutable_mouth_noise_anchors();
              c.add_tone_gain_db (2.0f);
              c.add_noise_room_edits (0.5f);
              c.add_tone_strength_edits (-1.0f);
              return c.SerializeAsString(); },
          "72 04 00 00 80 bf 7a 04 00 00 80 3f 82 01 00 8a 01 04 00 00 00 40 92 01 04 00 00 00 3f 9a 01 04 00 00 80 bf" },
        { "AnalysisOverlapData", [] {
              brisquel::AnalysisOverlapData o;
              o.set_start_sample (10);
              o.set_end_sample (20);
              o.set_cache_file ("f");
              return o.SerializeAsString(); },
          "08 0a 10 14 1a 01 66" },
        { "SectionRegionEntry", [] {
              // The outer length 1a is 26: 8 bytes for the region with its name, then 9 for each
              // of the two doubles with its tag.
              brisquel::SectionRegionList list;
              auto* e = list.add_entries();
              e->mutable_region()->set_section_name ("Gate");
              e->set_start_seconds (1.0);
              e->set_end_seconds (2.0);
              return list.SerializeAsString(); },
          "0a 1a 0a 06 0a 04 47 61 74 65 11 00 00 00 00 00 00 f0 3f 19 00 00 00 00 00 00 00 40" },
        { "SectionRegion", [] {
              // The gains are floats (tags 1d and 3d) and the fades doubles (tags 21 and 29), so
              // changing one to the other alters both the tag and the width.
              brisquel::SectionRegion r;
              r.set_section_data_json ("{}");
              r.set_gain_db (-3.0f);
              r.set_fade_in_seconds (0.5);
              r.set_fade_out_seconds (0.25);
              r.set_enabled (true);
              r.set_user_gain_db (1.0f);
              return r.SerializeAsString(); },
          "12 02 7b 7d 1d 00 00 40 c0 21 00 00 00 00 00 00 e0 3f 29 00 00 00 00 00 00 d0 3f 30 01 3d 00 00 80 3f" },
        { "DetectedRange", [] {
              brisquel::DetectedRange d;
              d.set_start_seconds (0.5);
              d.set_end_seconds (1.0);
              return d.SerializeAsString(); },
          "09 00 00 00 00 00 00 e0 3f 11 00 00 00 00 00 00 f0 3f" },
        { "LufsInfo", [] {
              // Fields 1 to 7 are single floats with tags 0d to 3d in steps of 8. The channel
              // loudness is repeated and therefore packed, 42 04 and then the float.
              brisquel::LufsInfo l;
              l.set_max_short_term_lufs (1.0f);
              l.set_max_momentary_lufs (2.0f);
              l.set_integrated_lufs (-23.0f);
              l.set_loudness_range_start (0.5f);
              l.set_loudness_range_end (1.0f);
              l.set_loudness_range (0.5f);
              l.set_duration_seconds (2.0f);
              l.add_channel_loudness (-300.0f);
              return l.SerializeAsString(); },
          "0d 00 00 80 3f 15 00 00 00 40 1d 00 00 b8 c1 25 00 00 00 3f 2d 00 00 80 3f 35 00 00 00 3f 3d 00 00 00 40 42 04 00 00 96 c3" },
        { "MouthNoiseAnchors", [] {
              brisquel::MouthNoiseAnchors m;
              m.set_start_seconds (1.0);
              m.set_end_seconds (1.0);
              m.set_peak_seconds (1.0);
              m.set_depth (1.0);
              m.set_active (true);
              return m.SerializeAsString(); },
          "09 00 00 00 00 00 00 f0 3f 11 00 00 00 00 00 00 f0 3f 19 00 00 00 00 00 00 f0 3f 21 00 00 00 00 00 00 f0 3f 28 01" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The expected text goes through bytes and back, so its spacing and letter case cannot
        // cause a difference.
        EXPECT_EQ (toHex (c.encode()), toHex (fromHex (c.expectedHex)));
    }
}

// Fields without presence cannot tell a stored zero from a missing one. Code that needs the
// difference must use a field with presence, as the label lane does.
TEST (PersistedStateSchema, implicitScalarsAreNotWrittenAndReadAsZero)
{
    brisquel::AnalysableState s;
    s.set_num_channels (0);
    s.set_cache_folder ("");
    EXPECT_TRUE (s.SerializeAsString().empty());

    brisquel::TransferControllerState parsed;
    // Zero bytes are a valid message with nothing set, and parsing them succeeds.
    ASSERT_TRUE (parsed.ParseFromString (""));
    EXPECT_EQ (parsed.analysable_start_sample(), 0);
    EXPECT_FALSE (parsed.has_analysable_state());
}

// An absent label lane and an empty one are different states, and both must survive storing.
TEST (PersistedStateSchema, labelLaneJsonKeepsItsPresence)
{
    struct Case
    {
        const char* name;
        const char* hex;
        bool present;
    };
    const Case cases[] = {
        { "absent", "", false },
        { "present but empty", "42 00", true },
        { "present with text", "42 02 7b 7d", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        brisquel::ChunkAnalysisCache cache;
        ASSERT_TRUE (cache.ParseFromString (fromHex (c.hex)));
        EXPECT_EQ (cache.has_inference_label_lane_json(), c.present);

        // Written out and read again, since a writer that dropped the empty text would pass the
        // first check.
        brisquel::ChunkAnalysisCache again;
        ASSERT_TRUE (again.ParseFromString (cache.SerializeAsString()));
        EXPECT_EQ (again.has_inference_label_lane_json(), c.present);
    }
}

// Bytes that this encoder would not produce itself, but that a parser must take or refuse in a
// fixed way.
TEST (PersistedStateSchema, readersAcceptOtherWritersBytes)
{
    struct Case
    {
        const char* name;
        const char* hex;
        bool parses;
    };
    // In the UTF-8 case c3 opens a two-byte character and 28 cannot continue it, which a string
    // field refuses. The truncated case announces 8 bytes and has 4.
    const Case cases[] = {
        // the same curve packed and unpacked
        { "packed floats", "0a 08 00 00 80 3f 00 00 00 40", true },
        { "unpacked floats", "0d 00 00 80 3f 0d 00 00 00 40", true },
        // fields 11 to 13 belong to nobody: skipped, the rest is read
        { "reserved numbers", "58 01 62 01 78 6a 00 0a 08 00 00 80 3f 00 00 00 40", true },
        { "invalid UTF-8 in a path", "1a 02 c3 28", false },
        { "truncated length", "0a 08 00 00 80 3f", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        brisquel::ChunkAnalysisCache cache;
        const auto ok = cache.ParseFromString (fromHex (c.hex));
        EXPECT_EQ (ok, c.parses);
        // A failed parse can leave some values behind, so they are looked at only after a
        // successful one.
        if (ok && cache.ride_gain_db_size() > 0)
        {
            ASSERT_EQ (cache.ride_gain_db_size(), 2);
            EXPECT_EQ (cache.ride_gain_db (0), 1.0f);
            EXPECT_EQ (cache.ride_gain_db (1), 2.0f);
        }
    }
}

TEST (PersistedStateSchema, oneHourAnalysisSurvivesARoundTrip)
{
    // 120 chunks of 30 s with every curve at one value per 10 ms.
    constexpr int chunks = 120, steps = 3000;
    brisquel::StandaloneState state;
    // The escapes are the two UTF-8 bytes of one accented letter, so the path has a non-ASCII
    // character as well as spaces.
    state.set_audio_file_path ("/home/user/Take \xc3\xa9 1.wav");
    auto* analysable = state.mutable_analysable_state();
    analysable->set_length_in_samples (48000LL * 3600);
    analysable->set_sample_rate (48000.0);
    for (int c = 0; c < chunks; ++c)
    {
        auto* cache = analysable->add_chunks()->mutable_analysis_cache();
        for (int i = 0; i < steps; ++i)
        {
            // The value grows across chunks, so a chunk that came back in the wrong place would
            // have the wrong numbers.
            cache->add_ride_gain_db ((float) (c * steps + i) * 0.001f);
            cache->add_tone_strength_edits ((float) -i);
        }
    }

    brisquel::StandaloneState back;
    ASSERT_TRUE (back.ParseFromString (state.SerializeAsString()));
    EXPECT_EQ (back.audio_file_path(), state.audio_file_path());
    ASSERT_EQ (back.analysable_state().chunks_size(), chunks);
    // The last chunk is the one that a cut or a size limit would hit first.
    const auto& last = back.analysable_state().chunks (chunks - 1).analysis_cache();
    ASSERT_EQ (last.ride_gain_db_size(), steps);
    // For chunk 119 and step 2999 the writer used 119 * 3000 + 2999 = 359999, the same as 120 *
    // 3000 - 1 here. Both sides do the same float arithmetic, so exact equality holds.
    EXPECT_EQ (last.ride_gain_db (steps - 1), (float) (chunks * steps - 1) * 0.001f);
    EXPECT_EQ (last.tone_strength_edits (steps - 1), (float) -(steps - 1));
}
