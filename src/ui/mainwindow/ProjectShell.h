#pragma once
// What the main window's project commands use of the windows and services around them: the
// projects explorer's tree, the progress dialog of an open or a save, the file dialogs, the cloud
// sign-in and the new-project wizard, each behind a small interface so the commands run the same
// with the real windows and with test doubles. (The rules of the autosave copies are the project
// layer's: model/project/ProjectFileChoice.h.)

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/project/ProjectContexts.h"
#include "platform/window/core/Dialog.h"
#include "ui/wizards/WizardProjectSettingsDlg.h"

namespace wk {
class TaskDialog;
class Wnd;
} // namespace wk

namespace qc::project {
class CProject;
}
class CBaseObject;
class IResource;

namespace qc::http {
struct ProxySettings;
}

namespace qc::ui {

class CJsonWriter;

using TreeItem = std::intptr_t;

// The projects explorer's tree as the project commands keep it: project items at the root, one
// child per scene. Images: 0/1 a project, 2/3 a scene.
class IProjectsTree {
public:
    virtual ~IProjectsTree() = default;
    // parent 0: the root level. Inserted at the end of the parent's children.
    virtual TreeItem InsertItem(TreeItem parent, const std::string& text, int image,
                                int selectedImage) = 0;
    // With its children.
    virtual void DeleteItem(TreeItem item) = 0;
    virtual void SetItemText(TreeItem item, const std::string& text) = 0;
    virtual void SetItemData(TreeItem item, const void* data) = 0;
    virtual void SetItemBold(TreeItem item, bool bold) = 0;
    // kDefaultColor: the tree's own text colour.
    static constexpr std::uint32_t kDefaultColor = 0xFF000000;
    virtual void SetItemColor(TreeItem item, std::uint32_t color) = 0;
    virtual void SelectItem(TreeItem item) = 0;
    virtual void Expand(TreeItem item) = 0;
    virtual std::vector<TreeItem> GetChildren(TreeItem parent) const = 0;
};

// The tree kept in memory (the explorer pane shows it once the editor page has it).
class CProjectsTreeModel : public IProjectsTree {
public:
    struct Item {
        TreeItem parent = 0;
        std::string text;
        int image = 0, selectedImage = 0;
        const void* data = nullptr;
        bool bold = false, expanded = false;
        std::uint32_t color = kDefaultColor;
    };
    TreeItem InsertItem(TreeItem parent, const std::string& text, int image,
                        int selectedImage) override;
    void DeleteItem(TreeItem item) override;
    void SetItemText(TreeItem item, const std::string& text) override;
    void SetItemData(TreeItem item, const void* data) override;
    void SetItemBold(TreeItem item, bool bold) override;
    void SetItemColor(TreeItem item, std::uint32_t color) override;
    void SelectItem(TreeItem item) override { m_Selected = Find(item) ? item : 0; }
    void Expand(TreeItem item) override;
    std::vector<TreeItem> GetChildren(TreeItem parent) const override;

