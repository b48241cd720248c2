/*
 * Runs the settings dialogs of a library resource: renaming, importing a replacement, exporting
 * and, for images, a preview beside a metadata pane. CResourceSettingsDlg holds the import, OK and
 * cancel sequence and calls virtual hooks for what differs by kind; CPaneResourceDlg adds the
 * pane, the layout and the saved placement, and CImageSettingsDlg the picture. They share
 * m_Resource, which an import swaps for a new object and OK edits in place. SetResource has to
 * come before the dialog runs, because initialisation already reads the project and the resource.
 * Both ways of closing go through Stop before EndDialog, while the window still exists to be
 * measured.
 */
#include "ui/resdialogs/ResourceSettingsDlg.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "base/messages/Message.h"
#include "media/export/OutputNames.h"
#include "model/library/ResourceImage.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"
#include "platform/window/core/App.h"
#include "platform/window/core/WindowPlacement.h"
#include "ui/controls/DialogKit.h"
#include "ui/dialogs/FileDialogEx.h"
#include "ui/resdialogs/DialogSupport.h"
#include "ui/scene/SceneAdding.h"

namespace qc::ui {
namespace {

constexpr int kMargin = 8;
constexpr int kButtonRow = 34;

// Only the last extension goes: "a.b.png" gives "a.b".
std::string StemOf(const std::string& name) {
    const std::filesystem::path p(name);
    return p.stem().string();
}

} // namespace

// ---- titles as file names -------------------------------------------------------------------

namespace {

// The stem ends at the first dot and is compared in upper case, so "con.old.txt" is reserved as
// CON. COM1 to COM9 and LPT1 to LPT9 match, while COM0 and COM10 do not.
bool IsReservedDeviceName(const std::string& title) {
    // The names other systems keep for devices, with or without an extension.
    std::string stem = title.substr(0, title.find('.'));
    for (char& c : stem)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    for (const char* n : {"CON", "PRN", "AUX", "NUL"})
        if (stem == n)
            return true;
    return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
           stem[3] >= '1' && stem[3] <= '9';
}

} // namespace

bool IsUsableFileTitle(const std::string& title, const std::string& extension) {
    if (title.empty() || title == "." || title == "..")
        return false;
    // The limit counts bytes, not characters, and includes the extension: with ".png" a title may
    // take 251 bytes.
    if (title.size() + extension.size() > 255)
        return false;
    // The bytes are read as unsigned so that those of 0x80 and above, as in UTF-8 text, do not
    // turn negative and count as control characters.
    for (const unsigned char c : title)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\')
            return false;
    // The characters exported file names refuse make a title refused too (a colon is legal here
    // but breaks the exports on other systems).
    if (exporting::ReplaceInvalidFileNameChars(title) != title)
        return false;
    return !IsReservedDeviceName(title);
}

// A 3840 x 2160 reference gives 500 x 1200 at 96 DPI and 750 x 1800 at 144. Smaller screens keep
// the 250 x 600 minimum, a DPI of zero or less counts as 96, and the 64-bit product keeps large
// widths from overflowing before the division.
SIZE MetadataPaneSize(int referenceWidth, int referenceHeight, int dpi) {
    int w = 250, h = 600;
    if (referenceWidth >= 1)
        w = std::max(250, int(std::int64_t(referenceWidth) * 250 / 1920));
    if (referenceHeight >= 1)
        h = std::max(600, int(std::int64_t(referenceHeight) * 600 / 1080));
    const int d = dpi > 0 ? dpi : 96;
    return SIZE{wk::MulDiv(w, d, 96), wk::MulDiv(h, d, 96)};
}

// One instance for the whole program, made at the first call. Its callbacks start out empty, so
// callers test each one before using it.
ResourceDialogServices& GetResourceDialogServices() {
    static ResourceDialogServices services;
    return services;
}

// ---- the common dialog ----------------------------------------------------------------------

WK_BEGIN_MESSAGE_MAP(CResourceSettingsDlg, wk::Dialog)
WK_ON_BN_CLICKED(IDC_RES_IMPORT, OnImport)
WK_ON_BN_CLICKED(IDC_RES_EXPORT, OnExport)
WK_END_MESSAGE_MAP()

CResourceSettingsDlg::CResourceSettingsDlg(UINT templateId, wk::Wnd* parent)
    : wk::Dialog(templateId, parent) {}

CResourceSettingsDlg::~CResourceSettingsDlg() = default;

void CResourceSettingsDlg::SetResource(ResourceObjectRef resource, project::ProjectRef project) {
    m_Resource = std::move(resource);
    m_Project = std::move(project);
}

std::string CResourceSettingsDlg::DefaultTitle() const {
    return m_Resource ? StemOf(m_Resource->m_strFileName) : std::string();
}

BOOL CResourceSettingsDlg::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    // A project with a password locks the export; the metadata pane turns read-only by the same
    // test.
    const bool locked = m_Project && !m_Project->GetPassword().empty();
    dlg::Enable(*this, IDC_RES_EXPORT, !locked);
    dlg::CenterOnOwner(*this);
    return TRUE;
}

