// qcstore: writes sample compound files and prints the tree and the sections of any compound file.
//
//   qcstore make-sample OUT [--large-sectors] [--record-streams] [--packed FILE]
//   qcstore dump FILE
//
// The sample holds a root section, sub-storages "Layer0" to "Layer2" with two sections each, a
// 100-byte stream "Data100" and, in "Layer1", the stream "Packed0" copied from FILE (without
// --packed a 10 MB file of pseudo-random bytes is written beside OUT as OUT.Packed0.bin first).
//
// dump prints one line per element: "path/" for a storage, "path<TAB>size<TAB>md5" for a stream,
// and below a section stream its records as "    name (type) = value".

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/digest/Hashes.h"
#include "platform/win/Text.h"
#include "storage/keyed/RecordStream.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

const GUID kRootSection = *GuidFromString("{BB419701-82F8-419C-BD16-C3873FD951E0}");
const GUID kLayerSection = *GuidFromString("{6558119A-8911-44F0-A43F-AADE0AEDDE8E}");
const GUID kLayerExtraSection = *GuidFromString("{5F0C4B1E-2D7A-4C39-9E61-0A7B3C5D8E21}");

int Usage() {
    std::fprintf(
        stderr,
        "usage: qcstore make-sample OUT [--large-sectors] [--record-streams] [--packed FILE]\n"
        "       qcstore dump FILE\n");
    return 2;
}

// One section written as records.
class SectionWriter {
public:
    SectionWriter(CStorageWriter& storage, const GUID& fmtid)
        : m_stream(storage.CreateStream(record_stream::StreamName(fmtid))) {}
    bool ok() const { return m_ok && !m_stream.IsFailed(); }
    template <class T> void Put(const char* name, WORD type, const T* values, std::size_t count) {
        m_ok &=
            record_stream::WriteRecord(m_stream.GetStream(), m_index, qc::text::Utf8ToUtf16(name),
                                       type, values, count * sizeof(T));
    }
    template <class T> void Put(const char* name, WORD type, T value) {
        Put(name, type, &value, 1);
    }
    void PutString(const char* name, const std::string& text) {
        const std::u16string t = qc::text::Utf8ToUtf16(text);
        Put(name, record_stream::kString, t.data(), t.size());
    }

private:
    CStorageStream m_stream;
    record_stream::Index m_index;
    bool m_ok = true;
};

bool WritePackedSource(const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::mt19937 rng(20240601);
    std::vector<std::uint32_t> block(65536 / 4);
    for (int i = 0; i < 160; ++i) {
        for (auto& v : block)
            v = rng();
        out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size() * 4));
    }
    return bool(out);
}

