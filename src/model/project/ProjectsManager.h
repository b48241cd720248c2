#pragma once
// The program's one holder of the open projects: the projects open in the editor in opening order,
// the current project, and the movement-map mode in which the editor works for a while on the
// project behind a movement-map resource. It owns the editor's clipboard handler.

#include <memory>
#include <vector>

#include "model/entities/DiagramClipboardHandler.h"
#include "model/project/Project.h"

namespace qc::project {

class CProjectsManager {
public:
    CProjectsManager();
    virtual ~CProjectsManager();
    CProjectsManager(const CProjectsManager&) = delete;
    CProjectsManager& operator=(const CProjectsManager&) = delete;

    // Releases every project (the application's shut-down).
    virtual void Done();

    // A new project with this manager's clipboard handler; not added to the list.
    ProjectRef CreateProject(bool pickFileName);
    void AddProject(CProject* project);
    // When it is current, the next project becomes current (the previous one for the last).
    void RemoveProject(CProject* project);
    void CloseAllProjects();
    void SetCurrentProject(CProject* project);

    ProjectRef GetProject() const { return m_CurrentProject; }
    IProjectScene* GetCurrentScene() const;
    int GetProjectCount() const;
    // In movement-map mode the current project whatever the index; else null outside the list.
    ProjectRef GetProjectAt(int index) const;

    bool IsMoveMapMode() const { return m_MoveMapMode; }
    MyMem::TRefPtr<IMoveMapResource> GetMoveMapResource() const { return m_MoveMapResource; }
    int GetMoveMapValue() const { return m_MoveMapValue; }
    // With a project: enters the mode (the current project is kept to come back to). Without one
    // while in the mode: leaves it. The caller's reference to the resource is taken over.
    void SetMoveMapMode(IMoveMapResource* resource, CProject* project, int value);

    bool HasUserStylesProject() const;
    void ReleaseMediaCaches();
    void ResetVideoSources();

    CDiagramClipboardHandler* GetClipboardHandler() const { return m_Clipboard.get(); }
    // The main window told of every change of the current project (null: none).
    void SetWindow(IProjectWindow* window) { m_Window = window; }
    IProjectWindow* GetWindow() const { return m_Window; }

private:
    void NotifyMainWindow();

    std::unique_ptr<CDiagramClipboardHandler> m_Clipboard;
    ProjectRef m_CurrentProject;
    std::vector<ProjectRef> m_Projects;
    bool m_MoveMapMode = false;
    MyMem::TRefPtr<IMoveMapResource> m_MoveMapResource;
    ProjectRef m_SavedProject;
    int m_MoveMapValue = -1;
    IProjectWindow* m_Window = nullptr;
};

// The program's projects manager (null before start-up made one or after shut-down); the
// application settings register theirs.
CProjectsManager* GetProjectsManager();
void SetProjectsManager(CProjectsManager* manager);

} // namespace qc::project
