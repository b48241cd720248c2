// The canvas's editing commands: alignment, same size, set size and cropping, the clipboard,
// deletion, duplication, selection, layer order, groups, text editing and the commands that show
// the selection elsewhere; and the command map that runs them.
#include <algorithm>

#include "base/appparams/AppParameters.h"
#include "model/entities/DiagramClipboardHandler.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/MovementPath.h"
#include "objects/shapes/FreeShapeObject.h"
#include "settings/params/AppParams.h"
#include "ui/canvas/Editor.h"
#include "ui/commands/CommandIds.h"
#include "ui/uihelpers/MenuResource.h"

namespace qc::ui {

namespace {

// The order matters twice: each value indexes kAlignCaptions, and each value from kSameWidth on is
// treated as a size operation. A new alignment goes before kSameWidth, with its caption at the
// same place in the table.
enum AlignOp {
    kAlignLeft,
    kAlignRight,
    kAlignTop,
    kAlignBottom,
    kAlignHCenter,
    kAlignVCenter,
    kSameWidth,
    kSameHeight,
    kSameSize,
    kSameSizeAndPosition,
};

// Parallel to AlignOp, one caption per value: kSameWidth is 6 and picks "Undo make same width".
// The table is indexed without a range check, so a new operation needs its caption here.
const char* const kAlignCaptions[] = {
    "Undo left align",      "Undo right align",
    "Undo top align",       "Undo bottom align",
    "Undo Halign",          "Undo Valign",
    "Undo make same width", "Undo make same height",
    "Undo make same size",  "Undo make same size and position",
};

// A vector of derived pointers does not convert to a vector of base pointers, so the pointers are
// copied one by one in the same order. The objects themselves stay where they are and are not
// owned by the result.
std::vector<CDiagramEntity*> Entities(const CEditor::ObjectList& list) {
    return {list.begin(), list.end()};
}

// Lets commands call an operation without testing for a context: with none set, they reach one
// shared default-constructed object instead. Each caller without a context gets that same object,
// so nothing should be stored in it.
editor::IEditorOperations& OpsOf(editor::CEditorContext* context) {
    static editor::IEditorOperations none;
    return context ? context->Ops() : none;
}

} // namespace

// ---- alignment and size -------------------------------------------------------------------------

void CEditor::AlignOrSize(int op, bool canvasOnly) {
    // Works out one reference rectangle, records the undo step, then gives each eligible object a
    // new rectangle computed from its own and the reference. One notification and one repaint
    // follow the whole loop.
    CObjectsContainer* c = GetObjectsContainer();
    if (!c)
        return;
    ObjectList selection;
    CollectSelection(selection, canvasOnly);
    if (selection.empty())
        return;
    // The first object in the selection's order is the reference, even when its position is frozen
    // and the loop below leaves it untouched.
    CBaseObject* reference = selection.front();
    CRectD ref;
    // A single object has nothing else to align to, so it uses its parent, or the whole scene when
    // it has none; AlignMode makes several objects do the same. A 100 wide object aligned right
    // alone in a 1920 wide scene goes to 1820..1920. With several objects, it is the first one's
    // parent that counts for them all.
    if (settings::GetAppParams().AlignMode || selection.size() == 1) {
        if (CBaseObject* parent = reference->GetParentObject()) {
            ref = parent->GetRectF();
        } else {
            const SIZE size = c->GetVirtualSize();
            ref = CRectD{0, 0, double(size.cx), double(size.cy)};
        }
    } else {
        // A copy of the rectangle, so the reference passing through the loop itself cannot shift
        // the target for the objects after it.
        ref = reference->GetRectF();
    }
    const std::vector<CDiagramEntity*> listed = Entities(selection);
    // Pushed before the first SetRect so that the step holds the old rectangles. The entity list
    // is handed over by address and has to live through this call.
    PushUndo(CUndoInfo(kAlignCaptions[op], 16, &listed));
    // Depends on the order of AlignOp: kSameWidth and everything after it change the size.
    const bool sizing = op >= kSameWidth;
    for (CBaseObject* o : selection) {
        if (o->IsPositionFrozen())
            continue;
        if (sizing) {
            // Resizing needs a drawable object, while alignment below asks for the canvas flag;
            // the two tests are not interchangeable.
            if (!o->HasKindFlag(kObjDrawable))
                continue;
        } else {
            if (!o->HasKindFlag(kObjCanvas))
                continue;
            // Effects do not take part in alignment, apart from movement points and movement maps,
            // which pass this test and are moved like other objects.
            if (o->HasKindFlag(kObjEffect) && !o->IsClassId(kClassMovePointEffect) &&
                !o->IsClassId(kClassMoveMapEffect))
                continue;
        }
        // Taken before the change: each case below builds the new rectangle from the old edges, so
        // an alignment moves the object and keeps its width and height.
        const CRectD r = o->GetRectF();
        const double l = r.left, t = r.top, w = r.right - r.left, h = r.bottom - r.top;
        double b = 0;
        switch (op) {
        case kAlignLeft:
            b = ref.left;
            o->SetRect(b, t, b + w, r.bottom);
            break;
        case kAlignRight:
            b = ref.right;
            o->SetRect(b - w, t, b, r.bottom);
            break;
        case kAlignTop:
            b = ref.top;
            o->SetRect(l, b, r.right, b + h);
            break;
        case kAlignBottom:
            b = ref.bottom;
            o->SetRect(l, b - h, r.right, b);
            break;
        case kAlignHCenter:
            // Here b is the sum of both edges, so b / 2 is the middle of the reference. For a
            // reference of 0..1920 and a width of 200, the left edge is 960 - 100 = 860 and the
            // right one 1060.
            b = ref.left + ref.right;
            o->SetRect(b / 2 - w / 2, t, b / 2 - w / 2 + w, r.bottom);
            break;
        case kAlignVCenter:
            b = ref.top + ref.bottom;
            o->SetRect(l, b / 2 - h / 2, r.right, b / 2 - h / 2 + h);
            break;
        case kSameWidth:
            // The same-size cases keep the left and top edges and move only the right or bottom
            // one; just the next-but-two case takes over the position as well.
            o->SetRect(l, t, l + (ref.right - ref.left), r.bottom);
            break;
        case kSameHeight:
            o->SetRect(l, t, r.right, t + (ref.bottom - ref.top));
            break;
        case kSameSize:
            o->SetRect(l, t, l + (ref.right - ref.left), t + (ref.bottom - ref.top));
            break;
        case kSameSizeAndPosition:
            o->SetRect(ref.left, ref.top, ref.right, ref.bottom);
            break;
        default:
            break;
        }
    }
    SetModified(1);
    // The listener to inform is the one of the container that holds the reference object; the
    // canvas's own container stands in when the object names no objects container.
    auto* owner = dynamic_cast<CObjectsContainer*>(reference->GetContainer());
    NotifyDirectly(owner ? owner : c, 12);
    UpdateScrollBars();
    RepaintNow();
}

void CEditor::AlignLeft(bool canvasOnly) {
    AlignOrSize(kAlignLeft, canvasOnly);
}
void CEditor::AlignRight(bool canvasOnly) {
    AlignOrSize(kAlignRight, canvasOnly);
}
void CEditor::AlignTop(bool canvasOnly) {
    AlignOrSize(kAlignTop, canvasOnly);
}
void CEditor::AlignBottom(bool canvasOnly) {
    AlignOrSize(kAlignBottom, canvasOnly);
}
void CEditor::AlignHorizontalCenter(bool canvasOnly) {
    AlignOrSize(kAlignHCenter, canvasOnly);
}
void CEditor::AlignVerticalCenter(bool canvasOnly) {
    AlignOrSize(kAlignVCenter, canvasOnly);
}
void CEditor::MakeSameWidth(bool canvasOnly) {
    AlignOrSize(kSameWidth, canvasOnly);
}
void CEditor::MakeSameHeight(bool canvasOnly) {
    AlignOrSize(kSameHeight, canvasOnly);
}
void CEditor::MakeSameSize(bool canvasOnly) {
    AlignOrSize(kSameSize, canvasOnly);
}
void CEditor::MakeSameSizeAndPosition(bool canvasOnly) {
    AlignOrSize(kSameSizeAndPosition, canvasOnly);
}

namespace {
// These values start at 0 again and so overlap with AlignOp. They are meant for SizeCommand only;
// passed to AlignOrSize, kFitParent would align left.
enum SizeOp { kFitParent, kOriginalSize, kFitWidth, kFitHeight, kAutoCrop, kCancelCrop };
}

// Unlike AlignOrSize, there is no reference object here: each object computes its new size or
// cropping from its own parent or source.
void CEditor::SizeCommand(int op, bool canvasOnly) {
    CObjectsContainer* c = GetObjectsContainer();
    if (!c)
        return;
    ObjectList selection;
    CollectSelection(selection, canvasOnly);
    // Recorded also when nothing is selected: undoing it restores the same state.
    PushUndo();
    for (CBaseObject* o : selection) {
        // The four size operations pass over objects with a frozen position. The two cropping
        // operations have no such test and reach every selected object.
        switch (op) {
        case kFitParent:
            if (!o->IsPositionFrozen() && o->HasKindFlag(kObjDrawable))
                o->FitToParent();
            break;
        case kOriginalSize:
            if (!o->IsPositionFrozen())
                o->SetOriginalSize();
            break;
        case kFitWidth:
            if (!o->IsPositionFrozen())
                o->FitWidthToSourceAspect();
            break;
        case kFitHeight:
            if (!o->IsPositionFrozen())
                o->FitHeightToSourceAspect();
            break;
        case kAutoCrop:
            o->AutoCrop();
            break;
        case kCancelCrop:
            o->ResetCropping();
            break;
        default:
            break;
        }
    }
    // Only the two operations that set one side from the source's aspect inform the listener, once
    // for the whole selection and through the first object's container. The others rely on the
    // modified mark and the repaint.
    if ((op == kFitWidth || op == kFitHeight) && !selection.empty()) {
        auto* owner = dynamic_cast<CObjectsContainer*>(selection.front()->GetContainer());
        NotifyDirectly(owner ? owner : c, 12);
    }
    SetModified(1);
    RepaintNow();
}

void CEditor::FitToParent(bool canvasOnly) {
    SizeCommand(kFitParent, canvasOnly);
}
void CEditor::SetOriginalSize(bool canvasOnly) {
    SizeCommand(kOriginalSize, canvasOnly);
}
void CEditor::FitWidthToImage(bool canvasOnly) {
    SizeCommand(kFitWidth, canvasOnly);
}
void CEditor::FitHeightToImage(bool canvasOnly) {
    SizeCommand(kFitHeight, canvasOnly);
}
void CEditor::AutoCropSelected(bool canvasOnly) {
    SizeCommand(kAutoCrop, canvasOnly);
}
void CEditor::CancelCropping(bool canvasOnly) {
    SizeCommand(kCancelCrop, canvasOnly);
}

// Opens the cropping editor for the first selected object only, however many are selected.
void CEditor::CropCustomRegion(bool canvasOnly) {
    ObjectList selection;
    CollectSelection(selection, canvasOnly);
    if (!GetObjectsContainer() || selection.empty())
        return;
    // The object takes its own undo snapshot when the editor's crop is accepted; a cancelled
    // editor leaves the undo stack and the project as they were.
    if (!selection.front()->ShowCroppingEditor())
        return;
    // Reached only when the editor reported an accepted crop, so cancelling does not mark the
    // project as modified.
    SetModified(1);
    RepaintNow();
}

// Runs the wizard on the first selected object only. The timeline hears of a scene change only
// when the wizard returns true, whereas the notification and the repaint follow in both cases.
void CEditor::ShowCutAndSplit(bool canvasOnly) {
    ObjectList selection;
    CollectSelection(selection, canvasOnly);
    if (!GetObjectsContainer() || selection.empty())
        return;
    // The context and its timeline are both optional; without them the wizard still runs and only
    // the timeline's update is dropped.
    editor::IEditorTimeline* timeline =
        m_pEditorContext ? m_pEditorContext->GetTimeline() : nullptr;
    if (selection.front()->ShowCutAndSplitWizard(true) && timeline)
        timeline->OnSceneChanged(2);
    NotifyThroughFlag(12, -1);
    RepaintNow();
}

// ---- text editing ------------------------------------------------------------------------------

void CEditor::AfterTextCommand(CBaseObject* text, int option) {
    // The common end of the text branches that change the text or its selection. Layout comes
    // first, and the cached picture is dropped before the repaint, which could otherwise show the
    // text as it was. The callers pass option 0 after a content change and 2 after selecting
    // everything.
    TextRelayout(text, option);
    text->InvalidateCache();
    RepaintNow();
    NotifyThroughFlag(17, -1);
}

// ---- clipboard, deletion, duplication
// ------------------------------------------------------------

void CEditor::Cut(bool canvasOnly) {
    // A text being edited takes the command before any object does: only its selected characters
    // are cut and the object stays. The copy has to come first, since the deletion removes what
    // would be copied.
    if (CBaseObject* text = EditedTextObject(canvasOnly)) {
        TextCopy(text);
        TextDelete(text);
        AfterTextCommand(text, 0);
        return;
    }
    CObjectsContainer* c = GetObjectsContainer();
    if (!c)
        return;
    ObjectList selection;
    CollectSelection(selection, canvasOnly);
    const std::vector<CDiagramEntity*> listed = Entities(selection);
    // The order is fixed: the undo step and the clipboard copy both need the objects while they
    // are still in the container.
    PushUndo(CUndoInfo("Undo cut", 10, &listed));
    c->CopyObjects(listed);
    c->RemoveObjects(selection);
    RepaintNow();
    NotifyThroughFlag(17, -1);
}

// Changes nothing in the scene, so there is no undo step, repaint or notification on either path.
void CEditor::Copy(bool canvasOnly) {
    if (CBaseObject* text = EditedTextObject(canvasOnly)) {
        TextCopy(text);
        return;
    }
    CObjectsContainer* c = GetObjectsContainer();
    if (!c)
        return;
    ObjectList selection;
    // The only command in this group that asks CollectSelection for the flat order. With nothing
    // selected the container is not called at all, so an empty copy does not replace an earlier
    // one.
    CollectSelection(selection, canvasOnly, true);
    if (!selection.empty())
        c->CopyObjects(Entities(selection));
}

// The canvasOnly argument only decides which edited text is looked for; objects are pasted in the
// same way for both values.
void CEditor::Paste(bool canvasOnly) {
    if (CBaseObject* text = EditedTextObject(canvasOnly)) {
        TextPaste(text);
        AfterTextCommand(text, 0);
        return;
    }
    if (!GetObjectsContainer())
        return;
    editor::IEditorTimeline* timeline =
        m_pEditorContext ? m_pEditorContext->GetTimeline() : nullptr;
    // When pasting goes to the cursor, actions the timeline has put off are carried out first, so
    // the paste does not run ahead of them.
    if (settings::GetAppParams().PasteToCursor && timeline)
        timeline->FlushDeferredActions();
    // The class name is needed: a plain Paste() would reach this class's override, which calls
    // Paste(true) and would recurse without end.
    CDiagramEditor::Paste();
    NotifyThroughFlag(17, -1);
}

// Unlike Paste, this has no branch for a text being edited and does not flush the timeline: it
// concerns objects only.
void CEditor::OnPasteToPosition() {
    if (!GetObjectsContainer())
        return;
    PasteAtPopupPoint();
    NotifyThroughFlag(17, -1);
}

// Four cases in order: characters of an edited text, one control point of a free shape, the
// timeline's selected layers, or the selected objects. The undo step and the clearing of mixes
// come before any removal.
void CEditor::DeleteSelected(bool canvasOnly) {
    if (CBaseObject* text = EditedTextObject(canvasOnly)) {
        TextDelete(text);
        AfterTextCommand(text, 0);
        return;
    }
    CObjectsContainer* c = GetObjectsContainer();
    if (!c)
        return;
    ObjectList list;
    CollectSelection(list, canvasOnly);
    // A free shape with a selected control point loses only that point.
    CBaseObject* shape = nullptr;
    if (list.size() == 1 && list[0]->IsClassId(kClassFreeShape))
        if (CBaseObject* point = GetSelectedShapePoint(list[0])) {
            shape = list[0];
            // From here on the point stands in for the shape in the undo list, the mix search and
            // the removal. The shape is remembered separately because it has to be rebuilt
            // afterwards.
            list = {point};
        }
    const std::vector<CDiagramEntity*> listed = Entities(list);
    if (shape && !ShapeClipsBorders(shape))
        PushUndo(CUndoInfo("Undo delete custom point", 0));
    else
        PushUndo(CUndoInfo("Undo delete selected", 10, &listed));

    // The mixes of the layer neighbours that mix with a removed object are cleared.
    for (CBaseObject* o : list) {
        // Must run before the removal, while the object can still be found in its layer together
        // with its neighbours.
        if (!o->HasMix())
            continue;
        const int left = o->GetLeftMix(), right = o->GetRightMix();
        CLayerObject* layer = c->GetLayerOfObject(o);
        if (!layer)
            continue;
        // A neighbour is recognised by time alone. For an object from 1000 to 1500 with a left mix
        // of 200 and a right mix of 300, the left neighbour ends at 1000 + 200 = 1200 and the
        // right one starts at 1500 - 300 = 1200.
        const int start = o->GetStartTime(), end = o->GetStartTime() + o->GetDuration();
        // With mixes on both sides the search goes on until both neighbours are found; otherwise
        // the first match ends it.
        const bool both = left >= 1 && right >= 1;
        CBaseObject* leftNeighbour = nullptr;
        CBaseObject* rightNeighbour = nullptr;
        for (CBaseObject* n : layer->ResolveObjects()) {
            if (!n || n == o)
                continue;
            if (!leftNeighbour && n->GetStartTime() + n->GetDuration() == start + left)
                leftNeighbour = n;
            else if (!rightNeighbour && n->GetStartTime() == end - right)
                rightNeighbour = n;
            if (!both && (leftNeighbour || rightNeighbour))
                break;
            if (leftNeighbour && rightNeighbour)
                break;
        }
        // The left neighbour overlapped the removed object with its right end, so only its right
        // mix is set to 0 and its left one is not given. The right neighbour is treated the other
        // way round.
        if (leftNeighbour)
            leftNeighbour->SetMix(std::nullopt, 0);
        if (rightNeighbour)
            rightNeighbour->SetMix(0, std::nullopt);
    }

    editor::IEditorTimeline* timeline =
        m_pEditorContext ? m_pEditorContext->GetTimeline() : nullptr;
    // In this mode the collected objects are not removed one by one; the layers selected in the
    // timeline are removed instead. Without a timeline there are no such layers and nothing is
    // removed.
    if (m_pEditorContext && m_pEditorContext->DeleteTimelineLayers) {
        if (timeline) {
            std::vector<CLayerObject*> layers;
            timeline->GetSelectedLayers(&layers);
            bool rowsGone = false, objectsGone = false;
            for (CLayerObject* layer : layers) {
                // The result is a set of bits: 2 means that the layer's row has to go from the
                // timeline, 1 that objects went with it. A result of 3 does both, and a result of
                // 2 removes only a row.
                const int result = c->RemoveLayer(layer);
                if (result & 2) {
                    timeline->RemoveLayerRow(layer);
                    rowsGone = true;
                }
                objectsGone |= (result & 1) != 0;
            }
            // Rebuilt once after the loop and not per layer, and only if at least one row really
            // went.
            if (rowsGone)
                timeline->RebuildReport();
            // Sent straight to the listener, once for all layers, and only when some layer took
            // objects with it.
            if (objectsGone) {
                NotifyDirectly(c, 2);
                NotifyDirectly(c, 0);
            }
        }
    } else {
        c->RemoveObjects(list);
    }
    // The shape's rectangle is fitted to its points, so this has to wait until the point has been
    // removed.
    if (shape)
        RebuildShape(shape, true);
    RepaintNow();
    NotifyThroughFlag(17, -1);
}

// Copies and pastes within the same container through a private clipboard. The undo step is taken
// only when something is selected; the closing notification goes out either way.
void CEditor::Duplicate(bool canvasOnly) {
    CObjectsContainer* c = GetObjectsContainer();
    if (!c)
        return;
    ObjectList selection;
    CollectSelection(selection, canvasOnly);
    if (!selection.empty()) {
        PushUndo();
        // A clipboard of its own: the system clipboard keeps what it holds.
        CDiagramClipboardHandler own;
        own.Copy(c, Entities(selection));
        own.Paste(c, std::nullopt);
        // The list was collected before the paste and so holds only the originals. They are
        // deselected so that the next command does not act on them.
        for (CBaseObject* o : selection)
            SelectObject(o, false);
        UpdateScrollBars();
        RepaintNow();
    }
    NotifyThroughFlag(17, -1);
}

// ---- selection --------------------------------------------------------------------------------

void CEditor::SelectAll(bool canvasOnly) {
    if (CBaseObject* text = EditedTextObject(canvasOnly)) {
        TextSelectAll(text);
        AfterTextCommand(text, 2);
        return;
    }
    CObjectsContainer* c = GetObjectsContainer();
    if (!c)
        return;
    // Notifications are switched off so that the loop does not send one per object. A single code
    // 3 replaces them, and only if the container was notifying before, so a caller that had
    // silenced it stays undisturbed.
    const bool notify = c->IsNotifying();
    c->SetNotify(false);
    CBaseObject* active = c->GetActiveObject();
    // Selects the direct children of the open level. At the top level the active object is null,
    // which matches the objects without a parent; deeper descendants are not selected in either
    // case.
    for (int i = 0; i < c->GetSize(); ++i)
        if (CBaseObject* o = c->GetObjectAt(i); o && o->GetParentObject() == active)
            SelectObject(o, true);
    RepaintNow();
    if (notify)
        NotifyDirectly(c, 3, 0);
    // Restored before the last call, because NotifyThroughFlag depends on this flag whereas
    // NotifyDirectly goes past it.
    c->SetNotify(notify);
    NotifyThroughFlag(17, -1);
}

// With nothing selected it returns at once and sends nothing, so repeated calls do not trouble the
// listener.
void CEditor::UnselectAll() {
    CObjectsContainer* c = GetObjectsContainer();
    if (GetSelectCount() == 0)
        return;
    if (!c) {
        CDiagramEditor::UnselectAll();
        return;
    }
    // The same bracket as in SelectAll: the base deselects in silence, one code 4 stands for the
    // whole change, and the previous flag is put back.
    const bool notify = c->IsNotifying();
    c->SetNotify(false);
    // Named with its class because this method overrides it; an unqualified call would come back
    // here.
    CDiagramEditor::UnselectAll();
    if (notify)
        NotifyDirectly(c, 4, 0);
    c->SetNotify(notify);
}

// ---- layer order
// ---------------------------------------------------------------------------------

void CEditor::MoveLayers(int command, bool canvasOnly) {
    // The command is 0 for up, 1 for down, 2 for front and 3 for bottom. It indexes the tables
    // below, so no other value may reach them. There are three routes: the base's ordering, whole
    // timeline layers, or the selected objects.
    if (!m_pEditorContext || !GetObjectsContainer())
        return;
    if (!m_pEditorContext->Operations) {
        // Until the editor's layer operations are installed, the container orders the single
        // selected object within its list.
        switch (command) {
        case 0:
            // The qualified names are essential: Up() without arguments is overridden to call
            // Up(true), which leads back into this method.
            CDiagramEditor::Up();
            break;
        case 1:
            CDiagramEditor::Down();
            break;
        case 2:
            CDiagramEditor::Front();
            break;
        default:
            CDiagramEditor::Bottom();
            break;
        }
        return;
    }
    editor::IEditorOperations& ops = m_pEditorContext->Ops();
    // In this mode the commands move whole layers selected in the timeline. The canvasOnly
    // argument plays no part here.
    if (m_pEditorContext->TimelineLayerRows) {
        switch (command) {
        case 0:
            ops.MoveSelectedLayersUp();
            break;
        case 1:
            ops.MoveSelectedLayersDown();
            break;
        case 2:
            ops.MoveSelectedLayersToTop();
            break;
        default:
            ops.MoveSelectedLayersToBottom();
            break;
        }
        return;
    }
    // Up, Down, Front, Bottom: from the canvas, and from the timeline by its listing order.
    static constexpr int kCanvas[] = {1, 0, 3, 2};
    static constexpr int kReversed[] = {0, 1, 2, 3};
    // The first table swaps each pair: up (0) gives mode 1, down (1) gives 0, front (2) gives 3.
    // The second keeps the numbers, so the same command moves the opposite way. It applies only to
    // a command from a focused timeline whose layer order setting is not 1.
    int mode = kCanvas[command];
    if (!canvasOnly && m_pEditorContext->TimelineHasFocus &&
        settings::GetAppParams().TimelineLayerOrder != 1)
        mode = kReversed[command];
    ops.MoveSelectedObjects(canvasOnly, mode);
}

void CEditor::Up(bool canvasOnly) {
    MoveLayers(0, canvasOnly);
    if (settings::GetAppParams().EditorScrollMode)
        UpdateScrollBars();
}
void CEditor::Down(bool canvasOnly) {
    MoveLayers(1, canvasOnly);
}
void CEditor::Front(bool canvasOnly) {
    MoveLayers(2, canvasOnly);
}
void CEditor::Bottom(bool canvasOnly) {
    MoveLayers(3, canvasOnly);
}

// ---- groups and other commands ---------------------------------------------------------------

void CEditor::OnGroupCommand(UINT id) {
    // Grouping and linking share the base's two methods; the flag is true for links. An id outside
    // these four returns without a notification.
    CObjectsContainer* c = GetObjectsContainer();
    if (!c)
        return;
    switch (id) {
    case ID_LAYOUT_GROUPING_GROUPOBJECTS:
        GroupSelected(false);
        break;
    case ID_LAYOUT_GROUPING_UNGROUPOBJECTS:
        Ungroup(false);
        break;
    case ID_LAYOUT_GROUPING_LINKOBJECTS:
        GroupSelected(true);
        break;
    case ID_LAYOUT_GROUPING_UNLINKOBJECTS:
        Ungroup(true);
        break;
    default:
        return;
    }
    // Only links are followed by a refresh of the timeline's report; grouping and ungrouping skip
    // it.
    if (id == ID_LAYOUT_GROUPING_LINKOBJECTS || id == ID_LAYOUT_GROUPING_UNLINKOBJECTS)
        if (editor::IEditorTimeline* timeline =
                m_pEditorContext ? m_pEditorContext->GetTimeline() : nullptr)
            timeline->RefreshReport();
    NotifyThroughFlag(17, -1);
}

// Takes the first object of the canvas's own selection and picks the way of editing by its class.
// An object of another class opens nothing, but the notification is still sent.
void CEditor::EditText() {
    ObjectList selection;
    CollectSelection(selection, true);
    if (selection.empty())
        return;
    CBaseObject* o = selection.front();
    if (o->IsClassId(kClassRichText))
        BeginTextEditing(o);
    else if (o->IsClassId(20) || o->IsClassId(21) || o->IsClassId(kClassSubtitle))
        ShowTextEditor(o);
    NotifyThroughFlag(17, -1);
}

// The selection only decides whether the pane opens; no object is passed on.
void CEditor::ShowProperties() {
    ObjectList selection;
    CollectSelection(selection, true);
    if (!selection.empty())
        OpsOf(m_pEditorContext).ShowPropertiesPane();
}

// Needs exactly one selected object, so there is no doubt about where the timeline should go.
void CEditor::FindInTimeline() {
    if (!m_pEditorContext)
        return;
    editor::IEditorTimeline* timeline = m_pEditorContext->GetTimeline();
    CObjectsContainer* c = GetObjectsContainer();
    if (!timeline || !c || !m_pEditorContext->Ops().HasEditorPage())
        return;
    ObjectList selection;
    CollectSelection(selection, true);
    if (selection.size() != 1)
        return;
    CBaseObject* o = selection.front();
    // The open level's own object is reached by its level, not as a block in it. Any other object
    // needs a block in the timeline; without one nothing happens, and the pane is not brought up
    // in vain.
    if (o == c->GetActiveObject()) {
        timeline->SelectLevelOfObject(o->GetObjectId());
    } else if (timeline->HasTrackBlock(o)) {
        m_pEditorContext->Ops().ShowTimelinePane();
        timeline->ScrollToTrackBlock(o);
    }
}

// Looks at the canvas selection only, without the timeline's blocks. With includeDrawn set, the
// object still being drawn counts too.
void CEditor::FindInObjectsPane(bool includeDrawn) {
    if (!m_pEditorContext || !m_pEditorContext->MainWindow ||
        !m_pEditorContext->Ops().HasEditorPage())
        return;
    ObjectList list;
    GetSelectedObjects(list, includeDrawn);
    if (!list.empty())
        m_pEditorContext->Ops().ShowObjectsPane(list);
}

// Refused while the container's tracking mode is not 0, and for anything but a single selected
// object. Without a timeline no level is opened, yet the notification still goes out.
void CEditor::OpenSelectedLevel() {
    CObjectsContainer* c = GetObjectsContainer();
    if (!c || c->GetTrackingMode() != 0)
        return;
    ObjectList selection;
    CollectSelection(selection, true);
    if (selection.size() != 1)
        return;
    if (editor::IEditorTimeline* timeline =
            m_pEditorContext ? m_pEditorContext->GetTimeline() : nullptr)
        timeline->SelectLevelTab(1);
    NotifyThroughFlag(17, -1);
}

// Switches what AlignOrSize measures against when several objects are selected: 1 means the parent
// or the scene, 0 the first selected object.
void CEditor::OnToggleAlignMode() {
    settings::AppParams& params = settings::GetAppParams();
    params.AlignMode = params.AlignMode ? 0 : 1;
    // The setting is passed by the address of its field, so the new value has to be in place
    // before this call.
    base::SaveAppSetting(nullptr, &params.AlignMode, sizeof params.AlignMode);
    NotifyThroughFlag(17, -1);
}

void CEditor::OnEffectCommand(UINT id) {
    OpsOf(m_pEditorContext).OnObjectCommand(id);
}

// ---- the command map ---------------------------------------------------------------------------

bool CEditor::IsCanvasCommand(UINT id) {
    // Answers whether an id belongs to the canvas without running it. The list holds the same ids
    // as RunCommand, and both fall back on the effect menu's ids, so a command added to one has to
    // be added to the other.
    switch (id) {
    case ID_ADD_LAYER:
    case ID_INSERT_LAYER:
    case ID_PREVIEW_OBJECTS:
    case ID_PREVIEW_IN_SOURCES:
    case ID_RESOURCES_WINDOW:
    case ID_OBJECTS_EXPLORER:
    case ID_BROWSE2:
    case ID_STANDARD_CUT:
    case ID_STANDARD_COPY:
    case ID_STANDARD_PASTE:
    case ID_STANDARD_DELETE:
    case ID_STANDARD_SELECTALL:
    case ID_EDIT_COPY:
    case ID_EDIT_CUT:
    case ID_EDIT_PASTE:
    case ID_LAYOUT_LEFT_ALIGN:
    case ID_LAYOUT_RIGHT_ALIGN:
    case ID_LAYOUT_TOP_ALIGN:
    case ID_LAYOUT_BOTTOM_ALIGN:
    case ID_LAYOUT_HCENTER_ALIGN:
    case ID_LAYOUT_VCENTER_ALIGN:
    case ID_LAYOUT_MAKE_SAME_WIDTH:
    case ID_LAYOUT_MAKE_SAME_HEIGHT:
    case ID_LAYOUT_MAKE_SAME_SIZE:
    case ID_LAYOUT_MAKE_SAME_POS_SIZE:
    case ID_LAYOUT_UP:
    case ID_LAYOUT_DOWN:
    case ID_LAYOUT_FRONT:
    case ID_LAYOUT_BOTTOM:
    case ID_PROPERTIES:
    case ID_LAYOUT_GROUPING_GROUPOBJECTS:
    case ID_LAYOUT_GROUPING_UNGROUPOBJECTS:
    case ID_LAYOUT_GROUPING_LINKOBJECTS:
    case ID_LAYOUT_GROUPING_UNLINKOBJECTS:
    case ID_LAYOUT_ALIGN_MODE:
    case ID_PASTE_TO_POSITION:
    case ID_EDIT_TEXT:
    case ID_DUPLICATE:
    case ID_CUTTINGANDSPLITTING:
    case ID_SAME_SIZE_AS_PARENT:
    case ID_SET_THE_ORIGINAL_SIZE:
    case ID_SET_WIDTH_BY_ASPECT:
    case ID_SET_HEIGHT_BY_ASPECT:
    case ID_CROPPING:
    case ID_TIMELINE_WINDOW:
    case ID_OPEN_LEVEL:
    case ID_CANCEL_CROPPING:
    case ID_AUTO_CROPPING:
    case ID_SUBTITLES2TEXT:
    case ID_TEXT_2SHAPE:
    case ID_TEXT_2CURVE:
    case ID_TEXT_2TPOINT:
    case ID_TEXT_2TEXT:
    case ID_CONVERTTOSPRITE:
    case ID_CONVERT_TO_MOVEMENT_PATH:
    case ID_WITHIN_OBJECTS_RESOLUTION:
    case ID_CREATE_MOVEMENT_MAP:
    case ID_IMPORT_GOPRO_TELEMETRY:
        return true;
    default:
        return IsEffectMenuCommand(id);
    }
}

// Runs everything on the canvas's behalf, hence the true passed as canvasOnly throughout. The
// result says only that the id is known: a command that found nothing to work on still returns
// true.
bool CEditor::RunCommand(UINT id) {
    editor::IEditorOperations& ops = OpsOf(m_pEditorContext);
    switch (id) {
    case ID_ADD_LAYER:
    case ID_INSERT_LAYER:
        // Both ids share one operation; the comparison tells it whether to insert.
        ops.AddLayer(id == ID_INSERT_LAYER);
        return true;
    case ID_PREVIEW_OBJECTS:
        ops.BuildSelectionProject(1);
        return true;
    case ID_PREVIEW_IN_SOURCES: {
        ObjectList selection;
        GetSelectedObjects(selection, false);
        // Works for exactly one object; with none or several the command counts as handled and
        // does nothing.
        if (selection.size() == 1)
            ops.PreviewInSources(selection.front());
        return true;
    }
    case ID_RESOURCES_WINDOW:
        ops.RevealSelectedResources();
        return true;
    case ID_OBJECTS_EXPLORER:
        FindInObjectsPane(true);
        return true;
    case ID_BROWSE2:
        ops.ShowSelectedSourceFiles();
        return true;
    case ID_STANDARD_CUT:
    // The standard and the edit ids are two names for the same command and must lead to the same
    // call; the same goes for copy and paste.
    case ID_EDIT_CUT:
        Cut(true);
        return true;
    case ID_STANDARD_COPY:
    case ID_EDIT_COPY:
        Copy(true);
        return true;
    case ID_STANDARD_PASTE:
    case ID_EDIT_PASTE:
        Paste(true);
        return true;
    case ID_STANDARD_DELETE:
        DeleteSelected(true);
        return true;
    case ID_STANDARD_SELECTALL:
        SelectAll(true);
        return true;
    case ID_LAYOUT_LEFT_ALIGN:
        AlignLeft(true);
        return true;
    case ID_LAYOUT_RIGHT_ALIGN:
        AlignRight(true);
        return true;
    case ID_LAYOUT_TOP_ALIGN:
        AlignTop(true);
        return true;
    case ID_LAYOUT_BOTTOM_ALIGN:
        AlignBottom(true);
        return true;
    case ID_LAYOUT_HCENTER_ALIGN:
        AlignHorizontalCenter(true);
        return true;
    case ID_LAYOUT_VCENTER_ALIGN:
        AlignVerticalCenter(true);
        return true;
    case ID_LAYOUT_MAKE_SAME_WIDTH:
        MakeSameWidth(true);
        return true;
    case ID_LAYOUT_MAKE_SAME_HEIGHT:
        MakeSameHeight(true);
        return true;
    case ID_LAYOUT_MAKE_SAME_SIZE:
        MakeSameSize(true);
        return true;
    case ID_LAYOUT_MAKE_SAME_POS_SIZE:
        MakeSameSizeAndPosition(true);
        return true;
    case ID_LAYOUT_UP:
        Up(true);
        return true;
    case ID_LAYOUT_DOWN:
        Down(true);
        return true;
    case ID_LAYOUT_FRONT:
        Front(true);
        return true;
    case ID_LAYOUT_BOTTOM:
        Bottom(true);
        return true;
    case ID_PROPERTIES:
        ShowProperties();
        return true;
    case ID_LAYOUT_GROUPING_GROUPOBJECTS:
    case ID_LAYOUT_GROUPING_UNGROUPOBJECTS:
    case ID_LAYOUT_GROUPING_LINKOBJECTS:
    case ID_LAYOUT_GROUPING_UNLINKOBJECTS:
        OnGroupCommand(id);
        return true;
    case ID_LAYOUT_ALIGN_MODE:
        OnToggleAlignMode();
        return true;
    case ID_PASTE_TO_POSITION:
        OnPasteToPosition();
        return true;
    case ID_EDIT_TEXT:
        EditText();
        return true;
    case ID_DUPLICATE:
        Duplicate(true);
        return true;
    case ID_CUTTINGANDSPLITTING:
        ShowCutAndSplit(true);
        return true;
    case ID_SAME_SIZE_AS_PARENT:
        FitToParent(true);
        return true;
    case ID_SET_THE_ORIGINAL_SIZE:
        SetOriginalSize(true);
        return true;
    case ID_SET_WIDTH_BY_ASPECT:
        FitWidthToImage(true);
        return true;
    case ID_SET_HEIGHT_BY_ASPECT:
        FitHeightToImage(true);
        return true;
    case ID_CROPPING:
        CropCustomRegion(true);
        return true;
    case ID_TIMELINE_WINDOW:
        FindInTimeline();
        return true;
    case ID_OPEN_LEVEL:
        OpenSelectedLevel();
        return true;
    case ID_CANCEL_CROPPING:
        CancelCropping(true);
        return true;
    case ID_AUTO_CROPPING:
        AutoCropSelected(true);
        return true;
    case ID_SUBTITLES2TEXT:
        ConvertSubtitlesToText();
        return true;
    case ID_TEXT_2SHAPE:
    case ID_TEXT_2CURVE:
    case ID_TEXT_2TPOINT:
    case ID_TEXT_2TEXT:
        // The id is handed on because four commands share this method and it has to tell them
        // apart.
        ConvertTextToMovement(id);
        return true;
    case ID_CONVERT_TO_MOVEMENT_PATH:
        ConvertToMovementPath();
        return true;
    case ID_CONVERTTOSPRITE:
    case ID_WITHIN_OBJECTS_RESOLUTION:
        ConvertToSprite(id);
        return true;
    case ID_CREATE_MOVEMENT_MAP:
        CreateMovementMap();
        return true;
    case ID_IMPORT_GOPRO_TELEMETRY:
        ImportGoProTelemetry();
        return true;
    default:
        // Effect ids are recognised by a test and not by cases, so they are tried only after every
        // fixed id has failed to match.
        if (IsEffectMenuCommand(id)) {
            OnEffectCommand(id);
            return true;
        }
        return false;
    }
}

// ---- hooks of other object kinds -------------------------------------------------------------

namespace {
// Gives null for a null pointer or any other class, so the hooks below can be called on any object
// and simply do nothing for the wrong kind.
CFreeShapeObject* AsShape(CBaseObject* o) {
    return o && (o->IsClassId(kClassFreeShape) || o->IsClassId(kClassPolyline))
               ? dynamic_cast<CFreeShapeObject*>(o)
               : nullptr;
}
} // namespace

// This and the following text hooks accept any object: one that AsText does not recognise has no
// selection, counts as empty, cannot undo and ignores the editing calls.
bool CEditor::TextHasSelection(CBaseObject* text) const {
    auto* t = AsText(text);
    return t && t->HasSelection();
}
bool CEditor::TextIsEmpty(CBaseObject* text) const {
    auto* t = AsText(text);
    return !t || t->GetLength() == 0;
}
bool CEditor::TextCanUndo(CBaseObject* text, bool redo) const {
    auto* t = AsText(text);
    if (!t || t->m_undo.empty())
        return false;
    // The position counts the steps already taken back. With 3 entries, position 0 allows undo but
    // not redo, position 3 allows redo but not undo, and 1 or 2 allow both.
    return redo ? t->m_undoPos > 0 : t->m_undoPos < int(t->m_undo.size());
}
void CEditor::TextCopy(CBaseObject* text) {
    if (auto* t = AsText(text))
        t->CopySelectionToClipboard();
}
void CEditor::TextDelete(CBaseObject* text) {
    if (auto* t = AsText(text))
        t->DeleteSelection(true);
}
void CEditor::TextPaste(CBaseObject* text) {
    if (auto* t = AsText(text))
        t->PasteFromClipboard();
}
void CEditor::TextSelectAll(CBaseObject* text) {
    if (auto* t = AsText(text))
        t->SelectAll();
}
void CEditor::TextRelayout(CBaseObject*, int) {}
void CEditor::BeginTextEditing(CBaseObject* text) {
    if (auto* t = AsText(text))
        t->BeginTextEditing();
}
void CEditor::ShowTextEditor(CBaseObject*) {}

// Fits the rectangle to the points first and then drops the cached picture, so that the next
// drawing uses the new outline.
void CEditor::RebuildShape(CBaseObject* shape, bool notify) {
    if (CFreeShapeObject* s = AsShape(shape)) {
        s->FitRectToPoints(notify);
        s->InvalidateCache();
    }
}
// A marker code is the control point's id plus 32: code 35 selects point 3. The shape's selection
// takes the id, while the active point below keeps the full code.
void CEditor::SetShapeActiveMarker(CBaseObject* shape, int markerCode) {
    if (CFreeShapeObject* s = AsShape(shape))
        s->SetSelectedPoint(markerCode - 32);
    if (shape)
        shape->SetActivePoint(markerCode);
}
void CEditor::SetShapeHotPoint(CBaseObject*, int) {}
// The reverse of SetShapeActiveMarker: a free shape gives the id itself, any other object its
// active point less 32, so 33 gives 1. Null gives -1, and callers read any value below 1 as no
// selected point.
int CEditor::GetShapeSelectedPointId(const CBaseObject* shape) const {
    if (auto* s = dynamic_cast<const CFreeShapeObject*>(shape))
        return s->GetSelectedPoint();
    return shape ? shape->GetActivePoint() - 32 : -1;
}
// A shape counts as opened while it is the container's active object, that is, the level being
// edited.
bool CEditor::IsShapeOpened(const CBaseObject* shape) const {
    const CObjectsContainer* c = GetObjectsContainer();
    return c && shape && c->GetActiveObject() == shape;
}
bool CEditor::ShapeClipsBorders(const CBaseObject* shape) const {
    auto* s = dynamic_cast<const CFreeShapeObject*>(shape);
    return s && s->GetClipBorders();
}
// Goes by the interface and not by class id, so any object that implements it is served and others
// are ignored.
void CEditor::ResetMovePointHandles(CBaseObject* point) {
    if (auto* p = dynamic_cast<IMovementPoint*>(point))
        p->ResetHandles();
}
// The code passed on names the handle that stays. For handle 0 that is 21, the second handle, and
// the first one is overwritten.
void CEditor::MirrorMovePointHandle(CBaseObject* point, int handle) {
    // Handle 1 (the second) becomes the negation of the first: the first's hit code mirrors.
    if (auto* p = dynamic_cast<IMovementPoint*>(point))
        p->MirrorOtherHandle(handle == 1 ? 20 : 21);
}
namespace {
// Held in a function so that it is constructed on first use and can be installed at any time, even
// during static initialisation. It is one runner for all canvases.
std::function<bool(CBaseObject*)>& TwistDialogRunner() {
    static std::function<bool(CBaseObject*)> runner;
    return runner;
}
} // namespace

// Replaces the runner installed before; an empty function takes the dialog away again.
void CEditor::SetTwistDialogRunner(std::function<bool(CBaseObject*)> runner) {
    TwistDialogRunner() = std::move(runner);
}
bool CEditor::RunTwistDialog(CBaseObject* effect) {
    // The tests come in this order because calling an empty std::function throws. Without a runner
    // or an effect the answer is false, the same as when the dialog did not run.
    return TwistDialogRunner() && effect && TwistDialogRunner()(effect);
}
void CEditor::CollectQuickStyles(CBaseObject*, std::vector<int>&) const {}
bool CEditor::SpriteDrawsChildrenDirectly(const CBaseObject* sprite) const {
    return sprite && sprite->GetSpriteDrawSwitches().first;
}
bool CEditor::HasDeLogoResource() const {
    return false;
}

} // namespace qc::ui
