/*
 * Runs the missing-font dialog headless against a real project storage that packs two DejaVu
 * fonts, and checks what each button does to the load context. Wait fills the context's two lists,
 * Run hands reader and context to a fresh dialog and plays the scripted clicks, and the tests then
 * read the context, the cache folder and fontconfig. Fonts are really installed into the process,
 * so fontconfig's application set is state the tests share.
 */
#include "ui/dialogs/FontRecovering.h"

#include <fontconfig/fontconfig.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "base/fonts/PrivateFontInstall.h"
#include "model/library/LibraryServices.h"
#include "model/project/ProjectServices.h"
#include "platform/window/core/Controls.h"
#include "platform/window/headless/Harness.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"
#include "ui/taskmessage/TaskMessage.h"

namespace qc::ui {
namespace {

// GUID-shaped on purpose: the dialog uses it as the folder name between "FileCache/Fonts/" and
// "10.font", and refuses other shapes.
constexpr const char* kUid = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";

// Whether fontconfig's application set (the fonts this process installed) has the family.
bool InApplicationSet(const std::string& family) {
    // The set belongs to the configuration and must not be freed here; it is null while no
    // application font was added.
    FcFontSet* set = FcConfigGetFonts(FcConfigGetCurrent(), FcSetApplication);
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8* name = nullptr;
        // Index 0 compares the first family name of a pattern; further names of the same font are
        // not looked at.
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &name) == FcResultMatch &&
            family == reinterpret_cast<const char*>(name))
            return true;
    }
    return false;
}

// A text object waiting for one font: found when fontconfig lists it, else back into the record.
class WaitingText : public project::IFontWaitingObject, public IFontSubstitution {
public:
    WaitingText(std::int64_t id, std::string family) : m_Id(id), m_Family(std::move(family)) {}
    void RecoverFont(project::ProjectLoadContext& context) override {
        // Asking fontconfig instead of a flag proves that the installation really took effect.
        if (InApplicationSet(m_Family))
            return;
        // Both lists get an entry, the same pair that Wait makes, so a font that is still missing
        // stays listed and its object stays reachable for a later substitution.
        context.missingFonts.push_back({m_Id, m_Family});
        context.waitingTextObjects.push_back(MyMem::TRefPtr<project::IFontWaitingObject>(this));
    }
    void SubstituteMissingFonts() override { ++substituted; }
    int substituted = 0;

private:
    std::int64_t m_Id;
    std::string m_Family;
};

// Points every folder of the project host at the test root, so a run does not touch the user's own
// data.
class Host : public project::IProjectHost {
public:
    std::string GetDataFolder() const override { return (test::TestRoot() / "data/").string(); }
    std::string GetProjectsFolder() const override { return GetDataFolder(); }
    std::string GetDefaultVideoFolder() const override { return GetDataFolder(); }
    bool InstallPrivateFont(const std::string& path) override {
        // The qualification matters: an unqualified name would find this member first and recurse.
        return fonts::InstallPrivateFont(path);
    }
};

class FontRecoveringTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The services keep a plain pointer to the fixture's member, which is why TearDown resets
        // them before the fixture is destroyed.
        project::GetProjectServices().host = &host;
        InstallTaskMessagePresenter();
        // The project packs the files of the families given by id.
        const std::string path = (test::TestRoot() / "fonts.vproj").string();
        {
            // The inner block destroys the writer before OpenFileStorage opens the same path for
            // reading.
            CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
            for (auto [id, file] :
                 {std::pair{10, "DejaVuSansMono.ttf"}, std::pair{11, "DejaVuSerif.ttf"}}) {
                const std::string bytes = test::ReadFileBytes(kDejaVu + file);
                // The stream name carries the font id: id 10 is stored as "Font_10", which a test
                // makes available by putting 10 into fontIds.
                root.CreateStream("Font_" + std::to_string(id))
                    .StreamWrite(bytes.data(), ULONG(bytes.size()), nullptr);
            }
            root.Commit();
        }
        reader = CStorageReader::OpenFileStorage(path, false);
    }
    void TearDown() override { project::GetProjectServices() = project::ProjectServices{}; }
    // Records one missing font and its waiting object; the list's reference keeps the object
    // alive, so the caller deletes nothing.
    void Wait(std::int64_t id, const std::string& family) {
        auto* w = new WaitingText(id, family);
        context.missingFonts.push_back({id, family});
        context.waitingTextObjects.push_back(MyMem::TRefPtr<project::IFontWaitingObject>(w));
    }
    INT_PTR Run(std::function<void(CFontRecovering&)> act, const std::string& uid = kUid) {
        CFontRecovering d;
        d.m_strProjectUid = uid;
        d.m_pLibrary = &reader;
        d.m_pContext = &context;
        // The script is registered before DoModal, since that call returns only once the dialog
        // has ended.
        h.OnModal<CFontRecovering>(std::move(act));
        return d.DoModal();
    }
    wk::test::Harness h;
    Host host;
    CStorageReader reader;
    project::ProjectLoadContext context;
};

