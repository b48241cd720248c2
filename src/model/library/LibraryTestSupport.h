/*
 * Gives tests of the resource library in-memory doubles for what a CResourceLibrary works with, so
 * that a test can set up a state, run the library and read back what happened. TestKinds puts
 * CTestKind factories into the registry that resources are created from; a CTestProject owns
 * scenes, a scene holds CSlotObjects, and their slots refer to resources. The sink, the slot
 * objects and the cloud store keep their records in public fields that a test reads directly. The
 * helpers at the end write input files and point the application data folder below the test's
 * root.
 */
#pragma once
// Test kinds, a project with scenes, objects with resource slots and a recording event sink for the
// tests of the resource library. Never part of the program.

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "base/streams/MemoryStream.h"
#include "base/streams/StreamHelper.h"
#include "model/library/FileCache.h"
#include "model/library/ResourceLibrary.h"
#include "model/library/ResourcePlaceholder.h"
#include "model/objectbase/BaseObject.h"
#include "platform/win/Text.h"

namespace qc {
// Handles of a kind and of its base compare by the object they hold.
template <class A, class B>
requires(!std::is_same_v<A, B>) bool operator==(const TRef<A>& a, const TRef<B>& b) {
    // Only addresses count, so two objects with equal content are unequal. The constraint keeps
    // this template away from two handles of the same type.
    return a.Get() == b.Get();
}
} // namespace qc

namespace qc::libtest {

// A resource kind as the real kinds behave towards the base: its type, its in-stream default, a
// loader that takes any readable file not starting with "BAD" and fills the MD5 when it is empty.
class CTestKind : public CResourceObject {
public:
    CTestKind(const std::shared_ptr<CResourceLibrary>& library, int type)
        : CResourceObject(library) {
        m_nObjectType = type;
        // Decides what LoadFromFile keeps: types 0, 6 and 7 get a memory copy of the file, the
        // others only its path, unless a test changes the flag afterwards.
        m_bObjectInStream = (type == 0 || type == 6 || type == 7) ? 1 : 0;
    }
    bool LoadFromFile(const std::string& path) override {
        // Read before ResetFileData, so that a preset hash survives whatever the reset clears.
        const std::string md5 = m_strMD5;
        ResetFileData();
        const std::string bytes = qc::test::ReadFileBytes(path);
        // Searching backwards from position 0 tests only the start of the bytes, so a file with
        // "xBAD" still loads. A refused file leaves the resource reset, because the fields below
        // are filled only after this check.
        if (!qc::library::PathFileExists(path) || bytes.rfind("BAD", 0) == 0)
            return false;
        // A preset hash is taken over without comparing it with the file, so a test can give a
        // resource any MD5; only an empty one is computed.
        m_strMD5 = md5.empty() ? GetFileMD5(path) : md5;
        m_strFileName = std::filesystem::path(path).filename().string();
        m_strSourceFile = m_strCachedFile = path;
        m_nMediaSize = std::int64_t(bytes.size());
        if (m_bObjectInStream)
            LoadFileToStream(path, m_MediaStream);
        UpdateVolumeNumber();
        return true;
    }
    // Sets just the name and the memory medium; unlike LoadFromFile it fills in no hash, size or
    // path. A negative clone result is a failure.
    bool LoadFromStream(IStream* stream, const std::string& name) override {
        ResetFileData();
        m_strFileName = name;
        return CloneStreamToMemory(stream, &m_MediaStream) >= 0;
    }
    ResourceObjectRef CreateCopy() const override {
        // Adopt takes over the reference the new object starts with, so the object is not counted
        // twice. Library and type go in through the constructor, before CopyFrom runs.
        auto copy = MyMem::TRefPtr<CTestKind>::Adopt(new CTestKind(GetLibrary(), m_nObjectType));
        copy->CopyFrom(*this);
        return copy;
    }
    std::string GetLUTMD5() const override { return LutMD5; }
    bool IsNeutral() const override { return Neutral; }
    bool HasColorWebPoints() const override { return ColorWeb; }
    // Changes only what IsNeutral reports and leaves LutMD5 alone, so a test can see that the call
    // was made.
    void AssignNeutralLUT() override { Neutral = true; }
    bool IsCameraClip() const override { return CameraClip; }

