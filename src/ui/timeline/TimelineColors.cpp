// "Set timeline color": the options dialog with only its timeline colours page, preset to the
// kind of the one selected block; the timeline is rebuilt when the page changed a colour.

#include "settings/appsettings/AppSettings.h"
#include "ui/options/AppSettingsDlg.h"
#include "ui/options/ColorsPage.h"
#include "ui/timeline/TimeLineManager.h"
#include "ui/timelinecore/TimelineFinders.h"

namespace qc::timeline {

void CTimeLineManager::OnSetTimelineColor() {
    bool several = false;
    CBaseObject* object = GetFirstSelectedObject(*m_TrackControl.GetSelectedBlocks(), &several);
    if (!object || several)
        return;
    ui::CColorsPageDlg page([] {
        if (settings::CAppSettings* app = settings::GetAppSettingsPointer())
            app->SaveTimelineColors();
    });
    page.SetPreselectedKind(object->GetClassId());
    ui::CAppSettingsDlg options(this);
    options.AddPage(&page);
    options.SetActivePage(0, false);
    options.m_bShowFileButtons = false;
    if (options.DoModal() == wk::IDOK && page.GetColorsChanged())
        RebuildTimeline();
}

} // namespace qc::timeline
