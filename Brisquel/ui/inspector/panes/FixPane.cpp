/*
 * Shows the controls, description and footer of one lane's fix and passes the user's actions on to
 * the intents and the view state. setFix is the entry: it settles which kind is shown, rebuilds
 * the control rows only if needed, then refreshes values, header, footer and layout in that order.
 * The order matters because resized() places whatever buttons and texts the footer step left
 * behind, and paint() relies on the footer height resized() stored. Spot numbers come from a spot
 * summary when one covers the open lane, otherwise from the lane's own items.
 */
#include "FixPane.h"

#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/ui/inspector/controls/KeyedTexts.h>
#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/ThemeFonts.h>
#include <Brisquel/ui/theme/text/Texts.h>
#include <Brisquel/ui/widgets/base/WidgetPainting.h>
#include <Brisquel/ui/widgets/shortcuts/Shortcuts.h>

#include <algorithm>
#include <cmath>

namespace bq_ui::inspector
{
namespace
{
using P = bq2::theme::Palette;
using bq2::text::TextId;
using bq2::shortcuts::Action;

// Picks the singular and plural texts for a count. Kinds without spots of their own get the
// general wording, which updateFooter uses on purpose for lanes with several kinds. The switch
// lists them without a default so that the compiler can point out a newly added kind.
bq2::text::Plural countPlural (FixKind kind)
{
    switch (kind)
    {
        case FixKind::pauses: return { TextId::countPauses_one, TextId::countPauses_other };
        case FixKind::breaths: return { TextId::countBreaths_one, TextId::countBreaths_other };
        case FixKind::sibilants: return { TextId::countSibilants_one, TextId::countSibilants_other };
        case FixKind::pops: return { TextId::countPops_one, TextId::countPops_other };
        case FixKind::noiseRoom:
        case FixKind::tone:
        case FixKind::level:
        case FixKind::mouthClicks: break;
    }
    return { TextId::countSpots_one, TextId::countSpots_other };
}

juce::TextLayout paragraph (const juce::String& text, float width, float size, juce::Colour colour)
{
    juce::AttributedString s;
    const auto font = bq2::theme::font (size, 400);
    s.append (text, font, colour);
    s.setLineSpacing (0.45f * font.getHeight());
    s.setJustification (juce::Justification::topLeft);
    juce::TextLayout layout;
    // Keeps the wrapping width at 1 or more, even for a pane that has no size yet.
    layout.createLayout (s, juce::jmax (1.0f, width));
    return layout;
}

FlatButtonStyle titleStyle()
{
    FlatButtonStyle s;
    s.font = bq2::theme::font (15.0f, 600, 0.1f);
    s.colour = P::text;
    s.highlightColour = P::text;
    // The title is a button but should read as a heading, so it keeps full opacity when idle and
    // the same colour when highlighted.
    s.idleAlpha = 1.0f;
    return s;
}

FlatButtonStyle deselectStyle()
{
    FlatButtonStyle s;
    s.font = bq2::theme::font (12.0f, 400);
    s.colour = P::textMuted;
    s.highlightColour = P::text;
    s.gap = 6.0f;
    s.idleAlpha = 1.0f;
    return s;
}
} // namespace

// The caller owns the button and still has to give it an action; setCloseTarget adds the texts
// that name the fix.
std::unique_ptr<bq2::widgets::IconButton> makeCloseButton()
{
    return std::make_unique<bq2::widgets::IconButton> (bq2::icons::Id::close, bq2::text::get (TextId::closeFix));
}

void setCloseTarget (bq2::widgets::IconButton& button, const juce::String& name)
{
    const auto tip = bq2::shortcuts::withKeyHint (bq2::text::format (TextId::closeFixTooltip, { { "name", name } }), Action::escape);
    button.setTooltip (tip);
    button.setTitle (bq2::text::get (TextId::closeFix));
    button.setDescription (tip);
}

//==============================================================================
SelectionBox::SelectionBox() : deselect (bq2::text::get (TextId::deselect), deselectStyle()), remove (bq2::text::get (TextId::remove))
{
    deselect.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    deselect.setTooltip (bq2::shortcuts::withKeyHint (bq2::text::get (TextId::deselect), Action::escape));
    remove.setTooltip (bq2::shortcuts::withKeyHint (bq2::text::get (TextId::remove), Action::removeSpots));
    deselect.onClick = [this]
    {
        if (onDeselect)
            onDeselect();
    };
    remove.onClick = [this]
    {
        if (onRemove)
            onRemove();
    };
    addAndMakeVisible (deselect);
    addAndMakeVisible (remove);
}

void SelectionBox::setCount (int count)
{
    const auto newText = bq2::text::formatCount ({ TextId::spotsSelected_one, TextId::spotsSelected_other }, count);
    // The text stands for the count here, so an equal text means there is nothing to redraw.
    if (newText == text)
        return;
    text = newText;
    setTitle (text);
    repaint();
}

// Places the buttons from the right edge inwards. At a width of 264 with preferred widths of 60
// and 70, remove starts at 196 and deselect spans 114 to 184, which leaves 12 between them.
void SelectionBox::resized()
{
    const int h = 26, y = (getHeight() - h) / 2;
    const int removeW = remove.getPreferredWidth();
    remove.setBounds (getWidth() - 8 - removeW, y, removeW, h);
    const int slot = deselect.getPreferredWidth() + 8;
    deselect.setBounds (remove.getX() - 8 - slot + 4, y, slot - 8, h);
}

void SelectionBox::paint (juce::Graphics& g)
{
    g.setColour (P::popover);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
    // The text gets what is left of the deselect button, starting at 12 and ending 8 before it,
    // and never a negative width.
    bq2::widgets::drawText (g, text, juce::Rectangle<float> (12.0f, 0.0f, (float) juce::jmax (0, deselect.getX() - 8 - 12), (float) getHeight()),
                            bq2::theme::font (12.0f, 400), P::text, juce::Justification::centredLeft);
}

//==============================================================================
FixPane::HearButton::HearButton (FixPane& p) : bq2::widgets::Button (bq2::text::get (TextId::hear)), pane (p)
{
    setLeadingIcon (bq2::icons::Id::hear);
    setPadding (8);
    // Keyboard and accessibility activation toggle; the mouse holds or clicks.
    onClick = [this] { pane.toggleHear(); };
}

void FixPane::HearButton::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() || ! isEnabled())
        return;
    // Marks the press as begun; mouseUp ignores a release while this is 0, for example after a
    // right click.
    pressTime = now();
    if (pane.hearKey.isEmpty())
        return;
    // Has to be read before setHearKey below overwrites it, since mouseUp needs the earlier target
    // to go back to.
    remembered = pane.intents.getValue (bq_params::listenModeActiveSection).toString();
    // Listening starts on the press itself, so a hold is audible at once. If this fix is already
    // heard, the press changes nothing yet.
    if (! pane.isHearing())
        pane.setHearKey (pane.hearKey);
}

