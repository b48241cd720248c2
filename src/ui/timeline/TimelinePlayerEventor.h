#pragma once
// The player's events while a built project plays for preview: the timeline's cursor follows the
// playback position (frame = position x rate / 1000, rounded up, less the opened level's start),
// and the end of the play range puts it at the end of the opened level.

#include <memory>
#include <optional>

#include "ui/player/PlayerWindow.h"

namespace qc::timeline {

class CTimeLineManager;

// The timeline as the eventor moves it.
class ITimelineCursor {
public:
    virtual ~ITimelineCursor() = default;
    // False without a current scene.
    virtual bool HasScene() const = 0;
    virtual int GetLevelStart() const = 0;
    // The opened level's end (its start plus its length).
    virtual int GetLevelEnd() const = 0;
    virtual int GetCursor() const = 0;
    // Moves the track control's cursor and updates the playback position panes.
    virtual void SetCursor(int cursor) = 0;
    // The shown key editor's object start (none: no key editor page is active), its cursor, and
    // its cursor moved and drawn at once.
    virtual std::optional<int> GetKeyEditorOrigin() const { return std::nullopt; }
    virtual int GetKeyEditorCursor() const { return 0; }
    virtual void SetKeyEditorCursor(int /*cursor*/) {}
};

class CTimelinePlayerEventor : public ui::CPlayerEvents {
public:
    CTimelinePlayerEventor();
    ~CTimelinePlayerEventor() override;
    void SetTimeLineManager(CTimeLineManager* manager);
    // For the tests: the cursor moved in place of a manager's.
    void SetCursor(ITimelineCursor* cursor) { m_pCursor = cursor; }

    void OnPlayerEvent(ui::CMediaPlayerDlg* window, int code, LPARAM lParam) override;
    // The two events without a window: 0 with the position (ms) and the rate, 5 the range's end.
    void OnEvent(int code, std::optional<double> positionMs, double frameRate);

private:
    ITimelineCursor* Cursor() const;
    ITimelineCursor* m_pCursor = nullptr;
    std::unique_ptr<ITimelineCursor> m_pManagerCursor;
};

} // namespace qc::timeline
