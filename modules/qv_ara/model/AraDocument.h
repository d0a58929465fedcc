#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace qv_ara
{
/** The base document: knows whether the host is between its begin-editing and end-editing
    calls. [message thread] */
class AraDocument : public juce::ARADocument,
                    public juce::ARADocumentListener
{
public:
    explicit AraDocument (ARA::PlugIn::DocumentController* controller);
    ~AraDocument() override;

    void willBeginEditing (juce::ARADocument*) override;
    void didEndEditing (juce::ARADocument*) override;

    [[nodiscard]] bool isEditing() const noexcept { return editing; }

private:
    bool editing = false;
};

/** The named base of the product's audio modification; adds nothing to JUCE's. */
class AudioModification : public juce::ARAAudioModification
{
public:
    using juce::ARAAudioModification::ARAAudioModification;
};
} // namespace qv_ara
