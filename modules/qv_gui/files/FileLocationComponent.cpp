#include "FileLocationComponent.h"

namespace qv_gui
{
FileLocationComponent::FileLocationComponent() = default;
FileLocationComponent::~FileLocationComponent() = default;

void FileLocationComponent::setFiles (const juce::StringArray& fullPaths)
{
    paths = fullPaths;
    repaint();
}

void FileLocationComponent::takeChooserResults (const juce::FileChooser& fileChooser)
{
    const auto results = fileChooser.getResults();
    if (results.isEmpty())
        return;

    paths.clear();
    for (const auto& file : results)
        paths.add (file.getFullPathName());
    repaint();
    if (onFilesChosen)
        onFilesChosen (fileChooser);
}

void FileLocationComponent::mouseUp (const juce::MouseEvent&)
{
    repaint();
    chooser = createFileChooser();
    if (chooser == nullptr)
        return;
    juce::Component::SafePointer<FileLocationComponent> safeThis (this);
    chooser->launchAsync (getChooserFlags(),
                          [safeThis] (const juce::FileChooser& finished)
                          {
                              if (safeThis != nullptr)
                                  safeThis->takeChooserResults (finished);
                          });
}

void FileLocationComponent::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::white);
    if (paths.isEmpty())
        return;
    const float rowHeight = (float) getHeight() / (float) paths.size();
    for (int i = 0; i < paths.size(); ++i)
        g.drawText (paths[i], juce::Rectangle<float> (0.0f, rowHeight * (float) i, (float) getWidth(), rowHeight),
                    juce::Justification::centredLeft, true);
}

TextFileLocationComponent::TextFileLocationComponent()
{
    updateStyles();
}

void TextFileLocationComponent::updateStyles()
{
    titleStyles = qv_laf::makeBrightTextStyles (qv_laf::getPresetFont (2));
    pathStyles = qv_laf::makeBrightTextStyles (qv_laf::getPresetFont (4));
    pathStyles.setAll (qv_laf::getColour (qv_laf::grey1));
}

void TextFileLocationComponent::paint (juce::Graphics& g)
{
    const auto state = qv_laf::getInteractionState (*this);
    const auto& titleStyle = titleStyles.get (state);
    const auto& pathStyle = pathStyles.get (state);

    juce::AttributedString text;
    titleStyle.appendTo (text, title);
    for (const auto& path : paths)
        pathStyle.appendTo (text, "\n" + shortenPathToFit (path, pathStyle.font, (float) getWidth()));

    juce::TextLayout layout;
    layout.createLayout (text, (float) getWidth(), (float) getHeight());
    layout.draw (g, getLocalBounds().toFloat());
}

juce::String shortenPathToFit (const juce::String& path, const juce::Font& font, float width)
{
    auto text = path;
    while (font.getStringWidthFloat (text + "...") > width)
    {
        const int n = text.length() / 2;
        if (n <= 2)
            break;   // nothing left to take out: stop rather than loop for ever
        text = text.substring (0, n - 1) + text.substring (n + 2);
    }

    const int n = text.length() / 2;
    if (n > 2)
        text = text.substring (0, n - 1) + "..." + text.substring (n + 2);
    return text;
}
} // namespace qv_gui
