#pragma once
// The settings dialog of a telemetry resource: the telemetry page (its property grid) in the pane
// at the right and a picture of the points the resource shows in the rest of the window. A GPX
// resource can be replaced by another GPX file ("Import...", the edited title kept), the telemetry
// exported as GPX ("Export...", not for a password-protected project). OK writes the title, the
// linked video and, for camera telemetry, the duration rule; Cancel puts changed camera filter
// settings back and reads the camera data again (a changed GPX selection stays, as the page
// applied it). The pane ("GPXSettingsLayout") and the placement ("GPXSettingsLayout_%i") are
// saved at the end.

#include <functional>
#include <optional>

#include "formats/telemetry/ResourceTelemetry.h"
#include "model/project/Project.h"
#include "platform/gfx/Image.h"
#include "platform/window/core/Dialog.h"
#include "ui/telemetry/GoproSettings.h"
#include "ui/uihelpers/ThemedWindows.h"

namespace qc::ui {

constexpr UINT IDD_TELEMETRY_SETTINGS = 333;
constexpr UINT IDC_TELEMETRY_PREVIEW = 2264;
constexpr UINT IDC_TELEMETRY_IMPORT = 2262;
constexpr UINT IDC_TELEMETRY_EXPORT = 2253;

// The picture of a point list (normalised to 0..1 per axis) at w x h pixels: the background moved
// 10/255 toward black (light theme colours) or white, then with two points or more the blue line,
// the green first and the red last marker. Empty without a segment or with no area.
gfx::Image DrawWaypointsPicture(const formats::TelemetrySegment* segment, int w, int h, int dpiX,
                                int dpiY, COLORREF themeBackground);
// The background of the picture for a theme colour.
COLORREF WaypointsBackground(COLORREF themeBackground);

class CWaypointsPreview : public wk::Wnd {
public:
    void SetPicture(gfx::Image picture);
    const gfx::Image& GetPicture() const { return m_Picture; }

protected:
    WK_DECLARE_MESSAGE_MAP()
    BOOL OnEraseBkgnd() { return TRUE; }
    void OnPaint();

private:
    gfx::Image m_Picture;
};

using TelemetryRef = MyMem::TRefPtr<formats::CResourceTelemetry>;

class CTelemetrySettingsDlg : public wk::Dialog, public ITelemetryPreviewHost {
public:
    explicit CTelemetrySettingsDlg(wk::Wnd* parent = nullptr);
    ~CTelemetrySettingsDlg() override;

    void SetProject(project::ProjectRef project) { m_Project = std::move(project); }
    void SetResource(TelemetryRef resource) { m_Resource = std::move(resource); }
    const TelemetryRef& GetResource() const { return m_Resource; }
    bool IsModified() const { return m_bModified; }
    bool IsReplaced() const { return m_bReplaced; }
    CGoproSettings& GetPage() { return m_Page; }
    CWaypointsPreview& GetPreview() { return m_Preview; }
    // Repaints the scene's canvas after the page changed what the resource shows (unset: none).
    std::function<void()> m_RedrawScene;
    // How many times the picture was drawn (for the tests of resizing).
    int GetDrawCount() const { return m_nDraws; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void UpdatePreview() override;
    void DrawPreview(int w, int h);

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnImport();
    void OnExport();
    void OnSize(UINT type, int cx, int cy);

private:
    bool IsCamera() const { return m_Resource && m_Resource->IsCameraTelemetry(); }
    void PlaceChildren();
    void SaveLayouts();
    std::string PlacementKey() const;

    project::ProjectRef m_Project;
    TelemetryRef m_Resource;
    TelemetryRef m_Opened;
    std::optional<formats::GoProPathSettings> m_Backup;
    bool m_bModified = false;
    bool m_bReplaced = false;
    bool m_bInitialised = false;
    int m_nDraws = 0;
    SIZE m_PaneSize{250, 600};
    CThemedFrame<CGoproSettings> m_Page;
    CWaypointsPreview m_Preview;
};

} // namespace qc::ui
