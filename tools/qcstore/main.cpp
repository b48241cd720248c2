// qcstore: writes sample compound files and prints the tree and the sections of any compound file.
//
//   qcstore make-sample OUT [--large-sectors] [--record-streams] [--packed FILE]
//   qcstore dump FILE
//
// The sample holds a root section, sub-storages "Layer0" to "Layer2" with two sections each (record
// streams with
// --record-streams, else property sets), a
// 100-byte stream "Data100" and, in "Layer1", the stream "Packed0" copied from FILE (without
// --packed, from 10 MB of pseudo-random bytes written to a temporary file that is removed after).
//
// dump prints one line per element: "path/" for a storage, "path<TAB>size<TAB>md5" for a stream,
// and below a section stream its records as "    name (type) = value".

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ToolArgs.h"
#include "ToolFiles.h"
#include "base/digest/Hashes.h"
#include "platform/compound_file/PropertySet.h"
#include "platform/win/Text.h"
#include "platform/win/WinTypes.h"
#include "storage/keyed/RecordStream.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWalk.h"
#include "storage/keyed/StorageWriter.h"

namespace {

// Builds a fixed compound file through the storage writer, or walks an existing one and prints it,
// depending on the first argument. ToolMain parses the arguments and hands over to MakeSample or
// Dump. Dump's walker callback opens a stream, prints its size and digest, then chooses
// DumpRecords or DumpPropertySet from the stream's name alone, never from its content. Problems
// met on the way are gathered in a flag or a status, so one bad element does not hide the rest,
// and they decide the exit status at the end.
const GUID kRootSection = *GuidFromString("{BB419701-82F8-419C-BD16-C3873FD951E0}");
// The parsed result is dereferenced during static initialisation, before main runs, so the text
// must stay a well-formed GUID.
const GUID kLayerSection = *GuidFromString("{6558119A-8911-44F0-A43F-AADE0AEDDE8E}");
const GUID kLayerExtraSection = *GuidFromString("{5F0C4B1E-2D7A-4C39-9E61-0A7B3C5D8E21}");

const char kUsage[] =
    "usage: qcstore make-sample OUT [--large-sectors] [--record-streams] [--packed FILE]\n"
    "           writes a sample compound file (4096-byte sectors with --large-sectors, else 512;\n"
    "           record streams in place of property sets with --record-streams; the stream\n"
    "           Layer1/Packed0 holds FILE, or 10 MB of fixed pseudo-random bytes)\n"
    "       qcstore dump FILE\n"
    "           one line per element: \"path/\" for a storage, \"path<TAB>size in bytes<TAB>md5\"\n"
    "           for a stream, and the records or properties of each section below it\n"
    "Exit status: 0 done, 1 a file could not be read or written, or held damaged elements,\n"
    "2 bad arguments.\n";

int Refuse(const std::string& message) {
    return qctools::Refuse("qcstore", message);
}

// The default content of "Packed0": 160 blocks of 64 KiB from a fixed seed, in a temporary file
// that the caller removes. Empty when it cannot be written.
std::string WritePackedSource() {
    std::string path = (std::filesystem::temp_directory_path() / "qcstore-packed-XXXXXX").string();
    // mkstemp writes the chosen name over the six X characters, so it needs the writable buffer;
    // path then names a file that already exists. The descriptor is closed at once because the
    // content goes through a stream opened on the same name.
    const int fd = ::mkstemp(path.data());
    if (fd < 0)
        return {};
    ::close(fd);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The standard fixes the output sequence of mt19937, so the same seed gives the same words
    // with any library. A distribution object would lose that, as its algorithm is left to the
    // library.
    std::mt19937 rng(20240601);
    // 65536 / 4 = 16384 words make one 64 KiB block; 160 of them are 10,485,760 bytes.
    std::vector<std::uint32_t> block(65536 / 4);
    for (int i = 0; i < 160; ++i) {
        for (auto& v : block)
            v = rng();
        out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size() * 4));
    }
    out.close();
    // Tested after close, since the last buffered bytes may fail only when they are flushed there.
    if (!out) {
        std::remove(path.c_str());
        return {};
    }
    return path;
}

