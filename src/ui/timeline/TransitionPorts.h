#pragma once
// The panes of the editor page that the timeline's transition menu and template drops use: the
// transitions properties pane, the templates pane with its catalogue and the template
// instantiation. They come later; until then their ports do nothing (no pane, nothing found) and
// the checks answer them with fakes.

#include <functional>
#include <string>
#include <vector>

#include "ui/timelinecore/TransitionMenu.h"

class CBaseObject;
class CObjectsContainer;
namespace qc::project {
class CProject;
class CScene;
} // namespace qc::project

namespace qc::timeline {

// The transitions properties pane and the catalogue it searches.
class ITransitionsPanePort {
public:
    virtual ~ITransitionsPanePort() = default;
    virtual bool HasTemplatesPane() const { return false; }
    virtual bool HasBasicEffectsPane() const { return false; }
    // The pane's answer about one side of the pair (mixOut: the first's mix-out, else the
    // second's mix-in).
    virtual PairSideAnswer QueryPairTransitions(CBaseObject* /*first*/, CBaseObject* /*second*/,
                                                bool /*mixOut*/) {
        return {};
    }
    // Whether the catalogue knows the template key.
    virtual bool FindTemplate(const std::string& /*key*/) const { return false; }
    // Applies the template to the pair (in the order given) with an apply mode (0, 1, 128, 256).
    virtual void ApplyTemplateToPair(const std::string& /*key*/, CBaseObject* /*a*/,
                                     CBaseObject* /*b*/, int /*mode*/) {}
    // The object whose transitions the pane shows, and showing one again.
    virtual CBaseObject* GetCurrentObject() const { return nullptr; }
    virtual void ShowObject(CBaseObject* /*object*/) {}
    // The templates pane selects the template; the preview pane shows its preview items.
    virtual void SelectTemplate(const std::string& /*key*/) {}
    virtual void PreviewTemplate(const std::string& /*key*/) {}
    virtual void ShowBasicEffects() {}
    // The templates pane opens on the transitions group of the catalogue.
    virtual void ShowTransitionsGroup() {}
};

// A template being dragged from the gallery: its catalogue key, display name and type (2: a
// transition template).
struct DraggedTemplate {
    std::string key;
    std::string name;
    int type = 0;
    // A template that is not a transition may still be used at mix points.
    bool mixPointUse = false;
};

// An error of the template instantiation: its code and the template's name.
struct TemplateError {
    int code = 0;
    std::string name;
};

// What one instantiation produced: the objects, held by their own container (owned by the
// port until Release).
struct TemplateInstance {
    bool ok = false;
    CObjectsContainer* container = nullptr;
    std::vector<CBaseObject*> objects;
};

// The templates pane (the editor page's dragged templates and their files) and the template
// instantiation.
class ITemplatesPort {
public:
    virtual ~ITemplatesPort() = default;
    virtual std::vector<DraggedTemplate> GetDraggedTemplates() const { return {}; }
    // Whether a drag of the page's own templates is in progress (the own-drag flag).
    virtual bool IsOwnTemplateDrag() const { return false; }
    // Waits until every template has its files on disk; pump is called while waiting so that the
    // window paints. False when they did not arrive.
    virtual bool WaitForTemplateFiles(const std::vector<DraggedTemplate>& /*templates*/,
                                      const std::function<void()>& /*pump*/) {
        return false;
    }
    virtual TemplateInstance InstantiateTemplate(const DraggedTemplate& /*t*/,
                                                 project::CProject* /*project*/,
                                                 project::CScene* /*scene*/,
                                                 CBaseObject* /*target*/, int /*start*/,
                                                 int /*placement*/,
                                                 std::vector<TemplateError>& /*errors*/,
                                                 bool /*keepAspect*/) {
        return {};
    }
    virtual void Release(TemplateInstance& /*instance*/) {}
};

} // namespace qc::timeline
