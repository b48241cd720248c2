/*
 * Runs a modal dialog around one telemetry resource, with a property page on the right and a
 * bitmap of the track on the left. OnInitDialog fills the page from the resource, enlarges the
 * window to fit the pane and then sets m_bInitialised, without which neither OnSize nor
 * DrawPreview does anything. Drawing goes through DrawPreview, which asks the page for the segment
 * to show and has DrawWaypointsPicture render it at the preview's client size. An import swaps
 * m_Resource for a newly loaded one, while m_Opened and m_Backup keep what a cancelled camera
 * session has to put back. OK writes the page's values into m_Resource, and both ways out save the
 * layouts before the dialog ends.
 */
#include "ui/resdialogs/TelemetrySettingsDlg.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "base/messages/Message.h"
#include "formats/telemetry/GpxDocument.h"
#include "model/library/ResourceLibrary.h"
#include "platform/gfx/Canvas.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"
#include "platform/window/core/App.h"
#include "platform/window/core/PaintCanvas.h"
#include "platform/window/core/WindowPlacement.h"
#include "ui/controls/DialogKit.h"
#include "ui/dialogs/FileDialogEx.h"
#include "ui/resdialogs/DialogSupport.h"
#include "ui/resdialogs/ResourceSettingsDlg.h"

namespace qc::ui {
namespace {

constexpr const char* kLayoutKey = "GPXSettingsLayout";
constexpr int kMargin = 8;
constexpr int kButtonRow = 34;

// A COLORREF keeps red in its low byte and blue in bits 16 to 23, while the image wants alpha,
// red, green, blue from the top, so red and blue change places: RGB(255, 0, 0), stored as
// 0x0000FF, becomes 0xFFFF0000.
std::uint32_t Argb(COLORREF c) {
    return 0xFF000000u | (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) |
           std::uint32_t(GetBValue(c));
}

// Compares the encoded parameter texts, so settings that encode alike count as equal. The second
// argument is empty on both sides and cannot make a difference.
bool SameSettings(const formats::GoProPathSettings& a, const formats::GoProPathSettings& b) {
    return formats::EncodeGoProParams(a, std::nullopt) ==
           formats::EncodeGoProParams(b, std::nullopt);
}

wk::DialogTemplate TelemetryTemplate() {
    wk::DialogTemplate t;
    t.caption = "Telemetry settings";
    t.size = SIZE{420, 300};
    t.style |= wk::WS_THICKFRAME;
    t.items = {
        dlg::Item(IDC_TELEMETRY_PREVIEW, wk::kStaticClass, RECT{7, 7, 250, 270}),
        dlg::Button(IDC_TELEMETRY_IMPORT, "Import...", RECT{7, 279, 57, 293}),
        dlg::Button(IDC_TELEMETRY_EXPORT, "Export...", RECT{62, 279, 112, 293}),
        dlg::Button(wk::IDOK, "OK", RECT{306, 279, 356, 293}, wk::BS_DEFPUSHBUTTON),
        dlg::Button(wk::IDCANCEL, "Cancel", RECT{363, 279, 413, 293}),
    };
    return t;
}

} // namespace

// The test reads the unchanged c and not the channel being moved, so the three channels shift in
// the same direction. A light grey of 240 becomes 240 * 245 / 255 = 230, and black becomes 0 + 255
// * 10 / 255 = 10.
COLORREF WaypointsBackground(COLORREF c) {
    int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    auto move = [&](int& v) {
        if ((c & 0xFFFFFF) > 0x7F7F7F)
            v = v * 245 / 255;
        else
            v = v + (255 - v) * 10 / 255;
    };
    move(r), move(g), move(b);
    return RGB(r, g, b);
}

gfx::Image DrawWaypointsPicture(const formats::TelemetrySegment* segment, int w, int h, int dpiX,
                                int dpiY, COLORREF themeBackground) {
    // The area is multiplied in 64 bits so that large sides cannot overflow before the limit of
    // 2^26 pixels is checked. 8192 x 8192 is exactly the limit and still passes.
    if (!segment || w <= 0 || h <= 0 || std::int64_t(w) * h > (std::int64_t(1) << 26))
        return {};
    gfx::Image picture;
    if (!picture.Create(w, h))
        return {};
    // One length serves as the line width, half the marker's side and the outer border: 2 pixels
    // at 96 dpi, 3 at 144 dpi and at least 1. A dpi of zero or less is taken as 96.
    const int d = std::max(1, wk::MulDiv(2, dpiX > 0 ? dpiX : 96, 96));
    int W = std::max(d, w - 2 * d), H = std::max(d, h - 2 * d);
    int m = 0, n = 0;
    // The inner margin is taken only from sides longer than 50 pixels, so a tiny preview keeps its
    // area for the line. At 96 dpi a width of 200 gives W = 196, then m = 4 and W = 188.
    if (W > 50) {
        m = wk::MulDiv(4, dpiX > 0 ? dpiX : 96, 96);
        W = std::max(m, W - 2 * m);
    }
    if (H > 50) {
        n = wk::MulDiv(4, dpiY > 0 ? dpiY : 96, 96);
        H = std::max(n, H - 2 * n);
    }
    picture.Fill(Argb(WaypointsBackground(themeBackground)));
    const auto& points = segment->points;
    // Too few points for a line still return a filled picture, unlike the null image of the
    // failures above.
    if (points.size() < 2)
        return picture;
    auto at = [&](const formats::TelemetryPoint& p) {
        // Latitude is flipped because pixel rows grow downward: lat 1 lands at y = n near the top
        // and lat 0 at H + n. With the 200 pixel width above, x runs from 4 to 192.
        return std::pair<double, double>{p.lon * W + m, H + n - p.lat * H};
    };
    gfx::Canvas canvas(picture);
    canvas.SetSmoothing(true);
    canvas.SelectPen(gfx::Pen::Solid(RGB(0, 0, 255), double(d)));
    canvas.SelectBrush(gfx::Brush::Null());
    canvas.BeginPath();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto [x, y] = at(points[i]);
        if (i == 0)
            canvas.PathMoveTo(x, y);
        else
            canvas.PathLineTo(x, y);
    }
    canvas.EndPath();
    canvas.StrokePath();
    auto marker = [&](const formats::TelemetryPoint& p, COLORREF colour) {
        const auto [x, y] = at(p);
        const int cx = int(std::lround(x)), cy = int(std::lround(y));
        canvas.FillSolidRect(RECT{cx - d, cy - d, cx + d, cy + d}, colour);
    };
    // The markers are drawn after the line so that they cover it. Red comes last and therefore
    // hides green where a track ends at its start.
    marker(points.front(), RGB(0, 255, 0));
    marker(points.back(), RGB(255, 0, 0));
    return picture;
}

