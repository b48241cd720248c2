#pragma once
// Templates into projects: a catalogue template's scene opened from its project file through the
// bounded project loader, copied into a target project when that lacks it or holds an older copy,
// and adapted to where it is used (frame rate, rectangle, duration, the timing of its effects).
// Nothing in a template is run: it is data read by the loader.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/objectbase/BaseObject.h"
#include "model/objectbase/ObjectPresets.h"
#include "model/project/Project.h"
#include "model/project/TransitionsPool.h"
#include "settings/catalogue/EffectTemplate.h"

namespace qc::catalogue {

// Error codes of a template's instantiation (the list the callers show afterwards).
enum TemplateErrorCode : int {
    kTemplateOpening = 0,
    kTemplateInvalidUid = 1,
    kTemplateInvalidType = 2,
    kTemplateInvalidStructure = 3,
};
// The language key of a code ("" for another code).
const char* TemplateErrorKey(int code);
// What a batch of errors shows: none, "Errors.TemplatesAdding" for several, else the one's key.
std::string TemplateErrorsMessageKey(const std::vector<TemplateError>& errors);

struct TemplateScene {
    bool ok = false;
    project::ProjectRef project;
    project::SceneHandle scene;
};

// The template's scene from its own project file, opened into a new auxiliary project. A variant
// node ("…~N" with flags bit 6 or 7) opens the scene named by the uid less its last two characters
// with variant number 2 for "~5" and 1 otherwise, and renames it to the full uid.
TemplateScene LoadTemplateScene(const CEffectTemplate& t, int openFlags);
// The scene name and variant number LoadTemplateScene uses for the node.
std::pair<std::string, int> TemplateSceneName(const CEffectTemplate& t);

// Where an applied template goes.
struct ApplyRequest {
    project::CProject* templateProject = nullptr;
    project::CScene* templateScene = nullptr;
    project::CProject* targetProject = nullptr;
    project::CScene* targetScene = nullptr;
    CBaseObject* targetObject = nullptr;
    int start = 0;
    int side = -1; // 0 opening, 1 closing, -1 none given (the layout may set it)
    std::vector<TemplateError>* errors = nullptr;
    bool fit = true;
    bool direct = false;
};

struct TemplateResult {
    bool ok = false;
    project::ProjectRef project;
    project::SceneHandle scene;
    ObjectRef object;
};

// The template's scene adapted to the request: the template project converted to the target's
// rate, the template object fitted into the target rectangle, given the target's duration and its
// effects laid out in time. The target is only read; the template project is changed.
TemplateResult ApplyTemplateScene(const CEffectTemplate& node, ApplyRequest& request);

// The template's objects made for the target from its opened scene (errors 1 to 3 in the list).
TemplateResult CreateTemplateObjects(const CEffectTemplate& node, const TemplateScene& opened,
                                     ApplyRequest request);

// Opens the template and makes its objects. With a target project handle the template's scene is
// also kept there (by the node's name), replaced when the copy there is older.
TemplateResult InstantiateTemplate(project::CProject* targetProjectHandle, const CEffectTemplate& t,
                                   ApplyRequest request, bool lastFlag);

void SetSceneTemplateInfo(project::CScene& scene, project::CProject& templateProject,
                          const CEffectTemplate& t);
void ClearTitlesRecursive(CBaseObject& object);

// The children of the object made for a side (0 mix-in, 1 mix-out) of a transition timed relative
// to the template scene's transition (their creation links in hundred-millionths of it: the
// overlap of its two objects, else the span of the children); false when that side has no
// effects to play.
bool TimeTransitionRelative(const CEffectTemplate& t, project::CScene& scene, CBaseObject& made,
                            int side);

// The top-level objects of a scene (objects of its container with no parent object).
std::vector<CBaseObject*> TopLevelObjects(project::CScene& scene);

// ---- mix transitions
// The transition of the template made for the owner's side (0 mix-in, 1 mix-out): the template's
// object for that side fitted to the owner, alone in the first scene of a project of its own.
// With a cache project the template's scene is kept there (a newer version replaces it). Null
// when it cannot be made.
TransitionRef BuildMixTransitionFromTemplate(const CEffectTemplate& t, int side, CBaseObject& owner,
                                             project::CProject* cache,
                                             std::vector<TemplateError>* errors);
// The "SceneVersion" of a transition's first scene (-1 without one).
int TransitionSceneVersion(ITransitionProject* transition);
// A transition whose first scene has a "TemplateType" above 0.
bool IsTemplateTransition(ITransitionProject* transition);

struct MixApplyResult {
    bool applied = false;   // a transition was set (one undo step taken)
    bool built = false;     // one was made anew
    bool bothSides = false; // the second object's mix-in was set too
};
// The template applied to one object or a pair: kind 256 the first object's mix-in, 128 and more
// its mix-out only, below 128 its mix-out and the second object's mix-in (a cross transition).
// A side that already shows the same node at the same version is reused. rebuild: always made
// anew (the publisher's configuration).
MixApplyResult ApplyTransitionTemplate(CBaseObject* first, CBaseObject* second,
                                       const CEffectTemplate& t, int kind, bool rebuild,
                                       project::CProject* cache,
                                       std::vector<TemplateError>* errors);

// The application's side of the projects' transition pools: its transitions project (the
// template scenes that transitions are made from, by node id) and the catalogue the nodes come
// from. Saved projects keep their template transitions as links to those scenes and rebuild them
// when opened.
class CTemplateTransitionServices : public project::ITransitionServices {
public:
    CTemplateTransitionServices(std::function<TemplateRef()> catalogue,
                                std::function<project::CProject*()> transitions)
        : m_Catalogue(std::move(catalogue)), m_Transitions(std::move(transitions)) {}
    project::CProject* GetTransitionsProject() override;
    bool HasTemplateCatalogue() const override;
    std::optional<std::string> FindTemplatePath(const std::string& nodeUid) override;
    bool AddTemplateScene(const std::string& path, const std::string& nodeUid,
                          project::CProject& project, project::CProject& transitions) override;
    project::ProjectRef InstantiateTransition(CBaseObject& object,
                                              const project::TransitionDescriptor& descriptor,
                                              int side, project::CProject& project,
                                              project::IProjectScene& scene) override;

private:
    std::function<TemplateRef()> m_Catalogue;
    std::function<project::CProject*()> m_Transitions;
};

// The transitions project's scenes no open project's object uses are removed (all of them, and
// its library cleared, when none is used). names: the transition names in use.
void PurgeUnusedTransitionScenes(project::CProject& transitions,
                                 const std::vector<std::string>& names);

// ---- user templates
// A new node id: a GUID in upper case without braces.
std::string NewTemplateNodeUid();

// ---- Catalogue nodes made from template scenes
// A node describing the template scene (names from its "TitleTranslation", a new node uid, the
// scene's uid, link and type; icon group, effect class and LUT name from its first objects'
// effects); null without a scene or for template type 0.
TemplateRef CreateFromScene(project::CScene* scene);
// A node from the scene appended to parent's children with the parent's version, preview
// version and path; false when no node was made.
bool AddChildFromScene(CEffectTemplate& parent, project::CScene* scene);
// The node takes what the scene describes (Assign mode 0) at the version given; whether anything
// changed.
bool UpdateFromScene(CEffectTemplate& node, project::CScene* scene, std::int32_t version);
// One child per template scene of the project file (transition scenes of two objects count the
// effects on their later- and earlier-starting objects); false when the file does not open.
bool ExpandFromProjectFile(CEffectTemplate& node, const std::string& fullPath);
// A downloaded project as the synchronisation sees it: opened with the project model, its
// scenes found by name.
class CSyncProjectScenes {
public:
    bool Open(const std::string& path, std::optional<std::vector<std::string>>& scenes);
    project::CScene* Find(const std::string& name) const;

private:
    project::ProjectRef m_Project;
};
// The default name of a user template: "%s %i" with the first number no node below the root has
// as its name. The base: one object's type, "A / B" for two, else the default template name.
std::string UserTemplateNameBase(const std::vector<CBaseObject*>& objects,
                                 const std::string& defaultName);
std::string NumberedTemplateName(CEffectTemplate& root, const std::string& base);
// A file name made of a name: separators and control characters replaced, "." and ".." refused
// (empty), at most 100 characters.
std::string PlainFileName(const std::string& name);

struct UserTemplateProject {
    bool ok = false;
    std::string path;
    std::string sceneUid;
    int type = 6;
    int fadeIn = 0, fadeOut = 0;
};
// The chosen objects of the open project written as a template project into folder/Users/: a
// transition (exactly two objects) keeps them as they are, any other template wraps copies of
// them in one protected sprite. The file is written beside its name and renamed (the project's
// save); an existing file is never overwritten. The publisher's password, when given, is set on the
// project.
UserTemplateProject WriteUserTemplateProject(project::CProject& open,
                                             const std::vector<CBaseObject*>& objects,
                                             bool transition, int duration, CRectD frame,
                                             const std::string& folder,
                                             const std::string& password);

// A template project described in code (what `qctemplates make-template` and the starter set
// write): one scene with the uid as its name, its template type, and objects with their effects.
struct TemplateEffectSpec {
    int classId = 0;
    int start = 0, duration = 0; // duration 0: the object's
    int creatingLink = 0, removingLink = 0;
};
struct TemplateObjectSpec {
    int classId = 11;
    CRectD rect{0, 0, 0, 0}; // empty: the whole frame
    int start = 0, duration = 100;
    std::string title; // empty: the object's own
    std::vector<TemplateEffectSpec> effects;
};
struct TemplateProjectSpec {
    int width = 1280, height = 720;
    double frameRate = 25;
    std::string sceneUid = "scene";
    int templateType = 3;
    std::string title;
    std::vector<TemplateObjectSpec> objects;
};
// The project (null when an object class is unknown or the description is unusable). In a
// transition template (type 2) the first object is the side that enters and the second the side
// that leaves: the second's transition effects take it out ("m_bDirectly" off).
project::ProjectRef BuildTemplateProject(const TemplateProjectSpec& spec);
// One more scene of the description in the project (false when unusable); the project's size
// is the whole frame of its objects.
bool AddTemplateSceneFromSpec(project::CProject& project, const TemplateProjectSpec& spec);
bool SaveTemplateProject(project::CProject& project, const std::string& path);

} // namespace qc::catalogue