void CResourceSettingsDlg::OnImport() {
    if (!m_Resource)
        return;
    PauseForImport();
    const std::string extension = m_Resource->GetFileExtension(-1);
    const std::string edited = GetEditedTitle();
    // Must be worked out before the import replaces m_Resource. With "logo.png" and the title
    // "logo" the title still is the default, so importing "sky.jpg" changes it to "sky"; a title
    // the user typed, such as "Banner", stays.
    const bool wasDefault =
        edited + extension == m_Resource->m_strFileName || TrimText(edited).empty();
    COpenFileDialog dialog({}, {}, wk::OFN_FILEMUSTEXIST | wk::OFN_HIDEREADONLY,
                           std::string(FileFilter()) + "||", this);
    if (dialog.DoModal() != wk::IDOK)
        return;
    const std::string path = dialog.GetPathName();
    // With the error code, is_regular_file returns false on a failure instead of throwing. A
    // missing library or a path that is no regular file leaves fresh null and ends in the same
    // error message as a failed load.
    std::error_code ec;
    const std::shared_ptr<CResourceLibrary> library = m_Resource->GetLibrary();
    ResourceObjectRef fresh = library && std::filesystem::is_regular_file(path, ec)
                                  ? NewResource(library)
                                  : ResourceObjectRef();
    if (!fresh || !LoadNew(*fresh, path)) {
        QC_LOG_WARNING("Import of a resource failed: %s", path.c_str());
        ShowDialogError(ImportErrorId());
        return;
    }
    // The swap waits until the load has succeeded, so a failed import leaves the old resource in
    // the dialog. It comes before ShowResource and DefaultTitle because both read m_Resource.
    m_Resource = fresh;
    ShowResource();
    if (wasDefault)
        ShowTitle(DefaultTitle(), true);
    m_bModified = true;
    m_bReplaced = true;
}

void CResourceSettingsDlg::OnExport() {
    // Repeats the password test of OnInitDialog, so the command does nothing even if it arrives
    // while the button is disabled.
    if (!m_Resource || (m_Project && !m_Project->GetPassword().empty()))
        return;
    if (auto& exporter = GetResourceDialogServices().exportResource)
        exporter(m_Resource.Get());
}

// A refused title shows its message and returns before anything is changed, leaving the dialog
// open. Any accepted OK sets m_bModified, even when the title stayed the same.
void CResourceSettingsDlg::OnOK() {
    const std::string title = TrimText(GetEditedTitle());
    if (title.empty()) {
        ShowDialogError(24009);
        return;
    }
    if (!IsUsableFileTitle(title, m_Resource ? m_Resource->GetFileExtension(-1) : std::string())) {
        ShowDialogError(24033);
        return;
    }
    if (m_Resource) {
        // The name is set before the refresh hook runs, so the hook sees the new one. The hook in
        // turn must run before Stop, which destroys the metadata editor it reads from.
        m_Resource->m_strFileName = title + m_Resource->GetFileExtension(-1);
        RefreshResourceOnOK();
    }
    m_bModified = true;
    Stop();
    EndDialog(wk::IDOK);
}

// Stop runs here too, so a cancelled pane dialog still saves its layout and placement.
void CResourceSettingsDlg::OnCancel() {
    Stop();
    EndDialog(wk::IDCANCEL);
}

// ---- with the metadata pane -------------------------------------------------------------------

std::string CPaneResourceDlg::PlacementKey() const {
    const auto& index = GetResourceDialogServices().placementIndex;
    return text::Format(PlacementFormat(), index ? index() : 0);
}