// ---- the preview -----------------------------------------------------------------------------

WK_BEGIN_MESSAGE_MAP(CWaypointsPreview, wk::Wnd)
WK_ON_WM_ERASEBKGND()
WK_ON_WM_PAINT()
WK_END_MESSAGE_MAP()

void CWaypointsPreview::SetPicture(gfx::Image picture) {
    // The handle check lets a picture be set before the window exists. The window is invalidated
    // without erasing, as the next picture covers the client area.
    m_Picture = std::move(picture);
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

void CWaypointsPreview::OnPaint() {
    wk::PaintCanvas dc(this);
    if (!m_Picture.IsNull())
        dc.DrawImage(0, 0, m_Picture);
}

// ---- the dialog ------------------------------------------------------------------------------

WK_BEGIN_MESSAGE_MAP(CTelemetrySettingsDlg, wk::Dialog)
WK_ON_BN_CLICKED(IDC_TELEMETRY_IMPORT, OnImport)
WK_ON_BN_CLICKED(IDC_TELEMETRY_EXPORT, OnExport)
WK_ON_WM_SIZE()
WK_END_MESSAGE_MAP()

CTelemetrySettingsDlg::CTelemetrySettingsDlg(wk::Wnd* parent)
    : wk::Dialog(IDD_TELEMETRY_SETTINGS, parent) {
    dlg::EnsureTemplate(IDD_TELEMETRY_SETTINGS, TelemetryTemplate);
}

CTelemetrySettingsDlg::~CTelemetrySettingsDlg() = default;

std::string CTelemetrySettingsDlg::PlacementKey() const {
    // Without a placementIndex service the key is "GPXSettingsLayout_0".
    const auto& index = GetResourceDialogServices().placementIndex;
    return text::Format("GPXSettingsLayout_%i", index ? index() : 0);
}

BOOL CTelemetrySettingsDlg::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    // 1. Export only with a resource and a project without a password.
    dlg::Enable(*this, IDC_TELEMETRY_EXPORT,
                m_Resource && m_Project && m_Project->GetPassword().empty());
    // 2. The preview in place of its placeholder.
    RECT previewRect{};
    // The placeholder gives its rectangle and is then destroyed, because the real preview takes
    // over the same control id. The rectangle comes in screen coordinates and must be converted
    // before a child is created with it.
    if (wk::HWND placeholder = GetDlgItemHwnd(IDC_TELEMETRY_PREVIEW)) {
        wk::GetWindowRect(placeholder, &previewRect);
        ScreenToClient(&previewRect);
        wk::DestroyWindow(placeholder);
    }
    m_Preview.CreateEx(0, "CWaypointsPreview", "", wk::WS_CHILD | wk::WS_VISIBLE, previewRect, this,
                       IDC_TELEMETRY_PREVIEW);
    m_Page.SetDialog(this);
    if (m_Resource) {
        // 3. The resource's selection.
        const formats::GpxSelection& s = m_Resource->GetGpxSelection();
        // An index of -1 means that nothing was chosen, so the page then keeps its own selection.
        if (s.selected && s.listIndex != -1 && s.segmentIndex != -1)
            m_Page.SetSelection(s.listType, s.listIndex, s.segmentIndex);
        // 8. The page takes the resource and its title (the page's duration rule reads the
        // resource, so it follows).
        m_Page.SetResource(m_Resource, true);
        // 5. Camera telemetry: the backup, the duration rule.
        if (IsCamera()) {
            // Set for camera telemetry only, which keeps OnCancel's restore away from GPX
            // resources. The settings are copied before the user can change them on the page.
            m_Opened = m_Resource;
            m_Backup = m_Resource->GetGoProSettings();
            m_Page.InitDuration(m_Resource->GetGoProSettings().durationMode,
                                m_Resource->GetDefaultDuration());
            // The path's own ends are the positions the page offers until the user fixes them.
            const formats::TelemetryTrackSet& set = m_Resource->GetTrackSet();
            if (!set.tracks.empty() && !set.tracks[0].segments.empty() &&
                !set.tracks[0].segments[0].points.empty()) {
                const formats::TelemetrySegment& first = set.tracks[0].segments[0];
                auto offer = [&](PositionOverride& o, const formats::TelemetryPoint& point) {
                    // An override that is already on holds the user's fixed position and must not
                    // be replaced by the path's end.
                    if (o.on)
                        return;
                    // The points are stored normalised to 0..1, so the segment's scales are needed
                    // to get real coordinates back.
                    o.lat = formats::DenormaliseValue(point.lat, first.latScale);
                    o.lon = formats::DenormaliseValue(point.lon, first.lonScale);
                };
                offer(m_Page.First(), first.points.front());
                offer(m_Page.Last(), first.points.back());
            }
            dlg::Enable(*this, IDC_TELEMETRY_IMPORT, false);
        }
    }
    // 4, 6. The page in the pane at the right.
    SIZE screen{1920, 1080};
    if (auto& reference = GetResourceDialogServices().referenceScreen)
        screen = reference();
    m_PaneSize = MetadataPaneSize(screen.cx, screen.cy, wk::Dpi().x);
    m_PaneSize = LoadPaneSize(kLayoutKey, m_PaneSize);
    RECT client{}, window{};
    GetClientRect(&client);
    GetWindowRect(&window);
    // The window only grows, until half of the old client width holds the pane and two margins.
    // With a client 840 wide and a pane of 450, that is 450 + 16 - 420 = 46 more pixels.
    const int extraW = std::max(0, int(m_PaneSize.cx) + 2 * kMargin - int(client.right) / 2);
    const int extraH =
        std::max(0, int(m_PaneSize.cy) + kButtonRow + 2 * kMargin - int(client.bottom));
    SetWindowPos(nullptr, window.left, window.top, window.right - window.left + extraW,
                 window.bottom - window.top + extraH, wk::SWP_NOZORDER);
    // Read again because the pane is placed from the right edge, which the resize above has moved.
    GetClientRect(&client);
    m_Page.Create(this,
                  RECT{client.right - kMargin - m_PaneSize.cx, kMargin, client.right - kMargin,
                       kMargin + m_PaneSize.cy},
                  110);
    // 7. The placement of the last run.
    wk::WindowPlacement placement;
    if (wk::LoadWindowPlacement(PlacementKey(), placement)) {
        const RECT& r = placement.normal;
        SetWindowPos(nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, wk::SWP_NOZORDER);
    } else {
        dlg::CenterOnOwner(*this);
    }
    // Must come before the first drawing, since DrawPreview returns early until it is set. Until
    // here it also keeps OnSize from laying out children during the resizes above.
    m_bInitialised = true;
    PlaceChildren();
    RECT pr{};
    m_Preview.GetClientRect(&pr);
    DrawPreview(pr.right, pr.bottom);
    return TRUE;
}

