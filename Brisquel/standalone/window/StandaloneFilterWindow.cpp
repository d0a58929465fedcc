/*
 * Puts the processor's editor into a native window and keeps their sizes in step both ways: a
 * resized editor resizes the content and with it the window, and a dragged window resizes the
 * editor. Drags pass through DecoratorConstrainer, which takes off the frame and the menu bar,
 * lets the editor's own constrainer decide and adds them back. Moves, resizes, a new native window
 * and its first paint each lead to tellWindowManagerLimits. Construction goes from menu bar to
 * content, constrainer and position; the destructor removes the editor before the processor it
 * belongs to.
 */
#include "StandaloneFilterWindow.h"

#include "MenuBarModel.h"
#include "NativeSizeHints.h"

#include <Brisquel/processor/AudioProcessor.h>
#include <Brisquel/standalone/controller/SerialisationManager.h>
#include <Brisquel/standalone/controller/StandaloneController.h>
#include <Brisquel/ui/theme/text/Texts.h>

namespace
{
// Default for a missing setting; placeWindow centres the window when either coordinate has this
// value.
constexpr int noStoredPosition = -100;

::AudioProcessor* productProcessor (juce::StandalonePluginHolder& holder)
{
    // Null when the holder has some other processor; the window then gets no menu bar and closes
    // without a question.
    return dynamic_cast<::AudioProcessor*> (holder.processor.get());
}

StandaloneController* standaloneControllerOf (::AudioProcessor& processor)
{
    for (auto* node = processor.getParent(); node != nullptr; node = node->getParent())
        if (auto* controller = dynamic_cast<StandaloneController*> (node))
            return controller;
    return nullptr;
}
} // namespace

//==============================================================================
/** Holds the editor and follows its size, as JUCE's own standalone window does. */
class StandaloneFilterWindow::MainContentComponent : public juce::Component,
                                                     private juce::ComponentListener
{
public:
    explicit MainContentComponent (StandaloneFilterWindow& w) : window (w)
    {
        auto& processor = *window.pluginHolder->processor;
        editor.reset (processor.hasEditor() ? processor.createEditorIfNeeded() : new juce::GenericAudioProcessorEditor (processor));
        if (editor == nullptr)
            return;
        editor->addComponentListener (this);
        // Called by hand once, because the editor already has its size and no event would report
        // it.
        componentMovedOrResized (*editor, false, true);
        addAndMakeVisible (*editor);
    }

    ~MainContentComponent() override
    {
        if (editor == nullptr)
            return;
        // The listener is removed first, so that the editor's end does not call back. The
        // processor must then hear of it while the editor still exists.
        editor->removeComponentListener (this);
        window.pluginHolder->processor->editorBeingDeleted (editor.get());
        editor = nullptr;
    }

    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

    void resized() override
    {
        if (editor == nullptr)
            return;
        const auto r = getLocalBounds();
        const auto position = r.getTopLeft().toFloat().transformedBy (editor->getTransform().inverted());
        // A size that came from the editor must not be handed back to it, so only its corner is
        // set. Otherwise the area is converted into the editor's own coordinates and passes its
        // constrainer: at a scale of 1.5, content of 1200 by 900 asks for an editor of 800 by 600.
        if (resizingToEditor)
            editor->setTopLeftPosition (position.roundToInt());
        else
            editor->setBoundsConstrained (editor->getLocalArea (this, r.toFloat()).withPosition (position).toNearestInt());
    }

private:
    void componentMovedOrResized (juce::Component&, bool, bool) override
    {
        // A changed size makes setSize run resized() before it returns, so the flag is still set
        // there.
        const juce::ScopedValueSetter<bool> resizing (resizingToEditor, true);
        // Rounded outwards, so no edge is cut off: 801 by 601 at a scale of 1.5 gives 1202 by 902.
        const auto area = getLocalArea (editor.get(), editor->getLocalBounds().toFloat()).getSmallestIntegerContainer();
        setSize (area.getWidth(), area.getHeight());
    }

    StandaloneFilterWindow& window;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool resizingToEditor = false;
};