BOOL CPaneResourceDlg::OnInitDialog() {
    CResourceSettingsDlg::OnInitDialog();
    // A dialog with an empty layout key gets no pane, and m_bPlaced stays false, so OnSize leaves
    // its controls alone.
    if (!*LayoutKey())
        return TRUE;
    SIZE screen{1920, 1080};
    if (auto& reference = GetResourceDialogServices().referenceScreen)
        screen = reference();
    m_PaneSize = MetadataPaneSize(screen.cx, screen.cy, wk::Dpi().x);
    // A saved layout gives the pane's size back.
    m_PaneSize = LoadPaneSize(LayoutKey(), m_PaneSize);
    RECT client{};
    GetClientRect(&client);
    // The dialog grows to hold the pane beside the view.
    RECT window{};
    GetWindowRect(&window);
    // The pane may use half the client width before the dialog has to grow. With a client of 600 x
    // 400, a pane of 500 x 600 adds 500 + 16 - 300 = 216 to the width and 600 + 34 + 16 - 400 =
    // 250 to the height. A negative result becomes 0, so the dialog never shrinks here.
    const int extraW = std::max(0, m_PaneSize.cx + 2 * kMargin - (client.right / 2));
    const int extraH = std::max(0, m_PaneSize.cy + kButtonRow + 2 * kMargin - client.bottom);
    SetWindowPos(nullptr, window.left, window.top, window.right - window.left + extraW,
                 window.bottom - window.top + extraH, wk::SWP_NOZORDER);
    // Read again because the pane is placed from the right edge of the enlarged client area.
    GetClientRect(&client);
    const RECT pane{client.right - kMargin - m_PaneSize.cx, kMargin, client.right - kMargin,
                    kMargin + m_PaneSize.cy};
    m_MetaTags.m_bReadOnly = m_Project && !m_Project->GetPassword().empty();
    m_MetaTags.m_dTimeCodeRate = m_Project ? m_Project->GetFrameRate() : 0.0;
    m_MetaTags.Create(this, pane, kMetadataPaneId);
    m_MetaTags.Fill(m_Resource.Get(), true);
    // The placement of the last run comes back.
    wk::WindowPlacement placement;
    if (wk::LoadWindowPlacement(PlacementKey(), placement)) {
        const RECT& r = placement.normal;
        SetWindowPos(nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, wk::SWP_NOZORDER);
    }
    // Set only now, so that size messages from the two SetWindowPos calls above do not lay out a
    // half-built dialog. The explicit PlaceChildren then does it once for the final size.
    m_bPlaced = true;
    PlaceChildren();
    return TRUE;
}

WK_BEGIN_MESSAGE_MAP(CPaneResourceDlg, CResourceSettingsDlg)
WK_ON_WM_SIZE()
WK_END_MESSAGE_MAP()

void CPaneResourceDlg::OnSize(UINT, int, int) {
    if (m_bPlaced)
        PlaceChildren();
}

// Runs at initialisation and on each later resize, and works only from the current client size and
// m_PaneSize, so it can be repeated freely. Derived dialogs call it again once they have created
// their own view.
void CPaneResourceDlg::PlaceChildren() {
    RECT client{};
    GetClientRect(&client);
    // In a client 400 high the buttons run from 372 to 396, which leaves 4 below them.
    const int buttonTop = client.bottom - kButtonRow + 6;
    // An id the template does not contain is skipped.
    auto place = [&](UINT id, int left, int width) {
        if (wk::Wnd* w = GetDlgItem(id))
            w->MoveWindow(RECT{left, buttonTop, left + width, buttonTop + 24});
    };
    place(IDC_RES_IMPORT, kMargin, 90);
    place(IDC_RES_EXPORT, kMargin + 96, 90);
    place(wk::IDOK, client.right - kMargin - 186, 90);
    place(wk::IDCANCEL, client.right - kMargin - 90, 90);
    const int paneLeft = client.right - kMargin - m_PaneSize.cx;
    // The pane is missing before Create and after Stop. Its bottom is capped at the button row: in
    // a client 400 high a pane of 600 ends at 366 instead of 608.
    if (m_MetaTags.GetSafeHwnd())
        m_MetaTags.MoveWindow(
            RECT{paneLeft, kMargin, client.right - kMargin,
                 std::min(int(client.bottom) - kButtonRow, kMargin + int(m_PaneSize.cy))});
    // With a client 600 wide and a pane of 250 the pane starts at 342 and the content spans 8 to
    // 334.
    LayoutContent(RECT{kMargin, kMargin, paneLeft - kMargin, client.bottom - kButtonRow});
}

void CPaneResourceDlg::ShowTitle(const std::string& title, bool) {
    m_MetaTags.SetTitle(title);
}

// OnOK calls this only with a resource set, so m_Resource is not tested here. The media info is
// written after the stream refresh, and only if the user changed it in the editor.
void CPaneResourceDlg::RefreshResourceOnOK() {
    RefreshStream();
    if (m_MetaTags.IsChanged() && m_MetaTags.GetMediaInfo())
        m_Resource->SetMediaInfo(*m_MetaTags.GetMediaInfo());
}

void CPaneResourceDlg::Stop() {
    CResourceSettingsDlg::Stop();
    // Needs a live window, since the placement is taken from its current rectangle. That rectangle
    // is stored as the normal one, which OnInitDialog reads back.
    if (!*LayoutKey() || !GetSafeHwnd())
        return;
    SavePaneLayout(LayoutKey(), m_PaneSize, "MetaInfo.Caption");
    RECT r{};
    GetWindowRect(&r);
    wk::WindowPlacement placement;
    placement.normal = r;
    wk::SaveWindowPlacement(PlacementKey(), placement);
    if (m_MetaTags.GetSafeHwnd())
        m_MetaTags.DestroyWindow();
}

