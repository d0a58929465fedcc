#include <Brisquel/files/export/FileExporter.h>
#include <Brisquel/processor/AudioProcessor.h>
#include <Brisquel/ui/editor/shell/AudioProcessorEditor.h>
#include <Brisquel/ui/editor/shell/Shell.h>
#include <Brisquel/ui/inspector/panes/FixPane.h>
#include <Brisquel/ui/inspector/panes/InspectorPanel.h>
#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/text/Texts.h>
#include <Brisquel/ui/timeline/layers/BrushLayer.h>
#include <Brisquel/ui/timeline/layers/LevelReadout.h>
#include <Brisquel/ui/timeline/model/TimelineData.h>
#include <Brisquel/ui/timeline/painters/WaveformPainter.h>
#include <Brisquel/ui/timeline/view/TimelineRows.h>
#include <Brisquel/ui/timeline/view/TimelineView.h>
#include <Brisquel/ui/timeline/voice/VoiceViews.h>
#include <Brisquel/ui/top_bar/TopBarBinding.h>
#include <Brisquel/ui/widgets/choice/ChoiceStrip.h>
#include <Brisquel/ui/widgets/format/ValueFormatters.h>

#include <qv_dsp/loudness/LufsInfo.h>

#include "MessageLoopWaits.h"
#include <support/TestEnvironment.h>

#include <gtest/gtest.h>
#include <support/GuiTestWindow.h>
#include <support/TempHome.h>
#include <support/TestAudio.h>

// What the editor shows while the user works on an analysed recording in the standalone
// program's window: the brush's tip and colours, the overall level gain, the lane scales, the
// drag hints and the desktop's animation setting. One recording is analysed for the suite.
namespace
{
using bq2::editor::AnalysisBoxState;
using bq2::text::TextId;
using bq2::theme::Palette;
using bq_ui::LaneId;

juce::File screenshot (const juce::String& name)
{
    return qv_test::getScreenshotFolder ("bq_ui_editor_feedback_tests").getChildFile (name + ".png");
}

using editor_test::runFor;

template <typename Type>
Type* findChild (juce::Component& root, const std::function<bool (Type&)>& matches = {})
{
    for (auto* child : root.getChildren())
    {
        if (auto* typed = dynamic_cast<Type*> (child); typed != nullptr && (matches == nullptr || matches (*typed)))
            return typed;
        if (auto* found = findChild<Type> (*child, matches))
            return found;
    }
    return nullptr;
}

/** Whether the pixel leans towards the colour rather than towards its opposite number. */
bool greener (juce::Colour c)
{
    return c.getGreen() > c.getRed() + 20;
}

/** Whether a line drawn over a background moved its pixel towards green rather than red. */
bool shiftedGreener (juce::Colour line, juce::Colour above, juce::Colour below)
{
    const auto shift = [&] (juce::uint8 (juce::Colour::*channel)() const noexcept)
    { return (int) (line.*channel)() - ((int) (above.*channel)() + (int) (below.*channel)()) / 2; };
    return shift (&juce::Colour::getGreen) > shift (&juce::Colour::getRed) + 20;
}

bool redder (juce::Colour c)
{
    return c.getRed() > c.getGreen() + 40;
}
} // namespace

