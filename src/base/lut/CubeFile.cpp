/*
 * Replaces files by filling a temporary one and committing it only after every write has
 * succeeded. WriteFileReplacing owns that sequence and lets a callback produce the content; the
 * copy and the colour table writer both supply such callbacks. A callback reports failure by
 * returning false, which leaves the save uncommitted.
 */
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

#include "platform/win/BoundedFile.h"
#include "platform/win/SaveFile.h"

namespace qc {

namespace {

constexpr const char* kCubeMaker = "# Created by Zarnik";
constexpr const char* kCubeMakerAddress = "# https://www.zarnik.example/quillcut";

} // namespace

bool WriteFileReplacing(const std::string& path, const std::function<bool(FILE*)>& write,
                        std::string* reason) {
    auto refuse = [reason](std::string why) {
        if (reason)
            *reason = std::move(why);
        return false;
    };
    if (path.empty() || !write)
        return refuse(path + ": no file named");
    fsutil::CSaveFile save;
    if (const fsutil::FileResult opened = save.Open(path); !opened)
        return refuse(opened.message);
    // The stream gets its own duplicate descriptor, so fclose closes only that and the save still
    // has its own for Commit.
    const int fd = ::dup(save.Fd());
    FILE* file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!file) {
        // Saved first, because close may change errno.
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        return refuse(path + ": cannot be written: " + fsutil::ErrorText(error));
    }
    // Cleared so that a callback that fails without a system error does not report a stale cause.
    errno = 0;
    bool ok = write(file);
    // The call stands before "&& ok" so that it runs even after a failed write; fclose below needs
    // the same order, or the stream would leak.
    ok = std::fflush(file) == 0 && ok;
    const int error = errno;
    ok = std::fclose(file) == 0 && ok;
    if (!ok)
        return refuse(path + ": cannot be written" +
                      (error ? ": " + fsutil::ErrorText(error) : std::string()));
    if (const fsutil::FileResult committed = save.Commit(); !committed)
        return refuse(committed.message);
    return true;
}

bool CopyFileReplacing(const std::string& source, const std::string& target) {
    // O_NONBLOCK keeps the open from waiting on a pipe without a writer; the fstat check then
    // refuses whatever is not a regular file.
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
                   const std::string& title, const char* lineFormat, std::string* reason) {
    // The upper limit also bounds the work: 256 cubed is 16777216 entries.
    if (size < 2 || size > kMaxCubeWriteSize || !lineFormat || path.empty())
        return false;
    const std::size_t entries = std::size_t(size) * std::size_t(size) * std::size_t(size);
    if (data.size() < entries * 3)
        return false;
    // Numbers are written with a dot whatever the user's locale.
    locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    // uselocale affects the calling thread only, so other threads keep their number format.
    locale_t previous = c ? uselocale(c) : nullptr;
    const bool ok = WriteFileReplacing(
        path,
        [&](FILE* file) {
            bool good = std::fprintf(file,
                                     "TITLE \"%s\"\n\n%s\n%s\n\n#LUT size\nLUT_3D_SIZE %d\n\n"
                                     "#LUT data points\n",
                                     title.c_str(), kCubeMaker, kCubeMakerAddress, size) > 0;
            for (std::size_t i = 0; good && i < entries; ++i)
                good = std::fprintf(file, lineFormat, double(data[3 * i]), double(data[3 * i + 1]),
                                    double(data[3 * i + 2])) > 0 &&
                       std::fputc('\n', file) != EOF;
            return good;
        },
        reason);
    // The previous locale is put back before the new one is freed, since a locale still in use
    // must not be freed.
    if (previous)
        uselocale(previous);
    if (c)
        freelocale(c);
    return ok;
}

} // namespace qc
