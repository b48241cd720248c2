#pragma once
// The frame strip of the files sequence wizards: the chosen pictures and clips as frames of a
// strip (each an image or video object of the wizard's own scene), with the commands that add,
// insert, remove and reorder them, edit their lengths and looks, and put transitions between
// neighbours. After every change the owner wizard rebuilds its scene. The newer wizard's
// transitions are transition templates applied as the frames' mix-outs; the older wizard's are
// records copied from a transition scene of its transitions page.

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/editorcontext/EditorPorts.h"
#include "platform/window/core/Dialog.h"
#include "ui/commands/CommandIds.h"
#include "ui/frameline/FrameLine.h"
#include "ui/wizards/FileSequence.h"

namespace qc::project {
class CProject;
} // namespace qc::project

namespace qc::ui {

class CFileWizard;

constexpr UINT IDD_TIMELINE_WIZARD = 246;

// A transition template as the newer wizard offers it.
struct WizardTransition {
    std::string uid;  // the catalogue's node id
    std::string name; // shown
    std::string file; // the template project
    int type = 2;     // 2: a transition template (mode 1), else mode 2
    bool Present() const;
};

// The progress of a long add (closed when destroyed).
class IWizardProgress {
public:
    virtual ~IWizardProgress() = default;
    virtual void SetPos(int percent) = 0;
    virtual bool IsCancelled() = 0;
};

class CTMFileWizard : public wk::Dialog, public CFrameLineEvents {
public:
    enum : UINT {
        kPlaceholder = 2305,
        kAddFiles = 7101,
        kRemoveFile = 7102,
        kRemoveAll = 7103,
        kToBegin = 7104,
        kToForward = 7105,
        kToBackward = 7106,
        kToEnd = 7107,
        kInsertFiles = 7108,
        kCrop = 7109,
        kCutting = 7110,
        kSelectAll = 7111,
        kInvert = 7112,
        kSelectBlocks = 7113,
        kSelectFrames = 7114,
        kInsertEffect = 7151,
        kRemoveEffect = 7152,
        kRemoveAllEffects = 7153,
        kDurationEdit = 7154,
        kApplyDuration = 7155,
        kRandomSelected = 7156,
        kRandomAll = 7157,
        kRotateRight = 7158,
        kRotateLeft = 7159,
        kProperties = 7160,
        kBackground = 7163,
        kAutomaticColor = ID_AUTO_COLOR_PEN,
        kOpacity = ID_BRUSH_OPACITY,
    };
    static constexpr UINT kWizardMessage = 0x0400 + 184; // 1208

    explicit CTMFileWizard(CFileWizard* owner, bool newStyle);
    ~CTMFileWizard() override;

    BOOL OnInitDialog() override;
    // Enter and Escape inside the strip do not end the owner.
    void OnOK() override {}
    void OnCancel() override {}

    // Adds one file as a frame before insertBefore (appended when null or not in the strip);
    // false when adding should stop. Messages are asked only when quiet is false.
    bool AddFile(const std::string& path, bool last, CBaseObject* insertBefore, bool quiet = false,
                 bool rebuild = true);
    // Adds the files (the initial ones, a drop or the file dialog's): progress from two files on.
    void AddFiles(const std::vector<std::string>& paths, CBaseObject* insertBefore,
                  bool stopAtFailure, bool quiet = false);
    // Adds m_InitialFiles once (the owner's first show, or an automation answer).
    void AddInitialFiles(bool quiet = false);
    void Rebuild();

    // ---- commands (the buttons and the strip's events come here)
    void RunCommand(UINT id);
    bool IsCommandEnabled(UINT id) const;
    void UpdateCommands();
    void RemoveSelected();
    void RemoveAllFrames(bool ask);
    void MoveSelected(sequence::Move how);
    void ApplyDuration(const std::string& text, bool timeMode);
    void SetBackgroundFill(bool fill);
    void SetBackgroundColor(std::uint32_t argb);
    void Rotate(int degrees);
    void SetOpacity(bool on);
    void AutomaticColor();
    // The focused frame's object editor in crop (crop true) or object mode; OK replaces it.
    void EditFocused(bool crop);
    void SplitByMarkers(CBaseObject* frame);

