/*
 * Checks saving, reading and deleting the password against both stores in one test that runs
 * itself twice. The outer run starts this same executable under a private session bus with
 * QC_CRED_IN_BUS set, and that inner run covers the Secret Service. The outer run then drops the
 * bus address and covers the registry value.
 */
#include "cloud/client/CloudCredentials.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "LogCapture.h"
#include "TestEnvironment.h"

namespace qc::cloud {
namespace {

// Both back ends: the Secret Service of a private session bus (gnome-keyring, judged by
// secret-tool), and without a bus the sealed registry value.
TEST(CloudCredentials, SecretServiceAndSealedFile) {
    if (qc::test::FindTool("gnome-keyring-daemon").empty() ||
        qc::test::FindTool("secret-tool").empty())
        GTEST_SKIP() << "gnome-keyring and secret-tool are needed";
    // The path of the running test binary, so that the inner run executes the same code.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // Set only by the script below; it selects the inner branch and keeps the inner run from
    // starting another one.
    if (std::getenv("QC_CRED_IN_BUS")) {
        // Inside the private bus with an unlocked keyring.
        const std::string password = "p\xc3\xa4ss w\xc3\xb6rd";
        ASSERT_TRUE(cred::SetUserPassword("user@example.test", password));
        const auto looked =
            qc::test::RunCommand({"secret-tool", "lookup", "target", "Zarnik/cloud"});
        EXPECT_EQ(looked.out, password);
        // A different user name still finds the password, because the lookup uses the target
        // alone.
        EXPECT_EQ(cred::GetUserPassword("another@example.test"), password);
        ASSERT_TRUE(cred::SetUserPassword("user@example.test", ""));
        // An empty password must come back as a value, not as "none stored".
        EXPECT_EQ(cred::GetUserPassword("user@example.test"), "");
        EXPECT_TRUE(DeleteCloudCredentials());
        EXPECT_NE(
            qc::test::RunCommand({"secret-tool", "lookup", "target", "Zarnik/cloud"}).exitCode, 0);
        qc::test::LogCapture capture;
        EXPECT_FALSE(cred::GetUserPassword("user@example.test"));
        EXPECT_TRUE(capture.Has("CredRead fail: GetLastError=1168"));
        for (const auto& line : capture.Lines())
            EXPECT_EQ(line.find("ss w"), std::string::npos);
        return;
    }
    // The echo gives the keyring an empty line as its unlock password. "$0" is the argument after
    // the script, here self, and the filter limits the inner run to this test.
    const std::string script =
        "echo | gnome-keyring-daemon --unlock --components=secrets >/dev/null && "
        "QC_CRED_IN_BUS=1 \"$0\" --gtest_filter=CloudCredentials.SecretServiceAndSealedFile";
    const auto run = qc::test::RunCommand({"dbus-run-session", "--", "sh", "-c", script, self});
    // Failed expectations of the inner run give a nonzero exit code, so they fail here with its
    // output shown.
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;

    // No bus: the sealed registry value, never the password in clear.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_TRUE(cred::SetUserPassword("user@example.test", "sealed-secret"));
    EXPECT_EQ(cred::GetUserPassword("user@example.test"), "sealed-secret");
    // Searches every file under the test root for the clear text, so the check does not depend on
    // where the registry is kept.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(qc::test::TestRoot())) {
        if (!entry.is_regular_file())
            continue;
        EXPECT_EQ(qc::test::ReadFileBytes(entry.path()).find("sealed-secret"), std::string::npos)
            << entry.path();
        if (entry.path().filename() == "registry-user.key") {
            EXPECT_EQ(int(std::filesystem::status(entry.path()).permissions() &
                          std::filesystem::perms::all),
                      0600);
        }
    }
    EXPECT_TRUE(DeleteCloudCredentials());
    EXPECT_FALSE(cred::GetUserPassword("user@example.test"));
}

} // namespace
} // namespace qc::cloud
