/*
 * Holds references to the listed projects and, separately, to the current one, so a project can be
 * current without being listed, as happens in movement-map mode. Ordinary switches go through
 * SetCurrentProject, which accepts listed projects only, tells the library and then the window.
 * SetMoveMapMode goes round that check, remembers the project it displaces and puts it back on
 * leaving. A global pointer gives the rest of the program access to the registered manager without
 * owning it.
 */
#include "model/project/ProjectsManager.h"

#include <algorithm>

#include "model/library/LibraryStorage.h"
#include "model/library/ResourceObject.h"
#include "platform/win/Log.h"

namespace qc::project {
namespace {

CProjectsManager* g_manager = nullptr;

} // namespace

CProjectsManager* GetProjectsManager() {
    return g_manager;
}

void SetProjectsManager(CProjectsManager* manager) {
    g_manager = manager;
}

CProjectsManager::CProjectsManager() : m_Clipboard(std::make_unique<CDiagramClipboardHandler>()) {
    m_Clipboard->SetSelectPasted(true);
    m_Clipboard->SetShiftToCursor(true);
    using namespace qc::library;
    std::vector<std::string> filters;
    // One filter per resource type, so the handler takes pasted files of the same kinds that the
    // resource filters name.
    for (int type :
         {kResourceVideo, kResourceAudio, kResourceImage, kResourceLUT, kResourceTelemetry})
        filters.push_back(GetResourceFilter(type));
    m_Clipboard->SetFileFilters(std::move(filters));
}

CProjectsManager::~CProjectsManager() {
    m_SavedProject.Reset();
    m_MoveMapResource.Reset();
    m_Projects.clear();
    m_CurrentProject.Reset();
    // Another manager may have been registered meanwhile, and its registration must survive this
    // one's end.
    if (g_manager == this)
        g_manager = nullptr;
}

// Goes past SetCurrentProject, so neither the library nor the window is told.
void CProjectsManager::Done() {
    QC_LOG_INFO("CProjectsManager::Done: start");
    m_Projects.clear();
    m_CurrentProject.Reset();
    QC_LOG_INFO("CProjectsManager::Done: done");
}

// The project gets a bare pointer to the handler, which belongs to this manager, so the handler
// must not be used through a project once the manager is gone.
ProjectRef CProjectsManager::CreateProject(bool pickFileName) {
    return CProject::Create(nullptr, m_Clipboard.get(), pickFileName);
}

// Takes a reference of its own and ignores null. Adding does not make the project current.
void CProjectsManager::AddProject(CProject* project) {
    if (project)
        m_Projects.push_back(ProjectRef(project));
}

void CProjectsManager::RemoveProject(CProject* project) {
    auto it = std::find_if(m_Projects.begin(), m_Projects.end(),
                           [&](const ProjectRef& p) { return p.Get() == project; });
    if (it == m_Projects.end())
        return;
    // The list keeps its reference until the current project has moved on.
    if (m_CurrentProject.Get() == project) {
        auto next = it + 1;
        // In a list a, b, c, removing b selects c and removing c selects b. Removing a sole
        // project selects none.
        CProject* other = next != m_Projects.end()   ? next->Get()
                          : it != m_Projects.begin() ? (it - 1)->Get()
                                                     : nullptr;
        SetCurrentProject(other);
        // Switching calls out to the library and the window, which may change the list, so the
        // earlier iterator is not used again.
        it = std::find_if(m_Projects.begin(), m_Projects.end(),
                          [&](const ProjectRef& p) { return p.Get() == project; });
    }
    m_Projects.erase(it);
}

void CProjectsManager::CloseAllProjects() {
    // Comes before the clearing, so the library is told while its project is still referenced.
    SetCurrentProject(nullptr);
    m_Projects.clear();
}

// Choosing the project that is already current does nothing and tells nobody. Null or an unlisted
// project leaves no current project.
void CProjectsManager::SetCurrentProject(CProject* project) {
    if (m_CurrentProject.Get() == project)
        return;
    const bool listed =
        project && std::any_of(m_Projects.begin(), m_Projects.end(),
                               [&](const ProjectRef& p) { return p.Get() == project; });
    if (listed) {
        m_CurrentProject = ProjectRef(project);
        if (const auto& library = project->GetLibrary()) {
            library->NotifyReady();
            library->RebuildResourceView();
        }
    } else {
        if (m_CurrentProject && m_CurrentProject->GetLibrary())
            m_CurrentProject->GetLibrary()->NotifyReady();
        m_CurrentProject.Reset();
    }
    NotifyMainWindow();
}

IProjectScene* CProjectsManager::GetCurrentScene() const {
    return m_CurrentProject ? m_CurrentProject->GetCurrentScene() : nullptr;
}

int CProjectsManager::GetProjectCount() const {
    // Matches GetProjectAt, which in this mode gives the current project for any index.
    return m_MoveMapMode ? 1 : int(m_Projects.size());
}

ProjectRef CProjectsManager::GetProjectAt(int index) const {
    if (m_MoveMapMode)
        return m_CurrentProject;
    if (index < 0 || index >= int(m_Projects.size()))
        return {};
    return m_Projects[std::size_t(index)];
}

void CProjectsManager::SetMoveMapMode(IMoveMapResource* resource, CProject* project, int value) {
    // The caller's reference is taken over (and released at the end when not kept).
    const auto taken = MyMem::TRefPtr<IMoveMapResource>::Adopt(resource);
    if (project) {
        // Entering again while in the mode must not replace the project to return to with the
        // first map's project.
        if (!m_SavedProject)
            m_SavedProject = m_CurrentProject;
        // This copy holds its own reference; the one taken over from the caller is dropped when
        // the function ends.
        m_MoveMapResource = taken;
        m_CurrentProject = ProjectRef(project);
        m_MoveMapValue = value;
        m_MoveMapMode = true;
    } else if (m_MoveMapMode) {
        m_MoveMapResource.Reset();
        // Assigned directly, so the saved project comes back even if it has left the list
        // meanwhile.
        m_CurrentProject = m_SavedProject;
        m_MoveMapValue = -1;
        m_MoveMapMode = false;
        m_SavedProject.Reset();
    }
    NotifyMainWindow();
}

bool CProjectsManager::HasUserStylesProject() const {
    return std::any_of(m_Projects.begin(), m_Projects.end(),
                       [](const ProjectRef& p) { return p->GetProjectKind() == 3; });
}

void CProjectsManager::ReleaseMediaCaches() {
    bool processed = false;
    // The projects in the background give up their caches first. The current one follows only if
    // there were no others or memory is still low after them.
    for (const ProjectRef& project : m_Projects)
        if (project != m_CurrentProject) {
            project->ReleaseMediaCaches(false);
            processed = true;
        }
    if (processed && !IsMemoryStillLow())
        return;
    if (m_CurrentProject)
        m_CurrentProject->ReleaseMediaCaches(true);
}

void CProjectsManager::ResetVideoSources() {
    // The project of the mode need not be in the list, so the loop below could miss it.
    if (m_MoveMapMode && m_CurrentProject)
        m_CurrentProject->ResetVideoSources();
    for (const ProjectRef& project : m_Projects)
        project->ResetVideoSources();
}

void CProjectsManager::NotifyMainWindow() {
    if (m_Window)
        m_Window->OnCurrentProjectChanged(m_CurrentProject.Get());
}

} // namespace qc::project
