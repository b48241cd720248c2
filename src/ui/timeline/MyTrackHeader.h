#pragma once
// The header of the timeline's track control: the kit's ruler with the time cursor, the work
// area and the markers, plus a time-code text at its left end that a double click turns into the
// time-code edit, and its own time-cursor drag that can select the work area.

#include <memory>
#include <string>

#include "base/timecode/TimeCode.h"
#include "platform/window/core/TrackControl.h"

class CTimeCodeMaskEdit;

// Header notifications of the timeline.
constexpr UINT kTrackNotifyTimeCodeText = UINT(-212);
constexpr UINT kTrackNotifyTimeCodeEdit = UINT(-213);

class CMyTrackHeader : public wk::TrackHeader {
public:
    explicit CMyTrackHeader(wk::TrackControl* control);
    ~CMyTrackHeader() override;

    const std::string& GetTimeCodeText() const { return m_strTimeCode; }
    // Ignored while a call is still reporting its text.
    void SetTimeCodeText(const std::string& text, bool notify);
    void SetTimeCodeFormat(const qc::TimeCodeFormat& format, int minimum, int maximum);
    void SetTimeCodeEditable(bool editable) { m_bEditable = editable; }
    void ShowTimeCodeText(bool show) { m_bShown = show; }
    // Without a colour of its own the time code takes the theme's header text colour.
    void SetTimeCodeTextColor(COLORREF color) {
        m_clrText = color;
        m_bTextColorSet = true;
    }
    void SetEditStyle(int style) { m_nEditStyle = style; }
    bool WasCursorDragged() const { return m_bCursorDragged; }
    CTimeCodeMaskEdit* GetEdit() const { return m_pEdit.get(); }

    // Whether the time code (its text or its open edit) takes the header's left end: the columns
    // left of the track area then show no captions or icons there (they remain the columns'
    // tooltips).
    bool IsTimeCodeDisplayed() const;
    // The box the text is drawn in and the one the edit covers (client coordinates).
    RECT GetTextBox() const;
    RECT GetEditBox() const;

    void Draw(gfx::Canvas& dc, const RECT& header) override;
    void OnLButtonDblClk(UINT flags, POINT pt) override;
    void TrackTimeCursor(POINT pt, BOOL range) override;

protected:
    bool IsCaptionShown(const wk::ReportColumn* column) const override;

private:
    RECT Box(int leftInset, int extraWidth, int extraHeight) const;
    bool EditOpen() const;

    std::string m_strTimeCode;
    COLORREF m_clrText = 0;
    bool m_bTextColorSet = false;
    qc::TimeCodeFormat m_Format{1, 30.0};
    int m_nMin = 0;
    int m_nMax = 0;
    int m_nEditStyle = 0;
    bool m_bEditable = false;
    bool m_bShown = true;
    bool m_bSettingText = false;
    bool m_bCursorDragged = false;
    std::unique_ptr<CTimeCodeMaskEdit> m_pEdit;
};
