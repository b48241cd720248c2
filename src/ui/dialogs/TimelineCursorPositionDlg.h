#pragma once
// "Set the cursor position": the timeline cursor follows a typed time or frame live; the opener
// reads the final position after OK and limits it to its own bounds.

#include "base/timecode/TimeCode.h"
#include "platform/window/core/Dialog.h"
#include "ui/controls/SlideredSpinEdit.h"
#include "ui/controls/TimeEdit.h"

class CObjectsContainer;

namespace qc::ui {

constexpr UINT IDD_TIMELINE_CURSOR_POSITION = 303;
// Posted to the dialog with the new position after each change (the live update).
constexpr UINT WM_CURSOR_POSITION_CHANGED = 1208;

// Told the position while the user changes it (the key editor's page implements it).
class CTimelineCursorPositionEvents {
public:
    virtual ~CTimelineCursorPositionEvents() = default;
    virtual void OnCursorPositionChanged(int frames) = 0;
};

// The track control's time marker, as the live update moves it.
class ITimeMarkerTarget {
public:
    virtual ~ITimeMarkerTarget() = default;
    virtual void SetTimeMarker(int frames) = 0;
};

// A typed time to frames: the sign kept, the magnitude rounded up to whole frames.
int CursorTextToFrames(const TimeCodeFormat& format, const std::string& text);

class CTimelineCursorPositionDlg : public wk::Dialog {
public:
    explicit CTimelineCursorPositionDlg(wk::Wnd* parent = nullptr);
    BOOL OnInitDialog() override;

    TimeCodeFormat m_Format{1, 30.0};
    int m_nPosition = 0;
    int m_nMinimum = 0;
    int m_nMaximum = 0;
    CTimelineCursorPositionEvents* m_pEvents = nullptr;
    CObjectsContainer* m_pContainer = nullptr;
    ITimeMarkerTarget* m_pTrackControl = nullptr;

    // An automation answer: {"frame": n} or {"time": "time code"} is typed before it ends.
    void OnAutomationAnswer(const std::string& json) override;

    CTimeEdit& GetTimeEdit() { return m_Time; }
    CSlideredSpinEdit& GetFrameSpin() { return m_Frames; }

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnTimeChanged();
    void OnTimeKillFocus();
    void OnSpinChanged();
    LRESULT OnPositionChanged(WPARAM w, LPARAM l);

private:
    CTimeEdit m_Time;
    CSlideredSpinEdit m_Frames;
    bool m_bBusy = true;
};

} // namespace qc::ui
