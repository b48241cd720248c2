// Hostile and damaged files: every one fails with a clear result, without a crash, a hang or a huge
// allocation.
#include <unistd.h>

#include <cstring>
#include <functional>

#include "OddFiles.h"
#include "TestEnvironment.h"
#include "platform/compound_file/CompoundFile.h"
#include "platform/compound_file/CompoundFileTestSupport.h"

namespace cfb {
namespace {

using qc::test::ReadFileBytes;
using qc::test::TestRoot;
using qc::test::WriteFileBytes;

// Copies in the host's byte order, which matches the little-endian file format only on a
// little-endian machine. The caller must keep at + 4 within the string; memcpy also spares any
// need for alignment.
std::uint32_t Get32(const std::string& b, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
void Put32(std::string& b, std::size_t at, std::uint32_t v) {
    std::memcpy(b.data() + at, &v, 4);
}

// Offsets inside a version-3 file we wrote ourselves.
struct Layout {
    std::string bytes;
    // The header fills the first 512 bytes, so sector 0 starts at 512 and sector 3 at 2048.
    std::size_t Sector(std::uint32_t s) const { return (std::size_t(s) + 1) * 512; }
    // Offset 76 holds the number of the first FAT sector, and only that one is consulted. It has
    // 512 / 4 = 128 entries, so s must be below 128.
    std::uint32_t Fat(std::uint32_t s) const {
        return Get32(bytes, Sector(Get32(bytes, 76)) + 4 * s);
    }
    std::size_t FatOffset(std::uint32_t s) const { return Sector(Get32(bytes, 76)) + 4 * s; }
    // File offset of the directory entry with this name (first directory sector only).
    std::size_t Entry(const std::u16string& name) const {
        const std::size_t dir = Sector(Get32(bytes, 48));
        // A 512-byte sector holds four 128-byte entries. The zero byte required after the name
        // keeps a longer name with the same beginning from matching.
        for (std::size_t i = 0; i < 4; ++i)
            if (std::memcmp(bytes.data() + dir + 128 * i, name.data(), name.size() * 2) == 0 &&
                bytes[dir + 128 * i + name.size() * 2] == 0)
                return dir + 128 * i;
        ADD_FAILURE() << "no such entry";
        return 0;
    }
};

// Opens, walks every storage and reads every stream; the first failure's result, or S_OK.
HRESULT Walk(const std::string& path) {
    IStoragePtr root;
    HRESULT hr = StgOpenStorageEx(path, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, nullptr, &root);
    if (FAILED(hr))
        return hr;
    // A std::function and not auto, because the lambda has to call itself for nested storages.
    std::function<HRESULT(IStorage&)> walk = [&](IStorage& storage) -> HRESULT {
        std::vector<STATSTG> elements;
        storage.EnumElements(&elements);
        for (const auto& e : elements) {
            if (e.type == STGTY_STORAGE) {
                IStoragePtr sub;
                HRESULT r = storage.OpenStorage(e.name, STGM_READ | STGM_SHARE_EXCLUSIVE, &sub);
                // The second half runs only when the storage opened, so sub is never dereferenced
                // while null.
                if (FAILED(r) || FAILED(r = walk(*sub)))
                    return r;
            } else {
                IStreamPtr s;
                HRESULT r = storage.OpenStream(e.name, STGM_READ | STGM_SHARE_EXCLUSIVE, &s);
                if (FAILED(r))
                    return r;
                // A failed read shows up as marker text in the returned string and is turned into
                // STG_E_READFAULT. Cases that expect STG_E_DOCFILECORRUPT therefore need the
                // damage to be found on opening, before any read.
                if (ReadAll(*s).find("<read failed>") != std::string::npos)
                    return STG_E_READFAULT;
            }
        }
        return S_OK;
    };
    return walk(*root);
}

// Builds a file with one sub-storage and three streams. Big, at 70000 bytes, lies in ordinary
// sectors, while Mini and Tiny are below the format's 4096-byte cutoff and share the mini stream.
Layout MakeSample(const std::string& path) {
    {
        // The inner scope releases every handle before the file is read back, since the finished
        // file only takes its place at the path when the last reference goes.
        IStoragePtr root;
        EXPECT_EQ(StgCreateStorageEx(path, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                     nullptr, &root),
                  S_OK);
        IStoragePtr sub;
        EXPECT_EQ(root->CreateStorage("Sub", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &sub), S_OK);
        for (auto [name, size] : {std::pair{"Big", 70000}, {"Mini", 300}, {"Tiny", 10}}) {
            IStreamPtr s;
            EXPECT_EQ(root->CreateStream(name, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &s), S_OK);
            std::string data(std::size_t(size), 'x');
            EXPECT_EQ(s->Write(data.data(), ULONG(data.size()), nullptr), S_OK);
        }
    }
    return Layout{ReadFileBytes(path)};
}

TEST(CompoundFileBadInput, DamagedFilesFailCleanly) {
    const std::string good = (TestRoot() / "good.cfb").string();
    const Layout layout = MakeSample(good);
    // The undamaged file must pass first; otherwise a failure below could not be put down to the
    // damage.
    ASSERT_EQ(Walk(good), S_OK);
    const std::size_t big = layout.Entry(u"Big"), mini = layout.Entry(u"Mini"),
                      root = layout.Entry(u"Root Entry");
    // Within a directory entry, 0x74 holds the start sector and 0x78 the size, 0x44 and 0x48 the
    // sibling ids, 0x4C the child id and 0x40 the name length in bytes.
    const std::uint32_t bigStart = Get32(layout.bytes, big + 0x74);
    const std::uint32_t dirStart = Get32(layout.bytes, 48);

    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        HRESULT expected;
    };
    // Each entry breaks one rule and leaves the rest of the file alone as far as possible. The
    // name length counts the terminator, so 31 units take 64 bytes and 66 is one unit too many.
    // Mini's 300 bytes need five 64-byte mini sectors, so cutting the mini stream to 64 bytes
    // leaves its chain outside. The sibling loop points Big back at the top of its own tree, and
    // the stream loop links Big's second sector to its first.
    const std::vector<Case> cases{
        {"not a compound file", [](std::string& b) { b = std::string(4096, 'A'); },
         STG_E_INVALIDHEADER},
        {"empty file", [](std::string& b) { b.clear(); }, STG_E_INVALIDHEADER},
        {"cut inside the header", [](std::string& b) { b.resize(300); }, STG_E_INVALIDHEADER},
        {"version 3 claiming 4096-byte sectors", [](std::string& b) { b[30] = 12; },
         STG_E_INVALIDHEADER},
        {"version 4 claiming 512-byte sectors", [](std::string& b) { b[26] = 4; },
         STG_E_INVALIDHEADER},
        {"FAT count beyond the file", [](std::string& b) { Put32(b, 44, 0x7FFFFFFF); },
         STG_E_DOCFILECORRUPT},
        {"FAT sector beyond the file", [](std::string& b) { Put32(b, 76, 0x00FFFFFF); },
         STG_E_DOCFILECORRUPT},
        {"directory sector beyond the file", [](std::string& b) { Put32(b, 48, 0x00FFFFFF); },
         STG_E_DOCFILECORRUPT},
        {"loop in the directory chain",
         [&](std::string& b) { Put32(b, layout.FatOffset(dirStart), dirStart); },
         STG_E_DOCFILECORRUPT},
        {"DIFAT chain looping onto itself",
         [&](std::string& b) {
             // Big's first sector is turned into a DIFAT sector: 127 FAT sector numbers, then the
             // number of the next DIFAT sector, which here is its own. The other slots get 0, a
             // sector that exists, so that they do not point beyond the file.
             Put32(b, 44, 120); // 11 FAT sectors beyond the header's 109
             Put32(b, 72, 2);
             Put32(b, 68, bigStart);
             const std::size_t at = layout.Sector(bigStart);
             for (int i = 0; i < 127; ++i)
                 Put32(b, at + 4 * i, 0);
             Put32(b, at + 4 * 127, bigStart);
             for (int i = 1; i < 109; ++i)
                 Put32(b, 76 + 4 * i, 0);
         },
         STG_E_DOCFILECORRUPT},
        {"loop in a sibling tree",
         [&](std::string& b) { Put32(b, big + 0x44, Get32(b, root + 0x4C)); },
         STG_E_DOCFILECORRUPT},
        {"sibling id beyond the directory", [&](std::string& b) { Put32(b, big + 0x48, 5000); },
         STG_E_DOCFILECORRUPT},
        {"name longer than 31 units", [&](std::string& b) { b[mini + 0x40] = 66; },
         STG_E_DOCFILECORRUPT},
        {"loop in a stream's chain",
         [&](std::string& b) { Put32(b, layout.FatOffset(layout.Fat(bigStart)), bigStart); },
         STG_E_DOCFILECORRUPT},
        {"stream start beyond the file", [&](std::string& b) { Put32(b, big + 0x74, 0x00FFFFF0); },
         STG_E_DOCFILECORRUPT},
        {"stream size beyond the file", [&](std::string& b) { Put32(b, big + 0x78, 0x7FFFFFFF); },
         STG_E_DOCFILECORRUPT},
        {"mini chain beyond the mini stream", [&](std::string& b) { Put32(b, root + 0x78, 64); },
         STG_E_DOCFILECORRUPT},
        {"mini start beyond the mini FAT", [&](std::string& b) { Put32(b, mini + 0x74, 100000); },
         STG_E_DOCFILECORRUPT},
    };
    const std::string bad = (TestRoot() / "bad.cfb").string();
    for (const Case& c : cases) {
        // A fresh copy for each case, so that damage does not add up from one to the next.
        std::string bytes = layout.bytes;
        c.damage(bytes);
        WriteFileBytes(bad, bytes);
        EXPECT_EQ(Walk(bad), c.expected) << c.what;
    }
}

// A file cut at any length is refused or fails on reading; nothing crashes.
TEST(CompoundFileBadInput, EveryPrefixFailsCleanly) {
    const std::string good = (TestRoot() / "good.cfb").string();
    {
        // As in MakeSample, the root must be released before the file is read back.
        IStoragePtr root;
        ASSERT_EQ(StgCreateStorageEx(good, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                     nullptr, &root),
                  S_OK);
        for (int i = 0; i < 4; ++i) {
            IStreamPtr s;
            ASSERT_EQ(root->CreateStream("S" + std::to_string(i),
                                         STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &s),
                      S_OK);
            // Gives sizes of 16000, 900, 1800 and 2700 bytes, so that cuts fall in ordinary
            // sectors as well as in the mini stream.
            std::string data(std::size_t(i == 0 ? 16000 : 900 * i), char('a' + i));
            ASSERT_EQ(s->Write(data.data(), ULONG(data.size()), nullptr), S_OK);
        }
    }
    const std::string bytes = ReadFileBytes(good);
    // Guards against a sample too small to be worth cutting: S0 alone takes 32 sectors, or 16384
    // bytes, and the mini stream comes on top.
    ASSERT_GE(bytes.size(), 20000u);
    const std::string cut = (TestRoot() / "cut.cfb").string();
    WriteFileBytes(cut, bytes);
    // Runs from one byte short of the full size down to 0. Going downwards lets a single file be
    // shortened step by step; going up, truncate would fill the gap with zeros instead of the real
    // bytes.
    for (std::size_t n = bytes.size(); n-- > 0;) {
        ASSERT_EQ(::truncate(cut.c_str(), off_t(n)), 0);
        EXPECT_TRUE(FAILED(Walk(cut))) << n;
    }
}

// A folder, a FIFO (which a plain open waits on), /dev/zero and a file past the cap are refused
// at once, for reading and as the target of a new file.
TEST(CompoundFileBadInput, SpecialFilesAreRefused) {
    // One byte over the limit is the smallest size that has to be refused.
    for (const auto& f : qc::test::MakeOddFiles(kCompoundFileCap.maxBytes + 1)) {
        IStoragePtr root;
        EXPECT_EQ(StgOpenStorageEx(f.path, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, nullptr, &root),
                  STG_E_ACCESSDENIED)
            << f.label;
        EXPECT_FALSE(root);
        if (f.label == "past-cap" || f.label == "dev-zero")
            continue; // a large file may be replaced; /dev is not ours to write in
        // STGM_CREATE rules out STG_E_FILEALREADYEXISTS, so the refusal has to come from the kind
        // of file and not from the path being taken.
        EXPECT_EQ(StgCreateStorageEx(f.path, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                     nullptr, &root),
                  STG_E_ACCESSDENIED)
            << f.label;
    }
}

} // namespace
} // namespace cfb
