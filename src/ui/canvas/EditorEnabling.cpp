// Which editing commands are available for the selection: one set of rules that the canvas (on
// its own selection) and the timeline and the main window (on the timeline's selection too) share.
#include <algorithm>

#include "model/objectbase/TrackingPoint.h"
#include "platform/window/core/DataExchange.h"
#include "platform/window/core/Gallery.h"
#include "platform/window/core/Wnd.h"
#include "settings/params/AppParams.h"
#include "ui/canvas/Editor.h"

namespace qc::ui {

using wk::CmdUI;

namespace {

constexpr UINT kUnicodeText = 13;

template <class Pred> bool Any(const CEditor::ObjectList& list, Pred pred) {
    return std::any_of(list.begin(), list.end(), pred);
}

bool IsVideoMedium(const CBaseObject* o) {
    return o->HasKindFlag(kObjVideo);
}

bool HasResource(const CBaseObject* o) {
    return bool(o->GetResource(0));
}

// Free shape or polyline shown now whose points hold a start of a sub-path followed later by a
// point that starts none.
bool HasOpenSubPath(CBaseObject* o) {
    if (!(o->IsClassId(kClassFreeShape) || o->IsClassId(kClassPolyline)) || !o->IsShownAtCursor())
        return false;
    bool started = false;
    for (CBaseObject* child : o->GetChildren().GetObjects()) {
        auto* p = child && child->IsClassId(kClassControlPoint)
                      ? dynamic_cast<CServicePoint*>(child)
                      : nullptr;
        if (!p)
            continue;
        const bool marks = p->m_TrackStartPoint && p->m_NewShapeStartPoint;
        if (marks)
            started = true;
        else if (started && !p->m_TrackStartPoint && !p->m_NewShapeStartPoint)
            return true;
    }
    return false;
}

} // namespace

std::string CEditor::GetResourceFilePath(CBaseObject*) const {
    return {};
}

bool CEditor::TextClipboardAvailable(CBaseObject* text) const {
    auto* engine = AsText(text);
    const UINT own = engine ? engine->GetClipboardFormat() : 0;
    return (own != 0 && wk::Clipboard::IsFormatAvailable(own)) ||
           wk::Clipboard::IsFormatAvailable(kUnicodeText);
}

void CEditor::OnUpdateEditCommands(CmdUI* ui, bool canvasOnly) {
    const UINT id = ui->m_nID;
    editor::CEditorContext* ctx = m_pEditorContext;
    editor::IEditorTimeline* timeline = ctx ? ctx->GetTimeline() : nullptr;
    const bool scene = ctx && ctx->CurrentScene;
    if (timeline && !scene) {
        ui->Enable(FALSE);
        return;
    }
    ObjectList s;
    CollectSelection(s, canvasOnly);
    CBaseObject* text = nullptr;
    if (canvasOnly && s.size() == 1 && s[0]->IsClassId(kClassRichText) && IsInTextEditing(s[0]))
        text = s[0];
    editor::IEditorOperations& ops = ctx ? ctx->Ops() : editor::CEditorContext{}.Ops();
    CObjectsContainer* c = GetObjectsContainer();
    switch (id) {
    case 22024:
        ui->Enable(Any(s, [](auto* o) { return !o->HasKindFlag(kObjEffect); }));
        return;
    case 22025:
        ui->Enable(ctx && ops.IsSourceViewerEnabled() && s.size() == 1 && HasResource(s[0]));
        return;
    case 22026:
        ui->Enable(ctx && ops.HasEditorPage() && Any(s, HasResource));
        return;
    case 22027:
        ui->Enable(timeline && scene && !s.empty());
        return;
    case 22028:
        ui->Enable(
            Any(s, [this](auto* o) { return HasResource(o) && !GetResourceFilePath(o).empty(); }));
        return;
    case 22060:
    case 22061:
        if (text)
            ui->Enable(TextCanUndo(text, id == 22061));
        else if (id == 22060)
            OnUpdateUndo(ui);
        else
            OnUpdateRedo(ui);
        return;
    case 22062:
    case 22065:
        if (text)
            ui->Enable(TextHasSelection(text));
        else if (ctx && ctx->DeleteTimelineLayers)
            ui->Enable(timeline && timeline->GetSelectedLayers(nullptr) > 0);
        else
            ui->Enable(!s.empty());
        return;
    case 22063:
        ui->Enable(text ? TextHasSelection(text) : !s.empty());
        return;
    case 22064:
        if (!text)
            OnUpdatePasteToPosition(ui, canvasOnly);
        else
            ui->Enable(!TrackingMode() && TextClipboardAvailable(text));
        return;
    case 22066:
        ui->Enable(text ? !TextIsEmpty(text) : (c && c->GetSize() > 0));
        return;
    case 22067:
    case 22068:
        ui->Enable(timeline && scene);
        return;
    case 22069: {
        if (!c || s.size() > 1) {
            ui->Enable(FALSE);
            return;
        }
        CBaseObject* o = s.empty() ? c->GetActiveObject() : s[0];
        if (o && o->HasKindFlag(kObjEffect) && !o->HasKindFlag(kObjMotion))
            o = o->GetParentObject();
        if (!o) {
            ui->Enable(TRUE);
            return;
        }
        ui->Enable(o->HasKindFlag(kObjAcceptsTransforms) &&
                   (!o->IsClassId(kClassSprite) || !SpriteDrawsChildrenDirectly(o)));
        return;
    }
    default:
        ui->Enable(TRUE);
        return;
    }
}

void CEditor::OnUpdateAlignCommands(CmdUI* ui, bool canvasOnly) {
    const UINT id = ui->m_nID;
    editor::CEditorContext* ctx = m_pEditorContext;
    editor::IEditorTimeline* timeline = ctx ? ctx->GetTimeline() : nullptr;
    const bool tracking = TrackingMode();
    ObjectList s;
    CollectSelection(s, canvasOnly);
    const auto movable = [](CBaseObject* o) {
        return !o->IsPositionFrozen() && o->HasKindFlag(kObjCanvas) &&
               (!o->HasKindFlag(kObjEffect) || o->IsClassId(kClassMovePointEffect) ||
                o->IsClassId(kClassMoveMapEffect));
    };
    const auto sizable = [](CBaseObject* o) {
        return !o->IsPositionFrozen() && o->HasKindFlag(kObjDrawable);
    };
    switch (id) {
    case 22001:
        ui->Enable(!tracking);
        return;
    case 22002:
    case 22003:
        ui->Enable(!tracking && timeline && timeline->GetSelectedLayers(nullptr) == 1);
        return;
    case 22073:
    case 22074:
    case 22075:
    case 22076:
    case 22097:
    case 22098:
        ui->Enable(Any(s, movable));
        return;
    case 22077:
    case 22106:
    case 22108:
    case 22109:
        ui->Enable(Any(s, sizable));
        return;
    case 22078:
    case 22079:
    case 22080:
    case 22081:
        if (tracking)
            ui->Enable(FALSE);
        else if (ctx && ctx->TimelineLayerRows)
            ui->Enable(timeline && timeline->GetSelectedLayers(nullptr) > 0);
        else
            ui->Enable(Any(s, [](auto* o) {
                return !o->HasKindFlag(kObjMotion) && !o->HasKindFlag(kObjPointMotion);
            }));
        return;
    case 22082: {
        if (tracking) {
            ui->Enable(FALSE);
            return;
        }
        const int pane = ctx ? ctx->Ops().GetPropertiesPaneState() : -1;
        if (pane == 0 && !s.empty())
            ui->Enable(ctx->Ops().CanShowPropertiesPane());
        else
            ui->Enable(!s.empty());
        return;
    }
    case 22105:
        ui->Enable(TRUE);
        ui->SetCheck(settings::GetAppParams().AlignMode ? 1 : 0);
        return;
    default:
        ui->Enable(TRUE);
        return;
    }
}

void CEditor::OnUpdateGroupCommands(CmdUI* ui, bool canvasOnly) {
    ObjectList s;
    CollectSelection(s, canvasOnly);
    switch (ui->m_nID) {
    case 22083:
    case 24500:
        ui->Enable(s.size() > 1);
        return;
    case 22084:
        ui->Enable(Any(s, [](auto* o) { return o->GetGroup() > 0; }));
        return;
    case 24501:
        ui->Enable(Any(s, [](auto* o) { return o->GetLink() > 0; }));
        return;
    default:
        ui->Enable(TRUE);
        return;
    }
}

void CEditor::OnUpdateObjectCommands(CmdUI* ui, bool canvasOnly) {
    editor::CEditorContext* ctx = m_pEditorContext;
    editor::IEditorTimeline* timeline = ctx ? ctx->GetTimeline() : nullptr;
    if (!timeline) {
        ui->Enable(FALSE);
        return;
    }
    ObjectList s;
    CollectSelection(s, canvasOnly);
    if (!ctx->CurrentScene || s.empty()) {
        ui->Enable(FALSE);
        return;
    }
    const bool tracking = TrackingMode();
    const auto videoOrImage = [](auto* o) { return IsVideoMedium(o) || o->IsClassId(31); };
    const auto unfrozen = [](auto* o) { return !o->IsPositionFrozen(); };
    switch (ui->m_nID) {
    case 24602:
        ui->Enable(!tracking);
        return;
    case 24603:
        ui->Enable(!tracking && s.size() == 1 &&
                   (IsVideoMedium(s[0]) || s[0]->IsClassId(kClassAudio) ||
                    s[0]->HasKindFlag(kObjAudioVisualisation)));
        return;
    case 24606:
    case 24612:
        ui->Enable(CanConvertToSprite() && !tracking && Any(s, [](auto* o) {
                       return !o->HasKindFlag(kObjEffect) && !o->HasKindFlag(kObjServicePoint);
                   }));
        return;
    case 24607:
        ui->Enable(!tracking && Any(s, HasOpenSubPath));
        return;
    case 26050:
        ui->Enable(Any(s, [&](auto* o) { return unfrozen(o) && o->HasKindFlag(kObjDrawable); }));
        return;
    case 26224:
    case 26227:
    case 26228:
        ui->Enable(Any(s, [&](auto* o) { return unfrozen(o) && videoOrImage(o); }));
        return;
    case 26226:
        ui->Enable(!tracking && s.size() == 1 && videoOrImage(s[0]) && HasResource(s[0]));
        return;
    case 35592:
    case 35593:
        ui->Enable(!tracking && Any(s, [&](auto* o) { return videoOrImage(o) && HasResource(o); }));
        return;
    case 35660:
        ui->Enable(m_pConversions && m_pConversions->CanCreateMovementMap() && s.size() == 1 &&
                   s[0]->IsClassId(kClassVideo));
        return;
    case 35697:
        ui->Enable(TRUE);
        return;
    case 35704:
    case 35705:
    case 35706:
    case 35707:
        ui->Enable(!tracking && Any(s, [this](auto* o) {
            return o->IsClassId(kClassRichText) && !IsInTextEditing(o);
        }));
        return;
    case 35759:
        ui->Enable(
            Any(s, [this](auto* o) { return o->IsClassId(kClassVideo) && HasTelemetryFile(o); }));
        return;
    default:
        ui->Enable(FALSE);
        return;
    }
}

void CEditor::OnUpdateOpenLevel(CmdUI* ui, bool canvasOnly) {
    ObjectList s;
    CollectSelection(s, canvasOnly);
    ui->Enable(GetObjectsContainer() && !TrackingMode() && s.size() == 1);
}

void CEditor::OnUpdateTimelineWindow(CmdUI* ui, bool canvasOnly) {
    ObjectList s;
    CollectSelection(s, canvasOnly);
    ui->Enable(m_pEditorContext && m_pEditorContext->CurrentScene &&
               m_pEditorContext->GetTimeline() && s.size() == 1);
}

void CEditor::OnUpdatePasteToPosition(CmdUI* ui, bool) {
    if (TrackingMode()) {
        ui->Enable(FALSE);
        return;
    }
    OnUpdatePaste(ui);
}

void CEditor::OnUpdateAudioEffectCommands(CmdUI* ui, bool canvasOnly) {
    CObjectsContainer* c = GetObjectsContainer();
    if (!c || TrackingMode()) {
        ui->Enable(FALSE);
        return;
    }
    ObjectList s;
    CollectSelection(s, canvasOnly);
    CBaseObject* active = c->GetActiveObject();
    bool on = (active && active->HasPlayableAudio()) || (s.size() == 1 && s[0]->HasPlayableAudio());
    if (ui->m_nID == 35504)
        on = on || Any(s, [](auto* o) { return o->HasPlayableAudio(); });
    ui->Enable(on);
}

void CEditor::OnUpdateEffectCommands(CmdUI* ui, bool canvasOnly) {
    const UINT id = ui->m_nID;
    if (TrackingMode()) {
        ui->Enable(FALSE);
        return;
    }
    ObjectList s;
    CollectSelection(s, canvasOnly);
    CObjectsContainer* c = GetObjectsContainer();
    if (id == 35090) {
        bool on = s.size() == 1 && s[0]->IsClassId(kClassSprite) && s[0]->GetCreationSource() == 1;
        if (!on && !s.empty() && c) {
            CLayerObject* layer = c->GetLayerOfObject(s[0]);
            on = std::all_of(s.begin(), s.end(),
                             [&](auto* o) { return c->GetLayerOfObject(o) == layer; });
        }
        ui->Enable(on);
        return;
    }
    if (!c) {
        ui->Enable(FALSE);
        return;
    }
    CBaseObject* active = c->GetActiveObject();
    const auto target = [&](std::uint64_t flag) {
        return (active && active->HasKindFlag(flag)) || (s.size() == 1 && s[0]->HasKindFlag(flag));
    };
    switch (id) {
    case 35214:
    case 35215:
    case 35216:
    case 35218:
        ui->Enable(target(0x4000000));
        return;
    default:
        break;
    }
    switch (id) {
    case 35060:
    case 35061:
    case 35062:
    case 35063:
    case 35065:
    case 35067:
    case 35068:
    case 35069:
    case 35250:
        if ((active && active->IsClassId(kClassPolyline)) ||
            Any(s, [](auto* o) { return o->IsClassId(kClassPolyline); })) {
            ui->Enable(FALSE);
            return;
        }
        break;
    default:
        break;
    }
    bool on = (id == 35068 || id == 35069) ? target(0x200) : target(kObjAcceptsTransforms);
    if (id == 35084)
        on = on && HasDeLogoResource();
    ui->Enable(on);
}

void CEditor::OnUpdateQuickStyles(CmdUI* ui, bool canvasOnly) {
    if (TrackingMode()) {
        ui->Enable(FALSE);
        return;
    }
    ObjectList s;
    CollectSelection(s, canvasOnly);
    ui->Enable(Any(s, [](auto* o) { return o->HasKindFlag(0x100); }));
    // The quick-styles gallery marks the styles the one selected picture carries and shows the
    // style last applied from the canvas.
    wk::Gallery* gallery =
        ui->m_nID == kQuickStylesGallery ? wk::AsGallery(ui->m_pControl) : nullptr;
    if (!gallery)
        return;
    std::vector<int> applied;
    if (s.size() == 1)
        CollectQuickStyles(s.front(), applied);
    bool changed = gallery->CheckedIds() != applied;
    gallery->CheckedIds() = std::move(applied);
    const wk::GalleryItems* items = gallery->GetItems();
    const int selected = gallery->GetSelectedItem();
    const int shown = items && selected >= 0 ? items->GetItem(selected)->id : -1;
    if (items && m_nQuickStyle != shown) {
        const int index = m_nQuickStyle >= 0 ? items->FindItem(m_nQuickStyle) : -1;
        changed |= gallery->SetSelectedItem(index);
    }
    if (changed)
        gallery->RedrawParent();
}

void CEditor::OnUpdateChartCommands(CmdUI* ui) {
    CObjectsContainer* c = GetObjectsContainer();
    CBaseObject* active = c ? c->GetActiveObject() : nullptr;
    if (ui->m_nID == 35300)
        ui->Enable(active && active->IsClassId(35));
    else
        ui->Enable(active && active->IsClassId(3000));
}

void CEditor::OnUpdateTimelineCursorCommands(CmdUI* ui) {
    editor::CEditorContext* ctx = m_pEditorContext;
    editor::IEditorTimeline* timeline = ctx ? ctx->GetTimeline() : nullptr;
    ui->Enable(timeline && ctx->CurrentScene && timeline->GetSelectionCount() == 1);
}

bool CEditor::UpdateCommand(CmdUI* ui, bool canvasOnly) {
    const UINT id = ui->m_nID;
    if ((id >= 22024 && id <= 22028) || (id >= 22060 && id <= 22072) || id == 22128) {
        OnUpdateEditCommands(ui, canvasOnly);
        return true;
    }
    if (id == 22001 || id == 22002 || id == 22003 || (id >= 22073 && id <= 22082) || id == 22097 ||
        id == 22098 || id == 22105 || id == 22106 || id == 22108 || id == 22109) {
        OnUpdateAlignCommands(ui, canvasOnly);
        return true;
    }
    switch (id) {
    case 24602:
    case 24603:
    case 24606:
    case 24607:
    case 24612:
    case 26050:
    case 26224:
    case 26226:
    case 26227:
    case 26228:
    case 35592:
    case 35593:
    case 35660:
    case 35697:
    case 35704:
    case 35705:
    case 35706:
    case 35707:
    case 35759:
        OnUpdateObjectCommands(ui, canvasOnly);
        return true;
    case 35534:
        OnUpdateOpenLevel(ui, canvasOnly);
        return true;
    case 34983:
        OnUpdateTimelineWindow(ui, canvasOnly);
        return true;
    case 34984:
    case 34985:
        OnUpdateTimelineCursorCommands(ui);
        return true;
    case 22083:
    case 22084:
    case 24500:
    case 24501:
        OnUpdateGroupCommands(ui, canvasOnly);
        return true;
    case 22107:
        OnUpdatePasteToPosition(ui, canvasOnly);
        return true;
    case 22260:
        OnUpdateQuickStyles(ui, canvasOnly);
        return true;
    case 35300:
    case 35301:
        OnUpdateChartCommands(ui);
        return true;
    default:
        break;
    }
    if (id >= 35476 && id <= 35505) {
        OnUpdateAudioEffectCommands(ui, canvasOnly);
        return true;
    }
    if ((id >= 35025 && id <= 35084) || (id >= 35090 && id <= 35102) ||
        (id >= 35200 && id <= 35219) || (id >= 35250 && id <= 35253) ||
        (id >= 35350 && id <= 35358) || (id >= 35400 && id <= 35403)) {
        OnUpdateEffectCommands(ui, canvasOnly);
        return true;
    }
    return false;
}

} // namespace qc::ui
