/*
 * Tests the support mail from its parts up to the started program. Command splitting, the OS
 * description, the mail body, the mailto URL and the video file filter are compared with fixed
 * texts, mostly built from the one machine description that Info returns. The sending tests put
 * shell scripts named xdg-email and xdg-open into a directory, point PATH at it and read back the
 * arguments that the scripts recorded. Launching does not wait for the program, so those tests
 * poll the record file until its closing "done" line appears.
 */
#include "base/support/SupportMail.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "TestEnvironment.h"

namespace qc::support {
namespace {

namespace fs = std::filesystem;

// Covers quoted and bare executables, blank trimming and the rundll32 rule. The unterminated quote
// contains a blank, yet the command stays whole and the quote stays on it. A rundll32 command
// returns an empty executable but still hands over its arguments.
TEST(SupportMail, SplitCommandLine) {
    struct Case {
        const char* command;
        const char* executable;
        const char* arguments; // "(unchanged)" when not touched
    };
    const Case cases[] = {
        {"\"C:\\Program Files\\Mail\\mail.exe\" /m \"%1\"", "C:\\Program Files\\Mail\\mail.exe",
         "/m \"%1\""},
        {"C:\\mail.exe   -compose %1  ", "C:\\mail.exe", "-compose %1"},
        {"C:\\mail.exe", "C:\\mail.exe", "(unchanged)"},
        {"\"C:\\unterminated.exe %1", "\"C:\\unterminated.exe %1", "(unchanged)"},
        {"rundll32.exe url.dll,MailToProtocolHandler %1", "", "url.dll,MailToProtocolHandler %1"},
        {"\"C:\\Windows\\system32\\rundll32.exe\" x %1", "", "x %1"},
        {" leading", " leading", "(unchanged)"}, // a blank at position 0 is no separator
        {"", "", "(unchanged)"},
    };
    for (const auto& c : cases) {
        // The preset text shows whether the call wrote to the output: a command without a
        // separator must leave it as it is, not clear it.
        std::string args = "(unchanged)";
        EXPECT_EQ(SplitCommandLine(c.command, &args), c.executable) << c.command;
        EXPECT_EQ(args, c.arguments) << c.command;
    }
    // The arguments pointer may be left out, and the executable is still cut at the blank.
    EXPECT_EQ(SplitCommandLine("a b"), "a");
}

// queried sets both version flags together, so false stands for a machine where neither version
// query succeeded. No platform id is set, and BodyLines expects the Linux form of the OS line for
// such a record.
SupportMailInfo Info(bool queried) {
    SupportMailInfo info;
    info.versionText = "1.0.0.1";
    info.os.bOsVersionInfo = info.os.bOsVersionInfoEx = queried ? TRUE : FALSE;
    info.os.osvi.szCSDVersion = "Debian GNU/Linux 12 (bookworm)";
    info.os.osvi.dwMajorVersion = 6;
    info.os.osvi.dwMinorVersion = 1;
    info.os.siSysInfo.dwNumberOfProcessors = 8;
    info.os.siSysInfo.dwPageSize = 4096;
    info.os.siSysInfo.dwActiveProcessorMask = 255;
    info.processorIdentifier = "Test CPU & more";
    // Whole powers of two keep the expected figures exact: 16 << 30 bytes are 16384 Mb and 3 << 20
    // bytes are 3 Mb.
    info.totalPhysicalMemory = 16ull << 30;
    info.availablePhysicalMemory = 3ull << 20;
    info.directXText = "Mesa Intel(R) Graphics, OpenGL 4.6";
    return info;
}

TEST(SupportMail, BodyLines) {
    std::string body = BuildSupportMailBody(0, Info(true));
    std::string dashes(49, '-');
    const std::string expectedStart =
        "Reason: customer request\r\n\r\nRequest:\r\nPlease write text here!!!\r\n\r\n\r\n\r\n" +
        std::string(70, '=') +
        "\r\n\r\nAdditional information:\r\n\r\nApplication: Zarnik Video Editor\r\n"
        "Version info: 1.0.0.1\r\nProcessor identifier: Test CPU & more\r\n"
        "OS version info: Debian GNU/Linux 12 (bookworm) (Linux 6.1.0)\r\n\r\n"
        "Hardware information:\r\n" +
        dashes + "\r\n";
    EXPECT_EQ(body.substr(0, expectedStart.size()), expectedStart);
    // Two separate searches, so whatever stands between the page size and the active processor
    // mask is not pinned down here.
    EXPECT_NE(body.find("Number of processors: 8\r\nPage size: 4096\r\n"), std::string::npos);
    EXPECT_NE(body.find("Active processor mask: 255\r\n" + dashes +
                        "\r\nTotal physical memory: 16384 Mb\r\n"
                        "Free physical memory: 3 Mb\r\nMesa Intel(R) Graphics, OpenGL 4.6\r\n" +
                        dashes + "\r\n"),
              std::string::npos);
    EXPECT_EQ(BuildSupportMailBody(1, Info(true)).substr(0, 51),
              "Reason: critical exception - application terminated");
    // Reason 7 is clamped to 2, whose text starts with the same words as reason 0.
    EXPECT_EQ(BuildSupportMailBody(7, Info(true)).substr(0, 24), "Reason: customer request");

    // Neither version query succeeded: straight from the processor line to the hardware block.
    body = BuildSupportMailBody(0, Info(false));
    EXPECT_EQ(body.find("OS version info: "), std::string::npos);
    EXPECT_NE(body.find("Processor identifier: Test CPU & more\r\nHardware information:\r\n"),
              std::string::npos);
}

// One record is changed step by step, so fields not set again carry over: build 22631 from the
// first case appears in the second too. The order of the steps therefore matters.
TEST(SupportMail, WindowsDescriptions) {
    base::OsVersionRecord os;
    os.bOsVersionInfoEx = TRUE;
    os.osvi.dwPlatformId = 2;
    os.osvi.dwMajorVersion = 10;
    os.osvi.dwBuildNumber = 22631;
    os.osvi.wProductType = 1;
    // An empty service pack text still leaves its blanks on both sides, hence the two spaces
    // before "(Build" in the expected text.
    os.osvi.szCSDVersion = "";
    EXPECT_EQ(DescribeOperatingSystem(os), "Windows 11 Professional  (Build 22631)");
    os.osvi.dwMajorVersion = 5;
    os.osvi.dwMinorVersion = 2;
    os.osvi.wProductType = 3;
    os.osvi.wSuiteMask = 0x400;
    os.osvi.szCSDVersion = "Service Pack 2";
    EXPECT_EQ(DescribeOperatingSystem(os),
              "Microsoft Windows Server 2003 family, Web Edition Service Pack 2 (Build 22631)");
    os.osvi.dwPlatformId = 1;
    os.osvi.dwMajorVersion = 4;
    os.osvi.dwMinorVersion = 10;
    // The blanks around the A do not stop it from being recognized as the second edition. This
    // branch prints no build number, and the text keeps its trailing blank.
    os.osvi.szCSDVersion = " A ";
    EXPECT_EQ(DescribeOperatingSystem(os), "Microsoft Windows 98 SE ");
    // An unknown platform id gives an empty description.
    os.osvi.dwPlatformId = 9;
    EXPECT_EQ(DescribeOperatingSystem(os), "");
}

TEST(SupportMail, UrlIsPercentEncoded) {
    SupportMailInfo info = Info(true);
    info.versionText = "1.0 & a%b#c?d=e";
    std::string url = BuildSupportMailUrl(0, info);
    // rfind with position 0 can match only at the start, so this is a prefix test. It also fixes
    // lower-case hex digits (%3a, %0d%0a) in the encoding.
    EXPECT_EQ(url.rfind("mailto:support@tolvane.com?subject=Support%20Zarnik%20Video%20Editor%20--%"
                        "20www.tolvane.com"
                        "&body=Reason%3a%20customer%20request%0d%0a",
                        0),
              0u)
        << url;
    // The percent sign itself must become %25; left alone, "%b#" would be read as the start of an
    // escape.
    EXPECT_NE(url.find("1.0%20%26%20a%25b%23c%3fd%3de"), std::string::npos);
    // The only "&", "?" and "#" characters left are the URL's own.
    EXPECT_EQ(std::count(url.begin(), url.end(), '&'), 1);
    EXPECT_EQ(std::count(url.begin(), url.end(), '?'), 1);
    EXPECT_EQ(url.find('#'), std::string::npos);
    EXPECT_EQ(url.find(' '), std::string::npos);
}

// A stand-in for a desktop program: records its arguments, one per line, into a file.
fs::path FakeProgram(const std::string& name) {
    fs::path bin = test::TestRoot() / "bin";
    fs::create_directories(bin);
    fs::path program = bin / name;
    test::WriteFileBytes(program,
                         "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$HOME/" + name +
                             ".args\"; done\nprintf 'done\\n' >> \"$HOME/" + name + ".args\"\n");
    ::chmod(program.c_str(), 0755);
    return bin;
}

// Polls up to 500 times at 10 ms, about five seconds, then returns whatever is there so that the
// caller's comparison fails with the partial text. The size is checked first because size() - 5
// would wrap around on a shorter text.
std::string WaitForRecord(const std::string& name) {
    fs::path record = test::TestRoot() / (name + ".args");
    for (int i = 0; i < 500; ++i) {
        std::string text = test::ReadFileBytes(record);
        if (text.size() >= 5 && text.substr(text.size() - 5) == "done\n")
            return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return test::ReadFileBytes(record);
}

// Replaces PATH for one scope and puts the former value back even when an ASSERT leaves the test
// early. The old value is copied into a string, since setenv may invalidate the pointer that
// getenv returned.
class PathGuard {
public:
    explicit PathGuard(const std::string& path)
        : m_Old(std::getenv("PATH") ? std::getenv("PATH") : "") {
        ::setenv("PATH", path.c_str(), 1);
    }
    ~PathGuard() { ::setenv("PATH", m_Old.c_str(), 1); }

private:
    std::string m_Old;
};

TEST(SupportMail, MailClientGetsTheUrlAsOneArgument) {
    fs::path bin = FakeProgram("xdg-email");
    FakeProgram("xdg-open");
    // The fake directory comes first, so its xdg-email wins over an installed one.
    PathGuard path(bin.string() + ":/usr/bin:/bin");
    SupportMailInfo info = Info(true);
    // Shell metacharacters in the version text: the record has one line per argument, so equality
    // with the URL shows that it arrived as one argument and that nothing in it was expanded.
    info.versionText = "1.0; rm -rf \"$HOME\" `id`";
    ASSERT_TRUE(SendSupportMail(info));
    std::string record = WaitForRecord("xdg-email");
    EXPECT_EQ(record, BuildSupportMailUrl(0, info) + "\ndone\n");
    EXPECT_FALSE(fs::exists(test::TestRoot() / "xdg-open.args"));
}

TEST(SupportMail, WithoutAMailClientTheFeedbackPageOpens) {
    fs::path bin = FakeProgram("xdg-open");
    // PATH holds only the fake directory, so a mail client installed on the machine cannot be
    // found. The script still runs, as its interpreter is named by absolute path.
    PathGuard path(bin.string());
    std::string exe, args;
    EXPECT_FALSE(FindDefaultMailClient(exe, args));
    ASSERT_TRUE(SendSupportMail(Info(true)));
    EXPECT_EQ(WaitForRecord("xdg-open"), std::string(kFeedbackPage) + "\ndone\n");
    // The script appends, so without this removal the next wait would find the old "done" line at
    // once and return the feedback page's record.
    fs::remove(test::TestRoot() / "xdg-open.args");
    ASSERT_TRUE(OnHelp());
    EXPECT_EQ(WaitForRecord("xdg-open"), std::string(kHelpPage) + "\ndone\n");
}

TEST(SupportMail, VideoFileFilter) {
    std::string f = GetVideoFileFilter();
    EXPECT_EQ(f.rfind("All projects and video files|*.vproj;*.avi;*.divx;", 0), 0u);
    // The last 22 characters are exactly the DV entry with the closing double bar.
    EXPECT_EQ(f.substr(f.size() - 22), "DV files (*.dv)|*.dv||");
    EXPECT_NE(
        f.find("|HDTV files "
               "(*.mpg;*.mpeg;*.mts;*.m2ts;*.m2t;*.mod;*.tod;*.ts;*.tp)|*.ifo;*.vob;*.vro;*.mpg;"),
        std::string::npos);
    // Each of the 25 entries has a bar after its caption and one after its pattern, and one more
    // bar ends the list: 51.
    EXPECT_EQ(std::count(f.begin(), f.end(), '|'), 2 * 25 + 1);
    EXPECT_EQ(f.find("*.webm;"), std::string::npos); // the collective patterns leave it out
}

} // namespace
} // namespace qc::support
