#pragma once
// The "Files sequence wizard": a set of pictures and clips becomes a sequence of objects joined by
// transitions, built in a scene of the wizard's own; on "Apply settings" the editor context moves
// that scene's objects into the edited scene. `CFileWizardNew` offers the transition templates of
// the catalogue (applied as mixes); `CFileWizardOld` (a sequence sprite the older wizard made)
// offers the transition scenes of its transitions page, whose effects it copies onto the frames.
//
// An answer of the automation channel (`answer modal CFileWizardNew|CFileWizardOld <result>
// [json]`) takes, before the wizard ends:
//   "files": ["/path/a.png", ...]  the files to place, in place of the list the wizard was given;
//   "duration": <ms>               how long each still image lasts (videos keep their length);
//   "transitions": 0|1             1: "Insert effect" on every block;
//   "transition": "uid"            the catalogue template it applies (newer wizard; default: the
//                                  first transition template), or [category, scene] of the
//                                  transitions page (older wizard; default: the page's current).
// Result 1 applies, any other cancels.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/editorcontext/EditorPorts.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "platform/window/core/Dialog.h"
#include "settings/catalogue/EffectTemplate.h"
#include "ui/wizards/EffectsFileWizard.h"
#include "ui/wizards/PreviewFileWizard.h"
#include "ui/wizards/TMFileWizard.h"

namespace qc::ui {

class CTemplatesPane;

constexpr UINT IDD_FILE_WIZARD_NEW = 592;
constexpr UINT IDD_FILE_WIZARD_OLD = 245;

class CFileWizard : public wk::Dialog {
public:
    enum : UINT { kTimeline = 2300, kDownload = 2020, kTotal = 1018, kTemplateList = 100 };
    CFileWizard(UINT templateId, bool newStyle, wk::Wnd* parent);
    ~CFileWizard() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnAutomationAnswer(const std::string& json) override;

    // ---- what the strip reaches of its owner
    virtual CEffectsFileWizard* GetTransitionsPage() { return nullptr; }
    CTMFileWizard* GetTimelineWizard() { return m_Timeline.get(); }
    project::CProject* GetSourceProject() const { return m_pProject; }
    project::CProject* GetWizardProject() const { return m_WorkProject.Get(); }
    project::CScene* GetWizardScene() const { return m_WorkScene.Get(); }
    CObjectsContainer* GetWizardContainer() const;
    SIZE GetFrameSize() const;
    virtual void ReBuildTimeLine() = 0;
    // Newer wizard: the transition templates (selected in the list first when selectedOnly),
    // whether missing files are downloaded, and fetching them (true when all arrived).
    virtual std::vector<WizardTransition> GetTransitionTemplates(bool selectedOnly) {
        (void)selectedOnly;
        return {};
    }
    bool GetDownloadIfNeeded() const;
    // The transition templates being dragged from the templates pane (none: no such drag).
    virtual std::vector<WizardTransition> GetDraggedTemplates() const { return {}; }
    // Whether the preview shows this frame on its own (not a transition); an edit of it plays it
    // again afterwards.
    virtual bool IsPreviewingFrame(const CBaseObject* frame) const {
        (void)frame;
        return false;
    }
    std::function<bool(const std::vector<WizardTransition>& missing)> fetchTemplates;
    // Closes with the result asked for while files were being added (nothing when none was).
    void RunDeferredClose();
    // The transition of a template (loaded once per file; null when it does not open).
    TransitionRef LoadTransition(const WizardTransition& t);

