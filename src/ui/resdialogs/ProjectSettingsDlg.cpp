/*
 * Lets the user view and edit a project's metadata and replace its thumbnail. The dialog hosts one
 * page, which stacks the tag editor over a picture preview and keeps an imported picture to itself
 * until OK. Project and read-only flag must be set on the page before the dialog runs, because
 * creating the page reads both. OK writes the record first and the imported thumbnail second; OK
 * and Cancel both save the layout before closing. The helpers at the top read, decode and
 * re-encode picture bytes for page and dialog alike.
 */
#include "ui/resdialogs/ProjectSettingsDlg.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "base/langstrings/LanguageManager.h"
#include "base/messages/Message.h"
#include "base/streams/MemoryStream.h"
#include "platform/imagekit/ImageKit.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"
#include "platform/window/core/App.h"
#include "platform/window/core/WindowPlacement.h"
#include "ui/controls/DialogKit.h"
#include "ui/dialogs/FileDialogEx.h"
#include "ui/icons/IconLoader.h"
#include "ui/resdialogs/DialogSupport.h"
#include "ui/resdialogs/PropertyPagePortsUi.h"
#include "ui/resdialogs/ResourceSettingsDlg.h"
#include "ui/scene/SceneAdding.h"

namespace qc::ui {
namespace {

constexpr const char* kLayoutKey = "ProjectSettingsLayout";
constexpr int kMargin = 8;
constexpr int kButtonRow = 34;
constexpr int kCaptionHeight = 20;
// Larger picture files are refused before they are read.
constexpr std::uintmax_t kMaxPictureFile = std::uintmax_t(256) << 20;

// Source rows are packed at width * 4 bytes, so row 2 of a 100 pixel wide picture starts at byte
// 800. Copying row by row through Row(y) leaves the target free to space its rows differently. An
// empty image is returned for a size of zero or less or a failed Create, and callers can test
// Width() for it.
gfx::Image ImageOf(const imgkit::Picture& p) {
    gfx::Image out;
    if (p.width <= 0 || p.height <= 0 || !out.Create(p.width, p.height))
        return {};
    for (int y = 0; y < p.height; ++y)
        std::copy_n(p.bgra.data() + std::size_t(y) * std::size_t(p.width) * 4,
                    std::size_t(p.width) * 4, out.Row(y));
    return out;
}

// Reads from the start whatever the current position is, in blocks of up to 64 KB, until a read
// delivers nothing. The size limit is tested after each block, so the buffer can pass it by at
// most one block before the read is given up.
bool ReadStream(IStream& stream, std::string& bytes) {
    if (FAILED(stream.Seek(0, STREAM_SEEK_SET, nullptr)))
        return false;
    bytes.clear();
    char buffer[65536];
    for (;;) {
        ULONG read = 0;
        if (FAILED(stream.Read(buffer, sizeof buffer, &read)))
            return false;
        if (read == 0)
            break;
        bytes.append(buffer, read);
        if (bytes.size() > kMaxPictureFile)
            return false;
    }
    // The stream belongs to the project and is used again, so it is put back at its beginning
    // after a full read.
    stream.Seek(0, STREAM_SEEK_SET, nullptr);
    return true;
}

// The index comes from an optional service; without one the placement is stored under index 0.
int PlacementIndex() {
    const auto& index = GetResourceDialogServices().placementIndex;
    return index ? index() : 0;
}

} // namespace

// The size follows the reference screen but never falls below 250 x 440, and a reference of zero
// or less keeps that minimum. A 2560 x 1440 screen gives 333 x 600; 1920 x 1080 gives 250 x 450,
// which at 144 DPI becomes 375 x 675. The product is taken in 64 bits so that it cannot overflow
// before the division.
SIZE ProjectMetadataPaneSize(int referenceWidth, int referenceHeight, int dpi) {
    int w = 250, h = 440;
    if (referenceWidth >= 1)
        w = std::max(250, int(std::int64_t(referenceWidth) * 250 / 1920));
    if (referenceHeight >= 1)
        h = std::max(440, int(std::int64_t(referenceHeight) * 450 / 1080));
    const int d = dpi > 0 ? dpi : 96;
    return SIZE{wk::MulDiv(w, d, 96), wk::MulDiv(h, d, 96)};
}

// Everything is built in a local object and moved to the result at the very end, so a failure at
// any step leaves the caller's picture as it was.
bool LoadThumbnailPicture(const std::string& path, ThumbnailPicture& out) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    // The limit is checked before the buffer is allocated, since the buffer takes the full file
    // size at once.
    if (ec || size == 0 || size > kMaxPictureFile)
        return false;
    std::ifstream in(path, std::ios::binary);
    std::string bytes(std::size_t(size), '\0');
    if (!in.read(bytes.data(), std::streamsize(size)))
        return false;
    imgkit::Picture picture;
    std::string why;
    if (!imgkit::Decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 0,
                        picture, &why)) {
        QC_LOG_WARNING("Thumbnail picture not decoded: %s", why.c_str());
        return false;
    }
    ThumbnailPicture loaded;
    loaded.picture = ImageOf(picture);
    // ImageOf reports failure as an empty image, not through a return code, so the width is tested
    // here.
    if (loaded.picture.Width() <= 0)
        return false;
    loaded.bytes = std::move(bytes);
    // Only the last extension is removed: "cat.photo.png" gives "cat.photo".
    loaded.fileTitle = std::filesystem::path(path).stem().string();
    out = std::move(loaded);
    return true;
}

