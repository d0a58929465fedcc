#include <Brisquel/ui/gallery/WidgetGallery.h>
#include <Brisquel/ui/theme/LookAndFeel.h>

#include <benchmark/benchmark.h>

// What one full repaint of a window full of product widgets costs with the software
// renderer: the widget gallery at 1280 x 780, painted into an image.

namespace
{
void paintWidgetGallery (benchmark::State& state)
{
    bq2::gallery::WidgetGallery gallery (false);
    juce::Image image (juce::Image::ARGB, bq2::gallery::WidgetGallery::width, bq2::gallery::WidgetGallery::height, true,
                       juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        gallery.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (640, 390));
    }
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (paintWidgetGallery)->Unit (benchmark::kMillisecond);

// The window's backdrop alone, to tell its share of the gallery figure from the widgets'.
void paintGalleryBackdrop (benchmark::State& state)
{
    bq2::gallery::WidgetGallery gallery (false);
    juce::Image image (juce::Image::ARGB, bq2::gallery::WidgetGallery::width, bq2::gallery::WidgetGallery::height, true,
                       juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        bq2::theme::paintEditorBackground (g, gallery);
        benchmark::DoNotOptimize (image.getPixelAt (640, 390));
    }
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (paintGalleryBackdrop)->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
