/*
 * Compares text settings across an edit group and carries a changed setting from one object to the
 * rest. The grid code calls the marking half while it builds rows, to highlight values on which
 * the group disagrees, and the synch half after a row was edited. Each synch helper takes the
 * value from the synchronisation source, writes it to the object and its group, and clears the
 * row's mark because the values now agree. Changes to the text or mode also rebuild the subtitle
 * items, which are derived from them.
 */
#include "objects/text/TextObjectGroup.h"

#include <cstring>

#include "model/objectbase/EditGroupSync.h"
#include "model/params/GridButtons.h"

namespace textobj {
namespace {

bool SameValue(const CTextObject& a, const CTextObject& b, TextValue value) {
    switch (value) {
    case TextValue::Text:
        return a.m_text == b.m_text;
    case TextValue::TextColor:
        return a.m_textColor == b.m_textColor;
    case TextValue::FillBackground:
        return a.m_fillBackground == b.m_fillBackground;
    case TextValue::BackgroundColor:
        return a.m_backgroundColor == b.m_backgroundColor;
    case TextValue::Mode:
        return a.m_mode == b.m_mode;
    case TextValue::Alignment:
        return a.m_alignment == b.m_alignment;
    case TextValue::Layout:
        return a.m_layout == b.m_layout;
    case TextValue::HotkeyPrefix:
        return a.m_hotkeyPrefix == b.m_hotkeyPrefix;
    case TextValue::Trimming:
        return a.m_trimming == b.m_trimming;
    case TextValue::Flags:
        return a.m_textFlags == b.m_textFlags;
    case TextValue::Antialiasing:
        return a.m_renderingHint == b.m_renderingHint;
    case TextValue::Margins:
        return a.m_marginLeft == b.m_marginLeft && a.m_marginTop == b.m_marginTop &&
               a.m_marginRight == b.m_marginRight && a.m_marginBottom == b.m_marginBottom;
    case TextValue::Font: {
        const LOGFONTW x = a.BuildLogFont(), y = b.BuildLogFont();
        // The 92 bytes of the structure are compared whole, including the face-name units after
        // the terminator. BuildLogFont must therefore fill unused units the same way for every
        // object, or equal fonts would count as different.
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    }
    // A value without a case counts as equal, so its row would get no mark; a new TextValue needs
    // a case above.
    return true;
}

void Reparse(CTextObject& o) {
    o.ParseSubtitles();
}

} // namespace

bool TextGroupDiffers(const CTextObject* object, TextValue value) {
    return GroupValueDiffers(object, [value](const CTextObject& a, const CTextObject& b) {
        return SameValue(a, b, value);
    });
}

void MarkGroupDifference(bool groupMode, const CTextObject* object, IGridItem* item,
                         TextValue value) {
    if (!object || !item)
        return;
    // The comparison runs only in group mode with a group present. Otherwise the mark is false and
    // is still set, which clears an earlier highlight.
    const bool mark =
        groupMode && !object->GetEditGroup().empty() && TextGroupDiffers(object, value);
    item->SetHighlight(mark);
    if (value == TextValue::FillBackground)
        SetItemKeyButtonsState(item, mark);
}

void ApplyLogFontToText(const LOGFONTW& font, CTextObject* object) {
    if (object)
        object->ApplyLogFont(font);
}

void ApplyLogFontToTextGroup(CTextObject* object, const LOGFONTW& font) {
    ForObjectAndGroup<CTextObject>(object, [&](CTextObject& o) { ApplyLogFontToText(font, &o); });
}

void SynchFontItemValue(CTextObject* object, IGridItem* item, const LOGFONTW& font) {
    if (!object)
        return;
    // The font is applied even when there is no row; the row matters only for clearing its mark.
    ApplyLogFontToTextGroup(object, font);
    if (auto* row = dynamic_cast<IGridFontItem*>(item))
        row->SetHighlight(false);
}

namespace {

// Copies one text value from the synchronisation source and re-parses every object's text; the
// row's mark is cleared when it is of the kind the value expects. Without a row only the re-parse
// runs.
template <class V>
void SynchTextValue(CTextObject* object, IGridItem* item, V CTextObject::*place,
                    const PropertyChangeNotice* notice, IGridItem* expectedRow) {
    if (!object)
        return;
    if (!item) {
        ParseSubtitlesForGroup(object);
        return;
    }
    // Reparse is handed over with the value because the subtitle items must match each object's
    // new text and mode. A row of an unexpected kind arrives here as null, so its mark is left
    // alone.
    SyncPropertyInGroup<CTextObject, V>(object, expectedRow, place, notice, Reparse);
}

} // namespace

void SynchTextItemValue(CTextObject* object, IGridItem* item, std::string CTextObject::*place,
                        const PropertyChangeNotice* notice) {
    SynchTextValue(object, item, place, notice, item);
}

void SynchTextIntItemValue(CTextObject* object, IGridItem* item, std::int32_t CTextObject::*place,
                           const PropertyChangeNotice* notice) {
    SynchTextValue(object, item, place, notice, dynamic_cast<IGridEnumItem*>(item));
}

void SynchRectItemValue(CTextObject* object, IGridItem* item, const PropertyChangeNotice* notice) {
    if (!object || !item)
        return;
    auto* source = dynamic_cast<CTextObject*>(GetSynchSourceObject(object, notice));
    // The margins are taken as a copy before the loop writes to the objects, one of which may be
    // the source.
    const RECT margins = (source ? source : object)->GetMargins();
    ForObjectAndGroup<CTextObject>(object, [&](CTextObject& o) { o.SetMargins(margins); });
    // Only a rectangle row (a plain row holding the four numbers) loses its mark.
    if (item->GetItemKind() == GridItemKind::Plain)
        item->SetHighlight(false);
}

void SynchFlagsItemValue(CTextObject* object, IGridItem* item, const PropertyChangeNotice* notice) {
    if (!object || !item)
        return;
    // No Reparse is passed here: the flags affect how text is laid out, not which subtitle items
    // it holds.
    SyncPropertyInGroup<CTextObject, std::int32_t>(
        object, item->GetItemKind() == GridItemKind::Plain ? item : nullptr,
        &CTextObject::m_textFlags, notice);
}

void ParseSubtitlesForGroup(CTextObject* object) {
    ForObjectAndGroup<CTextObject>(object, Reparse);
}

void FitFontSizeToWidthForGroup(CTextObject* object) {
    // Every object is fitted to its own width and text, so members can end up with different
    // heights. The font is made after the fit because it is built from the height the fit has just
    // changed.
    ForObjectAndGroup<CTextObject>(object, [](CTextObject& o) {
        o.FitFontSizeToWidth();
        o.CreateTextFont();
    });
}

} // namespace textobj
