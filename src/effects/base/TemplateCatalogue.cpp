/*
 * Keeps lists of template project files in step with folders on disk and a "templates.xml" in
 * each. Reading a folder takes the catalogue's entries whose files still exist, then adds project
 * files the catalogue lacks. Importing copies files into the list's user folder, updates or
 * appends their records and saves the catalogue; a download fetches one file into a temporary
 * folder and goes through the same import. Saving also removes duplicates and sorts the list it is
 * given, so positions in a list hold only until the next save.
 */
#include "effects/base/TemplateCatalogue.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <system_error>

#include <pugixml.hpp>

#include "base/digest/Hashes.h"
#include "base/fsutil/CatalogueFiles.h"
#include "base/http/FileDownloader.h"
#include "model/params/ParameterGrid.h"
#include "model/params/ParameterLong.h"
#include "model/project/Project.h"
#include "model/project/ProjectFileChoice.h"
#include "platform/win/Log.h"

namespace fs = std::filesystem;

namespace qc::effects {

const char* const kTemplateFileFilter = "Templates (*.vproj)|*.vproj||";

namespace {

// A catalogue larger than this is not read.
constexpr std::uintmax_t kMaxCatalogueBytes = std::uintmax_t(16) << 20;

// Guards g_Chooser, which is copied out under the lock so that the dialog itself runs without it.
std::mutex g_Lock;
std::shared_ptr<ITemplateFileChooser> g_Chooser;
void (*g_CopyFailed)(const std::string&) = nullptr;

// Used for paths and MD5 texts alike: two paths that differ only in letter case count as the same
// file.
bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

// Keeps the trailing slash, so a name can be appended directly: "/a/b.xml" gives "/a/", and a path
// without a slash gives an empty text.
std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The error_code form makes a missing or unreachable path answer false instead of throwing.
bool IsRegularFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

} // namespace

void SetTemplateFileChooser(std::shared_ptr<ITemplateFileChooser> chooser) {
    std::lock_guard lock(g_Lock);
    g_Chooser = std::move(chooser);
}

void SetTemplateCopyFailedHook(void (*hook)(const std::string& path)) {
    g_CopyFailed = hook;
}

bool IsPlainFileName(const std::string& name) {
    return qc::fsutil::IsPlainFileName(name);
}

namespace {

MyMem::TRefPtr<qc::project::CProject> OpenProjectFile(const std::string& path) {
    if (!IsRegularFile(path))
        return nullptr;
    auto project = qc::project::CProject::CreateNew(nullptr, false);
    qc::project::ProjectLoadContext context;
    int complete = 0;
    if (!project->OpenProject(path, &complete, context))
        return nullptr;
    return project;
}

} // namespace

// An empty answer means either that the project did not open or that it has no title; callers then
// fall back to the file name.
std::string ReadTemplateTitle(const std::string& path) {
    const auto project = OpenProjectFile(path);
    return project ? project->GetTitle() : std::string();
}

MyMem::TRefPtr<qc::project::CProject> OpenTemplateProject(const std::vector<TemplateRecord>& list,
                                                          int index) {
    if (index < 0 || index >= int(list.size()))
        return nullptr;
    return OpenProjectFile(list[std::size_t(index)].path);
}

// Captions count from 1 but values from 0: the second record reads "2. " plus its title and has
// value 1, the index OpenTemplateProject expects. After the list is sorted again the items must be
// refilled.
void FillTemplateFileItems(CParameterEnum& items, const std::vector<TemplateRecord>& list) {
    items.ClearItems();
    for (std::size_t i = 0; i < list.size(); ++i) {
        char caption[16];
        std::snprintf(caption, sizeof caption, "%i. ", int(i + 1));
        items.AddItem(caption + list[i].title, std::int32_t(i));
    }
    items.FillGridItem();
}

void FillTemplateSceneItems(CParameterEnum& items, const qc::project::CProject& project) {
    items.ClearItems();
    const auto& scenes = project.GetScenes();
    // A null scene still gets an item, with an empty caption, so that each value stays equal to
    // the scene's index.
    for (std::size_t i = 0; i < scenes.size(); ++i)
        items.AddItem(scenes[i] ? scenes[i]->GetTitle() : std::string(), std::int32_t(i));
    items.FillGridItem();
    // The value -1 matches no item, so a newly filled list starts with no scene chosen, both in
    // the key value and in the grid item.
    items.SetKeyValue(0, std::int32_t(-1));
    SetParamItemEnumValue(&items, -1);
}

// The folder must end in a slash, since names are appended to it as they are. Records already in
// the list are kept and the folder's own are added behind them.
void ReadTemplateFolder(const std::string& folder, std::vector<TemplateRecord>& records) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::string catalogue = folder + "templates.xml";
    std::vector<TemplateRecord> own;
    // If the size cannot be read, file_size answers the largest possible value, so the catalogue
    // is skipped just as an oversized one is. The scan below then finds the files again.
    if (IsRegularFile(catalogue) && fs::file_size(catalogue, ec) <= kMaxCatalogueBytes) {
        pugi::xml_document document;
        if (document.load_file(catalogue.c_str())) {
            for (pugi::xml_node node : document.document_element().children()) {
                const pugi::xml_attribute md5 = node.attribute("MD5");
                const pugi::xml_attribute name = node.attribute("fname");
                const pugi::xml_attribute title = node.attribute("desc");
                // An entry needs a non-empty MD5 and file name; the title must be present but may
                // be empty.
                if (!md5 || !name || !title || !*md5.value() || !*name.value())
                    continue;
                // Stored names are taken only as plain names inside the folder.
                if (!IsPlainFileName(name.value())) {
                    QC_LOG_ERROR("Template catalogue entry refused: %s", name.value());
                    continue;
                }
                const std::string path = folder + name.value();
                if (IsRegularFile(path))
                    own.push_back({md5.value(), path, title.value()});
            }
        }
    }
    bool added = false;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const std::string path = entry.path().string();
        if (!project::HasProjectExtension(path) || !IsRegularFile(path))
            continue;
        // Tested before the title and MD5 are read, so a file already in the catalogue is not
        // opened or hashed again.
        if (std::any_of(own.begin(), own.end(),
                        [&](const TemplateRecord& r) { return SameText(r.path, path); }))
            continue;
        // The file keeps its own name: on a case-sensitive file system a lower-cased name would
        // name no file.
        std::string title = ReadTemplateTitle(path);
        // Only the shown title is lower-cased: "Intro.vproj" without a title is listed as
        // "intro.vproj", while its path keeps the capital.
        if (title.empty()) {
            title = NameOf(path);
            std::transform(title.begin(), title.end(), title.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
        }
        own.push_back({qc::hashes::GetFileMD5(path, true), path, title});
        added = true;
    }
    if (added) {
        // Saving sorts and thins out the vector it gets, so it works on a copy and the caller
        // receives the records in the order they were found.
        std::vector<TemplateRecord> copy = own;
        (void)SaveTemplateCatalogue(copy, catalogue);
    }
    records.insert(records.end(), own.begin(), own.end());
}

