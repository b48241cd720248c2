/*
 * Keeps a list of ".t7" model files with their MD5 digests and imports new ones by moving them
 * into the models folder. LoadModelCatalogue joins the stored list with a scan that hashes
 * unlisted files, and GetStyleModels installs the result on first use. ImportStyleModels hashes
 * each chosen file, has MoveFileChecked bring it in, then updates the records and saves them. Two
 * locks are involved: g_Lock for the installed pointers and the folder, and StyleModelsLock for
 * the import's work on the records. The import takes the second first, so g_Lock must not be held
 * when asking for StyleModelsLock.
 */
#include "effects/ai/StyleModels.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

#include <pugixml.hpp>

#include "base/digest/Hashes.h"
#include "base/fsutil/CatalogueFiles.h"
#include "base/fsutil/ShellFolders.h"
#include "platform/win/Log.h"
#include "platform/win/SaveFile.h"
#include "platform/win/Text.h"

namespace fs = std::filesystem;

namespace qc::effects::ai {

const char* const kStyleModelFilter = "models (*.t7)|*.t7||";

namespace {

constexpr std::uintmax_t kMaxCatalogueBytes = std::uintmax_t(16) << 20;

class CMemoryCatalogue : public IStyleModelCatalogue {
public:
    explicit CMemoryCatalogue(std::vector<StyleModelRecord> records = {})
        : m_Records(std::move(records)) {}
    std::vector<StyleModelRecord>& Records() override { return m_Records; }

private:
    std::vector<StyleModelRecord> m_Records;
};

// Not recursive: ModelsFolder, GetStyleModels and the setters lock it themselves, so none of them
// may be called while it is held.
std::mutex g_Lock;
std::shared_ptr<IStyleModelCatalogue> g_Catalogue;
std::shared_ptr<IAiFileChooser> g_Chooser;
void (*g_Imported)() = nullptr;

// Ignores case, for digests, extensions and file names alike.
bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

bool IsRegularFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// A path without "/" is returned whole; one that ends in "/" gives an empty name.
std::string NameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// Both callers hold g_Lock while they use the reference.
static std::string& ModelsFolderOverride() {
    static std::string folder;
    return folder;
}

// File names are appended directly, so the folder must end in "/". An empty one brings back the
// default. A catalogue already installed is not read again; InitStyleModels does that.
void SetModelsFolder(std::string folder) {
    std::lock_guard lock(g_Lock);
    ModelsFolderOverride() = std::move(folder);
}

std::string ModelsFolder() {
    {
        std::lock_guard lock(g_Lock);
        if (!ModelsFolderOverride().empty())
            return ModelsFolderOverride();
    }
    const std::string data = qc::fsutil::GetUserDataFolder();
    return data.empty() ? std::string() : data + "Templates/Models/";
}

IStyleModelCatalogue& GetStyleModels() {
    {
        std::lock_guard lock(g_Lock);
        if (g_Catalogue)
            return *g_Catalogue;
    }
    // Read without g_Lock, because ModelsFolder takes it and would otherwise block on its own
    // thread. Two threads may both read here; the second check keeps the first catalogue
    // installed, so references already handed out are not cut off.
    auto read = std::make_shared<CMemoryCatalogue>(LoadModelCatalogue(ModelsFolder()));
    std::lock_guard lock(g_Lock);
    if (!g_Catalogue)
        g_Catalogue = std::move(read);
    return *g_Catalogue;
}

// Recursive, so a thread that already holds it can still call ImportStyleModels.
std::recursive_mutex& StyleModelsLock() {
    static std::recursive_mutex lock;
    return lock;
}

void SetStyleModels(std::shared_ptr<IStyleModelCatalogue> catalogue) {
    std::lock_guard lock(g_Lock);
    g_Catalogue = std::move(catalogue);
}

void SetAiFileChooser(std::shared_ptr<IAiFileChooser> chooser) {
    std::lock_guard lock(g_Lock);
    g_Chooser = std::move(chooser);
}

std::optional<std::vector<std::string>> ChooseAiFiles(const std::string& filter,
                                                      std::uint32_t flags) {
    std::shared_ptr<IAiFileChooser> chooser;
    {
        std::lock_guard lock(g_Lock);
        chooser = g_Chooser;
    }
    // No chooser gives the same result as a cancelled dialog.
    return chooser ? chooser->ChooseFiles(filter, flags) : std::nullopt;
}

void SetStyleModelsImportedHook(void (*hook)()) {
    g_Imported = hook;
}

// Only the last extension goes: "wave.t7" becomes "Wave", "a.b.t7" becomes "A.b", and ".t7"
// becomes empty. The cast is needed because toupper is undefined for negative char values.
std::string ModelItemText(const std::string& fileName) {
    std::string text = fileName;
    if (const auto dot = text.find_last_of('.'); dot != std::string::npos)
        text.erase(dot);
    if (!text.empty())
        text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

// Returns the index of the first match, or -1.
int FindModelByMD5(const std::vector<StyleModelRecord>& records, const std::string& md5) {
    for (std::size_t i = 0; i < records.size(); ++i)
        if (SameText(records[i].md5, md5))
            return int(i);
    return -1;
}

std::vector<StyleModelRecord> LoadModelCatalogue(const std::string& folder) {
    std::vector<StyleModelRecord> records;
    if (folder.empty())
        return records;
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::string catalogue = folder + "models.xml";
    // A failed file_size returns the largest value of its type, so it is rejected along with a
    // catalogue above 16 MiB.
    if (IsRegularFile(catalogue) && fs::file_size(catalogue, ec) <= kMaxCatalogueBytes) {
        pugi::xml_document document;
        if (document.load_file(catalogue.c_str())) {
            // Matches an element of whatever name and depth that has both attributes, whose names
            // are case-sensitive.
            for (pugi::xpath_node hit : document.select_nodes("//*[@MD5 and @fname]")) {
                const pugi::xml_node node = hit.node();
                const std::string md5 = node.attribute("MD5").value();
                const std::string name = node.attribute("fname").value();
                if (md5.empty() || name.empty())
                    continue;
                // Stored names are taken only as plain names inside the folder.
                if (!qc::fsutil::IsPlainFileName(name)) {
                    QC_LOG_ERROR("Model catalogue entry refused: %s", name.c_str());
                    continue;
                }
                // The stored digest is kept without hashing the file again, so start-up hashes
                // only files the catalogue does not list. Entries whose file has gone are left
                // out.
                if (IsRegularFile(folder + name))
                    records.push_back({md5, name});
            }
        }
    }
    bool added = false;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const std::string path = entry.path().string();
        if (!SameText(entry.path().extension().string(), ".t7") || !IsRegularFile(path))
            continue;
        const std::string name = NameOf(path);
        // Case is ignored, so "Wave.T7" on disk is not added beside a stored "wave.t7".
        if (std::any_of(records.begin(), records.end(),
                        [&](const StyleModelRecord& r) { return SameText(r.fileName, name); }))
            continue;
        // The lower-case name when it names this file (a case-insensitive file system), else the
        // file's own name.
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        records.push_back({qc::hashes::GetFileMD5(path, true),
                           fs::equivalent(folder + lower, path, ec) ? lower : name});
        added = true;
    }
    if (added) {
        // The save reorders the list it gets. Working on a copy leaves the returned records in
        // reading order, catalogue entries first and scanned files after them.
        std::vector<StyleModelRecord> copy = records;
        (void)SaveModelCatalogue(copy, catalogue);
    }
    return records;
}

bool SaveModelCatalogue(std::vector<StyleModelRecord>& records, const std::string& path) {
    std::vector<StyleModelRecord> unique;
    for (StyleModelRecord& r : records)
        if (std::none_of(unique.begin(), unique.end(), [&](const StyleModelRecord& u) {
                // Exact comparison, unlike the lookups: one file name with two different digests
                // stays as two entries.
                return u.md5 == r.md5 && u.fileName == r.fileName;
            }))
            unique.push_back(std::move(r));
    std::stable_sort(unique.begin(), unique.end(),
                     [](const StyleModelRecord& a, const StyleModelRecord& b) {
                         return a.fileName < b.fileName;
                     });
    records = std::move(unique);
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<List>\r\n";
    for (const StyleModelRecord& r : records) {
        // Such a record stays in the list in memory but is not written, as the next load would
        // refuse it anyway.
        if (!qc::fsutil::IsPlainFileName(r.fileName))
            continue;
        text += "\t<description MD5=\"" + qc::text::EscapeXml(r.md5) + "\" fname=\"" +
                qc::text::EscapeXml(r.fileName) + "\"/>\r\n";
    }
    text += "</List>";
    return qc::fsutil::ReplaceFileThroughNew(path, text);
}

// Replaces the installed catalogue; the old one and its records are destroyed unless somebody else
// still owns them.
void InitStyleModels() {
    SetStyleModels(std::make_shared<CMemoryCatalogue>(LoadModelCatalogue(ModelsFolder())));
}

// The md5 is the digest the caller took of the source. On false the source is still in place. The
// rename needs no digest check because it moves the file itself, not a copy of its bytes.
bool MoveFileChecked(const std::string& from, const std::string& to, const std::string& md5) {
    // The destination is written as every named file is: a folder, FIFO or device of its name is
    // refused and left, a link is followed and the file it names replaced in its own folder.
    qc::fsutil::SaveTarget target;
    if (const qc::fsutil::FileResult resolved = qc::fsutil::ResolveSaveTarget(to, target);
        !resolved) {
        QC_LOG_WARNING("%s", resolved.message.c_str());
        return false;
    }
    // A new file on the same file system is one rename, which never replaces a file that
    // appeared meanwhile.
    if (!target.exists &&
        ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.file.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Else a copy through the program's save, checked before it replaces anything (the replaced
    // file keeps its mode, owner and group) and before the source goes.
    qc::fsutil::CSaveFile save;
    if (const qc::fsutil::FileResult opened = save.Open(to); !opened) {
        QC_LOG_WARNING("%s", opened.message.c_str());
        return false;
    }
    if (const qc::fsutil::FileResult copied = qc::fsutil::CopyFileInto(from, save.Fd()); !copied) {
        QC_LOG_WARNING("%s", copied.message.c_str());
        return false; // the save's temporary file goes with it
    }
    // Hashes what was written to the temporary file, so a bad copy, or a source changed since the
    // caller hashed it, ends here before the destination is touched.
    if (!SameText(qc::hashes::GetFileMD5(save.TemporaryPath(), true), md5))
        return false;
    if (const qc::fsutil::FileResult committed = save.Commit(); !committed) {
        QC_LOG_WARNING("%s", committed.message.c_str());
        return false;
    }
    (void)::unlink(from.c_str());
    // A source that could not be removed still counts as success, since the model is already in
    // place.
    return true;
}

bool ImportStyleModels(bool notify, std::string* md5Out) {
    // Cleared first, so each false return leaves it empty.
    if (md5Out)
        md5Out->clear();
    const auto chosen = ChooseAiFiles(kStyleModelFilter, kStyleModelDialogFlags);
    if (!chosen)
        return false;
    const std::string folder = ModelsFolder();
    if (folder.empty())
        return false;
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Taken after the dialog has closed, so nobody waits for the user. It is held until the
    // function returns, including while the hook runs.
    std::lock_guard records_lock(StyleModelsLock());
    std::vector<StyleModelRecord>& records = GetStyleModels().Records();
    int imported = 0;
    std::string lastMd5;
    for (const std::string& path : *chosen) {
        const std::string name = NameOf(path);
        if (!qc::fsutil::IsPlainFileName(name) || !IsRegularFile(path))
            continue;
        // Hashed before the move, as the file may no longer be at this path afterwards.
        const std::string md5 = qc::hashes::GetFileMD5(path, true);
        const std::string destination = folder + name;
        int remembered = -1;
        // With a file of that name in place, content already recorded under some name is skipped
        // and the source stays. Unknown content goes on and replaces the file. When the name is
        // free, the file is moved in even if its digest is known.
        if (fs::exists(destination, ec)) {
            if (FindModelByMD5(records, md5) >= 0)
                continue;
        }
        // The index found here stays valid until it is used below, because the records do not
        // change in between.
        for (std::size_t i = 0; i < records.size(); ++i)
            if (SameText(records[i].fileName, name)) {
                remembered = int(i);
                break;
            }
        // A file chosen from the models folder is its own destination. Without the first test,
        // MoveFileChecked would write it anew and then unlink that same path, losing the model.
        if (fs::equivalent(path, destination, ec) || !MoveFileChecked(path, destination, md5))
            continue;
        ++imported;
        lastMd5 = md5;
        // Replacing a model updates its record instead of adding another: if "wave.t7" is listed
        // with an old digest, the entry keeps its name and takes the new md5.
        if (remembered >= 0)
            records[std::size_t(remembered)].md5 = md5;
        else
            records.push_back({md5, name});
    }
    (void)SaveModelCatalogue(records, folder + "models.xml");
    if (imported == 0)
        return false;
    // Given only when a single file was chosen. With three chosen and one imported, the result is
    // true but the string stays empty.
    if (md5Out && chosen->size() == 1)
        *md5Out = lastMd5;
    // Runs after the records are updated and the save was attempted, so the hook finds the new
    // models in the list.
    if (notify && g_Imported)
        g_Imported();
    return true;
}

} // namespace qc::effects::ai
