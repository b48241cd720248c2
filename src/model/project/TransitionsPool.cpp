/*
 * Loads and saves the transitions that a project's objects use, in two stored forms. Version 1
 * embeds the scene and library of each transition in the project. Version 2 stores identifiers
 * with object id lists, takes the scenes from the application's transitions project and falls back
 * on a nested "TransitionsCache" project. Saving gathers the entries from the scenes; loading
 * hands each entry to the scenes that implement ITransitionScene. LoadTransitionLinks turns
 * version 1 entries into version 2 links by way of LoadTransitionsV2. The Install functions set
 * the factory that makes the pools.
 */
#include "model/project/TransitionsPool.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "model/project/SceneCopies.h"
#include "platform/win/Log.h"
#include "storage/keyed/FieldTable.h"

namespace qc::project {
namespace {

// Set while a nested "TransitionsCache" project is being opened on this thread: the writer nests
// one level only, so a cache inside the cache is left unread instead of recursing into it.
thread_local int t_NestedOpen = 0;

bool EqualsNoCase(const std::string& a, const std::string& b) {
    // The sizes are compared first because std::equal reads b as far as a reaches. The bytes are
    // taken as unsigned char because tolower is undefined for negative values other than EOF.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// Null for a null scene and for one that has no transitions side; the callers skip such scenes.
ITransitionScene* SceneSide(IProjectScene* scene) {
    return dynamic_cast<ITransitionScene*>(scene);
}

// Reads a stored count: missing is 0, a negative or oversized one is refused.
bool ReadCount(CPropertiesReader& section, const char* key, std::int32_t* count, bool* present) {
    *present = section.ReadInt(key, count);
    if (!*present)
        *count = 0;
    // The limit itself is still accepted. Without this check a damaged count such as -1 would be
    // turned into a huge vector size in LoadTransitionLinks.
    return *count >= 0 && *count <= kMaxStoredListEntries;
}

// Reads a transition's library and scene from its sub-storage into a new auxiliary project; null
// when either cannot be read.
ProjectRef ReadEmbeddedTransition(CStorageReader& storage, CProjectSettings& owner,
                                  ProjectLoadContext& context, int index, const char* what) {
    ProjectRef project = CreateAuxiliaryProject(owner.GetClipboardHandler());
    if (!project) {
        QC_LOG_ERROR("CProjectSettings::LoadTransitions: Failed to create %stemplate project when "
                     "loading: %d",
                     what, index);
        return {};
    }
    // Without a library sub-storage the project goes on with the library it was created with; only
    // one that is there but cannot be opened is an error. It is opened first so that it is in
    // place when the scene loads.
    CStorageReader library = storage.OpenStorage("TransitionsLibrary");
    if (!library.IsFailed() &&
        (!project->GetLibrary() || !project->GetLibrary()->OpenLibrary(library, context))) {
        QC_LOG_ERROR("CProjectSettings::LoadTransitions: Failed to load resource library for "
                     "%stransition: %d",
                     what, index);
        return {};
    }
    const ProjectServices& services = GetProjectServices();
    SceneRef scene =
        services.createScene ? services.createScene(project.Get(), nullptr, 0) : SceneRef{};
    if (!scene) {
        QC_LOG_ERROR("CProjectSettings::LoadTransitions: Failed to create %sscene when loading: %d",
                     what, index);
        return {};
    }
    if (!scene->Load(storage, context)) {
        QC_LOG_ERROR("CProjectSettings::LoadTransitions: Failed to load scene for %stransition: %d",
                     what, index);
        return {};
    }
    // The scene joins the project only after it has loaded, so a project returned from here holds
    // a completely read scene.
    project->AddScene(std::move(scene));
    return project;
}

// Writes the project's first scene and its library into a new sub-storage; 0 written, 1 the scene
// failed (logged), 2 the library failed.
int WriteEmbeddedTransition(CStorageWriter& root, const std::string& name, CProject& project,
                            ProjectSaveContext& context, bool* sticky, const char* what) {
    CStorageWriter storage = root.CreateStorage(name);
    if (storage.IsFailed()) {
        *sticky = false;
        return 1;
    }
    // The project must have at least one scene; SaveTransitions checks this before both of its
    // calls.
    IProjectScene* scene = project.GetScenes().front().Get();
    if (!scene->Save(storage, context)) {
        QC_LOG_ERROR("CProjectSettings::SaveTransitions: Transition %ssaving fail: %s", what,
                     project.GetProjectUID().c_str());
        *sticky = false;
        return 1;
    }
    CStorageWriter library = storage.CreateStorage("TransitionsLibrary");
    if (library.IsFailed()) {
        *sticky = false;
        // The scene is already stored, so 0 lets the caller write the entry's fields too, while
        // the cleared flag still reports the failed library storage.
        return 0;
    }
    if (!project.GetLibrary() || !project.GetLibrary()->SaveLibrary(library, {}, context, true)) {
        QC_LOG_ERROR("CProjectSettings::SaveTransitions: Transitions Library saving fail");
        // The flag is left alone here, because the callers answer 2 by ending the save with false
        // at once.
        return 2;
    }
    return 0;
}

} // namespace

// Returns the first match and skips scenes without a transitions side. The loading paths ignore
// case, while SaveTransitionsV2 asks for an exact match.
IProjectScene* FindSceneByUid(const CProjectSettings& project, const std::string& uid,
                              bool ignoreCase) {
    for (const SceneRef& scene : project.GetScenes()) {
        ITransitionScene* side = SceneSide(scene.Get());
        if (!side)
            continue;
        const std::string own = side->GetSceneUID();
        if (ignoreCase ? EqualsNoCase(own, uid) : own == uid)
            return scene.Get();
    }
    return nullptr;
}

// One list is passed through the scenes in turn, so a scene can extend entries that an earlier one
// added. Version 1 asks for entries split by frame size, version 2 does not.
std::vector<TransitionPoolEntry> CTransitionsPool::CollectEntries(bool sameSizeOnly) const {
    std::vector<TransitionPoolEntry> list;
    for (const SceneRef& scene : Scenes())
        if (ITransitionScene* side = SceneSide(scene.Get()))
            side->CollectTransitionUsages(list, sameSizeOnly);
    return list;
}

int CTransitionsPool::LoadTransitionsV2(CStorageReader& root, CPropertiesReader& section,
                                        ProjectLoadContext& context) {
    return LoadTransitionsV2(root, section, context, nullptr);
}

// With given null the entries come from the storage, otherwise from the caller, and the cache is
// not touched. Returns 1 when the links are made or there is nothing to do, 0 when version 1
// entries exist without a cache or a given entry has no scene, and -1 on failure.
int CTransitionsPool::LoadTransitionsV2(CStorageReader& root, CPropertiesReader& section,
                                        ProjectLoadContext& context,
                                        const std::vector<TransitionPoolEntry>* given) {
    CStorageReader cache;
    if (!given) {
        cache = root.OpenStorage("TransitionsCache");
        // SaveTransitionsV2 writes no cache for an empty list, so a cache that cannot be opened
        // together with a version 1 count of 0 is read as a project without transitions.
        if (cache.IsFailed()) {
            std::int32_t v1Count = 0;
            section.ReadIntDef("TransitionsPoolCount", &v1Count, 0);
            if (v1Count != 0)
                return 0;
            m_Project->SetPoolVersion(2);
            m_Project->SetV1ToV2(false);
            return 1;
        }
        // The counter is above 0 only while the cache is being opened further down. Returning 1
        // lets that inner open count as successful.
        if (t_NestedOpen > 0) {
            QC_LOG_WARNING("CProjectSettings::LoadTransitionsV2: inner \"TransitionsCache\" left "
                           "unread");
            return 1;
        }
    }
    CProject* transitions = m_Services ? m_Services->GetTransitionsProject() : nullptr;
    if (!transitions)
        return -1;
    ProjectRef temporary = CreateAuxiliaryProject(m_Project->GetClipboardHandler());
    if (!temporary)
        return -1;

    std::int32_t count = 0;
    if (given) {
        count = std::int32_t(given->size());
    } else {
        bool present = false;
        if (!ReadCount(section, "TransitionsPoolCountV2", &count, &present)) {
            QC_LOG_ERROR("CProjectSettings::LoadTransitionsV2: bad count %d", count);
            return -1;
        }
        if (present) {
            m_Project->SetPoolVersion(2);
            if (count == 0)
                m_Project->SetV1ToV2(false);
        }
    }

    // The changes go into a copy, so the caller's own context keeps its progress and scene
    // creation settings.
    ProjectLoadContext nested = context;
    nested.progress = nullptr;
    nested.sceneCreation = 0;
    nested.auxiliary = true;
    bool cacheOpened = false;

    for (std::int32_t i = 0; i < count; ++i) {
        std::vector<std::int32_t> left, right;
        std::string nodeUid;
        if (given) {
            left = (*given)[std::size_t(i)].mixInIds;
            right = (*given)[std::size_t(i)].mixOutIds;
            nodeUid = (*given)[std::size_t(i)].nodeUid;
        } else {
            keyed::LoadFields(section,
                              TransitionEntryFields("V2", std::size_t(i), left, right, nodeUid));
        }
        if (nodeUid.empty())
            return -1;

        IProjectScene* scene = FindSceneByUid(*transitions, nodeUid, true);
        if (!scene) {
            // LoadTransitionLinks puts the scenes of its entries in place beforehand, and no cache
            // storage was opened for them, so there is nowhere else to look.
            if (given)
                return 0;
            // The cache is opened at the first scene that the transitions project lacks, and at
            // most once: if entries 1 and 2 both need it, entry 2 uses the project opened for
            // entry 1.
            if (!cacheOpened) {
                cacheOpened = true;
                ++t_NestedOpen;
                // The qualified call runs the version in CProjectSettings, even if CProject
                // overrides it. The counter is lowered before the result is examined, so a failed
                // open does not leave it raised.
                const bool opened =
                    temporary->CProjectSettings::OpenProject(cache, nullptr, nested);
                --t_NestedOpen;
                if (!opened || temporary->GetScenes().empty())
                    return -1;
            }
            IProjectScene* cached = FindSceneByUid(*temporary, nodeUid, true);
            if (!cached || !m_Services->CopySceneIntoProject(*cached, *transitions))
                return -1;
            // The scene is looked up again because cached belongs to the temporary project, which
            // goes away on return; the descriptor has to be made from the copy in the transitions
            // project.
            scene = FindSceneByUid(*transitions, nodeUid, true);
            if (!scene)
                return -1;
        }

        TransitionDescriptor descriptor;
        if (!m_Services->MakeTransitionDescriptor(*transitions, nodeUid, *scene, &descriptor))
            return -1;
        // The entry does not say which scene holds its objects, so each scene gets the full id
        // lists.
        for (const SceneRef& own : Scenes())
            if (ITransitionScene* side = SceneSide(own.Get()))
                side->LinkTransition(left, right, descriptor, static_cast<CProject&>(*m_Project));
    }
    return 1;
}

int CTransitionsPool::LoadTransitionLinks(CStorageReader& root, CPropertiesReader& section,
                                          ProjectLoadContext& context) {
    // Cleared first, so that the early returns leave it off; it is set again only after the links
    // have been made.
    m_Project->SetV1ToV2(false);
    std::int32_t count = 0;
    bool present = false;
    if (!ReadCount(section, "TransitionsPoolCount", &count, &present) || count == 0)
        return 0;
    CProject* transitions = m_Services ? m_Services->GetTransitionsProject() : nullptr;
    if (!transitions || !m_Services->HasTemplateCatalogue())
        return 0;

    std::vector<TransitionPoolEntry> entries(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        TransitionPoolEntry& e = entries[std::size_t(i)];
        keyed::LoadFields(
            section, TransitionEntryFields("", std::size_t(i), e.mixInIds, e.mixOutIds, e.nodeUid));
        // One entry without a name, or without any object ids, stops the whole conversion: the
        // entries are linked together or left to version 1.
        if (e.nodeUid.empty() || (e.mixInIds.empty() && e.mixOutIds.empty()))
            return 0;
    }

    // This pass only looks paths up. If the first entry has a template file and the second has
    // none, the function returns before the first template is added to the transitions project.
    std::vector<std::pair<std::string, std::string>> templates; // NodeUID, path
    for (const TransitionPoolEntry& e : entries) {
        if (FindSceneByUid(*transitions, e.nodeUid, true))
            continue;
        const std::optional<std::string> path = m_Services->FindTemplatePath(e.nodeUid);
        // With the error_code overload a path that cannot be examined counts as not existing
        // instead of throwing.
        std::error_code ec;
        if (!path || !std::filesystem::exists(*path, ec))
            return 0;
        templates.emplace_back(e.nodeUid, *path);
    }
    // Two entries may name the same template, and both are then listed because nothing was added
    // in the pass above. The repeated lookup keeps the second from being added again.
    for (const auto& [nodeUid, path] : templates)
        if (!FindSceneByUid(*transitions, nodeUid, true) &&
            !m_Services->AddTemplateScene(path, nodeUid, static_cast<CProject&>(*m_Project),
                                          *transitions))
            return 0;

    const int result = LoadTransitionsV2(root, section, context, &entries);
    if (result >= 1) {
        m_Project->SetV1ToV2(true);
        m_Project->SetPoolVersion(2);
        return result;
    }
    // Both 0 and -1 end here: the project stays at version 1 and the caller sees 0.
    m_Project->SetPoolVersion(1);
    return 0;
}

// Reads the embedded form. It works without the transition services, since each scene comes from
// the project's own storage.
bool CTransitionsPool::LoadTransitions(CStorageReader& root, CPropertiesReader& section,
                                       ProjectLoadContext& context) {
    std::int32_t count = 0;
    bool present = false;
    if (!ReadCount(section, "TransitionsPoolCount", &count, &present)) {
        QC_LOG_ERROR("CProjectSettings::LoadTransitions: bad count %d", count);
        return false;
    }
    if (count > 0)
        m_Project->SetPoolVersion(1);
    ProjectLoadContext nested = context;
    nested.progress = nullptr;
    nested.sceneCreation = 0;

    for (std::int32_t i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        CStorageReader storage = root.OpenStorage("TransitionScene" + n);
        // SaveTransitions counts an entry without a template scene but creates no storage for it,
        // so gaps in the numbering are skipped rather than taken as errors.
        if (storage.IsFailed())
            continue;
        // A transition that cannot be read fails the open: saving without it would lose it.
        ProjectRef pool = ReadEmbeddedTransition(storage, *m_Project, nested, i, "");
        if (!pool)
            return false;
        ProjectRef cached;
        CStorageReader cachedStorage = root.OpenStorage("TransitionCachedScene" + n);
        // The cached scene is optional: without its storage the scenes are handed a null project,
        // but one that is present and unreadable fails the load.
        if (!cachedStorage.IsFailed()) {
            cached = ReadEmbeddedTransition(cachedStorage, *m_Project, nested, i, "cached ");
            if (!cached)
                return false;
        }
        std::vector<std::int32_t> left, right;
        std::string nodeUid;
        keyed::LoadFields(section, TransitionEntryFields("", std::size_t(i), left, right, nodeUid));
        for (const SceneRef& scene : Scenes())
            if (ITransitionScene* side = SceneSide(scene.Get()))
                side->ApplyTransitionLinks(left, right, *pool, cached.Get(), nodeUid);
    }
    return true;
}

bool CTransitionsPool::SaveTransitionsV2(CStorageWriter& root, CPropertiesWriter& section,
                                         ProjectSaveContext& context) {
    CProject* transitions = m_Services ? m_Services->GetTransitionsProject() : nullptr;
    if (!transitions) {
        section.UpdateResult(false);
        return false;
    }
    const std::vector<TransitionPoolEntry> entries = CollectEntries(false);
    // The entries are checked before anything is written, so a transition unknown to the
    // transitions project ends the save with the section and the storage still untouched.
    for (const TransitionPoolEntry& e : entries)
        if (!FindSceneByUid(*transitions, e.nodeUid, false))
            return false;
    ProjectRef temporary = CreateAuxiliaryProject(m_Project->GetClipboardHandler());
    if (!temporary)
        return false;
    // Entries that share a scene copy it once. The inner lookup cannot give null, because the loop
    // above found each name with the same exact comparison.
    for (const TransitionPoolEntry& e : entries)
        if (!FindSceneByUid(*temporary, e.nodeUid, false) &&
            !m_Services->CopySceneIntoProject(*FindSceneByUid(*transitions, e.nodeUid, false),
                                              *temporary))
            return false;

    section.UpdateResult(
        section.WriteIntDef("TransitionsPoolCountV2", std::int32_t(entries.size()), 0));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The field table takes the lists and the name by modifiable reference, as it also serves
        // for loading, so a copy of the const entry is passed.
        TransitionPoolEntry e = entries[i];
        keyed::SaveFields(section,
                          TransitionEntryFields("V2", i, e.mixInIds, e.mixOutIds, e.nodeUid));
    }
    if (entries.empty())
        return true;
    CStorageWriter cache = root.CreateStorage("TransitionsCache");
    if (cache.IsFailed()) {
        section.UpdateResult(false);
        return false;
    }
    // This context is built anew instead of copied from the caller's. The cache is packed for a
    // cloud save too, even when context.pack is false.
    ProjectSaveContext nested;
    nested.pack = context.pack || context.cloud;
    nested.onlyUsedResources = true;
    nested.noBackup = nested.keepPath = nested.keepModified = true;
    nested.withProjectData = false;
    section.UpdateResult(temporary->CProjectSettings::SaveProject(cache, {}, nested));
    // The section gathers the results so far, so a failed count or field write also makes this
    // false, not just a failed cache.
    return section.GetResult();
}

// Most failures only clear sticky and let the remaining entries be written; the section learns of
// them at the end and the return value is still true. A library that cannot be saved is the one
// case that returns false.
bool CTransitionsPool::SaveTransitions(CStorageWriter& root, CPropertiesWriter& section,
                                       ProjectSaveContext& context) {
    const std::vector<TransitionPoolEntry> entries = CollectEntries(true);
    ProjectSaveContext nested = context;
    nested.progress = nullptr;
    nested.onlyUsedResources = true;
    bool sticky = section.WriteIntDef("TransitionsPoolCount", std::int32_t(entries.size()), 0);

    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TransitionPoolEntry& e = entries[i];
        const std::string n = std::to_string(i);
        if (!e.templateProject || e.templateProject->GetScenes().empty()) {
            sticky = false;
        } else {
            const int written = WriteEmbeddedTransition(root, "TransitionScene" + n,
                                                        *e.templateProject, nested, &sticky, "");
            if (written == 2)
                return false;
            // The ids and the name are stored only for a scene that was written, so the loader
            // does not find fields for a scene that failed.
            if (written == 0) {
                TransitionPoolEntry stored = e;
                // SaveFields stands to the left of the && so that it runs even when sticky is
                // already false.
                sticky = keyed::SaveFields(section, TransitionEntryFields("", i, stored.mixInIds,
                                                                          stored.mixOutIds,
                                                                          stored.nodeUid)) &&
                         sticky;
            }
        }
        if (e.cachedProject && !e.cachedProject->GetScenes().empty() &&
            WriteEmbeddedTransition(root, "TransitionCachedScene" + n, *e.cachedProject, nested,
                                    &sticky, "cached scene ") == 2)
            return false;
    }
    section.UpdateResult(sticky);
    return true;
}

