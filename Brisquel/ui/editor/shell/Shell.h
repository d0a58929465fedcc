#pragma once

#include "AnalysisBox.h"
#include "HelpBar.h"
#include "ShellLayout.h"

#include <Brisquel/ui/theme/motion/AnimatedValue.h>
#include <Brisquel/ui/theme/motion/Animator.h>
#include <Brisquel/ui/top_bar/TopBar.h>
#include <Brisquel/ui/widgets/base/MotionRoot.h>
#include <Brisquel/ui/widgets/splitter/Splitter.h>

namespace bq2::editor
{
/** The frame of the editor window: top bar, the timeline and inspector panels with the
    splitter between them, the lane-height splitter, the help bar and the analysis box. It
    places them with computeShellLayout, keeps the sizes the user changes in the frame and
    reports them through onSettingsChanged (a splitter drag once, when it ends). It owns
    the frame clock every animated widget below it uses. [message thread] */
class Shell : public juce::Component,
              public widgets::MotionRoot
{
public:
    /** A titled container; without content it shows its title. */
    class Panel : public juce::Component
    {
    public:
        explicit Panel (const juce::String& title);
        void setContent (juce::Component* content);
        juce::Component* getContent() const { return content.get(); }
        void paint (juce::Graphics& g) override;
        void paintOverChildren (juce::Graphics& g) override;
        void resized() override;

    private:
        juce::WeakReference<juce::Component> content;
    };

    std::function<void (const bq_ui::ViewSettings&)> onSettingsChanged;
    std::function<void (const bq_ui::ShellLayout&)> onLayout;

    explicit Shell (const bq_ui::ViewSettings& initialSettings);
    ~Shell() override;

    void setTimelineContent (juce::Component* content) { timelinePanel.setContent (content); }
    void setInspectorContent (juce::Component* content) { inspectorPanel.setContent (content); }
    void setInspectorShown (bool shown, bool animate);
    void setLaneCount (int count);
    void applySettings (const bq_ui::ViewSettings& newSettings);
    void setHelpBarVisible (bool visible);
    void updateLayout();

    const bq_ui::ViewSettings& getSettings() const noexcept { return settings; }
    const bq_ui::ShellLayout& getLayout() const noexcept { return layout; }
    TopBar& getTopBar() noexcept { return topBar; }
    Panel& getTimelinePanel() noexcept { return timelinePanel; }
    Panel& getInspectorPanel() noexcept { return inspectorPanel; }
    widgets::Splitter& getPanelSplitter() noexcept { return panelSplitter; }
    widgets::Splitter& getLaneSplitter() noexcept { return laneSplitter; }
    HelpBar& getHelpBar() noexcept { return helpBar; }
    AnalysisBoxComponent& getAnalysisBox() noexcept { return analysisBox; }

    motion::Animator& animator() override { return motion; }
    void paint (juce::Graphics& g) override;
    void resized() override { updateLayout(); }

private:
    void reportSettings();
    void connectSplitters();

    motion::Animator motion;
    bq_ui::ViewSettings settings;
    bq_ui::ShellLayout layout;
    int laneCount = 0;
    bool inspectorShown = true;
    TopBar topBar;
    Panel timelinePanel, inspectorPanel;
    widgets::Splitter panelSplitter, laneSplitter;
    HelpBar helpBar;
    AnalysisBoxComponent analysisBox;
    std::unique_ptr<motion::AnimatedValue> inspectorProgress;
    bool panelDragging = false, laneDragging = false;
    bq_ui::ViewSettings settingsAtDragStart;
};
} // namespace bq2::editor
