// Names of written files, writes that replace a file only once the new one is whole, and the
// exports of one resource to a file of the user's choice.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "base/langstrings/LanguageManager.h"
#include "base/messages/Message.h"
#include "formats/lut/ResourceLUT.h"
#include "formats/telemetry/GpxDocument.h"
#include "formats/telemetry/ResourceTelemetry.h"
#include "platform/win/Log.h"
#include "platform/window/core/App.h"
#include "ui/dialogs/FileDialogEx.h"
#include "ui/resdialogs/ResourceSettingsDlg.h"
#include "ui/resourcespane/ResourceCommands.h"
#include "ui/resourcespane/ResourcesPane.h"

namespace qc::ui {
namespace {

namespace fs = std::filesystem;

} // namespace

namespace {

// An empty argument shows the message as it stands; any other is put into the message's format.
// The answer starts at 0, so that is what callers get if showing the message leaves it unset.
int ShowPaneMessage(const msg::CMessage& message, wk::Wnd* parent, const std::string& arg) {
    INT_PTR answer = 0;
    if (arg.empty())
        message.Show(answer, parent);
    else
        message.ShowFormat(answer, parent, arg.c_str());
    return int(answer);
}

} // namespace

int PaneMessageId(UINT id, DWORD flags, wk::Wnd* parent, const std::string& arg) {
    return ShowPaneMessage(msg::CMessage(std::uint32_t(id), flags, 0), parent, arg);
}

int PaneMessageKey(const char* key, DWORD flags, wk::Wnd* parent, const std::string& arg) {
    return ShowPaneMessage(msg::CMessage(key, flags, 0), parent, arg);
}

// The writer is handed the name of an empty file that already exists and must fill it by that
// name. On false an older target is still as it was, because the rename is the one step here that
// touches it.
bool WriteFileReplacing(const std::string& target,
                        const std::function<bool(const std::string& temporary)>& writer) {
    const fs::path path(target);
    // A bare name such as track.gpx has no parent path, so its temporary file is made in the
    // current folder.
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return false;
    // A fresh name in the target's folder, so the rename stays on one file system.
    std::string pattern = (folder / (".qc-write-XXXXXX")).string();
    // mkstemp overwrites the six X characters in place, so it needs a writable, zero-terminated
    // copy of the pattern. It also creates the file, which reserves the name until the writer
    // opens it.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return false;
    ::close(fd);
    const std::string temporary(name.data());
    bool ok = writer(temporary);
    // A writer that reports success must also have left a regular file behind. With the error code
    // overload a missing file gives false instead of an exception.
    if (ok) {
        std::error_code size;
        ok = fs::is_regular_file(temporary, size);
    }
    // On POSIX, rename replaces an existing target in one step, so a program opening the target
    // finds either the old file or the new one, not a half-written one.
    if (ok)
        ok = ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        QC_LOG_WARNING("Writing %s failed", target.c_str());
    }
    return ok;
}

bool SaveResourceCopy(const CResourceObject& resource, const std::string& path) {
    // The copy is written beside the target and renamed over it.
    return resource.CopyToFile(path);
}

bool WriteResourceFile(const CResourceObject& resource, const std::string& path) {
    // An empty LUT is produced by ExportLUT instead of being copied; any other LUT falls through
    // to the plain copy at the end. The const_cast allows that call through the const resource.
    if (const auto* lut = dynamic_cast<const formats::CResourceLUT*>(&resource);
        lut && lut->IsEmptyLUT())
        return WriteFileReplacing(path, [&](const std::string& temporary) {
            return const_cast<formats::CResourceLUT*>(lut)->ExportLUT(temporary,
                                                                      resource.m_strFileName);
        });
    // GPX telemetry is copied as it is, while GoPro telemetry is converted from its track set. Any
    // other source kind returns false, which RunExport turns into an error message.
    if (const auto* telemetry = dynamic_cast<const formats::CResourceTelemetry*>(&resource)) {
        if (telemetry->IsSourceKind(formats::kTelemetryGpx))
            return SaveResourceCopy(resource, path);
        if (telemetry->IsSourceKind(formats::kTelemetryGoPro))
            return WriteFileReplacing(path, [&](const std::string& temporary) {
                return formats::WriteGPX(telemetry->GetTrackSet(), temporary);
            });
        return false;
    }
    return SaveResourceCopy(resource, path);
}

