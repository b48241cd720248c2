#include <gtest/gtest.h>

#include <filesystem>

#include <unicode/locid.h>

#include "TestEnvironment.h"
#include "settings/appsettings/TemplateSetsFixture.h"

namespace qc::settings {
namespace {

namespace fs = std::filesystem;

struct SettingsServices : test::TemplateSetsFixture {};

TEST_F(SettingsServices, QuickAccessAddsOnceWithTheNodesIcon) {
    auto plain = catalogue::CEffectTemplate::Create();
    plain->m_NodeUid = "plain";
    auto scene = catalogue::CEffectTemplate::Create();
    scene->m_NodeUid = "scene";
    scene->m_SourceUid = "S";
    auto grouped = catalogue::CEffectTemplate::Create();
    grouped->m_NodeUid = "grouped";
    grouped->m_IconGroup = 7;
    // The counter holds the last id given out, so the three accepted entries get 101, 102 and 103.
    // The refused repeat of "plain" uses up no number.
    settings->m_QuickAccessMaxId = 100;
    EXPECT_TRUE(settings->AddToQuickAccess(nullptr, nullptr, *plain));
    EXPECT_FALSE(settings->AddToQuickAccess(nullptr, nullptr, *plain));
    EXPECT_TRUE(settings->AddToQuickAccess(nullptr, nullptr, *scene));
    EXPECT_TRUE(settings->AddToQuickAccess(nullptr, nullptr, *grouped));
    const auto& items = settings->m_QuickAccessTemplates;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].id, 101);
    // The icon depends on the node: 1000 for a plain one, 1001 for one with a source uid, and the
    // icon group itself (7) where one is set.
    EXPECT_EQ(items[0].iconId, 1000);
    EXPECT_EQ(items[1].iconId, 1001);
    EXPECT_EQ(items[2].iconId, 7);
    EXPECT_EQ(items[2].id, 103);
    EXPECT_EQ(settings->m_QuickAccessMaxId, 103);
    // Another list with its own counter.
    std::vector<structQuickAccessItem> other;
    // "plain" is already in the settings' own list and is still accepted here, so duplicates are
    // looked for per list.
    std::int32_t counter = 5;
    EXPECT_TRUE(settings->AddToQuickAccess(&other, &counter, *plain));
    EXPECT_EQ(other.at(0).id, 6);
    EXPECT_TRUE(settings->AddFavorite(*plain));
    EXPECT_FALSE(settings->AddFavorite(*plain));
}

TEST_F(SettingsServices, ImperialUnitsFollowTheDefaultLocaleOnce) {
    // ICU's default locale is process-wide, so it is put back at the end for the tests that
    // follow.
    const icu::Locale saved = icu::Locale::getDefault();
    const struct {
        const char* locale;
        std::int32_t before, stored;
    } rows[] = {
        {"en_US", -1, 1}, {"en_GB", -1, 1}, {"de_DE", -1, 0}, {"de_DE", 1, 1}, {"en_US", 0, 0}};
    for (const auto& row : rows) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(row.locale), status);
        // -1 means undecided: the locale is asked and the answer stored. A stored 0 or 1 wins over
        // the locale, as the last two rows show.
        params.UseImperialTelemetry = row.before;
        EXPECT_EQ(settings->IsImperialTelemetry(), row.stored == 1) << row.locale;
        EXPECT_EQ(params.UseImperialTelemetry, row.stored) << row.locale;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(saved, status);
}

TEST_F(SettingsServices, FileIconsAskTheDesktopOncePerType) {
    ASSERT_TRUE(settings->InitGDIObjects());
    const struct {
        const char* name;
        int index;
    } rows[] = {{"noext", -1}, {"a.MoveMap", 4}, {"b.animation", 3},    {"c.PDF", 6},
                {"d.pdf", 6},  {"e.txt", 7},     {"folder.x/noext", -1}};
    for (const auto& row : rows)
        EXPECT_EQ(settings->GetFileIconIndex(row.name), row.index) << row.name;
    // "c.PDF" and "d.pdf" share one request in lower case, and the two types with indexes 4 and 3
    // cause none.
    EXPECT_EQ(windows.iconAsks, (std::vector<std::string>{".pdf", ".txt"}));
    windows.noIcons = true;
    // With the desktop giving no icons a new type yields -1, while ".txt" still has its remembered
    // index.
    EXPECT_EQ(settings->GetFileIconIndex("f.doc"), -1);
    EXPECT_EQ(settings->GetFileIconIndex("g.txt"), 7);
}

TEST_F(SettingsServices, FolderWalkAndFixedValues) {
    const fs::path root = qc::test::TestRoot() / "walk";
    fs::create_directories(root / "b/c");
    qc::test::WriteFileBytes(root / "one.acv", "1");
    qc::test::WriteFileBytes(root / "skip.txt", "1");
    qc::test::WriteFileBytes(root / "b/c/two.acv", "2");
    // A link back to the root is not followed.
    fs::create_directory_symlink(root, root / "b/loop");
    std::vector<std::string> files;
    FindFilesRecursive(root.string() + "/", "*.acv", files);
    // The order is part of the check: the file in the root comes before the one two folders down.
    EXPECT_EQ(files, (std::vector<std::string>{(root / "one.acv").string(),
                                               (root / "b/c/two.acv").string()}));

    params.AppDataPath = "/data/app";
    EXPECT_EQ(settings->GetProxyMediaFolder(), "/data/app/FileCache/ProxyMedia/");
    const std::array<std::int32_t, 12> twist{1400, -200, -200, -400, -200, 1400,
                                             -200, -550, -200, -200, 1400, -400};
    EXPECT_EQ(CAppSettings::GetDefaultTwistMatrix(), twist);
    EXPECT_NE(settings->GetIconImageManager(), nullptr);
    EXPECT_EQ(settings->GetIconImageManager(), settings->GetIconImageManager());
}

} // namespace
} // namespace qc::settings