int MakeSample(const std::string& out, bool large, bool records, std::string packed) {
    if (!records)
        std::fprintf(
            stderr,
            "qcstore: sections are written as record streams (property sets are not built yet)\n");
    if (packed.empty()) {
        packed = out + ".Packed0.bin";
        if (!WritePackedSource(packed)) {
            std::fprintf(stderr, "qcstore: cannot write %s\n", packed.c_str());
            return 1;
        }
    }
    CStorageWriter root = CStorageWriter::CreateFileStorage(out, large, records);
    if (root.IsFailed()) {
        std::fprintf(stderr, "qcstore: cannot create %s: 0x%.8X\n", out.c_str(),
                     unsigned(root.GetResult()));
        return 1;
    }
    bool ok = true;
    {
        SectionWriter section(root, kRootSection);
        section.Put("LayersCount", record_stream::kInt, std::int32_t(3));
        section.Put("IsComplete", record_stream::kInt, std::int32_t(1));
        section.PutString("Name", "Sample project");
        section.Put("Duration", record_stream::kDouble, 12.5);
        ok &= section.ok();
    }
    for (int i = 0; i < 3; ++i) {
        CStorageWriter layer = root.CreateStorage("Layer" + std::to_string(i));
        ok &= !layer.IsFailed();
        {
            SectionWriter section(layer, kLayerSection);
            section.Put("Index", record_stream::kInt, std::int32_t(i));
            section.Put("Opacity", record_stream::kDouble, 1.0 - 0.25 * i);
            section.Put("BackgroundColor", record_stream::kUInt, std::uint32_t(0x00336699u + i));
            section.Put("lfItalic", record_stream::kByte, std::uint8_t(i & 1));
            const double points[] = {0.0, 0.5 * i, 1.0};
            section.Put("Points", record_stream::kDoubleArray, points, 3);
            ok &= section.ok();
        }
        {
            SectionWriter section(layer, kLayerExtraSection);
            section.PutString("Title", "Layer " + std::to_string(i));
            const std::uint8_t blob[] = {1, 2, 3, std::uint8_t(i)};
            section.Put("Signature", record_stream::kBlob, blob, 4);
            section.Put("Frames", record_stream::kInt64, std::int64_t(1) << (32 + i));
            ok &= section.ok();
        }
        if (i == 1) {
            CStorageStream packedStream = layer.CreateStream("Packed0");
            ok &= !packedStream.IsFailed() &&
                  SUCCEEDED(packedStream.LoadHeldStreamFromFile(packed)) &&
                  packedStream.GetHeldStreamSize() > 0;
        }
    }
    {
        CStorageStream data = root.CreateStream("Data100");
        std::string bytes(100, '\0');
        for (int i = 0; i < 100; ++i)
            bytes[i] = char(i * 3);
        ULONG written = 0;
        ok &= SUCCEEDED(data.StreamWrite(bytes.data(), 100, &written)) && written == 100;
    }
    ok &= root.Commit();
    root.Close();
    if (!ok) {
        std::fprintf(stderr, "qcstore: writing %s failed\n", out.c_str());
        return 1;
    }
    return 0;
}

bool LooksLikeSection(const std::string& name) {
    if (name.size() < 2 || name.size() > 28)
        return false;
    for (char c : name)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'n')))
            return false;
    return true;
}

std::string Hex(const std::vector<BYTE>& bytes) {
    std::string s;
    for (std::size_t i = 0; i < bytes.size() && i < 64; ++i)
        s += qc::text::Format(i ? " %02x" : "%02x", bytes[i]);
    if (bytes.size() > 64)
        s += " ...";
    return s;
}

// Prints the records in stream order, stopping at a cut or corrupt record.
void DumpRecords(IStream* stream) {
    STATSTG stat;
    stream->Stat(&stat, STATFLAG_NONAME);
    const std::uint64_t size = stat.cbSize;
    std::uint64_t offset = 0;
    stream->Seek(0, STREAM_SEEK_SET, nullptr);
    while (offset + 7 <= size) {
        BYTE h[7];
        ULONG got = 0;
        stream->Seek(LONGLONG(offset), STREAM_SEEK_SET, nullptr);
        if (FAILED(stream->Read(h, 7, &got)) || got != 7)
            break;
        const std::uint32_t recordSize =
            h[0] | (h[1] << 8) | (h[2] << 16) | (std::uint32_t(h[3]) << 24);
        const WORD type = WORD(h[4] | (h[5] << 8));
        const std::size_t units = h[6];
        if (recordSize < 7 + 2 * units || offset + recordSize > size) {
            std::printf("    <damaged record at %" PRIu64 ">\n", offset);
            break;
        }
        std::vector<BYTE> raw(recordSize - 7);
        stream->Read(raw.data(), ULONG(raw.size()), &got);
        std::u16string name(units, u'\0');
        for (std::size_t i = 0; i < units; ++i)
            name[i] = char16_t(raw[2 * i] | (raw[2 * i + 1] << 8));
        std::vector<BYTE> v(raw.begin() + std::ptrdiff_t(2 * units), raw.end());
        auto as = [&](auto zero) {
            decltype(zero) x{};
            std::memcpy(&x, v.data(), std::min(sizeof x, v.size()));
            return x;
        };
        std::string value;
        switch (type) {
        case 0x00:
            value = "(skipped)";
            break;
        case 0x11:
            value = qc::text::Format("%u", unsigned(as(std::uint8_t{})));
            break;
        case 0x03:
            value = qc::text::Format("%d", as(std::int32_t{}));
            break;
        case 0x13:
            value = qc::text::Format("%u (0x%08X)", as(std::uint32_t{}), as(std::uint32_t{}));
            break;
        case 0x05:
            value = qc::text::Format("%.17g", as(double{}));
            break;
        case 0x14:
            value = qc::text::Format("%" PRId64, as(std::int64_t{}));
            break;
        case 0x15:
            value = qc::text::Format("%" PRIu64, as(std::uint64_t{}));
            break;
        case 0x1F:
            value = "\"" + qc::text::Utf16LeBytesToUtf8(std::string(v.begin(), v.end())) + "\"";
            break;
        case 0x2003:
        case 0x2013:
        case 0x2005:
        case 0x2015: {
            const std::size_t width = (type == 0x2003 || type == 0x2013) ? 4 : 8;
            value = "[";
            for (std::size_t i = 0; i + width <= v.size(); i += width) {
                if (i)
                    value += ", ";
                if (type == 0x2003) {
                    std::int32_t x;
                    std::memcpy(&x, &v[i], 4);
                    value += std::to_string(x);
                } else if (type == 0x2013) {
                    std::uint32_t x;
                    std::memcpy(&x, &v[i], 4);
                    value += std::to_string(x);
                } else if (type == 0x2005) {
                    double x;
                    std::memcpy(&x, &v[i], 8);
                    value += qc::text::Format("%.17g", x);
                } else {
                    std::uint64_t x;
                    std::memcpy(&x, &v[i], 8);
                    value += std::to_string(x);
                }
            }
            value += "]";
            break;
        }
        default:
            value = Hex(v);
            break;
        }
        std::printf("    %s (0x%04X) = %s\n", qc::text::Utf16ToUtf8(name).c_str(), type,
                    value.c_str());
        offset += recordSize;
    }
}

