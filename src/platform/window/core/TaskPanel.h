#pragma once
// A column of groups, each with a caption and one hosted window below it. Expanded groups show
// their window at its own height; collapsed ones show the caption alone. `Reposition` lays the
// groups out top to bottom in the panel's client area; `RepaintChildren` repaints the hosted
// windows (a panel in an auto-hidden pane that slid out draws them anew).

#include <string>
#include <vector>

#include "platform/window/core/Wnd.h"

namespace wk {

class TaskPanel : public Wnd {
public:
    struct Group {
        UINT id = 0;
        std::string caption;
        Wnd* item = nullptr;
        int itemHeight = 0;
        bool expanded = true;
        RECT captionRect{};
        RECT itemRect{};
    };
    static constexpr int kCaptionHeight = 25;
    static constexpr int kGap = 6;

    BOOL Create(DWORD style, const RECT& r, Wnd* parent, UINT id);

    // A group hosting `item` (its current height kept); the caption is given as text.
    Group* AddGroup(UINT id, const std::string& caption, Wnd* item);
    Group* FindGroup(UINT id);
    const std::vector<Group>& GetGroups() const { return m_Groups; }
    void SetExpanded(UINT id, bool expanded);
    void Reposition();
    void RepaintChildren();
    // The look of the captions: the classic flat one (13, the default) or the modern one (17),
    // whose captions are filled with the accent colour in white text.
    static constexpr int kThemeClassic = 13;
    static constexpr int kThemeModern = 17;
    void SetTheme(int theme);
    int GetTheme() const { return m_nTheme; }

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    // A click on a caption expands or collapses its group.
    void OnLButtonDown(UINT flags, POINT pt);

private:
    std::vector<Group> m_Groups;
    int m_nTheme = kThemeClassic;
};

} // namespace wk
