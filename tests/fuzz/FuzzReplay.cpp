// Runs a fuzz target's entry over its committed seed files, so the normal test build replays them.
// Only regular files within kMaxInputBytes are read: a FIFO would block the replay and a device
// such as /dev/zero never end, so either is refused with a message and the run fails.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// Far above any seed (libFuzzer keeps inputs to a few kilobytes unless told otherwise).
constexpr std::size_t kMaxInputBytes = std::size_t(16) << 20;

// The whole regular file, or false with the reason printed.
bool ReadInput(const std::string& path, std::vector<std::uint8_t>& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        std::fprintf(stderr, "%s: cannot open: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok)
        std::fprintf(stderr, "%s: not a regular file, not replayed\n", path.c_str());
    bytes.clear();
    std::uint8_t buffer[1 << 16];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            std::fprintf(stderr, "%s: cannot read: %s\n", path.c_str(), std::strerror(errno));
            ok = false;
        } else if (n == 0) {
            break;
        } else if (bytes.size() + std::size_t(n) > kMaxInputBytes) {
            std::fprintf(stderr, "%s: more than %zu bytes, not replayed\n", path.c_str(),
                         kMaxInputBytes);
            ok = false;
        } else {
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
    }
    ::close(fd);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    int files = 0, refused = 0;
    for (int i = 1; i < argc; ++i) {
        std::vector<std::filesystem::path> paths;
        std::error_code ec;
        if (std::filesystem::is_directory(argv[i], ec)) {
            for (const auto& e : std::filesystem::directory_iterator(argv[i], ec))
                paths.push_back(e.path());
        } else {
            paths.emplace_back(argv[i]);
        }
        for (const auto& p : paths) {
            std::vector<std::uint8_t> bytes;
            if (!ReadInput(p.string(), bytes)) {
                ++refused;
                continue;
            }
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++files;
        }
    }
    std::printf("replayed %d inputs\n", files);
    return files > 0 && refused == 0 ? 0 : 1;
}
