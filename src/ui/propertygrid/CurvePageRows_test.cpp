// Rows that host a shared page: heights, placement over the row, detaching when the row leaves
// the list, and the effect kept alive by the row.
#include "ui/propertygrid/CurvePageRows.h"

#include "effects/color/ToneEffects.h"
#include "ui/propertygrid/PropertyGridTestSupport.h"

namespace qc::ui {
namespace {

class FakePage : public wk::Wnd, public ICurvePage {
public:
    int height = 500;
    CBaseObject* attached = nullptr;
    void* data = nullptr;
    int attaches = 0;
    wk::Wnd* GetPageWindow() override { return this; }
    void AttachObject(CBaseObject* object, void* d) override {
        attached = object;
        data = d;
        ++attaches;
    }
    CBaseObject* GetAttachedObject() const override { return attached; }
    int GetPageHeight() const override { return height; }
    void InvalidateChildWindows() override {}
};

class PageRows : public test::GridFixture {
protected:
    void SetUp() override {
        test::GridFixture::SetUp();
        InstallPropertyGridItems();
        ASSERT_TRUE(page.CreateEx(0, "Page", "", wk::WS_CHILD, RECT{0, 0, 300, 500},
                                  &grid.GetGridView(), 77));
        SetCurvePageSource([this](int p, int mode) -> ICurvePage* {
            return p == 309 && mode == 0 ? &page : nullptr;
        });
    }
    void TearDown() override {
        grid.ResetContent();
        SetCurvePageSource(nullptr);
    }
    FakePage page;
};

TEST_F(PageRows, AFiveHundredPixelPageTakesRowsOf220And220And60) {
    auto* effect = new CRGBCorrectionEffect();
    IGridItem* category = grid.AddGridCategory("Curves");
    GridPageRowSpec spec;
    spec.page = 309;
    spec.data = &effect->Curves();
    spec.object = effect;
    ASSERT_TRUE(AddPageRows(category, spec));
    effect->Release(); // the creator lets go: the row's reference keeps the effect
    ASSERT_EQ(category->GetChildCount(), 3);
    auto* host = dynamic_cast<CCurvePageItem*>(category->GetChild(0));
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->GetRowHeight(), 220);
    EXPECT_EQ(host->GetPageWindowHeight(), 500);
    EXPECT_EQ(dynamic_cast<wk::PGItem*>(category->GetChild(1))->GetHeight(), 220);
    EXPECT_EQ(dynamic_cast<wk::PGItem*>(category->GetChild(2))->GetHeight(), 60);
    EXPECT_EQ(category->GetChild(2)->GetItemKind(), GridItemKind::PageNull);

    category->Expand();
    grid.GetGridView().Refresh();
    h.Pump();
    ASSERT_EQ(page.attached, effect);
    EXPECT_EQ(page.attached->GetClassId(), 1103);
    EXPECT_EQ(page.data, &effect->Curves());
    RECT r{};
    page.GetWindowRect(&r);
    grid.GetGridView().ScreenToClient(&r);
    EXPECT_EQ(r.bottom - r.top, 500);
    EXPECT_EQ(r.top, host->GetItemRect().top);
    EXPECT_TRUE(page.IsWindowVisible());

    category->Collapse();
    grid.GetGridView().Refresh();
    h.Pump();
    EXPECT_EQ(page.attached, nullptr);
    EXPECT_FALSE(page.IsWindowVisible());
}

TEST_F(PageRows, NoPageMeansNoRows) {
    IGridItem* category = grid.AddGridCategory("Curves");
    GridPageRowSpec spec;
    spec.page = 310; // no such page here
    EXPECT_FALSE(AddPageRows(category, spec));
    EXPECT_EQ(category->GetChildCount(), 0);
}

} // namespace
} // namespace qc::ui
