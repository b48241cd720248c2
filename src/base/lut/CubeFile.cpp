#include "base/lut/CubeFile.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <memory>
#include <vector>

namespace qc {

namespace {

constexpr const char* kCubeMaker = "# Created by Zarnik";
constexpr const char* kCubeMakerAddress = "# https://www.zarnik.example/quillcut";

void FlushFolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace

bool WriteFileReplacing(const std::string& path, const std::function<bool(FILE*)>& write) {
    if (path.empty() || !write)
        return false;
    std::string temp = path + ".tmp-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    ::fchmod(fd, 0644);
    FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    bool ok = write(file);
    ok = std::fflush(file) == 0 && ok;
    ok = ok && ::fsync(fd) == 0;
    ok = std::fclose(file) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    FlushFolderOf(path);
    return true;
}

bool CopyFileReplacing(const std::string& source, const std::string& target) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return false;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    const bool ok = WriteFileReplacing(target, [in](FILE* out) {
        std::vector<char> buffer(1 << 16);
        for (;;) {
            const ssize_t got = ::read(in, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return false;
            if (got == 0)
                return true;
            if (std::fwrite(buffer.data(), 1, std::size_t(got), out) != std::size_t(got))
                return false;
        }
    });
    ::close(in);
    return ok;
}

bool WriteCubeFile(const std::string& path, std::int32_t size, std::span<const float> data,
                   const std::string& title, const char* lineFormat) {
    if (size < 2 || size > kMaxCubeWriteSize || !lineFormat || path.empty())
        return false;
    const std::size_t entries = std::size_t(size) * std::size_t(size) * std::size_t(size);
    if (data.size() < entries * 3)
        return false;
    // Numbers are written with a dot whatever the user's locale.
    locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    locale_t previous = c ? uselocale(c) : nullptr;
    const bool ok = WriteFileReplacing(path, [&](FILE* file) {
        bool good = std::fprintf(file,
                                 "TITLE \"%s\"\n\n%s\n%s\n\n#LUT size\nLUT_3D_SIZE %d\n\n"
                                 "#LUT data points\n",
                                 title.c_str(), kCubeMaker, kCubeMakerAddress, size) > 0;
        for (std::size_t i = 0; good && i < entries; ++i)
            good = std::fprintf(file, lineFormat, double(data[3 * i]), double(data[3 * i + 1]),
                                double(data[3 * i + 2])) > 0 &&
                   std::fputc('\n', file) != EOF;
        return good;
    });
    if (previous)
        uselocale(previous);
    if (c)
        freelocale(c);
    return ok;
}

} // namespace qc
