// Fonts of the text object against a scripted installed-font list: recovery of missing fonts on
// load, the fonts packed with a project, the font size steps of Ctrl+[ and Ctrl+], and the
// toolbar's font family and size.

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "platform/win/Text.h"
#include "storage/keyed/StorageWriter.h"

#include "base/appparams/AppParameters.h"
#include "base/fonts/FontFamilyDesc.h"
#include "model/objectbase/StoreContext.h"
#include "model/project/ProjectContexts.h"
#include "objects/richtext/RichTextTestSupport.h"
#include "objects/text/AdvTextObject.h"
#include "objects/text/TextTestFonts.h"

namespace {

using richtext::test::SetUpText;
using richtext::test::TestFontOf;

using textobj::test::InstalledFonts;

// The tests give characters fonts built here, run one font operation of the text object and read
// the outcome back through the characters' font keys. A character stores only a key, baseFontKey,
// which GetFont turns into a LOGFONTW, so two characters can be checked for different fonts. Each
// test creates its InstalledFonts first and keeps it alive throughout, because face lookups and
// width calculations depend on that list. Recovery and saving also report to a project context,
// whose lists are checked as well.
LOGFONTW Font(const char16_t* face, LONG height, LONG width = 0) {
    LOGFONTW f = TestFontOf(face, height);
    f.lfWidth = width;
    return f;
}

TEST(TextObjectFonts, RecoveryListsMissingFacesOnce) {
    InstalledFonts fonts;
    // Another letter case of an installed face: nothing replaced, nothing listed.
    {
        CAdvTextObject object;
        SetUpText(object, u"abc", Font(u"serif face", -40), richtext::typeParagraph{}, 300, 100);
        qc::project::ProjectLoadContext context;
        object.RecoverFont(false, &context);
        EXPECT_TRUE(context.missingFonts.empty());
        EXPECT_TRUE(context.waitingTextObjects.empty());
        EXPECT_EQ(richtext::FaceNameOf(object.GetFont(object.CharAt(0).baseFontKey)),
                  u"serif face");
    }
    // A missing face: one entry however many characters use it, the object waits once.
    CAdvTextObject object;
    // The width of 30 is given explicitly because it enters both the font's hash and the width
    // scale worked out by the forced recovery.
    SetUpText(object, u"abc", Font(u"Gone Face", -40, 30), richtext::typeParagraph{}, 300, 100);
    qc::project::ProjectLoadContext context;
    object.RecoverFont(false, &context);
    // The second run with the same context must add neither another font entry nor another waiting
    // object.
    object.RecoverFont(false, &context);
    ASSERT_EQ(context.missingFonts.size(), 1u);
    EXPECT_EQ(context.missingFonts[0].name, "Gone Face");
    // The id is the hash of the whole LOGFONTW, so the expected font has to repeat height and
    // width, not just the face name.
    EXPECT_EQ(std::uint64_t(context.missingFonts[0].id), HashLogFont(Font(u"Gone Face", -40, 30)));
    EXPECT_EQ(context.waitingTextObjects.size(), 1u);

    // Forced: the installed stand-in, with the width scale keeping the visible width.
    object.RecoverFont(true, &context);
    const LOGFONTW now = object.GetFont(object.CharAt(1).baseFontKey);
    EXPECT_EQ(richtext::FaceNameOf(now), u"Sans Face");
    EXPECT_EQ(now.lfHeight, -40);
    EXPECT_EQ(now.lfWidth, 20) << "round(40 x 0.5)";
    EXPECT_FLOAT_EQ(object.CharAt(1).widthScale, 1.5f) << "old width 30 / new width 20";
}

TEST(TextObjectFonts, HugeHeightsAndKeysWithoutFonts) {
    InstalledFonts fonts;
    CAdvTextObject object;
    SetUpText(object, u"ab", Font(u"Sans Face", -20000), richtext::typeParagraph{}, 300, 100);
    // The key is written directly instead of coming from AddFont, so no font stands behind it.
    object.CharAt(1).baseFontKey = 12345; // no such font
    // A null context is allowed here. The height of -20000 is reset to 0 even though recovery is
    // not forced.
    object.RecoverFont(false, nullptr);
    EXPECT_EQ(object.GetFont(object.CharAt(0).baseFontKey).lfHeight, 0);
    EXPECT_EQ(object.CharAt(1).baseFontKey, 12345u) << "logged and left alone";
}

TEST(TextObjectFonts, FontSizeStepsOfTheEditingKeys) {
    InstalledFonts fonts;
    CAdvTextObject object;
    SetUpText(object, u"ab cd", Font(u"Sans Face", -40), richtext::typeParagraph{}, 300, 100);
    object.BeginTextEditing();
    object.MoveCaret(0, 1, false); // inside "ab"
    // With a caret and no selection, the step applies to the whole word around it: characters 0
    // and 1 go from -40 to -39, while "c" at index 3 keeps -40.
    object.DecreaseFontSize();
    EXPECT_EQ(object.GetFont(object.CharAt(0).baseFontKey).lfHeight, -39);
    EXPECT_EQ(object.GetFont(object.CharAt(1).baseFontKey).lfHeight, -39);
    EXPECT_EQ(object.GetFont(object.CharAt(3).baseFontKey).lfHeight, -40);
    EXPECT_EQ(object.GetFont(object.CharAt(0).baseFontKey).lfWidth, 20) << "round(39 x 0.5)";

    CAdvTextObject spaces;
    SetUpText(spaces, u"ab  cd", Font(u"Sans Face", -40), richtext::typeParagraph{}, 300, 100);
    spaces.BeginTextEditing();
    // Index 3 lies between the two spaces, where no word touches the caret. No character changes
    // then; only the current font key takes the smaller size.
    spaces.MoveCaret(0, 3, false); // between the spaces
    spaces.DecreaseFontSize();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(spaces.GetFont(spaces.CharAt(i).baseFontKey).lfHeight, -40) << i;
    EXPECT_EQ(spaces.GetFont(spaces.m_curBaseFontKey).lfHeight, -39);
}

TEST(TextObjectFonts, ToolbarFamilyAndSize) {
    InstalledFonts fonts;
    CAdvTextObject object;
    SetUpText(object, u"ab", Font(u"Sans Face", -40), richtext::typeParagraph{}, 300, 100);
    object.SetBold(1, 1, false);
    // The second character gets a bold, underlined font of the same family. The family query
    // therefore reports one common value, while the face query reports a mixture.
    object.CharAt(1).baseFontKey = object.AddFont([] {
        LOGFONTW f = Font(u"Sans Face", -40);
        f.lfWeight = 700;
        f.lfUnderline = 1;
        return f;
    }());
    bool mixed = false;
    const qc::fonts::CFontFamily* family = object.GetSelectionFontFamily(mixed);
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(family->m_Name, "Sans Face");
    EXPECT_FALSE(mixed);
    object.GetSelectionFontFace(family, mixed);
    EXPECT_TRUE(mixed) << "regular and bold";

    // The pointer is borrowed from the installed list, so it is valid only as long as the fixture
    // lives.
    const qc::fonts::CFontFamily* serif = nullptr;
    for (const auto& f : fonts.list.Families())
        if (f->m_Name == "Serif Face")
            serif = f.get();
    ASSERT_NE(serif, nullptr);
    object.SetSelectionFontFamily(serif);
    const LOGFONTW second = object.GetFont(object.CharAt(1).baseFontKey);
    EXPECT_EQ(richtext::FaceNameOf(second), u"Serif Face");
    EXPECT_EQ(second.lfUnderline, 1) << "underline lives in the font and stays";
    EXPECT_EQ(second.lfHeight, -40);

    object.SetSelectionFontSize(-60);
    EXPECT_EQ(object.GetFont(object.CharAt(0).baseFontKey).lfHeight, -60);
    // The face query above left mixed at true, so a false value here shows that the size query
    // writes the flag itself.
    EXPECT_EQ(object.GetSelectionFontSize(mixed), -60);
    EXPECT_FALSE(mixed);
}

TEST(TextObjectFonts, PackedFontsFollowTheSetting) {
    InstalledFonts fonts;
    CAdvTextObject object;
    SetUpText(object, u"abc", Font(u"Sans Face", -40), richtext::typeParagraph{}, 300, 100);
    // A second font on the last character makes two fonts in use, which is the count expected when
    // packing is on.
    object.CharAt(2).baseFontKey = object.AddFont(Font(u"Serif Face", -30));
    std::int32_t pack = 0;
    // The table stores the address of pack, so changing the variable switches the setting without
    // installing the table again. The empty entry ends the table.
    const qc::base::AppParameterEntry table[] = {{qc::base::kAppParamBool, "PackFonts", &pack}, {}};
    qc::base::SetAppParameterTable(table);
    for (int on : {0, 1}) {
        pack = on;
        // New contexts for each round keep the fonts counted in one from adding to the other.
        qc::project::ProjectSaveContext project;
        CSaveContext save;
        save.Project = &project;
        CStorageWriter root = CStorageWriter::CreateFileStorage(
            (qc::test::TestRoot() / "fonts.obj").string(), false, false);
        CStorageWriter sub = root.CreateStorage("O");
        object.Save(sub, &save);
        EXPECT_EQ(project.usedFonts.size(), on ? 2u : 0u) << on;
        if (on) {
            EXPECT_EQ(std::uint64_t(project.usedFonts[1].id),
                      HashLogFont(Font(u"Serif Face", -30)));
        }
    }
    // The table and pack are locals, so the global setting must let go of them before they leave
    // scope.
    qc::base::SetAppParameterTable(nullptr);
}

} // namespace
