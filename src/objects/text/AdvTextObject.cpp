// The text object: its settings, copies, editing begin and end with the automatic removal of an
// empty object, the rectangle fitted to the text, resizing, the scene undo entry and the font size
// steps of the editing keys.

#include "objects/text/AdvTextObject.h"
#include "objects/text/TextObject.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/appparams/AppParameters.h"
#include "base/fonts/FontFamilyDesc.h"
#include "base/langstrings/LanguageManager.h"
#include "base/objectkinds/ObjectKinds.h"
#include "model/container/ObjectsContainer.h"
#include "model/entities/UndoItem.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "objects/text/AdvTextRows.h"
#include "objects/text/TextObjectCommon.h"

namespace rows = qc::advtext::rows;
using qc::params::ParamDeclaration;

namespace {

// Makes the rich text editor an object of the scene with settings in the property grid. Key
// results pass through AfterKey, which refits the rectangle, marks the scene modified and tells
// the parent, as far as the result bits ask for it. The text can be bound to polylines, offered in
// a list gathered from the container's layers. An empty text that sizes itself is removed through
// a service call, not by its own hand. Methods holding the object's lock call others that take it
// too, so the lock has to allow re-entry by the same thread.
TextObjectServices& Services() {
    static TextObjectServices services;
    return services;
}

// Rows that make sense only for a bound text. The second target is not among them because its
// visibility also depends on the mode.
constexpr const ParamDeclaration* kBindingChildren[] = {
    &rows::kBindMode, &rows::kStretch, &rows::kClip, &rows::kPreserveX, &rows::kApproximation};

// An item captioned by a language string (id) or key, else by its English text.
void AddItemText(CParameterEnum* list, int id, const char* key, const char* english,
                 std::int32_t value) {
    std::string caption;
    auto& language = qc::base::CLanguageManager::Instance();
    if (id > 0)
        language.TryGetStringById(std::uint32_t(id), caption);
    else
        language.TryGetStringByKey(key, caption);
    list->AddItem(caption.empty() ? english : caption, value);
}

void SetHidden(CBaseParameter* p, bool hidden) {
    if (!p)
        return;
    const int flags = p->GetFlags();
    p->SetFlags(hidden ? flags | kParamFlagHiddenInGrid : flags & ~kParamFlagHiddenInGrid);
    p->SetItemHidden(hidden);
}

} // namespace

// Replaces the whole set. PostDeleteRequest may be left empty, as it is tested before it is
// called.
void SetTextObjectServices(const TextObjectServices& services) {
    Services() = services;
}
const TextObjectServices& GetTextObjectServices() {
    return Services();
}

const ObjectClass CAdvTextObject::kClass{.id = kClassRichText,
                                         .setFlags = kAdvTextKindFlags,
                                         .clearFlags = 0,
                                         .name = "CAdvTextObject",
                                         .kind = {.flags = 0x1,
                                                  .nameString = 26309,
                                                  .name = "Text",
                                                  .icon = 17,
                                                  .color1 = 0x9FCDBD,
                                                  .order = 11}};

CAdvTextObject::CAdvTextObject() {
    InitClass(kClass);
    SetMinimumSize({1, 1});
    CreateParameters();
}

CAdvTextObject::~CAdvTextObject() = default;

void CAdvTextObject::CreateParameters() {
    DeclareParameters(rows::kRows);
    // Sets the first visibility of the binding rows, since the list itself is filled only when the
    // grid is.
    UpdateBindingItems();
}

bool CAdvTextObject::IsKindOf(std::string_view className) const {
    return className == "CAdvTextObject" || CDrawableObject::IsKindOf(className);
}

CAdvTextObject* CAdvTextObject::Clone(int flags) {
    auto* copy = new CAdvTextObject();
    copy->Copy(this, flags);
    return copy;
}

