#pragma once
// What the resources pane does with its resources: the exports of one resource to a file of the
// user's choice and of several into a folder, the settings dialogs of each kind with what their
// outcome changes in the project, the removal of resources with the objects that use them, the
// proxy files of videos, and the commands that create, clone and find resources.
//
// Every file is written beside its target under a temporary name and renamed over it, so a failed
// write leaves an existing file as it was. Names of written files are plain file names only.

#include <functional>
#include <string>
#include <vector>

#include "model/library/ResourceLibrary.h"
#include "model/library/ResourceObject.h"
#include "platform/win/WinTypes.h"

namespace wk {
class Wnd;
}
namespace qc::editor {
class CEditorContext;
}
namespace qc::project {
class CProject;
}

namespace qc::ui {

class CResourcesPane;

// ---- command ids of menu 225 handled by the pane ----------------------------------------------
constexpr UINT ID_RES_EXPORT_IMAGE = 35013, ID_RES_EXPORT_SOUND = 35018,
               ID_RES_EXPORT_VIDEO = 35023, ID_RES_EXPORT_MOVEMAP = 35664;
constexpr UINT ID_RES_SETTINGS_IMAGE = 35014, ID_RES_SETTINGS_SOUND = 35019,
               ID_RES_SETTINGS_VIDEO = 35024, ID_RES_SETTINGS_ANIMATION = 35539,
               ID_RES_SETTINGS_LUT = 35678, ID_RES_SETTINGS_MULTICAM = 35685,
               ID_RES_SETTINGS_TELEMETRY = 35758, ID_RES_EDIT_MAP = 35665;
constexpr UINT ID_RES_CLONE_ANIMATION = 35536, ID_RES_CLONE_MOVEMAP = 35661,
               ID_RES_CLONE_LUT = 35674;
constexpr UINT ID_RES_CLONE = 35667, ID_RES_DELETE = 35668, ID_RES_DELETE_ALL = 35669,
               ID_RES_EXPORT = 35670, ID_RES_SETTINGS = 35671, ID_RES_DELETE_UNUSED = 35672;
constexpr UINT ID_RES_ADD_MAP = 35660, ID_RES_CREATE_MOVEMAP = 35659, ID_RES_ADD_ANIMATION = 35535,
               ID_RES_ADD_TELEMETRY = 35753, ID_RES_IMPORT_GOPRO = 35759,
               ID_RES_CREATE_MULTICAM = 35686, ID_RES_CREATE_LUT = 35679;
constexpr UINT ID_RES_FIND_TIMELINE = 34983, ID_RES_FIND_EXPLORER = 22027,
               ID_RES_SHOW_IN_FOLDER = 22028, ID_RES_PREVIEW_SOURCES = 22025;
constexpr UINT ID_RES_MAKE_PROXY = 35687, ID_RES_RELINK_PROXY = 35688;

// The pane's messages by string id or language key, the argument filled into "%s" when given;
// the pressed button's id.
int PaneMessageId(UINT id, DWORD flags, wk::Wnd* parent, const std::string& arg = {});
int PaneMessageKey(const char* key, DWORD flags, wk::Wnd* parent, const std::string& arg = {});

// ---- names and writes -------------------------------------------------------------------------

// (Whether a title can name a file is IsUsableFileTitle of the settings dialogs.)
// Writes a file through a temporary file in the target's folder renamed over the target; the
// writer fills the temporary path. False (the target untouched) when any step fails.
bool WriteFileReplacing(const std::string& target,
                        const std::function<bool(const std::string& temporary)>& writer);
// A copy of the resource's data at the path, written as above.
bool SaveResourceCopy(const CResourceObject& resource, const std::string& path);

// ---- exports of one resource ------------------------------------------------------------------

// The save dialog's proposals of an export: the name, the "*" + extension pattern and the filter.
struct ExportProposal {
    std::string name, pattern, filter;
};
ExportProposal MakeExportProposal(const CResourceObject& resource, const char* filterFormat,
                                  const char* emptyExtension = nullptr);
bool ExportResourceImage(const ResourceObjectRef& resource);
bool ExportResourceAudio(const ResourceObjectRef& resource);
bool ExportResourceVideo(const ResourceObjectRef& resource);
bool ExportResourceMoveMap(const ResourceObjectRef& resource);
bool ExportResourceLUT(const ResourceObjectRef& resource);
bool ExportResourceTelemetry(const ResourceObjectRef& resource);
// The export of the resource's kind (false for the kinds without one).
bool ExportResourceOfKind(const ResourceObjectRef& resource);
// Writes the resource's own file (an empty LUT as a cube file, camera telemetry as GPX).
bool WriteResourceFile(const CResourceObject& resource, const std::string& path);

// ---- settings dialogs -------------------------------------------------------------------------

// The outcome of a settings dialog run: its result (1 OK) and the two flags the hosts read.
struct ResourceDialogOutcome {
    INT_PTR result = 0;
    bool modified = false;
    bool replaced = false;
    ResourceObjectRef
        resource{}; // the dialog's resource after the run (a replacement when replaced)
};
using ResourceDialogRunner = std::function<ResourceDialogOutcome(const ResourceObjectRef&)>;
// The dialogs of the kinds that other windows provide (LUT, multicam, telemetry, the animation
// editor, the movement-map editor); unset: nothing opens.
struct ResourceDialogRunners {
    ResourceDialogRunner lut, multicam, telemetry, animation;
    // The image, sound and video dialogs: set by tests to replace the program's dialogs.
    ResourceDialogRunner image, sound, video;
};
ResourceDialogRunners& GetResourceDialogRunners();

// Shows the settings dialog of the resource's kind and applies its outcome: replaced → the new
// resource takes the old one's place in every object and the timeline's layers redraw; otherwise
// the row refreshes; modified → the library is marked, the canvas repaints, the bars refresh.
// Returns the dialog's result, 0 when none was shown (no project, null, a one-dimensional LUT).
INT_PTR ShowResourceSettingsDlg(editor::CEditorContext* windows, const ResourceObjectRef& resource);
// The same for the first selected row's resource of the kind.
void ShowSelectedResourceSettings(editor::CEditorContext* windows, CResourcesPane* pane, int kind);
// The LUT dialog of the window set (the colour pages' entry).
INT_PTR ShowLUTSettings(const ResourceObjectRef& lut);

// ---- removal ----------------------------------------------------------------------------------

// The object class that a resource kind's "Delete" removes with it (a second one for telemetry),
// and the one the category's "Delete all" removes.
bool OwnsResourceKind(int classId, int kind, bool categoryCommand);

// Whether a file chosen as a video's proxy matches it: frame rates less than 0.01 apart and
// durations (ms) less than 15000 / the source's rate apart.
bool ProxyMatchesSource(double sourceRate, double sourceDurationMs, double proxyRate,
                        double proxyDurationMs);

// ---- commands ---------------------------------------------------------------------------------

// Adds an empty LUT ("Empty lut N.cube") to the current project's library; null without one.
ResourceObjectRef AddEmptyLUT(editor::CEditorContext* windows);
// The message key and its language text for a multicam clip's default name.
std::string MulticamDefaultName(std::uint64_t existing);

} // namespace qc::ui