    std::string LutMD5;
    bool Neutral = false;
    bool ColorWeb = false;
    bool CameraClip = false;
};
using TestKindRef = MyMem::TRefPtr<CTestKind>;

// Registers the test kinds for 0 to 7 for the life of the guard.
struct TestKinds {
    TestKinds() {
        // The factory runs after the loop has ended, so the lambda captures the type by value.
        for (int type = 0; type < kResourceCategoryCount; ++type)
            RegisterResourceKind(type, [type](const std::shared_ptr<CResourceLibrary>& library) {
                return ResourceObjectRef::Adopt(new CTestKind(library, type));
            });
    }
    // Unregisters by type number alone, so the guard must outlive the part of a test in which the
    // library creates resources.
    ~TestKinds() {
        for (int type = 0; type < kResourceCategoryCount; ++type)
            UnregisterResourceKind(type);
    }
};

// An object with resource slots that records what the library does to it.
class CSlotObject : public CBaseObject {
public:
    // The number of slots is fixed here for GetResourceCount; the slots start out empty.
    explicit CSlotObject(int slots) : Slots(std::size_t(slots)) {}
    int GetResourceCount() const override { return int(Slots.size()); }
    ResourceRef GetResource(int index) const override { return Slots[std::size_t(index)]; }
    // There is no range check, so the index must lie between 0 and GetResourceCount() - 1. An
    // empty handle clears the slot.
    bool SetResource(int index, const ResourceRef& resource) override {
        Slots[std::size_t(index)] = resource;
        return true;
    }
    void InvalidateWaveforms(int) override { ++WaveformInvalidations; }
    // Opens nothing: the flags are kept in call order and the caller gets no reader.
    IAudioReader* ReOpenSourceFile(std::uint8_t flags) override {
        ReopenFlags.push_back(flags);
        return nullptr;
    }
    void InvalidateCache(bool) override { ++CacheInvalidations; }

