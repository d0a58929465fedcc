// Renders the toolkit's widgets into PNG files, for looking at them:
//   qv_gui_gallery <output folder>
// Runs in a real window (under xvfb-run in the test suite), so that backdrops, shadows and
// focus look as they do on screen.
#include <qv_gui/qv_gui.h>

#include <support/GuiTestWindow.h>
#include <support/NullAudioProcessor.h>
#include <support/VirtualDisplay.h>

#include <iostream>

namespace
{
using namespace qv_gui;
using namespace qv_laf;

// A dark stand-in for a product screen behind the popups.
struct Screen : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.fillAll (getColour (grey6));
        g.setColour (getColour (grey4));
        // Bars of 36 pixels every 56 pixels leave gaps of 20; the label below sits in the first
        // bar, 12 pixels in from its left edge.
        for (int y = 40; y < getHeight(); y += 56)
            g.fillRoundedRectangle (24.0f, (float) y, (float) getWidth() - 48.0f, 36.0f, 6.0f);
        g.setColour (getColour (grey2));
        g.setFont (getPresetFont (3));
        g.drawText ("Timeline", 36, 40, 200, 36, juce::Justification::centredLeft);
    }
};

bool save (const juce::Image& image, const juce::File& file)
{
    // A juce::FileOutputStream appends to an existing file, so an old picture has to go first or
    // the new data would land behind it.
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

void snapshot (juce::Component& content, int width, int height, const juce::File& file)
{
    // The window lives for this call alone, so the content must be complete when it is passed in
    // and remains the caller's.
    qv_test::GuiTestWindow window (content, width, height);
    window.snapshot (file);
    std::cout << file.getFullPathName() << "\n";
}

void renderPopup (ButtonPopup& popup, const juce::File& file, int width = 760, int height = 480)
{
    Screen screen;
    // The screen gets its size before the popup is shown on it, so the popup meets a parent with
    // real bounds. The popup belongs to the caller and outlives this local screen.
    screen.setSize (width, height);
    popup.showOn (&screen);
    snapshot (screen, width, height, file);
}

void renderPopups (const juce::File& folder)
{
    {
        // Each popup has a block of its own, so it is destroyed before the next one is built and
        // the pictures do not share a popup.
        ProductUpdatePopup popup (nullptr);
        renderPopup (popup, folder.getChildFile ("popup_update.png"));
    }
    {
        // A marketing message: one grey button, one highlighted, no toggle.
        struct Marketing : ButtonPopup
        {
            // The calls sit in a constructor so that makeButton() can be used unqualified, as a
            // member of the base.
            Marketing()
            {
                setIcon (popupStarIcon, getColour (yellow));
                setHeading ("New: batch processing");
                setMessage ("Clean up a whole folder of recordings in one go. Open the batch window from the File menu.");
                setShowAgainToggleVisible (false);
                addButtons ({ makeButton ("Not now", 1), makeButton ("Learn more", 0) });
            }
        } popup;
        renderPopup (popup, folder.getChildFile ("popup_marketing.png"));
    }
    {
        ButtonPopup popup;
        popup.setIcon (popupSaveIcon, getColour (blue));
        popup.setHeading ("Save changes before closing?");
        popup.setMessage ("Your edits to \"Interview take 3\" have not been saved.\nThey are lost if you close without saving.");
        popup.setNote ("Unsaved edits are kept for 7 days in the recovery folder.", "7 days");
        popup.setCloseable (true);
        popup.setShowAgainToggleVisible (false);
        popup.addButtons ({ ButtonPopup::makeButton ("Cancel", 1), ButtonPopup::makeButton ("Don't Save", 2),
                            ButtonPopup::makeButton ("Save", 0) });
        renderPopup (popup, folder.getChildFile ("popup_unsaved_changes.png"));
    }
    {
        ButtonPopup popup;
        // auto makes a copy here, so the two changes below stay with this popup and leave the
        // default style as it is.
        auto style = getDefaultButtonPopupStyle();
        style.toggleMode = ButtonPopupStyle::toggleAsLink;
        style.paragraphSpacing = 6.0f;
        popup.setStyle (style);
        popup.setIcon (popupWarningIcon, getColour (orange));
        popup.setHeading ("Audio device changed");
        // The blank line gives the message two paragraphs, so there is a gap in which the
        // paragraph spacing can show.
        popup.setMessage ("The output device \"USB Audio\" was disconnected.\n\nPlayback now uses the default device.");
        // The .invalid domain is reserved and does not resolve, so the link is there for its
        // looks.
        popup.setContent (std::make_shared<juce::HyperlinkButton> ("Open audio settings", juce::URL ("https://quorvane.invalid")));
        popup.addButtons ({ ButtonPopup::makeButton ("OK", 0) });
        renderPopup (popup, folder.getChildFile ("popup_link_toggle.png"));
    }
    {
        // A narrow window: the popup keeps 16 pixels from each side.
        ButtonPopup popup;
        popup.setHeading ("A popup in a narrow window");
        popup.setMessage ("The panel is never wider than the window less 32 pixels.");
        popup.addButtons ({ ButtonPopup::makeButton ("Later", 1), ButtonPopup::makeButton ("Download", 0) });
        // At 320 pixels the panel may be at most 320 - 32 = 288 wide.
        renderPopup (popup, folder.getChildFile ("popup_narrow.png"), 320, 360);
    }
}

struct Grid : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (getColour (grey6)); }

    template <typename T>
    T& add (std::unique_ptr<T> item, juce::Rectangle<int> bounds)
    {
        // The reference is taken before the move, which leaves item null. It stays valid while the
        // vector grows, because the vector moves the pointers and not the components.
        auto& ref = *item;
        addAndMakeVisible (ref);
        ref.setBounds (bounds);
        owned.push_back (std::move (item));
        return ref;
    }

    template <typename T>
    T& addShared (std::shared_ptr<T> item, juce::Point<int> position)
    {
        auto& ref = *item;
        addAndMakeVisible (ref);
        // Position alone is set: the item keeps the size it came with, or the caller sets one on
        // the returned reference.
        ref.setTopLeftPosition (position);
        shared.push_back (std::move (item));
        return ref;
    }

    // Members are destroyed before the Component base, so the children leave a parent that still
    // exists. Objects a child points to must outlive the grid unless the child owns them.
    std::vector<std::unique_ptr<juce::Component>> owned;
    std::vector<std::shared_ptr<juce::Component>> shared;
};

