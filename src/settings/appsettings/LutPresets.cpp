// The LUT presets: the user's and the program's "LUTs/" folders, each with a "luts.xml" list that
// works as a cache of titles and digests, so that a listed file with a stored table digest is not
// opened at start.

#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "base/fsutil/CatalogueFiles.h"
#include "base/fsutil/Paths.h"
#include "base/lut/LutFiles.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"
#include "settings/appsettings/AppSettings.h"

namespace qc::settings {

namespace {

// One pair of tables serves all files of a scan, so they are not allocated anew for each file. The
// 1D context sits on the heap, outside the stack frame of FindLUTTemplates.
struct LutBuffers {
    std::unique_ptr<LUT1DContext> lut1d = std::make_unique<LUT1DContext>();
    LUT3DContext lut3d;
};

// stat follows links, so a link to a regular file counts as a file; a folder or a missing path
// does not.
bool IsFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Reads the file and appends it unless a preset of the same file digest is in the list.
bool AddLutPresetFromFile(const std::string& path, std::vector<structLUTTemplate>& presets,
                          LutBuffers& buffers) {
    // The importer works on its own record type, so the presets are copied into it for the
    // comparison. On success the new record is taken from the back of this list.
    std::vector<LutFileInfo> known;
    known.reserve(presets.size());
    for (const auto& preset : presets)
        known.push_back({preset.path, preset.title, preset.MD5, preset.LUTMD5, preset.type, 0});
    if (!ImportLutFile(path, known, buffers.lut3d, *buffers.lut1d))
        return false;
    const LutFileInfo& info = known.back();
    // The path passed in is used when the record holds none, and the 1D kind is stored as type 1.
    presets.push_back({info.path.empty() ? path : info.path, info.name, info.fileMD5, info.dataMD5,
                       info.kind == kLutKind1D ? 1 : info.kind, info.userValue});
    return true;
}

void FindLutFolder(const std::string& folder, std::vector<structLUTTemplate>& presets,
                   LutBuffers& buffers) {
    std::vector<std::string> found;
    // The results of all masks gather in one list, which is compared with the list file's entries
    // at the end.
    for (const char* mask : {"*.1dlut", "*.dat", "*.3dl", "*.cube", "*.m3d"})
        fsutil::FindFilesByMask(folder, mask, found);
    std::vector<std::string> knownPaths;
    auto doc = media::CreatePropertyBag();
    if (SUCCEEDED(doc->LoadFromFile(folder + "luts.xml"))) {
        const int count = doc->GetCount("LUT");
        for (int i = 0; i < count; ++i) {
            media::Ref<media::IPropertyBag> e;
            if (FAILED(doc->GetChild("LUT", i, media::kChildElementList, e)) || !e)
                continue;
            // Stays -1 for an entry without a type.
            std::int32_t type = -1;
            (void)e->ReadInt("Type", 0, type);
            const std::string title = e->GetString("Title", 0, ""),
                              name = e->GetString("Path", 0, ""),
                              lutMD5 = e->GetString("LUTMD5", 0, ""),
                              md5 = e->GetString("MD5", 0, "");
            // The list is user-writable: it names files of its own folder only.
            if (!fsutil::IsPlainFileName(name)) {
                QC_LOG_WARNING("luts.xml: \"%s\" is not a file of %s; dropped", name.c_str(),
                               folder.c_str());
                continue;
            }
            const std::string path = folder + name;
            if (!IsFile(path))
                continue;
            // With a stored table digest an empty preset is added and filled below, without
            // opening the file or looking for duplicates. Without one the file is read, and an
            // entry whose file cannot be read or repeats a known one is dropped. Either way
            // presets.back() is then this entry's preset.
            if (!lutMD5.empty())
                presets.push_back({});
            else if (!AddLutPresetFromFile(path, presets, buffers))
                continue;
            // Remembered so that the folder pass below does not import the file a second time.
            knownPaths.push_back(path);
            auto& last = presets.back();
            last.type = type;
            last.title = title;
            last.path = path;
            last.MD5 = md5;
            // When the list has no table digest, the one just computed from the file is kept, and
            // the next save stores it.
            if (!lutMD5.empty())
                last.LUTMD5 = lutMD5;
        }
    }
    // Files the list does not name are imported here. A failed import just leaves the file out, so
    // the result is not needed.
    for (const auto& path : found) {
        const bool known =
            std::any_of(knownPaths.begin(), knownPaths.end(),
                        [&](const std::string& k) { return text::EqualsNoCase(k, path); });
        if (!known)
            AddLutPresetFromFile(path, presets, buffers);
    }
}

} // namespace

// The user's folder is read first, so an identical file in the program folder that its list does
// not name is the one dropped as a duplicate. Presets are added to m_LUTTemplates without clearing
// it. After an exception those already found stay, and the result is still true.
bool CAppSettings::FindLUTTemplates() {
    try {
        LutBuffers buffers;
        FindLutFolder(m_userTemplateFolder + "LUTs/", m_LUTTemplates, buffers);
        SaveCustomLUTs();
        FindLutFolder(m_programFolder + "Templates/LUTs/", m_LUTTemplates, buffers);
    } catch (...) {
        QC_LOG_ERROR("Exception in FindLUTTemplates");
    }
    return true;
}

// Writes the presets lying directly in the user's LUT folder, as FindLutFolder reads them back.
bool CAppSettings::SaveCustomLUTs() {
    const std::string folder = m_userTemplateFolder + "LUTs/";
    auto doc = media::CreatePropertyBag();
    for (const auto& preset : m_LUTTemplates) {
        // The part up to and including the slash must equal the folder, so program presets and
        // files of subfolders are left out.
        const auto slash = preset.path.find_last_of('/');
        if (slash == std::string::npos ||
            !text::EqualsNoCase(preset.path.substr(0, slash + 1), folder))
            continue;
        media::Ref<media::IPropertyBag> e;
        if (FAILED(doc->AddChild("LUT", -1, media::kChildElementList, e)) || !e) {
            QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(E_FAIL));
            continue;
        }
        e->PutInt("Type", -1, preset.type);
        e->PutString("Title", -1, preset.title);
        // Only the file name is stored: the reader refuses anything else and puts the folder in
        // front itself.
        e->PutString("Path", -1, preset.path.substr(slash + 1));
        e->PutString("LUTMD5", -1, preset.LUTMD5);
        e->PutString("MD5", -1, preset.MD5);
    }
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return true; // no user LUT folder: not created, nothing written
    std::string text;
    // The result is ignored because the list is a cache: without it the next scan reads the files
    // themselves.
    if (SUCCEEDED(doc->SaveToText(text)))
        (void)fsutil::ReplaceFileThroughNew(folder + "luts.xml", text);
    return true;
}

} // namespace qc::settings
