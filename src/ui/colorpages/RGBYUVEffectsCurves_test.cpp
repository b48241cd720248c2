// The RGB/YUV curves page on the headless backend with a real RGB correction effect.
#include "ui/colorpages/RGBYUVEffectsCurves.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestEnvironment.h"
#include "base/lut/LutFiles.h"
#include "effects/color/ToneEffects.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/ParameterComplexLong.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/headless/Harness.h"
#include "ui/colorpages/ColorPagesTestSupport.h"
#include "ui/splineeditor/SplineEditorTestSupport.h"

namespace qc::ui {
namespace {

// The fixture attaches a page to a new effect whose curve set starts empty, so a test begins on
// the page's default curves with "None" in the combo. The page keeps a raw pointer to the template
// list, which is why the list is declared before it and destroyed after it.
class CurvesPage : public ::testing::Test {
protected:
    void SetUp() override {
        effect = new CRGBCorrectionEffect();
        container.AddTop(effect);
        ASSERT_TRUE(panel.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                   RECT{0, 0, 600, 600}, nullptr, 0));
        // Must be set before SetObject: without this flag the page refuses a correction effect and
        // stays detached, as the CorrectionEffects test shows with a second page.
        page.m_bAcceptCorrectionEffects = true;
        page.SetCurveMode(0, &templates);
        ASSERT_TRUE(page.Create(IDD_RGBYUV_CURVES, &panel));
        page.ShowWindow(wk::SW_SHOW);
        page.SetObject(effect, &effect->Curves());
        // Stands in for the message boxes, so a test runs without a modal window. A message is
        // recorded as its id, followed by a space and the file name if there is one, and a
        // question gets the fixture's answer.
        page.m_ShowMessage = [this](UINT id, DWORD, const std::string& name) -> INT_PTR {
            messages.push_back(std::to_string(id) + (name.empty() ? "" : " " + name));
            return answer;
        };
    }
    void TearDown() override { page.SetObject(nullptr, nullptr); }
    // Null while the effect has no master curve of its own, that is, as long as the page works on
    // its defaults. Look it up again after each operation, since a removal can drop the curve.
    CParameterComplexLong* Master() {
        return dynamic_cast<CParameterComplexLong*>(effect->Curves().GetCurve(0));
    }
    std::string ComboText() {
        return page.TemplateCombo().GetLBText(page.TemplateCombo().GetCurSel());
    }

