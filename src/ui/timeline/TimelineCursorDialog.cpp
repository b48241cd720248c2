// The "Set cursor position..." dialog of the timeline's Ctrl+G: made by the program's factory (in
// its themed frame) or plainly, over the opened level's frames.
#include <algorithm>

#include "model/container/ObjectsContainer.h"
#include "ui/dialogs/TimelineCursorPositionDlg.h"
#include "ui/timeline/TimeLineManager.h"

namespace qc::timeline {
namespace {

CTimeLineManager::CursorDialogFactory& DialogFactory() {
    static CTimeLineManager::CursorDialogFactory factory;
    return factory;
}

// While the dialog is open the tracks' cursor and the scene follow the typed frame; the dialog's
// frames are the opened level's, so the scene gets them from the level's start on.
class CursorPreview : public ui::CTimelineCursorPositionEvents {
public:
    CursorPreview(CTimeLineManager& manager, int end) : m_Manager(manager), m_nEnd(end) {}
    void OnCursorPositionChanged(int frames) override {
        const int frame = std::clamp(frames, 0, m_nEnd);
        CMyTrackControl& track = m_Manager.GetTrackControl();
        track.SetTimeLinePosition(frame);
        track.Invalidate(FALSE);
        if (CObjectsContainer* c = m_Manager.GetContainer())
            c->SetCurrentTime(m_Manager.GetOpenedLevelStart() + frame, true);
    }

private:
    CTimeLineManager& m_Manager;
    int m_nEnd;
};

} // namespace

void CTimeLineManager::SetCursorDialogFactory(CursorDialogFactory factory) {
    DialogFactory() = std::move(factory);
}

std::optional<int> CTimeLineManager::RunCursorPositionDialog(int cursor, int end) {
    std::unique_ptr<ui::CTimelineCursorPositionDlg> dlg;
    if (DialogFactory())
        dlg = DialogFactory()(this);
    if (!dlg)
        dlg = std::make_unique<ui::CTimelineCursorPositionDlg>(this);
    end = std::max(0, end);
    CursorPreview preview(*this, end);
    dlg->m_Format = GetTimeCodeFormat();
    dlg->m_nMinimum = 0;
    dlg->m_nMaximum = end;
    dlg->m_nPosition = cursor;
    dlg->m_pContainer = GetContainer();
    dlg->m_pEvents = &preview;
    if (dlg->DoModal() != wk::IDOK)
        return std::nullopt;
    return std::clamp(dlg->m_nPosition, 0, end);
}

} // namespace qc::timeline
