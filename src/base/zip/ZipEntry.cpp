/*
 * Opens the archive over the caller's memory with libzip, checks the index and the declared size,
 * then copies the entry into a local buffer chunk by chunk. The buffer moves into the result only
 * after the read has ended and the length matches, so failures return no bytes. Statuses are set
 * on the spot or come from StatusOf, which turns libzip codes into the kZip values.
 */
#include "base/zip/ZipEntry.h"

#include <zip.h>

#include <algorithm>
#include <memory>
#include <new>

#include "platform/win/Log.h"

namespace qc::zip {
namespace {

struct ArchiveCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct FileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// ZIP_ER_CRC, broken compressed data and unsupported methods have no case of their own, so they
// end up as kZipCorrupt.
std::uint32_t StatusOf(int libzipError) {
    switch (libzipError) {
    case ZIP_ER_OK:
        return kZipOk;
    case ZIP_ER_INVAL:
    case ZIP_ER_NOENT:
        return kZipBadArgument;
    case ZIP_ER_MEMORY:
        return kZipNoMemory;
    default:
        return kZipCorrupt;
    }
}

constexpr size_t kReadChunk = 64 * 1024;

} // namespace

ZipEntryResult ExtractZipEntry(const void* archive, std::uint32_t size, std::uint32_t index) {
    ZipEntryResult result;
    if (!archive || size == 0) {
        result.status = kZipOpenFailed;
        return result;
    }
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves ownership with the caller: libzip reads this memory in place, so it must stay
    // valid until z is closed.
    zip_source_t* source = zip_source_buffer_create(archive, size, 0, &error);
    std::unique_ptr<zip_t, ArchiveCloser> z;
    if (source) {
        // On success the archive owns the source and zip_discard releases it. On failure it still
        // belongs to this function, hence the explicit free.
        z.reset(zip_open_from_source(source, ZIP_RDONLY, &error));
        if (!z)
            zip_source_free(source);
    }
    zip_error_fini(&error);
    if (!z) {
        result.status = kZipOpenFailed;
        return result;
    }
    try {
        zip_stat_t st;
        zip_stat_init(&st);
        if (index >= zip_get_num_entries(z.get(), 0) ||
            zip_stat_index(z.get(), index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
            result.status = kZipBadArgument;
            return result;
        }
        if (st.size > kMaxZipEntryBytes) {
            QC_LOG_WARNING("ZIP entry %u declares %llu bytes, more than the limit", index,
                           static_cast<unsigned long long>(st.size));
            result.status = kZipNoMemory;
            return result;
        }
        // Declared after z, so the entry is closed before its archive.
        std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(z.get(), index, 0));
        if (!file) {
            result.status = StatusOf(zip_error_code_zip(zip_get_error(z.get())));
            return result;
        }
        // Grow with what actually arrives; the declared size only bounds the reading.
        std::vector<std::uint8_t> data;
        for (;;) {
            const size_t have = data.size();
            // The extra byte lets an overlong entry show itself: one of exactly 256 MiB gets a
            // last 1-byte request that returns 0, while a longer one reaches the limit plus one,
            // stops and fails the size comparison.
            const size_t want =
                size_t(std::min<std::uint64_t>(kReadChunk, kMaxZipEntryBytes + 1 - have));
            if (want == 0)
                break;
            data.resize(have + want);
            const zip_int64_t n = zip_fread(file.get(), data.data() + have, want);
            if (n < 0) {
                result.status = StatusOf(zip_error_code_zip(zip_file_get_error(file.get())));
                return result;
            }
            // Drops the unfilled tail of the chunk, since zip_fread may deliver less than asked.
            // The loop goes on to a read of 0 because libzip checks the CRC at the end of the
            // entry.
            data.resize(have + size_t(n));
            if (n == 0)
                break;
        }
        if (data.size() != st.size) {
            QC_LOG_WARNING("ZIP entry %u holds %zu bytes, %llu declared", index, data.size(),
                           static_cast<unsigned long long>(st.size));
            result.status = kZipCorrupt;
            return result;
        }
        result.data = std::move(data);
        result.status = kZipOk;
    } catch (const std::bad_alloc&) {
        // A real allocation failure shares its status with an entry over the limit.
        result.status = kZipNoMemory;
        result.data.clear();
    }
    return result;
}

} // namespace qc::zip
