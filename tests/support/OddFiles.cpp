/*
 * Builds awkward file-system entries for tests and later tells whether one of them was disturbed.
 * MakeOddFiles works under TestRoot(), so the test environment must be set up first, while
 * MakeOddTargets works under the folder it is handed and gives each entry a directory of its own.
 * IsOddTargetIntact depends on that layout: it counts what lies in the directory and uses the
 * label to choose the type it expects.
 */
#include "OddFiles.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "TestEnvironment.h"

namespace qc::test {

std::vector<SpecialFile> MakeOddFiles(std::uint64_t pastCapBytes, const std::string& extension) {
    const std::filesystem::path folder = TestRoot() / "special";
    std::filesystem::create_directories(folder);
    std::vector<SpecialFile> files;
    const std::string dir = (folder / ("folder" + extension)).string();
    std::filesystem::create_directories(dir);
    files.push_back({"folder", dir});
    const std::string fifo = (folder / ("fifo" + extension)).string();
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    files.push_back({"fifo", fifo});
    files.push_back({"dev-zero", "/dev/zero"});
    const std::string big = (folder / ("past-cap" + extension)).string();
    // truncate does not create a file, so an empty one has to exist first. Growing it from zero
    // length leaves a hole that reads back as zero bytes.
    WriteFileBytes(big, "");
    EXPECT_EQ(::truncate(big.c_str(), static_cast<off_t>(pastCapBytes)), 0);
    files.push_back({"past-cap", big});
    return files;
}

std::vector<SpecialFile> MakeOddTargets(const std::string& folder, const std::string& name) {
    std::vector<SpecialFile> targets;
    const std::filesystem::path base = std::filesystem::path(folder) / "odd-targets";
    // Makes only the parent directory and returns the path for the caller to fill: with name
    // "a.cube", label "fifo" gives <folder>/odd-targets/fifo/a.cube. Sharing one directory between
    // labels would break the count of one entry in IsOddTargetIntact.
    auto place = [&](const std::string& label) {
        const std::filesystem::path dir = base / label;
        std::filesystem::create_directories(dir);
        return (dir / name).string();
    };
    const std::string dir = place("folder");
    std::filesystem::create_directories(dir);
    targets.push_back({"folder", dir});
    const std::string fifo = place("fifo");
    // From here on a target is listed only when it could be made, so callers must go by the labels
    // returned and not expect a fixed number.
    if (::mkfifo(fifo.c_str(), 0600) == 0)
        targets.push_back({"fifo", fifo});
    const std::string socketPath = place("socket");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The strict comparison leaves room for the terminating null that the copy of size() + 1 bytes
    // brings along. A longer path gets no socket target.
    if (socketPath.size() < sizeof address.sun_path) {
        std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            targets.push_back({"socket", socketPath});
        // Closing the descriptor does not remove the name that bind made, so the socket file stays
        // on disk with nobody listening.
        if (fd >= 0)
            ::close(fd);
    }
    // The same device numbers as /dev/null: only root may make it, and a test run as another user
    // goes without.
    const std::string device = place("device");
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        targets.push_back({"device", device});
        // And a link to it, which a writer follows and must refuse the same way.
        const std::string link = place("device-link");
        if (::symlink(device.c_str(), link.c_str()) == 0)
            targets.push_back({"device-link", link});
    }
    return targets;
}

// Uses lstat so that a link is judged as itself and not as what it names. A path that has gone, or
// a label that MakeOddTargets does not use, gives false.
bool IsOddTargetIntact(const SpecialFile& target) {
    struct stat st {};
    if (::lstat(target.path.c_str(), &st) != 0)
        return false;
    // Nothing else was made beside it either (no temporary file left).
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(target.path).parent_path();
    int entries = 0;
    // A temporary file left beside the target makes the count 2. When the directory cannot be
    // opened the loop does not run, the count stays 0 and the check fails as well.
    for (std::filesystem::directory_iterator it(parent, ec), end; !ec && it != end;
         it.increment(ec))
        ++entries;
    if (entries != 1)
        return false;
    if (target.label == "folder")
        return S_ISDIR(st.st_mode) && std::filesystem::is_empty(target.path);
    if (target.label == "fifo")
        return S_ISFIFO(st.st_mode);
    if (target.label == "socket")
        return S_ISSOCK(st.st_mode);
    if (target.label == "device")
        return S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3);
    // Two looks are needed: lstat shows the link was not replaced by a file, and stat follows it
    // to show the device behind it is still there.
    if (target.label == "device-link") {
        struct stat named {};
        return S_ISLNK(st.st_mode) && ::stat(target.path.c_str(), &named) == 0 &&
               S_ISCHR(named.st_mode) && named.st_rdev == makedev(1, 3);
    }
    return false;
}

} // namespace qc::test
