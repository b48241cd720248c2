/*
 * Runs the template objects dialog without a screen and checks what it does to the scene's list.
 * The fixture builds a scene with a sprite, a nested image and some unusable records, and Run
 * opens the dialog and lets a callback act as the user inside DoModal. Checks inside the callback
 * see the dialog's working copy, those after Run see the scene's own list. The two differ until OK
 * is pressed, which is what the tests rely on.
 */
#include "ui/dialogs/TemplateSettings.h"

#include <gtest/gtest.h>

#include "model/container/ObjectsContainer.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/project/ProjectTestDoubles.h"
#include "model/project/Scene.h"
#include "platform/window/core/PropertyGridItems.h"
#include "platform/window/headless/Harness.h"

namespace qc::ui {
namespace {

using Plain = objtest::CTestClass<CBaseObject>;
using objtest::CTestSprite;

class TemplateSettingsTest : public project::testing::ProjectTest {
protected:
    // The start times differ from the order of adding (50, 10, 0, 20), so a tree that merely
    // followed the container's order would fail the order test.
    void SetUp() override {
        ProjectTest::SetUp();
        project = project::CProject::CreateNew(nullptr, false);
        scene = project::CScene::Create(project.Get(), nullptr, 0);
        CObjectsContainer& c = *scene->GetContainer();
        image = Add(new Plain(31, "CImageObject", 0, 0), 50);
        text = Add(new Plain(36, "CAdvTextObject", 0, 0), 10);
        video = Add(new Plain(33, "CVideoObject", 0, 0), 0);
        sprite = Add(new CTestSprite(), 20);
        // With the sprite active, the next Add puts the image inside it. Setting -1 afterwards
        // goes back to the top level, so the two calls have to enclose the nested Add.
        c.SetActiveObjectByIDEx(sprite->GetObjectId(), false, false);
        nested = Add(new Plain(31, "CImageObject", 0, 0), 5);
        c.SetActiveObjectByIDEx(-1, false, false);
        // Only the first record is usable: 999 belongs to no object, and a video takes no part in
        // templates. The dialog should therefore open with one record out of three.
        scene->TemplateObjects() = {{image->GetObjectId(), 2}, {999, 3}, {video->GetObjectId(), 1}};
    }
    CBaseObject* Add(CBaseObject* o, int start) {
        o->SetStartAndDuration(start, 10);
        EXPECT_TRUE(scene->GetContainer()->Add(o, -1));
        return o;
    }
    // The callback has to be registered before DoModal, which does not return until the callback
    // has closed the dialog. The result is the id of the button it clicked.
    INT_PTR Run(std::function<void(CTemplateSettings&)> act) {
        CTemplateSettings d;
        d.m_pScene = scene.Get();
        h.OnModal<CTemplateSettings>(std::move(act));
        return d.DoModal();
    }
    // The value change of a grid item as the grid reports it.
    static void Change(CTemplateSettings& d, wk::PGItem* item) {
        // SendMessage returns after the handler has run, so a test can check the corrected value
        // on the next line.
        d.SendMessage(wk::XTPWM_PROPERTYGRID_NOTIFY, wk::XTP_PGN_ITEMVALUE_CHANGED, LPARAM(item));
    }
    wk::test::Harness h;
    project::ProjectRef project;
    project::SceneHandle scene;
    CBaseObject *image = nullptr, *text = nullptr, *video = nullptr, *sprite = nullptr,
                *nested = nullptr;
};

TEST_F(TemplateSettingsTest, StaleRecordsGoAndObjectsAreListedByStartUnderTheirSprite) {
    ASSERT_EQ(Run([&](CTemplateSettings& d) {
                  ASSERT_EQ(d.GetRecords().size(), 1u);
                  wk::TreeCtrl& tree = d.GetTree();
                  const wk::HTREEITEM root = tree.GetRootItem();
                  // text (10), sprite (20), image (50); the video takes no part.
                  std::vector<int> order;
                  for (auto i = tree.GetChildItem(root); i; i = tree.GetNextSiblingItem(i))
                      order.push_back(int(tree.GetItemData(i)));
                  EXPECT_EQ(order, (std::vector<int>{text->GetObjectId(), sprite->GetObjectId(),
                                                     image->GetObjectId()}));
                  // FindItem reaches an item by object id. The nested image is a child of the
                  // sprite's item and so is missing from the top level order above.
                  const wk::HTREEITEM child = tree.GetChildItem(d.FindItem(sprite->GetObjectId()));
                  ASSERT_NE(child, 0u);
                  EXPECT_EQ(int(tree.GetItemData(child)), nested->GetObjectId());
                  EXPECT_TRUE(tree.GetCheck(d.FindItem(image->GetObjectId())));
                  // The nested image can be marked itself.
                  wk::user::CheckTreeItem(tree, child, true);
                  wk::user::Click(d.GetDlgItemHwnd(wk::IDOK));
              }),
              wk::IDOK);
    // OK has replaced the scene's three records with two: the image keeps its maximum of 2, and
    // the newly marked nested image follows it.
    const auto& records = scene->TemplateObjects();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].id, image->GetObjectId());
    EXPECT_EQ(records[0].max, 2);
    EXPECT_EQ(records[1].id, nested->GetObjectId());
}