// Of records sharing a path or an MD5 the first one wins, so the order on entry decides which
// title survives. The caller's list is replaced by the unique, sorted one.
bool SaveTemplateCatalogue(std::vector<TemplateRecord>& records, const std::string& catalogue) {
    std::vector<TemplateRecord> unique;
    for (TemplateRecord& r : records)
        if (std::none_of(unique.begin(), unique.end(), [&](const TemplateRecord& u) {
                return SameText(u.path, r.path) || SameText(u.md5, r.md5);
            }))
            unique.push_back(std::move(r));
    // Untitled records sort by their path. The comparison is by character code, so "Zoom" comes
    // before "alpha".
    std::stable_sort(unique.begin(), unique.end(),
                     [](const TemplateRecord& a, const TemplateRecord& b) {
                         const std::string& x = a.title.empty() ? a.path : a.title;
                         const std::string& y = b.title.empty() ? b.path : b.title;
                         return x < y;
                     });
    records = std::move(unique);
    const std::string folder = FolderOf(catalogue);
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node list = document.append_child("List");
    for (const TemplateRecord& r : records) {
        // Only the bare file name is stored and is later joined to the catalogue's folder, so a
        // record from another folder would point to the wrong place. It stays in the list but is
        // not written.
        if (!SameText(FolderOf(r.path), folder))
            continue;
        pugi::xml_node node = list.append_child("description");
        node.append_attribute("MD5") = r.md5.c_str();
        node.append_attribute("fname") = NameOf(r.path).c_str();
        node.append_attribute("desc") = r.title.c_str();
    }
    std::ostringstream text;
    document.save(text, "\t", pugi::format_default, pugi::encoding_utf8);
    return qc::fsutil::ReplaceFileThroughNew(catalogue, text.str());
}

bool ImportTemplateFilesInto(ITemplateList& list, std::string* md5Out) {
    std::shared_ptr<ITemplateFileChooser> chooser;
    {
        std::lock_guard lock(g_Lock);
        chooser = g_Chooser;
    }
    if (md5Out)
        md5Out->clear();
    // No chooser and a cancelled dialog look the same here: false, with the list untouched.
    const auto chosen =
        chooser ? chooser->ChooseFiles(kTemplateFileFilter, kTemplateDialogFlags) : std::nullopt;
    if (!chosen)
        return false;
    return ImportFilesInto(list, *chosen, md5Out);
}

