// Whole template projects: the project templates of the wizards, the transition templates and the
// style projects of the galleries. Each is a project file whose scenes of one template type are
// the templates; scenes of other types are dropped while loading.

#include <algorithm>
#include <filesystem>

#include "base/fsutil/Paths.h"
#include "model/library/ResourceImage.h"
#include "model/library/ResourceLibrary.h"
#include "model/project/Project.h"
#include "model/project/ProjectsManager.h"
#include "model/project/Scene.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/win/Log.h"
#include "settings/appsettings/AppSettings.h"

namespace qc::settings {

namespace {

// Gives a plain pointer that owns nothing, so the scene must be kept alive by its reference or its
// project. A scene of another class gives null, which callers have to check.
project::CSceneSettings* SceneOf(const project::SceneRef& ref) {
    return dynamic_cast<project::CSceneSettings*>(ref.Get());
}

// The sizes are compared first because std::equal reads as many characters of b as a has. The
// casts matter too: tolower is undefined for negative char values.
bool EqualsNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// A list file's "Path" names a file inside its own folder: relative, no "..", no drive or server.
// Others are dropped with a log line (the lists live in folders the user can write).
bool ListedPathInside(std::string& path) {
    // Changes the caller's string, so a listed "Sub\a.vproj" is later opened as "Sub/a.vproj".
    std::replace(path.begin(), path.end(), '\\', '/');
    const std::filesystem::path p(path);
    // The colon test catches "C:/x", which is not an absolute path outside Windows. A server path
    // such as "\\host\x" has become "//host/x" by now and counts as absolute.
    bool inside = !path.empty() && !p.is_absolute() && path.find(':') == std::string::npos;
    // Whole parts are compared: "x/../y" is refused while "a..b.vproj" passes.
    for (const auto& part : p)
        inside = inside && part != "..";
    if (!inside)
        QC_LOG_WARNING("Template list entry outside its folder dropped: %s", path.c_str());
    return inside;
}

// The "TemplateProperties" entries of a folder's "templates.xml" whose files exist: {path, Spec}.
std::vector<std::pair<std::string, bool>> ReadFolderList(const std::string& folder,
                                                         const char* caller) {
    // The folder is joined to the names directly and so must end in a slash.
    std::vector<std::pair<std::string, bool>> out;
    media::Ref<media::IPropertyBag> document = media::CreatePropertyBag();
    if (!document) {
        QC_LOG_ERROR("Create interface fail: 0x%.8X (%s)", 0x80004005u, caller);
        return out;
    }
    // A folder without a list is an ordinary case and is not logged: the callers also scan the
    // folder for project files.
    if (!fsutil::FileExistsWithSize(folder + "templates.xml", nullptr) ||
        FAILED(document->LoadFromFile(folder + "templates.xml")))
        return out;
    const int count = document->GetCount("TemplateProperties");
    for (int i = 0; i < count; ++i) {
        media::Ref<media::IPropertyBag> child;
        if (FAILED(document->GetChild("TemplateProperties", i, 0, child)) || !child)
            continue;
        std::string path = child->GetString("Path", 0, "");
        bool spec = false;
        child->ReadBool("Spec", 0, spec);
        if (ListedPathInside(path) && fsutil::FileExistsWithSize(folder + path, nullptr))
            out.emplace_back(folder + path, spec);
    }
    return out;
}

} // namespace

// Creates a project and opens the file into it. If opening fails, releaseOnFailure decides whether
// the holder is emptied or keeps the unopened project; if no project could be created, it is null
// either way.
bool CAppSettings::OpenTemplateProject(project::ProjectRef& holder, const std::string& path,
                                       bool releaseOnFailure, int fontRecovery) {
    (void)fontRecovery; // text objects keep their stored font either way
    holder = nullptr;
    // Without a projects manager the project is created on its own, so templates can be loaded in
    // either case.
    project::ProjectRef project = m_projectsManager ? m_projectsManager->CreateProject(false)
                                                    : project::CProject::CreateNew(nullptr, false);
    if (!project)
        return false;
    holder = project;
    project->SetEditable(false);
    // Done before OpenProject, so that the store has no eventor while the file is read.
    if (auto library = project->GetResourceLibrary())
        if (CResourceLibrary* store = library->GetResourceStore())
            store->SetEventor(nullptr);
    project::ProjectLoadContext context;
    // Only read: every running program (and tool) reads the shipped templates at once.
    context.sharedRead = true;
    // Their scenes are read for their objects and styles: no preparing threads for each of them.
    context.sceneCreation = project::kSceneCreationWithoutThreads;
    int complete = 0;
    if (!project->OpenProject(path, &complete, context)) {
        if (releaseOnFailure)
            holder = nullptr;
        return false;
    }
    return true;
}

// Gathers the files the folder's list names and those found by mask, opens each and keeps its
// scenes of template type 1 or 4. A file that does not open is logged and skipped, and the result
// is true regardless.
bool CAppSettings::LoadProjectsTemplates(const std::string& folder) {
    std::vector<std::string> paths;
    for (const auto& entry : ReadFolderList(folder, "CAppSettings::LoadProjectsTemplates"))
        paths.push_back(entry.first);
    fsutil::FindFilesByMask(folder, "*.vproj", paths);
    // Later duplicates go (exact comparison: another letter case is another file here).
    std::vector<std::string> unique;
    for (const std::string& p : paths)
        if (std::find(unique.begin(), unique.end(), p) == unique.end())
            unique.push_back(p);
    for (const std::string& path : unique) {
        project::ProjectRef project;
        const bool opened = OpenTemplateProject(project, path, true, 0);
        QC_LOG_INFO("Init %s project templates: %d", path.c_str(), int(opened));
        if (!opened || !project)
            continue;
        // The count is read anew each round because removal shortens the list, and stepping back
        // after a removal keeps the next scene from being passed over. With types 1, 2, 4 the
        // second is removed, and index 1 is then visited again for the former third.
        for (int i = 0; i < int(project->GetScenes().size()); ++i) {
            project::SceneRef ref = project->GetScene(i);
            project::CSceneSettings* scene = SceneOf(ref);
            bool known = false;
            // Compares with projects kept from earlier files and calls. The current project joins
            // the list after this loop; were it there already, its scenes would match themselves
            // and be removed.
            for (const project::ProjectRef& kept : m_ProjectTemplates)
                for (const project::SceneRef& other : kept->GetScenes())
                    known =
                        known || (other && scene && other->GetSceneUID() == scene->GetSceneUID());
            // An object that is no scene gets type 0 and is removed like the other unwanted types.
            const int type = scene ? scene->GetTemplateType() : 0;
            if (!known && (type == 1 || type == 4)) {
                // The returned picture is ignored: the call is made so that the preview tiles
                // exist before a gallery asks for them.
                GetTemplatePreview(project.Get(), i, true);
                continue;
            }
            project->RemoveScene(ref.Get());
            --i;
        }
        if (!project->GetScenes().empty())
            m_ProjectTemplates.push_back(project);
    }
    return true;
}

// Adds to m_TransitionTemplates without emptying it; ReleaseTransitionTemplates does that. Scenes
// of template type 2 are kept, and entries marked "Spec" are loaded a second time as a strong
// variant.
bool CAppSettings::LoadTransitionTemplates(IProgressSteps* progress) {
    // Set before any file is read, so it records that loading was done, even if the folder held
    // nothing.
    m_TransitionTemplatesLoaded = true;
    const std::string folder = m_programFolder + "Templates/Transitions/";
    auto entries = ReadFolderList(folder, "CAppSettings::LoadTransitionTemplates");
    std::vector<std::string> scanned;
    fsutil::FindFilesByMask(folder, "*.vproj", scanned);
    // A scanned file already listed is left out even if the letter case differs, so the listed
    // entry and its "Spec" flag win. Project templates are compared exactly instead.
    for (const std::string& path : scanned)
        if (std::none_of(entries.begin(), entries.end(),
                         [&](const auto& e) { return EqualsNoCase(e.first, path); }))
            entries.emplace_back(path, false);
    if (progress)
        progress->SetRange(int(entries.size()));
    for (const auto& [path, strong] : entries) {
        // The second pass opens the file afresh, since filtering and renaming alter the loaded
        // project.
        for (int pass = 0; pass < (strong ? 2 : 1); ++pass) {
            project::ProjectRef project;
            const bool opened = OpenTemplateProject(project, path, true, pass);
            QC_LOG_INFO("Init %s background templates: %d", path.c_str(), int(opened));
            if (!opened || !project)
                continue;
            // The strong copy needs its own identity beside the first: uid "abc" becomes "abc-0"
            // and title "Fade" becomes "Fade Strong". Its scenes get the same suffix below.
            if (pass == 1) {
                project->SetProjectUID(project->GetProjectUID() + "-0");
                project->SetTitle(project->GetTitle() + " Strong");
            }
            for (int i = 0; i < int(project->GetScenes().size()); ++i) {
                project::SceneRef ref = project->GetScene(i);
                project::CSceneSettings* scene = SceneOf(ref);
                if (scene && pass == 1)
                    scene->SetSceneUID(scene->GetSceneUID() + "-0");
                if (scene && scene->GetTemplateType() == 2) {
                    GetTemplatePreview(project.Get(), i, true);
                    continue;
                }
                project->RemoveScene(ref.Get());
                --i;
            }
            if (!project->GetScenes().empty())
                m_TransitionTemplates.push_back(project);
        }
        // One step per entry, not per pass, to match the range set above. Failed files are counted
        // too, as the "continue" above leaves just the pass.
        if (progress)
            progress->StepIt();
    }
    return true;
}

void CAppSettings::ReleaseTransitionTemplates() {
    m_TransitionTemplates.clear();
    m_TransitionTemplatesLoaded = false;
}

// Returns 1 if the file opened and 0 if not. A 1 does not promise a project: if no scene of type 3
// remains, the holder is null all the same, so callers should test the holder.
std::int32_t CAppSettings::LoadStylesTemplate(project::ProjectRef& holder,
                                              const std::string& path) {
    // The previous styles go first, so a failed reload leaves none rather than the old ones.
    holder = nullptr;
    if (!fsutil::FileExistsWithSize(path, nullptr)) {
        QC_LOG_INFO("Inited '%s' template: failed, file not exist", path.c_str());
        return 0;
    }
    const bool opened = OpenTemplateProject(holder, path, true, 0);
    QC_LOG_INFO("Inited '%s' template: %d", path.c_str(), int(opened));
    if (holder) {
        for (int i = 0; i < int(holder->GetScenes().size()); ++i) {
            project::SceneRef ref = holder->GetScene(i);
            project::CSceneSettings* scene = SceneOf(ref);
            // A style project of no frame rate could not place its styles in time.
            if (scene && scene->GetTemplateType() == 3 && holder->GetFrameRate() > 0)
                continue;
            holder->RemoveScene(ref.Get());
            --i;
        }
        // Also reached when the frame rate is 0 or less, because the loop has then removed all the
        // scenes.
        if (holder->GetScenes().empty())
            holder = nullptr;
    }
    return opened ? 1 : 0;
}

std::int32_t CAppSettings::LoadUserStyles() {
    return LoadStylesTemplate(m_UserStyles, m_userTemplateFolder + "userstyles.vproj");
}

// Returns one of the image's two preview tiles, the second if asked. The picture belongs to the
// image or to the settings and must not be deleted by the caller. Null means there is no project,
// library or scene, or no tiles could be made.
pixel::CBufferedImage* CAppSettings::GetTemplatePreview(project::CProject* project, int index,
                                                        bool second) {
    if (!project || !project->GetResourceLibrary())
        return nullptr;
    CResourceLibrary* store = project->GetResourceLibrary()->GetResourceStore();
    project::CSceneSettings* scene = SceneOf(project->GetScene(index));
    if (!scene)
        return nullptr;
    // Without a store the reference stays empty and the lookup ends in the default picture, as it
    // does for a thumbnail id that names no image.
    ResourceObjectRef resource =
        store ? store->FindResourceByID(scene->GetTemplateThumbnail(), -1) : ResourceObjectRef();
    auto* image = dynamic_cast<CResourceImage*>(resource.Get());
    if (!image)
        return &m_DefaultTemplatePicture;
    // Tiles are made at the first request and reused later, which is what the loaders' early calls
    // rely on.
    if (!image->HasPreviewTiles() && !image->CreatePreviewTiles(nullptr, false))
        return nullptr;
    auto* tiles = image->GetPreviewTiles();
    return tiles ? &(*tiles)[second ? 1 : 0] : nullptr;
}

} // namespace qc::settings