    // ---- transitions
    void SetItemTransition(CBaseObject* frame, bool random, bool rebuild,
                           const WizardTransition* t);
    // "Insert effect" on the selected blocks (on every block when allBlocks is set).
    void InsertEffect(bool allBlocks = false, const std::vector<WizardTransition>* given = nullptr);
    void RemoveEffects(bool all);
    void RandomTransitions(bool all);
    void DropTemplates(const std::vector<WizardTransition>& templates, CBaseObject* onBlock);
    const sequence::TransitionRecord* RecordOf(const CBaseObject* frame) const;
    bool HasTransition(const CBaseObject* frame) const;

    CFrameLine& GetFrameLine() { return m_FrameLine; }
    const CFrameLine::Items& Items() const { return m_FrameLine.m_Items; }
    bool IsBusy() const { return m_bBusy; }
    void SelectionChanged() {
        UpdateCommands();
        if (onSelection)
            onSelection();
    }

    // ---- frame line events
    void OnFramesSelectionChanged() override { SelectionChanged(); }
    void OnEffectsSelectionChanged() override { SelectionChanged(); }
    void OnFrameClicked() override { SelectionChanged(); }
    void OnEffectClicked() override { SelectionChanged(); }
    // Told after the strip's selection changed or was clicked (the wizard previews it).
    std::function<void()> onSelection;
    // Newer wizard: after a removal the last selected frame is previewed again.
    void FocusLastSelected();
    void OnFrameDoubleClicked() override { RunCommand(kProperties); }
    void OnFrameRightClicked() override { ShowMenu(false); }
    void OnEffectRightClicked() override { ShowMenu(true); }
    void OnRemoveFrame() override;
    void OnRemoveEffect() override;
    void OnSelectAll() override { RunCommand(kSelectAll); }
    void OnDeleteFrames() override { RunCommand(kRemoveFile); }
    void OnDeleteEffects() override { RunCommand(kRemoveFile); }
    void OnInsert() override;
    void OnInsertFrames() override { RunCommand(kInsertFiles); }
    void OnInsertEffects() override { RunCommand(kInsertEffect); }
    void OnAddClicked() override { RunCommand(kAddFiles); }
    void OnFilesDropped(const std::vector<std::string>& files) override;
    void OnDropFilesAtIndex(const std::vector<std::string>& files) override;
    void OnMoveFrames(CBaseObject* target) override;
    // Templates dragged from the owner's templates pane: on a block, or spread over the strip.
    bool OnDataDropped(POINT client) override;

    CFileWizard* m_Owner;
    bool m_NewStyle;
    bool m_FilesEditable = true;
    std::vector<editor::WizardEditEntry>* m_EditPairs = nullptr;
    std::vector<std::string> m_InitialFiles;
    std::uint32_t m_BackgroundColor = 0xFF000000;
    int m_TotalLength = 0;
    sequence::Records m_Records;

    // Seams: the file choice of the add commands, the questions (id, file name → Yes), the
    // progress of adds of two or more files, the object editor (object, crop mode → the edited
    // copy or null), the random source of the older transitions and the clock of the newer.
    std::function<std::vector<std::string>()> chooseFiles;
    std::function<bool(UINT id, const std::string& name)> ask;
    std::function<std::unique_ptr<IWizardProgress>()> progress;
    std::function<ObjectRef(CBaseObject* object, bool crop)> objectEditor;
    std::mt19937 random{std::random_device{}()};
    std::function<std::uint32_t()> tickCount;

protected:
    WK_DECLARE_MESSAGE_MAP()
    LRESULT OnWizardMessage(WPARAM w, LPARAM);
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    void OnSize(UINT, int cx, int cy);

private:
    // The frames' menu or the blocks' menu at the pointer: the enabled commands of each.
    void ShowMenu(bool blocks);
    // A Yes/No question by string id (the ask seam when set).
    bool Confirm(UINT id);
    // Runs an order change of the strip; the older wizard's records stay with the positions.
    void Reorder(const std::function<void()>& change);
    void Layout(int cx, int cy);
    void AfterFrameRemoval(int index);
    CBaseObject* Focused() const { return m_FrameLine.GetLastSelectedFrame(); }
    int DefaultTransitionFrames() const;
    double Rate() const;
    void ForgetRecord(const CBaseObject* frame);
    std::vector<CBaseObject*> SelectedBlocks() const;

    CFrameLine m_FrameLine;
    bool m_bBusy = false;
    bool m_bInitialDone = false;
    bool m_bInitialised = false;
};

} // namespace qc::ui