// Works from the original file bytes rather than the preview image. The outputs are written only
// after both decoding and encoding have succeeded, and the size reported is that of the decoded
// picture.
bool EncodeThumbnailJpeg(const std::string& bytes, int quality, std::string& jpeg, int& width,
                         int& height) {
    imgkit::Picture picture;
    if (!imgkit::Decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 0,
                        picture))
        return false;
    std::vector<std::uint8_t> out;
    if (!imgkit::EncodeJpeg(picture.bgra.data(), picture.width, picture.height,
                            std::ptrdiff_t(picture.width) * 4, quality, out) ||
        out.empty())
        return false;
    jpeg.assign(reinterpret_cast<const char*>(out.data()), out.size());
    width = picture.width;
    height = picture.height;
    return true;
}

// ---- the page --------------------------------------------------------------------------------

WK_BEGIN_MESSAGE_MAP(CProjectSettingsPane, wk::Wnd)
WK_ON_WM_SIZE()
WK_END_MESSAGE_MAP()

BOOL CProjectSettingsPane::Create(wk::Wnd* parent, const RECT& where) {
    // The order matters from here on: the preview needs its window before a picture is shown, and
    // the editor needs its options, read-only state and button handler before its own Create. The
    // tags go in last, once the layout stands.
    if (!wk::Wnd::CreateEx(0, "CProjectSettingsPane", "", wk::WS_CHILD | wk::WS_VISIBLE, where,
                           parent, IDD_PROJECT_SETTINGS_PAGE))
        return FALSE;
    // 1-2. The thumbnail preview.
    m_Preview.m_bFillBackground = true;
    m_Preview.m_nBackgroundColor = -1;
    m_Preview.m_bAllowEnlarging = true;
    m_Preview.m_bCenter = true;
    if (!m_Preview.Create("CImagePreview", "", wk::WS_CHILD | wk::WS_VISIBLE, RECT{0, 0, 10, 10},
                          this, IDC_PROJECT_PAGE))
        return FALSE;
    ShowProjectThumbnail();
    // 3-4. The editor with its export options.
    m_Editor.m_bShowExportOptions = true;
    m_Editor.m_bReadOnly = m_bReadOnly;
    // The editor's browse button takes the same path as the dialog's import button, so both obey
    // the read-only check in ImportThumbnail.
    m_Editor.m_ThumbnailButton = [this](CMetaTagEditor&) { return ImportThumbnail(); };
    if (!m_Editor.Create(this, RECT{0, 0, 10, 10}, CMetaTagEditor::kGridId))
        return FALSE;
    // 5. The panes.
    CreatePanes();
    // 6. The record.
    if (m_Project)
        m_Editor.SetProjectTags(m_Project->GetMetaTagsBlock());
    return TRUE;
}