    wk::test::Harness h;
    splinetest::CountingContainer container;
    CRGBCorrectionEffect* effect = nullptr;
    pagetest::Panel panel;
    CRGBYUVEffectsCurves::Templates templates;
    CRGBYUVEffectsCurves page;
    std::vector<std::string> messages;
    INT_PTR answer = wk::IDYES;
};

TEST_F(CurvesPage, FirstPointMovesTheDefaultsIntoTheEffectWithOneUndoStep) {
    EXPECT_TRUE(page.DefaultsInUse());
    EXPECT_EQ(ComboText(), "None");
    EXPECT_EQ(effect->Curves().GetCurve(0), nullptr);
    // Both coordinates are rounded to whole steps: 0.5 * 255 = 127.5 becomes input 128, and 190.4
    // becomes 190. The count of 3 is the identity's two end points plus this one.
    page.InsertPointAt(0.5, 190.4);
    ASSERT_NE(Master(), nullptr);
    EXPECT_FALSE(page.DefaultsInUse());
    ASSERT_EQ(Master()->GetKeyPointCount(), 3);
    EXPECT_DOUBLE_EQ(Master()->GetKeyPoint(1)->m_Position, 128 / 255.0);
    EXPECT_EQ(Master()->GetKeyPoint(1)->m_Value, 190);
    ASSERT_EQ(container.snapshots.size(), 1u);
    EXPECT_EQ(container.snapshots[0], "Undo Add color point");
    EXPECT_EQ(ComboText(), "Custom");
    // The editor must be rebound when the defaults move into the effect, or further edits would go
    // to a curve that the effect does not own.
    EXPECT_EQ(page.Editor().m_pActiveParameter, Master());
}

TEST_F(CurvesPage, InStopsAtTheNeighboursInputAndOutWritesTheValue) {
    page.InsertPointAt(0.5, 100);
    // 0.25 * 255 = 63.75 rounds to input 64, so this point sorts before the one at 128 and takes
    // index 1, which the test then selects.
    page.InsertPointAt(0.25, 60);
    ASSERT_EQ(Master()->GetKeyPointCount(), 4);
    page.Editor().SelectPoint(1);
    page.OnPointSelected();
    container.snapshots.clear();
    page.InEdit().SetPos(200); // past the neighbour at 128: stops there (equal accepted)
    page.ApplyEdits();
    EXPECT_DOUBLE_EQ(Master()->GetKeyPoint(1)->m_Position, 128 / 255.0);
    EXPECT_EQ(page.InEdit().GetPos(), 128);
    page.OutEdit().SetPos(77);
    page.ApplyEdits();
    EXPECT_EQ(Master()->GetKeyPoint(1)->m_Value, 77);
    // ApplyEdits ran twice with one field changed between the runs, so there are two steps, and
    // their captions name the field. The steps of the two insertions were cleared before.
    EXPECT_EQ(container.snapshots, (std::vector<std::string>{"Undo change color In value",
                                                             "Undo change color Out value"}));
}

TEST_F(CurvesPage, OccupiedInputsAndEndPointsAreRefusedWithTheirMessages) {
    page.InsertPointAt(0.5, 100);
    container.snapshots.clear();
    page.OnDoubleClick(-1, 128.2 / 255, 30); // rounds to the point's input
    EXPECT_EQ(Master()->GetKeyPointCount(), 3);
    page.Editor().SelectPoint(0);
    page.RemoveSelectedPoint(false);
    EXPECT_EQ(Master()->GetKeyPointCount(), 3);
    // 24060 answers the double click on an occupied input and 24061 the removal of an end point.
    // Both refusals come before the undo step is taken, so the snapshots stay empty.
    EXPECT_EQ(messages, (std::vector<std::string>{"24060", "24061"}));
    EXPECT_TRUE(container.snapshots.empty());
    // VK_ADD from the first point selects the next; VK_SUBTRACT on the first does nothing.
    page.OnKeyDown(wk::VK_ADD, 1, 0);
    EXPECT_EQ(page.Editor().GetSelectedPoint(), 1);
    page.Editor().SelectPoint(0);
    page.OnKeyDown(wk::VK_SUBTRACT, 1, 0);
    EXPECT_EQ(page.Editor().GetSelectedPoint(), 0);
}

TEST_F(CurvesPage, RemovingTheLastInnerPointDropsTheSet) {
    page.InsertPointAt(0.5, 100);
    ASSERT_NE(Master(), nullptr);
    page.Editor().SelectPoint(1);
    page.RemoveSelectedPoint(false);
    // With the inner point gone the master is an identity again, so the effect's curve is dropped
    // instead of being kept as a straight line, and the page returns to its defaults.
    EXPECT_EQ(effect->Curves().GetCurve(0), nullptr);
    EXPECT_TRUE(page.DefaultsInUse());
    EXPECT_EQ(ComboText(), "None");
}

TEST_F(CurvesPage, TemplateChannelsWithFewerThanTwoPointsBecomeTheIdentity) {
    settings::structCurvesTemplate t;
    t.name = "T";
    t.curves[0] = {{0.0, 0}, {1.0, 200}};
    t.curves[1] = {{0.5, 99}}; // one point
    // curves[2] empty, curves[3] empty
    page.ApplyTemplate(t);
    ASSERT_NE(Master(), nullptr);
    EXPECT_EQ(Master()->LastKey()->m_Value, 200);
    // Slot 1 had one point and slots 2 and 3 had none. They end up as real identity curves, not as
    // null, because the master keeps the set in use.
    for (int slot = 1; slot < 4; ++slot)
        EXPECT_TRUE(IsIdentityCurve(effect->Curves().GetCurve(slot))) << slot;
    ASSERT_EQ(container.snapshots.size(), 1u);
    EXPECT_EQ(container.snapshots[0], "Undo RGB template change");
}

TEST_F(CurvesPage, CorrectionEffectsNeedTheFlagAndNoObjectDisablesThePage) {
    CRGBYUVEffectsCurves other;
    other.SetCurveMode(0, &templates);
    ASSERT_TRUE(other.Create(IDD_RGBYUV_CURVES, &panel));
    other.SetObject(effect, &effect->Curves());
    EXPECT_EQ(other.GetAttachedObject(), nullptr);
    EXPECT_FALSE(other.Editor().IsWindowEnabled());
    EXPECT_GT(page.GetPageHeight(), 0);
    EXPECT_TRUE(page.Editor().IsWindowEnabled());
}

// Creates the missing folders first. The stream is a temporary that is closed at the end of its
// statement, so the file is complete when the path is returned.
std::string WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

// Four identity curves with the master's last output replaced by top. That one number tells
// afterwards which file or template was applied.
CurvePointLists Lifted(int top) {
    CurvePointLists c;
    for (auto& l : c)
        l = {{0.0, 0}, {1.0, 255}};
    c[0] = {{0.0, 0}, {1.0, top}};
    return c;
}

TEST_F(CurvesPage, LoadingSeveralFilesAppliesTheGoodOnesAndNamesTheBadOne) {
    const auto root = test::TestRoot() / "load";
    const std::string folder = (root / "templates").string();
    page.SetTemplateFolder(folder);
    const std::string a = WriteBytes(root / "in" / "A.acv", AcvCurvesBytes(Lifted(200)));
    // Cut inside the first curve: the 4 header bytes and a curve of two points (2 + 2 * 4 bytes)
    // need 14, and 11 are left.
    const std::string bad =
        WriteBytes(root / "in" / "Bad.acv", AcvCurvesBytes(Lifted(100)).substr(0, 11));
    const std::string c = WriteBytes(root / "in" / "C.acv", AcvCurvesBytes(Lifted(150)));
    wk::ModalAnswers::Get().Clear();
    wk::ModalAnswers::Get().QueueFile({a, bad, c});
    page.OnLoadPreset();
    EXPECT_EQ(messages, std::vector<std::string>{"24106 Bad.acv"});
    ASSERT_EQ(templates.size(), 2u);
    EXPECT_EQ(templates[0].name, "A");
    EXPECT_EQ(templates[1].name, "C");
    // The bad file adds neither a step nor a template and does not stop the ones after it. C is
    // applied last, so its 150 is what remains in the master.
    EXPECT_EQ(container.snapshots.size(), 2u); // one undo step each
    ASSERT_NE(Master(), nullptr);
    EXPECT_EQ(Master()->LastKey()->m_Value, 150);
    EXPECT_EQ(ComboText(), "C");
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / "A.acv"));

    // Deleting the first renumbers the second, which still applies its own curves.
    page.TemplateCombo().SetCurSel(1);
    page.OnDeletePreset();
    ASSERT_EQ(templates.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder) / "A.acv"));
    EXPECT_EQ(page.TemplateCombo().GetCount(), 3);
    // The item data is the template's index in the list. With A erased, C moves from index 1 to 0,
    // and stale item data would point past the end of the list.
    EXPECT_EQ(page.TemplateCombo().GetItemData(1), 0);
    page.TemplateCombo().SetCurSel(1);
    page.OnTemplateSelChange();
    EXPECT_EQ(Master()->LastKey()->m_Value, 150);
}