void CTelemetrySettingsDlg::PlaceChildren() {
    RECT client{};
    GetClientRect(&client);
    const int buttonTop = client.bottom - kButtonRow + 6;
    auto place = [&](UINT id, int left, int width) {
        if (wk::Wnd* w = GetDlgItem(id))
            w->MoveWindow(RECT{left, buttonTop, left + width, buttonTop + 24});
    };
    place(IDC_TELEMETRY_IMPORT, kMargin, 90);
    place(IDC_TELEMETRY_EXPORT, kMargin + 96, 90);
    place(wk::IDOK, client.right - kMargin - 186, 90);
    place(wk::IDCANCEL, client.right - kMargin - 90, 90);
    // The pane keeps its width and the preview takes what is left. With a client 900 wide and a
    // pane of 300, the pane starts at 592 and the preview spans 8 to 584; the max calls below keep
    // a narrow window from giving inverted rectangles.
    const int paneLeft = client.right - kMargin - m_PaneSize.cx;
    if (m_Page.GetSafeHwnd())
        m_Page.MoveWindow(RECT{paneLeft, kMargin, client.right - kMargin,
                               std::max<int>(kMargin + 100, client.bottom - kButtonRow)});
    if (m_Preview.GetSafeHwnd())
        m_Preview.MoveWindow(RECT{kMargin, kMargin, std::max(kMargin, paneLeft - kMargin),
                                  std::max<int>(kMargin, client.bottom - kButtonRow)});
}