// A missing, unreadable or undecodable thumbnail falls through to the placeholder icon, and if
// that cannot be loaded either, to an empty preview. None of these cases stops the page from being
// created.
void CProjectSettingsPane::ShowProjectThumbnail() {
    if (m_Project && m_Project->GetMetaTagsBlock().thumbnailStream) {
        std::string bytes;
        imgkit::Picture picture;
        if (ReadStream(*m_Project->GetMetaTagsBlock().thumbnailStream, bytes) &&
            imgkit::Decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 0,
                           picture)) {
            m_Preview.SetPicture(ImageOf(picture));
            return;
        }
    }
    if (std::unique_ptr<wk::Icon> icon = LoadSvgIcon("SVG_NOTHUMBNAIL_ICON", 100))
        m_Preview.SetPicture(icon->Render(0));
    else
        m_Preview.SetPicture({});
}

void CProjectSettingsPane::CreatePanes() {
    SIZE screen{1920, 1080};
    // Without the service, a 1920 x 1080 screen is assumed.
    if (auto& reference = GetResourceDialogServices().referenceScreen)
        screen = reference();
    m_PaneSize = ProjectMetadataPaneSize(screen.cx, screen.cy, wk::Dpi().x);
    // The computed size is passed in, and what LoadPaneSize returns replaces it. Layout and the
    // dialog's own sizing both use that result.
    m_PaneSize = LoadPaneSize(kLayoutKey, m_PaneSize);
    m_PaneCaptions[0].Create(dlg::Key("MetaInfo.ProjectCaption", "Project metadata"),
                             wk::WS_CHILD | wk::WS_VISIBLE, RECT{0, 0, 10, 10}, this);
    m_PaneCaptions[1].Create(dlg::Key("MetaInfo.ThumbnailCaption", "Thumbnail"),
                             wk::WS_CHILD | wk::WS_VISIBLE, RECT{0, 0, 10, 10}, this);
    Layout();
}

void CProjectSettingsPane::Layout() {
    // Size messages can arrive while the page is still being created, before the editor has a
    // window.
    if (!m_Editor.GetSafeHwnd())
        return;
    RECT client{};
    GetClientRect(&client);
    const int w = std::max<int>(client.right, 100);
    // The metadata pane at the top, the thumbnail below it, each under its caption.
    const int metaBottom =
        std::min<int>(kCaptionHeight + int(m_PaneSize.cy), std::max<int>(client.bottom - 140, 200));
    m_PaneCaptions[0].MoveWindow(RECT{4, 2, w - 4, kCaptionHeight});
    m_Editor.MoveWindow(RECT{0, kCaptionHeight, w, metaBottom});
    m_PaneCaptions[1].MoveWindow(RECT{4, metaBottom + 2, w - 4, metaBottom + kCaptionHeight});
    m_Preview.MoveWindow(RECT{0, metaBottom + kCaptionHeight, w,
                              std::max<int>(metaBottom + kCaptionHeight + 40, client.bottom)});
}

void CProjectSettingsPane::OnSize(UINT, int, int) {
    Layout();
}

// Nothing reaches the project here: the picture is only kept and shown, and OnOK stores it if
// m_bImported is set. A later import replaces an earlier one, while a cancelled or failed one
// keeps it.
bool CProjectSettingsPane::ImportThumbnail() {
    if (m_bReadOnly)
        return false;
    COpenFileDialog dialog({}, {}, wk::OFN_FILEMUSTEXIST | wk::OFN_HIDEREADONLY,
                           ImageFilterText() + "||", this);
    if (dialog.DoModal() != wk::IDOK || dialog.GetPathName().empty())
        return false;
    ThumbnailPicture loaded;
    if (!LoadThumbnailPicture(dialog.GetPathName(), loaded)) {
        ShowDialogError(24036);
        return false;
    }
    m_Thumbnail = std::move(loaded);
    m_Preview.SetPicture(m_Thumbnail.picture);
    RedrawWindow(nullptr, nullptr, wk::RDW_INVALIDATE | wk::RDW_ALLCHILDREN);
    // The file's name fills the thumbnail title only when that is blank, so a title the user typed
    // survives an import.
    if (TrimText(m_Editor.GetTags().thumbnailTitle).empty())
        m_Editor.SetThumbnailTitle(m_Thumbnail.fileTitle);
    m_bImported = true;
    return true;
}

