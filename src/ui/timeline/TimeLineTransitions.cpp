// The transition menu at the joint of two mixed clips (remove, re-apply the last used template,
// find it in the panes, the audio fades) and the templates dropped on the tracks.
#include <algorithm>

#include "base/messages/Message.h"
#include "model/container/ObjectsContainer.h"
#include "model/entities/DiagramClipboardHandler.h"
#include "model/objectbase/DrawableObject.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/LayersCollection.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "platform/window/core/App.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/core/Menu.h"
#include "ui/timeline/TimeLineManager.h"
#include "ui/timelinecore/MyTrackBlock.h"
#include "ui/uihelpers/MenuResource.h"

namespace qc::timeline {

namespace {

// Hands out the address of the object's own mix block, so writing through it changes the clip.
// dynamic_cast turns a null object or one that is not drawable into null, so callers must test the
// result before they use it.
MixSettings* MixOf(CBaseObject* o) {
    auto* d = dynamic_cast<CDrawableObject*>(o);
    return d ? &d->GetMixBlock() : nullptr;
}

} // namespace

// Stores the three values for later. ShowTransitionMenu copies them into the menu's input each
// time it opens, and ApplyLastUsedTransition reads the key again when the command runs.
void CTimeLineManager::SetLastUsedTransition(const std::string& name, const std::string& key,
                                             bool bothSides) {
    m_LastTransitionName = name;
    m_LastTransitionKey = key;
    m_bLastTransitionBothSides = bothSides;
}

// Runs the menu from start to finish: it collects the state of both clips, adjusts the loaded
// pop-up, tracks it and passes the choice to OnTransitionCommand. A pair without exactly two
// blocks, a missing window or a menu that does not load ends it before anything is stored.
void CTimeLineManager::ShowTransitionMenu(POINT screen, const std::vector<CMyTrackBlock*>& pair,
                                          bool swapped) {
    if (pair.size() != 2 || !pair[0] || !pair[1] || !GetSafeHwnd())
        return;
    std::optional<wk::Menu> menu = ui::LoadMenuResource(kTransitionMenu);
    wk::Menu* popup = menu ? menu->GetSubMenu(0) : nullptr;
    if (!popup)
        return;
    TransitionMenuTarget t;
    t.pair = pair;
    // Swapped only exchanges the roles of first and second; t.pair keeps the order the caller
    // gave. With swapped set, first is therefore the object of pair[1]. Either object may be null,
    // and the menu still opens; OnTransitionCommand then takes the choice without acting on it.
    t.first = (swapped ? pair[1] : pair[0])->LinkedObject.Get();
    t.second = (swapped ? pair[0] : pair[1])->LinkedObject.Get();
    TransitionMenuInput in;
    in.first = ReadTransitionSide(t.first, true);
    in.second = ReadTransitionSide(t.second, false);
    in.templatesPane = m_pTransitions->HasTemplatesPane();
    in.basicEffectsPane = m_pTransitions->HasBasicEffectsPane();
    in.lastUsedName = m_LastTransitionName;
    in.lastUsedKey = m_LastTransitionKey;
    in.lastUsedBothSides = m_bLastTransitionBothSides;
    // The panes are asked only when the two sides leave something open and both objects exist.
    // Otherwise both answers keep their initial values.
    if (NeedsPaneAnswers(in.first, in.second) && t.first && t.second) {
        in.outAnswer = m_pTransitions->QueryPairTransitions(t.first, t.second, true);
        in.inAnswer = m_pTransitions->QueryPairTransitions(t.first, t.second, false);
    }
    // The state has to be ready before the pop-up is edited, as the greying and the captions below
    // are both taken from it.
    t.state = GetTransitionMenuState(in);
    // The "Audio transition" pop-up as a whole.
    if (t.state.audioGreyed)
        for (int i = 0; i < popup->GetMenuItemCount(); ++i)
            if (popup->GetMenuString(UINT(i), wk::MF_BYPOSITION) == "Audio transition")
                popup->EnableMenuItem(UINT(i), wk::MF_BYPOSITION | wk::MF_GRAYED);
    // "Set last used: %s" with the last used transition's name ("-" without one).
    for (unsigned id : {kLastUsedFadeOut, kLastUsedFadeIn, kLastUsedBoth}) {
        std::string text = popup->GetMenuString(id, wk::MF_BYCOMMAND);
        // The 2 is the length of the placeholder, so with a caption of Wipe the text "Set last
        // used: %s" becomes "Set last used: Wipe". An item without the placeholder keeps its text.
        // ModifyMenu gets the same id twice so that the item still sends its own command.
        if (const std::size_t at = text.find("%s"); at != std::string::npos) {
            text.replace(at, 2, t.state.lastUsedCaption);
            popup->ModifyMenu(id, wk::MF_BYCOMMAND | wk::MF_STRING, id, text);
        }
    }
    // The target must be in the member before tracking starts, because OnUpdateTransitionCommand
    // and OnTransitionCommand both do nothing without it. The local t is moved from here and must
    // not be read again.
    m_TransitionMenu = std::move(t);
    const UINT id = UINT(popup->TrackPopupMenu(
        wk::TPM_LEFTALIGN | wk::TPM_RIGHTBUTTON | wk::TPM_RETURNCMD, screen.x, screen.y, this));
    // TPM_RETURNCMD makes the chosen id the return value, with zero for a dismissed menu.
    if (id)
        OnTransitionCommand(id);
    // Cleared only after the command has run, since the command's methods work on references into
    // this object. Outside this call no block or object pointer from the menu is kept.
    m_TransitionMenu.reset();
}

// Answers only for ids in the open menu's own item list and returns false for others. The enabled
// and checked states come from the snapshot made when the menu opened, not from a new look at the
// clips.
bool CTimeLineManager::OnUpdateTransitionCommand(wk::CmdUI* ui) {
    if (!m_TransitionMenu || !m_TransitionMenu->state.items.count(ui->m_nID))
        return false;
    const TransitionMenuState& s = m_TransitionMenu->state;
    ui->Enable(s.Enabled(ui->m_nID));
    ui->SetCheck(s.Checked(ui->m_nID) ? 1 : 0);
    return true;
}

// Passes the removals, re-use and search commands to their methods and handles the audio fades
// itself after the switch. True means that the id belonged to the menu, even when a clip was
// missing or nothing changed. The methods it calls rely on its checks that the menu target is set
// and both objects are non-null.
bool CTimeLineManager::OnTransitionCommand(UINT id) {
    if (!m_TransitionMenu || !m_TransitionMenu->state.items.count(id))
        return false;
    TransitionMenuTarget& t = *m_TransitionMenu;
    if (!t.first || !t.second)
        return true;
    switch (id) {
    case kRemoveFadeOut:
    case kRemoveFadeIn:
    case kRemoveBoth:
        RemoveTransitions(id);
        return true;
    case kLastUsedFadeOut:
    case kLastUsedFadeIn:
    case kLastUsedBoth:
        ApplyLastUsedTransition(id);
        return true;
    case kFindFadeOutTemplate:
    case kFindFadeInTemplate:
    case kFindBothTemplate:
    case kFindFadeOutPreview:
    case kFindFadeInPreview:
    case kFindBothPreview:
        FindTransitionTemplate(id);
        return true;
    case kShowBasicEffects:
        m_pTransitions->ShowBasicEffects();
        return true;
    case kShowTemplates:
        m_pTransitions->ShowTransitionsGroup();
        return true;
    // Ids not listed above go on to the audio fades below, so a new menu command needs its own
    // case or it would be handled as a fade.
    default:
        break;
    }
    MixSettings* m1 = MixOf(t.first);
    MixSettings* m2 = MixOf(t.second);
    // A clip without a mix block counts as one without playable audio, whatever it holds.
    const bool a1 = m1 && t.first->HasPlayableAudio();
    const bool a2 = m2 && t.second->HasPlayableAudio();
    // The command works on copies of the flags, starting from zero for a clip without a mix block.
    // The copies are written back below only where there is a block to take them.
    std::uint32_t f1 = m1 ? m1->FlagsMix : 0, f2 = m2 ? m2->FlagsMix : 0;
    std::vector<CDiagramEntity*> both{t.first, t.second};
    if (id == kAudioFadeBoth)
        PushUndo(CUndoInfo("Apply audio fade", UNDO_CHANGE_OBJECT, &both));
    else if (id == kAudioFadeOutOnly)
        PushUndo(CUndoInfo("Apply audio fade out", UNDO_CHANGE_OBJECT, t.first));
    else
        PushUndo(CUndoInfo("Apply audio fade in", UNDO_CHANGE_OBJECT, t.second));
    // The undo step is pushed before this call and before the flags are stored, so that it is
    // taken from the clips as they were.
    ApplyAudioFadeCommand(id, a1, a2, f1, f2);
    if (m1)
        m1->FlagsMix = f1;
    if (m2)
        m2->FlagsMix = f2;
    if (m_TrackControl.GetSafeHwnd())
        m_TrackControl.RedrawControl();
    if (CObjectsContainer* c = GetContainer())
        c->SetModified(1);
    return true;
}

// Clears the mix at the joint for the first clip's end, the second clip's start, or both, and then
// brings the other clip into line. OnTransitionCommand has already made sure of the menu target
// and both clips, which are used here without a test.
void CTimeLineManager::RemoveTransitions(UINT id) {
    TransitionMenuTarget& t = *m_TransitionMenu;
    std::vector<CDiagramEntity*> both{t.first, t.second};
    if (id == kRemoveBoth)
        PushUndo(CUndoInfo("Remove transitions", UNDO_CHANGE_OBJECT, &both));
    else
        PushUndo(CUndoInfo("Remove transition", UNDO_CHANGE_OBJECT,
                           id == kRemoveFadeOut ? t.first : t.second));
    const bool out = id == kRemoveFadeOut || id == kRemoveBoth;
    const bool in = id == kRemoveFadeIn || id == kRemoveBoth;
    const std::string none;
    if (out) {
        const MixSettings* m = t.first->GetMixSettings();
        // The first clip loses its right name and gets an empty reference for that end. Its left
        // name is read and passed in again, because the call takes both names and an empty one
        // would be given for the start too.
        t.first->SetMixTransitions(std::nullopt, TransitionRef(), m ? m->LeftName : none, none);
        // The second clip gets the first as argument only after the change, so the order of these
        // two calls matters. The block below does the same with the roles exchanged.
        t.second->CopyMixTransitionToNext(t.first);
    }
    if (in) {
        const MixSettings* m = t.second->GetMixSettings();
        t.second->SetMixTransitions(TransitionRef(), std::nullopt, none, m ? m->RightName : none);
        t.first->CopyMixTransitionToNext(t.second);
    }
    CBaseObject* shown = m_pTransitions->GetCurrentObject();
    // The pane is refreshed only when it shows a clip whose end was cleared. Removing just the
    // fade out leaves a pane that shows the second clip alone.
    if (shown && ((out && shown == t.first) || (in && shown == t.second)))
        m_pTransitions->ShowObject(shown);
    t.first->InvalidateFromHere();
    t.second->InvalidateFromHere();
    if (CObjectsContainer* c = GetContainer())
        c->SetModified(1);
    m_pScene->RepaintCanvas();
}

// Puts the remembered template on the chosen side or sides and skips a side that already carries
// its key. An empty key, a template that can no longer be found, or a block whose object is gone
// ends it silently.
void CTimeLineManager::ApplyLastUsedTransition(UINT id) {
    TransitionMenuTarget& t = *m_TransitionMenu;
    const std::string& key = m_LastTransitionKey;
    if (key.empty() || !m_pTransitions->FindTemplate(key))
        return;
    auto objectOf = [](CMyTrackBlock* b) { return b ? b->LinkedObject.Get() : nullptr; };
    // The objects are read through the blocks in the order of the pair as given, while t.first and
    // t.second below follow the roles set by the swapped flag.
    CBaseObject* p0 = objectOf(t.pair[0]);
    CBaseObject* p1 = objectOf(t.pair[1]);
    if (!p0 || !p1)
        return;
    CBaseObject* shown = m_pTransitions->GetCurrentObject();
    bool reShow = false;
    const MixSettings* m1 = t.first->GetMixSettings();
    const MixSettings* m2 = t.second->GetMixSettings();
    // Testing for not fade in covers both the fade out and the both command. If the first clip's
    // RightName is already the key, the both command skips this call and goes on to the second
    // side alone.
    if (id != kLastUsedFadeIn && !(m1 && m1->RightName == key)) {
        m_pTransitions->ApplyTemplateToPair(key, p0, p1, id == kLastUsedBoth ? 1 : 128);
        reShow = reShow || shown == t.first;
    }
    if (id != kLastUsedFadeOut && !(m2 && m2->LeftName == key)) {
        if (id == kLastUsedBoth)
            m_pTransitions->ApplyTemplateToPair(key, p0, p1, 0);
        else
            m_pTransitions->ApplyTemplateToPair(key, p1, p0, 256);
        reShow = reShow || shown == t.second;
    }
    // Both sides only note that the pane is affected, so it is shown again once at the end, even
    // when two templates were applied.
    if (reShow && shown)
        m_pTransitions->ShowObject(shown);
    t.first->InvalidateFromHere();
    t.second->InvalidateFromHere();
    m_pScene->RepaintCanvas();
}

// Serves six commands: three select the template in its pane and three preview it. A clip without
// mix settings, an empty name or an unknown template leaves the panes as they are.
void CTimeLineManager::FindTransitionTemplate(UINT id) {
    TransitionMenuTarget& t = *m_TransitionMenu;
    const bool mixIn = id == kFindFadeInTemplate || id == kFindFadeInPreview;
    const MixSettings* m = (mixIn ? t.second : t.first)->GetMixSettings();
    // The fade in commands take the second clip's LeftName; all the others, including the two for
    // both sides, take the first clip's RightName.
    const std::string key = m ? (mixIn ? m->LeftName : m->RightName) : std::string();
    if (key.empty() || !m_pTransitions->FindTemplate(key))
        return;
    if (id == kFindFadeOutTemplate || id == kFindFadeInTemplate || id == kFindBothTemplate)
        m_pTransitions->SelectTemplate(key);
    else
        m_pTransitions->PreviewTemplate(key);
}

// ---- templates dropped on the tracks ------------------------------------------------------------

namespace {

// The refusals: an information box with OK (the message flags: OK, the information title and
// icon).
constexpr unsigned kRefusalFlags = msg::kOk | 0x0300;
// The keep-aspect note: an OK/Cancel box whose Cancel turns the note off (task modal).
constexpr unsigned kTaskModal = 0x2000;
constexpr unsigned kKeepAspectNoteFlags = wk::MB_OKCANCEL | kTaskModal;
// The template errors: OK/Cancel with the third button as default.
constexpr unsigned kDefaultThirdButton = 0x200;
constexpr unsigned kTemplateErrorFlags = wk::MB_OKCANCEL | kDefaultThirdButton;

// The layer a template's objects are pasted on: a row's layer given with the new-layer flag takes
// them itself where it has room over their span (a row shows one object at a time); else they go
// on a new layer beside it.
int PasteLayer(CObjectsContainer& c, int targetLayer, const std::vector<CBaseObject*>& made) {
    // The value passes through unchanged when it is -1, has no new-layer flag or names the layer
    // by an object. Only a row's layer with the new-layer flag is looked at further.
    if (targetLayer == -1 || !(targetLayer & kPositionNewLayer) ||
        (targetLayer & kPositionLayerOfObject))
        return targetLayer;
    const int id = targetLayer & kPositionIdMask;
    CBaseObject* level = c.GetActiveObject();
    // With an object opened its children's layers are searched, otherwise those of the container,
    // so the right object must be active before this is called. A row that is not found also gives
    // the value back unchanged.
    const auto& rows =
        level ? level->GetChildren().GetLayers() : c.GetLayersCollection()->GetLayers();
    const auto row = std::find_if(rows.begin(), rows.end(), [id](const CLayerObject* l) {
        return l && l->GetObjectId() == id;
    });
    if (row == rows.end())
        return targetLayer;
    for (int other : (*row)->GetObjectIds())
        if (const CBaseObject* o = c.GetObjectByID(other))
            for (const CBaseObject* m : made)
                if (m && o->GetStartTime() < std::int64_t(m->GetStartTime()) + m->GetDuration() &&
                    std::int64_t(o->GetStartTime()) + o->GetDuration() > m->GetStartTime())
                    return targetLayer;
    // The bare id, without the new-layer flag, selects the row itself.
    return id;
}

} // namespace

// Handles a drop on the tracks, where placement is set, and on the canvas, where it is -1. True
// means that the drop was dealt with, which includes a refusal with a message;
// m_bTemplateDropAdded tells whether anything was really added.
bool CTimeLineManager::ApplyDraggedTemplates(POINT /*point*/, int targetLayer, int placement) {
    const TimelineModel m = Model();
    CObjectsContainer* c = GetContainer();
    if (!c || !m.scene || !m_pTemplates->HasEditorPage() ||
        m_pTemplates->GetDraggedTemplates().empty())
        return false;
    // Reset before either route, so a refused drop does not leave the answer of an earlier one.
    m_bTemplateDropAdded = false;
    const int cursor = m_TrackControl.GetTimeLinePosition();
    if (placement != -1) {
        const int placed = PlaceTemplates(nullptr, targetLayer, placement, cursor);
        m_bTemplateDropAdded = placed > 0;
        return placed >= 0;
    }
    // The canvas: the selected objects are the targets (none: the opened level).
    const std::vector<DraggedTemplate> templates = m_pTemplates->GetDraggedTemplates();
    if (templates.front().IsTransition()) {
        // A transition belongs to a clip's start or end, which the canvas does not show.
        m_pMain->MessageKey("Messages.TemplateTransitionPlace", kRefusalFlags);
        m_pScene->RepaintCanvas();
        return true;
    }
    std::vector<CBaseObject*> selection;
    for (int i = 0; i < c->GetSize(); ++i)
        if (CBaseObject* o = c->GetObjectAt(i); o && o->IsSelected())
            selection.push_back(o);
    // At scene level with nothing selected, effects have nothing to go on. One template that can
    // make objects is enough to let the drop continue.
    if (selection.empty() && !c->GetActiveObject() &&
        std::all_of(templates.begin(), templates.end(),
                    [](const DraggedTemplate& t) { return t.role == TemplateRole::Effect; })) {
        m_pMain->MessageKey("Messages.TemplateEffectTarget", kRefusalFlags);
        return true;
    }
    const int placed =
        PlaceTemplates(selection.empty() ? nullptr : &selection, targetLayer, placement, cursor);
    m_bTemplateDropAdded = placed > 0;
    return placed >= 0;
}

// Unlike ApplyDraggedTemplates, this returns true only when something was made; a failed start
// (-1) and a run without result (0) both give false.
bool CTimeLineManager::PlaceDraggedTemplates(CBaseObject* target, int targetLayer, int placement,
                                             int start) {
    std::vector<CBaseObject*> targets{target};
    return PlaceTemplates(target ? &targets : nullptr, targetLayer, placement, start) > 0;
}

// Does the work for both drop routes. It returns -1 when it could not begin, 0 when no template
// was applied and 1 when at least one was. Between those points it holds back the container's
// notifications and moves the active object, and puts both back before it ends.
int CTimeLineManager::PlaceTemplates(const std::vector<CBaseObject*>* chosen, int targetLayer,
                                     int placement, int start) {
    const std::vector<DraggedTemplate> templates = m_pTemplates->HasEditorPage()
                                                       ? m_pTemplates->GetDraggedTemplates()
                                                       : std::vector<DraggedTemplate>{};
    const TimelineModel m = Model();
    CObjectsContainer* c = GetContainer();
    if (!c || !m.scene || templates.empty())
        return -1;
    CBaseObject* level = c->GetActiveObject();
    // The wait paints the window so that it does not look hung.
    const wk::HWND self = GetSafeHwnd();
    // The wait comes before notifications are turned off, so giving up here leaves the container
    // as it was.
    if (!m_pTemplates->WaitForTemplateFiles(templates, [self] { wk::PumpPaintMessages(self); }))
        return -1;

    // The old setting is kept, not assumed, so a caller that had already silenced the container
    // finds it still silent.
    const bool notify = c->IsNotifying();
    c->SetNotify(false);
    // A negative key state means that the key is down. Shift turns off the fitting passed to
    // InstantiateTemplate and also the note about it.
    const bool shift = wk::GetKeyState(wk::VK_SHIFT) < 0;
    std::vector<TemplateError> errors;
    bool applied = false;
    bool keepAspectNote = false;
    // One template made once: into the target (its effects, from the target's own start when the
    // target was chosen, else from the start frame) or as objects at the start frame.
    const auto make = [&](const DraggedTemplate& tpl, CBaseObject* target, bool intoTarget) {
        // With a start frame of 120, effects for a chosen target begin at 0, while effects for the
        // opened level and all new objects begin at 120.
        const int from = intoTarget && chosen ? 0 : start;
        TemplateInstance result = m_pTemplates->InstantiateTemplate(
            tpl, m.project, m.scene, target, from, placement, errors, !shift, intoTarget);
        if (result.ok) {
            // Only the first success takes a snapshot. Three templates on two targets share one,
            // and a drop where all fail takes none.
            if (!applied)
                c->Snapshot(std::nullopt);
            applied = true;
            // The target becomes active before the paste, because PasteLayer looks up its rows in
            // the active object.
            if (target)
                c->SetActiveObjectByIDEx(target->GetObjectId(), false, false);
            // The note that the template's frame was fitted with its aspect ratio kept.
            if (!shift && result.fitted)
                for (CBaseObject* o : result.objects)
                    if (o && o->HasKindFlag(kObjHoldsChildren) && !o->HasKindFlag(kObjEffect))
                        keepAspectNote = true;
            if (result.container) {
                CDiagramClipboardHandler clip;
                clip.SetUseSystemClipboard(false);
                clip.SetSelectPasted(false);
                // The first argument is false for -1, which PasteLayer also returns unchanged, so
                // no layer is asked for in that case.
                clip.SetTargetLayer(targetLayer != -1, PasteLayer(*c, targetLayer, result.objects));
                std::vector<CDiagramEntity*> made(result.objects.begin(), result.objects.end());
                clip.Copy(result.container, made);
                clip.Paste(c, CPointD{0, 0});
            }
            if (target)
                target->InvalidateFromHere();
        }
        // Runs for failed results as well, and only after the paste, which copies out of the
        // result's own container.
        m_pTemplates->Release(result);
    };
    // The chosen objects, else the opened level (null at scene level).
    const std::vector<CBaseObject*> targets = chosen ? *chosen : std::vector<CBaseObject*>{level};
    // The first template decides for the whole drop: if it is a transition nothing is made and the
    // result is 0. A transition further down the list is only skipped by itself.
    if (!templates.front().IsTransition())
        for (const DraggedTemplate& tpl : templates) {
            // An effect template gives its effects to each target; a template of objects makes
            // them once, whatever is selected.
            const bool effects =
                tpl.role == TemplateRole::Effect || (tpl.role == TemplateRole::Either && chosen);
            if (tpl.IsTransition())
                continue;
            if (effects)
                for (CBaseObject* target : targets)
                    make(tpl, target, target != nullptr);
            else
                make(tpl, level, false);
        }
    if (keepAspectNote)
        m_pMain->MessageKey("Messages.TemplateKeepAspectKey", kKeepAspectNoteFlags);
    c->SetNotify(notify);
    c->SetActiveObjectByIDEx(level ? level->GetObjectId() : -1, false, false);
    // One event stands in for those held back during the work, and it is sent only if
    // notifications were on when the call began.
    if (applied && c->IsNotifying() && c->GetEventor())
        c->GetEventor()->OnContainerEvent(1, nullptr, 0);
    m_pScene->RepaintCanvas();
    m_pMain->UpdateCommandBars();
    // Several errors share one general message. A single error picks its text by code, so code 2
    // gives Errors.InvalidTemplateType, and a code outside 0 to 3 shows no message.
    if (errors.size() > 1) {
        m_pMain->MessageKey("Errors.TemplatesAdding", kTemplateErrorFlags);
    } else if (errors.size() == 1) {
        static const char* const kKeys[] = {"Errors.TemplateOpening", "Errors.InvalidTemplateUID",
                                            "Errors.InvalidTemplateType",
                                            "Errors.InvalidTemplateStructure"};
        const int code = errors.front().code;
        if (code >= 0 && code < 4)
            m_pMain->MessageKey(kKeys[code], kTemplateErrorFlags);
    }
    return applied ? 1 : 0;
}

} // namespace qc::timeline
