/*
 * Turns an edit or button press in the trim rows into a TrimGridEvent and passes it to the trim
 * edits, along with a MediaTrimRows through which they can write results back to the grid.
 * RouteMediaTrimChange tries the start side, then the end side, and stops at the first match;
 * ReadTrimGridEvent does the matching. Text and frame-count rows are written in pairs by Put, so
 * both show the same position.
 */
#include "objects/mediaedits/MediaTrimRows.h"

#include <algorithm>

#include "model/objectbase/ObjectGrid.h"
#include "objects/mediaedits/MediaGroupEdits.h"

namespace qc::objects {

namespace {
// The two rows are handled separately: a missing text row does not stop the number from being
// written, and a second row that is not a number item is skipped.
void Put(const GridItemRef& text, const GridItemRef& number, const std::string& value, int frames) {
    if (text)
        text->SetValue(value);
    if (auto* n = dynamic_cast<IGridNumberItem*>(number.Get()))
        n->SetNumber(frames);
}
} // namespace

// The time-code format is taken once here, so a later change of the project's frame rate does not
// reach this instance. The object is held by reference and must outlive it.
MediaTrimRows::MediaTrimRows(CBaseObject& object, const GridItemRef& startTrim,
                             const GridItemRef& startFrames, const GridItemRef& endTrim,
                             const GridItemRef& endFrames)
    : m_Object(object), m_Format(ObjectTimeCodeFormat(object)), m_StartTrim(startTrim),
      m_StartFrames(startFrames), m_EndTrim(endTrim), m_EndFrames(endFrames) {}

void MediaTrimRows::SetStartItems(const std::string& text, int frames) {
    Put(m_StartTrim, m_StartFrames, text, frames);
}

void MediaTrimRows::SetEndItems(const std::string& text, int frames) {
    Put(m_EndTrim, m_EndFrames, text, frames);
}

void MediaTrimRows::SetStartTimeItems(int start) {
    ObjectGridItems& items = m_Object.GetGridItems();
    Put(items.startText, items.startFrames, qc::FormatTimeCode(m_Format, start, true), start);
}

void MediaTrimRows::SetDurationItems(int frames) {
    ObjectGridItems& items = m_Object.GetGridItems();
    Put(items.durationText, items.durationFrames, qc::FormatTimeCode(m_Format, frames, true),
        frames);
}

std::optional<TrimGridEvent> ReadTrimGridEvent(int kind, IGridItem* item, const GridItemRef& text,
                                               const GridItemRef& frames, int resetButton,
                                               int untrimButton) {
    TrimGridEvent event;
    // Buttons are matched before the item is looked at, so a press needs no row.
    if (kind == resetButton || kind == untrimButton) {
        event.id = kind;
        return event;
    }
    // A kind of -1 marks a row edit. Another side's button ends here too: 1009 fails for the start
    // side and is then matched as the end side's reset.
    if (!item || kind != -1)
        return std::nullopt;
    if (text && item == text.Get()) {
        event.text = text->GetValue();
        return event;
    }
    if (auto* n = dynamic_cast<IGridNumberItem*>(frames.Get()); n && item == n) {
        event.spinEdited = true;
        // A negative entry such as -5 becomes 0 frames.
        event.frames = int(std::clamp<long>(n->GetNumber(), 0, 2147483647));
        return event;
    }
    return std::nullopt;
}

bool RouteMediaTrimChange(CBaseObject& object, const PropertyChange& change,
                          const GridItemRef& startTrim, const GridItemRef& startFrames,
                          const GridItemRef& endTrim, const GridItemRef& endFrames) {
    // The buttons' change kinds (reset start, reset end, untrim left, untrim right).
    constexpr int kResetStart = 1008, kResetEnd = 1009, kUnTrimLeft = 1010, kUnTrimRight = 1011;
    MediaTrimRows rows(object, startTrim, startFrames, endTrim, endFrames);
    const int kind = change.ButtonId();
    if (auto e = ReadTrimGridEvent(kind, change.Item(), startTrim, startFrames, kResetStart,
                                   kUnTrimLeft)) {
        RouteTrimGridEvent(&object, *e, false, &rows);
        return true;
    }
    if (auto e =
            ReadTrimGridEvent(kind, change.Item(), endTrim, endFrames, kResetEnd, kUnTrimRight)) {
        RouteTrimGridEvent(&object, *e, true, &rows);
        return true;
    }
    return false;
}

} // namespace qc::objects