int Dump(const std::string& path) {
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    if (root.IsFailed()) {
        std::fprintf(stderr, "qcstore: cannot open %s: 0x%.8X\n", path.c_str(),
                     unsigned(root.GetResult()));
        return 1;
    }
    int status = 0;
    std::function<void(CStorageReader&, const std::string&)> walk = [&](CStorageReader& storage,
                                                                        const std::string& prefix) {
        std::vector<STATSTG> elements;
        storage.GetStorage()->EnumElements(&elements);
        std::sort(elements.begin(), elements.end(),
                  [](const STATSTG& a, const STATSTG& b) { return a.name < b.name; });
        for (const STATSTG& e : elements) {
            const std::string path = prefix + e.name;
            if (e.type == STGTY_STORAGE) {
                std::printf("%s/\n", path.c_str());
                CStorageReader sub = storage.OpenStorage(e.name);
                if (sub.IsFailed()) {
                    std::printf("%s/\t<error 0x%.8X>\n", path.c_str(), unsigned(sub.GetResult()));
                    status = 1;
                    continue;
                }
                walk(sub, path + "/");
                continue;
            }
            CStorageStream stream = storage.OpenStream(e.name);
            if (stream.IsFailed()) {
                std::printf("%s\t<error 0x%.8X>\n", path.c_str(), unsigned(stream.GetResult()));
                status = 1;
                continue;
            }
            std::printf("%s\t%" PRIu64 "\t%s\n", path.c_str(),
                        std::uint64_t(stream.GetHeldStreamSize()),
                        qc::hashes::StreamMD5Full(stream.GetStream()).c_str());
            if (LooksLikeSection(e.name))
                DumpRecords(stream.GetStream());
        }
    };
    walk(root, "");
    return status;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return Usage();
    const std::string command = argv[1];
    if (command == "dump" && argc == 3)
        return Dump(argv[2]);
    if (command != "make-sample")
        return Usage();
    bool large = false, records = false;
    std::string packed;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--large-sectors")
            large = true;
        else if (arg == "--record-streams")
            records = true;
        else if (arg == "--packed" && i + 1 < argc)
            packed = argv[++i];
        else
            return Usage();
    }
    return MakeSample(argv[2], large, records, packed);
}
