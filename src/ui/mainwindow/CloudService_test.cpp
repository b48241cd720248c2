#include "ui/mainwindow/CloudService.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "FakeCloud.h"
#include "cloud/client/CloudClient.h"
#include "cloud/client/CloudCredentials.h"
#include "model/library/FileCache.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/cloudbrowser/CloudExplorerDlg.h"
#include "ui/dialogs/CloudCredentialPrompt.h"

namespace qc::ui {
namespace {

TEST(CloudServiceTest, SignsInWithTheStoredCredentialsOrAsks) {
    qc::test::FakeCloud cloud;
    unsetenv("DBUS_SESSION_BUS_ADDRESS"); // the sealed registry store
    UseCloudClientCredentialStore();
    settings::GetAppParams().CloudUserLogin = "user@example.test";
    ASSERT_TRUE(cloud::cred::SetUserPassword("user@example.test", "secret"));
    std::string address = cloud.Address();
    CCloudServiceImpl service([&] { return address; });
    int asked = 0;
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
    h.OnModal<CCloudExplorerDlg>([](CCloudExplorerDlg& d) {
        EXPECT_EQ(d.GetDlgItemText(CCloudExplorerDlg::IDC_NAME), "draft");
        wk::user::Click(d.GetDlgItemHwnd(wk::IDOK));
    });
    std::string path;
    ASSERT_TRUE(service.ChooseCloudPath(true, "\\\\.\\zarnik_cloud\\draft", path));
    EXPECT_EQ(path, "\\\\.\\zarnik_cloud\\0\\draft.vproj"); // the id form the project code opens
    (void)cloud::cred::SetUserPassword("user@example.test", "");
}

TEST(CloudServiceTest, CloudImportsDownloadTheChosenFilesUnderOwnNames) {
    wk::test::Harness h;
    qc::test::FakeCloud cloud;
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    UseCloudClientCredentialStore();
    settings::GetAppParams().CloudUserLogin = "user@example.test";
    ASSERT_TRUE(cloud::cred::SetUserPassword("user@example.test", "secret"));
    cloud::CCloudClient setup(cloud.Address());
    ASSERT_EQ(setup.Login(std::nullopt, {"user@example.test", "secret"}), 0);
    std::istringstream one("first"), two("second");
    ASSERT_TRUE(setup.UploadCloudStream(one, cloud::CloudPath{0, "evil\xe2\x80\xae.png"}));
    ASSERT_TRUE(setup.UploadCloudStream(two, cloud::CloudPath{0, "b.png"}));
    const std::string address = cloud.Address();
    CCloudServiceImpl service([&] { return address; });
    h.OnModal<CCloudExplorerDlg>([](CCloudExplorerDlg& d) {
        wk::user::SetRowSelected(d.List().m_hWnd, d.FindRow("evil\xe2\x80\xae.png"), true);
        wk::user::SetRowSelected(d.List().m_hWnd, d.FindRow("b.png"), true);
        wk::user::Click(d.GetDlgItemHwnd(wk::IDOK));
    });
    const std::vector<CloudFileChoice> chosen = service.ChooseCloudFiles(nullptr, "Images|*.png||");
    ASSERT_EQ(chosen.size(), 2u);
    std::vector<std::string> files;
    for (const CloudFileChoice& c : chosen) {
        files.push_back(c.path);
        // The copies sit in the file cache under their cell's id.
        EXPECT_GT(c.cellId, 0);
        EXPECT_EQ(c.path.rfind(library::GetFileCacheFolder(false), 0), 0u) << c.path;
        EXPECT_NE(c.path.find("cloud-" + std::to_string(c.cellId) + "."), std::string::npos);
    }
    EXPECT_NE(chosen[0].cellId, chosen[1].cellId);
    // Last selected first, as the name box lists them; the node names form no local path.
    auto read = [](const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(read(files[0]), "second");
    EXPECT_EQ(read(files[1]), "first");
    for (const std::string& f : files) {
        EXPECT_EQ(f.find("evil"), std::string::npos) << f;
        EXPECT_EQ(f.substr(f.size() - 4), ".png");
        std::remove(f.c_str());
    }
    (void)cloud::cred::SetUserPassword("user@example.test", "");
}

} // namespace
} // namespace qc::ui
