/*
 * Lays out a sheet of sample widgets in three columns and wires up the buttons that open the
 * floating panels. The constructor runs build() once, which creates the widgets at absolute
 * positions and records headings and captions for paint() to draw. The size is set after that, so
 * resized() already finds the splitter, the one widget it places. Dragging the splitter calls
 * resized() again and repaints the two panels that paint() draws beside it. The popover, tooltip
 * and dialog are members shown over the sheet on request.
 */
#include "WidgetGallery.h"

#include <Brisquel/ui/theme/LookAndFeel.h>
#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/ThemeFonts.h>
#include <Brisquel/ui/widgets/format/ValueFormatters.h>

namespace bq2::gallery
{
using theme::Palette;
using namespace widgets;

namespace
{
constexpr int margin = 32;
constexpr int columnWidth = 380;
constexpr int columnGap = 36;
constexpr int headingHeight = 34;
constexpr int rowGap = 14;

// Assigns by field name, so the argument order here is independent of the member order in
// ValueRange. The skew stays at 1.0 unless given, as Low cut does with 0.3.
ValueRange rangeOf (double start, double end, double interval, double defaultValue, double skew = 1.0)
{
    ValueRange r;
    r.start = start;
    r.end = end;
    r.interval = interval;
    r.skew = skew;
    r.defaultValue = defaultValue;
    return r;
}
} // namespace

// clock has to exist before build() adds widgets, because animator() dereferences it without a
// check. An empty FrameSourceFactory leaves the animator without a frame source.
WidgetGallery::WidgetGallery (bool liveAnimations)
    : clock (liveAnimations ? std::make_unique<motion::Animator> (this)
                            : std::make_unique<motion::Animator> (motion::FrameSourceFactory {}))
{
    // JUCE does not paint what lies behind an opaque component, so paint() has to fill the whole
    // area.
    setOpaque (true);
    build();
    // Goes from an empty size to the full one, which triggers resized() and gives the splitter its
    // first bounds. Called before build(), it would find no splitter to place.
    setSize (width, height);
}

// removeChildComponent() ignores a component that is not a child, so it does not matter whether a
// panel was ever opened. Clearing items destroys the widgets that splitter, popoverAnchor and
// tooltipAnchor point to, so nothing may use those pointers afterwards.
WidgetGallery::~WidgetGallery()
{
    // The widgets' animated values live on the clock: remove them first.
    popover.setContent (nullptr);
    dialog.setContent (nullptr);
    removeChildComponent (&popover);
    removeChildComponent (&tooltip);
    removeChildComponent (&dialog);
    items.clear();
}

// Takes ownership and returns a reference that stays valid while items grows: the vector moves the
// unique_ptrs, not the widgets. The reference is taken first because item is empty after the move.
template <typename T>
T& WidgetGallery::add (std::unique_ptr<T> item)
{
    auto& ref = *item;
    addAndMakeVisible (ref);
    items.push_back (std::move (item));
    return ref;
}

// Meant to run once, since it appends to sections, captions and items without clearing them. y
// holds the next free top of each column, so blocks for different columns may be mixed, but the
// order of blocks within a column sets their vertical order.
void WidgetGallery::build()
{
    // The left edges are 32, 448 and 864. The last column ends at 1244, inside the width of 1280,
    // so wider columns or gaps need a wider gallery.
    const int col[] = { margin, margin + columnWidth + columnGap, margin + 2 * (columnWidth + columnGap) };
    int y[] = { margin, margin, margin };

    // Reserves a heading plus contentHeight in column c and returns the y where the content
    // starts. The height is taken as given, not measured, so an extra row must be added to it or
    // the next section overlaps. For Buttons it is 4 * 30 + 3 * 14 = 162: content starts at 32 +
    // 34 = 66 and the next section of column 0 at 32 + 34 + 162 + 28 = 256.
    const auto section = [&] (int c, const juce::String& title, int contentHeight)
    {
        sections.push_back ({ title, { col[c], y[c], columnWidth, headingHeight + contentHeight } });
        const int top = y[c] + headingHeight;
        y[c] += headingHeight + contentHeight + 28;
        return top;
    };
    // Captions are text for paint(), not child components, so they never appear among the
    // gallery's children.
    const auto caption = [&] (const juce::String& text, juce::Rectangle<int> r) { captions.push_back ({ text, r }); };

    // Buttons: the five kinds, then prefix, icons, selection, disabled and a truncated label.
    {
        int top = section (0, "Buttons", 30 * 4 + rowGap * 3);
        int x = col[0];
        const char* names[] = { "Standard", "Accent", "Export", "Quiet", "Sunken" };
        for (int kind = 0; kind < 5; ++kind)
        {
            // The loop index is passed as the button kind, so the order of names has to follow the
            // kind numbers.
            auto& b = add (std::make_unique<Button> (names[kind], kind));
            b.setTopLeftPosition (x, top);
            x += b.getWidth() + 8;
        }
        top += 30 + rowGap;
        auto& prefixed = add (std::make_unique<Button> ("Podcast voice", 0));
        prefixed.setPrefix ("Preset");
        prefixed.setTrailingIcon (icons::Id::chevronDown);
        // The prefix and icon change the preferred width after construction, so the size is set
        // again here. This must come before the next button is placed from getRight().
        prefixed.setSize (prefixed.getPreferredWidth(), 30);
        prefixed.setTopLeftPosition (col[0], top);
        auto& undo = add (std::make_unique<Button> ("Undo", 3));
        undo.setLeadingIcon (icons::Id::undo);
        undo.setSize (undo.getPreferredWidth(), 30);
        undo.setTopLeftPosition (prefixed.getRight() + 8, top);
        auto& selected = add (std::make_unique<Button> ("Selected", 1));
        selected.setSelected (true);
        selected.setTopLeftPosition (undo.getRight() + 8, top);

        top += 30 + rowGap;
        auto& disabled = add (std::make_unique<Button> ("Disabled", 0));
        disabled.setEnabled (false);
        disabled.setTopLeftPosition (col[0], top);
        auto& disabledAccent = add (std::make_unique<Button> ("Disabled", 2));
        disabledAccent.setEnabled (false);
        disabledAccent.setTopLeftPosition (disabled.getRight() + 8, top);
        auto& truncated = add (std::make_unique<Button> ("A label much too long for its button", 4));
        truncated.setBounds (disabledAccent.getRight() + 8, top, 150, 30);

        top += 30 + rowGap;
        const icons::Id ids[] = { icons::Id::play, icons::Id::loop, icons::Id::settings, icons::Id::help,
                                  icons::Id::zoomIn, icons::Id::close };
        const char* titles[] = { "Play", "Loop", "Settings", "Help", "Zoom in", "Close" };
        x = col[0];
        // One row covers several states: index 1 is selected with its own accent colour, and 3 to
        // 5 are outlined. The fixed step of 40 puts the last button at 32 + 5 * 40 = 232.
        for (int i = 0; i < 6; ++i)
        {
            auto& b = add (std::make_unique<IconButton> (ids[i], titles[i]));
            b.setTopLeftPosition (x, top - 1);
            b.setSelected (i == 1);
            b.setOutlined (i >= 3);
            if (i == 1)
                b.setAccentColour (Palette::accent);
            x += 40;
        }
    }

    // Toggles.
    {
        int top = section (0, "Switches and checkboxes", 19 * 2 + rowGap);
        const char* names[] = { "Off", "On", "Disabled" };
        int x = col[0];
        for (int i = 0; i < 3; ++i)
        {
            auto& s = add (std::make_unique<Switch> (names[i]));
            s.setTopLeftPosition (x, top + 1);
            s.setOn (i == 1);
            s.setEnabled (i != 2);
            // The switch and its caption have to fit the step of 120: the caption starts at 34 and
            // is 80 wide, so it ends at 114.
            caption (names[i], { x + 34, top, 80, 18 });
            x += 120;
        }
        top += 19 + rowGap;
        x = col[0];
        const char* boxes[] = { "Keep spots", "Follow playhead", "Disabled" };
        for (int i = 0; i < 3; ++i)
        {
            auto& c = add (std::make_unique<Checkbox> (boxes[i]));
            c.setTopLeftPosition (x, top);
            c.setOn (i == 1);
            c.setEnabled (i != 2);
            x += 120;
        }
    }

    // Text fields.
    {
        int top = section (1, "Text fields", 28 * 4 + rowGap * 3);
        // Each call places a field and moves top down by 42, so the call order is the order on
        // screen. std::ref lets the lambda hand back the widget itself; a plain return would
        // deduce a value and try to copy a component, which cannot be copied.
        const auto field = [&] (const juce::String& title, const juce::String& text, const juce::String& placeholder)
        {
            auto& f = add (std::make_unique<TextField> (title));
            f.setBounds (col[1], top, columnWidth, 28);
            f.setText (text);
            f.setPlaceholder (placeholder);
            top += 28 + rowGap;
            return std::ref (f);
        };
        field ("File name", {}, "File name");
        field ("Output folder", "~/Recordings/cleaned", {});
        field ("Search", "Highlighted", {}).get().setHighlighted (true);
        field ("Disabled", "Disabled", {}).get().setEnabled (false);
    }

    // Sliders.
    {
        // Reserves 38 for each row, while the lambda below advances by
        // Slider::getPreferredHeight(). A change to that height needs the 38 changed too.
        int top = section (1, "Sliders", 38 * 4 + rowGap * 3);
        const auto slider = [&] (const juce::String& title, ValueRange r, double v,
                                 std::function<juce::String (double)> formatter)
        {
            auto& s = add (std::make_unique<Slider> (title));
            s.setBounds (col[1], top, columnWidth, Slider::getPreferredHeight());
            s.setRange (r);
            s.setValueImmediately (v);
            s.setFormatter (std::move (formatter));
            top += Slider::getPreferredHeight() + rowGap;
            return std::ref (s);
        };
        slider ("Reduction", rangeOf (-60.0, 0.0, 0.0, -12.0), -12.0, [] (double v) { return formatDb (v); });
        slider ("Low cut", rangeOf (20.0, 20000.0, 1.0, 80.0, 0.3), 80.0, [] (double v) { return formatHz (v); });
        slider ("Mix", rangeOf (0.0, 1.0, 0.01, 1.0), 0.65, [] (double v) { return formatPercentOf (v); });
        auto& off = slider ("Disabled", rangeOf (0.0, 100.0, 1.0, 0.0), 30.0, {}).get();
        off.setEnabled (false);
    }

    // Floating panels, opened from buttons.
    {
        const int top = section (0, "Popovers, tooltips and dialogs", 30);
        auto& p = add (std::make_unique<Button> ("View settings", 0));
        p.setTrailingIcon (icons::Id::chevronDown);
        p.setSize (p.getPreferredWidth(), 30);
        p.setTopLeftPosition (col[0], top);
        // A click while the popover is open closes it instead of showing it again. The handler may
        // capture this because the button belongs to items and goes away with the gallery.
        p.onClick = [this] { popover.isOpen() ? popover.close() : showPopover(); };
        popoverAnchor = &p;
        auto& t = add (std::make_unique<Button> ("Tooltip", 3));
        t.setTopLeftPosition (p.getRight() + 8, top);
        t.onClick = [this] { showTooltip(); };
        tooltipAnchor = &t;
        auto& d = add (std::make_unique<Button> ("Open dialog", 1));
        d.setTopLeftPosition (t.getRight() + 8, top);
        d.onClick = [this] { showDialog(); };

        // These are not created through add(), which would make them children of the gallery. They
        // sit inside popoverContent and are owned by their own members.
        popoverSwitch = std::make_unique<Switch> ("Follow playhead");
        popoverSlider = std::make_unique<Slider> ("Zoom");
        popoverSlider->setRange (rangeOf (1.0, 16.0, 1.0, 1.0));
        popoverSlider->setValueImmediately (4.0);
        popoverContent.setSize (220, 70);
        popoverContent.caption = "Follow playhead";
        popoverContent.addAndMakeVisible (*popoverSwitch);
        popoverContent.addAndMakeVisible (*popoverSlider);
        popoverSwitch->setTopLeftPosition (0, 0);
        // The switch and its painted caption take the first 30 pixels; the slider gets the other
        // 40 of the content's 70.
        popoverSlider->setBounds (0, 30, 220, Slider::getPreferredHeight());
        // Hands over the address of a member, which the destructor takes back with setContent
        // (nullptr).
        popover.setContent (&popoverContent);

        tooltip.setText ("Plays the output with every fix applied. Hold Alt to hear what was removed.");

        dialogField = std::make_unique<TextField> ("File name");
        dialogField->setText ("interview-take-3");
        dialogFormat = std::make_unique<Segmented> ("Format", 0);
        dialogFormat->setItems ({ { "WAV", {}, false, false, {}, true },
                                  { "FLAC", {}, false, false, {}, true },
                                  { "MP3", {}, false, false, {}, true } });
        dialogContent.setSize (380, 72);
        dialogContent.addAndMakeVisible (*dialogField);
        dialogContent.addAndMakeVisible (*dialogFormat);
        dialogField->setBounds (0, 0, 380, 28);
        // The field's 28 plus a gap of 14 gives 42, which leaves 30 of the content's 72 for the
        // format strip.
        dialogFormat->setBounds (0, 42, 380, dialogFormat->getPreferredHeight());
        dialog.setContent (&dialogContent);
        dialog.addButton ("Cancel", 0, [this] { dialog.close(); });
        // Like Cancel, this only closes the dialog; nothing is exported.
        dialog.addButton ("Export", 2, [this] { dialog.close(); });
    }

    // Choice strips: segmented in both sizes, tabs with markers and badges, a page list.
    {
        // The sum lists a height for each strip with the gaps between them. The rows below advance
        // by the widgets' actual heights, so both must be kept in step or the Splitter section
        // would run into the page list.
        int top = section (2, "Choice strips", 30 + rowGap + 26 + rowGap + 42 + rowGap + 88);
        // fromUTF8 is needed for labels such as "2×", because juce::String's plain char
        // constructor expects ASCII.
        const auto item = [] (const char* label, bool enabled = true)
        { return ChoiceStrip::Item { juce::String::fromUTF8 (label), {}, false, false, {}, enabled }; };

        auto& view = add (std::make_unique<Segmented> ("View", 0));
        view.setItems ({ item ("Input"), item ("Output"), item ("Difference") });
        view.setIndexSilently (1);
        view.setBounds (col[2], top, columnWidth, view.getPreferredHeight());
        top += view.getHeight() + rowGap;

        auto& small = add (std::make_unique<Segmented> ("Zoom", 1));
        small.setItems ({ item ("1×"), item ("2×"), item ("4×"), item ("8×", false) });
        small.setBounds (col[2], top, 200, small.getPreferredHeight());
        top += small.getHeight() + rowGap;

        auto& tabs = add (std::make_unique<Tabs> ("Fixes"));
        // The fields follow the same order as in the item lambda, so the last one is the enabled
        // flag and Pops is the disabled tab.
        tabs.setItems ({ { "Noise", Palette::fixNoiseAndRoom, true, true, {}, true },
                         { "Breaths", Palette::fixBreaths, true, true, "12", true },
                         { "Clicks", Palette::fixMouthClicks, true, false, "3", true },
                         { "Pops", Palette::fixPops, true, false, {}, false } });
        tabs.setBounds (col[2], top, columnWidth, tabs.getPreferredHeight() + 2);
        top += tabs.getHeight() + rowGap;

        auto& pages = add (std::make_unique<NavList> ("Settings pages"));
        pages.setItems ({ item ("General"), item ("Audio"), item ("Shortcuts") });
        pages.setBounds (col[2], top, 168, pages.getPreferredHeight());
    }

    // Splitter between two panels.
    {
        const int top = section (2, "Splitter", 120);
        splitPanels = { col[2], top, columnWidth, 120 };
        auto& s = add (std::make_unique<Splitter> ("Panel width", false));
        // The position counts from the left edge of splitPanels. It runs from 80 to 300 and starts
        // at 190, the middle of the 380 wide column.
        s.setLimits (80, columnWidth - 80);
        s.setDefaultPosition (columnWidth / 2);
        s.setPositionSilently (columnWidth / 2);
        // Moving the divider needs both calls: resized() puts the splitter at its new position,
        // and repaint() redraws the panels and the pixel readout, which belong to the gallery's
        // own painting.
        s.onPositionChange = [this] (int) { resized(); repaint(); };
        splitter = &s;
    }

    // Selects and key hints: chosen, empty, disabled.
    {
        int top = section (0, "Selects and key hints", 28 + rowGap + 16);
        auto& rate = add (std::make_unique<Select> ("Sample rate"));
        rate.setItems ({ "44.1 kHz", "48 kHz", "96 kHz" });
        rate.setIndexSilently (1);
        rate.setTopLeftPosition (col[0], top);
        auto& empty = add (std::make_unique<Select> ("Output device"));
        empty.setTopLeftPosition (rate.getRight() + 8, top);
        auto& off = add (std::make_unique<Select> ("Keep cache"));
        off.setItems ({ "7 days" });
        off.setEnabled (false);
        off.setTopLeftPosition (empty.getRight() + 8, top);
        for (auto* field : { &rate, &empty, &off })
            field->setSize ((columnWidth - 16) / 3, 28);
        // Placed a second time because getRight() depends on the width just set. Each select is
        // (380 - 16) / 3 = 121 wide, so they span 32 to 153, 161 to 282 and 290 to 411, within the
        // column's end at 412.
        empty.setTopLeftPosition (rate.getRight() + 8, top);
        off.setTopLeftPosition (empty.getRight() + 8, top);
        top += 28 + rowGap;
        int x = col[0];
        for (const char* key : { "Space", "L", "Shift+Z", "Ctrl+E" })
        {
            auto& hint = add (std::make_unique<KeyHint> (key));
            hint.setTopLeftPosition (x, top);
            x += hint.getWidth() + 8;
        }
    }

    // A scroll area over a list taller than itself.
    {
        const int top = section (2, "Scroll area", 120);
        auto& area = add (std::make_unique<ScrollArea> ("Files"));
        area.setBounds (col[2], top, columnWidth, 120);
        // 12 rows of 24 make 288, well over the area's 120, so there is something to scroll. Both
        // numbers must match rows and the row height used in ListRows::paint().
        scrollContent.setSize (columnWidth - 14, 24 * 12);
        scrollContent.rows = 12;
        area.setViewedComponent (&scrollContent, false);
    }
}

// The text starts at 36 to leave room for the switch that build() places at the left edge of the
// same row.
void WidgetGallery::CaptionedRow::paint (juce::Graphics& g)
{
    g.setColour (Palette::text);
    g.setFont (theme::font (12.0f, 400));
    g.drawText (caption, 36, 0, getWidth() - 36, 16, juce::Justification::centredLeft, true);
}

// Draws all rows whatever the scroll position, with file numbers starting at 1. Row 11, for
// example, starts at y = 264 and reads "interview-take-12.wav".
void WidgetGallery::ListRows::paint (juce::Graphics& g)
{
    g.setFont (theme::font (12.0f, 400));
    for (int i = 0; i < rows; ++i)
    {
        g.setColour (i % 2 == 0 ? Palette::panel : Palette::window);
        g.fillRect (0, i * 24, getWidth(), 24);
        g.setColour (Palette::textSecondary);
        g.drawText ("interview-take-" + juce::String (i + 1) + ".wav", 10, i * 24, getWidth() - 20, 24,
                    juce::Justification::centredLeft, true);
    }
}

// The anchor is set in build(), so this can be called at any time after construction, from the
// button or from outside.
void WidgetGallery::showPopover()
{
    popover.showAt (*popoverAnchor, false, 6);
}

void WidgetGallery::showTooltip()
{
    tooltip.showFor (*tooltipAnchor);
}

void WidgetGallery::showDialog()
{
    dialog.show (*this);
}

void WidgetGallery::resized()
{
    // Centres the 8 pixel wide splitter on its position: at 190 it spans 864 + 190 - 4 = 1050 to
    // 1058.
    if (splitter != nullptr)
        splitter->setBounds (splitPanels.getX() + splitter->getPosition() - 4, splitPanels.getY(), 8,
                             splitPanels.getHeight());
}

void WidgetGallery::paint (juce::Graphics& g)
{
    theme::paintEditorBackground (g, *this);

    const auto headingFont = theme::font (13.0f, 600);
    for (const auto& s : sections)
    {
        g.setColour (Palette::text);
        g.setFont (headingFont);
        g.drawText (s.title, s.area.getX(), s.area.getY(), s.area.getWidth(), 18, juce::Justification::centredLeft, false);
        g.setColour (Palette::line);
        // The rule sits 22 below the section's top, under the 18 high title. Content begins at 34,
        // which leaves 11 pixels free below the line.
        g.fillRect (s.area.getX(), s.area.getY() + 22, s.area.getWidth(), 1);
    }

    g.setFont (theme::font (12.0f, 400));
    g.setColour (Palette::textMuted);
    for (const auto& [text, r] : captions)
        g.drawText (text, r, juce::Justification::centredLeft, true);

    if (! splitPanels.isEmpty() && splitter != nullptr)
    {
        // Reads the split back from the splitter's bounds, so the panels end exactly at its edges.
        // At position 190 the centre is 1054: the left panel spans 864 to 1050 and the right one
        // 1058 to 1244.
        const int split = splitter->getBounds().getCentreX();
        const auto left = splitPanels.withRight (split - 4).toFloat();
        const auto right = splitPanels.withLeft (split + 4).toFloat();
        g.setColour (Palette::panel);
        g.fillRoundedRectangle (left, 5.0f);
        g.fillRoundedRectangle (right, 5.0f);
        g.setColour (Palette::textMuted);
        g.drawText ("Drag the divider", left.toNearestInt(), juce::Justification::centred, true);
        g.drawText (juce::String (splitter->getPosition()) + " px", right.toNearestInt(), juce::Justification::centred,
                    true);
    }
}
} // namespace bq2::gallery
