#include "StandaloneFilterWindow.h"

#include "MenuBarModel.h"

#include <Brisquel/processor/AudioProcessor.h>
#include <Brisquel/standalone/controller/SerialisationManager.h>
#include <Brisquel/standalone/controller/StandaloneController.h>
#include <Brisquel/ui/theme/text/Texts.h>

namespace
{
constexpr int noStoredPosition = -100;

::AudioProcessor* productProcessor (juce::StandalonePluginHolder& holder)
{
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

UnsavedChangesPopup::UnsavedChangesPopup()
{
    using bq2::text::get;
    using bq2::text::TextId;
    setHeading (get (TextId::unsavedTitle));
    setMessage (get (TextId::unsavedText));
    setShowAgainToggleVisible (false);
    addButtons ({ makeButton (get (TextId::popupCancel), 1), makeButton (get (TextId::unsavedDontSave), 2),
                  makeButton (get (TextId::unsavedSave), 0) });
}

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
        componentMovedOrResized (*editor, false, true);
        addAndMakeVisible (*editor);
    }

    ~MainContentComponent() override
    {
        if (editor == nullptr)
            return;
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
        if (resizingToEditor)
            editor->setTopLeftPosition (position.roundToInt());
        else
            editor->setBoundsConstrained (editor->getLocalArea (this, r.toFloat()).withPosition (position).toNearestInt());
    }

private:
    void componentMovedOrResized (juce::Component&, bool, bool) override
    {
        const juce::ScopedValueSetter<bool> resizing (resizingToEditor, true);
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
    frame.subtractFrom (bounds);
    decorated->checkBounds (bounds, frame.subtractedFrom (previous), limits, stretchingTop, stretchingLeft, stretchingBottom,
                            stretchingRight);
    frame.addTo (bounds);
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

juce::BorderSize<int> StandaloneFilterWindow::DecoratorConstrainer::border() const
{
    juce::BorderSize<int> frame;
    if (auto* peer = window.getPeer())
        if (const auto size = peer->getFrameSizeIfPresent())
            frame = *size;
    return frame.addedTo (window.getContentComponentBorder());
}

//==============================================================================
StandaloneFilterWindow::StandaloneFilterWindow (const juce::String& title, juce::Colour backgroundColour,
                                                std::unique_ptr<juce::StandalonePluginHolder> holder)
    : juce::DocumentWindow (title, backgroundColour, juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton),
      pluginHolder (std::move (holder))
{
    setConstrainer (&constrainer);
    setUsingNativeTitleBar (true);
    setTitleBarButtonsRequired (juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false);

    content = new MainContentComponent (*this);
    setContentOwned (content, true);
    placeWindow();

    if (auto* editor = getEditor())
        setResizable (editor->isResizable(), false);

    if (auto* processor = productProcessor (*pluginHolder))
    {
        menuBar = std::make_unique<MenuBarModel> (processor);
        setMenuBar (menuBar.get(), getLookAndFeel().getDefaultMenuBarHeight());
        setWantsKeyboardFocus (false);
    }
}

StandaloneFilterWindow::~StandaloneFilterWindow()
{
    if (auto* props = pluginHolder->settings.get())
    {
        props->setValue ("windowX", getX());
        props->setValue ("windowY", getY());
    }
    pluginHolder->stopPlaying();
    clearContentComponent();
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
    juce::Component::SafePointer<StandaloneFilterWindow> safeWindow (this);
    unsavedPopup->onButtonClicked = [safeWindow, manager] (int index, bool)
    {
        if (safeWindow == nullptr)
            return;
        safeWindow->unsavedPopup->dismiss();
        if (index == UnsavedChangesPopup::dontSave)
            safeWindow->quit();
        else if (index == UnsavedChangesPopup::save && manager->saveState (manager->getCurrentFile()))
            safeWindow->quit();
    };
    unsavedPopup->showOn (this);
}