class EditorFeedback : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The desktop's settings live in the suite's own home folder. The environment is set
        // before the editor exists and left as it is: the desktop's motion setting is read on
        // a thread of its own (which starts gsettings), and changing the environment while it
        // runs is a race.
        home = std::make_unique<qv_test::ScopedTempHome> (qv_test::ScopedTempHome::AtEnd::leaveEnvironment);
        setenv ("XDG_CONFIG_HOME", home->getFolder().getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        wav = home->getFolder().getChildFile ("spoken take.wav");
        ASSERT_TRUE (qv_test::audio::speak ("Well, here we are. Seven silly swans sang softly. Then the quick brown fox jumped over "
                                            "the lazy dog, and nobody minded at all.",
                                            wav))
            << "espeak-ng gave no speech";

        bq2::editor::EditorDialogs::setFactory (nullptr);
        processor = std::make_unique<AudioProcessor> (HostWrapper::standalone);
        editor = std::make_unique<AudioProcessorEditor> (processor->getInstanceController());
        window = std::make_unique<qv_test::GuiTestWindow> (*editor, 1280, 780);
        window->moveMouseAway();
        runFor (300);

        auto& workspace = editor->getWorkspace();
        const juce::StringArray dropped { wav.getFullPathName() };
        workspace.fileDragEnter (dropped, 600, 300);
        workspace.filesDropped (dropped, 600, 300);
        ASSERT_TRUE (qv_test::waitFor ([&] { return ! workspace.getTimelineModel().clips.empty(); }, 10000)) << "the file opened";
        ASSERT_TRUE (analysed (240000)) << "analysis ended";
        runFor (500);
    }

    static void TearDownTestSuite()
    {
        window.reset();
        editor.reset();
        processor.reset();
        home.reset();
    }

    void SetUp() override
    {
        ASSERT_NE (editor, nullptr);
        ASSERT_EQ (timeline().getModel().clips.size(), 1u) << "the recording is open";
    }

    /** Waits until no chunk is queued or analysed any more. */
    static bool analysed (int timeoutMs)
    {
        const auto& box = editor->getShell().getAnalysisBox();
        const auto done = [&]
        {
            const auto kind = box.getState().kind;
            return kind == AnalysisBoxState::kindComplete || kind == AnalysisBoxState::kindFailed;
        };
        return qv_test::waitFor (done, timeoutMs) && box.getState().kind == AnalysisBoxState::kindComplete;
    }

    static bq_ui::timeline::TimelineView& timeline() { return editor->getWorkspace().getTimeline(); }

    /** Waits until the timeline shows no block of the recording queued or being analysed:
        their hatching covers the voice, the brush's tip included. An edit and its undo have
        blocks analysed again, which on a loaded machine takes a while. */
    static bool blocksShownAnalysed (int timeoutMs)
    {
        return qv_test::waitFor (
            []
            {
                for (const auto& clip : timeline().getModel().clips)
                {
                    if (clip.viewModel == nullptr)
                        return false;
                    for (const auto& span : clip.viewModel->chunkSpans)
                        if (bq_ui::timeline::analysisStateOf (span.status) != 0)
                            return false;
                }
                return true;
            },
            timeoutMs);
    }

    static void openLane (LaneId lane)
    {
        if (editor->getViewState().getSelectedLane() == lane)
            return;
        auto* header = timeline().getLaneHeader ((int) lane);
        ASSERT_NE (header, nullptr);
        window->click (*header, { 40, header->getHeight() / 2 });
        runFor (200);
        ASSERT_EQ (editor->getViewState().getSelectedLane(), lane);
    }

    static bq_ui::timeline::BrushLayer& brushLayer()
    {
        auto* layer = findChild<bq_ui::timeline::BrushLayer> (timeline());
        EXPECT_NE (layer, nullptr);
        return *layer;
    }

    /** The window's pixel at a point of a component. */
    static juce::Colour pixelAt (const juce::Image& image, juce::Component& component, juce::Point<int> local)
    {
        const auto p = window->getContent().getLocalPoint (&component, local);
        return image.getPixelAt (p.x, p.y);
    }

    /** The stroke's tip while the button is held, after a drag from the voice's middle by dy. */
    static bq_ui::timeline::BrushPreview dragOnVoice (int dy, const juce::String& shotName, juce::Image& shot, bool smoothing = false)
    {
        auto& voice = *timeline().getVoice();
        const juce::Point<int> press { voice.getWidth() / 2, voice.getHeight() / 2 };
        window->moveMouse (voice, press);
        if (smoothing)
            window->pressMouse (voice, press, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier));
        else
            window->pressMouse (voice, press);
        const auto step = dy > 0 ? 5 : -5;
        for (int d = step; std::abs (d) <= std::abs (dy); d += step)
            window->dragMouse (voice, press.translated (0, -d));
        runFor (100);
        EXPECT_TRUE (blocksShownAnalysed (120000)) << "the earlier strokes' blocks analysed again";
        shot = window->snapshot (screenshot (shotName));
        const auto preview = brushLayer().getPreview();
        window->releaseMouse (voice, press.translated (0, -dy));
        runFor (200);
        EXPECT_TRUE (preview.has_value()) << "the brush shows while dragging";
        return preview.value_or (bq_ui::timeline::BrushPreview {});
    }

    static void undoStroke()
    {
        EXPECT_TRUE (window->pressKey (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)));
        runFor (300);
    }

    static inline std::unique_ptr<qv_test::ScopedTempHome> home;
    static inline juce::File wav;
    static inline std::unique_ptr<AudioProcessor> processor;
    static inline std::unique_ptr<AudioProcessorEditor> editor;
    static inline std::unique_ptr<qv_test::GuiTestWindow> window;
};

