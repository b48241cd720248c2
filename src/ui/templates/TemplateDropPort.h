#pragma once
// Template drops as the timeline and the scene window take them: the templates a drag carries
// (the catalogue ids of its data, resolved by the drag service over the catalogue), what each is
// to a drop, and what a drop makes of them: a transition between or beside blocks, the template's
// objects at a frame, or its effects inside the object it lands on.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "settings/catalogue/TemplateDrag.h"
#include "settings/catalogue/TemplateInstances.h"
#include "ui/timelineports/ports.h"

namespace qc::ui {

// What a drop needs of the program around the catalogue: the editor page, the template files'
// arrival (downloads are the templates pane's) and the windows told of a transition set.
struct TemplateDropHost {
    std::function<bool()> hasEditorPage;
    // Waits (bounded) until each template has its files on disk, pump called while waiting;
    // false when they did not arrive.
    std::function<bool(const std::vector<catalogue::TemplateRef>& templates,
                       const std::function<void()>& pump)>
        waitForFiles;
    // A transition template was set on the objects (bothSides: the second's side too).
    std::function<void(const catalogue::CEffectTemplate& t, bool bothSides)> transitionApplied;
};

// The kind of ApplyTransitionTemplate for a pair (a cross transition), a mix-in and a mix-out.
inline constexpr int kTransitionPair = 1, kTransitionMixOut = 128, kTransitionMixIn = 256;

// A transition template onto one object or a pair, after its files are there; the windows told.
bool ApplyTransitionToObjects(const TemplateDropHost& host, const catalogue::TemplateRef& t,
                              CBaseObject* first, CBaseObject* second, int kind);

timeline::TemplateRole DropRoleOfTemplate(const catalogue::CEffectTemplate& t);

// The timeline's port over the drag service: the dragged ids resolved through the catalogue.
class CTemplateDropPort : public timeline::ITemplateDropPort {
public:
    CTemplateDropPort(catalogue::TemplateDragService& drags, TemplateDropHost host)
        : m_Drags(drags), m_Host(std::move(host)) {}

    bool HasEditorPage() const override { return m_Host.hasEditorPage && m_Host.hasEditorPage(); }
    void TakeDropData(wk::DataObject& data) override;
    // The ids held before the drop again (a foreign drop's ids do not outlive it).
    void DropDone() override;
    std::vector<timeline::DraggedTemplate> GetDraggedTemplates() const override;
    // The first dragged template between the two objects (a cross transition).
    bool ApplyTemplateToPair(CBaseObject* first, CBaseObject* second, int mode) override;
    // The first dragged template as the object's opening (mix-in) or closing (mix-out) one.
    bool ApplyTemplateToSide(CBaseObject* object, timeline::BlockSide side) override;
    bool IsOwnTemplateDrag() const override { return !m_Drags.Dragged().empty(); }
    bool WaitForTemplateFiles(const std::vector<timeline::DraggedTemplate>& templates,
                              const std::function<void()>& pump) override;
    // A drop on the level makes the template's object at the start frame; a drop on the scene
    // window with a target object gives that object the template's effects (they enter it when
    // the instance is released, after the caller's undo step).
    timeline::TemplateInstance InstantiateTemplate(const timeline::DraggedTemplate& t,
                                                   project::CProject* project,
                                                   project::CScene* scene, CBaseObject* target,
                                                   int start, int placement,
                                                   std::vector<timeline::TemplateError>& errors,
                                                   bool keepAspect, bool intoTarget) override;
    void Release(timeline::TemplateInstance& instance) override;

private:
    catalogue::TemplateDragService& m_Drags;
    TemplateDropHost m_Host;
    std::optional<std::vector<std::string>> m_BeforeDrop;
    std::map<CObjectsContainer*, catalogue::TemplateResult> m_Made;
    std::map<CBaseObject*, catalogue::TemplateResult> m_Effects;
};

// The ids a drop's data carries given to the service; false when it carries none.
bool TakeTemplateIds(wk::DataObject* data, catalogue::TemplateDragService& drags);

} // namespace qc::ui
