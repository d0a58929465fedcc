#pragma once

#include <qv_gui/popups/ButtonPopup.h>

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

/** Asks whether to replace the default preset with the current factory defaults, keeping the
    old one as "Default (old)". "Keep current" is index 0, "Replace" index 1. The popup only
    asks: the owner says what each answer does. */
class DefaultPresetUpdatePopup : public qv_gui::ButtonPopup
{
public:
    std::function<void()> onKeep;
    /** Answers whether the preset was replaced. When it was not, the popup stays open and
        says so, and the question stays unanswered. */
    std::function<bool()> onReplace;

    DefaultPresetUpdatePopup();
    ~DefaultPresetUpdatePopup() override;

    /** The preset name the old default is kept under. */
    static juce::String keptName() { return "Default (old)"; }

private:
    void answer (int buttonIndex);
};

namespace bq2::dialogs
{
/** The "Replace" answer: replaces the default preset with the factory defaults and, only
    when that worked, records that the user answered. */
bool replaceDefaultPresetAndRemember (const juce::File& defaultPresetFile, juce::ValueTree factoryDefaults,
                                      juce::PropertiesFile& settings);
} // namespace bq2::dialogs