void CProjectSettingsPane::SaveLayout() {
    if (!m_Editor.GetSafeHwnd())
        return;
    SavePaneLayout(kLayoutKey, m_PaneSize, "MetaInfo.ProjectCaption", "MetaInfo.ThumbnailCaption");
}

// ---- the dialog ------------------------------------------------------------------------------

namespace {

wk::DialogTemplate ProjectTemplate() {
    wk::DialogTemplate t;
    t.caption = "Metadata export";
    t.size = SIZE{300, 330};
    // The sizing border lets the user resize the dialog, which is why PlaceChildren positions the
    // controls again on each size change.
    t.style |= wk::WS_THICKFRAME;
    t.items = {
        dlg::Item(IDC_PROJECT_PAGE, wk::kStaticClass, RECT{7, 7, 293, 300}),
        dlg::Button(IDC_PROJECT_IMPORT_THUMBNAIL, "Import thumbnail...", RECT{7, 309, 97, 323}),
        dlg::Button(IDC_PROJECT_EXPORT, "Export...", RECT{102, 309, 152, 323}),
        dlg::Button(wk::IDOK, "OK", RECT{186, 309, 236, 323}, wk::BS_DEFPUSHBUTTON),
        dlg::Button(wk::IDCANCEL, "Cancel", RECT{243, 309, 293, 323}),
    };
    return t;
}

} // namespace

WK_BEGIN_MESSAGE_MAP(CProjectSettingsDlg, wk::Dialog)
WK_ON_BN_CLICKED(IDC_PROJECT_IMPORT_THUMBNAIL, OnImport)
WK_ON_WM_SIZE()
WK_END_MESSAGE_MAP()

CProjectSettingsDlg::CProjectSettingsDlg(wk::Wnd* parent)
    : wk::Dialog(IDD_PROJECT_SETTINGS, parent) {
    // The template is described in code, so it has to be registered under its ID before the dialog
    // is run.
    dlg::EnsureTemplate(IDD_PROJECT_SETTINGS, ProjectTemplate);
}

std::string CProjectSettingsDlg::PlacementKey() const {
    return text::Format("CProjectSettingsDlg_%i", PlacementIndex());
}

BOOL CProjectSettingsDlg::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    dlg::Enable(*this, IDC_PROJECT_IMPORT_THUMBNAIL, !m_Page.m_bReadOnly);
    if (wk::Wnd* w = GetDlgItem(IDC_PROJECT_EXPORT))
        w->ShowWindow(wk::SW_HIDE);
    if (wk::Wnd* w = GetDlgItem(wk::IDCANCEL))
        w->ShowWindow(wk::SW_HIDE);
    RECT r{};
    // The static control only marks where the page goes. Its rectangle is read and converted to
    // client coordinates before it is destroyed, and the page is created in its place.
    if (wk::HWND placeholder = GetDlgItemHwnd(IDC_PROJECT_PAGE)) {
        wk::GetWindowRect(placeholder, &r);
        ScreenToClient(&r);
        wk::DestroyWindow(placeholder);
    }
    m_Page.Create(this, r);
    // The dialog grows to hold the metadata pane and a thumbnail under it.
    RECT client{}, window{};
    GetClientRect(&client);
    GetWindowRect(&window);
    // This size is settled inside the page's Create, so it must not be read earlier.
    const SIZE pane = m_Page.GetMetadataPaneSize();
    const int extraW = std::max(0, int(pane.cx) + 2 * kMargin - int(client.right));
    // With a pane height of 450 and a client height of 500, 450 + 200 + 34 + 16 asks for 700, so
    // the window grows by 200. The difference is added to the outer size, which leaves frame and
    // caption as they are. A dialog that is already large enough is not shrunk.
    const int extraH =
        std::max(0, int(pane.cy) + 200 + kButtonRow + 2 * kMargin - int(client.bottom));
    SetWindowPos(nullptr, window.left, window.top, window.right - window.left + extraW,
                 window.bottom - window.top + extraH, wk::SWP_NOZORDER);
    wk::WindowPlacement placement;
    // A stored placement replaces both the position and the size just worked out; centring applies
    // only when there is none.
    if (wk::LoadWindowPlacement(PlacementKey(), placement)) {
        const RECT& p = placement.normal;
        SetWindowPos(nullptr, p.left, p.top, p.right - p.left, p.bottom - p.top, wk::SWP_NOZORDER);
    } else {
        dlg::CenterOnOwner(*this);
    }
    // Until this is set, OnSize ignores the size messages caused by the resizing above. The
    // children are then placed once, at the final size.
    m_bPlaced = true;
    PlaceChildren();
    return TRUE;
}

