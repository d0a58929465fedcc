#include <Brisquel/ui/timeline/tests/TimelineComposition.h>

#include <benchmark/benchmark.h>

// One whole off-screen repaint of a two-hour timeline, zoomed out to show all of it, with the
// software renderer: waveform contours from the peak pyramid, spot lanes, strips, the ride
// curve, the analysis overlay and the layers. Lane caches stay warm between repaints, as
// they do on screen; "cold" rebuilds them every time.

namespace
{
using namespace bq_ui_timeline_test;

const TimelineModel& twoHours()
{
    static const auto model = fixtureTimeline (syntheticSpeech (60.0), 120);
    return model;
}

void paintTwoHourTimeline (benchmark::State& state)
{
    const auto& model = twoHours();
    bq_ui::ViewState view;
    view.selectLane (bq_ui::LaneId::pauses);
    TimelinePicture picture;
    const auto cold = state.range (2) != 0;
    juce::Image image (juce::Image::ARGB, (int) state.range (0), (int) state.range (1), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        if (cold)
        {
            for (auto& cache : picture.laneCaches)
                cache.invalidate();
            picture.marksCache.invalidate();
        }
        juce::Graphics g (image);
        paintTimeline (g, image.getBounds(), model, view, picture);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
    state.counters["spots"] = (double) model.clips[0].viewModel->lanes[2].spots.size();
}
BENCHMARK (paintTwoHourTimeline)
    ->ArgNames ({ "width", "height", "cold" })
    ->Args ({ 1280, 780, 0 })
    ->Args ({ 2560, 1440, 0 })
    ->Args ({ 1280, 780, 1 })
    ->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
