/*
 * Checks the loading of curves presets and the round trip of the timeline colours against small
 * files written into the program and user folders of the shared fixture. The curves test relies on
 * the order in which the folders are read, and the colours test runs load, change, save and load
 * again on a live entry of the object-kind table.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TestEnvironment.h"
#include "base/objectkinds/ObjectKinds.h"
#include "settings/appsettings/TemplateSetsFixture.h"

namespace qc::settings {
namespace {

namespace fs = std::filesystem;
using qc::test::WriteFileBytes;

// Format 4, five curves of two points each (0,0)-(255,255).
std::string Acv() {
    // Built from a list of bytes, because a string literal would end at the first zero.
    std::string bytes{0, 4, 0, 5};
    for (int curve = 0; curve < 5; ++curve)
        bytes += std::string{0, 2, 0, 0, 0, 0, 0, char(0xFF), 0, char(0xFF)};
    return bytes;
}

using CurvesAndColors = test::TemplateSetsFixture;

// Also covers a program folder without YUV curves: only the user's YUV preset is then listed.
TEST_F(CurvesAndColors, UserCurvesFollowBuiltInOnesOfTheSameName) {
    fs::create_directories(program / "Templates/Curves/RGB");
    fs::create_directories(user / "Curves/RGB");
    fs::create_directories(user / "Curves/YUV");
    WriteFileBytes(program / "Templates/Curves/RGB/Contrast.acv", Acv());
    WriteFileBytes(user / "Curves/RGB/Contrast.acv", Acv());
    // Nine bytes are the 4-byte header and 5 of the first curve's 10 bytes, so the file breaks off
    // inside its first point and must be skipped. That leaves two RGB presets, not three.
    WriteFileBytes(user / "Curves/RGB/Broken.acv", Acv().substr(0, 9));
    WriteFileBytes(user / "Curves/YUV/Soft.acv", Acv());
    ASSERT_TRUE(settings->LoadCurvesTemplates());
    ASSERT_EQ(settings->m_RGBCurvesTemplates.size(), 2u);
    EXPECT_EQ(settings->m_RGBCurvesTemplates[0].name, "Contrast");
    EXPECT_EQ(settings->m_RGBCurvesTemplates[0].builtIn, 1);
    EXPECT_EQ(settings->m_RGBCurvesTemplates[1].name, "Contrast");
    EXPECT_EQ(settings->m_RGBCurvesTemplates[1].builtIn, 0);
    EXPECT_EQ(settings->m_RGBCurvesTemplates[1].path, (user / "Curves/RGB/Contrast.acv").string());
    EXPECT_EQ(settings->m_RGBCurvesTemplates[1].curves[0].size(), 2u);
    ASSERT_EQ(settings->m_YUVCurvesTemplates.size(), 1u);
    EXPECT_EQ(settings->m_YUVCurvesTemplates[0].builtIn, 0);
}

TEST_F(CurvesAndColors, ProgramColoursServeAsDefaultsAndCurrentWithoutAUserFile) {
    // This points into the table the program itself uses, so the entry is copied here and put back
    // at the end.
    base::ObjectKindInfo* kind = base::GetObjectKinds().at(0);
    const auto saved = *kind;
    fs::create_directories(program / "Settings");
    const std::string colours =
        R"(<Colors><bag n="Color" f="33"><v n="ClassID" t="i32">)" + std::to_string(kind->ClassID) +
        R"(</v><v n="Color1" t="u32">123</v><v n="Color2" t="u32">456</v></bag></Colors>)";
    WriteFileBytes(program / "Settings/colors.xml", colours);
    settings->SetUserColorsPath((user / "colors.xml").string());
    // There is no user file yet, so the one program file has to supply both the default and the
    // current colours.
    EXPECT_EQ(settings->LoadTimelineColors(), 1);
    EXPECT_EQ(kind->DefaultColor1, 123u);
    EXPECT_EQ(kind->Color1, 123u);
    EXPECT_EQ(kind->Color2, 456u);

    // A user file, written at exit, is read back as the current colours at the next start.
    kind->Color1 = 777;
    fs::create_directories(user);
    EXPECT_EQ(settings->SaveTimelineColors(), 1);
    // Cleared so that 777 can come only from the saved file.
    kind->Color1 = 0;
    EXPECT_EQ(settings->LoadTimelineColors(), 1);
    EXPECT_EQ(kind->Color1, 777u);
    // The default still comes from the program's file; the user's 777 must not replace it.
    EXPECT_EQ(kind->DefaultColor1, 123u);
    *kind = saved;
}

} // namespace
} // namespace qc::settings
