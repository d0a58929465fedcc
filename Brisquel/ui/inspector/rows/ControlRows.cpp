/*
 * Builds the inspector's rows from control descriptions and keeps them in step with the model.
 * createRow picks the row type for a node; each row writes user input through Intents, directly or
 * by a ControlBinding, then calls changed to tell its owner. In the other direction, refresh reads
 * the model back into the widgets, and the slider rows ignore it while a gesture is open. A
 * GroupWell owns member rows, passes their changes on as its own, and fades and folds them as they
 * are shown or hidden. The slider rows keep pointers to their controls, so the controls and the
 * Intents must outlive the rows.
 */
#include "ControlRows.h"

#include <Brisquel/ui/inspector/controls/KeyedTexts.h>
#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/ThemeFonts.h>
#include <Brisquel/ui/theme/text/Texts.h>
#include <Brisquel/ui/widgets/base/MotionRoot.h>
#include <Brisquel/ui/widgets/base/WidgetPainting.h>
#include <Brisquel/ui/widgets/shortcuts/Shortcuts.h>

#include <cmath>

namespace bq_ui::inspector
{
namespace
{
using P = bq2::theme::Palette;
using bq2::text::TextId;

constexpr double glideTolerance = 1.0e-6;

/** Shows the model's value: a glide when asked and the value really moves, else at once. */
void showValue (bq2::widgets::Slider& slider, double value, bool animate)
{
    // The model's value is snapped before it is compared, so one that lands on the step already
    // shown starts no glide.
    if (animate && std::abs (slider.getRange().snap (value) - slider.getValue()) > glideTolerance)
        slider.setValue (value);
    else
        slider.setValueImmediately (value);
}

// Accepts one word besides the numbers: it stands for the end of the range or for its start, as
// wordMeansEnd says. The match ignores spaces around the text but not upper and lower case, and an
// empty word turns it off.
std::function<std::optional<double> (const juce::String&)> parserFor (const bq2::widgets::Slider& slider, bq2::widgets::ValueUnit unit,
                                                                       juce::String word, bool wordMeansEnd)
{
    // The slider is captured rather than its range, so a range set later is respected. The parser
    // is stored in that same slider, so the pointer lasts as long as it is needed.
    const auto* s = &slider;
    return [s, unit, word, wordMeansEnd] (const juce::String& text) -> std::optional<double>
    {
        if (word.isNotEmpty() && text.trim() == word)
            return wordMeansEnd ? s->getRange().end : s->getRange().start;
        return s->getRange().parseText (text, unit);
    };
}

// Rounds and then limits to the last option: 1.6 with two options rounds to 2 and gives 1. With no
// options it returns 0, which is not a valid index, so the caller has to check the count.
int roundedIndex (float value, int count)
{
    return juce::jlimit (0, juce::jmax (0, count - 1), (int) std::lround (value));
}
} // namespace

// The search starts at the parent, so a component is never its own motion root. It gives null
// while the component is not attached below one, and callers must then do without animation.
bq2::motion::Animator* findAnimator (const juce::Component& component)
{
    for (auto* p = component.getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (auto* root = dynamic_cast<bq2::widgets::MotionRoot*> (p))
            return &root->animator();
    return nullptr;
}

void ControlRow::changed()
{
    if (onChange)
        onChange();
}

//==============================================================================
SliderRow::SliderRow (const FixControl& control, Intents& intents, juce::Colour accent)
    : binding (control, intents), slider (textForKey (controlLabelKey (control)))
{
    addAndMakeVisible (slider);
    slider.setRange (sliderRangeFor (control));
    slider.setFormatter ([c = &control] (double v) { return formatControlValue (*c, v); });
    slider.setValueColour (accent);
    // Only this format accepts the word for removed breaths, which stands for the end of the
    // range.
    const bool removedWord = control.format == ValueFormat::DbOrRemoved;
    slider.setParser (parserFor (slider, control.valueUnit(), removedWord ? bq2::text::get (TextId::breathsRemoved) : juce::String(),
                                 true));

    // The binding's drag is opened before the first value and closed after the last, so the values
    // between belong to one gesture.
    slider.onGestureStart = [this] { binding.beginDrag(); };
    slider.onChange = [this] (double v)
    {
        binding.setValue ((float) v);
        changed();
    };
    slider.onGestureEnd = [this]
    {
        binding.endDrag();
        changed();
    };
    slider.setValueImmediately (binding.getValue());
}

void SliderRow::refresh (bool animate)
{
    // A refresh during a gesture would pull the thumb away from the hand to the value the model
    // holds.
    if (binding.isGestureOpen() || slider.isDragging())
        return;
    showValue (slider, binding.getValue(), animate);
}

//==============================================================================
SliderWithAutoRow::SliderWithAutoRow (const FixControl& s, const FixControl& a, Intents& i, juce::Colour accent)
    : sliderControl (&s), autoChoice (&a), intents (i), slider (textForKey (controlLabelKey (s)))
{
    addAndMakeVisible (slider);
    slider.setRange (sliderWithAutoRangeFor (s));
    slider.setValueColour (accent);
    // The first option of the auto choice names the automatic setting. It is shown at the slider's
    // auto position, and typing it selects that position through the start of the range.
    const auto autoText = a.optionKeys.empty() ? juce::String() : textForKey (a.optionKeys.front());
    slider.setFormatter ([this, autoText] (double v)
                         { return isAutoPosition (*sliderControl, v) ? autoText : formatControlValue (*sliderControl, v); });
    slider.setParser (parserFor (slider, s.valueUnit(), autoText, false));

    slider.onGestureStart = [this] { beginGesture(); };
    slider.onChange = [this] (double v)
    {
        write (v, false);
        changed();
    };
    slider.onGestureEnd = [this] { endGesture(); };
    refresh (false);
}

// The Intents must still be alive here. Unlike endGesture, this does not call changed, so the
// owner gets no callback from a row that is going away.
SliderWithAutoRow::~SliderWithAutoRow()
{
    // A gesture cut short (the row rebuilt under the hand) still ends as one whole change.
    if (gestureOpen)
    {
        write (slider.getValue(), true);
        gestureOpen = false;
    }
}

ParameterReader SliderWithAutoRow::reader() const
{
    // Captures the Intents and not the row, so the reader itself does not depend on the row's
    // lifetime.
    auto* target = &intents;
    return [target] (const AnalysableParameter& p) { return target->getValue (p); };
}

void SliderWithAutoRow::beginGesture()
{
    // A second start inside an open gesture would overwrite the remembered value with one already
    // stepped, and open another transaction.
    if (gestureOpen)
        return;
    gestureOpen = true;
    floorAtStart = intents.getValue (*sliderControl->parameter);
    floorStepped = false;
    intents.beginTransaction (ControlBinding::changeName (*sliderControl));
}

void SliderWithAutoRow::endGesture()
{
    if (! gestureOpen)
        return;
    write (slider.getValue(), true);
    // Cleared before changed, because a refresh that the owner makes in answer would be skipped
    // while the gesture is open.
    gestureOpen = false;
    changed();
}

// One slider position stands for two parameters, the auto choice and the value. The auto position
// writes choice 0 and leaves the value alone while dragging; any other position writes choice 1
// and then the value. The final flag is passed on with each write, and the last write of a gesture
// must carry it.
void SliderWithAutoRow::write (double x, bool final)
{
    auto* target = &intents;
    const auto writer = [target, final] (const AnalysableParameter& p, const juce::var& v) { target->setValue (p, v, final); };
    if (isAutoPosition (*sliderControl, x))
    {
        autoChoice->writeValue (0.0f, reader(), writer);
        // The floor value was stepped earlier in this gesture: its final write puts back the
        // value from before the gesture, so the step ends whole and leaves the floor as it was.
        if (final && floorStepped)
            intents.setValue (*sliderControl->parameter, floorAtStart, true);
        return;
    }
    autoChoice->writeValue (1.0f, reader(), writer);
    sliderControl->writeValue ((float) x, reader(), writer);
    // Remembers that the value has been touched, even if the hand goes on to the auto position. A
    // gesture that never leaves auto then writes no value at the end.
    if (! final)
        floorStepped = true;
}

void SliderWithAutoRow::refresh (bool animate)
{
    if (gestureOpen || slider.isDragging())
        return;
    // With the choice at 0 the stored value is not shown: the slider rests at the start of its
    // range, where the auto text appears.
    const bool custom = std::lround (autoChoice->readValue (reader())) != 0;
    showValue (slider, custom ? (double) sliderControl->readValue (reader()) : slider.getRange().start, animate);
}

// Both controls lead to this row, as it edits both. The null test comes first so that null never
// counts as a match.
ControlRow* SliderWithAutoRow::findRow (const FixControl* control)
{
    return control != nullptr && (control == sliderControl || control == autoChoice) ? this : nullptr;
}

//==============================================================================
ChoiceRow::ChoiceRow (const FixControl& control, Intents& intents, juce::Colour accent, bool dropdown, bool showLabel)
    : binding (control, intents)
{
    if (showLabel && control.labelKey.isNotEmpty())
        label = textForKey (control.labelKey);
    const auto title = textForKey (controlLabelKey (control));
    setTitle (title);

    // Exactly one of select and segmented is created, and the other stays null. The later methods
    // tell the two forms apart by that.
    if (dropdown)
    {
        select = std::make_unique<juce::ComboBox> (title);
        select->setTitle (title);
        // JUCE's ComboBox keeps id 0 for no selection, so ids start at 1. The model is given the
        // item's index instead, so the first option, with id 1, is stored as 0.
        int id = 1;
        for (const auto& key : control.optionKeys)
            select->addItem (textForKey (key), id++);
        select->onChange = [this]
        {
            binding.setValue ((float) select->getSelectedItemIndex());
            changed();
        };
        addAndMakeVisible (*select);
    }
    else
    {
        segmented = std::make_unique<bq2::widgets::Segmented> (title, 0);
        std::vector<bq2::widgets::ChoiceStrip::Item> items;
        for (const auto& key : control.optionKeys)
        {
            bq2::widgets::ChoiceStrip::Item item;
            item.label = textForKey (key);
            items.push_back (item);
        }
        segmented->setItems (std::move (items));
        segmented->setAccentColour (accent);
        segmented->onChange = [this] (int index)
        {
            binding.setValue ((float) index);
            changed();
        };
        addAndMakeVisible (*segmented);
    }
    refresh (false);
}

// The widgets are set without a notification, so reading the model does not write it back. A
// dropdown ignores an index outside its items and keeps the selection it has.
void ChoiceRow::refresh (bool)
{
    const int index = (int) std::lround (binding.getValue());
    if (segmented != nullptr)
        segmented->setIndexSilently (index);
    else if (select != nullptr && index >= 0 && index < select->getNumItems())
        select->setSelectedItemIndex (index, juce::dontSendNotification);
}

int ChoiceRow::getPreferredHeight (int)
{
    const int strip = segmented != nullptr ? segmented->getPreferredHeight() : 28;
    // A label takes 21 pixels, 15 for the text and 6 below it, so a labelled dropdown is 49 high.
    // resized and paint count on the same split.
    return strip + (label.isNotEmpty() ? 21 : 0);
}

void ChoiceRow::resized()
{
    const int top = label.isNotEmpty() ? 21 : 0;
    const auto area = juce::Rectangle<int> (0, top, getWidth(), juce::jmax (0, getHeight() - top));
    if (segmented != nullptr)
        segmented->setBounds (area);
    if (select != nullptr)
        select->setBounds (area);
}

void ChoiceRow::paint (juce::Graphics& g)
{
    if (label.isEmpty())
        return;
    bq2::widgets::drawText (g, label, juce::Rectangle<float> (0.0f, 0.0f, (float) getWidth(), (float) juce::jmin (getHeight(), 15)),
                            bq2::theme::font (12.0f, 400), P::textMuted, juce::Justification::centredLeft);
}

//==============================================================================
KindSwitchRow::KindSwitchRow (FixKind k, Intents& i) : kind (k), intents (i), toggle ({})
{
    const auto name = textForKey (getFixKindInfo (kind).nameKey);
    toggle.setTitle (bq2::text::format (TextId::laneSwitch, { { "name", name } }));
    toggle.setAccentColour (fixAccentColour (kind));
    toggle.setTooltip (bq2::shortcuts::withKeyHint (bq2::text::format (TextId::fixSwitchTooltip, { { "name", name } }),
                                                    bq2::shortcuts::Action::switchFix, {}));
    // Three kinds have their own wording for the row. The others use the name of the fix, which
    // also fills the title and tooltip of each switch.
    label = kind == FixKind::breaths     ? bq2::text::get (TextId::switchBreaths)
            : kind == FixKind::sibilants ? bq2::text::get (TextId::switchSibilants)
            : kind == FixKind::pops      ? bq2::text::get (TextId::switchPops)
                                         : name;
    toggle.onChange = [this] (bool on)
    {
        switchFix (intents, kind, on);
        changed();
    };
    addAndMakeVisible (toggle);
    refresh (false);
}

void KindSwitchRow::refresh (bool)
{
    toggle.setOn ((bool) intents.getValue (getFixKindSwitch (kind)));
}

void KindSwitchRow::resized()
{
    // The switch is 26 wide at the right edge. The label in paint stops 34 before that edge, which
    // leaves a gap of 8.
    toggle.setBounds (getWidth() - 26, (getHeight() - 16) / 2, 26, 16);
}

void KindSwitchRow::paint (juce::Graphics& g)
{
    bq2::widgets::drawText (g, label, juce::Rectangle<float> (0.0f, 0.0f, (float) juce::jmax (0, getWidth() - 34), (float) getHeight()),
                            bq2::theme::font (12.0f, 400), P::textMuted, juce::Justification::centredLeft);
}

//==============================================================================
GroupWell::GroupWell (const ControlNode& group, Intents& intents, juce::Colour accent)
{
    title = textForKey (groupKey (group.group));
    setTitle (title);

    for (const auto& child : group.children)
    {
        Entry entry;
        // A member is a slider or a choice: whatever is not a slider becomes a ChoiceRow, as a
        // dropdown or as a strip. Each needs a control that is not null.
        if (child.kind == NodeKind::Slider)
            entry.row = std::make_unique<SliderRow> (*child.control, intents, accent);
        else
            entry.row = std::make_unique<ChoiceRow> (*child.control, intents, accent, child.kind == NodeKind::Dropdown, true);
        // A member's change goes on as a change of the whole group, so the owner needs to listen
        // to the group only.
        entry.row->onChange = [this] { changed(); };
        addAndMakeVisible (*entry.row);
        entries.push_back (std::move (entry));
    }

    if (group.header != nullptr)
    {
        headerBinding = std::make_unique<ControlBinding> (*group.header, intents);
        FlatButtonStyle style;
        style.font = bq2::theme::font (11.0f, 400);
        style.colour = P::textMuted;
        style.highlightColour = P::text;
        style.trailingIcon = bq2::icons::Id::upDown;
        style.iconWidth = 8.0f;
        style.iconHeight = 10.0f;
        style.gap = 4.0f;
        style.idleAlpha = 1.0f;
        headerButton = std::make_unique<FlatButton> (juce::String(), style);
        headerButton->onClick = [this]
        {
            // The header button switches between two options: 0 becomes 1, and anything else
            // becomes 0. Its text follows with the next refresh.
            headerBinding->setValue (std::lround (headerBinding->getValue()) == 0 ? 1.0f : 0.0f);
            changed();
        };
        addAndMakeVisible (*headerButton);
    }
    refresh (false);
}

GroupWell::~GroupWell()
{
    // The animators' callbacks index entries and lay out the rows, so they go first, while the
    // list and the header button are still whole.
    for (auto& e : entries)
        e.animator.reset();
}

ControlRow* GroupWell::getMember (int index) const
{
    return index >= 0 && index < (int) entries.size() ? entries[(size_t) index].row.get() : nullptr;
}

float GroupWell::getFraction (int index) const
{
    return index >= 0 && index < (int) entries.size() ? entries[(size_t) index].fraction : 0.0f;
}

// Brings header and members up to date, then works out which members have appeared or gone. The
// earlier state is recorded in a first pass because the choice between gliding and jumping needs
// the number shown before and after, over all members.
void GroupWell::refresh (bool animate)
{
    if (headerBinding != nullptr)
    {
        const auto& header = headerBinding->getControl();
        const int count = (int) header.optionKeys.size();
        const int index = roundedIndex (headerBinding->getValue(), count);
        headerButton->setText (count > 0 ? textForKey (header.optionKeys[(size_t) index]) : juce::String());
        // The level measure's tip depends on the option chosen; other headers use their label. The
        // index was limited above, so it is 0 or more even for an odd stored value.
        const auto tip = header.id == "level.measure"
                             ? bq2::text::get (index == 0 ? TextId::levelMeasuredAsIntegrated : TextId::levelMeasuredAsLoudest)
                             : textForKey (header.labelKey);
        headerButton->setTooltip (tip);
        headerButton->setTitle (tip);
    }

    int shownBefore = 0, shownAfter = 0;
    std::vector<bool> wasShown;
    for (auto& e : entries)
    {
        shownBefore += e.shown ? 1 : 0;
        e.row->refresh (animate);
        wasShown.push_back (e.shown);
        e.shown = e.row->isShown();
        shownAfter += e.shown ? 1 : 0;
    }
    // Members glide only when the number shown changes. If one replaces another, as with 3 before
    // and 3 after, both jump, so the well does not fold and unfold at once.
    const bool visibleCountChanged = animate && motion != nullptr && shownBefore != shownAfter;

    for (size_t i = 0; i < entries.size(); ++i)
    {
        auto& e = entries[i];
        const float target = e.shown ? 1.0f : 0.0f;
        const bool flipped = wasShown[i] != e.shown;
        // Without a motion root there is no animator, and the fraction goes straight to 0 or 1.
        if (e.animator == nullptr)
            e.fraction = target;
        else
        {
            // The remaining case is left alone on purpose: a member still gliding whose state has
            // not flipped carries on, so repeated refreshes do not cut its movement short.
            if (visibleCountChanged && flipped)
                e.animator->animateTo (target, 0.28, bq2::motion::Easing::gentle());
            else if (! e.animator->isAnimating() || flipped)
                e.animator->jumpTo (target);
            e.fraction = e.animator->getValue();
        }
    }
    layoutMembers();
}

// Runs for each animation step as well as after a refresh. The owner is told last, because the
// preferred height follows from the fractions and has to be read again.
void GroupWell::layoutMembers()
{
    for (auto& e : entries)
    {
        e.row->setVisible (e.fraction > 0.0f);
        e.row->setAlpha (e.fraction);
    }
    resized();
    if (onHeightChange)
        onHeightChange();
}

// JUCE calls this when the component or a parent of it is moved in the tree, so the search is
// repeated each time. The animators are rebuilt only if another motion root was found; they start
// at the settled value, which ends a glide that was under way.
void GroupWell::parentHierarchyChanged()
{
    auto* found = findAnimator (*this);
    if (found != motion)
    {
        motion = found;
        for (size_t i = 0; i < entries.size(); ++i)
        {
            auto& e = entries[i];
            e.animator.reset();
            if (motion != nullptr)
            {
                // The callback keeps the index and not a reference to the entry. The list is
                // filled in the constructor and does not change its order afterwards, so the index
                // stays right.
                e.animator = std::make_unique<bq2::motion::AnimatedValue> (*motion, e.shown ? 1.0f : 0.0f, [this, i] (float v)
                                                                           {
                                                                               entries[i].fraction = v;
                                                                               layoutMembers();
                                                                           });
                e.fraction = e.animator->getValue();
            }
        }
    }
    layoutMembers();
}

int GroupWell::getPreferredHeight (int width)
{
    // The 35 is 9 above the title, 15 for it and 11 at the bottom. Each member adds its height and
    // a gap of 10, scaled by its fraction. Members of 40 and 60 give 35 + 50 + 70 = 155 when both
    // are open, and 120 when the second is half open.
    double h = 35.0;
    for (auto& e : entries)
        h += (e.row->getPreferredHeight (width - 20) + 10) * (double) e.fraction;
    return (int) std::lround (h);
}

juce::Rectangle<int> GroupWell::titleBand() const
{
    const int inner = getWidth() > 20 ? getWidth() - 20 : 0;
    // The band shrinks with a low well instead of reaching past its bottom: a height of 20 leaves
    // 11 for it, and a height under 10 leaves nothing.
    const int h = getHeight() < 10 ? 0 : juce::jmin (getHeight() - 9, 15);
    return { 10, 9, inner, h };
}

void GroupWell::resized()
{
    const auto band = titleBand();
    if (headerButton != nullptr)
    {
        // The button may take at most half of the band, so a long option text leaves room for the
        // title.
        const int w = juce::jmin (headerButton->getPreferredWidth(), band.getWidth() / 2);
        headerButton->setBounds (band.getRight() - w, band.getY(), w, band.getHeight());
    }
    // The position is summed unrounded and rounded once per row, so rounding errors do not add up
    // down the list. The gap shrinks with the fraction just as the row does, which matches
    // getPreferredHeight.
    double y = band.getBottom();
    for (auto& e : entries)
    {
        const int pref = e.row->getPreferredHeight (band.getWidth());
        y += 10.0 * e.fraction;
        e.row->setBounds (10, (int) std::lround (y), band.getWidth(), (int) std::lround (pref * e.fraction));
        y += pref * e.fraction;
    }
}

void GroupWell::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::black.withAlpha (0.16f));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
    const auto band = titleBand();
    const int right = headerButton != nullptr ? headerButton->getX() - 8 : band.getRight();
    bq2::widgets::drawText (g, title, juce::Rectangle<int> (band.getX(), band.getY(), juce::jmax (0, right - band.getX()), band.getHeight()).toFloat(),
                            bq2::theme::font (12.0f, 500), P::textMuted, juce::Justification::centredLeft);
}

