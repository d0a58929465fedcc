#include "GuiTestWindow.h"

#include "TestEnvironment.h"
#include "VirtualDisplay.h"

#include <cstdlib>

namespace qv_test
{
GuiTestWindow::GuiTestWindow (juce::Component& c, int width, int height)
    : content (c)
{
    juce::ModifierKeys::currentModifiers = {};
    // The real pointer stays where an earlier test left it. A window mapped under it gets
    // an enter event from the X server whenever that server gets to it, which on a loaded
    // machine is after the test has started counting paints or hovers; so the pointer goes
    // outside the window first (the server handles the warp before the map).
    juce::Desktop::setMousePosition ({ 0, 0 });
    window.setOpaque (true);
    window.setBounds (40, 40, width, height);
    window.addAndMakeVisible (content);
    content.setBounds (0, 0, width, height);
    window.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    window.setVisible (true);
    window.mapped = false;
    // The window is mapped asynchronously; focus and drawing need it on screen. The server's
    // map and expose events can wait in the X library's queue until other X traffic comes,
    // and the expose repaints the whole window: it came at any time later, in the middle of
    // tests that count paints. So the map is waited for, JUCE woken until it has read it,
    // and then the paint after it (the expose comes with the map).
    waitFor (
        [this]
        {
            if (! window.mapped)
                wakeWindow (getPeer().getNativeHandle());
            return window.mapped && window.paintedSinceMapped;
        },
        5000);
}

GuiTestWindow::~GuiTestWindow()
{
    window.removeChildComponent (&content);
    window.removeFromDesktop();
}

juce::ComponentPeer& GuiTestWindow::getPeer() const
{
    auto* peer = window.getPeer();
    jassert (peer != nullptr);
    return *peer;
}

juce::Point<float> GuiTestWindow::toPeer (juce::Component& target, juce::Point<int> local) const
{
    return window.getLocalPoint (&target, local).toFloat();
}

void GuiTestWindow::mouseEvent (juce::Point<float> peerPosition, juce::ModifierKeys modifiers)
{
    time += 20;
    // Hover tests read the live pointer position, so the real pointer goes there too.
    juce::Desktop::setMousePosition (getPeer().localToGlobal (peerPosition).roundToInt());
    getPeer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peerPosition, modifiers,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
}

void GuiTestWindow::moveMouse (juce::Component& target, juce::Point<int> local)
{
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons();
    mouseEvent (toPeer (target, local), juce::ModifierKeys::currentModifiers);
}

void GuiTestWindow::pressMouse (juce::Component& target, juce::Point<int> local)
{
    moveMouse (target, local);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withFlags (juce::ModifierKeys::leftButtonModifier);
    mouseEvent (toPeer (target, local), juce::ModifierKeys::currentModifiers);
}

void GuiTestWindow::releaseMouse (juce::Component& target, juce::Point<int> local)
{
    // Keys held for a press (Alt, Shift) are let go with the button, so they never leak into later events.
    juce::ModifierKeys::currentModifiers = {};
    mouseEvent (toPeer (target, local), juce::ModifierKeys::currentModifiers);
}

void GuiTestWindow::click (juce::Component& target, juce::Point<int> local)
{
    pressMouse (target, local);
    releaseMouse (target, local);
}

void GuiTestWindow::click (juce::Component& target, juce::Point<int> local, juce::ModifierKeys keys)
{
    pressMouse (target, local, keys.withFlags (juce::ModifierKeys::leftButtonModifier));
    juce::ModifierKeys::currentModifiers = keys.withoutMouseButtons();
    mouseEvent (toPeer (target, local), juce::ModifierKeys::currentModifiers);
    juce::ModifierKeys::currentModifiers = {};
}

void GuiTestWindow::pressMouse (juce::Component& target, juce::Point<int> local, juce::ModifierKeys modifiers)
{
    moveMouse (target, local);
    juce::ModifierKeys::currentModifiers = modifiers;
    mouseEvent (toPeer (target, local), modifiers);
}

void GuiTestWindow::dragMouse (juce::Component& target, juce::Point<int> local)
{
    mouseEvent (toPeer (target, local), juce::ModifierKeys::currentModifiers);
}

void GuiTestWindow::doubleClick (juce::Component& target, juce::Point<int> local)
{
    click (target, local);
    time -= 10; // the second click must come within the double-click time
    click (target, local);
}

void GuiTestWindow::turnWheel (juce::Component& target, juce::Point<int> local, float deltaY, bool isSmooth, float deltaX)
{
    moveMouse (target, local);
    juce::MouseWheelDetails wheel;
    wheel.deltaX = deltaX;
    wheel.deltaY = deltaY;
    wheel.isReversed = false;
    wheel.isSmooth = isSmooth;
    wheel.isInertial = false;
    time += 20;
    getPeer().handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, toPeer (target, local), time, wheel);
}

void GuiTestWindow::moveMouseAway()
{
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons();
    mouseEvent ({ -100.0f, -100.0f }, juce::ModifierKeys::currentModifiers);
}

bool GuiTestWindow::focus (juce::Component& target)
{
    return waitFor (
        [&target]
        {
            target.grabKeyboardFocus();
            return target.hasKeyboardFocus (true);
        },
        5000);
}

bool GuiTestWindow::pressKey (const juce::KeyPress& key)
{
    return getPeer().handleKeyPress (key);
}

juce::Image GuiTestWindow::snapshot (const juce::File& pngFile)
{
    // Let pending asynchronous updates (text-change notices, repaints) arrive first.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    auto image = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
    if (pngFile != juce::File())
    {
        pngFile.getParentDirectory().createDirectory();
        pngFile.deleteFile();
        juce::FileOutputStream out (pngFile);
        if (out.openedOk())
            juce::PNGImageFormat().writeImageToStream (image, out);
    }
    return image;
}

juce::File getScreenshotFolder (const juce::String& program)
{
    const auto* dir = std::getenv ("QV_TEST_SCREENSHOT_DIR");
    auto folder = dir != nullptr && *dir != 0 ? juce::File (juce::String::fromUTF8 (dir))
                                              : juce::File::getCurrentWorkingDirectory().getChildFile ("screenshots");
    folder = folder.getChildFile (program);
    folder.createDirectory();
    return folder;
}
} // namespace qv_test