    editor::FileWizardData m_Data;
    project::CProject* m_pProject = nullptr;
    int m_nWidth = 0, m_nHeight = 0;
    double m_Left = 0, m_Top = 0;
    int m_nImageMs = 0; // 0: the application's default object duration
    bool m_bTemplatesChanged = false;
    const bool m_bNewStyle;
    // Set by an automation answer: the template or page transition "transitions" uses.
    std::string m_AnswerTransition;
    int m_AnswerCategory = -1, m_AnswerScene = -1;

protected:
    WK_DECLARE_MESSAGE_MAP()
    LRESULT OnWizardMessage(WPARAM w, LPARAM);
    void OnShowWindow(BOOL show, UINT status);
    void ShowTotal(int total);
    virtual void CreatePages() {}
    virtual void Close(int result);
    std::unique_ptr<CTMFileWizard> m_Timeline;
    project::ProjectRef m_WorkProject;
    project::SceneHandle m_WorkScene;
    bool m_bFirstShow = true;
    bool m_bCloseDeferred = false;
    int m_nDeferredResult = 0;
    std::map<std::string, project::ProjectRef> m_LoadedTransitions;
};

class CFileWizardNew : public CFileWizard, public IPreviewFileWizardOwner {
public:
    explicit CFileWizardNew(wk::Wnd* parent = nullptr);
    ~CFileWizardNew() override;
    BOOL OnInitDialog() override;
    // Escape does not cancel this wizard (only its Cancel button does).
    BOOL PreTranslateMessage(wk::MSG* msg) override;
    void ReBuildTimeLine() override;
    std::vector<WizardTransition> GetTransitionTemplates(bool selectedOnly) override;
    // The offered templates (null: the catalogue's transition templates).
    std::function<std::vector<WizardTransition>()> templates;
    int GetTailId() const { return m_Rebuild.tailId; }
    CTemplatesPane* GetTemplatesPane() const { return m_Pane.get(); }
    std::vector<WizardTransition> GetDraggedTemplates() const override;
    bool IsPreviewingFrame(const CBaseObject* frame) const override;
    bool LastRebuildMismatched() const { return m_Rebuild.mismatch; }
    // The preview page above the strip (its owner is the wizard).
    CPreviewFileWizard* GetPreview() const { return m_Preview.get(); }

    // ---- IPreviewFileWizardOwner
    std::vector<Item> GetFrameLineObjects() override;
    bool HasSelectedBlocks() override;
    int GetPreviewedItem() override;
    wk::HWND GetFrameLineWindow() override;
    project::CProject* GetWizardProject() override { return CFileWizard::GetWizardProject(); }
    project::CScene* GetWizardScene() override { return CFileWizard::GetWizardScene(); }
    ISourceTemplates* GetTemplateSource() override;
    // Previews what the strip has selected: a transition block, else a frame (to the sequence's
    // end in play-all mode); nothing selected stops the preview.
    void StartPreview() override;
    void PrepareTemplatePreview(project::CProject&, project::CScene&) override {}

protected:
    void CreatePages() override;
    void Close(int result) override;

private:
    // The offered transitions among the nodes, in their order.
    std::vector<WizardTransition> Offered(const std::vector<catalogue::TemplateRef>& nodes) const;
    sequence::NewRebuild m_Rebuild;
    std::vector<WizardTransition> m_Offered;
    std::unique_ptr<CTemplatesPane> m_Pane;
    std::unique_ptr<CPreviewFileWizard> m_Preview;
    // The frame last played on its own (null: a transition or nothing).
    const CBaseObject* m_pPreviewFrame = nullptr;
    class CPaneTemplates;
    std::unique_ptr<CPaneTemplates> m_PaneTemplates;
    void OnTemplateChosen();

protected:
    WK_DECLARE_MESSAGE_MAP()
};

class CFileWizardOld : public CFileWizard {
public:
    explicit CFileWizardOld(wk::Wnd* parent = nullptr);
    void ReBuildTimeLine() override;
    CEffectsFileWizard* GetTransitionsPage() override { return m_Page.get(); }

protected:
    void CreatePages() override;

private:
    std::unique_ptr<CEffectsFileWizard> m_Page;
};

// The catalogue's transition templates (type 2 or marked as transitions), in catalogue order.
std::vector<WizardTransition> CatalogueTransitionTemplates();

// The wizard of the given kind as the editor context runs it (1 from a modal run for Apply).
std::unique_ptr<editor::IFileWizard> MakeFileWizard(bool older, wk::Wnd* parent = nullptr);

} // namespace qc::ui
