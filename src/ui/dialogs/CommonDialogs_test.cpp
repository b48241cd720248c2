// The About box, the cloud sign-in prompt and the template properties, run headless.

#include <filesystem>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "platform/registry/Registry.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/core/Controls.h"
#include "platform/window/headless/Harness.h"
#include "ui/dialogs/HelpDialog.h"
#include "ui/dialogs/TemplatesOptionsDialog.h"
#include "ui/dialogs/UserCredentialsDlg.h"

namespace qc::ui {
namespace {

// Goes through the control's window handle, so the tests drive the dialog by its ids and not by
// calling its handlers.
void Click(wk::Dialog& d, UINT id) {
    wk::user::Click(d.GetDlgItemHwnd(id));
}

// Covers both opening pages, switching between the texts, and the two links, one of which must run
// an action while the other opens an address.
TEST(HelpDialog, ShowsItsTextsAndWritesToSupportThroughTheAction) {
    wk::test::Harness h;
    int mails = 0;
    std::vector<std::string> opened;
    // Stands in for the shell: it records the last argument of each command and reports success,
    // so the web link can be checked without starting a browser.
    wk::SetShellOpenRunner([&](const std::vector<std::string>& argv) {
        opened.push_back(argv.back());
        return true;
    });
    ProductInfo info;
    info.version = "9.8.7.6";
    info.writeToSupport = [&] { ++mails; };
    // The language's folder has only the privacy policy: the others are the program's.
    const std::filesystem::path lang = test::TestRoot() / "lang";
    std::filesystem::create_directories(lang);
    // A UTF-16 little-endian byte order mark followed by "P" and "r". The length of 6 is spelled
    // out because the text contains zero bytes, at which a plain C string would end. LoadHelpText
    // must decode it to "Pr".
    test::WriteFileBytes(lang / "131.txt", std::string("\xFF\xFE"
                                                       "P\0r\0",
                                                       6));
    info.languageTextFolder = lang.string();
    SetProductInfo(info);
    const std::string licence = LoadHelpText(kLicenceText);
    // An assertion and not an expectation, because the loop below compares the dialog's text with
    // this string and would prove little if it were the wrong one.
    ASSERT_NE(licence.find("Licence agreement"), std::string::npos);
    EXPECT_EQ(LoadHelpText(kPrivacyText), "Pr");
    EXPECT_NE(LoadHelpText(kCreditsText).find("Credits"), std::string::npos);

    for (bool privacy : {false, true}) {
        CHelpDialog d;
        d.m_bStartWithPrivacy = privacy;
        // The handler is registered before DoModal, which does not return until the handler has
        // closed the dialog with OK.
        h.OnModal<CHelpDialog>([&](CHelpDialog& dlg) {
            EXPECT_EQ(dlg.GetDlgItemText(2136), privacy ? "Pr" : licence);
            EXPECT_EQ(dlg.GetWindowText(), "About Zarnik Video Editor");
            const std::string version = dlg.GetDlgItemText(2135);
            EXPECT_EQ(version, "Version 9.8.7.6");
            // 2134 comes first and last, so the credits must also come back after other pages have
            // been shown.
            for (UINT id : {2134u, 2133u, 2130u, 2134u}) {
                Click(dlg, id);
                EXPECT_EQ(dlg.GetDlgItemText(2136), LoadHelpText(id == 2133   ? kLicenceText
                                                                 : id == 2130 ? kPrivacyText
                                                                              : kCreditsText));
            }
            EXPECT_TRUE(dlg.GetDlgItem(2136)->GetStyle() & wk::ES_READONLY);
            wk::user::ClickLink(dlg.GetDlgItemHwnd(2222)); // support: the action, no URL
            wk::user::ClickLink(dlg.GetDlgItemHwnd(2223)); // web: opened
            Click(dlg, wk::IDOK);
        });
        d.DoModal();
    }
    // The runner holds a reference to the local vector, so it is removed before the test ends.
    wk::SetShellOpenRunner(nullptr);
    // One click on the support link in each of the two rounds. The opened list has just the two
    // web clicks, which shows that support did not go through the shell as well.
    EXPECT_EQ(mails, 2);
    EXPECT_EQ(opened,
              (std::vector<std::string>{"https://www.tolvane.com/", "https://www.tolvane.com/"}));
    // Drops the writeToSupport lambda, which refers to the local counter.
    SetProductInfo({});
}

// Holds a single login and password in memory. A lookup succeeds only for the stored login, and a
// delete clears the flag but leaves the strings, so tests must look at stored to learn whether
// credentials exist.
struct FakeStore : ICloudCredentialStore {
    std::string login, password;
    bool stored = false;
    int deletes = 0;
    bool GetUserPassword(const std::string& l, std::string& p) override {
        if (!stored || l != login)
            return false;
        p = password;
        return true;
    }
    bool SetUserPassword(const std::string& l, const std::string& p) override {
        login = l, password = p, stored = true;
        return true;
    }
    void DeleteCloudCredentials() override { ++deletes, stored = false; }
};

// The four prompts share one store, so each step starts from what the one before left behind.
TEST(UserCredentials, StoredPasswordStaysUnlessTypedAndClearingSaveDeletesIt) {
    wk::test::Harness h;
    FakeStore store;
    store.SetUserPassword("ann", "s3cret");
    SetCredentialStore(&store);
    // OK without touching the field: the stored password, never the placeholder.
    h.OnModal<CUserCredentialsDlg>([](CUserCredentialsDlg& d) {
        EXPECT_EQ(d.GetDlgItemText(1005), CUserCredentialsDlg::kPlaceholder);
        EXPECT_TRUE(d.IsDlgButtonChecked(1223));
        Click(d, wk::IDOK);
    });
    // The field shows the placeholder, so this fails if the dialog hands back the field's text
    // unchanged.
    CloudCredentials c = PromptCloudCredentials("ann", "s3cret");
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.password, "s3cret");
    // Typed: the new one is saved.
    h.OnModal<CUserCredentialsDlg>([](CUserCredentialsDlg& d) {
        wk::user::TypeText(d.GetDlgItemHwnd(1005), "n3w");
        Click(d, wk::IDOK);
    });
    // The old password is passed in again; getting "n3w" back shows that typed text wins over the
    // argument.
    c = PromptCloudCredentials("ann", "s3cret");
    EXPECT_EQ(c.password, "n3w");
    EXPECT_EQ(store.password, "n3w");
    // "Save password" cleared: the stored credentials go, memory keeps them.
    h.OnModal<CUserCredentialsDlg>([](CUserCredentialsDlg& d) {
        Click(d, 1223);
        Click(d, wk::IDOK);
    });
    // The box starts checked, so one click clears it. The password must leave the store yet stay
    // in the session credentials.
    c = PromptCloudCredentials("ann", "n3w");
    EXPECT_EQ(store.deletes, 1);
    EXPECT_FALSE(store.stored);
    EXPECT_EQ(GetSessionCredentials().password, "n3w");
    // Cancel returns what it was given with status 2.
    h.OnModal<CUserCredentialsDlg>([](CUserCredentialsDlg& d) { Click(d, wk::IDCANCEL); });
    c = PromptCloudCredentials("bob", "pw");
    EXPECT_EQ(c.status, 2);
    EXPECT_EQ(c.login, "bob");
    // The store is a local object and must not stay registered after the test.
    SetCredentialStore(nullptr);
}

// Checks a round trip through the registry store, then reads the raw hive file to make sure that
// the password does not appear there as plain text.
TEST(UserCredentials, RegistryStoreKeepsThePasswordOutOfTheHiveFile) {
    wk::test::Harness h;
    CRegistryCredentialStore store;
    ASSERT_TRUE(store.SetUserPassword("ann", "hunter2-cloud"));
    std::string pw;
    EXPECT_TRUE(store.GetUserPassword("ann", pw));
    EXPECT_EQ(pw, "hunter2-cloud");
    // The lookup is tied to the login: another name gets nothing although a password is stored.
    EXPECT_FALSE(store.GetUserPassword("bob", pw));
    const std::string hive = test::ReadFileBytes(regstore::HivePath(HKEY_CURRENT_USER));
    EXPECT_EQ(hive.find("hunter2-cloud"), std::string::npos);
    store.DeleteCloudCredentials();
    EXPECT_FALSE(store.GetUserPassword("ann", pw));
}

// The flags are optionals: an empty one stands for a selection whose items disagree, and it must
// come back empty unless the user clicks it.
TEST(TemplatesOptions, DisagreeingFlagsStayUntouchedAndEmptiedPathsGo) {
    wk::test::Harness h;
    CTemplatesOptionsDialog d;
    d.m_IncludedInPresets = true;
    d.m_UseDefaultProperties = false;
    d.m_UseAsTransition.reset(); // the selection disagrees
    d.m_UseTemplateDuration = true;
    d.m_ThumbnailPath = "/t/thumb.jpg";
    d.m_PreviewVideoPath = "/t/preview.mp4";
    h.OnModal<CTemplatesOptionsDialog>([](CTemplatesOptionsDialog& dlg) {
        EXPECT_FALSE(dlg.GetDlgItem(2591)->IsWindowEnabled());
        EXPECT_FALSE(dlg.GetDlgItem(2597)->IsWindowVisible()); // no sync outside publisher mode
        EXPECT_FALSE(dlg.GetDlgItem(6)->IsWindowVisible());
        EXPECT_FALSE(dlg.GetDlgItem(2609)->IsWindowVisible());
        EXPECT_EQ(dlg.GetThumbnailEdit().GetWindowText(), "/t/thumb.jpg");
        Click(dlg, 2589); // presets off
        // An emptied path must come back as no value, not as an empty string, while the untouched
        // thumbnail path keeps its text.
        dlg.GetPreviewEdit().SetWindowText("");
        Click(dlg, 2593);
        Click(dlg, wk::IDOK);
    });
    // The checks below only make sense after OK, so any other result ends the test here.
    ASSERT_EQ(d.DoModal(), wk::IDOK);
    EXPECT_EQ(d.m_IncludedInPresets, false);
    EXPECT_FALSE(d.m_UseAsTransition.has_value());
    EXPECT_EQ(d.m_UseTemplateDuration, true);
    EXPECT_TRUE(d.m_bDefaultUseTemplateDuration);
    EXPECT_EQ(d.m_ThumbnailPath, "/t/thumb.jpg");
    EXPECT_FALSE(d.m_PreviewVideoPath.has_value());

    // Cancel changes nothing; publisher mode shows the file size and "Update file".
    CTemplatesOptionsDialog p;
    p.m_bPublisherMode = true;
    p.m_SyncWithServer = false;
    p.m_FileSizeMb = 1.5;
    h.OnModal<CTemplatesOptionsDialog>([](CTemplatesOptionsDialog& dlg) {
        EXPECT_TRUE(dlg.GetDlgItem(2597)->IsWindowVisible());
        EXPECT_EQ(dlg.GetDlgItemText(2609), "File size: 1.50 Mb");
        EXPECT_FALSE(dlg.GetThumbnailEdit().IsWindowEnabled());
        // Toggled and then cancelled: the member must still be false afterwards.
        Click(dlg, 2597);
        Click(dlg, wk::IDCANCEL);
    });
    ASSERT_EQ(p.DoModal(), wk::IDCANCEL);
    EXPECT_EQ(p.m_SyncWithServer, false);
    // Runs the same object a second time. The flag starts from false again, so one click makes it
    // true, and button 6 must store it as OK would while returning its own result code.
    h.OnModal<CTemplatesOptionsDialog>([](CTemplatesOptionsDialog& dlg) {
        Click(dlg, 2597);
        Click(dlg, 6);
    });
    ASSERT_EQ(p.DoModal(), kUpdateTemplateFile);
    EXPECT_EQ(p.m_SyncWithServer, true);
}

} // namespace
} // namespace qc::ui
