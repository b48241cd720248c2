// Which editing commands are available for the selection: one set of rules that the canvas (on
// its own selection) and the timeline and the main window (on the timeline's selection too) share.
#include <algorithm>

#include "model/objectbase/TrackingPoint.h"
#include "platform/window/core/DataExchange.h"
#include "platform/window/core/Gallery.h"
#include "platform/window/core/Wnd.h"
#include "settings/params/AppParams.h"
#include "ui/canvas/Editor.h"
#include "ui/commands/CommandIds.h"

namespace qc::ui {

using wk::CmdUI;

namespace {

// Passed to Clipboard::IsFormatAvailable as the second choice, after the format that the text
// object itself reports.
constexpr UINT kUnicodeText = 13;

// An empty list gives false, so each rule built on this also disables its command when nothing is
// selected.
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
    // The cheap class and visibility tests come before the walk through the children, so a shape
    // that is not shown at the cursor does not count even if its points would qualify.
    if (!(o->IsClassId(kClassFreeShape) || o->IsClassId(kClassPolyline)) || !o->IsShownAtCursor())
        return false;
    // Remembers that a start was met, because order matters: points flagged (1,1) then (0,0) give
    // true, while (0,0) then (1,1) give false.
    bool started = false;
    for (CBaseObject* child : o->GetChildren().GetObjects()) {
        // The class id is checked before the cast, and a null child or a child of another class is
        // skipped without touching started.
        auto* p = child && child->IsClassId(kClassControlPoint)
                      ? dynamic_cast<CServicePoint*>(child)
                      : nullptr;
        if (!p)
            continue;
        // A start needs both flags set and an ordinary point needs both clear. A point with just
        // one of them set neither starts a sub-path nor proves one open.
        const bool marks = p->m_TrackStartPoint && p->m_NewShapeStartPoint;
        if (marks)
            started = true;
        else if (started && !p->m_TrackStartPoint && !p->m_NewShapeStartPoint)
            return true;
    }
    return false;
}

} // namespace

// An empty path means there is no file to browse to: ID_BROWSE2 wants an object that has a
// resource and a path that is not empty.
std::string CEditor::GetResourceFilePath(CBaseObject*) const {
    return {};
}

// Pasting into text works with either the engine's own clipboard format or plain Unicode text. A
// format of 0 stands for no own format, also when AsText yields no engine, and is not looked up.
// The method is virtual, and the tests replace it to steer the paste rule without a real
// clipboard.
bool CEditor::TextClipboardAvailable(CBaseObject* text) const {
    auto* engine = AsText(text);
    const UINT own = engine ? engine->GetClipboardFormat() : 0;
    return (own != 0 && wk::Clipboard::IsFormatAvailable(own)) ||
           wk::Clipboard::IsFormatAvailable(kUnicodeText);
}

