// qcdisc: the disc layer from the command line, for scripted checks.
//   qcdisc drives                    the drives, the image recorder last
//   qcdisc info [INDEX]              the disc in a drive (default 0)
//   qcdisc write --image X.iso TREE  writes the folder TREE's content as an ISO file through the
//                                    image recorder; prints the blocks
//   qcdisc import X.iso              lists the tree of an ISO file's last session
#include <dirent.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>

#include "ToolArgs.h"
#include "ToolFiles.h"
#include "platform/media/disc/DiscIO.h"
#include "platform/media/disc/DiscImage.h"

namespace {

using namespace media;

// Lists disc drives, shows the disc in one, writes a folder tree to an ISO file, and lists an ISO
// file's tree. The disc layer answers through events, so drives, info and write each open a
// Session, start a request on its IDiscIO and block in the Waiter until the matching event kind
// arrives. The Waiter has one slot for the latest event, shared under a mutex between Invoke and
// Wait, so each request is followed by its own Wait before the next is started. Import works on a
// disc image directly and needs no Session. Each command returns the exit status.
class Waiter final : public IEventSink {
public:
    Result Invoke(std::int32_t id, std::span<Value> args, std::span<const bool>) override {
        if (id != kDiscDispatchEvent || args.size() < 2)
            return S_OK;
        std::lock_guard l(m_Lock);
        // An event whose first argument is no integer is stored as -1, the same value that marks
        // the slot as empty.
        m_Kind = std::int32_t(args[0].AsInt64().value_or(-1));
        m_Code = std::int32_t(args[1].AsInt64().value_or(0));
        ++m_Count;
        m_Changed.notify_all();
        return S_OK;
    }
    std::int32_t Wait(std::int32_t kind) {
        std::unique_lock l(m_Lock);
        // The predicate is tested before sleeping, so an event that came between the request and
        // this call is still seen. There is no timeout: the call returns only once the kind
        // arrives.
        m_Changed.wait(l, [&] { return m_Kind == kind; });
        // Empties the slot, so the next Wait for the same kind, as in the loop of Drives, needs a
        // new event instead of returning on the old one.
        m_Kind = -1;
        return m_Code;
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::int32_t m_Kind = -1, m_Code = 0;
    int m_Count = 0;
};

struct Session {
    Ref<IDiscIO> io = CreateDiscIO();
    Ref<Waiter> waiter = MakeRef<Waiter>();
    std::uint32_t cookie = 0;
    Session() {
        // The sink is attached before DetectDrives, so the drives event cannot be missed; once the
        // constructor returns, the drives can be counted and selected.
        io->Advise(IID_IDiscIOEvents, waiter.Get(), &cookie);
        io->DetectDrives();
        waiter->Wait(kDiscEventDrives);
    }
    std::string Str(int p) {
        std::string s;
        io->GetDriveString(p, &s);
        return s;
    }
    std::int32_t Prop(int p) {
        // Stays 0 when the call stores nothing, as its result is not checked; Str gives an empty
        // string in the same case.
        std::int32_t v = 0;
        io->GetDiscProperty(p, &v);
        return v;
    }
};

int Drives() {
    Session s;
    std::int32_t count = 0;
    s.io->GetDriveCount(&count);
    for (std::int32_t i = 0; i < count; ++i) {
        s.io->SelectDrive(i);
        s.waiter->Wait(kDiscEventInfo);
        const std::string path = s.Str(4);
        // A drive with an empty path string is printed as the image recorder.
        std::printf("%d\t%s\t%s %s %s\n", int(i), path.empty() ? "Image Recorder" : path.c_str(),
                    s.Str(6).c_str(), s.Str(5).c_str(), s.Str(7).c_str());
    }
    return 0;
}

int Info(int index) {
    Session s;
    // A refused index has to leave here, before the Wait, which would otherwise block for an event
    // of a selection that was not made.
    if (s.io->SelectDrive(index) != S_OK) {
        std::fprintf(stderr, "qcdisc: no drive %d\n", index);
        return 2;
    }
    s.waiter->Wait(kDiscEventInfo);
    std::int32_t sessions = 0, speeds = 0;
    s.io->GetSessionCount(&sessions);
    s.io->GetSpeedCount(&speeds);
    std::printf("media %d\nstate %d\ncapacity %d\nused %d\nsessions %d\nspeeds", int(s.Prop(8)),
                int(s.Prop(9)), int(s.Prop(12)), int(s.Prop(13)), int(sessions));
    for (std::int32_t i = 0; i < speeds; ++i) {
        std::int32_t v = 0;
        // GetSpeed takes no index and reads the selected speed, so each one is selected first.
        s.io->SelectSpeed(i);
        s.io->GetSpeed(&v);
        std::printf(" %d", int(v));
    }
    std::printf("\n");
    return 0;
}

// The folder's entries into the image under parent (links to folders are not followed).
bool AddTree(IDiscImage& image, std::int32_t parent, const std::string& folder, int depth) {
    // The tree's root is depth 0. A folder at depth 65 is still added as an item, but its content
    // is left out without counting as a failure.
    if (depth > 64)
        return true;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    bool ok = true;
    while (dirent* e = ::readdir(dir)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, ".."))
            continue;
        const std::string path = folder + "/" + e->d_name;
        struct stat st {};
        // lstat describes a link itself, so links to files are passed over too, as are devices and
        // FIFOs. An entry that cannot be examined is skipped and leaves ok as it is.
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        std::int32_t item = -1;
        if (S_ISDIR(st.st_mode)) {
            // ok stands last so that the calls still run after an earlier failure: the remaining
            // entries are added, yet one failure keeps the result false.
            ok = image.AddFolderItem(parent, e->d_name, &item) == S_OK &&
                 AddTree(image, item, path, depth + 1) && ok;
        } else if (S_ISREG(st.st_mode)) {
            ok = image.AddFileItem(parent, path, &item) == S_OK && ok;
        }
    }
    ::closedir(dir);
    return ok;
}

