#pragma once
// The transitions properties pane of the editor page as the timeline's transition menu uses it.
// It comes later; until then its port does nothing (no pane, nothing found) and the checks answer
// it with fakes.

#include <string>

#include "ui/timelinecore/TransitionMenu.h"
#include "ui/timelineports/ports.h"

class CBaseObject;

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

} // namespace qc::timeline