TEST_F (EditorFeedback, brushingACurveShowsItsChangeColourAndBaseLine)
{
    openLane (LaneId::level);
    juce::Image shot;

    // Up raises the ride: a green "+x.x dB" tip and a line at the value the stroke started from.
    const auto up = dragOnVoice (40, "1_level_brush_up", shot);
    EXPECT_TRUE (up.tip.startsWith ("+") && up.tip.endsWith (" dB") && up.tip.containsChar ('.')) << up.tip;
    EXPECT_GT (up.value, 0.0f);
    EXPECT_TRUE (up.hasBase) << "the base line";
    auto& layer = brushLayer();
    const auto box = bq_ui::timeline::tipBox (up, (float) layer.getWidth(), (float) layer.getHeight()).toNearestInt();
    EXPECT_TRUE (greener (pixelAt (shot, layer, { box.getX(), box.getCentreY() }))) << "the tip's outline is the boost colour";
    // The base line is drawn see-through across the band, over the spectrum and the curve: each
    // of its pixels must have moved towards the boost colour from the rows just above and below.
    const auto baseY = (int) std::round (up.baseY);
    int onLine = 0, boosted = 0;
    for (auto x = (int) std::ceil (up.x0) + 2; x < (int) up.x1 - 2; ++x, ++onLine)
        boosted += shiftedGreener (pixelAt (shot, layer, { x, baseY }), pixelAt (shot, layer, { x, baseY - 2 }),
                                   pixelAt (shot, layer, { x, baseY + 2 }))
                       ? 1
                       : 0;
    EXPECT_GT (onLine, 10) << "a band wide enough to show its base line";
    EXPECT_GT (boosted, onLine * 9 / 10) << "the base line in the boost colour: " << boosted << " of " << onLine << " pixels";
    EXPECT_LT (up.tipY, up.baseY) << "the value after the stroke is above where it started";
    undoStroke();

    // Down cuts: the tip carries the minus sign and the cut colour.
    const auto down = dragOnVoice (-40, "2_level_brush_down", shot);
    EXPECT_TRUE (down.tip.startsWith (bq2::widgets::minusSign()) && down.tip.endsWith (" dB")) << down.tip;
    EXPECT_LT (down.value, 0.0f);
    const auto downBox = bq_ui::timeline::tipBox (down, (float) layer.getWidth(), (float) layer.getHeight()).toNearestInt();
    EXPECT_TRUE (redder (pixelAt (shot, layer, { downBox.getX(), downBox.getCentreY() })));
    undoStroke();

    // Alt pulls towards the mean: the amount, and the mean as the base line when there is one.
    const auto smooth = dragOnVoice (40, "3_level_smooth", shot, true);
    const auto smoothText = bq2::text::format (TextId::drawTipSmooth, { { "value", "" } }).trim();
    EXPECT_TRUE ((smooth.tip.startsWith (smoothText) && smooth.tip.endsWith (" %") && smooth.hasBase)
                 || smooth.tip == bq2::text::get (TextId::drawTipNothingToSmooth))
        << smooth.tip;
    if (smooth.tip != bq2::text::get (TextId::drawTipNothingToSmooth))
        undoStroke();

    // Noise & Room (all of it removed at first) keeps more: whole decibels in its lane's colour.
    openLane (LaneId::noiseRoom);
    const auto room = dragOnVoice (40, "4_noise_room_brush", shot);
    EXPECT_TRUE (room.tip.startsWith ("+") && room.tip.endsWith (" dB") && ! room.tip.containsChar ('.')) << room.tip;
    EXPECT_EQ (bq_ui::timeline::brushColour (room), Palette::fixNoiseAndRoom);
    undoStroke();
    ASSERT_TRUE (analysed (120000));
}

