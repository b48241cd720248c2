#pragma once
// What the editor context's operations reach of windows and services that live above the model:
// the file wizards, the progress box, the file manager, the preview player and the caching
// threads. Each is a small interface or call that the program installs; tests install recording
// doubles. Without one the operation that needs it does nothing (or takes the stated default).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/refcount/BaseUnknown.h"

class CBaseObject;

namespace qc::project {
class CProject;
class IProjectScene;
} // namespace qc::project

namespace qc::editor {

// One object that a wizard edits: the scene's object and the wizard's own object standing for it.
struct WizardEditEntry {
    MyMem::TRefPtr<CBaseObject> edited;
    MyMem::TRefPtr<CBaseObject> counterpart;
};

// The data a file wizard works on.
struct FileWizardData {
    std::vector<std::string> files;
    std::vector<WizardEditEntry> edits;
};

// A file wizard: builds a sequence of objects from media files in a scene of its own.
class IFileWizard {
public:
    virtual ~IFileWizard() = default;
    virtual FileWizardData& GetData() = 0;
    virtual void SetProject(project::CProject* project) = 0;
    // Width in the low 32 bits, height in the high 32 bits.
    virtual void SetTargetSize(std::uint64_t packed) = 0;
    virtual void SetTargetPosition(double left, double top) = 0;
    // The wizard's scene with the result objects in order (null before a run).
    virtual project::IProjectScene* GetResultScene() = 0;
    virtual bool GetTemplatesChanged() const = 0;
    virtual void SetTemplatesChanged(bool changed) = 0;
    // Shows the wizard modally; 1 for OK.
    virtual int DoModal() = 0;
    // The older wizard's effects page reloads its transitions.
    virtual void RefreshTransitions() {}
    // The object carries the wizard's record of a transition to the next object.
    virtual bool HasTransitionRecord(const CBaseObject* /*object*/) const { return false; }
};
inline std::uint64_t PackTargetSize(int width, int height) {
    return std::uint64_t(std::uint32_t(width)) | (std::uint64_t(std::uint32_t(height)) << 32);
}

// The progress box of a long operation (closed when destroyed).
class IProgressPort {
public:
    virtual ~IProgressPort() = default;
    virtual void SetText(const std::string& text) = 0;
    virtual void SetPos(int position) = 0;
};

// parent: 0 the scene window, 1 the main window.
using ProgressFactory = std::function<std::unique_ptr<IProgressPort>(int parent)>;
// older: the older wizard.
using WizardFactory = std::function<std::unique_ptr<IFileWizard>(bool older)>;

struct EditorPorts {
    WizardFactory wizards;
    ProgressFactory progress;
    // The templates pane rebuilds its list.
    std::function<void()> rebuildTemplates;
    // Whether the transition templates are loaded, and loading them.
    std::function<bool()> transitionsLoaded;
    std::function<void()> loadTransitions;
    // The file manager opens the files' folder with them selected (absolute paths).
    std::function<void(const std::vector<std::string>& paths)> revealFiles;
    // Builds the throw-away project for preview (mode 4) and shows it in the player window;
    // the build's result.
    std::function<int(project::CProject& project)> previewProject;
    // The background caching threads pause (true) and resume (false).
    std::function<void(bool pause)> pauseCaching;
    // The source viewer's player pauses (true) and resumes (false).
    std::function<void(bool pause)> pauseSourcePlayer;
    // Whether the editor has a source viewer ("Preview in Sources" is offered).
    std::function<bool()> sourceViewerEnabled;
    // Dispatches the thread's pending messages; true when an Escape key-down was among them.
    std::function<bool()> pumpMessages;
    // A steady clock in milliseconds (default: the process's steady clock).
    std::function<std::int64_t()> tickCount;
    // The keyboard focus goes to the main window.
    std::function<void()> focusMainWindow;
    // The colour grading pane comes forward with the object.
    std::function<void(CBaseObject* object)> layoutColorGrading;
};

} // namespace qc::editor