std::string Absolute(const std::string& path) {
    char resolved[PATH_MAX];
    // realpath fails for a path that does not exist; the path then comes back unchanged.
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

int Write(const std::string& isoPath, const std::string& treePath, const std::string& volume) {
    const std::string tree = Absolute(treePath);
    std::string iso = isoPath;
    // Only the folder part is resolved, since the ISO file itself may not exist yet. "out/x.iso"
    // splits at 3 into "out", made absolute, and "x.iso"; a bare "x.iso" is placed in the resolved
    // ".".
    if (!iso.empty() && iso[0] != '/') {
        const std::size_t slash = iso.find_last_of('/');
        iso = Absolute(slash == std::string::npos ? "." : iso.substr(0, slash)) + "/" +
              iso.substr(slash == std::string::npos ? 0 : slash + 1);
    }
    // A device, FIFO or folder is refused before the image is made, naming the path.
    if (std::string error; !qctools::CanWriteOutputFile(isoPath, error)) {
        std::fprintf(stderr, "qcdisc: %s\n", error.c_str());
        return 1;
    }
    Session s;
    Ref<IDiscImage> image = CreateDiscImage();
    if (!volume.empty())
        image->SetVolumeName(volume);
    if (!AddTree(*image, 0, tree, 0)) {
        std::fprintf(stderr, "qcdisc: cannot read %s\n", tree.c_str());
        return 1;
    }
    std::int32_t count = 0;
    s.io->GetDriveCount(&count);
    // The image recorder is the last drive, hence count - 1.
    s.io->SelectDrive(count - 1);
    s.waiter->Wait(kDiscEventInfo);
    // The image and the output path are both set before WriteImage starts; the outcome is the code
    // carried by the done event.
    s.io->AttachImage(image.Get());
    s.io->SetImageFile(iso);
    s.io->WriteImage(0);
    const std::int32_t code = s.waiter->Wait(kDiscEventDone);
    if (code != kDiscOk) {
        std::fprintf(stderr, "qcdisc: the write failed (%d): %s\n", int(code),
                     s.io->GetLastError().c_str());
        return 1;
    }
    std::int64_t blocks = 0;
    image->GetSizeInBlocks(&blocks);
    std::printf("%lld\n", static_cast<long long>(blocks));
    return 0;
}

int Import(const std::string& iso) {
    Ref<IDiscImage> image = CreateDiscImage();
    const Result r = ImportIsoSession(*image, Absolute(iso));
    if (r != S_OK) {
        std::fprintf(stderr, "qcdisc: %s\n", image->GetLastError().c_str());
        return 1;
    }
    // A std::function rather than auto, because the lambda calls itself by name through the
    // reference capture.
    const std::function<void(std::int32_t, const std::string&)> list =
        [&](std::int32_t parent, const std::string& prefix) {
            std::int32_t child = -1;
            image->GetFirstChild(parent, &child);
            for (; child != -1; image->GetNextSibling(child, &child)) {
                Value name, size, folder;
                image->GetItemProperty(2, child, &name);
                image->GetItemProperty(3, child, &size);
                image->GetItemProperty(5, child, &folder);
                std::string n = name.AsString().value_or("");
                const bool isFolder = folder.AsInt64().value_or(0) == 1;
                // The last character of a folder's name is dropped and printf puts a slash back: a
                // name "A/" at the root prints as "/A/", and its children get the prefix "/A".
                if (isFolder && !n.empty())
                    n.pop_back();
                std::printf("%s/%s%s\n", prefix.c_str(), n.c_str(), isFolder ? "/" : "");
                if (isFolder)
                    list(child, prefix + "/" + n);
            }
        };
    list(0, "");
    return 0;
}

const char kUsage[] = "usage: qcdisc drives | info [INDEX] | write --image X.iso [--volume NAME] "
                      "TREE | import X.iso\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return qctools::kExitUsage;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage();
    if (argc == 2 && qctools::IsHelp(argv[1]))
        return qctools::PrintHelp(kUsage);
    const std::string verb = argv[1];
    if (verb == "drives")
        return Drives();
    // atoi gives 0 for text that is no number, which selects drive 0.
    if (verb == "info")
        return Info(argc > 2 ? std::atoi(argv[2]) : 0);
    if (verb == "write") {
        std::string iso, volume, tree;
        // Options and TREE may come in any order; of several plain words the last is taken as
        // TREE.
        for (int i = 2; i < argc; ++i) {
            const std::string a = argv[i];
            if (a == "--image" && i + 1 < argc)
                iso = argv[++i];
            else if (a == "--volume" && i + 1 < argc)
                volume = argv[++i];
            else
                tree = a;
        }
        if (iso.empty() || tree.empty())
            return Usage();
        return Write(iso, tree, volume);
    }
    if (verb == "import" && argc > 2)
        return Import(argv[2]);
    return Usage();
}