void FixPane::HearButton::mouseUp (const juce::MouseEvent&)
{
    if (pressTime <= 0.0)
        return;
    const double held = now() - pressTime;
    pressTime = 0.0;
    // A release after 250 or more brings back the target from before the press, which may be
    // another fix or none. A shorter click leaves listening on if the press started it, and
    // switches it off if this fix was already heard at the press.
    if (held >= 250.0)
        pane.setHearKey (remembered); // listened only while pressed
    else if (remembered == pane.hearKey)
        pane.setHearKey ({});
}

void FixPane::HearButton::paint (juce::Graphics& g)
{
    Button::paint (g);
    if (! isSelected())
        return;
    // The first outline covers the button's edge, so the translucent accent of the second blends
    // with a known colour.
    const auto r = getLocalBounds().toFloat();
    bq2::widgets::drawSnappedOutline (g, *this, r, 5.0f, P::raised, 1.0f);
    bq2::widgets::drawSnappedOutline (g, *this, r, 5.0f, P::accent.withAlpha (0.6f), 1.0f);
}

//==============================================================================
void FixPane::ControlList::layoutItems()
{
    // Stacks the items in the order of the vector and fits the list's height to them. Tabs are
    // expected first, as they are put at 2 whatever came before. With tabs 28 high the next row
    // starts at 44, and with a row height of 30 the list becomes 78 high, 4 below the row.
    int y = 2;
    for (size_t i = 0; i < items.size(); ++i)
    {
        auto* item = items[i];
        if (auto* tabs = dynamic_cast<bq2::widgets::Tabs*> (item))
        {
            const int h = tabs->getPreferredHeight();
            tabs->setBounds (0, 2, getWidth(), h);
            y = h + 16;
        }
        else if (auto* row = dynamic_cast<ControlRow*> (item))
        {
            const int h = row->getPreferredHeight (getWidth());
            row->setBounds (0, y, getWidth(), h);
            y += h + 14;
        }
    }
    // y already includes the gap of 14 after the last item, so taking off 10 leaves a margin of 4.
    // An empty list ends with y = 2 and gets the same 4.
    setSize (getWidth(), y < 15 ? 4 : y - 10);
}