void CAdvTextObject::Copy(const CDiagramEntity* source, int flags) {
    CEditContainer::Copy(source, flags);
    const auto* text = dynamic_cast<const CAdvTextObject*>(source);
    if (!text || text == this)
        return;
    // A full copy (0) or one with bit 1 or 4 takes the sizing and removal state; with flags of 2
    // the target keeps its own. m_convertSettings below is taken in either case.
    if (flags == 0 || (flags & 5) != 0) {
        m_autoSize = text->m_autoSize;
        m_needAutoDelete = text->m_needAutoDelete;
    }
    m_convertSettings = text->m_convertSettings;
    IObjectsContainer* container = text->GetContainer();
    // The source's container is asked, because it is the one that knows whether an undo copy is
    // being made.
    if (flags == 0 && container && container->IsCopyingForUndo()) {
        // A copy kept for undo holds no drawing resources.
        ReleaseBitmap();
        ReleaseRenderContext();
    }
}

void CAdvTextObject::AssignDefaultName() {
    AssignUniqueName("CAdvTextObject");
}

void CAdvTextObject::Select(int selected) {
    // Editing ends before the base drops the selection, and this may already request the removal
    // of an empty text.
    if (!selected)
        EndTextEditing();
    CEditContainer::Select(selected);
}

// --- parameters ---

std::int32_t CAdvTextObject::EvaluateLong(const ParamDeclaration& row) const {
    const CBaseParameter* p = Declared(row);
    // A single-value row is read directly and needs no time. Other rows are evaluated at the
    // cursor and rounded to the nearest integer, halves away from zero, so 2.5 gives 3. A missing
    // row gives 0.
    if (const auto* single = dynamic_cast<const CSingleValueParameter<std::int32_t>*>(p)) {
        std::int32_t v = 0;
        single->GetKeyValue(0, &v);
        return v;
    }
    int time = 0;
    GetLocalCursorTime(&time);
    return p ? std::int32_t(std::lround(GetLongParamValueAt(p, time, GetDuration()))) : 0;
}

std::uint32_t CAdvTextObject::EvaluateColor(const ParamDeclaration& row) const {
    int time = 0;
    GetLocalCursorTime(&time);
    const CBaseParameter* p = Declared(row);
    // The mask drops the top byte and leaves 24 bits of colour: 0xFF112233 becomes 0x112233.
    return p ? GetColorParamValueAt(p, time, GetDuration()) & 0xFFFFFF : 0;
}

void CAdvTextObject::SetFillBackground(std::int32_t value) {
    if (CBaseParameter* p = Declared(rows::kFill))
        p->SetKeyValue(0, value);
}

std::vector<std::int32_t> CAdvTextObject::GetSubSelection(bool empty) const {
    if (empty)
        return {};
    return {EvaluateLong(rows::kBindTo), EvaluateLong(rows::kBindTo2)};
}

void CAdvTextObject::SetSubSelection(const std::vector<std::int32_t>& ids, bool keep) {
    if (keep)
        return;
    // Takes the ids in the order GetSubSelection returns them. A missing id becomes -1, the value
    // of "None": a list of just 7 binds the first target to 7 and clears the second.
    if (CBaseParameter* p = Declared(rows::kBindTo))
        p->SetKeyValue(0, ids.empty() ? -1 : ids[0]);
    if (CBaseParameter* p = Declared(rows::kBindTo2))
        p->SetKeyValue(0, ids.size() < 2 ? -1 : ids[1]);
}

CBaseObject* CAdvTextObject::FindPolyline(int id) const {
    IObjectsContainer* container = GetContainer();
    // Ids below 1 stand for "not bound". An id that now belongs to an object of another class also
    // gives null.
    if (id < 1 || !container)
        return nullptr;
    CBaseObject* object = container->FindObjectByID(id);
    return object && object->IsClassId(kClassPolyline) ? object : nullptr;
}