TEST_F(TemplateSettingsTest, MaximumStaysInRangeAndClearingLeavesNoRecord) {
    ASSERT_EQ(Run([&](CTemplateSettings& d) {
                  wk::TreeCtrl& tree = d.GetTree();
                  const wk::HTREEITEM item = d.FindItem(text->GetObjectId());
                  tree.SelectItem(item);
                  wk::user::SelectTreeItem(tree, item);
                  wk::PGItem* check = d.GetGrid().FindItem("Replace object in wizard");
                  auto* max =
                      static_cast<wk::PGItemNumber*>(d.GetGrid().FindItem("Max number of objects"));
                  ASSERT_TRUE(check && max);
                  // An object that is not listed has no record to hold a maximum, so the number
                  // stays read-only until the object is checked.
                  EXPECT_TRUE(max->GetReadOnly());
                  wk::user::CheckTreeItem(tree, item, true);
                  // The item is looked up again after the check, so the test does not depend on
                  // the old pointer surviving the change.
                  max =
                      static_cast<wk::PGItemNumber*>(d.GetGrid().FindItem("Max number of objects"));
                  EXPECT_FALSE(max->GetReadOnly());
                  // Values in range are kept and others move to the nearest limit: 5 stays 5, -1
                  // becomes 0 and 1000000000 becomes 100000. The grid item and the record must
                  // agree each time.
                  for (auto [typed, kept] : {std::pair{5L, 5}, std::pair{-1L, 0},
                                             std::pair{1000000000L, kMaxTemplateObjects}}) {
                      max->SetNumber(typed);
                      Change(d, max);
                      EXPECT_EQ(max->GetNumber(), kept);
                      // The text's record was added after the image's, so it is the last one.
                      EXPECT_EQ(d.GetRecords().back().max, kept);
                  }
                  // The grid's check item clears the object again: no record, the tree follows.
                  check = d.GetGrid().FindItem("Replace object in wizard");
                  Change(d, check);
                  EXPECT_FALSE(tree.GetCheck(item));
                  EXPECT_EQ(d.GetRecords().size(), 1u);
                  wk::user::Click(d.GetDlgItemHwnd(wk::IDOK));
              }),
              wk::IDOK);
    EXPECT_EQ(scene->TemplateObjects().size(), 1u);
}

TEST_F(TemplateSettingsTest, CancelLeavesTheScenesListUntouched) {
    // All three records count here, the unusable ones included: Cancel must not even pass on the
    // tidying done when the dialog opened.
    const auto before = scene->TemplateObjects().size();
    ASSERT_EQ(Run([&](CTemplateSettings& d) {
                  wk::user::CheckTreeItem(d.GetTree(), d.FindItem(text->GetObjectId()), true);
                  wk::user::Click(d.GetDlgItemHwnd(wk::IDCANCEL));
              }),
              wk::IDCANCEL);
    EXPECT_EQ(scene->TemplateObjects().size(), before);
}

} // namespace
} // namespace qc::ui