TEST_F (EditorFeedback, setTargetShowsTheOverallGainThatTheProcessingApplies)
{
    double rate = 0.0;
    const auto dry = qv_test::audio::readFile (wav, &rate);
    const auto dryLoudness = qv_dsp::LufsInfo::fromBuffer (dry, rate).integratedLoudness;
    ASSERT_TRUE (std::isfinite (dryLoudness));

    openLane (LaneId::level);
    auto* pane = dynamic_cast<bq_ui::inspector::FixPane*> (editor->getInspectorPanel().currentPane());
    ASSERT_NE (pane, nullptr);
    EXPECT_TRUE (pane->getFoundText().isEmpty()) << "matching the original applies no overall gain";
    EXPECT_TRUE (bq_ui::timeline::levelOverallText (timeline().getModel(), editor->getViewState()).isEmpty());

    const auto setTarget = bq2::text::get (TextId::levelSetTarget);
    auto* mode = findChild<bq2::widgets::ChoiceStrip> (*pane,
                                                       [&] (bq2::widgets::ChoiceStrip& strip)
                                                       {
                                                           for (const auto& item : strip.getItems())
                                                               if (item.label == setTarget)
                                                                   return true;
                                                           return false;
                                                       });
    ASSERT_NE (mode, nullptr) << "the Level pane offers Set target";
    int index = 0;
    while (mode->getItems()[(size_t) index].label != setTarget)
        ++index;
    window->click (*mode, mode->itemBounds (index).getCentre());
    runFor (300);

    // The default target is -24 LUFS-I: the whole clip moves by the difference to the dry file.
    const auto expected = -24.0f - dryLoudness;
    const auto gainShown = [&]
    {
        const auto& clips = timeline().getModel().clips;
        return clips.empty() || clips[0].viewModel == nullptr ? 0.0f : clips[0].viewModel->overallGainDb;
    };
    ASSERT_TRUE (qv_test::waitFor ([&] { return std::abs (gainShown() - expected) < 0.05f; }, 5000)) << gainShown() << " vs " << expected;
    const auto text = bq_ui::timeline::levelGainText (true, expected);
    EXPECT_EQ (pane->getFoundText(), text) << "the pane's footer";
    EXPECT_EQ (bq_ui::timeline::levelOverallText (timeline().getModel(), editor->getViewState()),
               bq2::text::format (TextId::levelOverall, { { "value", text } }))
        << "the badge";

    // The new target has every chunk processed again.
    qv_test::waitFor ([] { return editor->getShell().getAnalysisBox().getState().kind != AnalysisBoxState::kindComplete; }, 3000);
    ASSERT_TRUE (analysed (120000)) << "processed with the new target";
    window->moveMouseAway();
    runFor (300);
    const auto shot = window->snapshot (screenshot ("5_overall_gain"));
    auto& voice = *timeline().getVoice();
    const auto badge = bq_ui::timeline::levelBadgeBounds (timeline().getModel(), voice.getLocalBounds(), editor->getViewState());
    ASSERT_FALSE (badge.isEmpty());
    EXPECT_TRUE (greener (pixelAt (shot, voice, { (int) badge.getX(), (int) badge.getCentreY() }))) << "the badge's outline";

    // What the processing really did to the file's loudness.
    FileExporter exporter (editor->getTopBarBinding());
    const auto processed = home->getFolder().getChildFile ("processed.wav");
    ASSERT_TRUE (exporter.exportProcessedAudioFileTo (processed, 0.0, {}));
    double processedRate = 0.0;
    const auto wet = qv_test::audio::readFile (processed, &processedRate);
    const auto wetLoudness = qv_dsp::LufsInfo::fromBuffer (wet, processedRate).integratedLoudness;
    EXPECT_NEAR (wetLoudness - dryLoudness, expected, 0.5) << "dry " << dryLoudness << ", processed " << wetLoudness;
}

