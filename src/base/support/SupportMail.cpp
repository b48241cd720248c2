/*
 * Gathers facts about the machine, writes them into a support mail and hands that to the desktop's
 * mail program. CollectSupportMailInfo fills the record, BuildSupportMailBody turns it into text,
 * and BuildSupportMailUrl encodes the text into a mailto URL that SendSupportMail passes to
 * LaunchProgram, with a web page as the fallback. The command-line splitter and the file-dialog
 * filter stand apart from that path. Nothing is remembered between calls.
 */
#include "base/support/SupportMail.h"

#include <spawn.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/win/Text.h"

// POSIX leaves this declaration to the program. It has to stand outside the namespace to name the
// C library's variable, and it lets started programs inherit the editor's environment.
extern char** environ;

namespace qc::support {

// Placed in the mailto URL without encoding, so it may hold only characters that are legal there.
const char* const kSupportAddress = "support@tolvane.com";
const char* const kMakerWebAddress = "www.tolvane.com";
const char* const kFeedbackPage = "https://www.tolvane.com/feedback/";
const char* const kHelpPage = "https://www.tolvane.com/help/quillcut/";

namespace {

// A plain pointer, so a literal must be wrapped in std::string before this can be added to it.
constexpr const char* kCrLf = "\r\n";

// Returns the first executable match in PATH order, or an empty string. A name with a slash is
// tested as it stands and not searched for. Empty PATH entries are skipped, so the current
// directory is not searched through them.
std::string FindOnPath(const std::string& name) {
    if (name.find('/') != std::string::npos)
        return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
    const char* path = std::getenv("PATH");
    // PATH may be unset, and building a stream from a null pointer is undefined; the two usual
    // folders stand in for it.
    std::stringstream ss(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(ss, dir, ':')) {
        if (dir.empty())
            continue;
        std::string candidate = dir + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// Takes the first matching line, so a machine with many cores yields one name. If the file cannot
// be opened the loop does not run and the result is empty.
std::string ProcessorIdentifierFromCpuinfo() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        // rfind with position 0 can match only at the start of the line, which makes it a prefix
        // test that does not scan the rest.
        if (line.rfind("model name", 0) == 0 || line.rfind("Processor", 0) == 0) {
            size_t colon = line.find(':');
            if (colon != std::string::npos)
                return std::string(text::Trim(line.substr(colon + 1)));
        }
    }
    return {};
}

// RFC 6068: everything but the unreserved characters of a header value is percent-encoded.
std::string PercentEncode(const std::string& value) {
    std::string out;
    // The unsigned type keeps bytes from 0x80 up non-negative, as isalnum requires and as the
    // two-digit format needs: the UTF-8 bytes C3 A9 become "%c3%a9". A line break becomes
    // "%0d%0a".
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~')
            out += char(c);
        else
            out += text::Format("%%%02x", c);
    }
    return out;
}

std::string Dashes() {
    return std::string(49, '-') + kCrLf;
}

} // namespace

// Facts that cannot be read leave their fields at the defaults of SupportMailInfo instead of
// failing the whole call.
SupportMailInfo CollectSupportMailInfo(const std::string& versionText,
                                       const base::OsVersionRecord& os,
                                       const std::string& directXText) {
    SupportMailInfo info;
    info.versionText = versionText;
    info.os = os;
    info.directXText = directXText;
    std::string id = ProcessorIdentifierFromCpuinfo();
    // Left unset when nothing was found, which makes the mail body omit the line rather than print
    // an empty one.
    if (!id.empty())
        info.processorIdentifier = id;
    struct sysinfo si {};
    if (::sysinfo(&si) == 0) {
        // The kernel counts memory in units of mem_unit bytes. Widening before the multiplication
        // keeps the product from overflowing where unsigned long has 32 bits.
        info.totalPhysicalMemory = std::uint64_t(si.totalram) * si.mem_unit;
        info.availablePhysicalMemory = (std::uint64_t(si.freeram) + si.bufferram) * si.mem_unit;
    }
    return info;
}

// Splits at the closing quote when the command begins with a quote, otherwise at the first space.
// For example, "/opt/m c/mail" -u %1 with the quotes in place gives /opt/m c/mail and -u %1. With
// no separator, or with a leading space, the command comes back whole and the arguments are left
// untouched, so the caller should clear them beforehand.
std::string SplitCommandLine(const std::string& command, std::string* arguments) {
    size_t separator =
        !command.empty() && command[0] == '"' ? command.find('"', 1) : command.find(' ');
    if (separator == std::string::npos || separator == 0)
        return command;
    if (arguments)
        *arguments = std::string(text::Trim(command.substr(separator + 1)));
    std::string executable = command.substr(0, separator);
    // The cut was made before the closing quote, so only the opening one is left to remove.
    if (!executable.empty() && executable[0] == '"')
        executable.erase(0, 1);
    // For this host program the name says nothing about the real client, so the executable is
    // returned empty while the arguments stay set.
    if (executable.find("rundll32.exe") != std::string::npos)
        executable.clear();
    return executable;
}

