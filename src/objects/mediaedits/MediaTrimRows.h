#pragma once
// The trim rows of a media object's grid as the trim edits see them, and the trim edit a grid
// change stands for.

#include <optional>

#include "base/timecode/TimeCode.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/GridItem.h"
#include "objects/trimedit/TrimEdits.h"

namespace qc::objects {

// The start and end trim rows (time-code text and frame count) of one object, and its start
// and duration rows of the base grid.
class MediaTrimRows final : public ITrimGridItems {
public:
    MediaTrimRows(CBaseObject& object, const GridItemRef& startTrim, const GridItemRef& startFrames,
                  const GridItemRef& endTrim, const GridItemRef& endFrames);
    void SetStartItems(const std::string& text, int frames) override;
    void SetEndItems(const std::string& text, int frames) override;
    void SetStartTimeItems(int start) override;
    void SetDurationItems(int frames) override;

private:
    CBaseObject& m_Object;
    qc::TimeCodeFormat m_Format;
    GridItemRef m_StartTrim, m_StartFrames, m_EndTrim, m_EndFrames;
};

// The trim edit of a change: the reset or untrim button (by its id), or an edit of the side's
// time-code text or frame row; nothing for any other change.
std::optional<TrimGridEvent> ReadTrimGridEvent(int kind, IGridItem* item, const GridItemRef& text,
                                               const GridItemRef& frames, int resetButton,
                                               int untrimButton);

// Routes a change of the trim rows, or a press of a trim button (1008 to 1011), to the trim
// edits; true when the change was one of them.
bool RouteMediaTrimChange(CBaseObject& object, const PropertyChange& change,
                          const GridItemRef& startTrim, const GridItemRef& startFrames,
                          const GridItemRef& endTrim, const GridItemRef& endFrames);

} // namespace qc::objects
