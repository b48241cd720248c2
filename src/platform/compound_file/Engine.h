#pragma once
// The compound-file engine behind IStorage and IStream: header, FAT, DIFAT, mini FAT, directory and
// the sector I/O of streams. Tables are held in memory; stream data is read and written through the
// file as it is asked. Everything read from the file is checked against what the file holds before
// it is used.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win/WinTypes.h"

namespace cfb {

constexpr std::uint32_t MAXREGSECT = 0xFFFFFFFA;
constexpr std::uint32_t DIFSECT = 0xFFFFFFFC;
constexpr std::uint32_t FATSECT = 0xFFFFFFFD;
constexpr std::uint32_t ENDOFCHAIN = 0xFFFFFFFE;
constexpr std::uint32_t FREESECT = 0xFFFFFFFF;
constexpr std::uint32_t NOSTREAM = 0xFFFFFFFF;

constexpr std::uint8_t kTypeUnused = 0;
constexpr std::uint8_t kTypeStorage = 1;
constexpr std::uint8_t kTypeStream = 2;
constexpr std::uint8_t kTypeRoot = 5;

constexpr std::uint64_t kMiniCutoff = 4096;
constexpr std::uint32_t kMiniSectorSize = 64;
constexpr std::uint32_t kRootId = 0;

struct DirEntry {
    std::u16string name;
    std::uint8_t type = kTypeUnused;
    CLSID clsid{};
    std::uint32_t stateBits = 0;
    std::uint64_t ctime = 0;
    std::uint64_t mtime = 0;
    std::uint32_t start = ENDOFCHAIN;
    std::uint64_t size = 0;
    std::uint32_t parent = NOSTREAM;
    std::vector<std::uint32_t> children; // storages: the elements directly inside
    // Storages: the children by their case-folded name (the first of two equal names).
    std::unordered_map<std::u16string, std::uint32_t> childByName;

    // Written at commit from the children lists.
    std::uint32_t left = NOSTREAM, right = NOSTREAM, child = NOSTREAM;
    std::uint8_t color = 1; // 0 red, 1 black

    // Run-time state.
    std::vector<std::uint32_t> chain; // sectors (or mini sectors) of the data, loaded on first use
    bool chainLoaded = false;
    bool open = false;
};

class CEngine {
public:
    ~CEngine();
    CEngine(const CEngine&) = delete;
    CEngine& operator=(const CEngine&) = delete;

    static HRESULT Create(const std::string& path, bool failIfThere, bool largeSectors,
                          std::shared_ptr<CEngine>* engine);
    // A read-only open beside other readers (shareRead) takes a shared lock: it leaves the file to
    // other such readers and refuses the exclusive opens and the writers, as they refuse it.
    static HRESULT Open(const std::string& path, bool writable, std::shared_ptr<CEngine>* engine,
                        bool shareRead = false);

    bool Writable() const { return m_writable; }
    int MajorVersion() const { return m_shift == 12 ? 4 : 3; }
    const std::string& Path() const { return m_path; }

    // Directory.
    const DirEntry& Entry(std::uint32_t id) const { return m_dir[id]; }
    // S_OK with *id, or STG_E_FILENOTFOUND.
    HRESULT Find(std::uint32_t storage, std::u16string_view name, std::uint32_t* id) const;
    HRESULT Add(std::uint32_t storage, std::u16string_view name, std::uint8_t type,
                std::uint32_t* id);
    HRESULT Remove(std::uint32_t id);
    HRESULT SetClass(std::uint32_t id, const CLSID& clsid);
    // Refuses a second open of one element (STG_E_ACCESSDENIED).
    HRESULT MarkOpen(std::uint32_t id);
    void MarkClosed(std::uint32_t id);
    // Checks a stream's chain against its size before the stream is handed out.
    HRESULT CheckStream(std::uint32_t id);

    // Stream data.
    HRESULT ReadAt(std::uint32_t id, std::uint64_t offset, void* buffer, std::size_t count,
                   std::size_t* read);
    HRESULT WriteAt(std::uint32_t id, std::uint64_t offset, const void* buffer, std::size_t count);
    HRESULT SetSize(std::uint32_t id, std::uint64_t size);

    // Writes header, FAT, DIFAT, mini FAT and directory, then fsync.
    HRESULT Flush();

private:
    CEngine() = default;
    HRESULT Load();
    HRESULT Touch();
    HRESULT BeginWriting();
    void Finish();

    // File I/O. Reads past the end give zeros (sectors allocated but not yet written).
    HRESULT ReadFile(std::uint64_t offset, void* buffer, std::size_t count);
    HRESULT WriteFile(std::uint64_t offset, const void* buffer, std::size_t count);
    HRESULT WriteZeros(std::uint32_t id, std::uint64_t from, std::uint64_t to);
    // Splits the bytes [offset, offset + count) of a stream into the stretches that lie in one
    // place and calls visit(where, done, n) for each: where is the file offset of a run of
    // contiguous sectors, or (mini) the offset in the root's stream of a piece of one mini sector;
    // done is the stretch's offset from the first byte. Stops at the first failure.
    template <class Visit>
    HRESULT ForEachRun(std::uint32_t id, bool mini, std::uint64_t offset, std::size_t count,
                       Visit&& visit);
    std::uint64_t SectorOffset(std::uint32_t sector) const {
        return (std::uint64_t(sector) + 1) << m_shift;
    }

    HRESULT LoadChain(std::uint32_t start, bool mini, std::size_t maxCount,
                      std::vector<std::uint32_t>* chain) const;
    HRESULT EnsureChain(std::uint32_t id);
    bool IsMini(std::uint32_t id, std::uint64_t size) const {
        return id != kRootId && size < kMiniCutoff;
    }
    HRESULT Resize(std::uint32_t id, std::uint64_t size);
    HRESULT ResizeChain(std::vector<std::uint32_t>& chain, std::uint32_t& start, std::size_t count,
                        bool mini);
    std::uint32_t AllocSector();
    HRESULT AllocMiniSector(std::uint32_t* sector);
    void FreeTree(std::uint32_t id);
    void BuildTrees();
    HRESULT Fail(HRESULT hr);
    // Fail with the result of a system error, logging the first one with the path and the cause.
    HRESULT FailOnSystemError(int error);

    std::string m_path;
    std::string m_tempPath;
    std::string m_creationKey; // set while this engine creates its file
    int m_lockFd = -1; // the file at the path (locked); the data file when not writing to a copy
    int m_fd = -1;     // the file read and written
    bool m_writable = false;
    bool m_copyStarted = false; // writing goes to m_tempPath
    bool m_broken = false;      // a write failed: the copy is dropped, the old file kept
    unsigned m_shift = 9;
    std::uint32_t m_sectorSize = 512;
    std::uint64_t m_sectorLimit = 0; // sector indices below this exist (in the file or allocated)
    std::uint64_t m_fileSize = 0;

    std::vector<std::uint32_t> m_fat;
    std::vector<std::uint32_t> m_fatSectors;
    std::vector<std::uint32_t> m_difatSectors;
    std::vector<std::uint32_t> m_miniFat;
    std::vector<std::uint32_t> m_miniFatChain;
    std::uint32_t m_miniFatStart = ENDOFCHAIN;
    std::vector<std::uint32_t> m_dirChain;
    std::uint32_t m_dirStart = ENDOFCHAIN;
    std::vector<DirEntry> m_dir;
    std::size_t m_freeHint = 0;
    std::size_t m_miniFreeHint = 0;
    std::size_t m_unusedHint = 1; // no unused directory entry below this
};

} // namespace cfb
