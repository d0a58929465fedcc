/*
 * Checks how the look draws text field outlines and popup menu shadows, using real components in a
 * test window. The field test changes a field's focus or read-only state, then has outlineAt draw
 * just the outline into a blank image and compares single pixels. The menu test counts the
 * parent's children while the menu window exists and after it is gone.
 */
#include <Brisquel/ui/theme/LookAndFeel.h>
#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/ThemeFonts.h>

#include <gmock/gmock.h>
#include <support/GuiTestWindow.h>

using bq2::theme::Palette;

namespace
{
/** Two text fields on the editor backdrop, in the product look. */
struct Fields : juce::Component
{
    Fields()
    {
        // Set on the parent only; both fields inherit it.
        setLookAndFeel (&laf);
        for (auto* field : { &name, &path })
        {
            addAndMakeVisible (*field);
            field->setFont (bq2::theme::font (12.0f, 400));
            field->setIndents (8, 8);
            field->setTextToShowWhenEmpty ("Preset name", Palette::textFaint);
        }
        // Set after the font, because a TextEditor applies setFont to text inserted later.
        path.setText ("ch01_intro_processed.wav");
        setSize (260, 100);
        name.setBounds (20, 16, 220, 30);
        path.setBounds (20, 56, 220, 30);
    }
    // laf is a member and is destroyed before the Component base, so the base must let go of it
    // first.
    ~Fields() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override { bq2::theme::paintEditorBackground (g, *this); }

    // Draws the outline for the field's present state. The image starts transparent, so alpha 0
    // means that nothing was drawn at that point, which is in the field's own coordinates.
    juce::Colour outlineAt (juce::TextEditor& field, juce::Point<int> point)
    {
        juce::Image image (juce::Image::ARGB, field.getWidth(), field.getHeight(), true);
        juce::Graphics g (image);
        laf.drawTextEditorOutline (g, field.getWidth(), field.getHeight(), field);
        return image.getPixelAt (point.x, point.y);
    }

    // Declared before the fields so that it outlives them.
    bq2::theme::LookAndFeel laf;
    juce::TextEditor name, path;
};
} // namespace

TEST (ThemeTextFields, aFocusedEditableFieldShowsTheFocusRingAndAReadOnlyOneKeepsItsThinOutline)
{
    // The samples lie at x 110, half the fields' 220 px width, where the top edge is straight and
    // no corner interferes.
    Fields fields;
    qv_test::GuiTestWindow window (fields, fields.getWidth(), fields.getHeight());

    // Resting: a 1 px outline in the control line colour, nothing further in.
    EXPECT_EQ (fields.outlineAt (fields.name, { 110, 0 }), Palette::lineControl);
    EXPECT_EQ (fields.outlineAt (fields.name, { 110, 2 }).getAlpha(), 0);

    // Focused: the 2 px ring, drawn along the line one pixel in.
    ASSERT_TRUE (window.focus (fields.name));
    // A 2 px line centred on y = 1 covers rows 0 and 1 and leaves row 2 empty.
    for (const int y : { 0, 1 })
    {
        const auto pixel = fields.outlineAt (fields.name, { 110, y });
        // ARGB images store colours multiplied by alpha, so a translucent colour can come back
        // slightly rounded.
        EXPECT_NEAR (pixel.getAlpha(), Palette::focusRing.getAlpha(), 2) << y;
        EXPECT_NEAR (pixel.getRed(), Palette::focusRing.getRed(), 2) << y;
    }
    EXPECT_EQ (fields.outlineAt (fields.name, { 110, 2 }).getAlpha(), 0);
    EXPECT_EQ (fields.outlineAt (fields.path, { 110, 0 }), Palette::lineControl) << "the other field stays at rest";
    window.snapshot (qv_test::getScreenshotFolder ("bq_ui_theme").getChildFile ("text_fields_focused.png"));

    // The field took the focus before, and nothing here moves it away, so this shows that
    // read-only outweighs focus.
    fields.name.setReadOnly (true);
    EXPECT_EQ (fields.outlineAt (fields.name, { 110, 0 }), Palette::lineControl);
    EXPECT_EQ (fields.outlineAt (fields.name, { 110, 2 }).getAlpha(), 0);
}


TEST (ThemePopupMenus, aMenuWindowGetsADropShadowThatGoesWithTheWindow)
{
    bq2::theme::LookAndFeel laf;
    juce::Component parent;
    parent.setSize (400, 300);
    qv_test::GuiTestWindow window (parent, 400, 300);
    {
        juce::Component menuWindow;
        // Added hidden, so the shadow is attached before the window first shows.
        parent.addChildComponent (menuWindow);
        menuWindow.setBounds (100, 100, 160, 120);
        laf.preparePopupMenuWindow (menuWindow);
        menuWindow.setVisible (true);
        // A count of 1 would be the menu window alone.
        EXPECT_GT (parent.getNumChildComponents(), 1) << "the shadow's pieces sit beside the window";
    }
    EXPECT_EQ (parent.getNumChildComponents(), 0) << "and go with it";
}