bool ImportFilesInto(ITemplateList& list, const std::vector<std::string>& files,
                     std::string* md5Out) {
    const std::vector<std::string>* chosen = &files;
    if (md5Out)
        md5Out->clear();
    auto& records = list.Records();
    const std::string folder = list.UserFolder();
    if (folder.empty())
        return false;
    std::error_code ec;
    fs::create_directories(folder, ec);
    int imported = 0;
    std::string lastMd5;
    for (const std::string& path : *chosen) {
        const std::string name = NameOf(path);
        if (!IsPlainFileName(name) || !IsRegularFile(path))
            continue;
        const std::string md5 = qc::hashes::GetFileMD5(path, true);
        const std::string destination = folder + name;
        int remembered = -1;
        // When the name is taken, content already listed under any name is skipped. Otherwise the
        // file is replaced, and its record, if there is one, is remembered to be updated instead
        // of doubled.
        if (fs::exists(destination, ec)) {
            if (std::any_of(records.begin(), records.end(),
                            [&](const TemplateRecord& r) { return SameText(r.md5, md5); }))
                continue;
            for (std::size_t i = 0; i < records.size(); ++i)
                if (SameText(records[i].path, destination)) {
                    remembered = int(i);
                    break;
                }
        }
        // Copied beside the destination first, so a failed copy leaves the old file whole.
        const std::string temporary = destination + ".part";
        std::error_code copyError;
        fs::copy_file(path, temporary, fs::copy_options::overwrite_existing, copyError);
        // Both names lie in the same folder, so the rename stays within one file system and
        // replaces the old file in one step. A failure skips this file only; the rest are still
        // tried.
        if (copyError || ::rename(temporary.c_str(), destination.c_str()) != 0) {
            ::unlink(temporary.c_str());
            QC_LOG_ERROR("Cannot copy the template file %s", path.c_str());
            if (g_CopyFailed)
                g_CopyFailed(path);
            continue;
        }
        ++imported;
        std::string title = ReadTemplateTitle(destination);
        if (title.empty())
            title = name;
        if (remembered >= 0) {
            records[std::size_t(remembered)].md5 = md5;
            records[std::size_t(remembered)].title = title;
        } else {
            records.push_back({md5, destination, title});
        }
        lastMd5 = md5;
    }
    (void)SaveTemplateCatalogue(records, folder + "templates.xml");
    // The catalogue has been saved by now even if nothing was copied; the answer tells only
    // whether a file came in.
    if (imported == 0)
        return false;
    // Counts the files chosen, not those imported: with two chosen and one copied, md5Out stays
    // empty. The MD5 still identifies the record after the save has reordered the list.
    if (md5Out && chosen->size() == 1)
        *md5Out = lastMd5;
    return true;
}

bool DownloadTemplateSetInto(ITemplateList& list, const std::string& url, const char* what,
                             std::string* md5Out) {
    if (md5Out)
        md5Out->clear();
    const std::string name = NameOf(url);
    // The last part of the address becomes the local file name, so a name with a query, such as
    // "set.vproj?id=1", is refused.
    if (url.empty() || !IsPlainFileName(name) || name.find('?') != std::string::npos)
        return false;
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/zarnikXXXXXX";
    // mkdtemp replaces the six X in the string itself, so from here on folder holds the name of
    // the directory really created.
    if (!::mkdtemp(folder.data()))
        return false;
    const std::string file = folder + "/" + name;
    auto downloader = MyMem::TRefPtr<http::CFileDownloader>::Adopt(new http::CFileDownloader);
    downloader->m_Url = url;
    downloader->m_FilePath = file;
    downloader->m_Proxy = http::GetProxySettings();
    downloader->m_Timeouts = {10000, 30000, 30000, http::kLongTransferMs};
    bool imported = false;
    if (downloader->QueryFileSize(url)) {
        std::mutex m;
        std::condition_variable ended;
        bool done = false;
        downloader->Start(
            [&](http::CFileDownloader*, std::int64_t value) {
                // Other values are ignored; only the end of the worker wakes the waiting thread.
                if (value != http::CFileDownloader::kWorkerEnded)
                    return;
                // Setting done under the lock keeps the waiter from missing the signal between its
                // test and its sleep. If the worker ends before the wait begins, the predicate is
                // already true and the wait returns at once.
                std::lock_guard lock(m);
                done = true;
                ended.notify_all();
            },
            false);
        {
            std::unique_lock lock(m);
            ended.wait(lock, [&] { return done; });
        }
        // The callback refers to the local mutex, condition and flag, so the downloader is stopped
        // before they go out of scope.
        downloader->Stop();
        if (downloader->Succeeded())
            imported = ImportFilesInto(list, {file}, md5Out);
        else
            QC_LOG_ERROR("%s were not downloaded: result %d", what, downloader->LastResult());
    }
    std::error_code ec;
    // The import has made its own copy in the user folder, so the temporary folder goes whether
    // the download succeeded or not.
    fs::remove_all(folder, ec);
    return imported;
}

} // namespace qc::effects