// ---- the image dialog -----------------------------------------------------------------------

namespace {

// These rectangles are only starting positions, as PlaceChildren moves the buttons and the
// preview. The thick frame makes the dialog resizable.
wk::DialogTemplate ImageTemplate() {
    wk::DialogTemplate t;
    t.caption = "Image settings";
    t.size = SIZE{400, 260};
    t.style |= wk::WS_THICKFRAME;
    t.items = {
        dlg::Item(IDC_RES_PREVIEW, wk::kStaticClass, RECT{7, 7, 240, 230}),
        dlg::Button(IDC_RES_IMPORT, "Import...", RECT{7, 239, 57, 253}),
        dlg::Button(IDC_RES_EXPORT, "Export...", RECT{62, 239, 112, 253}),
        dlg::Button(wk::IDOK, "OK", RECT{286, 239, 336, 253}, wk::BS_DEFPUSHBUTTON),
        dlg::Button(wk::IDCANCEL, "Cancel", RECT{343, 239, 393, 253}),
    };
    return t;
}

// Accepts 32-bit pictures only and returns an empty image for anything else, for an empty size or
// when no bits are available. Rows are copied one at a time because the source stride may exceed
// the pixel data: a width of 100 copies 400 bytes whatever the stride.
gfx::Image PictureOf(CBufferedImage& image) {
    gfx::Image out;
    if (image.Width() <= 0 || image.Height() <= 0 || image.BitsPerPixel() != 32 ||
        !out.Create(image.Width(), image.Height()))
        return {};
    const std::uint8_t* bits = image.GetBits();
    if (!bits)
        return {};
    for (int y = 0; y < image.Height(); ++y)
        std::copy_n(bits + std::size_t(y) * std::size_t(image.Stride()),
                    std::size_t(image.Width()) * 4, out.Row(y));
    return out;
}

} // namespace

CImageSettingsDlg::CImageSettingsDlg(wk::Wnd* parent)
    : CPaneResourceDlg(IDD_IMAGE_SETTINGS, parent) {
    dlg::EnsureTemplate(IDD_IMAGE_SETTINGS, ImageTemplate);
}

BOOL CImageSettingsDlg::OnInitDialog() {
    CPaneResourceDlg::OnInitDialog();
    // The static control only marks the spot: its rectangle is taken before it is destroyed,
    // converted from screen to client coordinates, and the preview takes over its id.
    if (wk::HWND placeholder = GetDlgItemHwnd(IDC_RES_PREVIEW)) {
        RECT r{};
        wk::GetWindowRect(placeholder, &r);
        ScreenToClient(&r);
        wk::DestroyWindow(placeholder);
        m_Preview.Create("CImagePreview", "", wk::WS_CHILD | wk::WS_VISIBLE, r, this,
                         IDC_RES_PREVIEW);
    }
    // The base class has already laid out the dialog, but before the preview existed, so
    // LayoutContent skipped it then.
    PlaceChildren();
    ShowResource();
    return TRUE;
}

void CImageSettingsDlg::LayoutContent(const RECT& area) {
    if (m_Preview.GetSafeHwnd())
        m_Preview.MoveWindow(area);
}

const char* CImageSettingsDlg::FileFilter() const {
    return ImageFilterText().c_str();
}

ResourceObjectRef CImageSettingsDlg::NewResource(const std::shared_ptr<CResourceLibrary>& library) {
    return ResourceObjectRef::Adopt(new CResourceImage(library));
}

bool CImageSettingsDlg::LoadNew(CResourceObject& resource, const std::string& path) {
    return resource.LoadFromFile(path);
}

void CImageSettingsDlg::ShowResource() {
    // The cast gives null for no resource and for another kind. Clearing the preview then keeps an
    // earlier picture from staying on view.
    auto* image = dynamic_cast<CResourceImage*>(m_Resource.Get());
    if (!image || !image->m_MediaStream) {
        m_Preview.SetPicture({});
        return;
    }
    int format = 0, transparent = 0;
    std::unique_ptr<CBufferedImage> decoded(CResourceImage::LoadRawImage(
        *image, image->m_MediaStream.get(), nullptr, true, &format, &transparent));
    // Set before the picture is handed over, so the preview has the blend mode that belongs to it.
    // A failed decode shows an empty picture.
    m_Preview.m_bBlend = transparent != 0;
    m_Preview.SetPicture(decoded ? PictureOf(*decoded) : gfx::Image());
}

void CImageSettingsDlg::RefreshStream() {
    if (auto* image = dynamic_cast<CResourceImage*>(m_Resource.Get()))
        image->AssignImageStream(true);
}

} // namespace qc::ui