struct Caption : juce::Component
{
    explicit Caption (juce::String t) : text (std::move (t)) {}
    void paint (juce::Graphics& g) override
    {
        g.setColour (getColour (grey3));
        g.setFont (getPresetFont (4));
        g.drawText (text, getLocalBounds(), juce::Justification::centredLeft);
    }
    juce::String text;
};

/** A section's caption at y, which then moves below it. */
void addCaption (Grid& grid, int& y, const char* text, int width = 660)
{
    // The caption is 18 pixels high and y moves by 22, which leaves 4 pixels before the widgets of
    // the section.
    grid.add (std::make_unique<Caption> (text), { 24, y, width, 18 });
    y += 22;
}

void renderButtons (const juce::File& folder)
{
    Grid grid;
    grid.setSize (720, 470);
    const auto font = getPresetFont (3);
    int y = 20;

    addCaption (grid, y, "Text buttons: dim, accent, red (plain and outlined), accent box", 600);
    int x = 24;
    // Three types in two variants give six buttons 94 pixels apart, so x ends at 24 + 6 * 94 =
    // 588, where the accent box follows and ends at 688 of 720.
    for (int type : { 0, 1, 3 })
        for (bool outlined : { false, true })
        {
            auto button = makeTextButton (type, outlined, font);
            button->setButtonText (outlined ? "Outlined" : "Plain");
            // The button is moved into the grid, so its text has to be set before this line.
            grid.add (std::move (button), { x, y, 86, 32 });
            x += 94;
        }
    auto box = makeAccentBoxButton (font);
    box->setButtonText ("Accent box");
    grid.add (std::move (box), { x, y, 100, 32 });
    y += 56;

    addCaption (grid, y, "Box toggles and switches (off, on; switch style 0 and 1)", 600);
    x = 24;
    for (bool on : { false, true })
    {
        auto toggle = makeBoxToggleButton (0);
        toggle->setButtonText ("Loop");
        toggle->setToggleState (on, juce::dontSendNotification);
        grid.add (std::move (toggle), { x, y, 110, 36 });
        x += 120;
    }
    // Two styles in two states, 104 pixels apart: starting at 264 after the two box toggles, the
    // row ends at 680.
    for (int style : { 0, 1 })
        for (bool on : { false, true })
        {
            auto toggle = makeSwitchToggleButton (getColour (accent1), false, font);
            toggle->setButtonText ("Gate");
            // Style 0 keeps the size the button was made with; style 1 is given its own, 32 by 18.
            if (style == 1)
                toggle->setSwitchStyle (1, 32.0f, 18.0f);
            toggle->setToggleState (on, juce::sendNotification);
            // With a ramp of length zero the knob has no travel left that a still picture could
            // catch halfway.
            toggle->getKnobAnimation().setRampLength (0.0f);
            grid.add (std::move (toggle), { x, y, 100, 36 });
            x += 104;
        }
    y += 60;

    addCaption (grid, y, "Round buttons, icon buttons (themed 0, 1, 2 with backdrops), dropdown", 600);
    x = 24;
    for (bool on : { false, true })
    {
        auto round = std::make_unique<RoundButton>();
        round->setButtonText ("S");
        round->setToggleState (on, juce::dontSendNotification);
        grid.add (std::move (round), { x, y + 2, 32, 32 });
        x += 48;
    }
    for (int type : { 0, 1, 2 })
    {
        // These buttons come as shared pointers and bring their own size, so addShared() places
        // them by position. The nested choice pairs type 0 with the settings wheel, 1 with help
        // and 2 with power; the last one is shown switched on.
        auto& button = grid.addShared (createThemedIconButton (type, type == 0 ? settingsWheelIcon : type == 1 ? helpIcon : powerIcon, 2, true),
                                       { x, y + 8 });
        button.setToggleState (type == 2, juce::dontSendNotification);
        x += 56;
    }
    auto dropdown = std::make_unique<DropdownButton>();
    grid.add (std::move (dropdown), { x, y, 48, 36 });
    x += 64;
    auto dropdownOn = std::make_unique<DropdownButton>();
    dropdownOn->setToggleState (true, juce::dontSendNotification);
    grid.add (std::move (dropdownOn), { x, y, 48, 36 });
    y += 60;

    addCaption (grid, y, "Smooth-outline undo and redo (resting, fully hovered)", 600);
    auto undo = std::make_unique<UndoButton>();
    auto redo = std::make_unique<RedoButton>();
    // Kept before the move below, so the button can still be driven once the grid owns it.
    auto& redoRef = *redo;
    grid.add (std::move (undo), { 24, y, 36, 36 });
    grid.add (std::move (redo), { 72, y, 36, 36 });
    // The hover fade is advanced by hand: twelve made-up mouse entries, each followed by one fade
    // step, stand in for a pointer resting on the button. Undo gets none and shows the resting
    // look beside it.
    for (int i = 0; i < 12; ++i)
    {
        redoRef.mouseEnter (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f,
                                              0.0f, 0.0f, &redoRef, &redoRef, juce::Time(), {}, juce::Time(), 1, false));
        redoRef.stepFade();
    }
    y += 60;

    addCaption (grid, y, "Backdrop (shadow level 17) behind a 100 x 30 target, outline style 1", 600);
    auto target = std::make_unique<Caption> ("  Target");
    // The extra 17 pixels above the target match the shadow level given to the backdrop, so the
    // shadow has room under the caption.
    auto& targetRef = grid.add (std::move (target), { 44, y + 17, 100, 30 });
    auto backdrop = std::make_unique<BackgroundComponent> (17);
    applyBackgroundStyle (*backdrop, 1);
    backdrop->setTarget (&targetRef);
    // The placement is worked out from the target, so the target must be set and have its bounds
    // by now.
    backdrop->updatePlacement();
    // Stored directly and not through add(), which would set bounds of its own over those from
    // updatePlacement().
    grid.owned.push_back (std::move (backdrop));

    snapshot (grid, 720, 470, folder.getChildFile ("buttons.png"));
}

