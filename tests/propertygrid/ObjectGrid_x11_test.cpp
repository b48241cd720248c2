// The object property grid of the objects fixture on the real toolkit: the small clip's common
// rows in a wx frame, read from the grid's row dump and from a capture with tesseract, and edits
// delivered through the window layer's grid notifications the way the properties window routes
// them to the object.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestEnvironment.h"
#include "app/kinds/ProgramKinds.h"
#include "media/projectplayback/ExportFixtures.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/project/Project.h"
#include "model/project/SceneSettings.h"
#include "platform/window/wx/WxBackend.h"
#include "ui/propertygrid/PropertyGridEx.h"
#include "ui/propertygrid/PropertyGridTestSupport.h"

namespace {

namespace fs = std::filesystem;

// The owner that hands every edit to the shown object, as the properties window does.
class ObjectGridOwner : public qc::ui::test::GridOwner {
public:
    CBaseObject* object = nullptr;

protected:
    WK_DECLARE_MESSAGE_MAP()
    LRESULT OnNotify(WPARAM code, LPARAM l) {
        if (code == wk::XTP_PGN_ITEMVALUE_CHANGED && object) {
            PropertyChange change;
            change.notice = qc::ui::MakePropertyChangeNotice(grid, code, l);
            change.notice.reapply = object->GetEditGroup().empty() ? 0 : 1;
            object->OnPropertyChanged(change);
        }
        return 0;
    }
};

const wk::MessageMap* ObjectGridOwner::GetMessageMap() const {
    return GetThisMessageMap();
}
const wk::MessageMap* ObjectGridOwner::GetThisMessageMap() {
    using ThisClass = ObjectGridOwner;
    static const wk::MessageMapEntry entries[] = {WK_ON_MESSAGE(
        wk::XTPWM_PROPERTYGRID_NOTIFY, OnNotify){0, 0, 0, 0, wk::MapKind::End, nullptr}};
    static const wk::MessageMap map = {&qc::ui::test::GridOwner::GetThisMessageMap, entries};
    return &map;
}

class ObjectGridX11 : public ::testing::Test {
protected:
    void SetUp() override {
        ffmpeg = qc::test::FindTool("ffmpeg");
        if (ffmpeg.empty())
            GTEST_SKIP() << "ffmpeg missing";
        qc::app::RegisterProgramKinds();
        folder = qc::test::TestRoot() / "fixture";
        fs::create_directories(folder);
        for (const auto& [source, name] : {std::pair{"testsrc2=size=320x240", "a.mkv"},
                                           std::pair{"testsrc=size=160x120", "b.mkv"}}) {
            auto r = qc::test::RunCommand({ffmpeg, "-v", "error", "-y", "-f", "lavfi", "-i",
                                           std::string(source) + ":rate=25:duration=1", "-c:v",
                                           "ffv1", "-pix_fmt", "bgra", (folder / name).string()});
            ASSERT_EQ(r.exitCode, 0) << r.err;
        }
        qc::ObjectsFixtureSetup setup;
        setup.seconds = 1;
        setup.lowerClip = (folder / "a.mkv").string();
        setup.upperClip = (folder / "b.mkv").string();
        project = qc::MakeObjectsFixture(setup);
        ASSERT_TRUE(project);
        auto scene = project->GetScene(0);
        ASSERT_TRUE(scene);
        auto* settings = dynamic_cast<qc::project::CSceneSettings*>(scene.Get());
        ASSERT_NE(settings, nullptr);
        container = settings->GetContainer();
        ASSERT_NE(container, nullptr);
        for (int i = 0; i < container->GetSize(); ++i)
            if (auto* o = dynamic_cast<CBaseObject*>(container->GetAt(i)))
                (o->GetOwnBlending().Opacity == 500 ? small : large) = o;
        ASSERT_NE(small, nullptr);
        ASSERT_NE(large, nullptr);
        const auto gtk = qc::test::TestRoot() / "config" / "gtk-3.0";
        fs::create_directories(gtk);
        std::ofstream(gtk / "settings.ini") << "[Settings]\ngtk-enable-animations=0\n";
        ASSERT_TRUE(wk::wxb::Initialize());
        started = true;
    }
    void TearDown() override {
        if (small)
            small->SetEditGroup(nullptr);
        if (started)
            wk::wxb::Shutdown();
    }
    std::string ffmpeg;
    fs::path folder;
    qc::project::ProjectRef project;
    CObjectsContainer* container = nullptr;
    CBaseObject* small = nullptr;
    CBaseObject* large = nullptr;
    bool started = false;
};

// The row of a dump with its caption, as the JSON text of that row.
// The value of the grid's first row with this caption, in the grid's order ("<no row>" without
// one).
std::string RowValue(const wk::PropertyGrid& grid, const std::string& caption) {
    std::string value;
    bool found = false;
    grid.ForEachItem([&](wk::PGItem* item) {
        if (!found && item->GetCaption() == caption)
            value = item->GetValue(), found = true;
    });
    return found ? value : "<no row>";
}

TEST_F(ObjectGridX11, SmallClipShowsAndTakesEdits) {
    ObjectGridOwner owner;
    ASSERT_TRUE(owner.CreateEx(0, "Frame", "Object grid", wk::WS_OVERLAPPEDWINDOW | wk::WS_VISIBLE,
                               RECT{40, 40, 520, 640}, nullptr, 0));
    qc::ui::CPropertyGridEx grid;
    ASSERT_TRUE(grid.Create(RECT{0, 0, 460, 580}, &owner, 5));
    grid.ShowHelp(false);
    owner.grid = &grid;
    owner.object = small;
    GridRefreshContext ctx;
    ctx.grid = &grid;
    small->FillPropertyGrid(ctx);
    // The blending rows sit under the composition row: opened as the properties window restores.
    small->GetGridItems().composition->Expand();
    wk::wxb::ProcessPending();

    EXPECT_EQ(RowValue(grid, "Left"), "80.000");
    EXPECT_EQ(RowValue(grid, "Top"), "60.000");
    EXPECT_EQ(RowValue(grid, "Opacity"), "50");
    EXPECT_EQ(RowValue(grid, "Time (ms)"), "00:00:00.00");

    if (!qc::test::FindTool("tesseract").empty() && !qc::test::FindTool("convert").empty()) {
        const std::string png = (qc::test::TestRoot() / "objectgrid.png").string();
        const std::string big = (qc::test::TestRoot() / "objectgrid3.png").string();
        ASSERT_TRUE(wk::wxb::CaptureWindowPng(owner, png));
        auto r = qc::test::RunCommand({"convert", png, "-resize", "300%", big});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // One thread: tesseract's worker threads crawl on a loaded machine.
        auto ocr = qc::test::RunCommand({"env", "OMP_THREAD_LIMIT=1", "tesseract", big, "-"});
        EXPECT_NE(ocr.out.find("Opacity"), std::string::npos) << ocr.out;
    }

    // Edits through the grid's notifications.
    ObjectGridItems& items = small->GetGridItems();
    items.left->OnValueChanged("100");
    wk::wxb::ProcessPending();
    const CRectD r = small->GetRectF();
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 60);
    EXPECT_EQ(r.right, 260);
    EXPECT_EQ(r.bottom, 180);
    items.opacity->OnValueChanged("37");
    wk::wxb::ProcessPending();
    EXPECT_EQ(small->GetOwnBlending().Opacity, 370);

    // Both clips in one edit group.
    std::vector<CBaseObject*> group{large};
    small->SetEditGroup(&group);
    grid.ResetContent();
    small->FillPropertyGrid(ctx);
    wk::wxb::ProcessPending();
    // The dump has no field for the mark: the row itself answers.
    EXPECT_TRUE(small->GetGridItems().left->GetHighlight());
    EXPECT_FALSE(small->GetGridItems().type->GetHighlight());
    small->GetGridItems().opacity->OnValueChanged("80");
    wk::wxb::ProcessPending();
    EXPECT_EQ(small->GetOwnBlending().Opacity, 800);
    EXPECT_EQ(large->GetOwnBlending().Opacity, 800);
    small->SetEditGroup(nullptr);
    grid.ResetContent();
    owner.DestroyWindow();
}

} // namespace