// Answers for one command per call: it gathers the selection, decides whether text is being
// edited, then switches on the id. With text in editing, undo, redo, cut, delete, copy, paste and
// select all refer to the characters inside the object instead of to the object.
void CEditor::OnUpdateEditCommands(CmdUI* ui, bool canvasOnly) {
    const UINT id = ui->m_nID;
    editor::CEditorContext* ctx = m_pEditorContext;
    editor::IEditorTimeline* timeline = ctx ? ctx->GetTimeline() : nullptr;
    const bool scene = ctx && ctx->CurrentScene;
    // A timeline without a current scene disables the whole range, undo included. With no timeline
    // at all the canvas works alone, and the rules below still apply.
    if (timeline && !scene) {
        ui->Enable(FALSE);
        return;
    }
    ObjectList s;
    CollectSelection(s, canvasOnly);
    CBaseObject* text = nullptr;
    // Text mode needs the canvas's own selection, with exactly one rich text object in editing.
    // For a call with canvasOnly false, text stays null and the object rules decide.
    if (canvasOnly && s.size() == 1 && s[0]->IsClassId(kClassRichText) && IsInTextEditing(s[0]))
        text = s[0];
    editor::IEditorOperations& ops = ctx ? ctx->Ops() : editor::CEditorContext{}.Ops();
    CObjectsContainer* c = GetObjectsContainer();
    switch (id) {
    case ID_PREVIEW_OBJECTS:
        ui->Enable(Any(s, [](auto* o) { return !o->HasKindFlag(kObjEffect); }));
        return;
    case ID_PREVIEW_IN_SOURCES:
        // The size test stands before s[0] because the list may be empty. The order of these
        // conditions has to stay.
        ui->Enable(ctx && ops.IsSourceViewerEnabled() && s.size() == 1 && HasResource(s[0]));
        return;
    case ID_RESOURCES_WINDOW:
        ui->Enable(ctx && ops.HasEditorPage() && Any(s, HasResource));
        return;
    case ID_OBJECTS_EXPLORER:
        ui->Enable(timeline && scene && !s.empty());
        return;
    case ID_BROWSE2:
        ui->Enable(
            Any(s, [this](auto* o) { return HasResource(o) && !GetResourceFilePath(o).empty(); }));
        return;
    case ID_STANDARD_UNDO:
    case ID_STANDARD_REDO:
        if (text)
            ui->Enable(TextCanUndo(text, id == ID_STANDARD_REDO));
        else if (id == ID_STANDARD_UNDO)
            OnUpdateUndo(ui);
        else
            OnUpdateRedo(ui);
        return;
    case ID_STANDARD_CUT:
    case ID_STANDARD_DELETE:
        // Three sources are tried in order. DeleteTimelineLayers replaces the object rule instead
        // of adding to it: with that flag set and no layer selected, the command is off even if
        // objects are selected.
        if (text)
            ui->Enable(TextHasSelection(text));
        else if (ctx && ctx->DeleteTimelineLayers)
            ui->Enable(timeline && timeline->GetSelectedLayers(nullptr) > 0);
        else
            ui->Enable(!s.empty());
        return;
    case ID_STANDARD_COPY:
        ui->Enable(text ? TextHasSelection(text) : !s.empty());
        return;
    case ID_STANDARD_PASTE:
        // Outside text editing, paste shares its rule with ID_PASTE_TO_POSITION, which makes the
        // tracking check itself. The text branch bypasses that method and so has to ask
        // TrackingMode here.
        if (!text)
            OnUpdatePasteToPosition(ui, canvasOnly);
        else
            ui->Enable(!TrackingMode() && TextClipboardAvailable(text));
        return;
    case ID_STANDARD_SELECTALL:
        // Outside text this looks at the container and not at the selection, so the command is
        // available with nothing selected as long as the container holds something.
        ui->Enable(text ? !TextIsEmpty(text) : (c && c->GetSize() > 0));
        return;
    case ID_DELETE_TIME_AREA:
    case ID_INSERT_TIME_AREA:
        ui->Enable(timeline && scene);
        return;
    case ID_STANDARD_CREATESCREENSHOT: {
        // One object at most can be the subject. Two or more selected objects disable the command
        // and do not fall back to the active object.
        if (!c || s.size() > 1) {
            ui->Enable(FALSE);
            return;
        }
        CBaseObject* o = s.empty() ? c->GetActiveObject() : s[0];
        // An effect that is not a motion is replaced by its parent. For a video effect attached to
        // a video, the test on kObjAcceptsTransforms is therefore made on the video.
        if (o && o->HasKindFlag(kObjEffect) && !o->HasKindFlag(kObjMotion))
            o = o->GetParentObject();
        // Null means that nothing is selected or opened, or that the effect has no parent. The
        // snapshot is then one of the scene itself, which needs no test of an object.
        if (!o) {
            ui->Enable(TRUE);
            return;
        }
        ui->Enable(o->HasKindFlag(kObjAcceptsTransforms) &&
                   (!o->IsClassId(kClassSprite) || !SpriteDrawsChildrenDirectly(o)));
        return;
    }
    default:
        // UpdateCommand sends whole id ranges here, so an id inside a range without a case of its
        // own ends up enabled.
        ui->Enable(TRUE);
        return;
    }
}