// With the base name warm, no extension of its own and the fallback .cube, a LUT gets the name
// warm.cube, the pattern *.cube and a filter that begins with "LUT files (*.cube)|*.cube|".
ExportProposal MakeExportProposal(const CResourceObject& resource, const char* filterFormat,
                                  const char* emptyExtension) {
    std::string extension = resource.GetFileExtension(-1);
    if (extension.empty() && emptyExtension)
        extension = emptyExtension;
    ExportProposal p;
    p.name = GetFileBaseName(resource.m_strFileName) + extension;
    p.pattern = "*" + extension;
    p.filter = filterFormat;
    // The formats hold two placeholders, one in the label and one in the pattern. Each pass
    // searches from the start and reaches the second because the first has been replaced by then.
    for (int i = 0; i < 2; ++i)
        if (const size_t at = p.filter.find("%s"); at != std::string::npos)
            p.filter.replace(at, 2, p.pattern);
    return p;
}

namespace {

// An errorId of 0 selects errorKey, so one of the two has to be set. A null emptyExtension means
// that a resource without an extension is offered without one.
struct ExportKind {
    const char* filter;
    UINT errorId; // 0: the language key below
    const char* errorKey;
    const char* emptyExtension;
};

// Cancelling the dialog returns false without a message, so a caller can't tell a cancelled export
// from a failed one by the result.
bool RunExport(const ResourceObjectRef& resource, const ExportKind& kind) {
    if (!resource)
        return false;
    // Names read from project files become file names only when they are plain.
    const std::string base = GetFileBaseName(resource->m_strFileName);
    if (!IsUsableFileTitle(base)) {
        PaneMessageId(24033, 0x201, wk::AfxGetMainWnd());
        return false;
    }
    const ExportProposal p = MakeExportProposal(*resource, kind.filter, kind.emptyExtension);
    // The dialog is given the default extension without its dot: *.cube becomes cube. The bare *
    // of a resource without an extension is too short and gives an empty string.
    std::string defExt = p.pattern.size() > 2 ? p.pattern.substr(2) : std::string();
    CFileDialogEx dialog(false, defExt, p.name, wk::OFN_OVERWRITEPROMPT | wk::OFN_PATHMUSTEXIST,
                         p.filter, wk::AfxGetMainWnd());
    if (dialog.DoModal() != wk::IDOK)
        return false;
    const std::string path = dialog.GetPathName();
    // An empty path from the dialog goes the same way as a failed write and ends in the error
    // message.
    if (!path.empty() && WriteResourceFile(*resource, path))
        return true;
    if (kind.errorId)
        PaneMessageId(kind.errorId, 0x201, wk::AfxGetMainWnd());
    else
        PaneMessageKey(kind.errorKey, 0x201, nullptr);
    return false;
}

} // namespace

// The image, audio, video and movement map exports don't test the resource's kind. The caller has
// to pass a matching one, as ExportResourceOfKind does.
bool ExportResourceImage(const ResourceObjectRef& resource) {
    return RunExport(resource,
                     {"Image files (%s)|%s|All Files (*.*)|*.*||", 24032, nullptr, nullptr});
}

bool ExportResourceAudio(const ResourceObjectRef& resource) {
    return RunExport(resource,
                     {"Sound files (%s)|%s|All Files (*.*)|*.*||", 24031, nullptr, nullptr});
}

bool ExportResourceVideo(const ResourceObjectRef& resource) {
    return RunExport(resource,
                     {"Video files (%s)|%s|All Files (*.*)|*.*||", 24030, nullptr, nullptr});
}

bool ExportResourceMoveMap(const ResourceObjectRef& resource) {
    return RunExport(resource,
                     {"Movement map files (%s)|%s|All Files (*.*)|*.*||", 24118, nullptr, nullptr});
}

bool ExportResourceLUT(const ResourceObjectRef& resource) {
    if (!resource || !resource->IsType(kResourceLUT))
        return false;
    return RunExport(resource,
                     {"LUT files (%s)|%s|All Files (*.*)|*.*||", 24119, nullptr, ".cube"});
}

// With an error id of 0, a failed write is reported through the language key.
bool ExportResourceTelemetry(const ResourceObjectRef& resource) {
    if (!resource || !resource->IsType(kResourceTelemetry))
        return false;
    return RunExport(resource, {"GPX telemetry files (%s)|%s|All Files (*.*)|*.*||", 0,
                                "Error.ExportGPX", nullptr});
}

// Null is refused before the switch because the type is read from the resource. Kinds without an
// export return false with no message.
bool ExportResourceOfKind(const ResourceObjectRef& resource) {
    if (!resource)
        return false;
    switch (resource->GetObjectType()) {
    case kResourceImage:
        return ExportResourceImage(resource);
    case kResourceAudio:
        return ExportResourceAudio(resource);
    case kResourceVideo:
        return ExportResourceVideo(resource);
    case kResourceMoveMap:
        return ExportResourceMoveMap(resource);
    case kResourceLUT:
        return ExportResourceLUT(resource);
    case kResourceTelemetry:
        return ExportResourceTelemetry(resource);
    default:
        return false;
    }
}

} // namespace qc::ui
