#pragma once
// The file wizards in their least form: a list of the media files to place (and of the objects
// being edited), the length of still images, and Apply. On Apply the wizard's own scene holds, in
// order and end to end from 0, a copy of each edited object and then an object for each file; the
// editor context moves that result into the edited scene. "Create slideshow" opens the new wizard
// (`CFileWizardNew`), editing a wizard sprite the older one (`CFileWizardOld`), whose objects carry
// creation source 1.
//
// An answer of the automation channel (`answer modal CFileWizardNew|CFileWizardOld <result>
// [json]`) takes, before the wizard ends:
//   "files": ["/path/a.png", ...]  the files to place, in place of the list the wizard was given;
//   "duration": <ms>               how long each still image lasts (videos keep their length);
//   "transitions": 0|1             1: every result object but the last has a transition to the
//                                  next (the older wizard then makes a sprite of them).
// Result 1 applies, any other cancels.

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "model/editorcontext/EditorPorts.h"
#include "model/project/Scene.h"
#include "platform/window/core/Dialog.h"

namespace qc::ui {

struct ImportedMedia;
// The object for a media file (null: the project's library and the object factory make it).
using MediaImporter =
    std::function<ImportedMedia(project::CProject& project, const std::string& file)>;

class CFileWizard : public wk::Dialog {
public:
    CFileWizard(const std::string& caption, wk::Wnd* parent);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnAutomationAnswer(const std::string& json) override;

    editor::FileWizardData m_Data;
    project::CProject* m_pProject = nullptr;
    int m_nWidth = 0, m_nHeight = 0;
    double m_Left = 0, m_Top = 0;
    int m_nImageMs = 0; // 0: the application's default object duration
    bool m_bTransitions = false;
    // The older wizard: what it makes carries creation source 1 (re-edited by it again).
    bool m_bOlder = false;
    bool m_bTemplatesChanged = false;
    MediaImporter m_Import;
    // After Apply: the result objects, and those with a transition to the next one.
    project::SceneHandle m_Result;
    std::set<const ::CBaseObject*> m_WithTransition;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnAddFiles();
    void OnRemove();

private:
    void FillList();
    void BuildResult();
};

class CFileWizardNew : public CFileWizard {
public:
    explicit CFileWizardNew(wk::Wnd* parent = nullptr);
};

class CFileWizardOld : public CFileWizard {
public:
    explicit CFileWizardOld(wk::Wnd* parent = nullptr);
};

// The wizard of the given kind as the editor context runs it (1 from a modal run for Apply).
std::unique_ptr<editor::IFileWizard> MakeFileWizard(bool older, wk::Wnd* parent = nullptr,
                                                    MediaImporter import = {});

} // namespace qc::ui
