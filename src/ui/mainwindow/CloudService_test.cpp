/*
 * Runs the cloud service against a fake cloud, with the cloud client's credential store installed
 * for the prompt. The tests sign in with stored, refused and forgotten credentials, choose a
 * project path in the explorer, and import files through the explorer's client. The login in the
 * settings and the stored password outlive a single service object, so each test sets both before
 * it signs in.
 */
#include "ui/mainwindow/CloudService.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "FakeCloud.h"
#include "TestEnvironment.h"
#include "cloud/client/CloudClient.h"
#include "cloud/client/CloudCredentials.h"
#include "model/library/FileCache.h"
#include "model/library/LibraryServices.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/cloudbrowser/CloudExplorerDlg.h"
#include "ui/dialogs/CloudCredentialPrompt.h"

namespace qc::ui {
namespace {

// The steps build on each other: a right password, a wrong one, none at all, and finally no
// address.
TEST(CloudServiceTest, SignsInWithTheStoredCredentialsOrAsks) {
    qc::test::FakeCloud cloud;
    unsetenv("DBUS_SESSION_BUS_ADDRESS"); // the sealed registry store
    UseCloudClientCredentialStore();
    // The service's own login is not set here, so the sign-in falls back to this one.
    settings::GetAppParams().CloudUserLogin = "user@example.test";
    ASSERT_TRUE(cloud::cred::SetUserPassword("user@example.test", "secret"));
    // The service's callback captures this by reference, so clearing the string further down
    // changes the address of the next sign-in.
    std::string address = cloud.Address();
    CCloudServiceImpl service([&] { return address; });
    int asked = 0;
    // Stands for a prompt that is cancelled: it returns the credentials unchanged with status 2
    // and counts how often it was shown.
    auto ask = [&](const CloudCredentials& given) {
        ++asked;
        CloudCredentials answer = given;
        answer.status = 2;
        return answer;
    };
    std::shared_ptr<project::ICloudClient> client;
    ASSERT_EQ(service.Connect(client, ask), 0);
    ASSERT_TRUE(client);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(client->ResolveCloudPath("movie.vproj"));

    // A refused password asks; a cancelled prompt gives its code.
    cloud::ForgetRememberedCloudPassword();
    ASSERT_TRUE(cloud::cred::SetUserPassword("user@example.test", "wrong"));
    std::shared_ptr<project::ICloudClient> refused;
    // The status of the prompt comes out as the result of Connect. The count goes from 0 to 1, and
    // the pointer stays null because Connect sets it only on 0.
    EXPECT_EQ(service.Connect(refused, ask), 2);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(refused);

    // Forgetting the credentials: nothing stored, nothing kept.
    service.keptPassword = "wrong";
    service.DeleteCloudCredentials();
    EXPECT_TRUE(service.keptPassword.empty());
    EXPECT_FALSE(cloud::cred::GetUserPassword("user@example.test"));
    // No store address: the sign-in reports it without asking.
    address.clear();
    // This prompt would supply the right password with status 0, so the 5 comes from the empty
    // address and not from refused credentials.
    EXPECT_EQ(service.Connect(refused,
                              [&](const CloudCredentials& c) {
                                  CloudCredentials answer = c;
                                  answer.password = "secret";
                                  answer.status = 0;
                                  return answer;
                              }),
              5);
    std::string path;
    EXPECT_FALSE(service.ChooseCloudPath(true, {}, path));
}

TEST(CloudServiceTest, ChoosesAPathInTheCloudExplorer) {
    wk::test::Harness h;
    qc::test::FakeCloud cloud;
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    UseCloudClientCredentialStore();
    settings::GetAppParams().CloudUserLogin = "user@example.test";
    ASSERT_TRUE(cloud::cred::SetUserPassword("user@example.test", "secret"));
    const std::string address = cloud.Address();
    CCloudServiceImpl service([&] { return address; });
    // The name box starts with the last part of the initial path. OK is clicked without typing, so
    // both the folder number and the extension in the result were added by the service and the
    // explorer.
    h.OnModal<CCloudExplorerDlg>([](CCloudExplorerDlg& d) {
        EXPECT_EQ(d.GetDlgItemText(CCloudExplorerDlg::IDC_NAME), "draft");
        wk::user::Click(d.GetDlgItemHwnd(wk::IDOK));
    });
    std::string path;
    ASSERT_TRUE(service.ChooseCloudPath(true, "\\\\.\\zarnik_cloud\\draft", path));
    EXPECT_EQ(path, "\\\\.\\zarnik_cloud\\0\\draft.vproj"); // the id form the project code opens
    (void)cloud::cred::SetUserPassword("user@example.test", "");
}

TEST(CloudServiceTest, CloudImportsHandTheChosenPathsAndADownloadingClient) {
    wk::test::Harness h;
    qc::test::FakeCloud cloud;
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    UseCloudClientCredentialStore();
    settings::GetAppParams().CloudUserLogin = "user@example.test";
    ASSERT_TRUE(cloud::cred::SetUserPassword("user@example.test", "secret"));
    // A separate client puts the files into the store first, so that the explorer has them to list
    // when it opens.
    cloud::CCloudClient setup(cloud.Address());
    ASSERT_EQ(setup.Login(std::nullopt, {"user@example.test", "secret"}), 0);
    std::istringstream one("first"), two("second");
    // The name holds bytes outside ASCII, which have to survive the upload, the explorer's list
    // and the resolving of the chosen path.
    ASSERT_TRUE(setup.UploadCloudStream(one, cloud::CloudPath{0, "evil\xe2\x80\xae.png"}));
    ASSERT_TRUE(setup.UploadCloudStream(two, cloud::CloudPath{0, "b.png"}));
    const std::string address = cloud.Address();
    CCloudServiceImpl service([&] { return address; });
    h.OnModal<CCloudExplorerDlg>([](CCloudExplorerDlg& d) {
        // The selection order matters: b.png is selected last and is expected first, which makes
        // the contents "second", then "first".
        wk::user::SetRowSelected(d.List().m_hWnd, d.FindRow("evil\xe2\x80\xae.png"), true);
        wk::user::SetRowSelected(d.List().m_hWnd, d.FindRow("b.png"), true);
        wk::user::Click(d.GetDlgItemHwnd(wk::IDOK));
    });
    std::vector<std::string> contents;
    int calls = 0;
    service.ChooseCloudFiles(
        nullptr, "Images|*.png||",
        [&](const std::vector<std::string>& paths, library::IResourceCloudClient& client) {
            // Counted before the checks, since a failing ASSERT leaves only this lambda and the
            // expectations after the call still run.
            ++calls;
            // Last selected first, as the name box lists them.
            for (const std::string& path : paths) {
                const auto node = client.ResolveCloudPath(path);
                ASSERT_TRUE(node) << path;
                ASSERT_GT(node->cellId, 0);
                // Both downloads go to the same file, so each one is read before the next replaces
                // it.
                const auto target = qc::test::TestRoot() / "copy";
                ASSERT_TRUE(client.DownloadContent(node->cellId, target.string(), {}));
                std::ifstream in(target);
                contents.emplace_back(std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>());
            }
        });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(contents, (std::vector<std::string>{"second", "first"}));
    // Cancelled: nothing is handed.
    h.OnModal<CCloudExplorerDlg>(
        [](CCloudExplorerDlg& d) { wk::user::Click(d.GetDlgItemHwnd(wk::IDCANCEL)); });
    // The count staying at 1 shows that a cancelled explorer never calls the import, not even with
    // an empty list.
    service.ChooseCloudFiles(
        nullptr, "Images|*.png||",
        [&](const std::vector<std::string>&, library::IResourceCloudClient&) { ++calls; });
    EXPECT_EQ(calls, 1);
    (void)cloud::cred::SetUserPassword("user@example.test", "");
}

} // namespace
} // namespace qc::ui
