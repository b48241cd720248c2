#include "base/lut/CubeFile.h"

#include <clocale>
#include <cstdio>
#include <locale.h>
#include <memory>

namespace qc {

bool WriteCubeFile(const std::string& path, std::int32_t size, std::span<const float> data,
                   const std::string& title, const char* lineFormat) {
    if (size < 2 || size > kMaxCubeWriteSize || !lineFormat || path.empty())
        return false;
    const std::size_t entries = std::size_t(size) * std::size_t(size) * std::size_t(size);
    if (data.size() < entries * 3)
        return false;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "w"), &std::fclose);
    if (!file)
        return false;
    // Numbers are written with a dot whatever the user's locale.
    locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    locale_t previous = c ? uselocale(c) : nullptr;
    bool ok = true;
    if (!title.empty())
        ok = std::fprintf(file.get(), "TITLE \"%s\"\n", title.c_str()) > 0;
    ok = ok && std::fprintf(file.get(), "LUT_3D_SIZE %d\n", size) > 0;
    for (std::size_t i = 0; ok && i < entries; ++i) {
        ok = std::fprintf(file.get(), lineFormat, double(data[3 * i]), double(data[3 * i + 1]),
                          double(data[3 * i + 2])) > 0 &&
             std::fputc('\n', file.get()) != EOF;
    }
    if (previous)
        uselocale(previous);
    if (c)
        freelocale(c);
    ok = std::fflush(file.get()) == 0 && ok;
    FILE* raw = file.release();
    return std::fclose(raw) == 0 && ok;
}

} // namespace qc