const char* SupportMailReason(int reason) {
    static const char* const kReasons[] = {
        "customer request", "critical exception - application terminated", "customer request"};
    // Out-of-range reasons are pulled to the nearest end, so -1 reads as 0 and 7 as 2; both give
    // "customer request".
    return kReasons[std::clamp(reason, 0, 2)];
}

// Picks the wording by platform id. The pieces end in a blank so that the next can simply be
// appended: version 6.1, build 7601, product type 1, no suite bits and "Service Pack 1" give
// "Windows 7 Professional Service Pack 1 (Build 7601)".
std::string DescribeOperatingSystem(const base::OsVersionRecord& os) {
    const auto& v = os.osvi;
    std::string d;
    switch (v.dwPlatformId) {
    case 1: // Windows 9x
        if (v.dwMajorVersion == 4) {
            // The letter that marks the release is the second character of the service pack text;
            // the size check covers shorter texts. With version 4.10, " A" gives "Microsoft
            // Windows 98 SE ".
            char sp1 = v.szCSDVersion.size() > 1 ? v.szCSDVersion[1] : '\0';
            if (v.dwMinorVersion == 0) {
                d = "Microsoft Windows 95 ";
                if (sp1 == 'B' || sp1 == 'C')
                    d += "OSR2 ";
            } else if (v.dwMinorVersion == 10) {
                d = "Microsoft Windows 98 ";
                if (sp1 == 'A')
                    d += "SE ";
            } else if (v.dwMinorVersion == 90) {
                d = "Microsoft Windows Millennium Edition\n";
            }
        }
        return d;
    case 2: { // Windows NT family
        const DWORD major = v.dwMajorVersion, minor = v.dwMinorVersion, build = v.dwBuildNumber;
        // Both systems report major version 10, so the build decides and this test must come
        // first: 22631 is named Windows 11, 19045 Windows 10.
        if (major == 10 && build >= 22000)
            d = "Windows 11 ";
        else if (major == 10)
            d = "Windows 10 ";
        else if (major == 6 && minor == 3)
            d = "Windows 8.1 ";
        else if (major == 6 && minor == 2)
            d = "Windows 8 ";
        else if (major == 6 && minor == 1)
            d = "Windows 7 ";
        else if (major == 6 && minor == 0)
            d = "Win Vista ";
        else if (major == 5 && minor == 2)
            d = "Microsoft Windows Server 2003 family, ";
        else if (major == 5 && minor == 1)
            d = "Microsoft Windows XP ";
        else if (major == 5 && minor == 0)
            d = "Microsoft Windows 2000 ";
        else if (major <= 4)
            d = "Microsoft Windows NT ";
        // Product type and suite are looked at only when the record is flagged as the extended
        // kind.
        if (os.bOsVersionInfoEx) {
            const WORD suite = v.wSuiteMask;
            if (v.wProductType == 1) {
                d += major == 4        ? "Workstation 4.0 "
                     : (suite & 0x200) ? "Home Edition "
                                       : "Professional ";
            } else if (v.wProductType == 3) {
                if (major == 5 && minor == 2) {
                    // The order of the tests matters when several bits are set: a suite of 0x82 is
                    // named Datacenter, not Enterprise.
                    d += (suite & 0x80)   ? "Datacenter Edition "
                         : (suite & 2)    ? "Enterprise Edition "
                         : suite == 0x400 ? "Web Edition "
                                          : "Standard Edition ";
                } else if (major == 5 && minor == 0) {
                    d += (suite & 0x80) ? "Datacenter Server "
                         : (suite & 2)  ? "Advanced Server "
                                        : "Server ";
                } else {
                    d += (suite & 2) ? "Server 4.0, Enterprise Edition " : "Server 4.0 ";
                }
            }
        }
        // The product-type and hot-fix values of the Windows registry do not exist here: the plain
        // service pack text and build follow.
        d += v.szCSDVersion + " (Build " + std::to_string(build) + ")";
        return d;
    }
    case 0:
        // The record of this system: its name from os-release and the kernel version.
        if (!v.szCSDVersion.empty() || v.dwMajorVersion != 0)
            return v.szCSDVersion + " (Linux " + std::to_string(v.dwMajorVersion) + "." +
                   std::to_string(v.dwMinorVersion) + "." + std::to_string(v.dwBuildNumber) + ")";
        return "Microsoft Win32s\n";
    // An unknown platform gives an empty description.
    default:
        return d;
    }
}