struct Locations : TextFileLocationComponent
{
    int getChooserFlags() const override { return juce::FileBrowserComponent::openMode; }
    // No dialog is opened for the picture, so there is no chooser to build.
    std::unique_ptr<juce::FileChooser> createFileChooser() override { return nullptr; }
};

void renderSearchAndFiles (const juce::File& folder)
{
    Grid grid;
    grid.setSize (520, 300);
    grid.add (std::make_unique<Caption> ("Search bar: empty, with text"), { 24, 12, 400, 18 });
    auto empty = std::make_unique<SearchBarComponent>();
    grid.add (std::move (empty), { 40, 46, 200, 32 });
    auto typed = std::make_unique<SearchBarComponent>();
    // The notification lets listeners on the editor learn of the text, as they would when somebody
    // types it.
    typed->getEditor().setText ("breath", juce::sendNotification);
    typed->getEditor().setJustification (juce::Justification::centredLeft);
    grid.add (std::move (typed), { 280, 46, 200, 32 });

    grid.add (std::make_unique<Caption> ("File location: title and shortened paths"), { 24, 120, 400, 18 });
    auto files = std::make_unique<Locations>();
    files->setTitle ("Output folder");
    // One long path and one short one, so the picture can show a path that needs shortening in 260
    // pixels beside one that may fit as it is.
    files->setFiles ({ "/home/user/Recordings/2026/Interviews/Session 14 (remote)/processed",
                       "/home/user/Music/short.wav" });
    grid.add (std::move (files), { 40, 146, 260, 80 });
    snapshot (grid, 520, 300, folder.getChildFile ("search_and_files.png"));
}

// The look-and-feel on plain JUCE parts: a popup menu's items, a tooltip, a text editor, a
// menu bar and a scroll bar.
struct LafScene : juce::Component, juce::MenuBarModel
{
    LafScene()
    {
        // The look-and-feel is a member of this scene, so the destructor has to detach it again.
        setLookAndFeel (&laf);
        editor.setText ("Text editor");
        addAndMakeVisible (editor);
        bar.setModel (this);
        addAndMakeVisible (bar);
        // At 900 pixels the content is far taller than the 120 pixel view, which gives the
        // vertical scroll bar something to scroll. The false below leaves ownership with this
        // scene: content is a member and the viewport must not delete it.
        content.setSize (200, 900);
        view.setViewedComponent (&content, false);
        view.setScrollBarsShown (true, false);
        addAndMakeVisible (view);
    }
    ~LafScene() override
    {
        // Both links are cut while the members still exist. Without the second call the Component
        // base would be left with a pointer to laf after laf has been destroyed.
        bar.setModel (nullptr);
        setLookAndFeel (nullptr);
    }

    juce::StringArray getMenuBarNames() override { return { "File", "Edit", "View", "Help" }; }
    // The menus are not opened here, so empty ones are enough; the bar shows the names.
    juce::PopupMenu getMenuForIndex (int, const juce::String&) override { return {}; }
    void menuItemSelected (int, int) override {}