FixPane::FixPane (ViewState& state, Intents& i)
    : viewState (state), intents (i), title ({}, titleStyle()), fixSwitch ({}),
      clearButton (bq2::text::get (TextId::clear))
{
    title.onClick = [this]
    {
        // Pinning moves the description from the title's tooltip into the pane. updateHeader
        // therefore runs to change the tooltip, and resized() to make or reclaim the room above
        // the list.
        descriptionPinned = ! descriptionPinned;
        intents.setFixDescriptionPinned (descriptionPinned);
        if (onPinnedChanged)
            onPinnedChanged (descriptionPinned);
        updateHeader();
        resized();
        repaint();
    };
    addAndMakeVisible (title);

    // The switch's own new state is not used: toggleLane acts on the lane's available fixes, and
    // refresh then sets the switch from the values read back.
    fixSwitch.onChange = [this] (bool)
    {
        if (viewModel == nullptr || ! openLane)
            return;
        toggleLane (intents, viewModel->availableFixes, *openLane);
        refresh (true);
    };
    addAndMakeVisible (fixSwitch);

    scrollArea.setTitle (bq2::text::get (TextId::inspector));
    scrollArea.setScrollBarsShown (true, false);
    // The list is a member of this pane, so the scroll area is told not to delete it.
    scrollArea.setViewedComponent (&list, false);
    addAndMakeVisible (scrollArea);

    clearButton.setLeadingIcon (bq2::icons::Id::clearEdits);
    clearButton.setPadding (8);
    clearButton.onClick = [this]
    {
        // Passes every kind of the lane, not just the one whose tab is open, so clearing covers
        // the whole lane.
        if (openLane && clearButton.isEnabled())
            intents.clearEdits ((int) *openLane, kinds);
    };
    addAndMakeVisible (clearButton);

    selectionBox.onDeselect = [this] { viewState.clearSpots(); };
    selectionBox.onRemove = [this] { removeSelected(); };
    addChildComponent (selectionBox);
}

FixPane::~FixPane()
{
    // Detaches the list before the members are destroyed, so the scroll area does not hold a
    // pointer to a component that is gone.
    scrollArea.setViewedComponent (nullptr, false);
}

// Null without a view model or an open lane, or if the model does not have the lane. The pointer
// leads into the view model and is good only as long as that is.
const LaneView* FixPane::openLaneView() const
{
    return viewModel != nullptr && openLane ? viewModel->findLane (*openLane) : nullptr;
}

juce::String FixPane::laneName() const
{
    return openLane && viewModel != nullptr ? textForKey (laneNameKey (*openLane, viewModel->availableFixes)) : juce::String();
}

bool FixPane::kindEnabled (FixKind kind) const
{
    return (bool) intents.getValue (getFixKindSwitch (kind));
}

// The number on a kind's tab. A summary of the open lane takes precedence over the lane's items;
// kinds that are not spots count 0.
int FixPane::spotCountOfKind (FixKind kind) const
{
    const auto spotKind = getFixKindInfo (kind).spotKind;
    if (! spotKind)
        return 0;
    if (spotSummary && openLane && spotSummary->lane == *openLane)
        return spotSummary->kindValue (*spotKind);
    const auto* lane = openLaneView();
    if (lane == nullptr)
        return 0;
    return (int) std::count_if (lane->items.begin(), lane->items.end(), [&] (const SpotItem& s) { return s.ref.kind == *spotKind; });
}

// Only stores the summary. Tab counts and footer pick it up on their next update, so it belongs
// before the setFix call that is to show it.
void FixPane::setSpotSummary (std::optional<SpotSummary> summary)
{
    spotSummary = std::move (summary);
}

void FixPane::setFix (const ClipView* vm, LaneId lane, bool pinned)
{
    // Kept as a plain pointer and read by later clicks and refreshes, so the caller must keep the
    // view alive until it hands over another one or null.
    viewModel = vm;
    descriptionPinned = pinned;
    const auto newKinds = vm != nullptr ? availableKindsOfLane (lane, vm->availableFixes) : std::vector<FixKind>();
    // Starts from the kind last chosen in the view state and corrects it if this lane does not
    // offer it. Without available kinds the lane's first known kind is shown; with exactly one,
    // that one.
    auto wanted = getFixKindOfSpotKind (viewState.getSpotKind());
    if (newKinds.empty())
        wanted = getKindsOfLane (lane).front();
    else if (newKinds.size() == 1 || std::find (newKinds.begin(), newKinds.end(), wanted) == newKinds.end())
        wanted = newKinds.front();
    const bool sharpOnly = vm == nullptr || vm->showSharpOnly();

    // The cheap way, taken when lane, kinds, current kind and the sharp-only row are unchanged:
    // the rows stay, so their values can animate and the scroll position is kept.
    if (openLane == lane && kinds == newKinds && wanted == currentKind && ! rows.empty() && sharpOnly == showSharpOnly)
    {
        refresh (true);
    }
    else
    {
        const bool laneOrKindsChanged = openLane != lane || kinds != newKinds;
        openLane = lane;
        currentKind = wanted;
        kinds = newKinds;
        showSharpOnly = sharpOnly;
        // The tabs survive a mere change of kind. That change comes from their own onChange
        // through selectKindAt, and dropping them there would destroy them during their callback.
        if (laneOrKindsChanged)
            kindTabs.reset();
        rebuildControls();
        // A different set of rows starts at the top, and its values appear without animation
        // because the old ones belonged to other controls.
        scrollArea.setViewPosition (0, 0);
        refresh (false);
    }
    updateHeader();
    updateFooter();
    resized();
    repaint();
}