// Lines end in CR LF, the line break that mailto bodies call for. The request part comes first so
// that the user types above the ruled line, and the machine data follows it.
std::string BuildSupportMailBody(int reason, const SupportMailInfo& info) {
    std::string b;
    b += std::string("Reason: ") + SupportMailReason(reason) + kCrLf;
    b += kCrLf;
    b += std::string("Request:") + kCrLf;
    b += std::string("Please write text here!!!") + kCrLf;
    b += std::string(kCrLf) + kCrLf + kCrLf;
    b += std::string(70, '=') + kCrLf;
    b += kCrLf;
    b += std::string("Additional information:") + kCrLf;
    b += kCrLf;
    b += std::string("Application: Zarnik Video Editor") + kCrLf;
    b += "Version info: " + info.versionText + kCrLf;
    if (info.processorIdentifier)
        b += "Processor identifier: " + *info.processorIdentifier + kCrLf;
    // The description is printed only if one of the two flags says that the version record was
    // filled.
    if (info.os.bOsVersionInfoEx || info.os.bOsVersionInfo)
        b += "OS version info: " + DescribeOperatingSystem(info.os) + kCrLf + kCrLf;
    const auto& si = info.os.siSysInfo;
    b += std::string("Hardware information:") + kCrLf;
    b += Dashes();
    // Joins two 16-bit fields into one 32-bit number with the architecture in the low half:
    // architecture 9 and reserved 0 print 9.
    b += text::Format("OEM ID: %u\r\n",
                      unsigned(si.wProcessorArchitecture) | (unsigned(si.wReserved) << 16));
    b += text::Format("Number of processors: %u\r\n", unsigned(si.dwNumberOfProcessors));
    b += text::Format("Page size: %u\r\n", unsigned(si.dwPageSize));
    b += text::Format("Allocation granularity: %u\r\n", unsigned(si.dwAllocationGranularity));
    b += text::Format("Processor type: %u\r\n", unsigned(si.dwProcessorType));
    b += text::Format("Active processor mask: %llu\r\n",
                      (unsigned long long)si.dwActiveProcessorMask);
    b += Dashes();
    // Shifting by 20 divides by 1048576 and drops the remainder, so 8589934592 bytes print as
    // 8192.
    b += text::Format("Total physical memory: %d Mb\r\n", int(info.totalPhysicalMemory >> 20));
    b += text::Format("Free physical memory: %d Mb\r\n", int(info.availablePhysicalMemory >> 20));
    b += info.directXText + kCrLf;
    b += Dashes();
    return b;
}

// Subject and body are encoded separately and the separators added afterwards, so an "&" or "="
// inside the text cannot be taken for the start of another field.
std::string BuildSupportMailUrl(int reason, const SupportMailInfo& info) {
    return std::string("mailto:") + kSupportAddress + "?subject=" +
           PercentEncode(std::string("Support Zarnik Video Editor -- ") + kMakerWebAddress) +
           "&body=" + PercentEncode(BuildSupportMailBody(reason, info));
}

// The arguments are a template in which "%1" marks the place of the URL. On failure both outputs
// are empty.
bool FindDefaultMailClient(std::string& executable, std::string& arguments) {
    executable = FindOnPath("xdg-email");
    arguments = executable.empty() ? std::string() : "%1";
    return !executable.empty();
}

// Starts a program found through PATH without a shell. True means that the process was started;
// its exit status is not reported.
bool LaunchProgram(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty())
        return false;
    std::vector<char*> args;
    // posix_spawnp wants pointers to mutable characters, so the strings are copied. The pointers
    // refer into this copy, which must not change until the spawn is done.
    std::vector<std::string> copy = argv;
    for (auto& a : copy)
        args.push_back(a.data());
    // The argument array has to end with a null pointer.
    args.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return false;
    // Reaped in the background: the caller does not wait for the desktop program.
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    return true;
}

// Sends the mail text with reason 0. If no mail program is found, or it cannot be started, the
// feedback page is opened instead, and the result is that of the last launch.
bool SendSupportMail(const SupportMailInfo& info) {
    std::string executable, arguments;
    if (FindDefaultMailClient(executable, arguments)) {
        // The URL is one argument of the vector: no shell, no splitting of the placeholder's
        // replacement.
        std::vector<std::string> argv = {executable};
        std::string url = BuildSupportMailUrl(0, info);
        std::istringstream words(arguments);
        std::string word;
        // The template is split at blanks before the URL is put in, so "%1" turns into exactly one
        // argument.
        while (words >> word)
            argv.push_back(word == "%1" ? url : word);
        if (LaunchProgram(argv))
            return true;
    }
    return LaunchProgram({"xdg-open", kFeedbackPage});
}