void CTelemetrySettingsDlg::OnSize(UINT, int, int) {
    if (!m_bInitialised)
        return;
    PlaceChildren();
    RECT pr{};
    m_Preview.GetClientRect(&pr);
    const gfx::Image& picture = m_Preview.GetPicture();
    // A size message that leaves the preview as large as its picture reuses the picture, so only
    // real size changes cost a drawing.
    if (picture.IsNull() || picture.Width() != pr.right || picture.Height() != pr.bottom)
        DrawPreview(pr.right, pr.bottom);
    m_Preview.Invalidate(FALSE);
}

void CTelemetrySettingsDlg::DrawPreview(int w, int h) {
    // Cleared first so that each early return leaves an empty preview and no picture of an earlier
    // selection.
    m_Preview.SetPicture({});
    if (!m_bInitialised || !m_Resource || std::int64_t(w) * h == 0)
        return;
    const formats::TelemetrySegment* segment =
        m_Page.GetPointsToShow(m_Resource->GetTrackSet(), IsCamera());
    if (!segment)
        return;
    ++m_nDraws;
    const auto dpi = wk::Dpi();
    m_Preview.SetPicture(DrawWaypointsPicture(segment, w, h, int(dpi.x), int(dpi.y),
                                              wk::GetSysColor(wk::COLOR_BTNFACE)));
}

void CTelemetrySettingsDlg::UpdatePreview() {
    if (!m_Preview.GetSafeHwnd())
        return;
    RECT pr{};
    m_Preview.GetClientRect(&pr);
    DrawPreview(pr.right, pr.bottom);
    m_Preview.Invalidate(FALSE);
    // The scene is repainted here and not in DrawPreview, because resizing the dialog changes
    // nothing the scene shows.
    if (m_RedrawScene)
        m_RedrawScene();
}