void FixPane::selectKindAt (int index)
{
    if (viewModel == nullptr || ! openLane || index < 0 || index >= (int) kinds.size())
        return;
    const auto kind = kinds[(size_t) index];
    const auto spotKind = getFixKindInfo (kind).spotKind;
    if (kind == currentKind || ! spotKind)
        return;
    // The choice goes to the view state first because setFix reads the wanted kind from there. In
    // the other order setFix would settle on the old kind again.
    viewState.setSpotKind (*spotKind);
    setFix (viewModel, *openLane, descriptionPinned);
}

void FixPane::rebuildControls()
{
    // The list holds plain pointers to the rows, so they are taken out of it before the rows
    // themselves are destroyed.
    list.items.clear();
    list.removeAllChildren();
    rows.clear();
    kindSwitchRow.reset();
    accent = fixAccentColour (currentKind);

    // Only a lane with two or more kinds needs tabs and a switch for the single kind; otherwise
    // the switch in the header does the job alone.
    if (kinds.size() >= 2)
    {
        if (kindTabs == nullptr)
        {
            kindTabs = std::make_unique<bq2::widgets::Tabs> (bq2::text::get (TextId::kindOfSpot));
            kindTabs->onChange = [this] (int index) { selectKindAt (index); };
        }
        kindSwitchRow = std::make_unique<KindSwitchRow> (currentKind, intents);
        kindSwitchRow->onChange = [this] { refresh (true); };
    }

    for (const auto& node : buildControlTree (currentKind))
    {
        // This control is left out unless the view allows it. setFix compares showSharpOnly for
        // this reason and rebuilds when it changes.
        if (node.control != nullptr && node.control->id == "sibilants.sharpOnly" && ! showSharpOnly)
            continue;
        auto row = createRow (node, intents, accent);
        // Nodes for which createRow makes no row are passed over, so rows holds no null entries.
        if (row == nullptr)
            continue;
        // A change in one row refreshes them all, along with the tabs and the switches, since
        // these read the same parameters.
        row->onChange = [this] { refresh (true); };
        row->onHeightChange = [this] { layoutList(); };
        rows.push_back (std::move (row));
    }

    // This order is what layoutItems relies on: tabs, then the kind's switch, then the rows.
    if (kindTabs != nullptr)
        list.items.push_back (kindTabs.get());
    if (kindSwitchRow != nullptr)
        list.items.push_back (kindSwitchRow.get());
    for (auto& r : rows)
        list.items.push_back (r.get());
    for (auto* item : list.items)
        list.addAndMakeVisible (item);
}