void CAdvTextObject::FillBindingItems() {
    auto* bind = dynamic_cast<CParameterEnum*>(Declared(rows::kBindTo));
    auto* second = dynamic_cast<CParameterEnum*>(Declared(rows::kBindTo2));
    if (!bind)
        return;
    bind->ClearItems();
    AddItemText(bind, 0, "Common.BindNone", "None", -1);
    IObjectsContainer* container = GetContainer();
    CLayersCollection* all = container ? container->GetLayersCollection() : nullptr;
    if (all) {
        std::vector<CBaseObject*> polylines;
        // A std::function lets the lambda call itself. It goes into the children of every object,
        // so a polyline nested in another object is found too.
        std::function<void(CLayersCollection&)> walk = [&](CLayersCollection& list) {
            for (CBaseObject* object : list.GetObjects()) {
                if (object->IsClassId(kClassPolyline))
                    polylines.push_back(object);
                walk(object->GetChildren());
            }
        };
        walk(*all);
        for (CBaseObject* polyline : polylines) {
            const CBaseObject* parent = polyline->GetParentObject();
            const std::string caption =
                parent ? parent->GetName() + "." + polyline->GetName() : polyline->GetName();
            bind->AddItem(caption, polyline->GetObjectId());
        }
    }
    // The bound polyline may be gone from the rebuilt list; the value then falls back to "None" so
    // that it names an item that exists.
    std::int32_t value = -1;
    bind->GetKeyValue(0, &value);
    if (!bind->HasItemValue(value))
        bind->SetKeyValue(0, std::int32_t(-1));
    if (second) {
        second->ClearItems();
        for (const auto& item : bind->GetItems())
            second->AddItem(item.caption, item.value);
    }
    // Comes last because the visibility depends on the new item count and on the value that may
    // just have been reset.
    UpdateBindingItems();
}

void CAdvTextObject::UpdateBindingItems() {
    auto* bind = dynamic_cast<CParameterEnum*>(Declared(rows::kBindTo));
    if (!bind)
        return;
    // A text counts as bound when its value is 1 or more and the list offers something besides
    // "None". The second target also stays hidden while the mode is below 3.
    const bool unbound = EvaluateLong(rows::kBindTo) < 1 || bind->GetItemCount() < 2;
    for (const ParamDeclaration* row : kBindingChildren)
        SetHidden(Declared(*row), unbound);
    SetHidden(Declared(rows::kBindTo2), unbound || EvaluateLong(rows::kBindMode) < 3);
}

void CAdvTextObject::FillPropertyGrid(const GridRefreshContext& context) {
    // The lists are built before the base fills the grid, and a mere refresh keeps the existing
    // ones.
    if (!context.refresh)
        FillBindingItems();
    CEditContainer::FillPropertyGrid(context);
}

int CAdvTextObject::OnPropertyChanged(PropertyChange& change) {
    const int result = CEditContainer::OnPropertyChanged(change);
    // This call is virtual, so a subclass such as the telemetry text reacts here without
    // overriding the version that takes a change.
    OnPropertyChanged();
    return result;
}

void CAdvTextObject::OnPropertyChanged() {
    auto changed = [this](const ParamDeclaration& row) {
        const CBaseParameter* p = Declared(row);
        return p && p->IsChanged();
    };
    if (changed(rows::kSetOptimal))
        SetOptimalSize(1);
    if (changed(rows::kFitX)) {
        FitTextToWidth();
        InvalidateCache();
    }
    if (changed(rows::kFitY)) {
        FitTextToHeight();
        InvalidateCache();
    }
    if (changed(rows::kFitXY)) {
        FitTextToBox();
        InvalidateCache();
    }
    if (changed(rows::kBindTo) || changed(rows::kBindMode)) {
        InvalidateCache();
        UpdateBindingItems();
    }
    if (changed(rows::kPreserveX))
        InvalidateCache();
}