// Covers layers, alignment, sizes, stacking order and properties. Unlike the edit commands it does
// not ask for a current scene, and the timeline matters just to the cases that count layers.
void CEditor::OnUpdateAlignCommands(CmdUI* ui, bool canvasOnly) {
    const UINT id = ui->m_nID;
    editor::CEditorContext* ctx = m_pEditorContext;
    editor::IEditorTimeline* timeline = ctx ? ctx->GetTimeline() : nullptr;
    const bool tracking = TrackingMode();
    ObjectList s;
    CollectSelection(s, canvasOnly);
    // Effects have no place to align, except the two movement classes listed here. A frozen
    // position rules out any object.
    const auto movable = [](CBaseObject* o) {
        return !o->IsPositionFrozen() && o->HasKindFlag(kObjCanvas) &&
               (!o->HasKindFlag(kObjEffect) || o->IsClassId(kClassMovePointEffect) ||
                o->IsClassId(kClassMoveMapEffect));
    };
    // Sizing asks for a drawable object where moving asks for a canvas object, and it has no
    // exception for effects.
    const auto sizable = [](CBaseObject* o) {
        return !o->IsPositionFrozen() && o->HasKindFlag(kObjDrawable);
    };
    switch (id) {
    case ID_ADD_LAYER:
        ui->Enable(!tracking);
        return;
    case ID_INSERT_LAYER:
    case ID_RENAME_LAYER:
        // Exactly one selected layer is required, since inserting and renaming need a single
        // reference layer. The null argument asks for the count without a list.
        ui->Enable(!tracking && timeline && timeline->GetSelectedLayers(nullptr) == 1);
        return;
    case ID_LAYOUT_LEFT_ALIGN:
    case ID_LAYOUT_RIGHT_ALIGN:
    case ID_LAYOUT_TOP_ALIGN:
    case ID_LAYOUT_BOTTOM_ALIGN:
    case ID_LAYOUT_HCENTER_ALIGN:
    case ID_LAYOUT_VCENTER_ALIGN:
        // Tracking is left out of this test on purpose of the rule: alignment stays available in
        // that mode, while layer and order commands are switched off.
        ui->Enable(Any(s, movable));
        return;
    case ID_LAYOUT_MAKE_SAME_SIZE:
    case ID_LAYOUT_MAKE_SAME_POS_SIZE:
    case ID_LAYOUT_MAKE_SAME_WIDTH:
    case ID_LAYOUT_MAKE_SAME_HEIGHT:
        ui->Enable(Any(s, sizable));
        return;
    case ID_LAYOUT_UP:
    case ID_LAYOUT_DOWN:
    case ID_LAYOUT_FRONT:
    case ID_LAYOUT_BOTTOM:
        // Tracking wins over everything else. After that, TimelineLayerRows makes the selected
        // layers count in place of the selected objects, so a selected object does not help when
        // no layer is selected.
        if (tracking)
            ui->Enable(FALSE);
        else if (ctx && ctx->TimelineLayerRows)
            ui->Enable(timeline && timeline->GetSelectedLayers(nullptr) > 0);
        else
            ui->Enable(Any(s, [](auto* o) {
                return !o->HasKindFlag(kObjMotion) && !o->HasKindFlag(kObjPointMotion);
            }));
        return;
    case ID_PROPERTIES: {
        if (tracking) {
            ui->Enable(FALSE);
            return;
        }
        // The value -1 for a missing context can't match the test for 0 below, which is what makes
        // the use of ctx in that branch valid.
        const int pane = ctx ? ctx->Ops().GetPropertiesPaneState() : -1;
        if (pane == 0 && !s.empty())
            ui->Enable(ctx->Ops().CanShowPropertiesPane());
        else
            ui->Enable(!s.empty());
        return;
    }
    case ID_LAYOUT_ALIGN_MODE:
        ui->Enable(TRUE);
        // The command is a toggle: it is enabled in each state, and its check mark follows the
        // setting, reduced to 0 or 1.
        ui->SetCheck(settings::GetAppParams().AlignMode ? 1 : 0);
        return;
    default:
        ui->Enable(TRUE);
        return;
    }
}

