#pragma once
// Edits of plain text objects made together: the mark routines tell a grid row whether the
// members of the object's edit group hold different values (the row then draws highlighted), and
// the apply routines copy a value from the synchronisation source into the object and every
// member, rebuild what depends on it and clear the row's mark. Callouts reuse the marks of the
// values they share with the text object.

#include "model/params/GridItem.h"
#include "objects/text/TextObject.h"

namespace textobj {

// The values a mark compares.
enum class TextValue {
    Text,
    TextColor,
    FillBackground,
    BackgroundColor,
    Mode,
    Alignment,
    Layout,
    HotkeyPrefix,
    Trimming,
    Flags,
    Antialiasing,
    Margins,
    Font,
};

// Whether any member differs from the object in that value.
bool TextGroupDiffers(const CTextObject* object, TextValue value);
// Sets the row's mark when group mode is on, the group is not empty and a member differs; clears
// it otherwise. The fill-background mark is also handed to the row's check-box buttons.
void MarkGroupDifference(bool groupMode, const CTextObject* object, IGridItem* item,
                         TextValue value);

// The font values from a description (bold above weight 600), then the font made again.
void ApplyLogFontToText(const LOGFONTW& font, CTextObject* object);
void ApplyLogFontToTextGroup(CTextObject* object, const LOGFONTW& font);
void SynchFontItemValue(CTextObject* object, IGridItem* item, const LOGFONTW& font);
// The text (string) or an integer of the text (the mode) from the synchronisation source, each
// object's subtitles rebuilt; without a row only the rebuild runs.
void SynchTextItemValue(CTextObject* object, IGridItem* item, std::string CTextObject::*place,
                        const PropertyChangeNotice* notice);
void SynchTextIntItemValue(CTextObject* object, IGridItem* item, std::int32_t CTextObject::*place,
                           const PropertyChangeNotice* notice);
// The four margins from the synchronisation source (nothing without a row).
void SynchRectItemValue(CTextObject* object, IGridItem* item, const PropertyChangeNotice* notice);
// The text features from the synchronisation source (nothing without a row).
void SynchFlagsItemValue(CTextObject* object, IGridItem* item, const PropertyChangeNotice* notice);
// Rebuilds the subtitle items of the object and every member.
void ParseSubtitlesForGroup(CTextObject* object);
// Fits the font size to the width and makes the font again, for the object and every member.
void FitFontSizeToWidthForGroup(CTextObject* object);

} // namespace textobj
