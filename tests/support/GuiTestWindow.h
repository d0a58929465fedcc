#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qv_test
{
/** A real top-level window on the display (the test runs under xvfb-run) holding a
    component, so that mouse, hover and keyboard focus work as they do for users. Events
    are synthesized through the window's peer, the way the windowing system delivers them. */
class GuiTestWindow
{
public:
    GuiTestWindow (juce::Component& content, int width, int height);
    ~GuiTestWindow();

    juce::Component& getContent() const noexcept { return content; }
    juce::ComponentPeer& getPeer() const;

    /** Mouse events at a point of a component inside the window (its local coordinates). */
    void moveMouse (juce::Component& target, juce::Point<int> local);
    void pressMouse (juce::Component& target, juce::Point<int> local);
    void releaseMouse (juce::Component& target, juce::Point<int> local);
    void click (juce::Component& target, juce::Point<int> local);
    void click (juce::Component& target) { click (target, target.getLocalBounds().getCentre()); }
    /** A click of the left button with keys (Shift, Ctrl) held from before the press until after
        the release, as a user holds them. */
    void click (juce::Component& target, juce::Point<int> local, juce::ModifierKeys keys);
    /** A press with other buttons or keys held, e.g. the right button or Alt with the left one. */
    void pressMouse (juce::Component& target, juce::Point<int> local, juce::ModifierKeys modifiers);
    /** Moves the mouse with the buttons pressed so far still held. */
    void dragMouse (juce::Component& target, juce::Point<int> local);
    void doubleClick (juce::Component& target, juce::Point<int> local);
    /** One wheel event over the point; notched wheels are not smooth. */
    void turnWheel (juce::Component& target, juce::Point<int> local, float deltaY, bool isSmooth = false,
                    float deltaX = 0.0f);
    /** Moves the mouse out of the window. */
    void moveMouseAway();

    /** Gives the component keyboard focus, waiting for the window to be mapped first;
        false when focus never arrived. */
    bool focus (juce::Component& target);
    /** A key press delivered to the focused component, as the window would deliver it. */
    bool pressKey (const juce::KeyPress& key);

    /** Paints the window's content as it is on screen and saves it as a PNG. */
    juce::Image snapshot (const juce::File& pngFile = {});

private:
    void mouseEvent (juce::Point<float> peerPosition, juce::ModifierKeys modifiers);
    juce::Point<float> toPeer (juce::Component& target, juce::Point<int> local) const;

    /** The top-level window: it notes when the X server has mapped it and when it was painted
        after that. */
    struct Frame : juce::Component
    {
        void broughtToFront() override { mapped = true; }
        void paintOverChildren (juce::Graphics&) override { paintedSinceMapped = paintedSinceMapped || mapped; }

        bool mapped = false, paintedSinceMapped = false;
    };

    juce::Component& content;
    Frame window;
    juce::int64 time = juce::Time::currentTimeMillis();
};

/** The build tree's folder for screenshots of a test program (created). */
juce::File getScreenshotFolder (const juce::String& program);
} // namespace qv_test
