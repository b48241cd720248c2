/*
 * Checks ExtractZipEntry against small archives assembled byte by byte in memory. BuildStored
 * turns a list of StoredEntry values into an archive whose size and CRC fields can be falsified,
 * Extract runs the code under test on it, and Text makes the bytes comparable. One test covers
 * entries that must come out intact, the other a table of bad inputs with the status each must
 * give.
 */
#include "base/zip/ZipEntry.h"

#include <zlib.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace qc::zip {
namespace {

// A stored (uncompressed) archive written by hand, so that sizes and CRCs can lie.
struct StoredEntry {
    std::string name;
    std::string data;
    std::uint32_t declaredSize = 0xFFFFFFFF; // default: the real size
    std::uint32_t crcXor = 0;                // non-zero: a wrong CRC
};

// ZIP fields are little-endian whatever the host: 0x1234 is appended as 34 12. Put32 keeps that
// order by writing its low half first.
void Put16(std::string& s, unsigned v) {
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}
void Put32(std::string& s, std::uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// Local headers and data go straight to out, while the matching directory records gather in
// central, because the directory must follow the last entry.
std::string BuildStored(const std::vector<StoredEntry>& entries) {
    std::string out, central;
    for (const auto& e : entries) {
        // Taken over the real data even when the declared size lies; a non-zero crcXor then flips
        // bits, so the result is certain to differ.
        const std::uint32_t crc =
            std::uint32_t(
                crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), uInt(e.data.size()))) ^
            e.crcXor;
        const std::uint32_t size =
            e.declaredSize == 0xFFFFFFFF ? std::uint32_t(e.data.size()) : e.declaredSize;
        // Must be read before the local header is appended, as the directory record points at that
        // header. For "a.svg" with "<svg/>" the header, name and data take 30 + 5 + 6 bytes, so
        // the next entry starts at 41.
        const std::uint32_t offset = std::uint32_t(out.size());
        Put32(out, 0x04034b50);
        Put16(out, 10), Put16(out, 0), Put16(out, 0), Put16(out, 0), Put16(out, 0);
        // The size is written twice, as compressed and uncompressed size, which are equal for
        // stored data.
        Put32(out, crc), Put32(out, size), Put32(out, size);
        Put16(out, unsigned(e.name.size())), Put16(out, 0);
        out += e.name;
        out += e.data;
        Put32(central, 0x02014b50);
        Put16(central, 20), Put16(central, 10), Put16(central, 0), Put16(central, 0);
        Put16(central, 0), Put16(central, 0);
        Put32(central, crc), Put32(central, size), Put32(central, size);
        Put16(central, unsigned(e.name.size())), Put16(central, 0), Put16(central, 0);
        Put16(central, 0), Put16(central, 0), Put32(central, 0), Put32(central, offset);
        central += e.name;
    }
    // Captured before central is appended, so that it marks where the directory begins.
    const std::uint32_t centralOffset = std::uint32_t(out.size());
    out += central;
    Put32(out, 0x06054b50);
    Put16(out, 0), Put16(out, 0);
    Put16(out, unsigned(entries.size())), Put16(out, unsigned(entries.size()));
    Put32(out, std::uint32_t(central.size())), Put32(out, centralOffset), Put16(out, 0);
    return out;
}

ZipEntryResult Extract(const std::string& archive, std::uint32_t index) {
    return ExtractZipEntry(archive.data(), std::uint32_t(archive.size()), index);
}

std::string Text(const ZipEntryResult& r) {
    return std::string(r.data.begin(), r.data.end());
}

TEST(ZipEntry, StoredEntriesComeOutExactly) {
    const std::string zip = BuildStored({{"a.svg", "<svg/>"}, {"empty", ""}, {"b", "second"}});
    auto first = Extract(zip, 0);
    EXPECT_EQ(first.status, kZipOk);
    EXPECT_EQ(Text(first), "<svg/>");
    auto empty = Extract(zip, 1);
    EXPECT_EQ(empty.status, kZipOk);
    EXPECT_TRUE(empty.data.empty());
    EXPECT_EQ(Text(Extract(zip, 2)), "second");
}

TEST(ZipEntry, BadInputsReportTheirStatusAndNoData) {
    const std::string good = BuildStored({{"a", "payload"}});
    struct Case {
        const char* what;
        std::string archive;
        std::uint32_t index;
        std::uint32_t status;
    };
    // Cutting 10 bytes damages the 22-byte end record, without which the directory can't be found.
    // The CRC case passes 0xFFFFFFFF to keep the real size while reaching crcXor. In the last case
    // both size fields say 7, but the CRC covers all 15 bytes.
    const Case cases[] = {
        {"not an archive", std::string(300, 'x'), 0, kZipOpenFailed},
        {"empty block", std::string(), 0, kZipOpenFailed},
        {"truncated archive", good.substr(0, good.size() - 10), 0, kZipOpenFailed},
        {"index past the end", good, 1, kZipBadArgument},
        {"index far past the end", good, 0xFFFFFFFF, kZipBadArgument},
        // A bomb: gigabytes declared, refused before any allocation of that size.
        {"declared size in the gigabytes", BuildStored({{"a", "payload", 0xF0000000u}}), 0,
         kZipNoMemory},
        {"wrong CRC", BuildStored({{"a", "payload", 0xFFFFFFFF, 0x1234}}), 0, kZipCorrupt},
        {"declared size smaller than the data", BuildStored({{"a", "payload-payload", 7}}), 0,
         kZipCorrupt},
    };
    for (const auto& c : cases) {
        auto r = Extract(c.archive, c.index);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_TRUE(r.data.empty()) << c.what;
    }
    // A null pointer with a non-zero size needs its own check, since the table passes its archives
    // as std::string.
    EXPECT_EQ(ExtractZipEntry(nullptr, 10, 0).status, kZipOpenFailed);
}

} // namespace
} // namespace qc::zip