    void resized() override
    {
        bar.setBounds (0, 0, getWidth(), 26);
        editor.setBounds (300, 60, 220, 34);
        view.setBounds (300, 120, 220, 120);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (getColour (grey6));

        // A menu drawn item by item, as JUCE's popup window draws it.
        const juce::Rectangle<int> menu (24, 50, 240, 10 * 26 + 12);
        // Moving the origin lets the background and the items use coordinates relative to the
        // menu; restoring the state undoes that for the tooltip part.
        g.saveState();
        g.setOrigin (menu.getPosition());
        laf.drawPopupMenuBackground (g, menu.getWidth(), menu.getHeight());
        struct Item
        {
            const char* text;
            bool separator, active, highlighted, ticked, submenu;
            const char* shortcut;
        };
        // The states are spread over the entries: one with a submenu, one highlighted, one
        // inactive and one ticked, with two separators between the groups. The order of the flags
        // follows the struct above.
        const Item items[] = { { "Open...", false, true, false, false, false, "Ctrl+O" },
                               { "Open recent", false, true, false, false, true, "" },
                               { "Save", false, true, true, false, false, "Ctrl+S" },
                               { "Save as...", false, false, false, false, false, "" },
                               { "", true, true, false, false, false, "" },
                               { "Show spectrum", false, true, false, true, false, "" },
                               { "Show curves", false, true, false, false, false, "" },
                               { "", true, true, false, false, false, "" },
                               { "Settings...", false, true, false, false, false, "" },
                               { "Quit", false, true, false, false, false, "Ctrl+Q" } };
        // Items start 6 pixels down. Eight items of 26 and two separators of 10 take 228 pixels,
        // so the last one ends at 234 of the 272 pixel background.
        int y = 6;
        for (const auto& item : items)
        {
            const int h = item.separator ? 10 : 26;
            // The two null pointers are the icon and the text colour: no picture, and the colour
            // is left to the look-and-feel.
            laf.drawPopupMenuItem (g, { 0, y, menu.getWidth(), h }, item.separator, item.active, item.highlighted, item.ticked,
                                   item.submenu, item.text, item.shortcut, nullptr, nullptr);
            y += h;
        }
        g.restoreState();

        // A tooltip over a lighter part of the screen, at the size the look-and-feel asks for.
        g.setColour (getColour (grey4));
        g.fillRect (0, 360, getWidth(), 140);
        const auto tip = laf.getTooltipBounds ("Drag to move the selected spots; hold Shift to keep them on the grid.",
                                               {}, { 24, 380, 480, 100 });
        g.saveState();
        // drawTooltip() gets a width and a height but no position, so the origin is moved to the
        // computed place. The text must be the one that was measured above, or it may not fit the
        // box.
        g.setOrigin (tip.getPosition());
        laf.drawTooltip (g, "Drag to move the selected spots; hold Shift to keep them on the grid.", tip.getWidth(),
                         tip.getHeight());
        g.restoreState();
    }

    // Declared first, so it is destroyed after the widgets below, which draw with it.
    QuorvaneLookAndFeel laf;
    juce::TextEditor editor;
    juce::MenuBarComponent bar;
    juce::Viewport view;
    juce::Component content;
};

void renderLookAndFeel (const juce::File& folder)
{
    LafScene scene;
    // Setting the size runs resized(), which places the menu bar, the editor and the viewport
    // before the window opens.
    scene.setSize (560, 500);
    snapshot (scene, 560, 500, folder.getChildFile ("look_and_feel.png"));
}

void renderIcons (const juce::File& folder)
{
    const int cell = 88;
    // This sheet is drawn straight into an image and needs no window. Rows are 44 pixels high and
    // columns 88 wide, with 40 pixels at the left for the icon numbers and room for five columns.
    juce::Image sheet (juce::Image::ARGB, 5 * cell + 40, numIcons * cell / 2 + 40, true);
    juce::Graphics g (sheet);
    g.fillAll (getColour (grey6));
    for (int icon = 0; icon < numIcons; ++icon)
        for (int column = 0; column < numIconSizes; ++column)
        {
            const auto image = getIcon (icon, column);
            // Icon 3 in column 2 lands at x = 40 + 2 * 88 = 216 and y = 20 + 3 * 44 = 152.
            const int x = 40 + column * cell, y = 20 + icon * cell / 2;
            g.setColour (getColour (grey3));
            g.setFont (getPresetFont (4));
            if (column == 0)
                g.drawText (juce::String (icon), 4, y, 30, cell / 2, juce::Justification::centredLeft);
            // A size without a valid image leaves its cell empty. Width and height are each capped
            // at 40 pixels, so larger icons shrink into their cell and smaller ones keep their
            // size.
            if (image.isValid())
                g.drawImage (image, juce::Rectangle<float> ((float) x, (float) y, (float) juce::jmin (cell / 2 - 4, image.getWidth()),
                                                            (float) juce::jmin (cell / 2 - 4, image.getHeight())));
        }
    save (sheet, folder.getChildFile ("icons.png"));
    std::cout << folder.getChildFile ("icons.png").getFullPathName() << "\n";
}