void CProjectSettingsDlg::OnSize(UINT, int, int) {
    if (m_bPlaced)
        PlaceChildren();
}

void CProjectSettingsDlg::PlaceChildren() {
    RECT client{};
    GetClientRect(&client);
    // Buttons are 24 high and start 6 below the page: at a client height of 500 the page ends at
    // 466 and the buttons span 472 to 496.
    const int buttonTop = client.bottom - kButtonRow + 6;
    auto place = [&](UINT id, int left, int width) {
        if (wk::Wnd* w = GetDlgItem(id))
            w->MoveWindow(RECT{left, buttonTop, left + width, buttonTop + 24});
    };
    place(IDC_PROJECT_IMPORT_THUMBNAIL, kMargin, 140);
    place(wk::IDOK, client.right - kMargin - 90, 90);
    if (m_Page.GetSafeHwnd())
        m_Page.MoveWindow(
            RECT{kMargin, kMargin, client.right - kMargin, client.bottom - kButtonRow});
}

void CProjectSettingsDlg::OnImport() {
    m_Page.ImportThumbnail();
}

// Needs the live windows, since it reads the window rectangle and the page's editor handle, so
// both closing paths call it before EndDialog.
void CProjectSettingsDlg::Finish() {
    m_Page.SaveLayout();
    RECT r{};
    GetWindowRect(&r);
    wk::WindowPlacement placement;
    placement.normal = r;
    wk::SaveWindowPlacement(PlacementKey(), placement);
}

void CProjectSettingsDlg::OnOK() {
    CMetaTagEditor& editor = m_Page.GetEditor();
    // A blank title, or one of white space only, keeps the dialog open, with neither project nor
    // layout touched yet.
    if (TrimText(editor.GetTags().title).empty()) {
        ShowDialogError(24009);
        return;
    }
    project::CProject* project = m_Page.GetProject().Get();
    // An unmodified record is not copied back, so pressing OK without an edit does not mark the
    // project as changed by this step.
    if (project && editor.IsModified()) {
        // The record still carries the project's own thumbnail and its size.
        project->GetMetaTagsBlock() = editor.GetTags();
        project->SetModified(true);
    }
    // Comes after the record copy because that copy brings the old thumbnail along; the imported
    // one has to be set last. If encoding fails, the tag edits above stay in force and the dialog
    // still closes with OK.
    if (project && m_Page.IsThumbnailImported()) {
        std::string jpeg;
        int width = 0, height = 0;
        if (EncodeThumbnailJpeg(m_Page.GetThumbnail().bytes, kThumbnailJpegQuality, jpeg, width,
                                height))
            project->SetThumbnail(MemoryStream::Create(std::move(jpeg)), width, height);
        else
            QC_LOG_WARNING("The imported thumbnail could not be stored as a JPEG");
    }
    Finish();
    EndDialog(wk::IDOK);
}

void CProjectSettingsDlg::OnCancel() {
    Finish();
    EndDialog(wk::IDCANCEL);
}

bool ShowProjectSettingsDialog(project::CProject* project, bool readOnly, wk::Wnd* parent) {
    if (!project)
        return false;
    // Project and read-only state go in before DoModal, because OnInitDialog creates the page and
    // uses them there. The page holds its own project reference while the dialog runs.
    CThemedDialog<CProjectSettingsDlg> dialog(parent);
    dialog.GetPage().SetProject(project::ProjectRef(project));
    dialog.GetPage().m_bReadOnly = readOnly;
    return dialog.DoModal() == wk::IDOK;
}

void InstallProjectSettingsDialog() {
    // Fetching the ports object also registers it with the project code, so this one call sets up
    // both the ports and their metadata dialog.
    InstallPropertyPagePorts().metadataDialog = [](project::CProject* project, bool readOnly) {
        return ShowProjectSettingsDialog(project, readOnly, wk::AfxGetMainWnd());
    };
}

} // namespace qc::ui
