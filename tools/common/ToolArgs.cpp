#include "ToolArgs.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/win/BoundedFile.h"

namespace qctools {
namespace {

// A report a tool printed that did not reach its file (a full disc, a closed output) fails the
// run with a message: checked as the tool's body returns and, for a tool that ends another way,
// once everything else is done. Said once.
// Why the standard output takes no more: a write that failed earlier (while the report was being
// printed) left no error number behind, so the output is asked again: a file on a disk without
// room, or a write of nothing refused (a full device, a closed pipe).
int StandardOutputCause() {
    struct stat st {};
    if (::fstat(STDOUT_FILENO, &st) != 0)
        return errno;
    if (S_ISREG(st.st_mode)) {
        struct statvfs disk {};
        if (::fstatvfs(STDOUT_FILENO, &disk) == 0 && disk.f_bavail == 0)
            return ENOSPC;
        return 0;
    }
    errno = 0;
    return ::write(STDOUT_FILENO, "", 0) < 0 ? errno : 0;
}

bool StandardOutputWritten(const char* tool) {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    int error = errno;
    if (flushed && std::ferror(stdout) == 0)
        return true;
    std::clearerr(stdout);
    if (error == 0)
        error = StandardOutputCause();
    std::fprintf(stderr, "%s: the output was not written%s%s\n", tool, error ? ": " : "",
                 error ? qc::fsutil::ErrorText(error).c_str() : "");
    return false;
}

void CheckStandardOutputAtExit() {
    if (!StandardOutputWritten(program_invocation_short_name))
        ::_exit(1);
}

[[maybe_unused]] const bool g_checksOutput = std::atexit(CheckStandardOutputAtExit) == 0;

} // namespace

bool IsHelp(std::string_view arg) {
    return arg == "--help" || arg == "-h" || arg == "help";
}

int PrintHelp(const char* usage) {
    std::fputs(usage, stdout);
    return 0;
}

int Refuse(const char* tool, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n(\"%s --help\" gives the usage)\n", tool, message.c_str(), tool);
    return kExitUsage;
}

int RunGuarded(const char* tool, int (*body)(int, char**), int argc, char** argv) {
    try {
        const int code = body(argc, argv);
        return StandardOutputWritten(tool) ? code : 1;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: stopped: out of memory\n", tool);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: stopped: %s\n", tool, e.what());
    } catch (...) {
        std::fprintf(stderr, "%s: stopped by an unknown exception\n", tool);
    }
    return 1;
}

std::optional<long long> ParseInteger(std::string_view text, long long min, long long max,
                                      bool hex) {
    const std::string s(text);
    // strtoll skips leading blanks and takes "0x" in base 0; neither is wanted here unless asked.
    if (s.empty() || std::isspace(static_cast<unsigned char>(s[0])))
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, hex ? 0 : 10);
    if (errno == ERANGE || end != s.c_str() + s.size() || v < min || v > max)
        return std::nullopt;
    return v;
}

std::optional<double> ParseFinite(std::string_view text) {
    const std::string s(text);
    if (s.empty() || std::isspace(static_cast<unsigned char>(s[0])))
        return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<double> ParseFinite(std::string_view text, double min, double max) {
    const std::optional<double> v = ParseFinite(text);
    if (!v || *v < min || *v > max)
        return std::nullopt;
    return v;
}

const std::string& ValueAfter(const std::vector<std::string>& args, std::size_t& i) {
    if (i + 1 >= args.size())
        throw Usage{args[i] + " needs a value"};
    return args[++i];
}

std::string ValueAfter(int argc, char** argv, int& i) {
    if (i + 1 >= argc)
        throw Usage{std::string(argv[i]) + " needs a value"};
    return argv[++i];
}

long long WholeArgument(std::string_view text, long long min, long long max, const char* what) {
    auto v = ParseInteger(text, min, max);
    if (!v)
        throw Usage{(what ? std::string(what) + " wants" : std::string("not")) +
                    " a whole number in " + std::to_string(min) + ".." + std::to_string(max) +
                    ": \"" + std::string(text) + "\""};
    return *v;
}

} // namespace qctools