    std::vector<ResourceRef> Slots;
    int WaveformInvalidations = 0, CacheInvalidations = 0;
    std::vector<int> ReopenFlags;
};
using SlotObjectRef = MyMem::TRefPtr<CSlotObject>;

class CTestScene : public qc::library::IResourceScene {
public:
    int TemplateThumbnail = -1, TemplatePreview = -1;
    std::vector<SlotObjectRef> Objects;
    int GetTemplateThumbnailID() const override { return TemplateThumbnail; }
    int GetTemplatePreviewID() const override { return TemplatePreview; }
    // The pointers are borrowed. Objects holds the references, so the result is good only while
    // the objects stay in the scene.
    std::vector<CBaseObject*> GetSceneObjects() const override {
        std::vector<CBaseObject*> out;
        for (const SlotObjectRef& o : Objects)
            out.push_back(o.Get());
        return out;
    }
    // Makes one slot for each entry of uses, in the same order: three resources give a
    // GetResourceCount() of 3. The scene keeps the owning reference and the returned pointer is
    // borrowed.
    CSlotObject* AddObject(std::vector<ResourceObjectRef> uses) {
        auto object = SlotObjectRef::Adopt(new CSlotObject(int(uses.size())));
        for (std::size_t i = 0; i < uses.size(); ++i)
            object->Slots[i] = ResourceRef(uses[i]);
        Objects.push_back(object);
        return object.Get();
    }
};

class CTestProject : public qc::library::IResourceProject {
public:
    std::string Path;
    bool Auxiliary = false;
    // Held by pointer, so the reference that AddScene returns stays valid when the vector grows.
    std::vector<std::unique_ptr<CTestScene>> Scenes;
    int Current = 0;
    std::string GetProjectFilePath() const override { return Path; }
    bool IsAuxiliary() const override { return Auxiliary; }
    int GetSceneCount() const override { return int(Scenes.size()); }
    qc::library::IResourceScene* GetScene(int index) const override {
        return Scenes[std::size_t(index)].get();
    }
    // Null only for a project without scenes; otherwise Current is used as an index unchecked and
    // must be below GetSceneCount().
    qc::library::IResourceScene* GetCurrentScene() const override {
        return Scenes.empty() ? nullptr : Scenes[std::size_t(Current)].get();
    }
    CTestScene& AddScene() {
        Scenes.push_back(std::make_unique<CTestScene>());
        return *Scenes.back();
    }
};

// A record object for list rows.
class CRow : public MyMem::IBaseUnknown {};

// Records every call of the library's event sink and hands out a new row for each add.
class CRecordingSink : public CResourceEventorUI {
public:
    std::vector<std::string> Calls;
    bool Ready = true;
    void BeginUpdate(CResourceLibrary*) override { Calls.push_back("begin"); }
    void EndUpdate(CResourceLibrary*) override { Calls.push_back("end"); }
    // The entry holds the object's id at the time of the call and then the flag: id 5 with flag 1
    // gives "added 5 1".
    MyMem::TRefPtr<MyMem::IBaseUnknown> OnResourceAdded(CResourceLibrary*, CResourceObject* r,
                                                        int flag) override {
        Calls.push_back("added " + std::to_string(r->m_nObjectID) + " " + std::to_string(flag));
        return MyMem::TRefPtr<MyMem::IBaseUnknown>::Adopt(new CRow);
    }
    void OnResourceChanged(CResourceLibrary*, CResourceObject* r) override {
        Calls.push_back("changed " + std::to_string(r->m_nObjectID));
    }
    void OnResourceRemoved(CResourceLibrary*, CResourceObject* r) override {
        Calls.push_back("removed " + std::to_string(r->m_nObjectID));
    }
    // The question is logged too, so its place among the other calls can be checked; a test sets
    // Ready to false to refuse.
    bool IsReady(CResourceLibrary*) override {
        Calls.push_back("ready?");
        return Ready;
    }
};

// A cloud store in memory: cells hold bytes, nodes name cells.
class CFakeCloud : public qc::library::IResourceCloudClient {
public:
    std::map<std::int64_t, std::string> Cells;
    std::map<std::string, Node> Paths;
    std::vector<std::string> Uploads;
    // Uploads get 100, 101 and so on. Folders count up from 10 and the base folder is 1, so the
    // ids stay distinct for up to 90 folders.
    std::int64_t NextCell = 100;
    std::optional<Node> ResolveCloudPath(const std::string& path) override {
        auto it = Paths.find(path);
        return it == Paths.end() ? std::nullopt : std::optional(it->second);
    }
    bool HasCellNode(std::int64_t cell) override { return Cells.count(cell) != 0; }
    // An unknown cell fails before the target is written. The callback runs once, with the full
    // size as both amounts, and its answer of true turns the result into false.
    bool DownloadContent(std::int64_t cell, const std::string& target,
                         const qc::library::TransferProgress& progress) override {
        if (!Cells.count(cell))
            return false;
        qc::test::WriteFileBytes(target, Cells[cell]);
        return !progress || !progress(Cells[cell].size(), Cells[cell].size());
    }
    // A type that was never remembered gives 0, the same value FindFirstNode returns for an
    // unknown name.
    std::int64_t GetRememberedFolder(int type) override { return Remembered[type]; }
    void RememberFolder(int type, std::int64_t folder) override { Remembered[type] = folder; }
    std::int64_t GetBaseFolder() override { return 1; }
    // The parent folder is ignored, so a folder name stands for one folder in the whole store.
    std::int64_t FindFirstNode(std::int64_t, const std::string& name) override {
        return Folders.count(name) ? Folders[name] : 0;
    }
    // The id comes from the number of folders known so far: the first gets 10, the second 11.
    std::int64_t CreateCloudFolder(std::int64_t, const std::string& name) override {
        const std::int64_t id = 10 + std::int64_t(Folders.size());
        Folders[name] = id;
        return id;
    }
    std::string MakeFreeName(std::int64_t, const std::string& name) override { return name; }
    // Leaves a "link" entry only; no new cell is made, which sets it apart from the two uploads
    // below.
    bool CopyPhisCloudFile(std::int64_t cell, std::int64_t, const std::string& name) override {
        Uploads.push_back("link " + std::to_string(cell) + " " + name);
        return true;
    }
    // The content goes under NextCell, which is returned and then advanced. Paths is not touched,
    // so ResolveCloudPath finds an upload only after the test has added a node for it.
    std::optional<std::int64_t> UploadCloudStream(IStream* stream, std::int64_t folder,
                                                  const std::string& name,
                                                  const qc::library::TransferProgress&) override {
        std::string bytes(GetStreamSize(stream), '\0');
        ReadStreamBytes(stream, bytes.data(), bytes.size());
        Cells[NextCell] = bytes;
        Uploads.push_back("stream " + std::to_string(folder) + " " + name);
        return NextCell++;
    }
    std::optional<std::int64_t> UploadCloudFile(const std::string& path, std::int64_t folder,
                                                const std::string& name,
                                                const qc::library::TransferProgress&) override {
        Cells[NextCell] = qc::test::ReadFileBytes(path);
        Uploads.push_back("file " + std::to_string(folder) + " " + name);
        return NextCell++;
    }
    std::map<int, std::int64_t> Remembered;
    std::map<std::string, std::int64_t> Folders;
};

// A progress display that keeps its texts.
class CTestProgress : public qc::library::IResourceProgress {
public:
    std::vector<std::string> Texts;
    // Answers true so that code asking first does produce its texts; IsCancelled stays false, so
    // no work is broken off.
    bool WantsText() const override { return true; }
    void SetTextThrottled(const std::string& text) override { Texts.push_back(text); }
    bool IsCancelled() const override { return false; }
};

// Bytes that are the same for the same seed.
inline std::string RandomBytes(std::size_t size, unsigned seed) {
    // The C++ standard fixes the output of mt19937, so taking its low 8 bits directly gives the
    // same bytes with any standard library, which the standard distributions do not promise.
    std::mt19937 rng(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = char(rng() & 0xFF);
    return bytes;
}

inline std::string WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    // Folders that already exist are no error here, so several files can go into one folder.
    std::filesystem::create_directories(path.parent_path());
    qc::test::WriteFileBytes(path, bytes);
    return path.string();
}

// The data folder of the test: its own, under the test's home.
inline std::string UseTestDataFolder() {
    // The slash at the end is part of the returned text, so a file name can be appended directly.
    const std::string folder = (qc::test::TestRoot() / "appdata/").string();
    qc::library::SetAppDataFolder(folder);
    return folder;
}

inline timespec ModificationTime(const std::string& path) {
    // Zeroed first, so that a path stat cannot read gives time 0 instead of stray memory. The
    // result has a nanosecond field for comparing close writes.
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mtim;
}

} // namespace qc::libtest