// Ids 1 and 3 share "Alpha", which appears once at its first place; id 2 is in fontIds, so "Beta"
// gets the suffix.
TEST(FontRecoveringText, EachNameOnceAndTheSuffixOnlyOnPackedOnes) {
    project::ProjectLoadContext c;
    c.missingFonts = {{1, "Alpha"}, {2, "Beta"}, {3, "Alpha"}};
    c.fontIds = {2};
    bool packed = false;
    EXPECT_EQ(MissingFontsText(c, " (in project)", &packed), "Alpha\r\nBeta (in project)\r\n");
    EXPECT_TRUE(packed);
    // The flag is still true from the first call, so this also checks that it is written back to
    // false.
    c.fontIds = {};
    EXPECT_EQ(MissingFontsText(c, " (in project)", &packed), "Alpha\r\nBeta\r\n");
    EXPECT_FALSE(packed);
}

TEST_F(FontRecoveringTest, NonePackedDisablesExtractionAndReplaceSubstitutes) {
    if (!std::filesystem::exists(kDejaVu + "DejaVuSerif.ttf"))
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    Wait(5, "Missing Family");
    // The context holds the object; reading the raw pointer after Run relies on that entry still
    // being there.
    auto* w = static_cast<WaitingText*>(context.waitingTextObjects[0].Get());
    EXPECT_EQ(Run([](CFontRecovering& d) {
                  // Control 2253 starts the extraction. With fontIds empty it is disabled, so the
                  // focus falls to OK, which substitutes.
                  EXPECT_FALSE(d.GetDlgItem(2253)->IsWindowEnabled());
                  EXPECT_EQ(wk::GetFocus(), d.GetDlgItemHwnd(wk::IDOK));
                  wk::user::Click(d.GetDlgItemHwnd(wk::IDOK));
              }),
              wk::IDOK);
    EXPECT_EQ(w->substituted, 1);
}

TEST_F(FontRecoveringTest, ExtractionInstallsPackedFontsAndClosesWhenNoneIsMissing) {
    if (!std::filesystem::exists(kDejaVu + "DejaVuSerif.ttf"))
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    // Id 10 is packed in the project, id 12 is not, so one extraction can satisfy just one of the
    // two.
    Wait(10, "DejaVu Sans Mono");
    Wait(12, "Not Packed Anywhere");
    context.fontIds = {10};
    // No: nothing is written or installed.
    EXPECT_EQ(Run([&](CFontRecovering& d) {
                  EXPECT_TRUE(d.GetDlgItem(2253)->IsWindowEnabled());
                  EXPECT_EQ(wk::GetFocus(), d.GetDlgItemHwnd(2253));
                  // The answer is queued before the click, because the click itself brings up the
                  // question and waits for it.
                  h.AnswerTask(wk::IDNO);
                  wk::user::Click(d.GetDlgItemHwnd(2253));
                  EXPECT_FALSE(d.IsModalDone());
                  wk::user::Click(d.GetDlgItemHwnd(wk::IDCANCEL));
              }),
              wk::IDCANCEL);
    const std::string cache = library::GetAppDataFolder() + "FileCache/Fonts/" + kUid + "/";
    EXPECT_FALSE(std::filesystem::exists(cache + "10.font"));
    // Yes: one of two installs, the list shrinks and the dialog stays.
    EXPECT_EQ(Run([&](CFontRecovering& d) {
                  // Two fonts are missing and one installs: the text keeps the other name, and
                  // with nothing packed left the extraction button goes dark.
                  h.AnswerTask(wk::IDYES);
                  wk::user::Click(d.GetDlgItemHwnd(2253));
                  EXPECT_FALSE(d.IsModalDone());
                  EXPECT_EQ(d.GetDlgItemText(2246), "Not Packed Anywhere\r\n");
                  EXPECT_FALSE(d.GetDlgItem(2253)->IsWindowEnabled());
                  wk::user::Click(d.GetDlgItemHwnd(wk::IDCANCEL));
              }),
              wk::IDCANCEL);
    EXPECT_TRUE(std::filesystem::exists(cache + "10.font"));
    // The installed font stays with the process, so the next test uses the Serif family for its
    // check that nothing was installed.
    EXPECT_TRUE(InApplicationSet("DejaVu Sans Mono"));
    ASSERT_EQ(context.missingFonts.size(), 1u);
}

TEST_F(FontRecoveringTest, AllInstallingClosesByItselfAndABadIdentifierExtractsNothing) {
    if (!std::filesystem::exists(kDejaVu + "DejaVuSerif.ttf"))
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    Wait(11, "DejaVu Serif");
    context.fontIds = {11};
    // An identifier that is not GUID-shaped names no cache folder.
    EXPECT_EQ(Run(
                  [&](CFontRecovering& d) {
                      h.AnswerTask(wk::IDYES);
                      wk::user::Click(d.GetDlgItemHwnd(2253));
                      EXPECT_FALSE(d.IsModalDone());
                      wk::user::Click(d.GetDlgItemHwnd(wk::IDCANCEL));
                  },
                  "../../etc"),
              wk::IDCANCEL);
    EXPECT_FALSE(InApplicationSet("DejaVu Serif"));
    // The same context runs again with the valid identifier. The script clicks no Cancel: the
    // dialog ends by itself, with IDCANCEL as its result.
    EXPECT_EQ(Run([&](CFontRecovering& d) {
                  h.AnswerTask(wk::IDYES);
                  wk::user::Click(d.GetDlgItemHwnd(2253));
              }),
              wk::IDCANCEL);
    EXPECT_TRUE(context.missingFonts.empty());
    EXPECT_TRUE(InApplicationSet("DejaVu Serif"));
}

} // namespace
} // namespace qc::ui
