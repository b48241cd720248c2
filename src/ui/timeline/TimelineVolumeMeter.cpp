// The level meter at the timeline's right edge and its toggle button: the meter's width follows
// "ShowVolume" and the project's audio, the tabs, the tracks and the scroll bar end at the button.
#include <algorithm>
#include <string>

#include "base/appparams/AppParameters.h"
#include "model/project/Project.h"
#include "platform/window/core/DpiScale.h"
#include "settings/appregistry/RegistrySettings.h"
#include "settings/params/AppParams.h"
#include "ui/controls/VolumeBars.h"
#include "ui/timeline/TimeLineManager.h"

namespace qc::timeline {
namespace {

// Moves a child to r unless it is there already; true when it moved.
bool Place(wk::Wnd& child, const RECT& r, bool redraw) {
    const RECT now = child.GetRectInParent();
    if (EqualRect(&now, &r))
        return false;
    child.MoveWindow(r, redraw ? TRUE : FALSE);
    return true;
}

} // namespace

bool CTimeLineManager::LayoutVolumeMeter(bool redraw) {
    if (!m_bTimelineMode || !m_pVolumeBars || !m_pVolumeBars->GetSafeHwnd() ||
        !m_btnVolumeExpand.GetSafeHwnd() || !m_LevelTabs.GetSafeHwnd())
        return false;
    const auto& p = settings::GetAppParams();
    const TimelineModel m = Model();
    // Only a project without audio channels takes the room away.
    const bool audio = !m.project || m.project->GetChannels() > 0;
    const bool shown = p.ShowVolume != 0;
    const int meter = audio && shown ? wk::ScaleX(60) : 0;
    const int button = audio ? wk::ScaleX(8) : 0;
    RECT client{};
    GetClientRect(&client);
    RECT tabs = m_LevelTabs.GetRectInParent();
    const int meterLeft = std::max<int>(tabs.left, client.right - meter);
    const int buttonLeft = std::max<int>(tabs.left, meterLeft - button);

    bool changed = false;
    // The button's picture says what a click does.
    const std::string icon = shown ? "VOLUME_EXPAND" : "VOLUME_WRAP";
    if (m_VolumeIcon != icon) {
        if (!m_btnVolumeExpand.SetSvgIcon(SIZE{0, 0}, icon + settings::GetThemeSuffix(p.IconSet),
                                          redraw ? TRUE : FALSE))
            m_btnVolumeExpand.SetSvgIcon(SIZE{0, 0}, icon, redraw ? TRUE : FALSE);
        m_VolumeIcon = icon;
        changed = true;
    }
    tabs.right = buttonLeft;
    bool moved = Place(m_LevelTabs, tabs, redraw);
    for (wk::Wnd* w : {static_cast<wk::Wnd*>(&m_TrackControl), static_cast<wk::Wnd*>(&m_ScrollBar)})
        if (w->GetSafeHwnd()) {
            RECT r = w->GetRectInParent();
            r.right = std::max<LONG>(r.left, buttonLeft);
            moved |= Place(*w, r, redraw);
        }
    RECT b = m_btnVolumeExpand.GetRectInParent();
    moved |=
        Place(m_btnVolumeExpand, RECT{buttonLeft, b.top, buttonLeft + button, b.bottom}, redraw);
    RECT v = m_pVolumeBars->GetRectInParent();
    moved |= Place(*m_pVolumeBars, RECT{meterLeft, v.top, meterLeft + meter, v.bottom}, redraw);
    // A strip without room is not drawn at all.
    const bool meterVisible = meter > 0, buttonVisible = button > 0;
    if (bool(m_pVolumeBars->GetStyle() & wk::WS_VISIBLE) != meterVisible) {
        m_pVolumeBars->ShowWindow(meterVisible ? wk::SW_SHOWNA : wk::SW_HIDE);
        changed = true;
    }
    if (bool(m_btnVolumeExpand.GetStyle() & wk::WS_VISIBLE) != buttonVisible) {
        m_btnVolumeExpand.ShowWindow(buttonVisible ? wk::SW_SHOWNA : wk::SW_HIDE);
        changed = true;
    }
    if (moved) {
        // The resize layout takes the new places as its own.
        SetResize(kLevelTabsId, 0, 0, 1, 0);
        SetResize(kTrackControlId, 0, 0, 1, 1);
        SetResize(kScrollBarId, 0, 1, 1, 1);
        SetResize(kVolumeExpandId, 1, 0.5, 1, 0.5);
        SetResize(kVolumeBarsId, 1, 0, 1, 1);
    }
    return moved || changed;
}

void CTimeLineManager::OnToggleVolumeBar() {
    if (!m_bTimelineMode)
        return;
    auto& p = settings::GetAppParams();
    p.ShowVolume = p.ShowVolume ? 0 : 1;
    LayoutVolumeMeter(true);
    base::SaveAppSetting(nullptr, &p.ShowVolume, -1);
    // The button drops its pressed look.
    if (m_btnVolumeExpand.GetSafeHwnd())
        m_btnVolumeExpand.Invalidate(FALSE);
}

} // namespace qc::timeline