int MakeSample(const std::string& out, bool large, bool records, std::string packed) {
    // Its destructor runs on every return below. The path stays empty when the caller named a file
    // with --packed, so that file is never deleted.
    struct RemoveOnExit {
        std::string path;
        ~RemoveOnExit() {
            if (!path.empty())
                std::remove(path.c_str());
        }
    } generated;
    if (packed.empty()) {
        // Both variables get the name: packed is read later, generated.path triggers the removal.
        // On failure both are empty and nothing is removed.
        packed = generated.path = WritePackedSource();
        if (packed.empty()) {
            std::fprintf(stderr, "qcstore: cannot write a temporary file: %s\n",
                         std::strerror(errno));
            return 1;
        }
    }
    // The cause of a failed write (a full disk, a refused file) is the first error logged.
    const qctools::CFirstLoggedError errors;
    CStorageWriter root = CStorageWriter::CreateFileStorage(out, large, records);
    if (root.IsFailed()) {
        std::fprintf(stderr, "qcstore: cannot create %s: %s\n", out.c_str(),
                     DescribeHResult(root.GetResult()).c_str());
        return 1;
    }
    // Later steps use &= so that their right side still runs after an earlier failure; the outcome
    // is reported once, after the commit.
    bool ok = true;
    {
        auto section = root.CreateProperties(kRootSection);
        // Must agree with the number of rounds of the layer loop below.
        section.WriteInt("LayersCount", 3);
        section.WriteInt("IsComplete", 1);
        section.WriteString("Name", "Sample project");
        section.WriteDouble("Duration", 12.5);
        ok &= section.GetResult();
    }
    for (int i = 0; i < 3; ++i) {
        CStorageWriter layer = root.CreateStorage("Layer" + std::to_string(i));
        ok &= !layer.IsFailed();
        {
            auto section = layer.CreateProperties(kLayerSection);
            section.WriteInt("Index", i);
            // Gives 1.0, 0.75 and 0.5 for the three layers, values a double holds exactly.
            section.WriteDouble("Opacity", 1.0 - 0.25 * i);
            section.WriteUInt("BackgroundColor", 0x00336699u + i);
            section.WriteByte("lfItalic", i & 1);
            const double points[] = {0.0, 0.5 * i, 1.0};
            section.WriteDoubleArray("Points", points, 3);
            ok &= section.GetResult();
        }
        {
            auto section = layer.CreateProperties(kLayerExtraSection);
            section.WriteString("Title", "Layer " + std::to_string(i));
            // The last byte is the layer's index, so the three blobs differ.
            const BYTE blob[] = {1, 2, 3, BYTE(i)};
            section.WriteBlob("Signature", blob, 4);
            // 2^32, 2^33 and 2^34: the low 32 bits are zero, so a reader that keeps just those
            // shows 0 instead of the value.
            section.WriteInt64("Frames", std::int64_t(1) << (32 + i));
            ok &= section.GetResult();
        }
        if (i == 1) {
            CStorageStream packedStream = layer.CreateStream("Packed0");
            // The chain stops at the first failure, so nothing is loaded into a stream that was
            // not created. The size test makes an empty source file count as a failure too.
            ok &= !packedStream.IsFailed() &&
                  SUCCEEDED(packedStream.LoadHeldStreamFromFile(packed)) &&
                  packedStream.GetHeldStreamSize() > 0;
        }
    }
    {
        CStorageStream data = root.CreateStream("Data100");
        std::string bytes(100, '\0');
        // Multiples of 3 cut to one byte: index 85 gives 255, index 86 gives 258, stored as 2.
        for (int i = 0; i < 100; ++i)
            bytes[i] = char(i * 3);
        ULONG written = 0;
        // A short write counts as a failure even when the call itself succeeds.
        ok &= SUCCEEDED(data.StreamWrite(bytes.data(), 100, &written)) && written == 100;
    }
    // Commit and Close run even when ok is already false; the flag is looked at only after the
    // file has been closed.
    ok &= root.Commit();
    root.Close();
    if (!ok) {
        std::fprintf(stderr, "qcstore: %s\n", errors.Explain("writing " + out + " failed").c_str());
        return 1;
    }
    return 0;
}

