#pragma once

// Compiled into the plug-in's Standalone target only: the plug-in holder comes from JUCE's
// standalone wrapper, which needs the plug-in's build settings.
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "UnsavedChangesPopup.h"

#include <memory>

class MenuBarModel;

/** The standalone program's main window: it owns the plug-in holder (processor, audio
    devices, player), shows the processor's editor as its content, carries the product's
    menu bar, remembers its position and asks about unsaved work when it is closed.
    [message thread] */
class StandaloneFilterWindow : public juce::DocumentWindow
{
public:
    StandaloneFilterWindow (const juce::String& title, juce::Colour backgroundColour, std::unique_ptr<juce::StandalonePluginHolder> holder);
    ~StandaloneFilterWindow() override;

    void closeButtonPressed() override;
    void resized() override;
    void moved() override;
    void parentHierarchyChanged() override;
    void paintOverChildren (juce::Graphics& g) override;

    juce::StandalonePluginHolder* getPluginHolder() const noexcept { return pluginHolder.get(); }
    MenuBarModel* getMenuBar() const noexcept { return menuBar.get(); }
    UnsavedChangesPopup* getUnsavedChangesPopup() const noexcept { return unsavedPopup.get(); }
    juce::AudioProcessorEditor* getEditor() const;

private:
    class MainContentComponent;
    /** The editor's own limits, with the window's frame and menu bar around them. */
    class DecoratorConstrainer : public juce::ComponentBoundsConstrainer
    {
    public:
        explicit DecoratorConstrainer (StandaloneFilterWindow& w) : window (w) {}
        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous, const juce::Rectangle<int>& limits,
                          bool stretchingTop, bool stretchingLeft, bool stretchingBottom, bool stretchingRight) override;
        /** Takes the editor's size limits, with the window's frame and menu bar around them. */
        void followEditorLimits();

    private:
        juce::BorderSize<int> border() const;
        StandaloneFilterWindow& window;
    };

    void placeWindow();
    void tellWindowManagerLimits();
    void quit();

    std::unique_ptr<juce::StandalonePluginHolder> pluginHolder;
    DecoratorConstrainer constrainer { *this };
    std::unique_ptr<MenuBarModel> menuBar;
    std::unique_ptr<UnsavedChangesPopup> unsavedPopup;
    MainContentComponent* content = nullptr;
    bool hintsGivenSincePainted = false;
};
