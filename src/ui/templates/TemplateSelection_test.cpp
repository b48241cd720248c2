/*
 * Checks the row searches and the variant filter against a small catalogue built in memory. Rows
 * creates the nodes, gives each a record and lists the records as the pane's rows would, so that a
 * test can set attributes on a node and then search by row index. An orphan record stands for a
 * row whose template is gone. The download test also puts real files below the test root, since
 * that check looks at the disk.
 */
#include "ui/templates/TemplateSelection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestEnvironment.h"

namespace qc::ui {
namespace {

using catalogue::CEffectTemplate;
using catalogue::TemplateRef;

// Carries no data: a row is matched to its template by the address of its record alone.
struct Record final : MyMem::IBaseUnknown {};

// A catalogue of templates, each with a row record; rows may also hold a record no template owns.
struct Rows {
    TemplateRef root = CEffectTemplate::Create();
    // Holds a reference to each record, the orphans' too, so the raw pointers in rows stay valid
    // as long as the fixture.
    std::vector<MyMem::TRefPtr<MyMem::IBaseUnknown>> records;
    std::vector<const MyMem::IBaseUnknown*> rows;

    // The same record goes into the node and into the rows, which is what lets the search lead
    // from one to the other. The returned reference outlives later calls because the root keeps
    // the node.
    CEffectTemplate& Add(const std::string& name) {
        TemplateRef t = CEffectTemplate::Create();
        t->SetName(name);
        t->m_Type = 0;
        auto record = MyMem::TRefPtr<MyMem::IBaseUnknown>::Adopt(new Record);
        t->m_pRecord = record;
        rows.push_back(record.Get());
        records.push_back(record);
        root->AddChild(t);
        return *t;
    }
    void AddOrphan() {
        auto record = MyMem::TRefPtr<MyMem::IBaseUnknown>::Adopt(new Record);
        rows.push_back(record.Get());
        records.push_back(record);
    }
    // The range views the rows vector and does not copy it, so it has to be taken again after
    // another row is added.
    TemplateRowRange All() { return {root.Get(), rows, 0, rows.size()}; }
};

TEST(TemplateSelectionTest, EmptyRangeCountsNothingAndFindsNothing) {
    Rows r;
    r.Add("A").m_User = true;
    // Row 0 is a user template but lies outside [1, 1), so it must not count, and "none" is index
    // 1.
    const TemplateRowRange empty{r.root.Get(), r.rows, 1, 1};
    EXPECT_EQ(CountUserTemplates(empty), 0);
    EXPECT_EQ(FindFirstDiffering(empty, TemplateAttribute::Sync, false), 1u);
    EXPECT_FALSE(FindDiffering(empty, TemplateAttribute::Sync, false));
    EXPECT_EQ(FindFirstWithoutTextOffset(empty), 1u);
    EXPECT_EQ(FindFirstNeedingDownload(empty), 1u);
}

TEST(TemplateSelectionTest, TestsSkipRowsWithoutATemplateAndStopAtTheFirstMatch) {
    Rows r;
    r.Add("user").m_User = true;
    r.AddOrphan();
    CEffectTemplate& app = r.Add("app");
    app.m_User = false;
    app.m_Transition = true;
    app.m_TextOff = true;
    CEffectTemplate& last = r.Add("last");
    last.m_User = true;
    last.m_Transition = true;
    last.m_Flags = 1;
    EXPECT_EQ(CountUserTemplates(r.All()), 2);
    // The orphan row (1) never matches, whatever is asked.
    EXPECT_EQ(FindFirstDiffering(r.All(), TemplateAttribute::Transition, true), 0u);
    EXPECT_EQ(FindFirstDiffering(r.All(), TemplateAttribute::Transition, false), 2u);
    EXPECT_EQ(*FindDiffering(r.All(), TemplateAttribute::Flag0, false), 3u);
    // From row 1 on, the orphan is skipped and "app" has its text offset set, which leaves row 3.
    EXPECT_EQ(FindFirstWithoutTextOffset({r.root.Get(), r.rows, 1, 4}), 3u);
    const std::vector<std::string> favourites{"app"};
    EXPECT_EQ(FindFirstDiffering(r.All(), TemplateAttribute::Favourite, false, favourites), 2u);
    EXPECT_EQ(FindFirstDiffering(r.All(), TemplateAttribute::Favourite, true, favourites), 0u);
}

TEST(TemplateSelectionTest, DownloadIsNeededForAnUpdateOrAMissingFile) {
    const auto dir = test::TestRoot() / "template_selection";
    // A folder with a project file's extension: the path exists, yet it can't be used as a
    // template.
    std::filesystem::create_directories(dir / "folder.vproj");
    std::ofstream(dir / "here.vproj") << "x";
    const struct {
        std::uint32_t state;
        int type;
        std::string path;
        bool needed;
    } cases[] = {
        {catalogue::kStatePresent, 1, (dir / "here.vproj").string(), false},
        {catalogue::kStatePresent | catalogue::kStateUpdate, 1, (dir / "here.vproj").string(),
         true},
        {catalogue::kStatePresent, 1, (dir / "gone.vproj").string(), true},
        {catalogue::kStatePresent, 1, (dir / "folder.vproj").string(), true},
        {0, 0, (dir / "gone.vproj").string(), false},
        {catalogue::kStateUpdate, 0, "", true},
    };
    Rows r;
    for (const auto& c : cases) {
        CEffectTemplate& t = r.Add("t");
        t.m_State = c.state;
        t.m_Type = c.type;
        t.m_Path = c.path;
        t.m_PathType = 2;
        EXPECT_EQ(NeedsDownload(t), c.needed) << c.path << " state " << c.state;
    }
    EXPECT_EQ(FindFirstNeedingDownload(r.All()), 1u);
    // Row 4 is the folder node with a missing path and no update, so [4, 5) has no match and gives
    // 5.
    EXPECT_EQ(FindFirstNeedingDownload({r.root.Get(), r.rows, 4, 5}), 5u);
}

TEST(TemplateSelectionTest, RemoveVariantsDropsTildeNamesKeepingOrder) {
    std::vector<TemplateRef> list;
    for (const char* name : {"Intro~2", "Intro", "~", "Intro~", "", "Outro~b"}) {
        TemplateRef t = CEffectTemplate::Create();
        t->SetName(name);
        list.push_back(t);
    }
    list.push_back({});
    // Taken before the removal, to show afterwards that the very same node moved from index 1 to
    // index 0.
    const CEffectTemplate* intro = list[1].Get();
    RemoveVariants(list);
    std::vector<std::string> names;
    for (const TemplateRef& t : list)
        names.push_back(t ? t->GetName() : "(none)");
    // Of seven entries "Intro~2", "~" and "Outro~b" go; "Intro", "Intro~", the empty name and the
    // null reference stay.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].Get(), intro);
    EXPECT_EQ(names[1], "Intro~");
    EXPECT_FALSE(list[3]);
}

} // namespace
} // namespace qc::ui