bool OnHelp() {
    return LaunchProgram({"xdg-open", kHelpPage});
}

// Builds caption and pattern pairs separated by "|". The extra "|" at the end closes the list, so
// the text ends with "DV files (*.dv)|*.dv||".
std::string GetVideoFileFilter() {
    // Adjacent literals are joined without a separator, so a pattern may run across two of them,
    // as "*.dvr-ms" does; a literal that ends a pattern must bring its own semicolon.
    const std::string allVideo =
        "*.avi;*.divx;*.xvid;*.div;*.ifo;*.mpg;*.mpeg;*.mp2;*.mpe;*.mvv;*.m2v;*.dat;*.wmv;*.asf;*."
        "dvr-ms;*.ms-dvr;"
        "*.rv;*.rm;*.rmvb;*.ram;*.mov;*.qt;*.m4v;*.mp4;*.3gp2;*.3gpp;*.3gp;*.3g2;*.gvi;*.mkv;*.flv;"
        "*.f4v;*.f4p;*.ogg;"
        "*.ogm;*.ogv;*.amv;*.mtv;*.swf;*.dv;*.mts;*.m2ts;*.m2t;*.mod;*.tod;*.ts;*.tp";
    const std::pair<std::string, std::string> rows[] = {
        {"All projects and video files", "*.vproj;" + allVideo},
        {"All video files", allVideo},
        {"Zarnik project files (*.vproj)", "*.vproj"},
        {"QuickTime video (*.mov;*.qt;*.m4v;*.mp4)", "*.mov;*.qt;*.m4v;*.mp4"},
        {"Matroska video (*.mkv)", "*.mkv"},
        {"AVI video (*.avi;*.divx;*.xvid;*.div)", "*.avi;*.divx;*.xvid;*.div"},
        {"MTS files (*.mts;*.m2ts;*.m2t)", "*.mts;*.m2ts;*.m2t"},
        {"Camcorders files (*.ifo;*.vob;*.vro;*.mpg;*.mpeg;*.mts;*.m2ts;*.m2t;*.mod;*.tod)",
         "*.ifo;*.vob;*.vro;*.mpg;*.mpeg;*.mts;*.m2ts;*.m2t;*.mod;*.tod"},
        {"HDTV files (*.mpg;*.mpeg;*.mts;*.m2ts;*.m2t;*.mod;*.tod;*.ts;*.tp)",
         "*.ifo;*.vob;*.vro;*.mpg;*.mpeg;*.mts;*.m2ts;*.m2t;*.mod;*.tod;*.ts;*.tp"},
        {"DVD video (*.ifo)", "*.ifo"},
        {"MPEG video (*.mpg;*.mpeg;*.mp2;*.mpe;*.mvv;*.m2v)",
         "*.mpg;*.mpeg;*.mp2;*.mpe;*.mvv;*.m2v"},
        {"VOB video (*.vob;*.vro)", "*.vob;*.vro"},
        {"CD video (*.dat)", "*.dat"},
        {"WebM Video (*.webm)", "*.webm"},
        {"Blackmagic RAW Video (*.braw)", "*.braw"},
        {"Windows media video (*.wmv;*.asf;*.dvr-ms)", "*.wmv;*.asf;*.dvr-ms;*.ms-dvr"},
        {"Real media video (*.rv;*.rm;*.rmvb;*.ram)", "*.rv;*.rm;*.rmvb;*.ram"},
        {"Mobile video (*.3gp2;*.3gpp;*.3gp;*.3g2)", "*.3gp2;*.3gpp;*.3gp;*.3g2"},
        {"Google video (*.gvi)", "*.gvi"},
        {"FLV video (*.flv;*.f4v;*.f4p)", "*.flv;*.f4v;*.f4p"},
        {"OGM files (*.ogg;*.ogm;*.ogv)", "*.ogg;*.ogm;*.ogv"},
        {"AMV video (*.amv)", "*.amv"},
        {"MTV video (*.mtv)", "*.mtv"},
        {"SWF video (*.swf)", "*.swf"},
        {"DV files (*.dv)", "*.dv"},
    };
    std::string filter;
    // The captions must not contain "|", since nothing here escapes it.
    for (const auto& [caption, pattern] : rows)
        filter += caption + "|" + pattern + "|";
    return filter + "|";
}

} // namespace qc::support