void StandaloneFilterWindow::DecoratorConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                                                                const juce::Rectangle<int>& limits, bool stretchingTop, bool stretchingLeft,
                                                                bool stretchingBottom, bool stretchingRight)
{
    auto* editor = window.getEditor();
    auto* decorated = editor != nullptr ? editor->getConstrainer() : nullptr;
    if (decorated == nullptr)
    {
        juce::ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, stretchingTop, stretchingLeft, stretchingBottom,
                                                       stretchingRight);
        return;
    }

    const auto frame = border();
    const auto requested = bounds;
    // The editor's constrainer works on the editor's size alone, so both rectangles lose the frame
    // first and the result gets it back. With 20 of frame in width, a request of 820 asks for 800;
    // if the editor's minimum is 900, the window becomes 920 wide.
    frame.subtractFrom (bounds);
    decorated->checkBounds (bounds, frame.subtractedFrom (previous), limits, stretchingTop, stretchingLeft, stretchingBottom,
                            stretchingRight);
    frame.addTo (bounds);
    // The edge opposite the dragged one has to stay still. A window from x 100 to 1020 whose left
    // edge is dragged to 200 would be 820 wide; held at 920, it is placed by its right edge and
    // starts at 100 again.
    bounds = bounds.withPosition (requested.getPosition());
    if (stretchingTop && ! stretchingBottom)
        bounds = bounds.withBottomY (previous.getBottom());
    if (! stretchingTop && stretchingBottom)
        bounds = bounds.withY (previous.getY());
    if (stretchingLeft && ! stretchingRight)
        bounds = bounds.withRightX (previous.getRight());
    if (! stretchingLeft && stretchingRight)
        bounds = bounds.withX (previous.getX());
}

void StandaloneFilterWindow::DecoratorConstrainer::followEditorLimits()
{
    auto* editor = window.getEditor();
    auto* decorated = editor != nullptr ? editor->getConstrainer() : nullptr;
    if (decorated == nullptr)
        return;
    // The window's own limits are what the window manager is told (its size hints): the
    // editor's, with the frame and the menu bar around them.
    const auto frame = border();
    setSizeLimits (decorated->getMinimumWidth() + frame.getLeftAndRight(), decorated->getMinimumHeight() + frame.getTopAndBottom(),
                   decorated->getMaximumWidth() + frame.getLeftAndRight(), decorated->getMaximumHeight() + frame.getTopAndBottom());
}

juce::BorderSize<int> StandaloneFilterWindow::DecoratorConstrainer::border() const
{
    juce::BorderSize<int> frame;
    if (auto* peer = window.getPeer())
        if (const auto size = peer->getFrameSizeIfPresent())
            frame = *size;
    // Until the native frame's size is known, the content border alone counts, which includes the
    // menu bar.
    return frame.addedTo (window.getContentComponentBorder());
}

//==============================================================================
StandaloneFilterWindow::StandaloneFilterWindow (const juce::String& title, juce::Colour backgroundColour,
                                                std::unique_ptr<juce::StandalonePluginHolder> holder)
    : juce::DocumentWindow (title, backgroundColour, juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton),
      pluginHolder (std::move (holder))
{
    setUsingNativeTitleBar (true);
    setTitleBarButtonsRequired (juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false);

    // The menu bar comes before the editor, so that the window grows around both: added
    // afterwards, it would take its height from the editor, which remembers the smaller size.
    if (auto* processor = productProcessor (*pluginHolder))
    {
        menuBar = std::make_unique<MenuBarModel> (processor);
        setMenuBar (menuBar.get(), getLookAndFeel().getDefaultMenuBarHeight());
        setWantsKeyboardFocus (false);
    }

    content = new MainContentComponent (*this);
    // The window owns the content from here on, and the member is only a plain pointer to it; true
    // makes the window take its size.
    setContentOwned (content, true);

    if (auto* editor = getEditor())
        setResizable (editor->isResizable(), false);
    // After the resizability: changing that makes a new native window, and only a window made
    // before the constrainer is set hands it to the window manager as its size hints.
    constrainer.followEditorLimits();
    setConstrainer (&constrainer);
    placeWindow();
}

void StandaloneFilterWindow::resized()
{
    // Can run during construction too: without an editor the limits stay as they are, and until
    // the constrainer is set nothing is sent.
    juce::DocumentWindow::resized();
    // The frame's size is known only once the window manager has framed the window.
    constrainer.followEditorLimits();
    tellWindowManagerLimits();
}

void StandaloneFilterWindow::moved()
{
    juce::DocumentWindow::moved();
    tellWindowManagerLimits();
}