    const Item* Find(TreeItem item) const;
    TreeItem GetSelected() const { return m_Selected; }
    // The tree as a JSON array: [{"text","image","selected_image","bold","grey","selected",
    // "expanded","children":[..]}].
    void Describe(CJsonWriter& w) const;

private:
    Item* FindMutable(TreeItem item);
    void DescribeLevel(CJsonWriter& w, TreeItem parent) const;
    std::map<TreeItem, Item> m_Items;
    std::vector<TreeItem> m_Order;
    TreeItem m_Next = 1;
    TreeItem m_Selected = 0;
};

// The progress dialog of an open or a save: a bar, a text that may be repainted while the work
// runs, and a cancel button.
class IProgressPort : public project::IProjectProgress {
public:
    virtual void SetText(const std::string& text) = 0;
    virtual void SetLiveText(bool live) = 0;
    // Closes the window (the cancel state stays readable).
    virtual void Destroy() = 0;
};
using ProgressFactory = std::function<std::unique_ptr<IProgressPort>(wk::Wnd* owner)>;
// The progress window over a modeless task dialog with its bar.
std::unique_ptr<IProgressPort> MakeTaskProgress(wk::Wnd* owner);

// The file dialogs of the project commands (the platform's file dialog behind them).
struct FileChoice {
    bool open = true;
    std::string defExt, fileName, filter;
    DWORD flags = 0;
};
// The chosen paths in the dialog's order; empty when cancelled.
using FileChooser = std::function<std::vector<std::string>(const FileChoice& choice, wk::Wnd*)>;
std::vector<std::string> ChooseWithFileDialog(const FileChoice& choice, wk::Wnd* owner);

// The cloud sign-in and the credential store (the cloud client itself comes later).
struct CloudCredentials {
    std::string login, password;
    int status = 0; // 0 accepted, 2 cancelled
};
// The credentials prompt: false when cancelled; remember set when the user ticked it.
using CredentialsPrompt =
    std::function<bool(std::string& login, std::string& password, bool& remember)>;
class ICloudService {
public:
    virtual ~ICloudService() = default;
    // Signs in, asking the callback for credentials when the server wants them; 0 with a client,
    // else the network error value.
    virtual int Connect(std::shared_ptr<project::ICloudClient>& client,
                        const std::function<CloudCredentials(const CloudCredentials&)>& ask) = 0;
    // The cloud explorer: a chosen pseudo-path; false when cancelled.
    virtual bool ChooseCloudPath(bool save, const std::string& initial, std::string& path) = 0;
    // The kept password is forgotten and the saved credentials deleted.
    virtual void DeleteCloudCredentials() = 0;
    // Writes login and password to the credential store.
    virtual void StoreCredentials(const std::string& login, const std::string& password) = 0;
    // Signs in with these credentials (and the proxy, when given) without asking; 0 or the
    // network error value.
    virtual int SignIn(const std::string& /*login*/, const std::string& /*password*/,
                       const http::ProxySettings* /*proxy*/) {
        return 5;
    }
    // The main window's credentials prompt, for windows that sign in on their own (the cloud
    // explorer); may be empty (then a sign-in that needs credentials is cancelled).
    std::function<CloudCredentials(const CloudCredentials&)> ask;
    // The password kept in memory for this session.
    std::string keptPassword;
    std::string login;
    bool askBeforeFirstAttempt = true;
};

// The new-project wizard (ui/wizards).
using qc::ui::CWizardProjectSettingsDlg;

// The editor's windows as the project commands drive them: the scene window, the editor page, the
// timeline, the source viewer, the converter and the ribbon's font and style boxes. Each does
// nothing until its window takes it over.
class IEditorShell {
public:
    virtual ~IEditorShell() = default;
    virtual void DetachScene() {}
    // The scene window's controls (enable, with its toolbars).
    virtual void EnableControls(int /*enable*/, int /*toolbars*/) {}
    virtual void ShowSceneWindow(bool /*show*/) {}
    virtual void FocusSceneWindow() {}
    virtual void RefreshAfterProjectChange() {}
    virtual void UpdatePropertiesWindow(int /*index*/) {}
    // The editor page keeps its pane arrangement in memory and closes its panes, or makes them
    // again from it.
    virtual void DestroyPanes() {}
    virtual void CreatePanes() {}
    virtual void FlushDeferredActions() {}
    // The timeline shows its cursor position again; without a project its header shows the text.
    virtual void UpdatePlaybackPosition() {}
    virtual void SetTimelineTimeText(const std::string& /*text*/) {}
    virtual void PauseSourcePlayer(bool /*pause*/) {}
    virtual void UpdateRibbonGroups() {}
    virtual void ApplyRibbonStyle(int /*which*/) {}
    virtual void FillFontFamilyBox() {}
    virtual void RefreshQuickStyleGallery() {}
    virtual void RefreshResourceViews() {}
    // The editor context's file wizard (no object given).
    virtual void ShowFileWizard();
    // The converter engine closes its source files.
    virtual void CloseConverterFiles() {}
    // Adds the object to the current scene through the canvas editor: on the layer (-1 the
    // container's default placement). False when it was not added.
    virtual bool AddObject(::CBaseObject* object, int layer);
    // New thumbnails arrived: the multicam pane's list and the timeline's list redraw.
    virtual void RedrawMulticamList() {}
    virtual void RedrawTimelineList() {}
    // The recorded voice-over files go into the scene (the question was asked).
    virtual void AddRecordedFiles();
    // A command only handed to another window or service (the scene window, the canvas editor,
    // the editor context, the timeline, the importers); logged until that window takes it.
    virtual void HandOver(UINT id);
};

// A media file made into an object for the new-project import: a video object with the clip's
// duration, or an image object; null object when the file is neither.
struct ImportedMedia {
    ::CBaseObject* object = nullptr; // one reference, the caller's
    bool image = false;
    double durationMs = 0;
    const IResource* resource = nullptr;
};
ImportedMedia ImportMediaFile(project::CProject& project, const std::string& file);

// What the project commands need from the application (every member may stay unset).
struct ProjectShellServices {
    std::shared_ptr<IEditorShell> editor; // null: a shell that does nothing
    IProjectsTree* tree = nullptr;        // null: the main window's own tree model
    ProgressFactory progress;             // null: the task-dialog progress
    FileChooser chooseFile;               // null: the platform's file dialog
    ICloudService* cloud = nullptr;       // null: every cloud sign-in fails
    CredentialsPrompt credentials;        // null: the prompt is cancelled
    std::function<void(const std::string&)> addRecentFile;
    // The recent-file list, newest first.
    std::function<std::vector<std::string>()> recentFiles;
    // The user's data folder (templates, styles, layouts) and the program folder, with "/".
    std::string userDataFolder, programFolder;
    // Builds the project in the mode (null: the project's own build without windows).
    std::function<int(project::CProject& project, int mode)> buildProject;
    // The waveform pause of the caching threads (export).
    std::function<void(bool pause)> pauseWaveforms;
    // Releases the objects other threads queued for release on the UI thread.
    std::function<void()> releaseDeferred;
    // Reads and clears the caching threads' two update flags under their lock: {source pane
    // (multicam) updated, editor (timeline) updated}.
    std::function<std::pair<bool, bool>()> takeUpdateFlags;
    // Forgets unused template scenes (the five-minute housekeeping).
    std::function<void()> purgeTemplateScenes;
    // The object for a media file of the new-project import (null: the project's library and
    // the object factory make it).
    std::function<struct ImportedMedia(project::CProject& project, const std::string& file)>
        importMedia;
};

} // namespace qc::ui