// A test of the name's form, not of the content: 2 to 28 characters from the 24 in 0-9 and a-n.
// "3kf" passes, while "Data100" fails at its capital D and "Layer0" at its L.
bool LooksLikeSection(const std::string& name) {
    if (name.size() < 2 || name.size() > 28)
        return false;
    for (char c : name)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'n')))
            return false;
    return true;
}

// Shows at most 64 bytes: {1, 2, 3, 0} becomes "01 02 03 00", and 70 bytes become the first 64
// followed by " ...". Empty input gives an empty string.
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
    // A record starts with 7 bytes: four of total size, two of type and one of name length. Fewer
    // than 7 bytes left at the end finish the loop without a message.
    while (offset + 7 <= size) {
        BYTE h[7];
        ULONG got = 0;
        // Seeks to the record's own offset, so the position does not depend on how much the
        // previous record's reads consumed.
        stream->Seek(LONGLONG(offset), STREAM_SEEK_SET, nullptr);
        if (FAILED(stream->Read(h, 7, &got)) || got != 7)
            break;
        // Little-endian, and the size counts the header itself. The top byte is widened to
        // unsigned first because shifting a promoted int by 24 could reach the sign bit.
        const std::uint32_t recordSize =
            h[0] | (h[1] << 8) | (h[2] << 16) | (std::uint32_t(h[3]) << 24);
        const WORD type = WORD(h[4] | (h[5] << 8));
        // Counts UTF-16 units, not bytes: one byte allows up to 255 units, which take 510 bytes.
        const std::size_t units = h[6];
        // Everything below relies on this test. The record must hold its header and name, so
        // recordSize - 7 cannot wrap and the name lies inside raw; a 4-unit name needs at least 15
        // bytes. It must also end inside the stream. As the size is at least 7, offset grows with
        // each record and the loop ends.
        if (recordSize < 7 + 2 * units || offset + recordSize > size) {
            std::printf("    <damaged record at %" PRIu64 ">\n", offset);
            break;
        }
        // Holds the name's bytes followed by the value's; the header has already been read.
        std::vector<BYTE> raw(recordSize - 7);
        stream->Read(raw.data(), ULONG(raw.size()), &got);
        std::u16string name(units, u'\0');
        for (std::size_t i = 0; i < units; ++i)
            name[i] = char16_t(raw[2 * i] | (raw[2 * i + 1] << 8));
        std::vector<BYTE> v(raw.begin() + std::ptrdiff_t(2 * units), raw.end());
        // The argument serves only to pick the result type. At most sizeof x bytes are copied and
        // the rest stays zero, so a value shorter than its type neither reads past v nor leaves
        // garbage. memcpy also avoids alignment trouble.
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
            // 17 significant digits are enough to get the same double back, at the price of output
            // like 0.10000000000000001 for 0.1.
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
        // The four array types are scalar codes of this switch with 0x2000 added: 0x2003 holds
        // what 0x03 holds, and so on.
        case 0x2003:
        case 0x2013:
        case 0x2005:
        case 0x2015: {
            const std::size_t width = (type == 0x2003 || type == 0x2013) ? 4 : 8;
            value = "[";
            // Whole elements only: 10 bytes at width 4 print two numbers and the last 2 bytes are
            // passed over.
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
        // Advances by the stored size, so a record of unlisted type is stepped over whole.
        offset += recordSize;
    }
}

