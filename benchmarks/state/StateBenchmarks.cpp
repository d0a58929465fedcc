// Writing and reading the persisted state of a one-hour analysis: 120 chunks of 30 s, every
// curve at one value per 10 ms, label lanes, overlaps and region lanes.
#include <proto/StateFraming.h>

#include <benchmark/benchmark.h>

namespace
{
// 120 chunks of 30 s give 3600 s. The session builder repeats this as literals, 48000 * 3600
// samples in total and 1440000 samples per chunk, so a change here has to be carried over there by
// hand.
constexpr int chunkCount = 120;
constexpr int stepsPerChunk = 3000;  // 30 s at one value per 10 ms
// 2400 regions at 1.5 s spacing also come to 3600 s, so each lane spans the whole hour.
constexpr int regionsPerLane = 2400; // one region every 1.5 s

// Appends one chunk's worth of values, a ramp that restarts every 97 steps: from offset up to
// offset + 96 * 0.125 = offset + 12. A float takes four bytes on the wire whatever its value, so
// the offset changes the content but not the size being measured.
void fillCurve (google::protobuf::RepeatedField<float>* curve, float offset)
{
    curve->Reserve (stepsPerChunk);
    for (int i = 0; i < stepsPerChunk; ++i)
        curve->Add (offset + (float) (i % 97) * 0.125f);
}

// Regions never touch: each lasts 1.2 s and leaves a 0.3 s gap. The last one, i = 2399, runs from
// 3598.5 s to 3599.7 s and so stays inside the hour.
void fillLane (brisquel::SectionRegionList* lane, const char* section)
{
    for (int i = 0; i < regionsPerLane; ++i)
    {
        auto* entry = lane->add_entries();
        auto* region = entry->mutable_region();
        region->set_section_name (section);
        region->set_section_data_json ("{\n  \"PlosiveStrength\": 0.5,\n  \"LeftAlone\": false\n}");
        region->set_gain_db (-3.5f);
        region->set_fade_in_seconds (0.01);
        region->set_fade_out_seconds (0.02);
        region->set_enabled (true);
        entry->set_start_seconds (i * 1.5);
        entry->set_end_seconds (i * 1.5 + 1.2);
    }
}

brisquel::StandaloneState makeOneHourSession()
{
    brisquel::StandaloneState state;
    state.set_audio_file_path ("/home/user/Recordings/Episode 42 - long interview.wav");
    auto* a = state.mutable_analysable_state();
    // Filler that is not XML; in these benchmarks it stands only for the size of a parameter tree.
    a->set_parameter_tree_xml (std::string (6000, 'x'));
    a->set_length_in_samples (48000LL * 3600);
    a->set_sample_rate (48000.0);
    a->set_num_channels (2);
    a->set_cache_folder ("/home/user/.config/Quorvane/Brisquel/analysable_cache/0123456789abcdef");
    fillLane (a->mutable_section_regions(), "Dynamics");
    fillLane (a->mutable_edited_section_regions(), "Gate");
    fillLane (a->mutable_spot_regions(), "Lowend");
    fillLane (a->mutable_edited_spot_regions(), "Sibilance");
    a->mutable_lufs_info()->set_integrated_lufs (-19.0f);

    // The 4000 spaces sit between the brackets of an empty array, so the text remains valid JSON
    // while every chunk carries about 4 kB of it.
    const std::string labelLane = "{\"name\": \"detection\", \"labels\": ["
                                  + std::string (4000, ' ') + "]}";
    for (int c = 0; c < chunkCount; ++c)
    {
        auto* chunk = a->add_chunks();
        // Chunks 0, 10, ... 110 are queued, 12 of the 120.
        chunk->set_queued_for_analysis (c % 10 == 0);
        auto* cache = chunk->mutable_analysis_cache();
        // The eight curves dominate the message: 8 * 3000 values * 4 bytes is 96 kB per chunk, or
        // about 11.5 MB for the hour.
        fillCurve (cache->mutable_ride_gain_db(), (float) c);
        fillCurve (cache->mutable_ride_user_edits_db(), 0.0f);
        fillCurve (cache->mutable_pitch_values(), 120.0f);
        fillCurve (cache->mutable_mouth_noise_gain_db(), -1.0f);
        fillCurve (cache->mutable_mouth_noise_strength_edits(), 0.0f);
        fillCurve (cache->mutable_tone_gain_db(), -0.5f);
        fillCurve (cache->mutable_noise_room_edits(), 0.0f);
        fillCurve (cache->mutable_tone_strength_edits(), 0.0f);
        cache->set_cleaned_voice_file ("/cache/analysis/isolated_" + std::to_string (c) + ".wav");
        cache->set_bandwidth_extension_file ("/cache/analysis/bandwidth_" + std::to_string (c) + ".wav");
        // A chunk starts at c * 30 s * 48000 samples, and the head overlap covers its first
        // second. The tail overlap gets only a file, so its sample positions keep their defaults.
        cache->mutable_head_overlap()->set_start_sample (c * 1440000LL);
        cache->mutable_head_overlap()->set_end_sample (c * 1440000LL + 48000);
        cache->mutable_head_overlap()->set_cache_file ("/cache/analysis/overlap_abcdefghijklmnop.wav");
        cache->mutable_tail_overlap()->set_cache_file ("/cache/analysis/overlap_ponmlkjihgfedcba.wav");
        cache->set_inference_label_lane_json (labelLane);
        cache->set_levelling_gain_db (2.5f);
    }
    return state;
}

void serialiseOneHour (benchmark::State& bm)
{
    const auto state = makeOneHourSession();
    std::string bytes;
    for (auto _ : bm)
    {
        // The string lives outside the loop so that its storage can be reused between rounds, and
        // the last result is still there for the size counter.
        bytes.clear();
        state.SerializeToString (&bytes);
        benchmark::DoNotOptimize (bytes.data());
    }
    bm.counters["bytes"] = (double) bytes.size();
}

void parseOneHour (benchmark::State& bm)
{
    const auto bytes = makeOneHourSession().SerializeAsString();
    for (auto _ : bm)
    {
        // Constructed inside the loop, so each round parses into an empty message and its
        // allocation and destruction are part of the time.
        brisquel::StandaloneState parsed;
        const auto ok = parsed.ParseFromString (bytes);
        benchmark::DoNotOptimize (ok);
    }
    bm.counters["bytes"] = (double) bytes.size();
}

// The plug-in state blob in transfer mode carries the same analysable state.
void writeAndReadPluginBlob (benchmark::State& bm)
{
    brisquel::PluginState plugin;
    plugin.set_plugin_mode (1);
    *plugin.mutable_transfer_controller_state()->mutable_analysable_state() = makeOneHourSession().analysable_state();
    for (auto _ : bm)
    {
        // A new blob each round keeps its allocation in the measurement; the reported time is for
        // the write and the read together.
        juce::MemoryBlock blob;
        brisquel::writePluginStateBlob (plugin, blob);
        const auto content = brisquel::readPluginStateBlob (blob.getData(), (int) blob.getSize());
        benchmark::DoNotOptimize (content.kind);
    }
}
} // namespace

BENCHMARK (serialiseOneHour)->Unit (benchmark::kMillisecond);
BENCHMARK (parseOneHour)->Unit (benchmark::kMillisecond);
BENCHMARK (writeAndReadPluginBlob)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
