// Edit buttons: glyph kinds, glyph counts, defaults and copying.
#include <gtest/gtest.h>
#include <QImage>

#include "client/controls/classctrls.h"

// The button accepts a glyph kind only after its style is set to the glyph style, and the test
// expects two change notices for the style and kind settings together.
TEST(TEditButton, GlyphKindLoadsOnlyOnGlyphStyle) {
    TEditButton button;
    int changes = 0;
    button.onChanged = [&] { ++changes; };

    button.set_GlyphKind(TGlyphKind::gkSave);  // drop-down style: ignored
    EXPECT_EQ(button._GlyphKind(), TGlyphKind::gkCustom);
    EXPECT_TRUE(button._Glyph().isNull());
    EXPECT_EQ(changes, 0);

    button.set_Style(TEditButtonStyle::ebsGlyph);
    button.set_GlyphKind(TGlyphKind::gkSave);
    EXPECT_EQ(button._GlyphKind(), TGlyphKind::gkSave);
    EXPECT_STREQ(GlyphResourceName(TGlyphKind::gkSave), "disketace");
    ASSERT_FALSE(button._Glyph().isNull());
    EXPECT_EQ(button._Glyph().size(), QSize(13, 13));
    // The mixed-case name lookup is expected to give the same image as the kind's lower-case
    // resource name.
    EXPECT_EQ(button._Glyph().toImage(), GlyphBitmapByName("DisketAce").toImage());
    EXPECT_NE(button._Glyph().toImage(), GlyphBitmap(TGlyphKind::gkSearch).toImage());
    EXPECT_EQ(changes, 2);

    // Going back to the custom kind empties the glyph, and an unknown name gives an empty bitmap.
    button.set_GlyphKind(TGlyphKind::gkCustom);
    EXPECT_TRUE(button._Glyph().isNull());
    EXPECT_TRUE(GlyphBitmapByName("nosuchglyph").isNull());
}

TEST(TEditButton, EveryKindHasItsOwnGlyph) {
    // Kinds 1 to 17 are cast from plain integers, and each is compared with every lower kind, so
    // each pair is checked once: 17 × 16 / 2 = 136 comparisons.
    for (int kind = 1; kind <= 17; ++kind) {
        const QImage glyph = GlyphBitmap(static_cast<TGlyphKind>(kind)).toImage();
        EXPECT_EQ(glyph.size(), QSize(13, 13)) << kind;
        for (int other = 1; other < kind; ++other)
            EXPECT_NE(glyph, GlyphBitmap(static_cast<TGlyphKind>(other)).toImage()) << kind << " vs " << other;
    }
}

TEST(TEditButton, NumGlyphsStaysWithinOneToFour) {
    TEditButton button;
    // Each pair is a given value and the value kept: below 1 becomes 1 and above 4 becomes 4, so 7
    // is kept as 4.
    const std::pair<int, int> cases[] = {{0, 1}, {-3, 1}, {2, 2}, {4, 4}, {7, 4}};
    for (const auto& [given, kept] : cases) {
        button.set_NumGlyphs(given);
        EXPECT_EQ(button._NumGlyphs(), kept) << given;
    }
}

TEST(TEditButton, DefaultsAndAssign) {
    TEditButton plain;
    EXPECT_FALSE(plain._Visible());
    EXPECT_TRUE(plain._Enable());
    EXPECT_EQ(plain._ShortCut(), 0);
    EXPECT_EQ(plain._Style(), TEditButtonStyle::ebsDropDown);
    TVisibleEditButton visible;
    EXPECT_TRUE(visible._Visible());
    EXPECT_EQ(visible._ShortCut(), 32808);  // Alt+Down

    TEditButton source;
    source.set_Style(TEditButtonStyle::ebsGlyph);
    source.set_GlyphKind(TGlyphKind::gkHelp);
    source.set_Cursor(5);
    source.set_Hint("帮助");
    source.set_Width(18);
    TEditButton copy;
    // The copy ends with the source's glyph image while its own kind stays custom, so the image
    // itself travels with Assign.
    copy.Assign(source);
    EXPECT_EQ(copy._Style(), TEditButtonStyle::ebsGlyph);
    EXPECT_EQ(copy._Hint(), "帮助");
    EXPECT_EQ(copy._Width(), 18);
    EXPECT_EQ(copy._Glyph().toImage(), source._Glyph().toImage());
    EXPECT_EQ(copy._GlyphKind(), TGlyphKind::gkCustom);  // kind and cursor are not copied
    EXPECT_EQ(copy._Cursor(), 0);
}