std::string PropertyText(const cfb::PROPVARIANT& v) {
    // Formats packed elements of the given width; the tag says how to read the bits. Byte 0xFF
    // prints as -1 under "i1" and as 255 under "u1".
    auto bytes = [&](std::size_t width, const char* what) {
        std::string out = "[";
        for (std::size_t i = 0; i + width <= v.elements.size(); i += width) {
            if (i)
                out += ", ";
            // Cleared for each element because a narrow one fills just its first bytes; the others
            // would keep old bits.
            std::uint64_t x = 0;
            std::memcpy(&x, &v.elements[i], width);
            if (std::strcmp(what, "i1") == 0)
                out += std::to_string(std::int8_t(x));
            else if (std::strcmp(what, "i4") == 0)
                out += std::to_string(std::int32_t(x));
            else if (std::strcmp(what, "r8") == 0) {
                double d;
                std::memcpy(&d, &x, 8);
                out += qc::text::Format("%.17g", d);
            } else
                out += std::to_string(x);
        }
        return out + "]";
    };
    // The same 64 bits seen as a double, used only by the VT_R8 case.
    double d;
    std::memcpy(&d, &v.bits, 8);
    switch (v.vt) {
    case cfb::VT_UI1:
        return qc::text::Format("%u", unsigned(v.bits & 0xFF));
    // The narrowing restores the sign: low bits 0xFFFF print as -1, not 65535.
    case cfb::VT_I2:
        return qc::text::Format("%d", int(std::int16_t(v.bits)));
    case cfb::VT_I4:
        return qc::text::Format("%d", std::int32_t(v.bits));
    case cfb::VT_UI4:
        return qc::text::Format("%u (0x%08X)", unsigned(v.bits), unsigned(v.bits));
    case cfb::VT_R8:
        return qc::text::Format("%.17g", d);
    case cfb::VT_I8:
        return qc::text::Format("%" PRId64, std::int64_t(v.bits));
    case cfb::VT_UI8:
        return qc::text::Format("%" PRIu64, v.bits);
    case cfb::VT_LPWSTR:
        return "\"" + qc::text::Utf16ToUtf8(v.text) + "\"";
    case cfb::VT_VECTOR | cfb::VT_UI1:
        return bytes(1, "u1");
    case cfb::VT_VECTOR | cfb::VT_I1:
        return bytes(1, "i1");
    case cfb::VT_VECTOR | cfb::VT_I4:
        return bytes(4, "i4");
    case cfb::VT_VECTOR | cfb::VT_UI4:
        return bytes(4, "u4");
    case cfb::VT_VECTOR | cfb::VT_R8:
        return bytes(8, "r8");
    case cfb::VT_VECTOR | cfb::VT_UI8:
        return bytes(8, "u8");
    default:
        return qc::text::Format("(%zu bytes)", v.raw.size());
    }
}

// Prints each section of a property-set stream: its FMTID, then "    name (0xTYPE) = value" per
// property.
void DumpPropertySet(CStorageReader& storage, CStorageStream& stream) {
    // The section list and the name from Stat are both taken here because the stream is closed
    // before the sets are opened.
    const std::vector<FMTID> sections = cfb::PropertySetSections(stream.GetStream());
    STATSTG stat;
    stream.GetStream()->Stat(&stat, STATFLAG_DEFAULT);
    stream.Close(); // the set opens the stream itself
    cfb::IPropertySetStoragePtr sets;
    cfb::GetPropertySetStorage(storage.GetStorage(), &sets);
    for (const FMTID& fmtid : sections) {
        // Skips a section whose FMTID maps to a stream name other than this one, ignoring case.
        if (!qc::text::EqualsNoCase(cfb::PropertySetStreamName(fmtid), stat.name))
            continue;
        cfb::IPropertyStoragePtr set;
        HRESULT hr = sets->Open(fmtid, 0x10, &set);
        std::printf("    section %s\n", GuidToString(fmtid).c_str());
        if (FAILED(hr)) {
            std::printf("    <error 0x%.8X>\n", unsigned(hr));
            continue;
        }
        std::vector<cfb::IPropertyStorage::Entry> entries;
        set->Enum(&entries);
        for (const auto& e : entries)
            std::printf("    %s (0x%04X) = %s\n", e.name.empty() ? "-" : e.name.c_str(), e.value.vt,
                        PropertyText(e.value).c_str());
    }
}