// Building a group or link takes at least two objects, while undoing one takes a single member:
// one selected object with a group number above 0 is enough for ungrouping.
void CEditor::OnUpdateGroupCommands(CmdUI* ui, bool canvasOnly) {
    ObjectList s;
    CollectSelection(s, canvasOnly);
    switch (ui->m_nID) {
    case ID_LAYOUT_GROUPING_GROUPOBJECTS:
    case ID_LAYOUT_GROUPING_LINKOBJECTS:
        ui->Enable(s.size() > 1);
        return;
    case ID_LAYOUT_GROUPING_UNGROUPOBJECTS:
        ui->Enable(Any(s, [](auto* o) { return o->GetGroup() > 0; }));
        return;
    case ID_LAYOUT_GROUPING_UNLINKOBJECTS:
        ui->Enable(Any(s, [](auto* o) { return o->GetLink() > 0; }));
        return;
    default:
        ui->Enable(TRUE);
        return;
    }
}

// Checks the common conditions first: a timeline, a current scene and a selection that is not
// empty. The cases below rely on them and may read s[0] after testing for a size of 1. Unlike the
// other switches, an id without a case is disabled here, so a command newly routed from
// UpdateCommand needs a case too.
void CEditor::OnUpdateObjectCommands(CmdUI* ui, bool canvasOnly) {
    editor::CEditorContext* ctx = m_pEditorContext;
    editor::IEditorTimeline* timeline = ctx ? ctx->GetTimeline() : nullptr;
    if (!timeline) {
        ui->Enable(FALSE);
        return;
    }
    ObjectList s;
    CollectSelection(s, canvasOnly);
    // ctx can be used without a null test because a timeline was obtained from it above.
    if (!ctx->CurrentScene || s.empty()) {
        ui->Enable(FALSE);
        return;
    }
    const bool tracking = TrackingMode();
    const auto videoOrImage = [](auto* o) { return IsVideoMedium(o) || o->IsClassId(31); };
    const auto unfrozen = [](auto* o) { return !o->IsPositionFrozen(); };
    switch (ui->m_nID) {
    case ID_DUPLICATE:
        ui->Enable(!tracking);
        return;
    case ID_CUTTINGANDSPLITTING:
        ui->Enable(!tracking && s.size() == 1 &&
                   (IsVideoMedium(s[0]) || s[0]->IsClassId(kClassAudio) ||
                    s[0]->HasKindFlag(kObjAudioVisualisation)));
        return;
    case ID_CONVERTTOSPRITE:
    case ID_WITHIN_OBJECTS_RESOLUTION:
        // One suitable object is enough: a selection of a picture and an effect still enables the
        // command.
        ui->Enable(CanConvertToSprite() && !tracking && Any(s, [](auto* o) {
                       return !o->HasKindFlag(kObjEffect) && !o->HasKindFlag(kObjServicePoint);
                   }));
        return;
    case ID_CONVERT_TO_MOVEMENT_PATH:
        ui->Enable(!tracking && Any(s, HasOpenSubPath));
        return;
    case ID_SAME_SIZE_AS_PARENT:
        // Tracking does not matter for this case or for the original size and aspect commands
        // below. A frozen position does, as these commands change the object's rectangle.
        ui->Enable(Any(s, [&](auto* o) { return unfrozen(o) && o->HasKindFlag(kObjDrawable); }));
        return;
    case ID_SET_THE_ORIGINAL_SIZE:
    case ID_SET_WIDTH_BY_ASPECT:
    case ID_SET_HEIGHT_BY_ASPECT:
        ui->Enable(Any(s, [&](auto* o) { return unfrozen(o) && videoOrImage(o); }));
        return;
    case ID_CROPPING:
        ui->Enable(!tracking && s.size() == 1 && videoOrImage(s[0]) && HasResource(s[0]));
        return;
    case ID_CANCEL_CROPPING:
    case ID_AUTO_CROPPING:
        ui->Enable(!tracking && Any(s, [&](auto* o) { return videoOrImage(o) && HasResource(o); }));
        return;
    case ID_CREATE_MOVEMENT_MAP:
        // This asks for the class kClassVideo, which is narrower than the kObjVideo flag behind
        // videoOrImage. Without a conversions object the command is off.
        ui->Enable(m_pConversions && m_pConversions->CanCreateMovementMap() && s.size() == 1 &&
                   s[0]->IsClassId(kClassVideo));
        return;
    case ID_SUBTITLES2TEXT:
        // Reached after the shared checks above, so it still depends on a timeline, a scene and a
        // selected object.
        ui->Enable(TRUE);
        return;
    case ID_TEXT_2SHAPE:
    case ID_TEXT_2CURVE:
    case ID_TEXT_2TPOINT:
    case ID_TEXT_2TEXT:
        ui->Enable(!tracking && Any(s, [this](auto* o) {
            // A text object open for editing is passed over, but another rich text object in the
            // same selection can still enable the conversion.
            return o->IsClassId(kClassRichText) && !IsInTextEditing(o);
        }));
        return;
    case ID_IMPORT_GOPRO_TELEMETRY:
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

// The unnamed flag is ignored because pasting does not depend on what is selected. Tracking is
// refused here and the rest is left to OnUpdatePaste.
void CEditor::OnUpdatePasteToPosition(CmdUI* ui, bool) {
    if (TrackingMode()) {
        ui->Enable(FALSE);
        return;
    }
    OnUpdatePaste(ui);
}

// An audio command acts on the active object or on the one selected object. Normalizing also
// accepts a larger selection: with two sounds selected and no active object having audio,
// ID_STANDARD_GAIN_NORMALIZEAUDIO is enabled and the other audio commands are not.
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
    if (ui->m_nID == ID_STANDARD_GAIN_NORMALIZEAUDIO)
        on = on || Any(s, [](auto* o) { return o->HasPlayableAudio(); });
    ui->Enable(on);
}

// The order of the steps decides the result: tracking first, then the sequence command, which has
// its own rule, then the flag 0x4000000 group, then the polyline veto, and last the general test
// on the target.
void CEditor::OnUpdateEffectCommands(CmdUI* ui, bool canvasOnly) {
    const UINT id = ui->m_nID;
    if (TrackingMode()) {
        ui->Enable(FALSE);
        return;
    }
    ObjectList s;
    CollectSelection(s, canvasOnly);
    CObjectsContainer* c = GetObjectsContainer();
    if (id == ID_EDIT_OBJECTS_SEQUENCE) {
        bool on = s.size() == 1 && s[0]->IsClassId(kClassSprite) && s[0]->GetCreationSource() == 1;
        if (!on && !s.empty() && c) {
            // The first object's layer is the reference and the others are compared with it, so a
            // single selected object passes by itself. The container test must come first, as the
            // layers are asked from it.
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
    // The effect goes to the active object or to the one selected object. Two selected objects do
    // not qualify by themselves, even if both carry the flag.
    const auto target = [&](std::uint64_t flag) {
        return (active && active->HasKindFlag(flag)) || (s.size() == 1 && s[0]->HasKindFlag(flag));
    };
    switch (id) {
    case ID_RECOLORING:
    case ID_SHIFT_POSITION:
    case ID_GLYPH_FX:
    case ID_SCROLLING_TEXT:
        ui->Enable(target(0x4000000));
        return;
    default:
        break;
    }
    switch (id) {
    case ID_FLIP:
    case ID_PERSPECTIVE:
    case ID_SKEW:
    case ID_SHIFT:
    case ID_RESAMPLE:
    case ID_MIRROR:
    case ID_360_TO_2D:
    case ID_3D_TO_2D:
    case ID_CROP:
        // One polyline vetoes these commands, whether it is the active object or stands anywhere
        // in the selection. The break leaves the other cases to the general rule below.
        if ((active && active->IsClassId(kClassPolyline)) ||
            Any(s, [](auto* o) { return o->IsClassId(kClassPolyline); })) {
            ui->Enable(FALSE);
            return;
        }
        break;
    default:
        break;
    }
    // The two conversions to 2D look for the flag 0x200 in place of kObjAcceptsTransforms. They
    // have already passed the polyline veto at this point.
    bool on =
        (id == ID_360_TO_2D || id == ID_3D_TO_2D) ? target(0x200) : target(kObjAcceptsTransforms);
    if (id == ID_DELOGO)
        on = on && HasDeLogoResource();
    ui->Enable(on);
}

// Does two jobs: it enables the command and, when the control behind it is the quick-styles
// gallery, brings the gallery's marks in line with the selection. In tracking mode it returns
// before the second job, so the marks stay as they were.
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
    // Stays empty unless exactly one object is selected, which removes the marks when the
    // selection grows or is cleared.
    std::vector<int> applied;
    if (s.size() == 1)
        CollectQuickStyles(s.front(), applied);
    // The comparison must come before the move, which empties applied. It is sensitive to order,
    // so the same ids in another order count as a change.
    bool changed = gallery->CheckedIds() != applied;
    gallery->CheckedIds() = std::move(applied);
    const wk::GalleryItems* items = gallery->GetItems();
    const int selected = gallery->GetSelectedItem();
    // The gallery selects by index while m_nQuickStyle holds an id, so the selected index is
    // translated to its id first. The value -1 stands for no choice on both sides.
    const int shown = items && selected >= 0 ? items->GetItem(selected)->id : -1;
    if (items && m_nQuickStyle != shown) {
        const int index = m_nQuickStyle >= 0 ? items->FindItem(m_nQuickStyle) : -1;
        changed |= gallery->SetSelectedItem(index);
    }
    // Update calls repeat, so the parent is redrawn just when a mark or the choice has changed.
    if (changed)
        gallery->RedrawParent();
}

// Charts go by the active object alone. The selection and tracking mode play no part, which is why
// there is no canvasOnly parameter.
void CEditor::OnUpdateChartCommands(CmdUI* ui) {
    CObjectsContainer* c = GetObjectsContainer();
    CBaseObject* active = c ? c->GetActiveObject() : nullptr;
    if (ui->m_nID == ID_CHART_PROPERTIES_DIAGRAM)
        ui->Enable(active && active->IsClassId(35));
    else
        ui->Enable(active && active->IsClassId(3000));
}

// Takes the count from the timeline itself, since the cursor moves to the edge of one block.
// Objects selected on the canvas are not consulted here.
void CEditor::OnUpdateTimelineCursorCommands(CmdUI* ui) {
    editor::CEditorContext* ctx = m_pEditorContext;
    editor::IEditorTimeline* timeline = ctx ? ctx->GetTimeline() : nullptr;
    ui->Enable(timeline && ctx->CurrentScene && timeline->GetSelectionCount() == 1);
}

// Routes a command id to the method that holds its rule. True means that ui was given a state;
// false means that the id belongs to no group here and ui was left untouched, so the caller can
// try another handler.
bool CEditor::UpdateCommand(CmdUI* ui, bool canvasOnly) {
    const UINT id = ui->m_nID;
    // The ranges depend on the numeric order of the ids. A new id placed between the two ends is
    // routed here without any further change and takes the default of the switch.
    if ((id >= ID_PREVIEW_OBJECTS && id <= ID_BROWSE2) ||
        (id >= ID_STANDARD_UNDO && id <= ID_EDITOR_AUDIOEFFETCS) || id == ID_EDITOR_TEXTEFFETCS) {
        OnUpdateEditCommands(ui, canvasOnly);
        return true;
    }
    if (id == ID_ADD_LAYER || id == ID_INSERT_LAYER || id == ID_RENAME_LAYER ||
        (id >= ID_LAYOUT_LEFT_ALIGN && id <= ID_PROPERTIES) || id == ID_LAYOUT_HCENTER_ALIGN ||
        id == ID_LAYOUT_VCENTER_ALIGN || id == ID_LAYOUT_ALIGN_MODE ||
        id == ID_LAYOUT_MAKE_SAME_POS_SIZE || id == ID_LAYOUT_MAKE_SAME_WIDTH ||
        id == ID_LAYOUT_MAKE_SAME_HEIGHT) {
        OnUpdateAlignCommands(ui, canvasOnly);
        return true;
    }
    // Single ids are matched before the wide ranges below, so an id listed here keeps its own rule
    // even if its number falls inside one of them.
    switch (id) {
    case ID_DUPLICATE:
    case ID_CUTTINGANDSPLITTING:
    case ID_CONVERTTOSPRITE:
    case ID_CONVERT_TO_MOVEMENT_PATH:
    case ID_WITHIN_OBJECTS_RESOLUTION:
    case ID_SAME_SIZE_AS_PARENT:
    case ID_SET_THE_ORIGINAL_SIZE:
    case ID_CROPPING:
    case ID_SET_WIDTH_BY_ASPECT:
    case ID_SET_HEIGHT_BY_ASPECT:
    case ID_CANCEL_CROPPING:
    case ID_AUTO_CROPPING:
    case ID_CREATE_MOVEMENT_MAP:
    case ID_SUBTITLES2TEXT:
    case ID_TEXT_2SHAPE:
    case ID_TEXT_2CURVE:
    case ID_TEXT_2TPOINT:
    case ID_TEXT_2TEXT:
    case ID_IMPORT_GOPRO_TELEMETRY:
        OnUpdateObjectCommands(ui, canvasOnly);
        return true;
    case ID_OPEN_LEVEL:
        OnUpdateOpenLevel(ui, canvasOnly);
        return true;
    case ID_TIMELINE_WINDOW:
        OnUpdateTimelineWindow(ui, canvasOnly);
        return true;
    case ID_CURSOR_TO_BLOCK_START:
    case ID_CURSOR_TO_BLOCK_END:
        OnUpdateTimelineCursorCommands(ui);
        return true;
    case ID_LAYOUT_GROUPING_GROUPOBJECTS:
    case ID_LAYOUT_GROUPING_UNGROUPOBJECTS:
    case ID_LAYOUT_GROUPING_LINKOBJECTS:
    case ID_LAYOUT_GROUPING_UNLINKOBJECTS:
        OnUpdateGroupCommands(ui, canvasOnly);
        return true;
    case ID_PASTE_TO_POSITION:
        OnUpdatePasteToPosition(ui, canvasOnly);
        return true;
    case ID_QUICKSTYLES_TOOL:
        OnUpdateQuickStyles(ui, canvasOnly);
        return true;
    case ID_CHART_PROPERTIES_DIAGRAM:
    case ID_CHART_PROPERTIES_SERIES:
        OnUpdateChartCommands(ui);
        return true;
    default:
        break;
    }
    if (id >= ID_GATE && id <= ID_CHANNEL_REMAPPING) {
        OnUpdateAudioEffectCommands(ui, canvasOnly);
        return true;
    }
    // Several separate ranges share one method, which sorts out the special ids itself and applies
    // the general target test to the rest.
    if ((id >= ID_FADE_IN && id <= ID_DELOGO) ||
        (id >= ID_EDIT_OBJECTS_SEQUENCE && id <= ID_PAINT_BRUSH) ||
        (id >= ID_FIRE && id <= ID_SEGMENTATION) || (id >= ID_CROP && id <= ID_BLUR_BACKGROUND) ||
        (id >= ID_EQUALIZE_HISTOGRAM && id <= ID_DUOTONE) ||
        (id >= ID_LENS_FLARE && id <= ID_GOD_RAYS)) {
        OnUpdateEffectCommands(ui, canvasOnly);
        return true;
    }
    return false;
}

} // namespace qc::ui
