#pragma once

#include <Brisquel/ui/editor/view/ViewSettings.h>
#include <Brisquel/ui/widgets/buttons/Buttons.h>
#include <Brisquel/ui/widgets/choice/ChoiceStrip.h>
#include <Brisquel/ui/widgets/select/Select.h>
#include <Brisquel/ui/widgets/slider/Slider.h>
#include <Brisquel/ui/widgets/toggles/Toggles.h>

namespace bq_ui::timeline
{
/** The waveform's decibel range: bottom at least 6 dB below the top. */
struct ViewRange
{
    float bottomDb = -60.0f;
    float topDb = 0.0f;
    bool operator== (const ViewRange&) const = default;
};

/** The small panel behind the timeline's view settings button: the waveform's range, the
    ruler's unit and whether the view follows the playhead. It holds only what it shows and
    reports the user's changes. [message thread] */
class ViewSettingsPanel : public juce::Component
{
public:
    ViewSettingsPanel();

    std::function<void (ViewRange)> onWaveformRangeChanged;
    std::function<void (bool)> onFollowPlayheadChanged;
    std::function<void (TimelineUnit)> onTimeFormatChanged;

    void setWaveformRange (ViewRange r);
    void setFollowPlayhead (bool follow);
    void setTimeFormat (TimelineUnit unit);
    void setTimeFormatShown (bool shown);

    ViewRange getRange() const noexcept { return range; }
    bq2::widgets::Slider& getTopSlider() noexcept { return topSlider; }
    bq2::widgets::Slider& getBottomSlider() noexcept { return bottomSlider; }
    bq2::widgets::Button& getResetButton() noexcept { return resetButton; }
    bq2::widgets::Switch& getFollowSwitch() noexcept { return followSwitch; }
    bq2::widgets::Segmented& getTimeFormatChoice() noexcept { return timeFormatChoice; }
    int getFollowRowY() const noexcept { return followRowY; }
    int getDividerY() const noexcept { return dividerY; }

    void paint (juce::Graphics& g) override;

    static constexpr int panelWidth = 236;

private:
    /** The small key cap beside the follow switch. */
    void changeRange (ViewRange r, bool animate);
    void updateSliders (bool animate);
    void layout();

    ViewRange range;
    bq2::widgets::Slider topSlider, bottomSlider;
    bq2::widgets::Button resetButton;
    bq2::widgets::KeyHint followKeyHint;
    bq2::widgets::Switch followSwitch;
    bq2::widgets::Segmented timeFormatChoice;
    TimelineUnit timeFormat = TimelineUnit::Seconds;
    bool timeFormatShown = false;
    juce::TextLayout hint;
    juce::Rectangle<int> hintArea;
    int dividerY = 0, timeFormatRowY = 0, followRowY = 0;
};
} // namespace bq_ui::timeline