void renderSliders (const juce::File& folder)
{
    Grid grid;
    grid.setSize (720, 640);
    int y = 20;

    addCaption (grid, y, "Text sliders: white, accent, green, red; with a dropdown arrow (left and centred)");
    int x = 24;
    for (int kind : { 0, 1, 2, 3 })
    {
        auto slider = TextSlider::create (kind);
        slider->setRange (-24.0, 24.0, 0.1);
        // The four values are -3.5, 0.5, 4.5 and 8.5, which shows both signs within the range of
        // -24 to 24.
        slider->setValue (-3.5 + kind * 4.0);
        slider->prefix = "Gain ";
        slider->suffix = " dB";
        slider->suffixStyle = slider->prefixStyle;
        auto& ref = grid.addShared (slider, { x, y });
        // The width is asked for after the range, prefix and suffix are set, so the answer can
        // take them into account. x then advances by the actual width, as the sliders differ.
        ref.setSize (ref.getMaxWidth() + 8, 24);
        x += ref.getWidth() + 16;
    }
    for (int flags : { (int) juce::Justification::centredLeft, (int) juce::Justification::centred })
    {
        auto arrow = TextSliderWithDropdownArrow::create (1);
        arrow->setRange (0.0, 100.0, 1.0);
        arrow->setValue (40.0);
        arrow->suffix = " ms";
        arrow->setJustification (flags);
        auto& ref = grid.addShared (arrow, { x, y });
        ref.setSize (90, 24);
        x += 100;
    }
    y += 44;

    addCaption (grid, y, "Two-value slider (range 200 Hz to 4 kHz), bar slider from the middle, line sliders");
    {
        auto range = std::make_shared<TwoValueSlider> (false, 0, 10);
        range->setRange (0.0, 100.0);
        // JUCE confines the two values to the slider's range, so the range has to be set first.
        range->setMinAndMaxValues (20.0, 70.0, juce::dontSendNotification);
        grid.addShared (range, { 24, y }).setSize (300, 30);

        auto bar = std::make_unique<HorizontalBarSlider>();
        bar->setRange (-1.0, 1.0);
        // With the origin at 0.5 the bar grows from the middle. The value -0.4 in -1 to 1 lies at
        // 0.3 of the width, so the bar reaches to the left.
        bar->setOrigin (0.5);
        bar->setValue (-0.4);
        grid.add (std::move (bar), { 360, y, 300, 30 });
    }
    y += 46;
    {
        auto line = HorizontalLineSlider::create (0, true);
        line->label = "Width";
        line->setValue (0.6);
        grid.addShared (line, { 24, y }).setSize (300, 44);
        auto valued = HorizontalLineSlider::create (1, true);
        valued->label = "Amount";
        valued->setShowValue (true);
        valued->setValue (0.35);
        valued->setLabelOnLeft (false);
        grid.addShared (valued, { 360, y }).setSize (300, 44);
    }
    y += 66;

    addCaption (grid, y, "Text editors: with outline, without, with a placeholder");
    {
        auto editor = TextEditor::create();
        editor->setText ("-12.5 dB");
        grid.add (std::move (editor), { 24, y, 140, 30 });
        auto bare = TextEditor::createWithoutOutline();
        bare->setText ("no outline");
        grid.add (std::move (bare), { 180, y, 140, 30 });
        auto empty = TextEditor::create();
        // The field is left without text, because JUCE shows this string while the editor is
        // empty.
        empty->setPlaceholder ("Preset name");
        grid.add (std::move (empty), { 336, y, 140, 30 });
    }
    y += 50;

    addCaption (grid, y, "Envelope analyser (fed decaying bursts), gain meters at +6 and -9 dB");
    {
        auto envelope = std::make_unique<EnvelopeAnalyzerComponent>();
        envelope->setSampleRate (48000.0);
        auto& env = grid.add (std::move (envelope), { 24, y, 480, 100 });
        // A fixed seed gives the same noise on each run, so pictures from two runs can be
        // compared.
        juce::Random random (7);
        std::vector<float> block (512);
        for (int b = 0; b < 600; ++b)
        {
            // 600 blocks of 512 samples are 6.4 s at 48000 Hz. A burst starts every 150 blocks,
            // which is 1.6 s, so four appear; after 30 blocks its level has fallen from 0.9 to
            // about 0.33.
            const float level = 0.9f * std::exp (-(float) (b % 150) / 30.0f);
            for (auto& v : block)
                v = level * (random.nextFloat() * 2.0f - 1.0f);
            const float* channels[] = { block.data() };
            env.pushBlock (channels, 1, 0, 512);
        }

        // The meters are given the addresses of these values. They are static because the meters
        // live in the grid, which is still shown after this block has ended.
        static float boost = 6.0f, cut = -9.0f;
        grid.add (std::make_unique<GainMultiMeter> (&boost), { 540, y - 10, 60, 130 });
        grid.add (std::make_unique<GainMultiMeter> (&cut), { 620, y - 10, 60, 130 });
        y += 140;
        addCaption (grid, y, "Frequency analyser: noise and a 1 kHz tone, with its dB grid and frequency axis");
        auto spectrum = std::make_unique<FrequencyAnalyzerComponent>();
        auto& fa = grid.add (std::move (spectrum), { 24, y, 660, 170 });
        // The analyser's own run is stopped first; the samples are pushed and the bands computed
        // by hand below, so the picture does not depend on timing.
        fa.stopAnalysis();
        fa.setGrid (true, true, { -80.0f, -20.0f, 10.0f, 1.0f });
        fa.setAppearance (true, true, 12.0f);
        // The bound is inclusive, so one sample more than fftSize is pushed. The tone repeats
        // every 40 samples, which is 1 kHz for a stream of 40000 samples per second; the noise is
        // much weaker.
        for (int i = 0; i <= FrequencyAnalyzerComponent::fftSize; ++i)
            fa.pushSample (0.02f * (random.nextFloat() * 2.0f - 1.0f)
                           + 0.3f * std::sin (juce::MathConstants<float>::twoPi * 1000.0f * (float) i / 40000.0f));
        fa.computeBands();
        fa.resized();
        for (int frame = 0; frame < 12; ++frame) // let the shown levels settle
        {
            // The image is thrown away; the analyser is painted for the effect that painting has
            // on its shown levels.
            juce::Image scratch (juce::Image::ARGB, 660, 170, true);
            juce::Graphics g (scratch);
            fa.paintEntireComponent (g, false);
        }
        auto axis = std::make_unique<FrequencyAnalyzerComponent::AnalyserNumberComponent>();
        // The axis is a separate component, placed 4 pixels below the 170 pixel analyser at the
        // same x and width, so the two line up.
        grid.add (std::move (axis), { 24, y + 174, 660, 20 });
    }

    // The window is made here and not through snapshot(), because messages have to be dispatched
    // between showing the grid and taking the picture.
    qv_test::GuiTestWindow window (grid, grid.getWidth(), grid.getHeight());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200); // meters pick their values up
    const auto file = folder.getChildFile ("sliders_and_analysers.png");
    window.snapshot (file);
    std::cout << file.getFullPathName() << "\n";
}

