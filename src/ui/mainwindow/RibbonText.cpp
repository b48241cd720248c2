// The ribbon's Font and Paragraph groups: what their controls do to the selected text objects
// (one undo step per action), what they show of the selection, the font family, style and face
// boxes and the recently used fonts.

#include <algorithm>
#include <cmath>

#include "base/fonts/FontFamilyDesc.h"
#include "model/container/ObjectsContainer.h"
#include "model/editorcontext/EditorContext.h"
#include "objects/text/AdvTextObject.h"
#include "objects/text/TextObjectCommon.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/Gallery.h"
#include "ui/commands/CommandIds.h"
#include "ui/mainwindow/QuillcutMainDlg.h"
#include "ui/mainwindow/RibbonText.h"
#include "ui/mainwindow/TextRibbonRules.h"
#include "ui/ribbon/RibbonGalleries.h"
#include "ui/scene/SceneDlg.h"
#include "ui/scene/SelectionHelpers.h"

namespace qc::ui {
namespace rules = textrules;

namespace {

// FillFontStyleBox and FillFontFaceBox find their gallery sets under the last two ids. The box
// with id ID_FONT_WEIGHT lists the scripts of a style's faces, not weights, so kFontScriptSet
// belongs to it.
constexpr UINT kFontFaceSet = 23100, kFontStyleSet = 23101, kFontScriptSet = 23103;

// A null object counts as not being text, so callers can pass list entries unchecked.
bool IsTextClass(const CBaseObject* o) {
    return o && o->IsClassIdInList(std::span<const int>(rules::kTextClassIds));
}

// The selected text objects in selection order (autosize: class 36 only).
std::vector<CAdvTextObject*> TextTargets(bool textClassOnly = false) {
    // An object must pass two tests: its class id, then the cast to CAdvTextObject, because the
    // ribbon works through that class's selection methods. An object that fails either one is left
    // out silently, so the result can be shorter than the selection or empty.
    std::vector<CAdvTextObject*> out;
    for (CBaseObject* o : editor::GetEditorContext().GetSelectedObjectsVector()) {
        if (textClassOnly ? !(o && o->IsClassId(36)) : !IsTextClass(o))
            continue;
        if (auto* text = dynamic_cast<CAdvTextObject*>(o))
            out.push_back(text);
    }
    return out;
}

// The one selected object when it is a text object.
CAdvTextObject* SingleText() {
    // Two selected text objects give null just like none. The update handlers then show blank
    // boxes or neutral sliders, while TextTargets still lets an action change both objects.
    const auto selection = editor::GetEditorContext().GetSelectedObjectsVector();
    if (selection.size() != 1 || !IsTextClass(selection.front()))
        return nullptr;
    return dynamic_cast<CAdvTextObject*>(selection.front());
}

// These ids hold a typed number. The answer decides three things in OnTextFormatNotify: the
// control type that is demanded, whether the boxes are shielded from the update handlers, and
// whether the text is parsed. The default branch relies on the paragraph ids being consecutive,
// and an id added inside that range also needs a case in ParagraphKindOf.
bool IsEditRow(UINT id) {
    switch (id) {
    case ID_TEXT_BASELINE_SHIFT:
    case ID_TEXT_TRACKING:
    case ID_TEXT_HORIZONTALLY_SCALE:
    case ID_TEXT_VERTICALLY_SCALE:
    case ID_TEXT_STROKE_CONTOUR_THICKNESS:
    case ID_TEXT_LEADING:
        return true;
    default:
        return id >= ID_TEXT_INDENT_LEFT_MARGIN && id <= ID_TEXT_ADD_SPACE_AFTER_PARAGRAPH;
    }
}

// For these ids OnTextFormatNotify demands a combo box and, except for the font size, a selected
// list entry.
bool IsComboRow(UINT id) {
    return id == ID_FONT || id == ID_TEXT_FONT_SIZE || id == ID_FONT_STYLE ||
           id == ID_FONT_WEIGHT || id == ID_TEXT_TRIMMING_MODE ||
           id == ID_TEXT_STROKE_CONTOUR_STYLE || id == ID_TEXT_STROKE_DASH_STYLE;
}

// The opacity part relies on the pen, brush and text opacity ids having no other control's id
// between them.
bool IsSliderRow(UINT id) {
    return id == ID_WEIGHT || id == ID_ANGLE || (id >= ID_PEN_OPACITY && id <= ID_TEXT_OPACITY);
}

// The paragraph kind of an edit row of the Paragraph group (-1 for another id).
int ParagraphKindOf(UINT id) {
    // The numbers are what the text object's paragraph getter and setter take, and
    // OnUpdateTextFormat picks the field to show by the same numbers, so the two must change
    // together. They don't follow the order of the ids: the first line indent is 6. Kinds 0
    // (alignment) and 8 (right to left) are passed directly elsewhere.
    switch (id) {
    case ID_TEXT_INDENT_LEFT_MARGIN:
        return 1;
    case ID_TEXT_INDENT_RIGHT_MARGIN:
        return 2;
    case ID_TEXT_INDENT_FIRST_LINE:
        return 6;
    case ID_TEXT_ADD_SPACE_BEFORE_PARAGRAPH:
        return 3;
    case ID_TEXT_ADD_SPACE_AFTER_PARAGRAPH:
        return 4;
    case ID_TEXT_LEADING:
        return 5;
    default:
        return -1;
    }
}

// The character flag kind of a flag button (-1 for another id).
int FlagKindOf(UINT id) {
    // OnTextFormatNotify and OnUpdateTextFormat both use this number, so a button sets the same
    // flag that it shows.
    switch (id) {
    case ID_TEXT_UNDERLINE:
        return 2;
    case ID_TEXT_STRIKETHROUGH:
        return 3;
    case ID_TEXT_ALL_CAPS:
        return 4;
    case ID_TEXT_SMALL_CAPS:
        return 5;
    default:
        return -1;
    }
}

// The gallery item behind a combo's current selection (the n-th item that is not a label).
const wk::GalleryItem* SelectedComboItem(wk::BarControl* combo) {
    // The combo lists no labels, so its index and the gallery's index drift apart. With the items
    // label, A, label, A, B, the combo's entry 2 is B, which is gallery item 4. Null comes back
    // for a missing combo or gallery, for no selection and for an index past the last entry.
    wk::Gallery* gallery = GetComboGallery(combo);
    const int sel = combo ? combo->GetCurSel() : -1;
    if (!gallery || !gallery->GetItems() || sel < 0)
        return nullptr;
    int n = 0;
    const wk::GalleryItems* set = gallery->GetItems();
    // The counter stands last in the condition so that labels, which fail earlier, don't advance
    // it.
    for (int i = 0; i < set->GetItemCount(); ++i)
        if (const wk::GalleryItem* item = set->GetItem(i); item && !item->IsLabel() && n++ == sel)
            return item;
    return nullptr;
}

// Selects the combo's entry of the gallery item that carries the data (-1 when none).
void SelectComboData(wk::BarControl* combo, const std::string* data) {
    wk::Gallery* gallery = GetComboGallery(combo);
    if (!combo)
        return;
    // Two positions are tracked: index counts the entries without labels, as the combo does, and
    // galleryIndex counts every item, as the gallery does. With the items label, recent A, label,
    // A, a search for A gives index 1 and galleryIndex 3.
    int index = -1, n = 0, galleryIndex = -1;
    if (gallery && gallery->GetItems() && data) {
        const wk::GalleryItems* set = gallery->GetItems();
        for (int i = 0; i < set->GetItemCount(); ++i) {
            const wk::GalleryItem* item = set->GetItem(i);
            if (!item || item->IsLabel())
                continue;
            // The family's entry of the "All Fonts" section, not its recent copy.
            if (item->data == *data && item->id != 1) {
                index = n, galleryIndex = i;
                break;
            }
            // A skipped recent copy still counts, because the combo lists it too.
            ++n;
        }
    }
    // The box is written only on a difference, so repeated calls with the same data leave it
    // untouched.
    if (combo->GetCurSel() != index)
        combo->SetCurSel(index);
    // Without a match the edit text is emptied too, so no earlier name stays visible beside a
    // selection of -1.
    const std::string text = index >= 0 ? combo->GetListText(index) : std::string();
    if (combo->GetEditText() != text)
        combo->SetEditText(text);
    if (gallery)
        gallery->SetSelectedItem(galleryIndex);
}

// Fills a combo and its gallery's set with captions and data.
void FillCombo(wk::CommandBars* bars, wk::BarControl* combo, UINT setId,
               const std::vector<std::pair<std::string, std::string>>& items) {
    // The set and the combo are filled independently, and either may be missing. Both get the
    // entries in the same order, which SelectedComboItem and SelectComboData need to translate
    // between their positions.
    wk::GalleryItems* set = bars ? bars->GetGalleryItems().Find(setId) : nullptr;
    if (set) {
        set->RemoveAll();
        for (const auto& [caption, data] : items) {
            wk::GalleryItem& item = set->AddItem(0, -1, caption);
            item.data = data;
        }
    }
    if (combo) {
        combo->ResetContent();
        for (const auto& item : items)
            combo->AddString(item.first);
    }
}

void Redraw() {
    editor::CEditorContext::RedrawCanvas(&editor::GetEditorContext());
}

// The label directly above a slider of a popup takes the slider's caption and value.
void RelabelSlider(wk::BarControl* slider, int position) {
    // The search starts at 1 because the label is looked for at i - 1. A slider that comes first
    // on its bar, or that follows something other than a label, changes nothing.
    wk::CommandBar* bar = slider ? slider->GetParent() : nullptr;
    wk::BarControl* label = nullptr;
    for (int i = 1; bar && i < bar->GetControlCount(); ++i)
        if (bar->GetControl(i) == slider && bar->GetControl(i - 1)->GetType() == wk::ControlLabel)
            label = bar->GetControl(i - 1);
    if (!label)
        return;
    const UINT id = slider->GetID();
    const std::string& caption = slider->GetCaption();
    const std::string text = id == ID_WEIGHT  ? rules::WeightLabel(caption, position)
                             : id == ID_ANGLE ? rules::AngleLabel(caption, position)
                                              : rules::OpacityLabel(caption, position);
    if (label->GetCaption() != text)
        label->SetCaption(text);
}

// One ribbon action over several texts records one undo step.
class SharedUndoStep {
public:
    // The container is stored only when a step is really opened, so the destructor closes exactly
    // what was begun, also when the caller returns early.
    explicit SharedUndoStep(bool open) {
        if (open && (m_Container = editor::GetEditorContext().GetContainer()))
            m_Container->BeginSharedUndoStep();
    }
    ~SharedUndoStep() {
        if (m_Container)
            m_Container->EndSharedUndoStep();
    }
    // A copy would close the same step a second time.
    SharedUndoStep(const SharedUndoStep&) = delete;
    SharedUndoStep& operator=(const SharedUndoStep&) = delete;

private:
    CObjectsContainer* m_Container = nullptr;
};

} // namespace

// ---- the font boxes --------------------------------------------------------------------------

void CRibbonText::FillFontFamilyBox() {
    // The box must list the gallery's entries in the gallery's order, since SelectedComboItem
    // finds the chosen font by counting. RebuildRecentFonts therefore calls this after each change
    // of the set.
    wk::BarControl* combo = m_Frame.FindRibbonControl(ID_FONT);
    if (!combo)
        return;
    // The set was filled when the ribbon was built; the box lists its entries again.
    if (wk::Gallery* gallery = GetComboGallery(combo); gallery && gallery->GetItems()) {
        combo->ResetContent();
        const wk::GalleryItems* set = gallery->GetItems();
        for (int i = 0; i < set->GetItemCount(); ++i)
            if (!set->GetItem(i)->IsLabel())
                combo->AddString(set->GetItem(i)->caption);
    }
}

// The family is remembered as well as listed, because OnTextFormatNotify later looks up the chosen
// style name in it. Only the pointer is kept, so the family has to outlive its use here. Null
// empties the box.
void CRibbonText::FillFontStyleBox(const fonts::CFontFamily* family) {
    m_pFontStyleFamily = family;
    std::vector<std::pair<std::string, std::string>> items;
    if (family)
        for (const auto& style : family->m_Styles)
            items.emplace_back(style->m_Name, style->m_Name);
    FillCombo(m_Frame.GetCommandBars(), m_Frame.FindRibbonControl(ID_FONT_STYLE), kFontStyleSet,
              items);
}

// The box must already hold the style's family, so FillFontStyleBox comes first. Null clears the
// selection.
void CRibbonText::SelectFontStyleItem(const fonts::CFontStyle* style) {
    const std::string name = style ? style->m_Name : std::string();
    SelectComboData(m_Frame.FindRibbonControl(ID_FONT_STYLE), style ? &name : nullptr);
}

// Each entry carries the face's index in m_Faces as text, "0", "1" and so on, and shows the script
// name. OnTextFormatNotify turns that index back into a face of the remembered style, so the order
// of m_Faces must not change while the box shows it.
void CRibbonText::FillFontFaceBox(const fonts::CFontStyle* style) {
    m_pFontFaceStyle = style;
    std::vector<std::pair<std::string, std::string>> items;
    if (style)
        for (std::size_t i = 0; i < style->m_Faces.size(); ++i)
            items.emplace_back(style->m_Faces[i].m_ScriptName, std::to_string(i));
    FillCombo(m_Frame.GetCommandBars(), m_Frame.FindRibbonControl(ID_FONT_WEIGHT), kFontScriptSet,
              items);
}

// The face is found by its address, so it must be an element of the style last given to
// FillFontFaceBox. A copy, or a face of another style, clears the selection.
void CRibbonText::SelectFontFaceItem(const fonts::CFontFace* face) {
    const fonts::CFontStyle* style = m_pFontFaceStyle;
    std::string index;
    if (face && style)
        for (std::size_t i = 0; i < style->m_Faces.size(); ++i)
            if (&style->m_Faces[i] == face)
                index = std::to_string(i);
    SelectComboData(m_Frame.FindRibbonControl(ID_FONT_WEIGHT), index.empty() ? nullptr : &index);
}

// The set is rebuilt in three steps: the items other than the recent ones (id 1) are copied out,
// new recent entries are made from the names, and everything is put back. Pointers to the set's
// old items must not be used after this call.
void CRibbonText::RebuildRecentFonts(const std::vector<std::string>& recent) {
    wk::Gallery* gallery = GetComboGallery(m_Frame.FindRibbonControl(ID_FONT));
    wk::GalleryItems* set = gallery ? gallery->GetItems() : nullptr;
    const fonts::CFontFamilyDesc* list = textobj::InstalledFonts();
    if (!set)
        return;
    std::vector<wk::GalleryItem> items;
    for (int i = 0; i < set->GetItemCount(); ++i)
        if (set->GetItem(i)->id != 1)
            items.push_back(*set->GetItem(i));
    // Newest first, directly below the "Recently Used Fonts" label; a family no longer
    // installed is left out.
    std::vector<wk::GalleryItem> recentItems;
    // Each hit is inserted at the front, which reverses the order: the names A, B, C are shown as
    // C, B, A. The last name of the list is thus taken as the newest.
    for (const std::string& name : recent) {
        const fonts::CFontFamily* family = list ? list->FindFontFamily(name) : nullptr;
        if (!family)
            continue;
        // The id 1 marks the entry as a recent copy. The next rebuild drops it by that mark, and
        // SelectComboData passes over it.
        wk::GalleryItem item;
        item.kind = wk::GalleryItemKind::FontFace;
        item.id = 1;
        item.caption = item.data = family->m_Name;
        recentItems.insert(recentItems.begin(), std::move(item));
    }
    // The entries go in behind the first item, the label. The minimum keeps the position valid
    // when there are no items at all: it is then 0.
    items.insert(items.begin() + std::min<std::ptrdiff_t>(1, std::ptrdiff_t(items.size())),
                 recentItems.begin(), recentItems.end());
    set->RemoveAll();
    for (auto& item : items)
        set->AddItem(std::move(item));
    FillFontFamilyBox();
}

// The three boxes are brought in line from the top down, as each list depends on the choice above
// it: the family fills the styles, and the style of the selection's face fills the scripts. Each
// box is filled before its entry is selected. With no single text, or with mixed families, only
// the family box is cleared.
void CRibbonText::UpdateTextStyleCombo() {
    wk::BarControl* combo = m_Frame.FindRibbonControl(ID_FONT);
    if (combo) {
        CAdvTextObject* text = SingleText();
        bool mixed = false;
        const fonts::CFontFamily* family = text ? text->GetSelectionFontFamily(mixed) : nullptr;
        if (!family || mixed) {
            SelectComboData(combo, nullptr);
        } else {
            SelectComboData(combo, &family->m_Name);
            FillFontStyleBox(family);
            bool faceMixed = false;
            const fonts::CFontFace* face = text->GetSelectionFontFace(family, faceMixed);
            const fonts::CFontStyle* style = face ? face->m_Style : nullptr;
            // With mixed faces no style is selected, but the script box below is still filled from
            // the style of the face that was returned.
            SelectFontStyleItem(faceMixed ? nullptr : style);
            FillFontFaceBox(style);
            bool setMixed = false;
            const LOGFONTW charset = text->GetSelectionCharset(face, setMixed);
            // The script entry is the face of this style whose character set equals the
            // selection's. If several match, the last one is taken; with mixed character sets none
            // is.
            const fonts::CFontFace* scriptFace = nullptr;
            if (style && !setMixed)
                for (const fonts::CFontFace& f : style->m_Faces)
                    if (f.CharSet() == charset.lfCharSet)
                        scriptFace = &f;
            SelectFontFaceItem(scriptFace);
        }
    }
    m_Frame.UpdateCommandBars();
}

// ---- executing a control -----------------------------------------------------------------------

void CRibbonText::OnTextFormatNotify(UINT id, wk::NMHDR* header, LRESULT* result) {
    // An action runs in fixed stages: check the control, collect the targets, read the entered
    // value and the targets' present state, resolve the chosen font, and only then change the
    // targets one by one. Everything shared by the targets is worked out before the first change,
    // so that all of them are judged by their state before the action.
    auto* nm = reinterpret_cast<wk::NMBARCONTROL*>(header);
    wk::BarControl* control = nm ? nm->control : nullptr;
    // The text engine keeps no contour position: that box changes nothing.
    if (!control || id == ID_TEXT_STROKE_DASH_STYLE)
        return;
    // 1. The control must be of its row's kind.
    const int type = control->GetType();
    // A notification whose control doesn't fit its id is dropped without touching the result. Ids
    // outside the three rows need a button or a check box, except faux bold and faux italic, which
    // accept any type.
    if (IsComboRow(id)) {
        if (type != wk::ControlComboBox)
            return;
        // The choice in the font boxes is read from the gallery item's data, so a box without a
        // gallery has nothing to apply.
        if ((id == ID_FONT || id == ID_FONT_STYLE || id == ID_FONT_WEIGHT) &&
            !GetComboGallery(control))
            return;
        // A font size may be typed without matching a list entry, so it alone is let through with
        // no selection.
        if (control->GetCurSel() < 0 && id != ID_TEXT_FONT_SIZE)
            return;
    } else if (IsEditRow(id)) {
        if (type != wk::ControlEdit)
            return;
    } else if (IsSliderRow(id)) {
        if (type != wk::ControlSlider)
            return;
    } else if (id != ID_TEXT_FONTFAUXBOLD && id != ID_TEXT_FONTFAUXITALIC &&
               type != wk::ControlButton && type != wk::ControlCheckBox) {
        return;
    }
    // From here on the notification counts as handled, even if no text is selected or the chosen
    // font can't be found.
    if (result)
        *result = 1;
    const fonts::CFontFamilyDesc* fontList = textobj::InstalledFonts();
    const wk::GalleryItem* item = nullptr;
    if (id == ID_FONT || id == ID_FONT_STYLE || id == ID_FONT_WEIGHT) {
        item = SelectedComboItem(control);
        if (!item || item->data.empty())
            return;
    }

    // 2. The targets.
    const bool autosize = id == ID_TEXT_AUTOSIZE;
    std::vector<CAdvTextObject*> targets = TextTargets(autosize);

    // The sliders relabel even without a target.
    auto relabel = [&] {
        if (!IsSliderRow(id))
            return;
        // The label above the slider follows its position at once, with or without a text to
        // change.
        RelabelSlider(control, control->GetPos());
        if (id == ID_WEIGHT || id == ID_ANGLE)
            m_Frame.UpdateCommandBars();
    };
    // Leaving here keeps an action without targets from opening an undo step.
    if (targets.empty()) {
        relabel();
        return;
    }

    // 3. The edit boxes are left alone by the update handlers while a typed value applies.
    struct SyncGuard {
        // The guard lives until the function returns, so it also covers the UpdateCommandBars call
        // at the end, during which OnUpdateTextFormat leaves the edit boxes alone. It restores the
        // earlier value rather than true, so an outer holder of the flag isn't overruled.
        bool& flag;
        bool saved;
        SyncGuard(bool& f, bool off) : flag(f), saved(f) {
            if (off)
                flag = false;
        }
        ~SyncGuard() { flag = saved; }
    } sync(m_bSyncEditBoxes, IsEditRow(id));

    // 4. One undo step for the whole action.
    SharedUndoStep step(id != ID_TEXT_KERNING && !autosize);

    // 5. The edit rows' value, limited and written back in the row's format.
    std::int32_t value = 0;
    // The value is limited before it is written back, so the box shows what is really applied. A
    // contour thickness read as 1500 becomes "1000 px", and a scale read as -5 becomes "0 %". The
    // other rows may go negative.
    if (IsEditRow(id)) {
        const bool percent = id == ID_TEXT_HORIZONTALLY_SCALE || id == ID_TEXT_VERTICALLY_SCALE;
        value = percent ? rules::ParseEditValue(control->GetEditText(), {"%"})
                        : rules::ParseEditValue(control->GetEditText(), {"px"});
        if (percent)
            value = std::max(value, 0);
        if (id == ID_TEXT_STROKE_CONTOUR_THICKNESS)
            value = std::clamp(value, 0, 1000);
        control->SetEditText(std::to_string(value) + (percent ? " %" : " px"));
    }

    // The value the buttons give, from the targets.
    std::vector<rules::TargetValue> read;
    // Each target adds exactly one entry, and ids without a value to toggle add 0 and not mixed.
    // The rules below are computed for every id, but their results are used only by the buttons
    // they belong to.
    for (CAdvTextObject* t : targets) {
        bool mixed = false;
        std::int32_t v = 0;
        if (id == ID_TEXT_FONTFAUXBOLD)
            v = t->GetSelectionThicken(mixed);
        else if (id == ID_TEXT_FONTFAUXITALIC)
            v = t->GetSelectionSkew(mixed);
        else if (FlagKindOf(id) >= 0)
            v = t->GetSelectionFlag(FlagKindOf(id), mixed);
        else if (id == ID_TEXT_DIRECTION_RIGHT_TO_LEFT)
            v = t->GetSelectionParagraph(8, mixed).rightToLeft != 0;
        else if (id == ID_TEXT_WRAP)
            v = t->GetSelectionLineMode(mixed);
        read.push_back({v, mixed});
    }
    // One result is set on all targets, so a mixed selection ends up uniform. The values 200 and
    // -20 match the slider positions 600 for weight and 120 for angle.
    const std::int32_t ruleA =
        id == ID_TEXT_FONTFAUXBOLD ? rules::ToggleRuleA(read, 200) : rules::ToggleRuleA(read, -20);
    const bool ruleB = rules::ToggleRuleB(read);
    // Only the autosize and kerning buttons use these values; they are members of the object
    // rather than of its text selection.
    std::vector<bool> lastValues;
    for (CAdvTextObject* t : targets)
        lastValues.push_back(autosize ? t->m_autoSize != 0 : t->m_kerning != 0);
    const bool ruleD = rules::ToggleRuleD(lastValues);

    // The size box: points to pixels at the screen's vertical resolution.
    std::int32_t heightPx = 0;
    // A point is 1/72 inch, so 12 points at 96 dpi make 16 pixels. The conversion is done once,
    // and each target only adds its own sign.
    if (id == ID_TEXT_FONT_SIZE)
        heightPx =
            rules::PointsToPixels(rules::ParsePointSize(control->GetEditText()), wk::Dpi().y);

    const fonts::CFontFamily* chosenFamily =
        id == ID_FONT && fontList ? fontList->FindFontFamily(item->data) : nullptr;
    // The style name is looked up in the family that the style box currently lists, not in the
    // family of each target.
    const fonts::CFontStyle* chosenStyle =
        id == ID_FONT_STYLE && m_pFontStyleFamily
            ? fonts::CFontFamilyDesc::FindFontStyle(
                  const_cast<fonts::CFontFamily*>(m_pFontStyleFamily), item->data)
            : nullptr;
    const fonts::CFontFace* chosenFace = nullptr;
    if (id == ID_FONT_WEIGHT && m_pFontFaceStyle) {
        // A negative number would turn into a huge unsigned index, so the one comparison with the
        // size rejects it along with an index past the end.
        const std::size_t index = std::size_t(rules::ParseLeadingInt(item->data));
        if (index < m_pFontFaceStyle->m_Faces.size())
            chosenFace = &m_pFontFaceStyle->m_Faces[index];
    }
    // A choice that can't be resolved ends the action before any target is changed. The cases
    // below can therefore use the chosen pointers without checking them.
    if ((id == ID_FONT && !chosenFamily) || (id == ID_FONT_STYLE && !chosenStyle) ||
        (id == ID_FONT_WEIGHT && !chosenFace))
        return;

    // 6. Each target in order.
    bool first = true;
    for (CAdvTextObject* t : targets) {
        switch (id) {
        case ID_FONT: {
            // The style and script boxes can show only one state, so they follow the first target.
            // Its face is asked for before the new family is applied to it.
            if (first) {
                bool mixed = false;
                const fonts::CFontFace* face = t->GetSelectionFontFace(chosenFamily, mixed);
                FillFontStyleBox(chosenFamily);
                SelectFontStyleItem(face ? face->m_Style : nullptr);
                FillFontFaceBox(face ? face->m_Style : nullptr);
                SelectFontFaceItem(face);
            }
            t->SetSelectionFontFamily(chosenFamily);
            // Rebuilding replaces the gallery's items, among them the one that the variable item
            // points to. Nothing after this may read item; chosenFamily comes from the font list
            // and stays usable.
            if (m_Services.addRecentFont)
                RebuildRecentFonts(m_Services.addRecentFont(chosenFamily->m_Name));
            break;
        }
        case ID_FONT_STYLE: {
            bool mixed = false;
            const LOGFONTW current = t->GetSelectionCharset(nullptr, mixed);
            (void)current;
            // The style's first face is the fallback. A face with the same character set as the
            // target's present one is preferred, so that changing the style keeps the script. This
            // is decided per target, so two targets can get different faces of one style.
            const fonts::CFontFace* face =
                chosenStyle->m_Faces.empty() ? nullptr : &chosenStyle->m_Faces.front();
            for (const fonts::CFontFace& f : chosenStyle->m_Faces) {
                bool m = false;
                if (const fonts::CFontFace* own = t->GetSelectionFontFace(m_pFontStyleFamily, m);
                    own && f.CharSet() == own->CharSet())
                    face = &f;
            }
            if (first) {
                FillFontFaceBox(chosenStyle);
                SelectFontFaceItem(face);
            }
            // A style without faces leaves the text's font as it is.
            if (face)
                t->SetSelectionFontFace(face);
            break;
        }
        case ID_FONT_WEIGHT:
            t->SetSelectionCharset(chosenFace->CharSet());
            break;
        case ID_TEXT_FONT_SIZE: {
            bool mixed = false;
            // The stored size can be negative, and its sign is kept: a text at -20 that is set to
            // 16 pixels gets -16. The update handler shows the absolute value, so the sign never
            // appears in the box.
            const std::int32_t current = t->GetSelectionFontSize(mixed);
            t->SetSelectionFontSize(current < 0 ? -heightPx : heightPx);
            break;
        }
        case ID_TEXT_FONTFAUXBOLD:
            t->SetSelectionThicken(ruleA);
            break;
        case ID_TEXT_FONTFAUXITALIC:
            t->SetSelectionSkew(ruleA);
            break;
        case ID_WEIGHT:
            // The slider's position 400 means no change of weight: 600 gives 200, and 300 gives
            // -100. OnUpdateTextFormat adds the same 400 back.
            t->SetSelectionThicken(control->GetPos() - 400);
            break;
        case ID_ANGLE:
            // The scale is mirrored around 100: position 120 gives a skew of -20, and 80 gives 20.
            // OnUpdateTextFormat applies the reverse, so both must change together.
            t->SetSelectionSkew(100 - control->GetPos());
            break;
        case ID_TEXT_UNDERLINE:
        case ID_TEXT_STRIKETHROUGH:
        case ID_TEXT_ALL_CAPS:
        case ID_TEXT_SMALL_CAPS:
            t->SetSelectionFlag(FlagKindOf(id), ruleB);
            break;
        case ID_TEXT_SUPERSCRIPT:
        case ID_TEXT_SUBSCRIPT: {
            // Unlike the flag buttons, this toggle is decided for each target from its own script
            // position, so targets that differ can end up different.
            const bool super = id == ID_TEXT_SUPERSCRIPT;
            bool mixed = false;
            const std::int32_t position = t->GetSelectionScript(super, mixed);
            t->SetSelectionScript(rules::ToggleRuleC(super, position, mixed));
            break;
        }
        case ID_TEXT_BASELINE_SHIFT:
            t->SetSelectionBaselineShift(value);
            break;
        case ID_TEXT_TRACKING:
            t->SetSelectionLetterSpacing(value);
            break;
        case ID_TEXT_HORIZONTALLY_SCALE:
        case ID_TEXT_VERTICALLY_SCALE:
            t->SetSelectionScalePercent(id == ID_TEXT_VERTICALLY_SCALE, value);
            break;
        case ID_TEXT_KERNING:
            t->m_kerning = ruleD ? 1 : 0;
            break;
        case ID_TEXT_STROKE_CONTOUR_THICKNESS:
            t->SetSelectionOutlineWidth(value);
            break;
        case ID_TEXT_STROKE_CONTOUR_STYLE: {
            // The earlier check guarantees an index of at least 0, so the cast can't wrap. Entry 0
            // is the solid line: it turns dashing off, and a later entry turns it on and names the
            // style.
            const int index = control->GetCurSel();
            t->SetSelectionOutlineDashed(index > 0);
            t->SetSelectionDashStyle(std::uint32_t(index));
            break;
        }
        case ID_PEN_OPACITY:
            // Alpha runs from 0 to 255, so a slider with a wider range is cut off at those ends.
            t->SetSelectionOutlineAlpha(std::clamp(control->GetPos(), 0, 255));
            break;
        case ID_BRUSH_OPACITY:
            t->SetSelectionBackAlpha(std::clamp(control->GetPos(), 0, 255));
            break;
        case ID_TEXT_OPACITY:
            t->SetSelectionTextAlpha(std::clamp(control->GetPos(), 0, 255));
            break;
        case ID_TEXT_DIRECTION_RIGHT_TO_LEFT:
            t->SetSelectionParagraphValue(8, ruleB ? 1 : 0);
            break;
        case ID_TEXT_WRAP:
            t->SetSelectionLineMode(ruleB);
            break;
        case ID_TEXT_TRIMMING_MODE: {
            // Entries 1 to 3 are passed on as modes, and anything else becomes mode 0.
            const int i = control->GetCurSel();
            t->SetSelectionOverflowMode(i >= 1 && i <= 3 ? i : 0);
            break;
        }
        case ID_TEXT_AUTOSIZE: {
            // The new setting is stored before the rectangle is fitted. m_editing is set to 1 only
            // for that call and then gets its old value back, so the object's editing state is the
            // same afterwards.
            t->m_autoSize = ruleD ? 1 : 0;
            const int editing = t->m_editing;
            t->m_editing = 1;
            t->FitRectToText();
            t->m_editing = editing;
            break;
        }
        default:
            // The remaining ids are tried in turn as a paragraph edit row, a horizontal alignment
            // and a vertical alignment. A 0 from the alignment rules means that the id isn't such
            // a button, so an id that matches none of them changes no value.
            if (const int kind = ParagraphKindOf(id); kind >= 0)
                t->SetSelectionParagraphValue(kind, value);
            else if (const std::int32_t a = rules::AlignmentOfButton(id); a != 0)
                t->SetSelectionParagraphValue(0, a);
            else if (const std::int32_t v = rules::VerticalAlignmentOfButton(id); v != 0)
                t->SetVerticalAlignment(v, true);
            break;
        }
        // The cached picture belongs to the old formatting, so it is dropped before the redraw
        // below.
        t->InvalidateCache();
        first = false;
    }
    // 7. A single changed object gives its class's defaults.
    if (targets.size() == 1 && !autosize)
        m_Frame.RememberObjectDefaults(targets.front());
    relabel();
    // 8.
    Redraw();
    // The update handlers run while the guard is still in force. The size box isn't covered by it
    // and is rewritten from the selection here.
    m_Frame.UpdateCommandBars();
}

void CRibbonText::OnTextPreset(UINT id) {
    std::int32_t value = 0;
    // The two lookups share value: whichever knows the id fills it in. Italic is tried only if
    // bold doesn't match, and an id unknown to both ends the call.
    const bool bold = rules::FauxBoldPreset(id, value);
    if (!bold && !rules::FauxItalicPreset(id, value))
        return;
    std::vector<CAdvTextObject*> targets = TextTargets();
    if (!targets.empty()) {
        // The step is opened only when there is something to change and closes at the end of this
        // block, before the command bars are updated.
        SharedUndoStep step(true);
        for (CAdvTextObject* t : targets) {
            if (bold)
                t->SetSelectionThicken(value);
            else
                t->SetSelectionSkew(value);
            t->InvalidateCache();
        }
        if (targets.size() == 1)
            m_Frame.RememberObjectDefaults(targets.front());
        Redraw();
    }
    m_Frame.UpdateCommandBars();
}

// ---- the controls' state -----------------------------------------------------------------------

void CRibbonText::OnUpdateTextFormat(wk::CmdUI* ui) {
    // This handler is run for each control and only reads the selection. Mixed values are shown as
    // a blank box or as check state 2, and box texts and slider positions are written only when
    // they differ from what is already there.
    editor::CEditorContext& context = editor::GetEditorContext();
    CSceneDlg* scene = GetSceneDlg();
    // During playback or a running tracking the control is disabled and its value stays as last
    // shown.
    if ((scene && scene->IsPlaying()) || context.TrackingRunning.load()) {
        ui->Enable(FALSE);
        return;
    }
    ui->Enable(TRUE);
    const UINT id = ui->m_nID;
    wk::BarControl* control = ui->m_pControl;
    const auto selection = context.GetSelectedObjectsVector();
    CAdvTextObject* text = SingleText();
    const bool single = selection.size() == 1;
    // With no object or several selected, the check state is left untouched, so buttons that use
    // this helper keep what they showed before.
    auto check = [&](int state) {
        if (single)
            ui->SetCheck(state);
    };
    bool mixed = false;

    // The edit boxes and the size box.
    if (IsEditRow(id) || id == ID_TEXT_FONT_SIZE) {
        // The id alone doesn't prove the control's type, and the control may be null, so both are
        // checked before its text is used.
        const bool isBox =
            control && (id == ID_TEXT_FONT_SIZE ? control->GetType() == wk::ControlComboBox
                                                : control->GetType() == wk::ControlEdit);
        // A typed value is being applied right now, and writing the box here would disturb it.
        if (!isBox || (!m_bSyncEditBoxes && id != ID_TEXT_FONT_SIZE))
            return;
        // The text stays empty, and so clears the box, when there is no single text or its values
        // are mixed.
        std::string shown;
        if (text) {
            std::int32_t v = 0;
            const char* unit = " px";
            switch (id) {
            case ID_TEXT_FONT_SIZE:
                v = text->GetSelectionFontSize(mixed);
                break;
            case ID_TEXT_STROKE_CONTOUR_THICKNESS:
                v = text->GetSelectionOutlineWidth(mixed);
                break;
            case ID_TEXT_BASELINE_SHIFT:
                v = text->GetSelectionBaselineShift(mixed);
                break;
            case ID_TEXT_TRACKING:
                v = text->GetSelectionLetterSpacing(mixed);
                break;
            case ID_TEXT_VERTICALLY_SCALE:
            case ID_TEXT_HORIZONTALLY_SCALE:
                v = text->GetSelectionScalePercent(id == ID_TEXT_VERTICALLY_SCALE, mixed);
                unit = " %";
                break;
            default: {
                const int kind = ParagraphKindOf(id);
                const richtext::typeParagraph p = text->GetSelectionParagraph(kind, mixed);
                // The kind selects which field of the returned paragraph is shown. The last branch
                // stands for kind 6, the first line indent.
                v = kind == 1   ? p.leftIndent
                    : kind == 2 ? p.rightIndent
                    : kind == 3 ? p.spaceBefore
                    : kind == 4 ? p.spaceAfter
                    : kind == 5 ? p.lineGap
                                : p.firstLineIndent;
                break;
            }
            }
            // The number and unit have the same form that OnTextFormatNotify writes back, for
            // example "12 px", so an unchanged value compares equal below and isn't written again.
            if (!mixed)
                shown = id == ID_TEXT_FONT_SIZE ? rules::PointSizeText(std::abs(v), wk::Dpi().y)
                                                : std::to_string(v) + unit;
        }
        if (control->GetEditText() != shown)
            control->SetEditText(shown);
        return;
    }

    if (const int kind = FlagKindOf(id); kind >= 0) {
        if (text) {
            const int v = text->GetSelectionFlag(kind, mixed);
            check(mixed ? 2 : v != 0);
        } else {
            check(0);
        }
        return;
    }
    switch (id) {
    case ID_TEXT_SUPERSCRIPT:
    case ID_TEXT_SUBSCRIPT:
        if (text) {
            const std::int32_t v = text->GetSelectionScript(id == ID_TEXT_SUPERSCRIPT, mixed);
            // The sign of the script position tells the two buttons apart: above 0 checks
            // superscript, below 0 checks subscript, and 0 checks neither.
            check(mixed ? 2 : (id == ID_TEXT_SUPERSCRIPT ? v > 0 : v < 0));
        }
        return;
    case ID_TEXT_WRAP:
        if (text) {
            const bool v = text->GetSelectionLineMode(mixed);
            check(mixed ? 2 : v);
        }
        return;
    case ID_TEXT_DIRECTION_RIGHT_TO_LEFT:
        if (text) {
            const bool v = text->GetSelectionParagraph(8, mixed).rightToLeft != 0;
            check(mixed ? 2 : v);
        }
        return;
    case ID_TEXT_KERNING:
        if (text)
            check(text->m_kerning != 0);
        return;
    case ID_TEXT_AUTOSIZE: {
        // One object of class 36 anywhere in the selection is enough to enable the button, as an
        // action picks out just those objects. The check mark still needs a single selected
        // object.
        const bool any = std::any_of(selection.begin(), selection.end(),
                                     [](CBaseObject* o) { return o && o->IsClassId(36); });
        ui->Enable(any);
        check(text && text->IsClassId(36) && text->m_autoSize != 0);
        return;
    }
    case ID_TEXT_FONTFAUXBOLD:
    case ID_TEXT_FONTFAUXITALIC: {
        // These two buttons also show a state for several objects: the first target decides,
        // whatever the others hold. A value other than 0 counts as on, so a weight or angle set
        // with the slider checks the button too.
        std::vector<CAdvTextObject*> targets = TextTargets();
        if (!targets.empty()) {
            const std::int32_t v = id == ID_TEXT_FONTFAUXBOLD
                                       ? targets.front()->GetSelectionThicken(mixed)
                                       : targets.front()->GetSelectionSkew(mixed);
            ui->SetCheck(v != 0);
        }
        return;
    }
    case ID_TEXT_TOP_ALIGN:
    case ID_TEXT_CENTER_ALIGN:
    case ID_TEXT_BOTTOM_ALIGN:
        if (text)
            check(text->m_verticalAlign == rules::VerticalAlignmentOfButton(id));
        return;
    case ID_TEXT_STROKE_CONTOUR_STYLE:
    case ID_TEXT_TRIMMING_MODE: {
        if (!text || !control || control->GetType() != wk::ControlComboBox)
            return;
        int sel = -1;
        if (id == ID_TEXT_STROKE_CONTOUR_STYLE)
            sel = int(text->GetSelectionDashStyle(mixed));
        else {
            sel = text->GetSelectionOverflowMode(mixed);
            // A mode outside 0 to 3 has no entry in the list and is shown as no selection.
            sel = sel >= 0 && sel <= 3 ? sel : -1;
        }
        // The number of list entries is checked as well, so that a dash style beyond the list
        // can't be selected or read with GetListText.
        if (mixed || sel >= control->GetCount())
            sel = -1;
        if (control->GetCurSel() != sel) {
            control->SetCurSel(sel);
            // The selection and the edit text are set together; without an entry the text is
            // cleared.
            control->SetEditText(sel >= 0 ? control->GetListText(sel) : std::string());
        }
        return;
    }
    case ID_WEIGHT:
    case ID_ANGLE:
    case ID_PEN_OPACITY:
    case ID_BRUSH_OPACITY:
    case ID_TEXT_OPACITY: {
        if (!control || control->GetType() != wk::ControlSlider)
            return;
        // Without a single text the sliders rest at their neutral positions: 400 for weight, 100
        // for angle and 255, fully opaque, for the opacities. The offsets reverse those in
        // OnTextFormatNotify, so a skew of -20 gives position 120.
        int pos = 0;
        if (id == ID_WEIGHT)
            pos = (text ? text->GetSelectionThicken(mixed) : 0) + 400;
        else if (id == ID_ANGLE)
            pos = (text ? -text->GetSelectionSkew(mixed) : 0) + 100;
        else if (!text)
            pos = 255;
        else
            pos = id == ID_PEN_OPACITY     ? text->GetSelectionOutlineAlpha(mixed)
                  : id == ID_BRUSH_OPACITY ? text->GetSelectionBackAlpha(mixed)
                                           : text->GetSelectionTextAlpha(mixed);
        if (control->GetPos() != pos)
            control->SetPos(pos);
        // The label is refreshed even if the position hasn't moved, as its caption may not carry
        // the value yet.
        RelabelSlider(control, pos);
        return;
    }
    default:
        break;
    }
    // A result of 0 means that the id isn't an alignment button, the same convention that the
    // executing side relies on.
    if (rules::AlignmentOfButton(id) != 0) {
        if (text) {
            const std::int32_t a = text->GetSelectionParagraph(0, mixed).alignment;
            check(rules::AlignmentCheck(id, a, mixed));
        }
        return;
    }
    // The font boxes, their galleries and the preset items are only enabled here.
}

} // namespace qc::ui
