#pragma once
// Edits the two stop lists of a multi-stop gradient: opacity markers above a strip that shows the
// gradient (upper half over a checkerboard, lower half opaque), colour markers below it. Markers
// are selected, dragged, removed (Delete, or dragged away from the strip), added by double-clicking
// a marker band and edited in the colour dialog by double-clicking them; a click on the strip takes
// the colour under the pointer into the selected stop. The host owns the lists and the source
// colours and hears of every change.

#include <cstdint>
#include <vector>

#include "pixel/agg_ext/GradientStops.h"
#include "platform/window/core/Dialog.h"

namespace qc::ui {

class CGradientColorsEditor;

// Stop indexes: +i the i-th colour stop, −i the i-th opacity stop (1-based, list order), 0 none.
class CGradientColorsEditorEventor {
public:
    virtual void OnStopSelected(CGradientColorsEditor* editor, int index) = 0;
    // A stop was added, removed by dragging, or given a new value and source.
    virtual void OnStopsChanged(CGradientColorsEditor* editor, int index) = 0;
    // A stop moved during a drag, or was removed with Delete.
    virtual void OnStopsChanging(CGradientColorsEditor* editor, int index) = 0;

protected:
    ~CGradientColorsEditorEventor() = default;
};

// Invalidates a window's whole client area without erasing.
void InvalidateClient(wk::Wnd* wnd);

class CGradientColorsEditor : public wk::Wnd {
public:
    using Stops = std::vector<qc::pixel::agg_ext::GradientStop>;

    CGradientColorsEditorEventor* m_pEventor = nullptr;
    int m_nDragOffset = 0;
    int m_nDragStop = 0;
    int m_nSelectedStop = 0;
    uint32_t m_clrCurrent = 0xFFFFFFFF;
    int m_nCurrentColorSource = 0;
    uint32_t m_nCurrentAlpha = 0xFFFFFFFF;
    int m_nCurrentAlphaSource = 0;
    Stops* m_pColorStops = nullptr;
    Stops* m_pAlphaStops = nullptr;
    int32_t* m_pStartColor = nullptr;
    int32_t* m_pStartAlpha = nullptr;
    int32_t* m_pMiddleColor = nullptr;
    int32_t* m_pMiddleAlpha = nullptr;
    int32_t* m_pEndColor = nullptr;
    int32_t* m_pEndAlpha = nullptr;

    RECT GetStripRect() const;
    RECT GetMarkerRect(bool colour, int position) const;
    // The stop under the point (colour markers first), choosing the cursor on the way.
    int HitTest(POINT pt);

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnPaint();
    BOOL OnEraseBkgnd() { return TRUE; }
    LRESULT OnMoveMessage(WPARAM, LPARAM) {
        InvalidateClient(this);
        return 0;
    }
    void OnSize(UINT, int, int) { InvalidateClient(this); }
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnMouseMove(UINT flags, POINT pt);
    void OnLButtonDblClk(UINT flags, POINT pt);
    void OnLButtonDown(UINT flags, POINT pt);
    void OnLButtonUp(UINT flags, POINT pt);
    void OnCaptureChanged(wk::Wnd* wnd);
    BOOL OnSetCursor(wk::Wnd* wnd, UINT hitTest, UINT message);

private:
    // The three source colours as (alpha << 24) | 0xBBGGRR: start, end, middle.
    void Sources(uint32_t& start, uint32_t& end, uint32_t& middle) const;
    int XOf(int position) const;
    qc::pixel::agg_ext::GradientStop* StopOf(int index) const;
    void SetCursorTo(wk::HCURSOR cursor);
    void DrawEditor(gfx::Canvas& dc);

    wk::HCURSOR m_hCurrentCursor = 0;
};

} // namespace qc::ui
