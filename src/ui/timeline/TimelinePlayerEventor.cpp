/*
 * Turns the preview player's notifications into cursor moves on the timeline and in the shown key
 * editor. OnPlayerEvent reads the position and rate from the live program and passes them to
 * OnEvent, which does the arithmetic on plain values. OnEvent reaches the timeline only through
 * the ITimelineCursor that Cursor() picks, so the same path runs against the manager or a
 * substitute. Frames are absolute until the end, where each cursor gets its own origin subtracted.
 */
#include "ui/timeline/TimelinePlayerEventor.h"

#include <cmath>
#include <memory>

#include "model/container/ObjectsContainer.h"
#include "model/editorcontext/EditorContext.h"
#include "ui/player/FileCollection.h"
#include "ui/timeline/MyTrackControl.h"
#include "ui/timeline/TimeLineManager.h"
#include "ui/timelinecore/MyTrackMarker.h"

namespace qc::timeline {
namespace {

// The program's timeline manager as a cursor.
class CManagerCursor final : public ITimelineCursor {
public:
    explicit CManagerCursor(CTimeLineManager& manager) : m_Manager(manager) {}
    bool HasScene() const override {
        return m_Manager.GetSafeHwnd() && editor::GetEditorContext().CurrentScene;
    }
    int GetLevelStart() const override { return m_Manager.GetOpenedLevelStart(); }
    int GetLevelEnd() const override {
        CObjectsContainer* c = m_Manager.GetContainer();
        // An active object's duration sets the length; otherwise the scene end marker does. With
        // neither, the end equals the start, so the cursor goes to 0.
        if (CBaseObject* level = c ? c->GetActiveObject() : nullptr)
            return GetLevelStart() + level->GetDuration();
        const wk::TrackMarker* end = m_Manager.GetSceneEndMarker();
        return GetLevelStart() + (end ? end->GetPosition() : 0);
    }
    int GetCursor() const override {
        return const_cast<CTimeLineManager&>(m_Manager).GetTrackControl().GetTimeLinePosition();
    }
    void SetCursor(int cursor) override {
        m_Manager.GetTrackControl().SetTimeLinePosition(cursor);
        m_Manager.UpdatePlaybackPosition(true, cursor, false);
    }
    // Empty unless the window, its object and its page all exist; OnEvent then leaves the key
    // editor alone.
    std::optional<int> GetKeyEditorOrigin() const override {
        IKeyEditorWindow* window = KeyEditor();
        CBaseObject* object = window ? window->GetObject() : nullptr;
        if (!object || !window->GetPage())
            return std::nullopt;
        return int(object->GetAbsoluteStartTime());
    }
    int GetKeyEditorCursor() const override {
        IKeyEditorWindow* window = KeyEditor();
        return window && window->GetPage() ? window->GetPage()->GetCursor() : 0;
    }
    void SetKeyEditorCursor(int cursor) override {
        if (IKeyEditorWindow* window = KeyEditor(); window && window->GetPage()) {
            window->GetPage()->SetCursor(cursor);
            window->GetPage()->RedrawCursor();
        }
    }

private:
    IKeyEditorWindow* KeyEditor() const { return m_Manager.GetShownKeyEditorWindow(); }
    // Not owned: the manager must outlive this cursor, or be detached first with
    // SetTimeLineManager(nullptr).
    CTimeLineManager& m_Manager;
};

} // namespace

CTimelinePlayerEventor::CTimelinePlayerEventor() = default;
CTimelinePlayerEventor::~CTimelinePlayerEventor() = default;

void CTimelinePlayerEventor::SetTimeLineManager(CTimeLineManager* manager) {
    m_pManagerCursor.reset(manager ? new CManagerCursor(*manager) : nullptr);
}

// A cursor given to SetCursor wins over the manager's. The result is null when neither is set, and
// OnEvent then returns early.
ITimelineCursor* CTimelinePlayerEventor::Cursor() const {
    return m_pCursor ? m_pCursor : m_pManagerCursor.get();
}

void CTimelinePlayerEventor::OnPlayerEvent(ui::CMediaPlayerDlg* window, int code, LPARAM) {
    if (!window || (code != ui::kNotifyPosition && code != ui::kNotifyClosing))
        return;
    // Stays empty when there is no player to ask, which makes OnEvent drop a position event
    // instead of jumping to frame 0.
    std::optional<double> position;
    if (code == ui::kNotifyPosition && window->GetCollection().GetPlayer())
        position = window->GetCollection().GetPosition();
    const double rate = editor::GetEditorContext().GetFrameRate();
    OnEvent(code, position, rate > 0 ? rate : 25.0);
}

void CTimelinePlayerEventor::OnEvent(int code, std::optional<double> positionMs, double frameRate) {
    ITimelineCursor* cursor = Cursor();
    if (!cursor || !cursor->HasScene())
        return;
    int frame = 0;
    if (code == 5) {
        frame = cursor->GetLevelEnd();
    } else if (code == 0) {
        if (!positionMs)
            return;
        // Thousandths of a frame, truncated. The small addend keeps a product that lands just
        // under a whole number from losing a unit: 25001 read as 25000 would give frame 25, not
        // 26.
        const auto n = static_cast<long long>(*positionMs * frameRate + 1e-8);
        frame = int(n / 1000 + (n % 1000 != 0 ? 1 : 0));
    } else {
        return;
    }
    // The key editor counts from its object's start, not the level's, so it takes the absolute
    // frame: frame 25 with origin 5 gives 20.
    if (const std::optional<int> origin = cursor->GetKeyEditorOrigin())
        if (frame - *origin != cursor->GetKeyEditorCursor())
            cursor->SetKeyEditorCursor(frame - *origin);
    const int position = frame - cursor->GetLevelStart();
    // Repeated notifications within one frame cause no further update.
    if (position != cursor->GetCursor())
        cursor->SetCursor(position);
}

} // namespace qc::timeline