void CAdvTextObject::ScaleParameterValues(double factor, CPointD offset, SIZE newSize,
                                          SIZE oldSize) {
    CEditContainer::ScaleParameterValues(factor, offset, newSize, oldSize);
    if (newSize.cy == 0 || oldSize.cy == 0)
        return;
    std::lock_guard lock(GetObjectLock());
    // The height alone sets the factor, and font widths follow it so that letters keep their
    // shape. From 100 to 150 it is 1.5, and an outline of 4 becomes 6. The check above keeps a
    // zero height out of the division.
    const double m = double(newSize.cy) / double(oldSize.cy);
    // The loop indexes m_chars by text position, so it must not run while the two lengths differ.
    if (m_chars.size() != size_t(GetLength()))
        return;
    for (int i = 0; i < GetLength(); ++i) {
        richtext::typeCharProperties& r = m_chars[size_t(i)];
        r.outlineWidth = std::int32_t(std::nearbyint(double(r.outlineWidth) * m));
        LOGFONTW base = GetFont(r.baseFontKey);
        base.lfHeight = textobj::ScaleFontSize(base.lfHeight, m);
        base.lfWidth = textobj::ScaleFontSize(base.lfWidth, m);
        // Characters hold keys, not fonts. The scaled font is added under its own key, which
        // leaves the font of characters not yet visited as it was, and UpdateFontKey then follows
        // the changed base key.
        r.baseFontKey = AddFont(base);
        UpdateFontKey(r);
    }
    RemoveUnusedStyles();
    InvalidateCache();
}

void CAdvTextObject::SetProperty(const std::string& name, PropertyValue& value) {
    // A text made the object of a mask layer: opaque black text on white over the whole text.
    if (name == "TextMaskColors") {
        std::lock_guard lock(GetObjectLock());
        // The property name alone triggers the recolouring; value is not read. The calls with -1
        // after the loop cover what lies outside the single characters.
        for (int i = 0; i < GetLength(); ++i) {
            CEditContainer::SetTextColor(0xFF000000u, i, false);
            CEditContainer::SetBackColor(0x00FFFFFFu, i, false);
        }
        CEditContainer::SetTextColor(0xFF000000u, -1, false);
        CEditContainer::SetBackColor(0x00FFFFFFu, -1, false);
        InvalidateCache();
        return;
    }
    CEditContainer::SetProperty(name, value);
}

void CAdvTextObject::CollectUsedFeatures(int type, std::uint64_t* features, int flags) {
    // Cleared before editing ends, so that collecting features from an empty text does not request
    // its removal.
    m_needAutoDelete = 0;
    EndTextEditing();
    CEditContainer::CollectUsedFeatures(type, features, flags);
}

// --- fitting ---

void CAdvTextObject::FitRectToText() {
    // At 0 the size is the user's own and stays. Otherwise the left and top edges stay in place
    // and the text grows to the right and down.
    if (m_autoSize == 0)
        return;
    std::lock_guard lock(GetObjectLock());
    const RECT extent = GetTextExtent(true);
    const double left = GetLeft(), top = GetTop();
    SetRect(left, top, left + (extent.right - extent.left), top + (extent.bottom - extent.top));
    const FixedRect fixed = GetScaledRectFixed(1.0);
    // The fixed values carry 12 fraction bits: 409600 >> 12 is 100. They are read after SetRect so
    // that the edit area, which starts at 0, matches the new rectangle.
    m_rcEdit = RECT{0, 0, (fixed.right - fixed.left) >> 12, (fixed.bottom - fixed.top) >> 12};
    m_textRect = m_rcEdit;
}

void CAdvTextObject::SetOptimalSize(std::int32_t autoSize) {
    std::lock_guard lock(GetObjectLock());
    const std::uint8_t editing = m_editing;
    const std::int32_t saved = m_autoSize;
    // Both fields change just for this call, because FitRectToText does nothing while m_autoSize
    // is 0. A text of fixed size can thus be fitted once and keep its setting.
    m_editing = 1;
    m_autoSize = autoSize;
    FitRectToText();
    m_editing = editing;
    m_autoSize = saved;
}

// --- editing ---