ControlRow* GroupWell::findRow (const FixControl* control)
{
    // The header has no row of its own, so the group answers for it. Other controls are looked up
    // in the members.
    if (control != nullptr && headerBinding != nullptr && &headerBinding->getControl() == control)
        return this;
    for (auto& e : entries)
        if (auto* r = e.row->findRow (control))
            return r;
    return nullptr;
}

//==============================================================================
std::unique_ptr<ControlRow> createRow (const ControlNode& node, Intents& intents, juce::Colour accent)
{
    // Each kind relies on its own fields of the node: a group reads its children and optional
    // header, a slider with auto needs both of its controls, and the rest need control. There is
    // no default, so a compiler that checks switches over enums can report a kind added later; a
    // value outside the enum gives null.
    switch (node.kind)
    {
        case NodeKind::Slider: return std::make_unique<SliderRow> (*node.control, intents, accent);
        case NodeKind::Segmented: return std::make_unique<ChoiceRow> (*node.control, intents, accent, false, true);
        case NodeKind::Dropdown: return std::make_unique<ChoiceRow> (*node.control, intents, accent, true, true);
        case NodeKind::SliderWithAuto: return std::make_unique<SliderWithAutoRow> (*node.control, *node.autoChoice, intents, accent);
        case NodeKind::Group: return std::make_unique<GroupWell> (node, intents, accent);
    }
    return nullptr;
}
} // namespace bq_ui::inspector
