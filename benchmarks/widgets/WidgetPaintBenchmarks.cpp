// Painting the toolkit's popup and a popup menu into an image with the software renderer,
// and the look-ups that keep typefaces and icons from being parsed or decoded again.
//   build/benchmarks/qv_gui_benchmarks
#include <qv_gui/qv_gui.h>

#include <support/TemporaryHomeMain.h>

namespace
{
using namespace qv_gui;

struct PopupScene
{
    PopupScene()
    {
        parent.setSize (900, 600);
        popup.setIcon (popupSaveIcon, qv_laf::getColour (qv_laf::blue));
        popup.setHeading ("Save changes before closing?");
        popup.setMessage ("Your edits to \"Interview take 3\" have not been saved.\nThey are lost if you close without saving.");
        popup.setNote ("Unsaved edits are kept for 7 days in the recovery folder.", "7 days");
        popup.setCloseable (true);
        popup.addButtons ({ ButtonPopup::makeButton ("Cancel", 1), ButtonPopup::makeButton ("Don't Save", 2),
                            ButtonPopup::makeButton ("Save", 0) });
        popup.showOn (&parent);
    }

    void paint (juce::Image& image)
    {
        juce::Graphics g (image);
        parent.paintEntireComponent (g, false);
    }

    juce::Component parent;
    ButtonPopup popup;
};

// The popup over its window: dim, two large shadows, panel, texts, buttons.
void BM_PaintButtonPopup (benchmark::State& state)
{
    // 0: nothing changed; 1: the popup placed again at its size (the window resized);
    // 2: the popup resized each time (a window narrower than the popup being resized).
    const int change = (int) state.range (0);
    PopupScene scene;
    juce::Image image (juce::Image::ARGB, 900, 600, true, juce::SoftwareImageType());
    scene.paint (image);
    int step = 0;
    for (auto _ : state)
    {
        if (change == 1)
            scene.parent.setSize (900 - (++step % 2), 600);
        else if (change == 2)
            scene.parent.setSize (400 - (++step % 2), 600);
        scene.paint (image);
        benchmark::DoNotOptimize (image.getPixelAt (450, 300));
    }
    state.SetLabel (change == 0 ? "backdrop from its cached image" : change == 1 ? "placed again, same size" : "resized");
}
BENCHMARK (BM_PaintButtonPopup)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);

// A 20-item menu as JUCE's popup window draws it: background, items, separators, a tick,
// a submenu arrow and shortcuts.
void BM_PaintPopupMenu20 (benchmark::State& state)
{
    qv_laf::QuorvaneLookAndFeel laf;
    const int width = 240, itemHeight = 26;
    juce::Image image (juce::Image::ARGB, width, 20 * itemHeight + 12, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        laf.drawPopupMenuBackground (g, image.getWidth(), image.getHeight());
        int y = 6;
        for (int i = 0; i < 20; ++i)
        {
            const bool separator = i % 7 == 6;
            const int h = separator ? 10 : itemHeight;
            laf.drawPopupMenuItem (g, { 0, y, width, h }, separator, i != 3, i == 2, i == 5, i == 1,
                                   "Menu item " + juce::String (i), i % 4 == 0 ? "Ctrl+" + juce::String (i) : juce::String(),
                                   nullptr, nullptr);
            y += h;
        }
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}
BENCHMARK (BM_PaintPopupMenu20)->Unit (benchmark::kMicrosecond);

// A font as every widget asks for one: the typeface is shared, only the font is new.
void BM_GetFont (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (qv_laf::getFont (qv_laf::interStyle, 600, 16.0f, false, 0.0f));
}
BENCHMARK (BM_GetFont);

// What each of those would cost if the typeface were parsed from its bytes again (the same
// Inter instance, read from the font package the build embeds it from).
void BM_ParseTypefaceFromBytes (benchmark::State& state)
{
    juce::MemoryBlock bytes;
    if (! juce::File ("/usr/share/fonts/opentype/inter/Inter-SemiBold.otf").loadFileAsData (bytes))
    {
        state.SkipWithError ("fonts-inter is not installed");
        return;
    }
    for (auto _ : state)
    {
        auto typeface = juce::Typeface::createSystemTypefaceFor (bytes.getData(), bytes.getSize());
        benchmark::DoNotOptimize (typeface.get());
    }
}
BENCHMARK (BM_ParseTypefaceFromBytes)->Unit (benchmark::kMicrosecond);

// An icon through the image cache, against decoding its PNG each time.
void BM_GetIcon (benchmark::State& state)
{
    const bool decodeEachTime = state.range (0) != 0;
    const auto cell = qv_laf::getIconData (qv_laf::settingsWheelIcon, 4);
    for (auto _ : state)
    {
        auto image = decodeEachTime ? juce::ImageFileFormat::loadFrom (cell.data, (size_t) cell.size)
                                    : qv_laf::getIcon (qv_laf::settingsWheelIcon, 4);
        benchmark::DoNotOptimize (image.getWidth());
    }
    state.SetLabel (decodeEachTime ? "PNG decoded each time" : "image cache");
}
BENCHMARK (BM_GetIcon)->Arg (0)->Arg (1);
} // namespace

int main (int argc, char** argv)
{
    return qv_bench::runInTemporaryHome (argc, argv);
}