bool ITransitionServices::CopySceneIntoProject(IProjectScene& scene, CProject& to) {
    // The leading :: picks the free function; the plain name would find this member instead. A
    // scene that is not a CScene is passed on as null.
    return bool(::qc::project::CopySceneIntoProject(&to, dynamic_cast<CScene*>(&scene), true));
}

bool ITransitionServices::MakeTransitionDescriptor(CProject& transitions,
                                                   const std::string& nodeUid, IProjectScene& scene,
                                                   TransitionDescriptor* out) {
    const TemplateSceneNode node =
        MakeTemplateNodeForScene(&transitions, nodeUid, dynamic_cast<CScene*>(&scene));
    // On failure out is left as it was. On success the name comes from the node, not from the
    // nodeUid argument.
    if (!node.ok)
        return false;
    out->nodeUid = node.name;
    out->twoSided = node.severalObjects;
    return true;
}

namespace {
// Not owned here. The factory hands this pointer to the pools it makes, so the services have to
// outlive them.
ITransitionServices* g_Services = nullptr;
}

ITransitionServices* GetTransitionServices() {
    return g_Services;
}

void InstallTransitionsPool(ITransitionServices* services) {
    g_Services = services;
    // The lambda reads g_Services when a pool is made, not when it is installed. Null services
    // clear the factory, so it makes no more pools.
    GetProjectServices().createTransitionsPool =
        services ? TransitionsPoolFactory([](CProjectSettings* project) {
            return std::unique_ptr<ITransitionsPool>(new CTransitionsPool(project, g_Services));
        })
                 : TransitionsPoolFactory{};
}

namespace {

// Without the application's transitions project there is no version-2 pool to write: the project
// writes version 1 (its transitions embedded) instead.
class CEmbeddedTransitionsPool final : public CTransitionsPool {
public:
    explicit CEmbeddedTransitionsPool(CProjectSettings* project)
        : CTransitionsPool(project, nullptr) {}
    // Unlike the base version this leaves the section's result alone, so the refusal does not
    // count as a write error when version 1 is written next.
    bool SaveTransitionsV2(CStorageWriter&, CPropertiesWriter&, ProjectSaveContext&) override {
        return false;
    }
};

} // namespace

void InstallEmbeddedTransitionsPool() {
    // The services are cleared too, so GetTransitionServices returns null. Both Install functions
    // set the same factory, and the later call wins.
    g_Services = nullptr;
    GetProjectServices().createTransitionsPool = [](CProjectSettings* project) {
        return std::unique_ptr<ITransitionsPool>(new CEmbeddedTransitionsPool(project));
    };
}

} // namespace qc::project