void CAdvTextObject::NotifyObserver() {
    if (CDiagramEntityContainer* container = GetParent())
        container->Notify(15, this, 0);
}

bool CAdvTextObject::BeginTextEditing() {
    std::lock_guard lock(GetObjectLock());
    InvalidateCache();
    m_caretVisible = 1;
    const bool result = CEditContainer::BeginTextEditing();
    FitRectToText();
    return result;
}

bool CAdvTextObject::EndTextEditing() {
    std::lock_guard lock(GetObjectLock());
    if (!m_editing)
        return true;
    CEditContainer::EndTextEditing();
    if (m_needAutoDelete && m_autoSize && GetLength() == 0) {
        // The editor removes the object; it is named by id, so a removal that comes after the
        // object is gone finds nothing.
        if (Services().PostDeleteRequest)
            Services().PostDeleteRequest(GetObjectId());
        return false;
    }
    // An edit that ends without removal clears the flag, so a later edit that leaves the text
    // empty does not remove it.
    m_needAutoDelete = 0;
    ClearSelection();
    return true;
}

int CAdvTextObject::OnKeyDown(unsigned virtualKey, unsigned repeatCount, unsigned keyFlags) {
    std::lock_guard lock(GetObjectLock());
    return AfterKey(CEditContainer::OnKeyDown(virtualKey, repeatCount, keyFlags));
}

void CAdvTextObject::UndoTyping(bool redo) {
    std::lock_guard lock(GetObjectLock());
    if (!m_editing)
        return;
    if (redo)
        Redo();
    else
        Undo();
    RecalcLayout(richtext::LayoutRequest{.updateCaret = 1});
    // The 5 stands for a key that changed the text: its low bits give 1, which refits and
    // notifies, and its bit 4 marks the scene modified.
    AfterKey(5);
}

int CAdvTextObject::AfterKey(int result) {
    m_scrollPending = 1;
    // The low two bits must be exactly 1, so a result of 3 neither refits nor notifies. Bit 4
    // counts only inside this case: 1 refits without marking the scene modified.
    if ((result & 3) == 1) {
        FitRectToText();
        if ((result & 4) != 0) {
            if (CDiagramEntityContainer* container = GetParent())
                container->SetModified(1);
        }
        NotifyObserver();
    }
    return result;
}

bool CAdvTextObject::OnMouseMove(unsigned flags, POINT point) {
    const bool changed = CEditContainer::OnMouseMove(flags, point);
    if (changed)
        NotifyObserver();
    return changed;
}

bool CAdvTextObject::OnLButtonDblClk(unsigned /*flags*/, POINT point) {
    // While editing, a double click on the overflow bars belongs to them and must not select a
    // word underneath.
    if (m_editing && OverflowBarsActive() && HitTestOverflowBars(point, false) > 1)
        return false;
    const bool selected = SelectWordAt(point, true);
    if (selected)
        NotifyObserver();
    return selected;
}

unsigned CAdvTextObject::GetClipboardFormat() const {
    const auto& services = richtext::GetRichTextServices();
    return services.ClipboardFormat ? services.ClipboardFormat() : m_clipboardFormat;
}

bool CAdvTextObject::SaveUndoState() {
    if (m_suppressUndo)
        return true;
    auto* container = dynamic_cast<CObjectsContainer*>(GetContainer());
    if (container && !container->IsInUndoSnapshot() && container->InSharedUndoStep()) {
        // One step for the whole action over several objects: the first one records it.
        if (container->ClaimSharedUndoStep())
            container->Snapshot(CUndoInfo("Undo text block properties change", 14, this));
        // Only the first object records the shared step, but each one still marks the scene
        // modified.
        container->SetModified(1);
    } else if (container && !m_snapshotTaken && !container->IsInUndoSnapshot()) {
        container->Snapshot(CUndoInfo("Undo text block properties change", 14, this));
        container->SetModified(1);
        // One snapshot per operation: outside an operation every call is its own.
        m_snapshotTaken = m_operationDepth > 0;
    }
    // The editor's own undo is kept apart from the scene's. It records during editing, or
    // afterwards while it still has steps to go back to.
    if (m_editing || m_undoPos > 0) {
        if (CEditContainer::SaveUndoState() && container)
            container->SetModified(1);
    }
    return true;
}

