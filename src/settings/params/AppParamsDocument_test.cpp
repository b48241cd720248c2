/*
 * Checks the parameter document end to end: set values, save, disturb both document and variables,
 * load, compare. The variables belong to one shared parameter object, so the order of assignments,
 * resets and saves decides what each expectation proves.
 */
#include "settings/params/AppParamsDocument.h"

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "base/objectkinds/ObjectKinds.h"
#include "platform/media/core/PropertyBag.h"
#include "settings/params/AppParams.h"

using namespace qc;

namespace {

TEST(AppParamsDocumentTest, DocumentRoundTripWithoutSecrets) {
    auto& p = settings::GetAppParams();
    base::ResetAppParameters();
    p.MarkerSize = 11;
    p.GridColor = 0x12345678u;
    p.ShowGrid = 1;
    p.UsedSkin = "Dark";
    p.MaxTransition = 2.5;
    p.LastUpdate2 = 99;
    p.ProxyPassword = "secret";
    p.RunningCounter = 7;
    // A kind as a class's registration records it.
    constexpr std::int32_t kKind = 9033;
    // Registers a kind so that the colour list has at least one entry to count and the final reset
    // has a colour to restore.
    ASSERT_TRUE(base::RegisterObjectKind(
        kKind, {.flags = 0x1, .name = "Clip", .color1 = 0xE4A88A, .order = kKind}));
    auto doc = media::CreatePropertyBag();
    settings::SaveParametersToStorage(*doc);
    EXPECT_FALSE(doc->Exists("ProxyPassword"));
    EXPECT_FALSE(doc->Exists("RunningCounter"));
    media::Value shown;
    ASSERT_GE(doc->Get("ShowGrid", 0, shown), 0);
    EXPECT_EQ(shown.Type(), media::ValueType::Bool);
    media::Ref<media::IPropertyBag> colors;
    ASSERT_GE(doc->GetChild("Colors", 0, media::kChildElement, colors), 0);
    EXPECT_EQ(colors->GetCount("Color"), base::GetObjectKindCount()); // one per object kind

    const std::string path = (qc::test::TestRoot() / "a.settings").string();
    ASSERT_GE(doc->SaveToFile(path), 0);
    // Back to defaults after saving, so that MarkerSize 11, for example, can only come from the
    // file; the default is 8.
    base::ResetAppParameters();
    p.ProxyPassword = "kept";
    doc->Remove("UsedSkin", -1);
    ASSERT_GE(doc->SaveToFile(path), 0);
    // Non-empty before the load, so the empty text expected below shows that loading cleared it.
    p.UsedSkin = "gone when absent";
    // Differs from the default of 1, so finding 0 afterwards shows that loading neither reset the
    // number nor read one.
    p.TimeFormat = 0;
    doc->Remove("TimeFormat", -1);
    // This last save overwrites the earlier ones; the loaded file lacks both removed values.
    ASSERT_GE(doc->SaveToFile(path), 0);
    ASSERT_TRUE(settings::LoadParametersFromXML(path));
    EXPECT_EQ(p.MarkerSize, 11);
    EXPECT_EQ(p.GridColor, 0x12345678u);
    EXPECT_EQ(p.ShowGrid, 1);
    EXPECT_EQ(p.MaxTransition, 2.5);
    EXPECT_EQ(p.LastUpdate2, 99u);
    EXPECT_EQ(p.UsedSkin, "");  // a text the document lacks becomes empty
    EXPECT_EQ(p.TimeFormat, 0); // a number the document lacks is left alone
    EXPECT_EQ(p.ProxyPassword, "kept");
    // Still 7 because the reset skips this counter and the document never carries it.
    EXPECT_EQ(p.RunningCounter, 7);
    EXPECT_FALSE(settings::LoadParametersFromXML((qc::test::TestRoot() / "none.xml").string()));

    // Resetting restores the kinds' colours as well.
    base::FindObjectKind(kKind)->Color1 = 1;
    settings::ResetAppParameters();
    EXPECT_EQ(base::FindObjectKind(kKind)->Color1, base::FindObjectKind(kKind)->DefaultColor1);
}

} // namespace