// Reads the current values back into the controls without creating or removing any. With animate
// false they jump to their values, as after a rebuild.
void FixPane::refresh (bool animate)
{
    if (! openLane)
        return;

    if (kindTabs != nullptr)
    {
        std::vector<bq2::widgets::ChoiceStrip::Item> items;
        int selected = 0;
        for (size_t i = 0; i < kinds.size(); ++i)
        {
            bq2::widgets::ChoiceStrip::Item item;
            item.label = textForKey (getFixKindInfo (kinds[i]).nameKey);
            item.markerColour = fixAccentColour (kinds[i]);
            item.hasMarker = true;
            // The marker is filled for a kind that is switched on, so the tabs show the state of
            // the kinds that are not open as well.
            item.markerFilled = kindEnabled (kinds[i]);
            item.badge = juce::String (spotCountOfKind (kinds[i]));
            items.push_back (item);
            if (kinds[i] == currentKind)
                selected = (int) i;
        }
        kindTabs->setItems (std::move (items));
        kindTabs->setIndexSilently (selected);
        // The open lane's place among the available lanes, counted from 1, goes into the tabs'
        // help text: the third lane gives 3.
        int position = 1;
        if (viewModel != nullptr)
        {
            const auto lanes = viewModel->availableLanes();
            const auto it = std::find (lanes.begin(), lanes.end(), *openLane);
            position = (int) std::distance (lanes.begin(), it) + 1;
        }
        kindTabs->setTooltip (bq2::text::format (TextId::kindTabsHelp, { { "key", juce::String (position) } }));
    }

    if (kindSwitchRow != nullptr)
        kindSwitchRow->refresh (animate);

    // Dims the rows of a kind that is switched off, but only where the lane has several kinds. A
    // lane with one kind keeps full opacity whatever its switch says.
    const float opacity = kinds.size() >= 2 && ! kindEnabled (currentKind) ? 0.45f : 1.0f;
    for (auto& row : rows)
    {
        row->refresh (animate);
        row->setAlpha (opacity);
        // The sensitivity row is locked while the view reports a fixed sensitivity. It is set both
        // ways on each refresh, so the row opens again once that ends.
        if (const auto* c = row->getControl(); c != nullptr && c->id == "sibilants.sensitivity")
            row->setEnabled (viewModel == nullptr || ! viewModel->sensitivityFixed());
    }

    // The header switch stands for the whole lane: one enabled kind out of several is enough to
    // show it on.
    fixSwitch.setOn (std::any_of (kinds.begin(), kinds.end(), [this] (FixKind k) { return kindEnabled (k); }));
    updateHearLook();
}

void FixPane::updateHearLook()
{
    if (hearButton == nullptr)
        return;
    const bool hearing = isHearing();
    hearButton->setSelected (hearing);
    // Passing no style when not hearing removes the accent colour again.
    hearButton->setTextStyle (hearing ? std::optional<bq2::widgets::Button::TextStyle> ({ P::accent, 500 }) : std::nullopt);
}

// Updates the name, texts and close button for the open lane. It positions nothing, so a resized()
// has to follow when the title's width or the close button may have changed.
void FixPane::updateHeader()
{
    if (viewModel == nullptr || ! openLane)
        return;
    const auto name = laneName();
    description = textForKey (getLaneInfo (*openLane).descriptionKey);

    // With a single lane there is no other view to close to, so the button is removed and paint()
    // leaves out its divider too.
    if (viewModel->singleLane)
        closeButton.reset();
    else
    {
        if (closeButton == nullptr)
        {
            closeButton = makeCloseButton();
            closeButton->onClick = [this] { viewState.clearSelection(); };
            addAndMakeVisible (*closeButton);
        }
        setCloseTarget (*closeButton, name);
    }

    title.setText (name);
    title.setSelected (descriptionPinned);
    // A pinned description is already visible in the pane, so the tooltip would only repeat it;
    // the accessible description keeps it in both states.
    title.setTooltip (descriptionPinned ? juce::String() : description);
    title.setTitle (name);
    title.setDescription (description);

    fixSwitch.setAccentColour (laneAccentColour (*openLane));
    fixSwitch.setTitle (bq2::text::format (TextId::laneSwitch, { { "name", name } }));
    const auto tip = bq2::text::format (TextId::fixSwitchTooltip, { { "name", name } });
    // The shortcut is named only for a lane with fewer than two kinds.
    fixSwitch.setTooltip (kinds.size() < 2 ? bq2::shortcuts::withKeyHint (tip, Action::switchFix) : tip);
}

void FixPane::layoutDescription (int width)
{
    // Laying the paragraph out is the dearest step of a refresh; redo it only when its text
    // or width changed.
    if (description != laidOutDescription || width != laidOutWidth)
    {
        descriptionLayout = paragraph (description, (float) width, 12.0f, P::textSecondary);
        laidOutDescription = description;
        laidOutWidth = width;
    }
    // Zero unless pinned, so resized() gives the list the room back while the laid-out text stays
    // ready for the next pinning.
    descriptionHeight = descriptionPinned ? (int) std::ceil (descriptionLayout.getHeight()) : 0;
}