TEST_F (EditorFeedback, eachLanesScaleLabelsMatchItsGrid)
{
    auto* header = timeline().getVoiceHeader();
    ASSERT_NE (header, nullptr);
    const auto h = (float) header->getHeight();
    // The lanes' scales stand over the waveform views, and the voice row opens on Spectral
    // change: choose Output ▸ Waveform in the voice header first, as a user would.
    auto& voiceHeader = dynamic_cast<bq_ui::timeline::TimelineView::VoiceHeader&> (*header);
    window->click (voiceHeader, voiceHeader.choiceBounds (3).getCentre());
    runFor (200);
    ASSERT_EQ (bq_ui::timeline::voiceViewOf (editor->getViewState(), timeline().getModel()), bq_ui::timeline::outputWaveformView);
    for (const auto lane : { LaneId::level, LaneId::noiseRoom, LaneId::tone, LaneId::mouthClicks })
    {
        SCOPED_TRACE ((int) lane);
        openLane (lane);
        window->moveMouseAway();
        runFor (200);
        const auto labels = bq_ui::timeline::voiceScaleLabels (timeline().getModel(), editor->getViewState(), h);
        const auto grid = bq_ui::timeline::voiceScaleFor (timeline().getModel(), (int) lane, h);
        ASSERT_EQ (labels.labels.size(), grid.marks.size());
        for (size_t i = 0; i < grid.marks.size(); ++i)
        {
            EXPECT_EQ (labels.labels[i].label, grid.marks[i].label);
            EXPECT_FLOAT_EQ (labels.labels[i].y, grid.marks[i].y);
        }
        if (lane == LaneId::level)
        {
            const auto shot = window->snapshot (screenshot ("6_level_scale"));
            // A boost mark's tick is tinted like the lines above zero.
            for (size_t i = 0; i < grid.marks.size(); ++i)
                if (grid.marks[i].y < grid.zeroY - 4.0f && ! grid.marks[i].emphasised)
                {
                    const auto tick = pixelAt (shot, *header, { header->getWidth() - 3, (int) std::round (grid.marks[i].y) });
                    EXPECT_TRUE (greener (tick)) << grid.marks[i].label;
                    break;
                }
        }
    }
}

TEST_F (EditorFeedback, dragsOnThePausesLaneShowTheirHint)
{
    openLane (LaneId::pauses);
    const auto& model = timeline().getModel();
    const auto* lane = model.clips[0].viewModel->findLane ((int) LaneId::pauses);
    ASSERT_NE (lane, nullptr);
    ASSERT_GE (lane->spots.size(), 2u);
    auto& track = *timeline().getLaneTrack ((int) LaneId::pauses);
    const auto span = timeline().visibleRange();
    const auto xOf = [&] (double t) { return (int) std::lround ((t - span.start) / (span.end - span.start) * span.width); };
    const auto& pause = lane->spots[1];
    const auto& before = lane->spots[0];
    auto& help = editor->getShell().getHelpBar();

    struct Case
    {
        const char* name;
        juce::Point<int> press, drag;
        TextId hint;
    };
    const auto y = track.getHeight() / 2;
    const Case cases[] = {
        { "rubber band", { (xOf (before.end) + xOf (pause.start)) / 2, y }, { 60, 0 }, TextId::hintRubberBand },
        { "level drag", { xOf ((pause.start + pause.end) / 2.0), y }, { 0, 20 }, TextId::hintGainDrag },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        window->moveMouse (track, c.press);
        window->pressMouse (track, c.press);
        for (int k = 1; k <= 6; ++k)
            window->dragMouse (track, c.press + c.drag * k / 6);
        runFor (200);
        EXPECT_EQ (help.getText(), bq2::text::get (c.hint));
        window->snapshot (screenshot (juce::String ("7_hint_") + c.name));
        window->releaseMouse (track, c.press + c.drag);
        runFor (200);
        EXPECT_NE (help.getText(), bq2::text::get (c.hint)) << "gone with the drag";
        if (c.hint == TextId::hintGainDrag)
            undoStroke();
    }
    ASSERT_TRUE (analysed (120000));
}

TEST_F (EditorFeedback, theDesktopsAnimationSettingReducesMotion)
{
    const auto config = home->getFolder().getChildFile (".config");
    auto& animator = editor->getShell().animator();
    EXPECT_FALSE (animator.isReducedMotion());

    const auto settings = config.getChildFile ("gtk-3.0").getChildFile ("settings.ini");
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());
    ASSERT_TRUE (settings.replaceWithText ("[Settings]\ngtk-theme-name=Adwaita\ngtk-enable-animations=0\n"));
    EXPECT_TRUE (qv_test::waitFor ([&] { return animator.isReducedMotion(); }, 15000)) << "animations off on the desktop";

    ASSERT_TRUE (settings.replaceWithText ("[Settings]\ngtk-enable-animations=true\n"));
    EXPECT_TRUE (qv_test::waitFor ([&] { return ! animator.isReducedMotion(); }, 15000)) << "and on again";
}
