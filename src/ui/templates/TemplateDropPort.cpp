/*
 * Brings templates dragged from the gallery onto the timeline. TakeDropData puts the ids carried
 * by the drop into the drag service, the methods in between look their templates up there, and
 * DropDone restores the former ids. Transitions dropped on a pair or on one side of an object both
 * go through ApplyTransitionToObjects. Other templates are built by InstantiateTemplate, which
 * keeps the result in m_Made or m_Effects because the caller gets only raw pointers; Release then
 * lets it go, after cloning effects into their target.
 */
#include "ui/templates/TemplateDropPort.h"

#include <algorithm>
#include <cstdlib>

#include "model/container/ObjectsContainer.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "platform/window/core/DataExchange.h"
#include "settings/appsettings/AppSettings.h"
#include "ui/templates/TemplateErrors.h"

namespace qc::ui {

bool TakeTemplateIds(wk::DataObject* data, catalogue::TemplateDragService& drags) {
    std::string ids;
    // Null data or data without the template format returns false and leaves the drag service as
    // it was.
    if (!data || !data->GetBytes(wk::RegisterClipboardFormat(catalogue::kTemplateIdsFormat), ids))
        return false;
    drags.SetDragBytes(ids);
    return true;
}

timeline::TemplateRole DropRoleOfTemplate(const catalogue::CEffectTemplate& t) {
    switch (catalogue::DropRoleOf(t)) {
    case catalogue::DropRole::Transition:
        return timeline::TemplateRole::Transition;
    case catalogue::DropRole::Effect:
        return timeline::TemplateRole::Effect;
    case catalogue::DropRole::Either:
        return timeline::TemplateRole::Either;
    case catalogue::DropRole::Objects:
        break;
    }
    return timeline::TemplateRole::Objects;
}

bool ApplyTransitionToObjects(const TemplateDropHost& host, const catalogue::TemplateRef& t,
                              CBaseObject* first, CBaseObject* second, int kind) {
    // The template's files must have arrived before it is applied; without a waitForFiles callback
    // nothing is applied at all.
    if (!t || !first || !host.waitForFiles || !host.waitForFiles({t}, {}))
        return false;
    std::vector<TemplateError> errors;
    auto* project = dynamic_cast<project::CProject*>(first->GetProject());
    const catalogue::MixApplyResult r = catalogue::ApplyTransitionTemplate(
        first, second, *t, kind, settings::GetAppSettings().HasCustomConfig(),
        project ? project->GetTransitionsProject() : nullptr, &errors);
    // Reported before the result is tested, so that the errors of a failed attempt are shown too.
    ReportTemplateErrors(errors);
    if (!r.applied)
        return false;
    first->InvalidateFromHere();
    if (second)
        second->InvalidateFromHere();
    if (host.transitionApplied)
        host.transitionApplied(*t, r.bothSides);
    return true;
}

void CTemplateDropPort::TakeDropData(wk::DataObject& data) {
    // Read before TakeTemplateIds replaces them, and saved only if it did. A successful call needs
    // its DropDone before the next one, or the dropped ids would be saved as the former ones.
    std::vector<std::string> before = m_Drags.Ids();
    if (TakeTemplateIds(&data, m_Drags))
        m_BeforeDrop = std::move(before);
}

void CTemplateDropPort::DropDone() {
    // Without saved ids the drop brought none of its own, and the drag service keeps what it has.
    if (m_BeforeDrop)
        m_Drags.SetIds(std::move(*m_BeforeDrop));
    m_BeforeDrop.reset();
}

std::vector<timeline::DraggedTemplate> CTemplateDropPort::GetDraggedTemplates() const {
    std::vector<timeline::DraggedTemplate> out;
    for (const catalogue::TemplateRef& t : m_Drags.Dragged()) {
        timeline::DraggedTemplate d;
        d.role = DropRoleOfTemplate(*t);
        d.fitsMixPoints = d.role == timeline::TemplateRole::Transition || t->m_Transition;
        d.applicable = t->m_DragReady;
        // The key is how WaitForTemplateFiles and InstantiateTemplate find the template again
        // through the drag service.
        d.key = t->m_NodeUid;
        d.name = t->GetName();
        out.push_back(d);
    }
    return out;
}

bool CTemplateDropPort::ApplyTemplateToPair(CBaseObject* first, CBaseObject* second, int) {
    const std::vector<catalogue::TemplateRef> dragged = m_Drags.Dragged();
    // Of several dragged templates only the first is applied, as a pair takes one transition.
    return !dragged.empty() &&
           ApplyTransitionToObjects(m_Host, dragged.front(), first, second, kTransitionPair);
}

bool CTemplateDropPort::ApplyTemplateToSide(CBaseObject* object, timeline::BlockSide side) {
    const std::vector<catalogue::TemplateRef> dragged = m_Drags.Dragged();
    return !dragged.empty() &&
           ApplyTransitionToObjects(m_Host, dragged.front(), object, nullptr,
                                    side == timeline::BlockSide::Start ? kTransitionMixIn
                                                                       : kTransitionMixOut);
}

bool CTemplateDropPort::WaitForTemplateFiles(
    const std::vector<timeline::DraggedTemplate>& templates, const std::function<void()>& pump) {
    std::vector<catalogue::TemplateRef> nodes;
    // Keys the drag service no longer knows are passed over here; InstantiateTemplate reports them
    // as errors.
    for (const timeline::DraggedTemplate& t : templates)
        if (catalogue::TemplateRef n = m_Drags.Find(t.key))
            nodes.push_back(n);
    return m_Host.waitForFiles && m_Host.waitForFiles(nodes, pump);
}

timeline::TemplateInstance CTemplateDropPort::InstantiateTemplate(
    const timeline::DraggedTemplate& t, project::CProject* project, project::CScene* scene,
    CBaseObject* target, int start, int placement, std::vector<timeline::TemplateError>& errors,
    bool keepAspect, bool intoTarget) {
    catalogue::TemplateRef node = m_Drags.Find(t.key);
    if (!node) {
        errors.push_back({catalogue::kTemplateOpening, t.name});
        return {};
    }
    // Without a target the request falls back to a free-standing object, and the code below can
    // rely on target being set whenever intoTarget is true.
    intoTarget = intoTarget && target;
    std::vector<TemplateError> found;
    catalogue::ApplyRequest request;
    request.targetProject = project;
    request.targetScene = intoTarget ? scene : nullptr;
    request.targetObject = intoTarget ? target : nullptr;
    // Effects are timed from the start of their target: a drop at 5000 on an object starting at
    // 3000 gives 2000, and one before its start gives 0.
    request.start = intoTarget ? std::max(0, start - target->GetStartTime()) : 0;
    // A transition-like effect template takes the side of the target it was dropped on.
    if (intoTarget && (placement == 0 || placement == 1))
        request.side = placement;
    request.errors = &found;
    request.fit = keepAspect;
    catalogue::TemplateResult made = catalogue::InstantiateTemplate(nullptr, *node, request, true);
    // Passed on before the result is tested, so the caller also learns why a template gave
    // nothing.
    for (const TemplateError& e : found)
        errors.push_back({e.code, e.name});
    if (!made.ok || !made.object || !made.scene)
        return {};
    timeline::TemplateInstance out;
    out.ok = true;
    if (intoTarget) {
        for (CBaseObject* effect : made.object->GetChildren().GetObjects())
            out.objects.push_back(effect);
        // Keeps the made object alive while out.objects points at its children; Release finds this
        // entry again by its first effect.
        m_Effects[target] = made;
        return out;
    }
    made.object->SetStartTime(std::max(0, start));
    // The template's frame kept its aspect ratio inside the project's frame of another one.
    out.fitted = keepAspect && project && made.project &&
                 (std::abs(made.project->GetWidth() - project->GetWidth()) > 2 ||
                  std::abs(made.project->GetHeight() - project->GetHeight()) > 2);
    CObjectsContainer* c = made.scene->GetContainer();
    c->Add(made.object.Get(), -1);
    out.container = c;
    out.objects.push_back(made.object.Get());
    // Held under its container until Release, because the instance carries only plain pointers to
    // the container and the object.
    m_Made[c] = made;
    return out;
}

void CTemplateDropPort::Release(timeline::TemplateInstance& instance) {
    if (instance.container) {
        m_Made.erase(instance.container);
    } else if (instance.ok) {
        // The effects go into the target object they were made for.
        for (auto it = m_Effects.begin(); it != m_Effects.end();) {
            CBaseObject* target = it->first;
            const auto& effects = it->second.object->GetChildren().GetObjects();
            // An instance does not name its target, so its entry is recognised by the first effect
            // pointer. The order of instance.objects must therefore not change before Release.
            if (!instance.objects.empty() && !effects.empty() &&
                effects.front() == instance.objects.front()) {
                auto* container = dynamic_cast<CObjectsContainer*>(target->GetParent());
                // Walks a copy of the pointer list, so a change to the children during cloning
                // cannot upset the loop.
                for (CBaseObject* effect : std::vector<CBaseObject*>(effects)) {
                    ObjectRef copy;
                    effect->CloneInto(&copy, 0);
                    if (!copy)
                        continue;
                    // The copy leaves the template's project for the target's.
                    copy->SetContainerRecursive(target->GetParent(), false, false);
                    // A target inside an objects container gets the effect attached through that
                    // container; any other target takes it as a direct child.
                    if (container)
                        container->AttachEffect(target, copy.Get(), -1);
                    else
                        target->AddChild(copy.Get());
                }
                target->InvalidateFromHere();
                // Erased only after the clones are made, since the effects belong to the stored
                // result and effects refers into it.
                it = m_Effects.erase(it);
            } else {
                ++it;
            }
        }
    }
    instance = {};
}

} // namespace qc::ui