// Settles the footer's texts and which buttons exist. The buttons are created and dropped here but
// placed in resized(), and the text decides the footer's height, so a layout has to follow.
// Without a lane view everything stays as it was.
void FixPane::updateFooter()
{
    const auto* lane = openLaneView();
    if (lane == nullptr)
        return;
    const auto name = laneName();
    const bool hasSpots = std::any_of (kinds.begin(), kinds.end(), [] (FixKind k) { return getFixKindInfo (k).spotKind.has_value(); });

    int count = 0, changed = 0;
    bool edits = false, empty = true;
    // All four values come from the same source, so the count, the changes and the state of the
    // buttons cannot contradict each other.
    if (spotSummary && spotSummary->lane == *openLane)
    {
        count = spotSummary->total;
        changed = spotSummary->changed;
        edits = spotSummary->hasEdits;
        empty = spotSummary->spots.empty();
    }
    else
    {
        count = (int) lane->items.size();
        changed = (int) std::count_if (lane->items.begin(), lane->items.end(), [] (const SpotItem& s) { return s.edited; });
        edits = lane->edited;
        empty = lane->items.empty();
    }

    foundText = {};
    changedText = {};
    foundTemplate = TextId::foundCount;
    if (hasSpots)
    {
        // Several kinds are counted together under the general word for spots; noiseRoom is passed
        // merely to reach that wording in countPlural.
        foundText = bq2::text::formatCount (countPlural (kinds.size() == 1 ? kinds.front() : FixKind::noiseRoom), count);
        // Three cases: with 2 changed spots the text counts them, with no edits at all it says
        // that none are changed, and with edits but no changed spot it stays empty, as either
        // statement would be wrong.
        changedText = changed >= 1 ? bq2::text::formatCount ({ TextId::changedByYou_one, TextId::changedByYou_other }, changed)
                      : ! edits    ? bq2::text::get (TextId::noneChangedYet)
                                   : juce::String();
    }
    // The level lane shows its overall value in place of a count, and the template changes with it
    // because paint() looks for a different placeholder there.
    if (*openLane == LaneId::level)
    {
        foundText = lane->valueText;
        foundTemplate = TextId::levelOverall;
    }

    if (hasSpots)
    {
        if (stepThroughButton == nullptr)
        {
            stepThroughButton = std::make_unique<bq2::widgets::Button> (bq2::text::get (TextId::stepThrough));
            stepThroughButton->setLeadingIcon (bq2::icons::Id::stepThrough);
            stepThroughButton->setPadding (8);
            stepThroughButton->onClick = [this] { stepThrough(); };
            addAndMakeVisible (*stepThroughButton);
        }
        stepThroughButton->setEnabled (! empty);
        stepThroughButton->setTooltip (bq2::text::get (*openLane == LaneId::spots ? TextId::stepThroughSpotsTooltip
                                                                                 : TextId::stepThroughTooltip));
    }
    else
        stepThroughButton.reset();

    // Decides what the hear button isolates: nothing with a single lane, the lane itself with up
    // to one kind, otherwise the kind chosen in the view state. An empty key means no button.
    if (viewModel->singleLane)
        hearKey = {};
    else if (kinds.size() <= 1)
        hearKey = getLaneListenName (*openLane);
    else
        hearKey = getFixKindListenName (getFixKindOfSpotKind (viewState.getSpotKind()));

    if (hearKey.isEmpty())
        hearButton.reset();
    else
    {
        if (hearButton == nullptr)
        {
            hearButton = std::make_unique<HearButton> (*this);
            addAndMakeVisible (*hearButton);
        }
        // Names what will really be heard: the chosen kind in a spots lane with several kinds,
        // otherwise the lane.
        const auto heardName = *openLane == LaneId::spots && kinds.size() >= 2
                                   ? textForKey (getFixKindInfo (getFixKindOfSpotKind (viewState.getSpotKind())).nameKey)
                                   : name;
        hearButton->setTitle (bq2::text::format (TextId::laneHearOnly, { { "name", heardName } }));
        hearButton->setTooltip (bq2::text::format (TextId::laneHearOnlyTooltip,
                                                   { { "name", heardName }, { "key", bq2::shortcuts::hintFor (Action::hearOnlyFix, {}) } }));
        updateHearLook();
    }

    clearButton.setEnabled (edits);
    clearButton.setTitle (bq2::text::format (TextId::clearEditsIn, { { "name", name } }));

    const auto& selected = viewState.getSelectedSpots();
    selectionBox.setCount ((int) selected.size());
    const auto selectedLane = viewState.getSelectedLane();
    // The box is for several spots at once, so one selected spot does not open it, nor does a
    // selection in another lane. Its visibility changes the footer height in resized().
    selectionBox.setVisible (selected.size() > 1 && selectedLane == openLane);
}

bool FixPane::isHearing() const
{
    // The key must not be empty, because an empty target is what switches listening off and would
    // otherwise compare equal.
    return hearKey.isNotEmpty() && intents.getValue (bq_params::listenModeActiveSection).toString() == hearKey;
}