TEST_F(CurvesPage, BuiltInTemplatesCannotBeDeletedAndNoneOnIdentityRecordsNothing) {
    settings::structCurvesTemplate builtIn;
    builtIn.name = "Shipped";
    builtIn.builtIn = 1;
    builtIn.curves = Lifted(220);
    templates.push_back(builtIn);
    // The template was pushed after SetUp had attached the page, so the page is detached and
    // attached again to refill the combo: "None", "Shipped", "Custom".
    page.SetObject(nullptr, nullptr);
    page.SetObject(effect, &effect->Curves());
    ASSERT_EQ(page.TemplateCombo().GetCount(), 3);
    page.TemplateCombo().SetCurSel(1);
    page.OnDeletePreset();
    EXPECT_EQ(templates.size(), 1u);
    EXPECT_EQ(messages, std::vector<std::string>{"24107"});

    page.TemplateCombo().SetCurSel(0);
    page.OnTemplateSelChange();
    page.TemplateCombo().SetCurSel(2); // "Custom"
    page.OnTemplateSelChange();
    // "None" on curves that are already the identity changes nothing, and "Custom" stands for no
    // template, so neither may leave an empty undo step.
    EXPECT_TRUE(container.snapshots.empty());
}

TEST_F(CurvesPage, SavingElsewhereKeepsTheOlderCopyInTheTemplateFolder) {
    const auto root = test::TestRoot() / "save";
    const std::string folder = (root / "templates").string();
    page.SetTemplateFolder(folder);
    const std::string older = WriteBytes(root / "templates" / "S.acv", AcvCurvesBytes(Lifted(10)));
    page.InsertPointAt(0.5, 200);
    const std::string chosen = (root / "elsewhere" / "S.acv").string();
    std::filesystem::create_directories(root / "elsewhere");
    wk::ModalAnswers::Get().Clear();
    wk::ModalAnswers::Get().QueueFile({chosen});
    page.OnSavePreset();
    std::error_code ec;
    // The header takes 4 bytes, and a curve takes 2 plus 4 per point: 14 for the master of three
    // points, 10 for each of the other three, and 10 more for a fifth curve of two points.
    EXPECT_EQ(std::filesystem::file_size(chosen, ec), 4u + 14 + 3 * 10 + 10); // master of 3 points
    CurvePointLists kept;
    // The copy in the template folder still ends at 10, so the save did not overwrite it, while
    // the record in the list carries the new master with its three points.
    ASSERT_TRUE(LoadAcvCurves(kept, older));
    EXPECT_EQ(kept[0].back().output, 10);
    ASSERT_EQ(templates.size(), 1u);
    EXPECT_EQ(templates[0].curves[0].size(), 3u);
    EXPECT_EQ(ComboText(), "S");
}

} // namespace
} // namespace qc::ui
