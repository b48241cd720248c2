/*
 * Keeps a tree of folders and files in a map keyed by index and turns it into a disc image along
 * one of two routes. The data route flattens the tree into a list of entries, parents before
 * children, which the qc_iso functions measure, write, burn or grow. In DVD-Video mode, measuring
 * and writing to a drive instead lay the tree out as real folders and symbolic links in a
 * temporary folder, which genisoimage then reads. Source contents are not held in the tree, so the
 * files must still exist when an image is measured or made.
 */
#include "platform/media/disc/DiscImage.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

#include "platform/media/disc/IsoGlue.h"

namespace media {

namespace {

// Seconds since 1970 as an OLE date.
double OleDate(std::int64_t seconds) {
    // 86400 seconds make a day, and 1970-01-01 is day 25569 of the OLE calendar: 0 gives 25569.0
    // and 86400 gives 25570.0.
    return double(seconds) / 86400.0 + 25569.0;
}

extern "C" char** environ;

// A tool started with an argument vector (never a shell); its standard output into out when
// given. cancel is asked every 100 ms and kills the tool when it answers true. The exit code, or
// -1 when it could not run or was killed.
int RunTool(const std::vector<std::string>& args, std::string* out,
            const std::function<bool()>& cancel = {}) {
    // These pointers reach into the strings of args, so args must stay alive and unchanged until
    // the spawn. The list ends with a null pointer, as exec requires, and args must hold at least
    // the tool's name.
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    // O_CLOEXEC keeps both pipe ends out of the started tool; only the copy made on descriptor 1
    // survives there.
    if (out && ::pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Reading from /dev/null gives the tool an immediate end of input, so it cannot sit waiting on
    // a terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (out)
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The write end must be closed here before reading: while this process holds it, read would
    // never report the end of the output.
    if (out)
        ::close(pipeFds[1]);
    // posix_spawnp returns the error number itself and does not report through errno.
    if (rc != 0) {
        if (out)
            ::close(pipeFds[0]);
        return -1;
    }
    if (out) {
        char buffer[4096];
        ssize_t n;
        // The output is drained to its end before waiting, because a tool that fills the pipe
        // would block and never exit. cancel is not asked during this loop; the callers pass
        // either out or cancel, not both.
        while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0)
                out->append(buffer, std::size_t(n));
        ::close(pipeFds[0]);
    }
    int status = 0;
    for (;;) {
        // With cancel, WNOHANG makes waitpid return 0 while the tool still runs, so the loop can
        // poll; without it the call blocks until the exit.
        const pid_t done = ::waitpid(pid, &status, cancel ? WNOHANG : 0);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            return -1;
        // After the kill a blocking wait collects the process, which would otherwise stay as a
        // zombie.
        if (cancel && cancel()) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        if (cancel)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // A tool ended by a signal has no exit code and counts as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A private folder (0700) that is removed with everything in it when the object goes; the links
// inside are removed, not followed.
struct StagingFolder {
    // Empty when the folder could not be made; Stage checks this before use, and the destructor
    // then removes nothing.
    std::string path;
    StagingFolder() {
        const char* tmp = std::getenv("TMPDIR");
        // An unset and an empty TMPDIR both fall back to /tmp. mkdtemp overwrites the six X in
        // place, so it needs a writable string.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qc-dvd-XXXXXX";
        if (::mkdtemp(pattern.data()))
            path = pattern;
    }
    ~StagingFolder() {
        if (!path.empty()) {
            // The error_code overload keeps a failed removal from throwing out of the destructor.
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    }
};

// A name must be exactly one path component, because paths are built by joining names with
// slashes: "a/b", ".." and "" are refused.
bool UsableName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos && name != "." && name != "..";
}

// Item 0 is in m_Items for the whole life of the object: RemoveItem refuses it and ClearItems only
// empties it. Every other item stands once in the children of its parent, so a change to the tree
// must update both the item's parent and that list.
class CDiscImage final : public IDiscImage {
public:
    // The parent -1 marks the root and ends the upward walk in MoveItem. The root's name serves as
    // the volume name.
    CDiscImage() { m_Items[0] = Item{-1, "New_disc", {}, true, 0, 0, false, {}}; }

    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IDiscImage);
        return Object::Query(iid);
    }

    Result SetMode(std::int32_t mode) override {
        // 6 and 7 are stored, but sizing and writing compare only with kDiscImageDvdVideo, so
        // these modes take the data route.
        if (mode != kDiscImageData && mode != kDiscImageDvdVideo && mode != 6 && mode != 7)
            return E_INVALIDARG;
        m_Mode = mode;
        return S_OK;
    }
    std::int32_t GetMode() const override { return m_Mode; }

    Result SetVolumeName(const std::string& name) override {
        // A NUL would cut the name short where it is passed on as a C string. Slashes and an empty
        // name are accepted here, unlike for items, since the root's name is not part of any path.
        if (name.find('\0') != std::string::npos)
            return E_INVALIDARG;
        m_Items[0].name = name;
        return S_OK;
    }

    Result GetItemProperty(std::int32_t property, std::int32_t index, Value* out) override {
        if (!out)
            return E_POINTER;
        const Item* item = Find(index);
        if (!item)
            return E_INVALIDARG;
        switch (property) {
        case 1:
            *out = Value(item->parent);
            return S_OK;
        // The backslash is added to the answer only; the stored name stays plain, so "Docs" is
        // reported as "Docs\" but renamed without it.
        case 2:
            *out = Value(item->folder ? item->name + "\\" : item->name);
            return S_OK;
        // Integer division drops the rest: 3000 bytes give 2 and 1023 give 0. A folder reports 0,
        // not the sum of its contents.
        case 3:
            *out = Value(std::int64_t(item->bytes / 1024));
            return S_OK;
        case 5:
            *out = Value(std::int32_t(item->folder ? 1 : 0));
            return S_OK;
        case 6:
            *out = Value(std::int32_t(item->imported ? 1 : 0));
            return S_OK;
        // Folders made by AddFolderItem carry the time 0 and so report 25569.0.
        case 7:
            *out = Value(OleDate(item->modified));
            return S_OK;
        default:
            return E_INVALIDARG;
        }
    }

    Result AddFolderItem(std::int32_t parent, const std::string& name, std::int32_t* out) override {
        if (!out)
            return E_POINTER;
        if (!IsFolder(parent) || !UsableName(name))
            return E_INVALIDARG;
        *out = Insert(parent, Item{parent, name, {}, true, 0, 0, false, {}});
        return S_OK;
    }

    Result AddFileItem(std::int32_t parent, const std::string& source, std::int32_t* out) override {
        if (!out)
            return E_POINTER;
        // Without a slash find_last_of gives npos, and adding 1 wraps to 0, so the whole string is
        // the name. A source ending in a slash yields an empty name, which UsableName refuses.
        const std::string name = source.substr(source.find_last_of('/') + 1);
        if (!IsFolder(parent) || !UsableName(name))
            return E_INVALIDARG;
        struct stat st {};
        // stat follows links, so a link to a regular file is accepted. Size and time are taken
        // once, here, and are not refreshed if the source changes later.
        if (::stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return E_FAIL;
        *out = Insert(parent, Item{parent,
                                   name,
                                   source,
                                   false,
                                   std::int64_t(st.st_size),
                                   std::int64_t(st.st_mtime),
                                   false,
                                   {}});
        return S_OK;
    }

    Result AddImportedItem(std::int32_t parent, const std::string& name, bool folder,
                           std::int64_t bytes, std::int64_t modified, std::int32_t* out) override {
        if (!out)
            return E_POINTER;
        // Negative sizes are refused for folders too, though a folder's size is then stored as 0.
        // An imported item has no source path.
        if (!IsFolder(parent) || !UsableName(name) || bytes < 0)
            return E_INVALIDARG;
        *out =
            Insert(parent, Item{parent, name, {}, folder, folder ? 0 : bytes, modified, true, {}});
        return S_OK;
    }

    Result RenameItem(std::int32_t index, const std::string& name) override {
        Item* item = Find(index);
        if (!item || !UsableName(name))
            return E_INVALIDARG;
        // Only the name on the disc changes; the source path of a file item stays as it was.
        item->name = name;
        return S_OK;
    }

    Result MoveItem(std::int32_t index, std::int32_t parent) override {
        Item* item = Find(index);
        if (!item || index == 0 || !IsFolder(parent))
            return E_INVALIDARG;
        // Climbs from the new parent to the root and refuses if it meets the item. With item 2
        // inside item 1, moving 1 under 2 visits 2, then 1, and stops. Without this the branch
        // would form a ring cut off from the root.
        for (std::int32_t at = parent; at != -1; at = m_Items[at].parent)
            if (at == index)
                return E_INVALIDARG;
        // Unlink finds the old list through the item's parent, so it must run before parent
        // changes. The item pointer stays valid because map nodes do not move. A move within the
        // same folder puts the item last.
        Unlink(index);
        item->parent = parent;
        m_Items[parent].children.push_back(index);
        return S_OK;
    }

    Result RemoveItem(std::int32_t index) override {
        if (index == 0 || !Find(index))
            return E_INVALIDARG;
        // Unlink reads the item's parent from the map, so it has to come before Erase.
        Unlink(index);
        Erase(index);
        return S_OK;
    }

    Result ClearItems() override {
        const std::vector<std::int32_t> children = m_Items[0].children;
        for (const std::int32_t child : children)
            Erase(child);
        // Erase leaves the parent's list alone, so the root's list is emptied here. m_Next is
        // kept, and later items continue the numbering.
        m_Items[0].children.clear();
        return S_OK;
    }

    Result GetFirstChild(std::int32_t parent, std::int32_t* out) override {
        if (!out)
            return E_POINTER;
        const Item* item = Find(parent);
        if (!item)
            return E_INVALIDARG;
        *out = item->children.empty() ? -1 : item->children.front();
        return S_OK;
    }

    Result GetNextSibling(std::int32_t index, std::int32_t* out) override {
        if (!out)
            return E_POINTER;
        const Item* item = Find(index);
        if (!item || index == 0)
            return E_INVALIDARG;
        // Siblings stand in the order they were added or moved in. The root was refused above
        // because it has no list to be found in.
        const auto& siblings = m_Items[item->parent].children;
        const auto at = std::find(siblings.begin(), siblings.end(), index);
        *out = at + 1 < siblings.end() ? *(at + 1) : -1;
        return S_OK;
    }

    Result DropImported() override {
        // Collects first and erases afterwards, since erasing during the walk would invalidate the
        // iterator. Only imported items whose parent is not imported are taken; Erase removes the
        // rest below them, including new items placed in an imported folder.
        std::vector<std::int32_t> imported;
        for (const auto& [index, item] : m_Items)
            if (item.imported && !(Find(item.parent) && m_Items[item.parent].imported))
                imported.push_back(index);
        // An item collected here can lie below another one, with a new folder between them, and
        // may already be gone, so each index is looked up again.
        for (const std::int32_t index : imported)
            if (Find(index)) {
                Unlink(index);
                Erase(index);
            }
        return S_OK;
    }

    Result GetSizeInBlocks(std::int64_t* blocks) override {
        if (!blocks)
            return E_POINTER;
        if (m_Mode == kDiscImageDvdVideo) {
            StagingFolder stage;
            if (!Stage(stage))
                return E_FAIL;
            std::string out;
            // With -print-size the tool prints the block count instead of making an image; atoll
            // reads that number and ignores the line end.
            if (RunTool(DvdArguments(stage.path, {"-print-size"}), &out) != 0) {
                m_LastError = "genisoimage cannot measure the DVD-Video image";
                return E_FAIL;
            }
            *blocks = std::atoll(out.c_str());
            return S_OK;
        }
        // The entries borrow their strings from m_Items, so the tree must not change before the
        // call returns.
        std::vector<qc_iso_entry> entries = Entries();
        char error[512] = {};
        long long measured = 0;
        if (qc_iso_measure(entries.data(), int(entries.size()), m_Items[0].name.c_str(), &measured,
                           error, int(sizeof error)) < 0) {
            m_LastError = error;
            return E_FAIL;
        }
        *blocks = measured;
        return S_OK;
    }

    Result WriteIsoFile(const std::string& path) override {
        // The mode is not consulted, so this takes the data route in every mode. Without a paths
        // list, new items inside imported folders are left out.
        std::vector<qc_iso_entry> entries = Entries();
        char error[512] = {};
        if (qc_iso_write(entries.data(), int(entries.size()), m_Items[0].name.c_str(), path.c_str(),
                         error, int(sizeof error)) < 0) {
            m_LastError = error;
            return E_FAIL;
        }
        return S_OK;
    }

    Result WriteToDrive(const std::string& address, std::int32_t speed, bool close,
                        const std::function<bool(std::int32_t, std::int64_t)>& progress) override {
        // speed and close have no part in the DVD-Video route.
        if (m_Mode == kDiscImageDvdVideo)
            return WriteDvdVideo(address, progress);
        std::vector<qc_iso_entry> entries = Entries();
        char error[512] = {};
        // Only a lambda without captures converts to a C function pointer, so progress travels
        // through the user pointer. call lives on this stack frame and covers the whole burn.
        struct Call {
            const std::function<bool(std::int32_t, std::int64_t)>* progress;
        } call{&progress};
        const qc_burn_progress trampoline = [](void* user, int state, long long blocks) -> int {
            const auto* c = static_cast<Call*>(user);
            // An empty progress is tested first, as calling it would throw; it then counts as "go
            // on".
            return *c->progress && (*c->progress)(state, blocks) ? 1 : 0;
        };
        // A continued disc grows by a session; otherwise a new image.
        std::vector<std::string> paths;
        // Growing needs the entries built again with paths, so that new items inside imported
        // folders are included. speed is passed only when a new image is burned.
        const bool grow = HasImported();
        if (grow)
            entries = Entries(&paths);
        const int rc =
            grow ? qc_iso_grow(entries.data(), int(entries.size()), m_Items[0].name.c_str(),
                               address.c_str(), close ? 1 : 0, trampoline, &call, error,
                               int(sizeof error))
                 : qc_iso_burn(entries.data(), int(entries.size()), m_Items[0].name.c_str(),
                               address.c_str(), speed, close ? 1 : 0, trampoline, &call, error,
                               int(sizeof error));
        if (rc == 1)
            return S_FALSE;
        if (rc < 0) {
            m_LastError = error;
            return E_FAIL;
        }
        return S_OK;
    }

    std::string GetLastError() const override { return m_LastError; }

private:
    // The DVD-Video image: libisofs writes no UDF, so genisoimage makes it from a staging folder of
    // links to the sources. Image files only.
    Result WriteDvdVideo(const std::string& address,
                         const std::function<bool(std::int32_t, std::int64_t)>& progress) {
        if (address.rfind("stdio:", 0) != 0) {
            m_LastError = "DVD-Video is written to image files only";
            return E_FAIL;
        }
        // 6 is the length of "stdio:", so "stdio:/tmp/a.iso" becomes "/tmp/a.iso".
        const std::string path = address.substr(6);
        StagingFolder stage;
        if (!Stage(stage))
            return E_FAIL;
        // A cancel at this point ends the job before the tool has started.
        if (progress && progress(9, 0))
            return S_FALSE;
        bool cancelled = false;
        // RunTool calls this about every 100 ms. The output file's size stands in for progress:
        // 4,096,000 bytes count as 2000 blocks, and a file not there yet as 0.
        const int rc = RunTool(DvdArguments(stage.path, {"-o", path}), nullptr, [&] {
            struct stat st {};
            const std::int64_t written = ::stat(path.c_str(), &st) == 0 ? st.st_size / 2048 : 0;
            cancelled = cancelled || (progress && progress(11, written));
            return cancelled;
        });
        // RunTool returns -1 both for a killed tool and for a failure, so the flag has to be
        // checked before rc.
        if (cancelled)
            return S_FALSE;
        if (rc != 0) {
            m_LastError = "genisoimage cannot make the DVD-Video image";
            return E_FAIL;
        }
        // The image is complete by now, so the answer is ignored.
        if (progress)
            progress(13, 0);
        return S_OK;
    }
    std::vector<std::string> DvdArguments(const std::string& stage,
                                          std::vector<std::string> extra) const {
        // -f makes genisoimage follow symbolic links, which the staged files are. Each element is
        // one argument, so spaces in the volume name need no quoting.
        std::vector<std::string> args{"genisoimage", "-dvd-video",      "-udf", "-f", "-quiet",
                                      "-V",          m_Items.at(0).name};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back("--");
        args.push_back(stage + "/");
        return args;
    }
    // The tree as folders and links in the staging folder. Names are plain (no separators, no
    // "." or ".."), so nothing lands outside it.
    bool Stage(const StagingFolder& stage) {
        if (stage.path.empty()) {
            m_LastError = "no staging folder";
            return false;
        }
        // The lambda calls itself for subfolders, which needs a named std::function captured by
        // reference.
        const std::function<bool(std::int32_t, const std::string&)> put =
            [&](std::int32_t parent, const std::string& folder) {
                for (const std::int32_t child : m_Items.at(parent).children) {
                    const Item& item = m_Items.at(child);
                    // Skipping an imported folder also skips everything below it.
                    if (item.imported || !UsableName(item.name))
                        continue;
                    const std::string at = folder + "/" + item.name;
                    if (item.folder) {
                        // The folder is made before its contents. mkdir and symlink both fail on
                        // an existing name, so two siblings with the same name stop the staging.
                        if (::mkdir(at.c_str(), 0700) != 0 || !put(child, at))
                            return false;
                    } else if (::symlink(item.source.c_str(), at.c_str()) != 0) {
                        return false;
                    }
                }
                return true;
            };
        if (!put(0, stage.path)) {
            m_LastError = "the DVD-Video staging failed";
            return false;
        }
        return true;
    }

    // source is empty for folders and imported items, bytes is 0 for folders, and modified counts
    // seconds since 1970. children holds indexes into m_Items, in disc order.
    struct Item {
        std::int32_t parent;
        std::string name;
        std::string source;
        bool folder;
        std::int64_t bytes;
        std::int64_t modified;
        bool imported;
        std::vector<std::int32_t> children;
    };

    Item* Find(std::int32_t index) {
        const auto at = m_Items.find(index);
        return at == m_Items.end() ? nullptr : &at->second;
    }
    bool IsFolder(std::int32_t index) {
        const Item* item = Find(index);
        return item && item->folder;
    }
    // The parent is not checked here: operator[] would create a missing one, so callers test it
    // with IsFolder first.
    std::int32_t Insert(std::int32_t parent, Item item) {
        const std::int32_t index = m_Next++;
        m_Items[index] = std::move(item);
        m_Items[parent].children.push_back(index);
        return index;
    }
    // Takes the item out of its parent's list but leaves it in the map. It must not be given the
    // root, whose parent -1 is no item.
    void Unlink(std::int32_t index) {
        auto& siblings = m_Items[m_Items[index].parent].children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), index), siblings.end());
    }
    // Removes the whole branch from the map. The parent's list keeps the index, so the caller has
    // to unlink or clear it.
    void Erase(std::int32_t index) {
        const std::vector<std::int32_t> children = m_Items[index].children;
        for (const std::int32_t child : children)
            Erase(child);
        m_Items.erase(index);
    }
    // The tree below the root, parents first, without imported items. An item inside an imported
    // folder names that folder by its path (kept in paths, which must outlive the entries).
    std::vector<qc_iso_entry> Entries(std::vector<std::string>* paths = nullptr) const {
        std::vector<qc_iso_entry> entries;
        // The second number is -1 for items directly under the root and -2 for items inside an
        // imported folder. Children are pushed in reverse so that the first one is popped first
        // and the order of the tree is kept.
        std::vector<std::pair<std::int32_t, int>> stack; // item, index of its parent's entry
        const auto& rootChildren = m_Items.at(0).children;
        for (auto it = rootChildren.rbegin(); it != rootChildren.rend(); ++it)
            stack.emplace_back(*it, -1);
        // Entries keep pointers into these strings, and a growing vector would move them. At most
        // one path is added per item, so this capacity is enough.
        if (paths)
            paths->reserve(m_Items.size());
        while (!stack.empty()) {
            const auto [index, parentEntry] = stack.back();
            stack.pop_back();
            const Item& item = m_Items.at(index);
            // Imported items get no entry. When paths are wanted, the children of an imported
            // folder are still visited, because new items may lie among them.
            if (item.imported) {
                if (paths && item.folder)
                    for (auto it = item.children.rbegin(); it != item.children.rend(); ++it)
                        stack.emplace_back(*it, -2);
                continue;
            }
            qc_iso_entry e{parentEntry, item.folder ? 1 : 0, item.name.c_str(),
                           item.folder ? nullptr : item.source.c_str(), nullptr};
            // A new file in the imported folder "Old" gets the parent number -2 and the parent
            // path "/Old".
            if (parentEntry == -2 && paths) {
                paths->push_back(PathOf(item.parent));
                e.parent_path = paths->back().c_str();
            }
            entries.push_back(e);
            const int entry = int(entries.size()) - 1;
            for (auto it = item.children.rbegin(); it != item.children.rend(); ++it)
                stack.emplace_back(*it, entry);
        }
        return entries;
    }
    // Climbs to the root, putting each name in front, as in "/Docs/Sub". The root's own name is
    // left out, and index 0 gives "/".
    std::string PathOf(std::int32_t index) const {
        std::string path;
        for (std::int32_t at = index; at > 0; at = m_Items.at(at).parent)
            path = "/" + m_Items.at(at).name + path;
        return path.empty() ? "/" : path;
    }
    bool HasImported() const {
        for (const auto& [index, item] : m_Items)
            if (item.imported)
                return true;
        return false;
    }

    std::map<std::int32_t, Item> m_Items;
    // Only ever counts up, so the index of a removed item stays unknown instead of naming a newer
    // one.
    std::int32_t m_Next = 1;
    std::int32_t m_Mode = kDiscImageData;
    // Not cleared on success, so it is meaningful only right after a measure or write returned
    // E_FAIL.
    std::string m_LastError;
};

} // namespace

Ref<IDiscImage> CreateDiscImage() {
    return Ref<IDiscImage>::Adopt(new CDiscImage);
}

} // namespace media