// Sets the listening target in the model and mirrors it in the view state, so that both name the
// same fix. An empty key ends listening. A key that findFixByKey does not know still reaches the
// model but clears the mirrored target.
void FixPane::setHearKey (const juce::String& key)
{
    intents.setListenTarget (key);
    if (viewModel != nullptr)
    {
        // A key can name a whole lane or a single kind; the kind is passed on only in the second
        // case.
        if (const auto fix = findFixByKey (key))
            viewState.setHearOnly (HearTarget { fix->lane, fix->isFixKind ? std::optional<FixKind> (fix->kind) : std::nullopt });
        else
            viewState.setHearOnly (std::nullopt);
    }
    updateHearLook();
}

void FixPane::toggleHear()
{
    setHearKey (isHearing() ? juce::String() : hearKey);
}

// Selects the next spot if exactly one spot of this lane is selected, and the first one otherwise,
// be it after no selection, several spots or a spot from elsewhere.
void FixPane::stepThrough()
{
    const auto* lane = openLaneView();
    if (lane == nullptr)
        return;
    const auto& selected = viewState.getSelectedSpots();
    const auto clip = viewState.getClipId();
    if (spotSummary && spotSummary->lane == *openLane)
    {
        if (selected.size() == 1 && spotSummary->currentIndex (viewState))
        {
            // On the last spot there may be no next index; the selection then stays where it is.
            if (const auto next = spotSummary->stepIndex (viewState, 1))
                spotSummary->select (*next, viewState);
        }
        else if (! spotSummary->spots.empty())
            spotSummary->select (0, viewState);
        // The summary has the say for its lane even when it is empty, so the lane's own items are
        // not tried after it.
        return;
    }
    if (lane->items.empty())
        return;
    if (selected.size() != 1 || lane->findItem (selected.front()) == nullptr)
        viewState.selectSpot (lane->items.front().ref, clip);
    else
        viewState.stepSpot (1, lane->refs());
}

void FixPane::removeSelected()
{
    // A copy, not a reference: the calls below change the selection, and removeSpots still needs
    // the spots that were selected before.
    const auto spots = viewState.getSelectedSpots();
    // Without spot edits nothing is removed, so the selection stays on the spots it names.
    if (spotEdits == nullptr || spots.empty())
        return;
    const auto clip = viewState.getClipId();
    // The selection moves on before the removal, while the lane's list still contains the removed
    // spots and their neighbours can be found from it.
    if (const auto* lane = openLaneView())
        viewState.selectAfterRemoval (spots, lane->refs());
    else
        viewState.clearSpots();
    spotEdits->removeSpots (clip, spots);
}

ControlRow* FixPane::findRow (const juce::String& controlId) const
{
    const auto* control = findControl (controlId);
    // Asks the rows in turn, and a row may answer with another row than itself. Null means the
    // control is not shown for the current kind.
    for (const auto& r : rows)
        if (auto* found = r->findRow (control))
            return found;
    return nullptr;
}

// Runs when a row changes its height: the rows below it move and the list grows or shrinks,
// without laying out the whole pane.
void FixPane::layoutList()
{
    list.setSize (list.getWidth(), list.getHeight());
    list.layoutItems();
}

void FixPane::resized()
{
    // Margins of 20 at the left and 16 at the right; c is the content width between them. paint()
    // uses the same numbers, so both must change together.
    const int x = 20, c = getWidth() - 36;
    if (c <= 0)
        return;

    // Header band: close button room at the right, then the switch, then the title.
    const int headerY = 14, headerH = 20;
    const int closeRoom = 41;
    if (closeButton != nullptr)
        closeButton->setBounds (x + c - 20, headerY, 20, 20);
    // For a pane 300 wide the content ends at 284. The close button takes 264 to 284 and the
    // switch 217 to 243, with the divider from paint() at 253, 10 away from each.
    const int switchX = x + c - closeRoom - 26;
    fixSwitch.setBounds (switchX, 16, 26, 16);
    title.setBounds (x, headerY, juce::jmax (0, juce::jmin (title.getPreferredWidth(), switchX - 10 - x)), headerH);

    // Has to come before the list is placed, as listTop uses the height it computes.
    layoutDescription (c);

    // Footer.
    const bool boxShown = selectionBox.isVisible();
    // 60 is 14 above the buttons, 30 for them and 16 below. The text line adds 15 and a gap of 10,
    // the selection box 42 and a gap of 10. The height is stored for paint() and never exceeds the
    // pane's own.
    footerHeight = juce::jmin (getHeight(), (foundText.isEmpty() ? 60 : 85) + (boxShown ? 52 : 0));
    const int footerTop = getHeight() - footerHeight;
    if (boxShown)
        selectionBox.setBounds (x, footerTop + 14, c, 42);

    std::vector<juce::Component*> buttons;
    std::vector<int> widths;
    if (stepThroughButton != nullptr)
    {
        buttons.push_back (stepThroughButton.get());
        widths.push_back (stepThroughButton->getPreferredWidth());
    }
    if (hearButton != nullptr)
    {
        buttons.push_back (hearButton.get());
        widths.push_back (hearButton->getPreferredWidth());
    }
    buttons.push_back (&clearButton);
    widths.push_back (clearButton.getPreferredWidth());

    const int gaps = 6 * ((int) buttons.size() - 1);
    int total = 0;
    for (int w : widths)
        total += w;
    const int room = c - gaps;
    const int rowY = getHeight() - 16 - 30;
    int bx = x;
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        // Spare room is shared equally, and missing room is taken in proportion to the widths.
        // With room for 252, widths of 80, 60 and 70 leave 42, so each grows by 14. If the widths
        // add up to 300, a button of 120 shrinks to 100.
        int w = total <= room ? widths[i] + (room - total) / (int) buttons.size() : (int) std::floor (widths[i] * (double) room / total);
        // The last button takes what remains up to the right margin, so the pixels lost to
        // rounding do not leave a ragged edge.
        if (i + 1 == buttons.size())
            w = x + c - bx;
        buttons[i]->setBounds (bx, rowY, juce::jmax (0, w), 30);
        bx += w + 6;
    }

    // The title ends at 34. The list follows 14 below it, or 14 below the description, which
    // itself starts 8 under the title.
    const int listTop = descriptionPinned ? 56 + descriptionHeight : 48;
    // The area is 10 wider than the list, which leaves a strip beside the controls at the right
    // edge.
    scrollArea.setBounds (x, listTop, c + 10, juce::jmax (0, footerTop - listTop));
    list.setSize (c, list.getHeight());
    list.layoutItems();
}

