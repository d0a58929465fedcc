#pragma once

#include <qv_laf/qv_laf.h>

#include <functional>
#include <memory>

namespace qv_gui
{
/** Shows one or more file paths and opens a file chooser on click. A concrete display
    supplies the chooser and its flags. */
class FileLocationComponent : public juce::Component,
                              public juce::SettableTooltipClient
{
public:
    FileLocationComponent();
    ~FileLocationComponent() override;

    std::function<void (const juce::FileChooser&)> onFilesChosen;

    void setFiles (const juce::StringArray& fullPaths);
    const juce::StringArray& getFiles() const noexcept { return paths; }
    void setTitle (const juce::String& newTitle) { title = newTitle; repaint(); }
    const juce::String& getTitleText() const noexcept { return title; }

    virtual void updateStyles() = 0;
    virtual int getChooserFlags() const = 0;
    virtual std::unique_ptr<juce::FileChooser> createFileChooser() = 0;

    /** What the chooser answered; an empty result changes nothing. */
    void takeChooserResults (const juce::FileChooser& chooser);

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    void mouseDown (const juce::MouseEvent&) override { repaint(); }

protected:
    juce::StringArray paths;
    juce::String title;
    std::unique_ptr<juce::FileChooser> chooser;
};

/** The title over the shortened paths, in bright text styles (paths in 7445, preset font 4). */
class TextFileLocationComponent : public FileLocationComponent
{
public:
    TextFileLocationComponent();

    void updateStyles() override;
    void paint (juce::Graphics&) override;

    const qv_laf::StateTextStyles& getTitleStyles() const noexcept { return titleStyles; }
    const qv_laf::StateTextStyles& getPathStyles() const noexcept { return pathStyles; }

protected:
    qv_laf::StateTextStyles titleStyles, pathStyles;
};

/** Shortens a path for a width by taking out its middle: three characters at a time while the
    text and "..." do not fit, then "..." in place of the middle three. When the text cannot be
    shortened further (half its length is 2 or less) it stops there, fitting or not. */
juce::String shortenPathToFit (const juce::String& path, const juce::Font& font, float width);
} // namespace qv_gui