// --- font size steps ---

void CAdvTextObject::ChangeFontSize(int step) {
    std::lock_guard lock(GetObjectLock());
    // The scope opens before SaveUndoState, which reads m_operationDepth to decide whether later
    // calls may take another snapshot.
    OperationScope scope(*this);
    SaveUndoState();
    const qc::fonts::CFontFamilyDesc* list = textobj::InstalledFonts();
    // Steps the height and takes the matching width from the installed face. It returns false for
    // a font that is not installed, and that character keeps its size.
    auto resize = [&](const LOGFONTW& font, LOGFONTW& out) {
        const qc::fonts::CFontFace* face = textobj::FindInstalledFace(list, font);
        if (!face)
            return false;
        out = font;
        out.lfHeight = textobj::StepFontHeight(font.lfHeight, step);
        out.lfWidth = textobj::WidthForHeight(*face, out.lfHeight);
        return true;
    };
    const int length = GetLength();
    std::vector<int> range;
    if (length > 0 && m_chars.size() == size_t(length)) {
        if (HasSelection()) {
            if (m_editing)
                for (int i = 0; i < length; ++i)
                    if (m_chars[size_t(i)].selected)
                        range.push_back(i);
        } else if (m_caretIndex > 0) {
            // Without a selection the step applies to the word before the caret: a caret at 5 in
            // "hello world" looks at character 4. A result of -1 means no boundary was found, so
            // the start or end of the text is used.
            const int e = std::min(m_caretIndex, length) - 1;
            int s = FindWordStart(e);
            int t = FindWordEnd(e);
            s = s == -1 ? 0 : s;
            t = t == -1 ? length : t;
            if (s != t && !IsWordBreakAt(e))
                for (int i = s; i < t; ++i)
                    range.push_back(i);
        }
    }
    for (int i : range) {
        richtext::typeCharProperties& r = m_chars[size_t(i)];
        LOGFONTW font;
        if (resize(GetFont(r.baseFontKey), font)) {
            r.baseFontKey = AddFont(font);
            UpdateFontKey(r);
        }
    }
    // The current style takes the installed face's font at the new height.
    const LOGFONTW base = GetFont(m_curBaseFontKey);
    // Runs even when no character was resized, for example with the caret at 0. The font comes
    // from the installed face, and the character set, underline and strikeout are carried over
    // from the old style.
    if (const qc::fonts::CFontFace* face = textobj::FindInstalledFace(list, base)) {
        LOGFONTW font = textobj::FaceFontFor(*face, base.lfCharSet);
        font.lfHeight = textobj::StepFontHeight(base.lfHeight, step);
        font.lfWidth = textobj::WidthForHeight(*face, font.lfHeight);
        font.lfUnderline = base.lfUnderline;
        font.lfStrikeOut = base.lfStrikeOut;
        m_curBaseFontKey = AddFont(font);
        RecomputeCurrentRenderFont();
    } else {
        // Without an installed face there is nothing to take a width from, so only the height is
        // stepped.
        LOGFONTW font = base;
        font.lfHeight = textobj::StepFontHeight(base.lfHeight, step);
        m_curBaseFontKey = AddFont(font);
        RecomputeCurrentRenderFont();
    }
    // Waits until the characters and the current style have their new keys, since before that the
    // old fonts may still be in use.
    RemoveUnusedStyles();
    m_scrollPending = 1;
}

void CAdvTextObject::IncreaseFontSize() {
    ChangeFontSize(1);
    FitRectToText();
    InvalidateCache();
}

void CAdvTextObject::DecreaseFontSize() {
    ChangeFontSize(-1);
}