void FixPane::paint (juce::Graphics& g)
{
    const int x = 20, c = getWidth() - 36;
    if (c <= 0)
        return;
    if (closeButton != nullptr)
    {
        g.setColour (P::lineFaint);
        g.fillRect (closeButton->getX() - 11, 14 + 2, 1, 16);
    }
    if (descriptionPinned)
        descriptionLayout.draw (g, juce::Rectangle<float> ((float) x, (float) (title.getBottom() + 8), (float) c, (float) descriptionHeight));

    const int footerTop = getHeight() - footerHeight;
    g.setColour (P::lineFaint);
    g.fillRect (x, footerTop, c, 1);

    if (foundText.isEmpty() || ! openLane)
        return;
    const int lineY = footerTop + 14 + (selectionBox.isVisible() ? 52 : 0);
    const auto regular = bq2::theme::font (12.0f, 400);
    const auto bold = bq2::theme::font (12.0f, 600);
    // The note on changes gets at most 60 percent of the width, 158 of 264, so the found text
    // always keeps some room.
    const int changedW = juce::jmin ((int) std::ceil (bq2::theme::textWidth (regular, changedText)), (int) (0.6 * c));
    if (changedText.isNotEmpty())
        bq2::widgets::drawText (g, changedText, juce::Rectangle<float> ((float) (x + c - changedW), (float) lineY, (float) changedW, 15.0f), regular,
                                P::textMuted, juce::Justification::centredRight);

    const auto templ = bq2::text::get (foundTemplate);
    const juce::String placeholder = foundTemplate == TextId::levelOverall ? "{value}" : "{items}";
    const int at = templ.indexOf (placeholder);
    // Splits the sentence around its placeholder so that the value can be drawn in bold and in the
    // lane's colour. If a template has no placeholder, the whole of it comes first and the value
    // follows.
    const auto before = at >= 0 ? templ.substring (0, at) : templ;
    const auto after = at >= 0 ? templ.substring (at + placeholder.length()) : juce::String();

    juce::Graphics::ScopedSaveState save (g);
    const int lineW = c - (changedText.isNotEmpty() ? changedW + 6 : 0);
    // The found line is cut off 6 before the note on changes instead of running into it. The saved
    // state above restores the clip when paint() ends.
    g.reduceClipRegion (x, lineY, juce::jmax (0, lineW), 15);
    float px = (float) x;
    const auto part = [&] (const juce::String& s, const juce::Font& f, juce::Colour colour)
    {
        const float w = bq2::theme::textWidth (f, s);
        g.setFont (f);
        g.setColour (colour);
        // One spare pixel keeps rounding from cutting the last letter; px advances by the true
        // width, so the parts still join without a gap.
        g.drawText (s, juce::Rectangle<float> (px, (float) lineY, w + 1.0f, 15.0f), juce::Justification::centredLeft, false);
        px += w;
    };
    part (before, regular, P::text);
    part (foundText, bold, laneAccentColour (*openLane));
    part (after, regular, P::text);
}
} // namespace bq_ui::inspector