void StandaloneFilterWindow::parentHierarchyChanged()
{
    juce::DocumentWindow::parentHierarchyChanged();
    // Also when a change of style has made a new native window.
    hintsGivenSincePainted = false;
    tellWindowManagerLimits();
}

void StandaloneFilterWindow::paintOverChildren (juce::Graphics& g)
{
    juce::DocumentWindow::paintOverChildren (g);
    // The first paint of a native window places it once more, which replaces its size hints.
    if (! hintsGivenSincePainted)
    {
        hintsGivenSincePainted = true;
        tellWindowManagerLimits();
    }
}

void StandaloneFilterWindow::tellWindowManagerLimits()
{
    // Every move or resize that the program makes replaces the window's size hints; they are
    // given again afterwards, so that a window manager never shrinks the window below the
    // editor's layout.
    if (auto* peer = getPeer(); peer != nullptr && getConstrainer() == &constrainer)
        refreshNativeSizeHints (*peer);
}

StandaloneFilterWindow::~StandaloneFilterWindow()
{
    if (auto* props = pluginHolder->settings.get())
    {
        props->setValue ("windowX", getX());
        props->setValue ("windowY", getY());
    }
    // Audio stops before the processor goes. The content is removed next, because its destructor
    // still calls the processor that the holder owns.
    pluginHolder->stopPlaying();
    clearContentComponent();
    // The window has deleted the content by now; null keeps getEditor from returning a dead
    // pointer if a later step causes a resize.
    content = nullptr;
    pluginHolder.reset();
    setMenuBar (nullptr);
    unsavedPopup.reset();
    menuBar.reset();
}

juce::AudioProcessorEditor* StandaloneFilterWindow::getEditor() const
{
    return content != nullptr ? content->getEditor() : nullptr;
}

void StandaloneFilterWindow::placeWindow()
{
    const int w = getWidth(), h = getHeight();
    auto& displays = juce::Desktop::getInstance().getDisplays();
    auto* props = pluginHolder->settings.get();
    const int x = props != nullptr ? props->getIntValue ("windowX", noStoredPosition) : noStoredPosition;
    const int y = props != nullptr ? props->getIntValue ("windowY", noStoredPosition) : noStoredPosition;

    juce::Rectangle<int> bounds (0, 0, w, h);
    if (x != noStoredPosition && y != noStoredPosition)
    {
        // A display that has gone since: the window comes back onto the one that now holds it.
        const auto area = displays.getDisplayForRect ({ x, y, w, h })->userArea;
        // On a display 1920 wide, a window of 900 saved at x 2500 comes back at 1020. jmax covers
        // a window larger than the display, which then starts at its left or top edge.
        bounds.setPosition (juce::jlimit (area.getX(), juce::jmax (area.getX(), area.getRight() - w), x),
                            juce::jlimit (area.getY(), juce::jmax (area.getY(), area.getBottom() - h), y));
    }
    else if (auto* primary = displays.getPrimaryDisplay())
    {
        const auto centre = primary->userArea.getCentre();
        bounds.setPosition (centre.x - w / 2, centre.y - h / 2);
    }
    setBoundsConstrained (bounds);
}

void StandaloneFilterWindow::quit()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->quit();
}

void StandaloneFilterWindow::closeButtonPressed()
{
    pluginHolder->savePluginState();

    auto* processor = productProcessor (*pluginHolder);
    auto* controller = processor != nullptr ? standaloneControllerOf (*processor) : nullptr;
    if (controller == nullptr || ! controller->hasUnsavedChanges)
        return quit();

    auto manager = controller->getSerialisationManager();
    if (manager == nullptr)
        return quit();

    unsavedPopup = std::make_unique<UnsavedChangesPopup>();
    // The answer comes later, when the window may be gone, so the callback holds a pointer that
    // turns null with it.
    juce::Component::SafePointer<StandaloneFilterWindow> safeWindow (this);
    unsavedPopup->onButtonClicked = [safeWindow, manager] (int index, bool)
    {
        if (safeWindow == nullptr)
            return;
        // Dismissed, not deleted: the callback running here belongs to the popup.
        safeWindow->unsavedPopup->dismiss();
        // Cancel does neither. Save quits only if saveState reports success, so after a failed
        // save the window stays open.
        if (index == UnsavedChangesPopup::dontSave)
            safeWindow->quit();
        else if (index == UnsavedChangesPopup::save && manager->saveState (manager->getCurrentFile()))
            safeWindow->quit();
    };
    unsavedPopup->showOn (this);
}