void CTelemetrySettingsDlg::OnImport() {
    if (!m_Resource || IsCamera())
        return;
    // 1. The title counts as edited when the name it makes is not the resource's.
    const std::string extension = m_Resource->GetFileExtension(-1);
    // With "ride.gpx" and the title "ride", the two agree and the title counts as untouched, so
    // the import below may take the new file's name.
    const bool edited = m_Page.GetTitle() + extension != m_Resource->m_strFileName;
    COpenFileDialog dialog({}, {}, wk::OFN_FILEMUSTEXIST | wk::OFN_HIDEREADONLY,
                           "GPX telemetry files (*.gpx)|*.gpx||", this);
    if (dialog.DoModal() != wk::IDOK || dialog.GetPathName().empty())
        return;
    const std::string path = dialog.GetPathName();
    // The file is loaded into a separate resource, and m_Resource is exchanged only after that
    // succeeds. A failed import leaves the dialog as it was.
    TelemetryRef fresh =
        TelemetryRef::Adopt(new formats::CResourceTelemetry(m_Resource->GetLibrary()));
    if (!fresh->LoadFromFile(path)) {
        QC_LOG_WARNING("Telemetry import failed: %s", path.c_str());
        ShowDialogError(24036);
        return;
    }
    const std::string title =
        edited ? m_Page.GetTitle() : std::filesystem::path(path).stem().string();
    m_Resource = fresh;
    m_Preview.SetPicture({});
    // The false leaves the title alone; it is set in the next step, either the edited one or the
    // stem of the imported file.
    m_Page.SetResource(m_Resource, false);
    m_Page.SetTitle(title);
    m_Page.FillGrid();
    UpdatePreview();
    m_bModified = true;
    m_bReplaced = true;
}

void CTelemetrySettingsDlg::OnExport() {
    if (!m_Resource || !m_Project || !m_Project->GetPassword().empty())
        return;
    if (auto& exporter = GetResourceDialogServices().exportResource)
        exporter(m_Resource.Get());
}

void CTelemetrySettingsDlg::SaveLayouts() {
    // Reads the live window, so it has to run before EndDialog.
    SavePaneLayout(kLayoutKey, m_PaneSize, "MetaInfo.Caption");
    RECT r{};
    GetWindowRect(&r);
    wk::WindowPlacement placement;
    placement.normal = r;
    wk::SaveWindowPlacement(PlacementKey(), placement);
}

void CTelemetrySettingsDlg::OnOK() {
    if (!m_Resource) {
        SaveLayouts();
        EndDialog(wk::IDOK);
        return;
    }
    const std::string title = TrimText(m_Page.GetTitle());
    const std::string extension = m_Resource->GetFileExtension(-1);
    // An empty title keeps the dialog open and puts the resource's present name back, without
    // writing anything.
    if (title.empty()) {
        ShowDialogError(24009);
        m_Page.SetTitle(IsCamera()
                            ? m_Resource->m_strFileName
                            : std::filesystem::path(m_Resource->m_strFileName).stem().string());
        return;
    }
    m_bModified = m_bModified || m_Page.IsModified() || m_Resource->m_strFileName != title;
    m_Resource->m_strFileName = IsCamera() ? title : title + extension;
    if (IsCamera()) {
        const auto [mode, seconds] = m_Page.GetDuration();
        formats::GoProPathSettings settings = m_Resource->GetGoProSettings();
        settings.durationMode = mode;
        m_Resource->SetGoProSettings(settings);
        // Mode 0, a missing value or zero seconds clears the default duration. Anything else is
        // raised to at least 0.001, so 0.0005 is stored as 0.001.
        if (mode != 0 && seconds && *seconds != 0)
            m_Resource->SetDefaultDuration(std::max(0.001, *seconds));
        else
            m_Resource->SetDefaultDuration(std::nullopt);
    }
    m_Resource->SetLinkUid(m_Page.GetLinkedVideoUid());
    SaveLayouts();
    EndDialog(wk::IDOK);
}

void CTelemetrySettingsDlg::OnCancel() {
    // Only the camera filter settings go back; the selection and the positions stay.
    if (m_Opened && m_Backup) {
        // Starts from the present settings and takes only params from the backup, so the other
        // fields stay as they are. The camera data is read again only if the encoded settings
        // really differ.
        formats::GoProPathSettings restored = m_Opened->GetGoProSettings();
        restored.params = m_Backup->params;
        if (!SameSettings(restored, m_Opened->GetGoProSettings())) {
            m_Opened->SetGoProSettings(restored);
            m_Opened->ReloadGoProData();
            if (m_RedrawScene)
                m_RedrawScene();
        }
    }
    SaveLayouts();
    EndDialog(wk::IDCANCEL);
}

} // namespace qc::ui