int Dump(const std::string& path) {
    // Runs before the file is opened as storage, so something that is not a regular file, or that
    // exceeds the cap, is refused with its own message.
    if (qc::fsutil::FileResult file = qc::fsutil::CheckRegularFile(path, cfb::kCompoundFileCap);
        !file) {
        std::fprintf(stderr, "qcstore: %s\n", file.message.c_str());
        return 1;
    }
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    if (root.IsFailed()) {
        std::fprintf(stderr, "qcstore: cannot open %s: %s\n", path.c_str(),
                     DescribeHResult(root.GetResult()).c_str());
        return 1;
    }
    int status = 0;
    StorageWalker walker;
    walker.element = [&](const StorageWalkItem& item) {
        const STATSTG& e = item.element;
        if (e.type == STGTY_STORAGE) {
            std::printf("%s/\n", item.path.c_str());
            return true;
        }
        CStorageStream stream = item.parent.OpenStream(e.name);
        if (stream.IsFailed()) {
            std::printf("%s\t<error 0x%.8X>\n", item.path.c_str(), unsigned(stream.GetResult()));
            status = 1;
            return false;
        }
        // The digest comes before the records. It may leave the position anywhere, which does no
        // harm: DumpRecords seeks by absolute offset, and DumpPropertySet closes the stream, so it
        // has to come last.
        std::printf("%s\t%" PRIu64 "\t%s\n", item.path.c_str(),
                    std::uint64_t(stream.GetHeldStreamSize()),
                    qc::hashes::StreamMD5Full(stream.GetStream()).c_str());
        if (LooksLikeSection(e.name))
            DumpRecords(stream.GetStream());
        else if (!e.name.empty() && e.name[0] == '\005')
            DumpPropertySet(item.parent, stream);
        return false;
    };
    // Prints a line only; the exit status for these storages comes from the result of
    // WalkStorageTree below.
    walker.failed = [&](const StorageWalkItem& item, HRESULT hr) {
        if (hr == kStorageTooDeep)
            std::printf("%s/\t<nested too deep>\n", item.path.c_str());
        else
            std::printf("%s/\t<error 0x%.8X>\n", item.path.c_str(), unsigned(hr));
    };
    if (HRESULT hr = WalkStorageTree(root, walker); FAILED(hr)) {
        std::fprintf(stderr, "qcstore: %s: not every storage could be read: 0x%.8X\n", path.c_str(),
                     unsigned(hr));
        status = 1;
    }
    return status;
}

} // namespace

static int ToolMain(int argc, char** argv) {
    // Tested before the argument count, since a lone help option gives argc 2 and would be refused
    // next.
    if (argc >= 2 && qctools::IsHelp(argv[1]))
        return qctools::PrintHelp(kUsage);
    if (argc < 3)
        return Refuse("give a command and a file");
    const std::string command = argv[1];
    if (command == "dump") {
        if (argc != 3)
            return Refuse("dump takes one FILE");
        return Dump(argv[2]);
    }
    if (command != "make-sample")
        return Refuse("unknown command \"" + command + "\"");
    bool large = false, records = false;
    std::string packed;
    // Starts after OUT. --packed needs a non-empty value, because MakeSample takes an empty name
    // to mean "generate the content"; without one the option falls through to the refusal. If it
    // is repeated, the last value wins.
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--large-sectors")
            large = true;
        else if (arg == "--record-streams")
            records = true;
        else if (arg == "--packed" && i + 1 < argc && argv[i + 1][0] != '\0')
            packed = argv[++i];
        else
            return Refuse("make-sample: unexpected \"" + arg + "\"");
    }
    return MakeSample(argv[2], large, records, packed);
}

int main(int argc, char** argv) {
    return qctools::RunGuarded("qcstore", ToolMain, argc, argv);
}