struct LoopingHandler : TimelineBarComponent::RequestHandler
{
    // Keeps the ticks on clock time. The other answers stay at the defaults, so the bar's loop and
    // seek requests are refused.
    bool usesMusicalGrid() override { return false; }
};

void renderBarsAndViews (const juce::File& folder)
{
    // The parameters, presets and undo history outlive the grid: its widgets hold attachments to them.
    qv_test::NullAudioProcessor host;
    // The ids given here are the ones the combo sliders attach to further down, so a renamed
    // parameter must be renamed there as well.
    juce::AudioProcessorValueTreeState mainState (host, nullptr, "Main",
        { std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "gain", 1 }, "Gain", 0.0f, 1.0f, 0.5f),
          std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "fast", 1 }, "Fast", 0.0f, 100.0f, 35.0f),
          std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "slow", 1 }, "Slow", 0.0f, 100.0f, 80.0f),
          std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "which", 1 }, "Which",
                                                        juce::StringArray { "Fast", "Slow" }, 0) });
    juce::AudioProcessorValueTreeState secondState (host, nullptr, "Second", {});
    const auto presetFolder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("qv_gui_gallery_presets");
    // Clears what an interrupted run may have left behind, so the preset list starts from a known
    // state. The folder is removed again at the end.
    presetFolder.deleteRecursively();
    // Declared before the preset manager, which is given its address, so it is destroyed after it.
    juce::UndoManager undo;
    qv_plugin::DualTreePresetManager presets (mainState, secondState, &undo, presetFolder, nullptr);
    presets.trackEvent = nullptr;
    presetFolder.getChildFile ("Vocals").createDirectory();
    // Saving a preset gives the bar below a name to show when updatePresetName() is called.
    presets.savePresetAs (presetFolder.getChildFile ("Vocals/Warm Voice"));

    Grid grid;
    grid.setSize (720, 810);
    int y = 20;

    addCaption (grid, y, "Preset and settings bar (one row, with undo and redo) and the brand");
    auto& bar = grid.add (std::make_unique<PresetAndSettingsComponent> (&undo, &presets, PresetAndSettingsComponent::Arrangement::oneRow),
                          { 24, y, 420, 40 });
    bar.updatePresetName();
    auto brand = std::make_unique<BrandComponent> ("Brisquel");
    brand->setFonts (getPresetFont (3), getPresetFont (4));
    brand->setLogoSize (40, 26);
    grid.add (std::move (brand), { 460, y - 6, 240, 52 });
    y += 60;

    addCaption (grid, y, "Timeline bar over 0 to 100 s with an enabled loop from 20 s to 45 s");
    auto& timeline = grid.add (std::make_unique<TimelineBarComponent>(), { 24, y, 660, 24 });
    // The bar keeps a raw pointer to the handler. A plain local declared here, after the grid,
    // would be destroyed before the grid; a static one outlives it.
    static LoopingHandler handler;
    timeline.setRequestHandler (&handler);
    timeline.setVisibleRange (0.0, 100.0);
    timeline.setShowHours (false);
    // Over 660 pixels and 100 s the highlight runs from x = 132 to x = 297, and the ticks fall
    // every 15 s.
    timeline.setLoopRegion ({ true, true, 20.0, 45.0 });
    y += 44;

    addCaption (grid, y, "Toggle-edit row, text combo box with prefix, multi-text slider panel");
    grid.add (std::make_unique<ToggleEditComponent> (getColour (accent1)), { 24, y, 200, 36 }).getToggle().setButtonText ("De-ess");
    auto combo = TextComboBox::create (1, getPresetFont (2));
    // Item ids start at 1 because JUCE reserves 0 for no selection. The next line selects by
    // index, counted from 0, so it picks "Medium".
    combo->addItemList ({ "Soft", "Medium", "Hard" }, 1);
    combo->setSelectedItemIndex (1, juce::dontSendNotification);
    combo->prefix = "Mode: ";
    combo->setJustificationType (juce::Justification::centred);
    combo->setBackgroundVisible (true);
    grid.add (std::move (combo), { 250, y, 150, 36 });
    // Alignment 2 is neither left nor right, so the title and the sliders are centred.
    auto& panel = grid.add (std::make_unique<MultiTextSliderComponent> ("Attack / Release", getPresetFont (2), 2), { 430, y - 10, 250, 60 });
    for (double v : { 12.0, 80.0 })
    {
        auto slider = TextSlider::create (1);
        slider->setRange (0.0, 500.0, 1.0);
        slider->setValue (v, juce::dontSendNotification);
        slider->suffix = " ms";
        slider->suffixStyle = slider->prefixStyle;
        // Added last: the panel measures the slider on adding and again on value changes, so a
        // suffix set afterwards would not be counted until the next layout.
        panel.addSlider (slider);
    }
    y += 70;

    addCaption (grid, y, "Combo sliders: rotary on one parameter, rotary with a choice (dropdown arrow), text combo slider with a choice");
    {
        auto& single = grid.add (std::make_unique<RotaryComboSlider>(), { 24, y, 90, 90 });
        single.setAttachment (mainState, "gain", "Gain");
        auto& choice = grid.add (std::make_unique<RotaryComboSlider>(), { 130, y, 90, 90 });
        const juce::StringArray texts { "Fast\nAttack", "Slow\nAttack" };
        // The texts, the two ids and the entries of the choice parameter are in the same order, so
        // index 0 means fast in all three. The line break splits the text over two lines.
        choice.setAttachments ("which", &texts, &texts, { "fast", "slow" }, mainState);
        auto& text = grid.add (std::make_unique<TextComboSlider>(), { 250, y + 20, 160, 50 });
        text.setColour (juce::Slider::textBoxTextColourId, getColour (grey1));
        const juce::StringArray names { "Time Constant", "Release" };
        text.setAttachments ("which", &names, &names, { "fast", "slow" }, mainState);
        text.setFontHeights (18.0f, 13.0f, 2.0f);
    }
    y += 110;

    addCaption (grid, y, "Spinner, progress bar at 62 % with its status");
    auto& spinner = grid.add (std::make_unique<LoadingComponent>(), { 24, y, 36, 36 });
    spinner.colour = getColour (grey2);
    auto& progress = grid.add (std::make_unique<ProgressBarComponent>(), { 80, y - 6, 400, 48 });
    // The bar pulls its state through this callback, which fills both references. Fixed values
    // keep the picture the same on each run.
    progress.progressSource = [] (double& p, juce::String& status)
    {
        p = 0.62;
        status = "Analysing chunk 5 of 8";
    };
    progress.refresh();
    y += 60;

    addCaption (grid, y, "Agreement view in a 660 x 330 area");
    // The first piece is made a juce::String because two string literals cannot be added with +.
    auto& eula = grid.add (std::make_unique<EulaComponent> (juce::String ("By using this software you agree to the terms below.\n\n")
                                                             + "1. The software is provided as is.\n2. You may use it on any number of "
                                                               "machines you own.\n3. Analyses stay on your machine."),
                           { 24, y, 660, 330 });
    juce::ignoreUnused (eula);

    qv_test::GuiTestWindow window (grid, grid.getWidth(), grid.getHeight());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    const auto file = folder.getChildFile ("bars_and_views.png");
    window.snapshot (file);
    std::cout << file.getFullPathName() << "\n";
    // The temporary presets are removed once the picture has been taken; the grid and the preset
    // manager still exist at this point.
    presetFolder.deleteRecursively();
}
void renderSplitEditors (const juce::File& folder)
{
    // The processors and parameters outlive the widgets that listen to them.
    qv_dsp::FrequencySplitProcessor bands (10);
    qv_test::NullAudioProcessor host;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "sensitivity", 1 }, "Sensitivity",
                                                             juce::NormalisableRange<float> (0.0f, 100.0f, 1.0f), 60.0f,
                                                             juce::AudioParameterFloatAttributes().withLabel ("%")));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "release", 1 }, "Release",
                                                             juce::NormalisableRange<float> (5.0f, 500.0f, 1.0f), 80.0f,
                                                             juce::AudioParameterFloatAttributes().withLabel ("ms")));
    // The layout owns its parameters through unique pointers, so it cannot be copied and has to be
    // moved in.
    juce::AudioProcessorValueTreeState state (host, nullptr, "State", std::move (layout));
    qv_dsp::TransientSplitProcessor transients;
    DualEnvelopeAnalyzerProcessor levels;

    Grid grid;
    grid.setSize (900, 800);
    int y = 20;

    addCaption (grid, y, "Frequency split editor: three bands over pink-ish noise, the lowest selected with the split marker, the top one soloed", 860);
    // The first split makes bands 0 and 1; the second divides the upper one again, which gives
    // three bands with borders at 250 Hz and 2500 Hz.
    bands.splitBand (0, 250.0f);
    bands.splitBand (1, 2500.0f);
    auto& frequency = grid.add (std::make_unique<FrequencySplitComponent> (bands), { 24, y, 852, 280 });
    frequency.getRegion (2)->toggleSolo();
    auto& spectrum = frequency.getAnalyser();
    spectrum.stopAnalysis();
    juce::Random random (3);
    float lowPassed = 0.0f;
    for (int i = 0; i <= FrequencyAnalyzerComponent::fftSize; ++i)
    {
        // A one-pole low-pass: the value moves 5 % of the way towards each new random sample,
        // which favours the low frequencies. The sum below adds a little unfiltered noise so that
        // the top is not empty.
        lowPassed += 0.05f * ((random.nextFloat() * 2.0f - 1.0f) - lowPassed);
        spectrum.pushSample (0.6f * lowPassed + 0.01f * (random.nextFloat() * 2.0f - 1.0f));
    }
    spectrum.computeBands();
    y += 300;

    addCaption (grid, y, "Transient split editor: transient and sustain regions with their histories, sustain muted", 860);
    // Index 1 is the sustain part, shown muted in the picture.
    transients.setMuted (1, true);
    auto& transient = grid.add (std::make_unique<TransientSplitComponent> (state, "sensitivity", "release", transients),
                                { 24, y, 852, 240 });

    y += 260;

    addCaption (grid, y, "Level histories from audio-side processors: input over output (dual), and as two lines (neutral)", 860);
    auto& dual = grid.add (std::make_unique<DualEnvelopeAnalyzerComponent>(), { 24, y, 414, 130 });
    auto& neutral = grid.add (std::make_unique<DEACNeutral>(), { 462, y, 414, 130 });
    // Both views read the same processor, so one set of blocks fills the two pictures.
    dual.setProcessor (&levels);
    neutral.setProcessor (&levels);
    levels.prepare ({ 48000.0, 512, 1 });
    levels.setScale (24.0f); // 20 s across
    {
        std::vector<float> in (512), out (512);
        // 1800 blocks of 512 samples at 48000 Hz are 19.2 s, nearly the whole width of the
        // histories.
        for (int b = 0; b < 1800; ++b)
        {
            // Stretches of 120 blocks, 1.28 s each, repeat in threes: two with a level swinging
            // between 0.1 and 0.9, then one almost silent at 0.01.
            const float phrase = (b / 120) % 3 == 2 ? 0.01f : 0.5f + 0.4f * std::sin ((float) b / 9.0f);
            for (size_t i = 0; i < in.size(); ++i)
            {
                in[i] = phrase * (random.nextFloat() * 2.0f - 1.0f);
                // A soft curve that narrows the level range, so that output and input differ
                // visibly: 0.9 becomes about 0.49, while 0.01 rises to about 0.029.
                out[i] = 0.6f * in[i] / (0.2f + std::abs (in[i]));
            }
            const float* inChannels[] = { in.data() };
            const float* outChannels[] = { out.data() };
            levels.pushBlocks (juce::dsp::AudioBlock<const float> (inChannels, 1, in.size()),
                               juce::dsp::AudioBlock<const float> (outChannels, 1, out.size()));
        }
    }
    dual.drawNewValues();
    neutral.drawNewValues();

    qv_test::GuiTestWindow window (grid, grid.getWidth(), grid.getHeight());
    transient.visibilityChanged();
    std::vector<float> hits (512), rest (512);
    for (int b = 0; b < 400; ++b)
    {
        // A burst covers the first 3 of every 40 blocks, 32 ms out of about 427 ms. The sustain
        // part below swings slowly between 0.1 and 0.6, so the two histories look different.
        const float burst = (b % 40) < 3 ? 0.9f : 0.02f;
        const float body = 0.35f + 0.25f * std::sin ((float) b / 25.0f);
        for (size_t i = 0; i < hits.size(); ++i)
        {
            hits[i] = burst * (random.nextFloat() * 2.0f - 1.0f);
            rest[i] = body * (random.nextFloat() * 2.0f - 1.0f);
        }
        const float* hitChannels[] = { hits.data() };
        const float* restChannels[] = { rest.data() };
        // Both blocks have the same length and come from buffers that are refilled on each pass.
        transient.pushBlocks (juce::dsp::AudioBlock<const float> (hitChannels, 1, hits.size()),
                              juce::dsp::AudioBlock<const float> (restChannels, 1, rest.size()), 48000.0);
    }
    auto& lowest = *frequency.getRegion (0);
    // The pointer is put in the middle of the lowest band, at y = 150, so that the region reacts
    // as it does under a real mouse and the split marker shows.
    window.moveMouse (frequency, lowest.getBounds().getCentre().withY (150)); // selected from the start
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400); // fills fade in, curves settle
    const auto file = folder.getChildFile ("split_editors.png");
    window.snapshot (file);
    std::cout << file.getFullPathName() << "\n";
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: qv_gui_gallery <output folder>\n";
        return 1;
    }
    // The display has to be ready before JUCE starts up on the next line and connects to it.
    qv_test::prepareVirtualDisplay();
    // JUCE's message system lives as long as this object, so the windows and components below must
    // be gone before main() returns; they are local to the render functions.
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::LookAndFeel::setDefaultLookAndFeel (&QuorvaneLookAndFeel::getDefault());

    // getChildFile() resolves a relative argument against the working directory and takes an
    // absolute path as it is.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    // An existing folder counts as success, so the gallery can be run again into the same place.
    if (! folder.createDirectory())
    {
        std::cerr << "qv_gui_gallery: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    renderPopups (folder);
    renderButtons (folder);
    renderSearchAndFiles (folder);
    renderLookAndFeel (folder);
    renderIcons (folder);
    renderSliders (folder);
    renderBarsAndViews (folder);
    renderSplitEditors (folder);

    // Cleared before JUCE shuts down at the end of main(), so it is not left holding a pointer to
    // this look-and-feel.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    return 0;
}
