// The registry-settings steps run by qcsettings against fresh hives, checked with jq and xmllint.

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "Unprivileged.h"

namespace fs = std::filesystem;

namespace {

std::string Qcsettings() {
    return (qc::test::BinaryDir() / "tools" / "qcsettings" / "qcsettings").string();
}

// Strips line ends from the back only, so that the output of jq, xmllint and the tool can be
// compared with plain literals.
std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

// Gives each test a machine hive that cannot be created and the path of the user's JSON hive. The
// commands inherit this environment, so the tool writes the same file that Jq reads.
// XDG_CONFIG_HOME has to be set before SetUp runs, as its value goes straight into a path.
class QcsettingsOracle : public ::testing::Test {
protected:
    void SetUp() override {
        // The machine hive cannot be written: its folder would lie below a regular file.
        const fs::path plain = qc::test::TestRoot() / "plain";
        // A folder cannot be made below a regular file whoever asks, root included, whereas
        // permission bits would not stop root.
        qc::test::WriteFileBytes(plain, "x");
        ::setenv("XDG_CONFIG_DIRS", (plain / "xdg").c_str(), 1);
        hive = (fs::path(std::getenv("XDG_CONFIG_HOME")) / "Tolvane/Quillcut/registry-user.json")
                   .string();
    }
    // The filter is appended right after the key lookup, so it may continue the path
    // (".Version.data") or pipe the whole key on (" | [...]"). The fourfold backslashes become two
    // for jq, which reads them as one.
    std::string Jq(const std::string& filter) {
        return Trim(qc::test::RunCommand(
                        {"jq", "-c", ".keys[\"Software\\\\Tolvane\\\\Quillcut\"]" + filter, hive})
                        .out);
    }
    std::string hive;
};

TEST_F(QcsettingsOracle, FirstStartPublishAndSave) {
    QC_REQUIRE_TOOL("jq");
    QC_REQUIRE_TOOL("xmllint");
    const std::string published = (qc::test::TestRoot() / "published.xml").string();
    // A start that was not asked to save writes no hive, and leaves no scratch copy behind (the
    // default folders are made all the same).
    auto r = qc::test::RunCommand({Qcsettings(), "start", "--publish", published});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // rfind with position 0 is a starts-with test. The counter is already 1 because loading counts
    // the start, although nothing is saved.
    EXPECT_EQ(r.out.rfind("RunningCounter=1 LangID=0 ", 0), 0u) << r.out;
    for (const char* folder : {"config", "etc-xdg"})
        EXPECT_TRUE(fs::is_empty(qc::test::TestRoot() / folder)) << folder;
    // The prefix is the one in the tool's mkdtemp pattern; if that name changes, this loop would
    // pass without checking anything.
    for (const auto& entry : fs::directory_iterator(qc::test::TestRoot() / "tmp"))
        EXPECT_NE(entry.path().filename().string().rfind("qcsettings-", 0), 0u) << entry.path();
    auto x = qc::test::RunCommand(
        {"xmllint", "--xpath", "string(//*[@n='ShowWindowsShadow'])", published});
    EXPECT_EQ(Trim(x.out), "-1");
    x = qc::test::RunCommand({"xmllint", "--xpath", "count(//*[@n='VideoCardName'])", published});
    EXPECT_EQ(Trim(x.out), "1");
    // Counts the elements directly below the root, so adding or dropping a top-level entry in the
    // published block means updating this number.
    x = qc::test::RunCommand({"xmllint", "--xpath", "count(/*/*)", published});
    EXPECT_EQ(Trim(x.out), "17");

    // The counter is 1 again after this second start, which shows that the first left no trace.
    // Status 0 is expected although the machine hive cannot be written.
    r = qc::test::RunCommand({Qcsettings(), "start", "--save"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Jq(".RunningCounter.data"), "1");
    // The user's timeline colours keep every kind: the kinds come with their classes'
    // registration, which the tool makes first as the program does (a save before it wrote
    // the colours of one kind over the user's file).
    std::string colors;
    // The file is searched for by name, so the test does not depend on the folder it lies in; the
    // assertion after the loop catches a missing one.
    for (const auto& entry : fs::recursive_directory_iterator(qc::test::TestRoot()))
        if (entry.path().filename() == "colors.xml")
            colors = entry.path().string();
    ASSERT_FALSE(colors.empty());
    x = qc::test::RunCommand({"xmllint", "--xpath", "count(/Colors/bag[@n='Color'])", colors});
    EXPECT_EQ(Trim(x.out), "166");
    EXPECT_NE(Jq(".Version.data"), "null");
    EXPECT_EQ(Jq(" | [.FontsCount.data, .Font0.data, .Font2.data]"),
              "[3,\"Times New Roman\",\"Arial\"]");

    // Starting from Times New Roman, one unchecked name and Arial, the first Tahoma pushes Times
    // New Roman off the front, the second changes nothing, and Verdana pushes off the next. Arial,
    // Tahoma, Verdana remain. It also shows that the tool loads the saved list before adding.
    r = qc::test::RunCommand({Qcsettings(), "add-font", "Tahoma", "Tahoma", "Verdana"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Jq(" | [.Font0.data, .Font1.data, .Font2.data]"),
              "[\"Arial\",\"Tahoma\",\"Verdana\"]");
}

TEST_F(QcsettingsOracle, SmallMachineFirstRunDefaults) {
    QC_REQUIRE_TOOL("jq");
    // 2147483648 bytes is 2 GiB, given so that the result does not depend on the memory of the
    // machine running the test. With that much, both prepare settings are off and both
    // decoder-closing settings on.
    auto r = qc::test::RunCommand({Qcsettings(), "start", "--memory", "2147483648", "--save"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Jq(" | [.PrepareForPreview.data, .PrepareForExport.data, "
                 ".CloseDecoderDueVideoInactive.data, .CloseHWDecoderDueVideoInactive.data]"),
              "[0,0,1,1]");
}

TEST_F(QcsettingsOracle, QueriesAndSystemLines) {
    // In the two callback rows only the size differs: 16 bytes hold the pointer at offset 8, while
    // 8 bytes end before it and the query fails. The low-memory row asks for 512 MiB with 400 MiB
    // of page file available, so the answer is 1 despite 4 GiB of address space.
    struct Case {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"callbacks", "1", "16"}, "0x00000000 function"},
        {{"callbacks", "1", "8"}, "0x80004005 none"},
        {{"theme-suffix", "35632"}, "_BLACK"},
        {{"low-memory", "536870912", "--avail-page-file", "419430400", "--avail-virtual",
          "4294967296"},
         "1"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {Qcsettings()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        auto r = qc::test::RunCommand(argv);
        EXPECT_EQ(Trim(r.out), c.out) << c.args[0];
    }
    const std::string log = (qc::test::TestRoot() / "sys.log").string();
    ASSERT_EQ(qc::test::RunCommand({Qcsettings(), "sysinfo", log}).exitCode, 0);
    QC_REQUIRE_TOOL("grep");
    // grep -c prints the number of matching lines. Either wording is accepted, so the check holds
    // on any processor, but the line has to appear exactly once.
    auto g = qc::test::RunCommand({"grep", "-cE", "^.*CPU-02 SSE: (supported|not supported)", log});
    EXPECT_EQ(Trim(g.out), "1");
    for (const char* prefix : {"OsVersion:", "siSysInfo:", "On start:"})
        EXPECT_NE(qc::test::ReadFileBytes(log).find(prefix), std::string::npos) << prefix;
}

// The system lines into a log that cannot be written used to end with status 0 and no word: a
// folder the user may not write, a full device and a link to it are refused with the reason.
TEST_F(QcsettingsOracle, SystemLinesThatCannotBeWrittenFail) {
    const fs::path locked = qc::test::TestRoot() / "locked";
    fs::create_directories(locked);
    // Mode 0555 lets a user enter and list the folder but not create a file in it. chmod sets the
    // exact mode, which the umask cannot alter.
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    const std::string inLocked = (locked / "x.log").string();
    const fs::path open = qc::test::TestRoot() / "open";
    fs::create_directories(open);
    // The unprivileged run has to leave its message somewhere, so this folder is open to all
    // users.
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    const std::string said = (open / "said.txt").string();
    // Root may write into a folder whatever its mode, so the command runs without privileges. The
    // lambda's result comes back as the status, and the error text travels through said.txt.
    const int status = qc::test::RunUnprivileged([&] {
        auto r = qc::test::RunCommand({Qcsettings(), "sysinfo", inLocked});
        qc::test::WriteFileBytes(said, r.err);
        return r.exitCode;
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(qc::test::ReadFileBytes(said),
              "qcsettings: " + inLocked + ": cannot write: Permission denied\n");
    EXPECT_FALSE(fs::exists(inLocked));
    const fs::path link = qc::test::TestRoot() / "full.log";
    fs::create_symlink("/dev/full", link);
    // The link is tried as well as the device, so a check that looked only at the name given would
    // not be enough. The expected reason is the file's type, not a lack of space.
    for (const std::string& target : {std::string("/dev/full"), link.string()}) {
        auto r = qc::test::RunCommand({Qcsettings(), "sysinfo", target});
        EXPECT_EQ(r.exitCode, 1) << target;
        EXPECT_NE(r.err.find(target + ": cannot write: not a regular file"), std::string::npos)
            << r.err;
    }
    // Refusing must leave the target as it was: a log opened by replacing or removing the old file
    // would destroy the link or, for root, the device.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST_F(QcsettingsOracle, PublisherConfigurationAsJson) {
    QC_REQUIRE_TOOL("jq");
    const fs::path user = fs::path(std::getenv("XDG_CONFIG_HOME")) / "Tolvane/Quillcut/zarnik.json";
    // With no configuration file present the answer is null with status 0; its absence is not an
    // error.
    auto r = qc::test::RunCommand({Qcsettings(), "custom-config"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Trim(r.out), "null");
    fs::create_directories(user.parent_path());
    qc::test::WriteFileBytes(user, R"({"author": "Ann", "password": "secret", "hideCloud": "no"})");
    // The mode is set outright, since a umask that leaves group write on would get the file
    // ignored, as the second half of this test shows.
    fs::permissions(user, fs::perms::owner_read | fs::perms::owner_write);
    r = qc::test::RunCommand({Qcsettings(), "custom-config"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.find("secret"), std::string::npos);
    const fs::path out = qc::test::TestRoot() / "config.json";
    qc::test::WriteFileBytes(out, r.out);
    // The array shows three conversions: the password is masked, the string "no" becomes false,
    // and update_xml, absent from the input, comes out as true.
    EXPECT_EQ(Trim(qc::test::RunCommand(
                       {"jq", "-c", "[.author, .password, .hideCloud, .update_xml]", out.string()})
                       .out),
              R"(["Ann","***",false,true])");
    // A file given by name, under the same rules: group-writable is ignored.
    const fs::path other = qc::test::TestRoot() / "other.json";
    qc::test::WriteFileBytes(other, R"({"publisher": "P"})");
    // The content stays the same for both runs and only the group-write bit changes, so the mode
    // alone explains null here and the publisher below.
    fs::permissions(other, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_write);
    r = qc::test::RunCommand({Qcsettings(), "custom-config", other.string()});
    EXPECT_EQ(Trim(r.out), "null");
    fs::permissions(other, fs::perms::owner_read | fs::perms::owner_write);
    r = qc::test::RunCommand({Qcsettings(), "custom-config", other.string()});
    EXPECT_NE(r.out.find("\"publisher\":\"P\""), std::string::npos) << r.out;
    // Two names are refused on the argument count before a file is looked at, so neither has to
    // exist.
    EXPECT_EQ(qc::test::RunCommand({Qcsettings(), "custom-config", "a", "b"}).exitCode, 2);
}

} // namespace
