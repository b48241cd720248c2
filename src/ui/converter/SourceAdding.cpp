/*
 * Turns a path into an opened file description and appends it to the manager's list. A folder is
 * first checked for a DVD title set and otherwise walked in sorted order, and both routes end in
 * the same single-file routine. That routine builds a project and opens it as one source, or opens
 * the file directly, then asks about protection and indexing before it touches the list. A failure
 * therefore leaves the list as it was. Opened projects are also kept in the adder.
 */
#include "ui/converter/SourceAdding.h"
#include "ui/converter/ConverterTexts.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "media/projectplayback/ProjectPlayback.h"
#include "model/project/ProjectFileChoice.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/win/Log.h"
#include "ui/converter/FileOpenProgress.h"

namespace qc::ui {

namespace {

namespace fs = std::filesystem;

std::string Lower(std::string s) {
    // The cast to unsigned char matters: tolower is undefined for the negative values that a
    // signed char takes for non-ASCII bytes.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// A regular file now (not followed through a link to something else, not a FIFO or device).
bool IsRegularFile(const std::string& path) {
    struct stat st {};
    // A failed stat, as for a vanished path, counts as not regular. stat resolves links, so a
    // linked path is judged by its target.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string WithSlash(std::string folder) {
    // The empty test must come first, since back() on an empty string is undefined. "/d" becomes
    // "/d/", while "/d/" stays as it is.
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

std::string CSourceAdder::FindDvdTitleSet(const std::string& folder) {
    const std::string base = WithSlash(folder), titleSet = "VIDEO_TS", info = titleSet + ".IFO";
    // The order decides when both exist: for "/d", "/d/VIDEO_TS/VIDEO_TS.IFO" wins over
    // "/d/VIDEO_TS.IFO".
    for (const std::string& name : {titleSet + "/" + info, info})
        if (IsRegularFile(base + name))
            return base + name;
    return {};
}

LONG CSourceAdder::AddSourceFile(const std::string& path, std::uint8_t flags) {
    if (!IsRegularFile(path)) {
        QC_LOG_ERROR("Not a regular file: %s", path.c_str());
        return -1;
    }
    CFileDesc* raw = nullptr;
    CreateFileDesc(&raw, &m_Manager);
    if (!raw)
        return -1;
    TRef<CFileDesc> desc = TRef<CFileDesc>::Adopt(raw);
    const std::string extension = Lower(fs::path(path).extension().string());
    LONG result = -1;
    if (extension == ".ifo") {
        // DVD title sets need a DVD reader, which this build has not.
        QC_LOG_ERROR("DVD title sets cannot be read: %s", path.c_str());
        return -1;
    }
    if (project::HasProjectExtension(path)) {
        project::ProjectRef project = project::CProject::CreateNew(nullptr, false);
        project::ProjectLoadContext context;
        std::unique_ptr<project::IProjectProgress> progress =
            showProgress ? showProgress(Text(24098)) : nullptr;
        context.progress = progress.get();
        int complete = 0;
        if (!project || !project->OpenProject(path, &complete, context)) {
            QC_LOG_ERROR("The project does not open: %s", path.c_str());
            return -1;
        }
        // A load can report success although the user cancelled, so the cancel is tested
        // separately.
        if (progress && progress->IsCancelled()) {
            QC_LOG_INFO("Opening the project was cancelled: %s", path.c_str());
            return -1;
        }
        progress.reset();
        if (project->BuildProject(0, nullptr, 0) != 0) {
            QC_LOG_ERROR("The project does not build: %s", path.c_str());
            return -1;
        }
        media::Ref<media::Object> source = CreateProjectExportSource(*project, nullptr);
        if (!source)
            return -1;
        // The emulator opens on the request the export core gives its project sources.
        auto open = media::CreatePropertyBag();
        open->PutInt(media::keys::Operation, 0, 1);
        result = desc->OpenSource(open.Get(), path, 0, source.Get());
        // The source was made from this project, so the adder holds a reference beyond this call.
        if (result >= 0)
            m_Projects.push_back(project);
    } else {
        if (fileOpen) {
            fileOpen->SetMode(COnFileOpen::Opening);
            fileOpen->SetFileName(path);
            desc->AddListener(fileOpen);
        }
        // The flags fill only the low byte, so flags of 3 pass 0x1000003.
        result = desc->OpenFile(nullptr, path, "", 0x1000000u + flags);
        if (fileOpen) {
            desc->RemoveListeners();
            fileOpen->Finish();
        }
    }
    // A non-negative result alone is not enough: a description that is not marked open counts as
    // failed.
    if (result >= 0 && !desc->m_bOpened)
        result = -1;
    if (result < 0)
        return result;
    if (desc->m_bProtected && !(askOpenProtected && askOpenProtected()))
        return 1;
    if (!desc->m_bSeekable && askIndex && askIndex() && desc->CanIndex()) {
        for (;;) {
            const std::string target = askIndexPath ? askIndexPath() : std::string();
            if (target.empty())
                break;
            // Compared without case, so "/v/A.avi" and "/v/a.avi" count as the same file. The
            // failure branches below delete the target, which here would be the source itself.
            // Only this case asks for a path again.
            if (Lower(target) == Lower(path)) {
                if (showError)
                    showError(23013, target);
                continue;
            }
            CFileDesc* indexedRaw = nullptr;
            // The second description is created only once indexing has succeeded. On failure the
            // partial target is removed and the unindexed source is still added.
            if (FAILED(desc->IndexToFile(target)) ||
                (CreateFileDesc(&indexedRaw, &m_Manager), !indexedRaw)) {
                if (showError)
                    showError(23014, target);
                std::error_code ec;
                fs::remove(target, ec);
                break;
            }
            TRef<CFileDesc> indexed = TRef<CFileDesc>::Adopt(indexedRaw);
            if (indexed->OpenFile(nullptr, target, "", 0x1000000u + flags) >= 0 &&
                indexed->m_bOpened) {
                desc = indexed;
            } else {
                if (showError)
                    showError(23014, target);
                std::error_code ec;
                fs::remove(target, ec);
            }
            break;
        }
    }
    // Must be read before AddFile, which changes the count. Later additions leave the user's
    // selection alone.
    const bool first = m_Manager.GetFileCount() == 0;
    // The extra reference is for the list, because desc drops its own on return.
    desc->AddRef();
    m_Manager.AddFile(desc.Get());
    if (first)
        m_Manager.SelectFile(0);
    return result;
}

int CSourceAdder::AddSourceFolder(const std::string& folder) {
    const std::string dvd = FindDvdTitleSet(folder);
    if (!dvd.empty()) {
        // AddSourceFile refuses the .ifo extension, so a title set found here leads to message
        // 23024 and a count of 0, without walking the folder.
        if (AddSourceFile(dvd, 0) < 0 && showError)
            showError(23024, dvd);
        return 0;
    }
    return AddFolderTree(WithSlash(folder), 0);
}

int CSourceAdder::AddFolderTree(const std::string& folder, int depth) {
    // The top folder has depth 0, so with a limit of 16 the levels 0 to 15 are read.
    if (depth >= kSourceFolderDepth)
        return 0;
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    // The error_code overloads keep an unreadable folder from throwing; it just yields no entries.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    // Directory iteration has no defined order; sorting makes the source list repeatable. Files
    // and folders sort together, so "a.mkv" comes before the contents of "sub".
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path() < b.path(); });
    int added = 0;
    for (const fs::directory_entry& entry : entries) {
        // Links are not followed: a link to a folder above would loop.
        if (entry.is_symlink(ec))
            continue;
        if (entry.is_directory(ec)) {
            added += AddFolderTree(WithSlash(entry.path().string()), depth + 1);
        } else if (entry.is_regular_file(ec) && entry.path().filename().string()[0] != '.') {
            // Hidden files stand for the system files a folder walk skips.
            if (AddSourceFile(entry.path().string(), 0) >= 0)
                ++added;
        }
    }
    return added;
}

} // namespace qc::ui
