/*
 * Prefers the cursor set's drag cursor, and uses the base class's when the set or that cursor is
 * absent.
 */
#include "ui/controls/SlideredSpinEdit.h"

#include "ui/cursors/CursorSet.h"

namespace qc::ui {

wk::HCURSOR CSlideredSpinEdit::GetDragCursor(POINT client) {
    if (const CursorSet* set = GetCursorSet(); set && set->m_hCursor558)
        return set->m_hCursor558;
    return CSpinEditEx::GetDragCursor(client);
}

} // namespace qc::ui
