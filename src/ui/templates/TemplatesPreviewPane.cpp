// The templates preview pane and its quick-access toolbar.
#include "ui/templates/TemplatesPreviewPane.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "base/appbase/ApplicationBase.h"
#include "base/appparams/AppParameters.h"
#include "base/langstrings/LanguageManager.h"
#include "platform/imagekit/ImageKit.h"
#include "platform/win/Log.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/core/DialogBuilder.h"
#include "platform/window/core/Menu.h"
#include "platform/window/core/PaintCanvas.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/params/AppParams.h"
#include "ui/automation/JsonWriter.h"
#include "ui/commandbars/WindowState.h"
#include "ui/icons/IconLoader.h"
#include "ui/icons/ProgramImages.h"
#include "ui/templates/TemplateRows.h"
#include "ui/templates/TemplatesPane.h"

namespace qc::ui {
namespace {

using catalogue::TemplateRef;
using settings::structQuickAccessItem;

constexpr UINT kGalleryId = 100;
// TrackPopupMenu hands these two back as its return value in ShowQuickAccessMenu, because the menu
// is shown with TPM_RETURNCMD. WindowProc therefore has no case for them.
constexpr UINT kFromGallery = 24616, kFromFile = 24626;
// The stock icons offered for a button, in the gallery's order.
std::vector<std::int32_t> StockIconIds() {
    // The gallery shows ids in exactly this order. The 17 listed here, 39 from the first loop and
    // 15 from the second make 71 tiles.
    std::vector<std::int32_t> ids = {1200, 1201, 1202, 1203, 1204, 1205, 1206, 1006, 1000,
                                     1002, 1003, 1004, 1007, 1008, 1005, 1009, 1001};
    for (int i = 0; i <= 38; ++i)
        ids.push_back(i);
    for (int i = 50; i <= 64; ++i)
        ids.push_back(i);
    return ids;
}

// A picture at size x size (nearest pixels); the picture itself when it has that size.
gfx::Image SquareIcon(const gfx::Image& picture, int size) {
    // A null picture leaves here too, so the sampling below works on real pixels. Shrinking 32 to
    // 16 reads source column 5 * 32 / 16 = 10 for target column 5.
    if (picture.IsNull() || (picture.Width() == size && picture.Height() == size))
        return picture;
    gfx::Image scaled;
    // An image that cannot be created comes back null, and the callers test IsNull before drawing.
    if (!scaled.Create(size, size))
        return {};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            scaled.SetPixel(
                x, y, picture.GetPixel(x * picture.Width() / size, y * picture.Height() / size));
    return scaled;
}

// Returns a reference to one static slot, so the getter, the setter and the pane's destructor all
// work on the same pointer. The slot does not own the pane.
CTemplatesPreviewPane*& EditorPane() {
    static CTemplatesPreviewPane* pane = nullptr;
    return pane;
}

std::string Lang(const char* key, const char* fallback) {
    return base::CLanguageManager::Instance().GetStringByKey(key, fallback);
}

std::string LayoutName() {
    auto* app = base::CApplicationBase::GetInstance();
    char name[64];
    // The current language is part of the name, so each language keeps its own bar layout. Without
    // an application object the name is "TemplatesPreviewPane_0". OnInitDialog loads under this
    // name and Done saves under it.
    std::snprintf(name, sizeof name, "TemplatesPreviewPane_%i",
                  app ? app->GetCurrentLanguage() : 0);
    return name;
}

void RegisterPaneTemplate() {
    static std::once_flag once;
    // Every pane's constructor comes through here, but the template is registered once per
    // process, however many panes are made.
    std::call_once(once, [] {
        wk::DialogTemplate t;
        t.id = kTemplatesPreviewTemplate;
        t.size = SIZE{310, 177};
        t.style = wk::WS_CHILD | wk::WS_CLIPCHILDREN;
        wk::RegisterDialogTemplate(t);
    });
}

// Accepts both letter cases, although EncodeHex writes upper case. The -1 for any other character
// is what makes DecodeQuickAccessIcon reject the whole string.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Icons added from pictures get ids above the stock ones.
std::int32_t NextPictureIconId() {
    // The counter belongs to the process and starts again at 100000 in each run. The first caller
    // gets 100000 itself, the next 100001.
    static std::int32_t next = 100000;
    return next++;
}

} // namespace

CTemplatesPreviewPane* GetEditorPreviewPane() {
    return EditorPane();
}
// Stores the pointer without taking ownership. The pane's destructor empties the slot again if it
// still points to that pane.
void SetEditorPreviewPane(CTemplatesPreviewPane* pane) {
    EditorPane() = pane;
}

std::string EncodeHex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Reading each byte as unsigned keeps values from 0x80 up from turning into negative indexes.
    // A byte 0xAF gives b >> 4 = 10 and b & 15 = 15, written as "AF".
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Turns the hex text stored in an entry back into an image. Any failure on the way gives a null
// image, which IconOf takes as a sign to try the next source and ChangeQuickAccessIconFromFile as
// a file to refuse.
gfx::Image DecodeQuickAccessIcon(const std::string& hex) {
    // Two digits make one byte, so an odd length cannot be valid. The size limit applies to the
    // decoded bytes and is checked before anything is allocated.
    if (hex.empty() || hex.size() % 2 || hex.size() / 2 > kMaxQuickAccessIconBytes)
        return {};
    std::string bytes(hex.size() / 2, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int hi = HexValue(hex[2 * i]), lo = HexValue(hex[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return {};
        // The high digit moves up four bits and the low one fills the gap: "4D" gives 4 * 16 + 13
        // = 77.
        bytes[i] = char(hi << 4 | lo);
    }
    imgkit::Picture picture;
    // A button icon: small pictures only.
    if (!imgkit::Decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 0,
                        picture, nullptr, std::int64_t(4096) * 4096))
        return {};
    gfx::Image image;
    if (!image.Create(picture.width, picture.height))
        return {};
    // Copies row by row, since the target row address comes from Row(y) while the source rows lie
    // packed at width * 4 bytes. The offset is computed as size_t so that a large picture does not
    // overflow int.
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(image.Row(y), &picture.bgra[std::size_t(y) * picture.width * 4],
                    std::size_t(picture.width) * 4);
    return image;
}

// ======================================================================= toolbar

int CQuickAccessBar::PreferredHeight() const {
    // The extra 8 units at 96 dpi leave room around the icon for the 2 pixel margins that
    // LayoutButtons keeps above and below each button. A 24 pixel icon gives a bar 32 pixels high.
    return m_IconSize + wk::MulDiv(8, wk::Dpi().y, 96);
}

// Sets each button's rectangle from left to right. HitButton and Paint both read these rectangles,
// so this has to run again whenever the buttons, the icon size or the bar's height change.
void CQuickAccessBar::LayoutButtons() {
    if (!GetSafeHwnd())
        return;
    RECT client{};
    GetClientRect(&client);
    int x = 2;
    const int pad = wk::MulDiv(4, wk::Dpi().x, 96);
    for (Button& b : m_Buttons) {
        int width = m_IconSize + 2 * pad;
        // Captions get room from an icon size of 24 pixels up, estimated at 9 pixels per byte of
        // text and capped at 160. At 96 dpi, a 24 pixel icon with a 5 character caption gives 24 +
        // 16 + 45 = 85, while 14 characters would need 166 and get 160. The comparison uses the
        // scaled size, so a 16 unit icon at 144 dpi also qualifies.
        if (!b.caption.empty() && m_IconSize >= 24)
            width = std::max(
                width, int(std::min<long>(160, m_IconSize + 4 * pad + 9 * long(b.caption.size()))));
        b.rect = RECT{x, 2, x + width, client.bottom - 2};
        x += width + 2;
    }
    Invalidate(TRUE);
}

// Works on the rectangles left by the last LayoutButtons. A point in the 2 pixel gap between
// buttons, or past the last one, gives -1.
int CQuickAccessBar::HitButton(POINT p) const {
    for (std::size_t i = 0; i < m_Buttons.size(); ++i)
        if (PtInRect(&m_Buttons[i].rect, p))
            return int(i);
    return -1;
}

void CQuickAccessBar::Paint() {
    wk::PaintCanvas dc(this);
    RECT client{};
    GetClientRect(&client);
    // WM_ERASEBKGND does nothing for this window, so the whole client area has to be filled here
    // before the buttons are drawn.
    dc.FillSolidRect(client, RGB(0x33, 0x33, 0x33));
    dc.SetBkMode(gfx::TRANSPARENT);
    dc.SelectFont(GetFont());
    dc.SetTextColor(RGB(0xE6, 0xE6, 0xE6));
    const int pad = wk::MulDiv(4, wk::Dpi().x, 96);
    for (const Button& b : m_Buttons) {
        dc.FillSolidRect(b.rect, RGB(0x44, 0x44, 0x44));
        const int top = b.rect.top + (b.rect.Height() - m_IconSize) / 2;
        RECT icon{b.rect.left + pad, top, b.rect.left + pad + m_IconSize, top + m_IconSize};
        if (!b.icon.IsNull()) {
            // The stored image may have another size, either because it came from a picture file
            // or because ToggleLargeIcons changed m_IconSize without loading the icons again. It
            // is brought to the current size at each paint.
            const gfx::Image scaled = SquareIcon(b.icon, m_IconSize);
            if (!scaled.IsNull())
                dc.DrawImage(icon.left, icon.top, scaled, nullptr, true);
        } else {
            dc.FillSolidRect(icon, RGB(0x2E, 0x7D, 0xD2));
        }
        RECT text{icon.right + pad, b.rect.top, b.rect.right - pad, b.rect.bottom};
        // A button without caption room is just the icon plus two pads, which puts text.left at
        // the button's right edge and text.right one pad before it. The test then skips the text.
        if (text.right > text.left)
            dc.DrawText(b.caption, text,
                        gfx::DT_LEFT | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_END_ELLIPSIS |
                            gfx::DT_NOPREFIX);
    }
}

LRESULT CQuickAccessBar::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    // Taken from l for every message, but the point means something only in the mouse cases below.
    const POINT p{wk::GET_X_LPARAM(l), wk::GET_Y_LPARAM(l)};
    switch (msg) {
    case wk::WM_PAINT:
        Paint();
        return 0;
    case wk::WM_ERASEBKGND:
        // Reports the background as erased, which avoids flicker because Paint covers the full
        // client area anyway.
        return 1;
    case wk::WM_SIZE:
        LayoutButtons();
        return 0;
    case wk::WM_LBUTTONUP:
        // A click between buttons gives -1 and does nothing. After a hit the parent is told with l
        // = 0, the value the pane's WindowProc checks before it refreshes the main command bars.
        if (const int i = HitButton(p); i >= 0) {
            m_Pane.OnQuickAccessButton(m_Buttons[std::size_t(i)].tag);
            // The bar's command ran: its owner brings the program's command states up to date.
            if (GetParent())
                GetParent()->SendMessage(kQuickAccessBarUpdated, 0, 0);
        }
        return 0;
    case wk::WM_RBUTTONUP: {
        const int i = HitButton(p);
        POINT screen = p;
        ClientToScreen(&screen);
        // Tag 0 stands for a click beside the buttons, and BuildQuickAccessMenu then leaves out
        // the commands for a single entry. The point goes over in screen coordinates because
        // TrackPopupMenu expects them.
        m_Pane.ShowQuickAccessMenu(i >= 0 ? m_Buttons[std::size_t(i)].tag : 0, screen);
        return 0;
    }
    default:
        return Wnd::WindowProc(msg, w, l);
    }
}

// ======================================================================= pane

CTemplatesPreviewPane::CTemplatesPreviewPane() : wk::Dialog(kTemplatesPreviewTemplate) {
    // The base class has so far received only the template's id. The template itself must be
    // registered before CreatePane creates the window from that id.
    RegisterPaneTemplate();
}

CTemplatesPreviewPane::~CTemplatesPreviewPane() {
    // Clears the shared pointers only where they still refer to this pane or its gallery, so a
    // pane registered later keeps its place.
    if (EditorPane() == this)
        EditorPane() = nullptr;
    if (GetEditorTemplateGallery() == &m_Gallery)
        SetEditorTemplateGallery(nullptr);
    // Covers a pane destroyed without a call to Done: the workers must stop before the m_Gallery
    // member they belong to is destroyed.
    if (!m_bDone)
        m_Gallery.Workers().StopWorkers();
}

BOOL CTemplatesPreviewPane::CreatePane(wk::Wnd* parent) {
    return Create(kTemplatesPreviewTemplate, parent);
}

SIZE CTemplatesPreviewPane::GetToolbarIconSize() const {
    // The setting picks 24 or 16 units at 96 dpi. At 144 dpi these become 36 and 24 pixels.
    const int side = settings::GetAppParams().LargeSizeQAToolbar ? 24 : 16;
    return SIZE{wk::MulDiv(side, wk::Dpi().x, 96), wk::MulDiv(side, wk::Dpi().y, 96)};
}

BOOL CTemplatesPreviewPane::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    RECT client{};
    GetClientRect(&client);
    // Mode, owner and lookup are handed to the gallery before it is created and initialized, so
    // they are in place when CreateGallery and Initialize run.
    m_Gallery.m_nMode = m_nGalleryMode;
    m_Gallery.m_pOwnerPane = m_pOwnerPane;
    m_Gallery.m_EditorPaneLookup = m_EditorPaneLookup;
    m_Gallery.CreateGallery(this, client, kGalleryId);
    m_Gallery.SetFont(GetFont());
    m_Gallery.Initialize();
    // Only a pane in mode 0 publishes its gallery as the editor's. The destructor takes it back.
    if (m_nGalleryMode == 0)
        SetEditorTemplateGallery(&m_Gallery);
    // The first content comes from the editor's templates pane if there is one by now. Both the
    // lookup function and its result may be missing, and the gallery then gets no list here.
    if (m_nGalleryMode == 0 && m_EditorPaneLookup)
        if (CTemplatesPane* pane = m_EditorPaneLookup())
            m_Gallery.FillList(pane->BuildGalleryItems(false), 0, false);
    // The command bars hold the toolbar's layout.
    QC_LOG_INFO("Init CTemplatesPreviewPane ToolTip context (%p): start",
                static_cast<void*>(&m_Bars));
    QC_LOG_INFO("Init CTemplatesPreviewPane ToolTip context: done");
    // This entry has to exist before RebuildQuickAccessBar, which mirrors the buttons into the
    // command bar at index 0, and before the saved state is loaded.
    if (wk::CommandBar* bar =
            m_Bars.Add(kQuickAccessBar, Lang("QAToolbar.QuickAccessBar", "Quick access"))) {
        (void)bar;
    }
    m_Bar.CreateEx(0, "QcQuickAccessBar", "", wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_CLIPSIBLINGS,
                   RECT{0, 0, client.right, 32}, this, kQuickAccessBar);
    m_Bar.SetFont(GetFont());
    // Must be set before the rebuild, because the button icons are requested at this size.
    m_Bar.m_IconSize = GetToolbarIconSize().cx;
    // No layout is asked for here, since LayoutChildren places the buttons at the end of this
    // method.
    RebuildQuickAccessBar(false);
    LoadCommandBarsState(&m_Bars, LayoutName().c_str(), TRUE);
    RefreshQuickAccessIcons();
    // Opens the gate in LayoutChildren. Size messages that arrive earlier, while the children are
    // still being made, are ignored there.
    m_bInitialized = true;
    LayoutChildren();
    return TRUE;
}

void CTemplatesPreviewPane::LayoutChildren() {
    if (!m_bInitialized || !GetSafeHwnd())
        return;
    RECT client{};
    GetClientRect(&client);
    if (client.IsEmpty())
        return;
    const wk::CommandBar* bar = m_Bars.GetCount() > 0 ? m_Bars.GetAt(0) : nullptr;
    // With no command bar to ask, the toolbar counts as shown. A hidden one gets height 0, so the
    // gallery takes the whole client area.
    const bool barShown = !bar || bar->IsVisible();
    const int h = barShown ? m_Bar.PreferredHeight() : 0;
    m_Bar.MoveWindow(0, 0, client.right, h, TRUE);
    m_Bar.ShowWindow(barShown ? wk::SW_SHOW : wk::SW_HIDE);
    m_Bar.LayoutButtons();
    // The gallery keeps a height of at least 1 even when the pane is lower than the toolbar.
    m_Gallery.MoveWindow(0, h, client.right, std::max<LONG>(1, client.bottom - h), TRUE);
}

// Ends the pane's work once; later calls return at the flag. The same flag tells the destructor
// that the workers have already been stopped. The bar layout is saved under the name OnInitDialog
// loaded it from.
void CTemplatesPreviewPane::Done() {
    if (m_bDone)
        return;
    m_bDone = true;
    m_Gallery.StopAnimation();
    m_Gallery.Workers().StopWorkers();
    SaveCommandBarsState(&m_Bars, LayoutName().c_str());
}

void CTemplatesPreviewPane::ToggleLargeIcons() {
    auto& p = settings::GetAppParams();
    p.LargeSizeQAToolbar = p.LargeSizeQAToolbar ? 0 : 1;
    base::SaveAppSetting(nullptr, &p.LargeSizeQAToolbar, sizeof p.LargeSizeQAToolbar);
    // Read only after the setting has changed, because GetToolbarIconSize derives the size from
    // it. The button images are kept, and Paint rescales them.
    m_Bar.m_IconSize = GetToolbarIconSize().cx;
    LayoutChildren();
}

// Mode 3 looks nodes up in the owner pane's own templates, the other modes in the catalogue held
// by the settings. Either may be missing, so callers must expect null.
catalogue::CEffectTemplate* CTemplatesPreviewPane::Catalogue() const {
    if (m_nGalleryMode == 3) {
        CTemplatesPane* pane = m_Gallery.GetOwnerPane();
        return pane && pane->GetTemplates() ? pane->GetTemplates().Get() : nullptr;
    }
    return settings::GetAppSettingsPointer() ? settings::GetAppSettings().m_TemplateCatalogue.Get()
                                             : nullptr;
}

// The list that user commands change: the pane's own user list if it was given one, otherwise the
// list in the settings.
std::vector<structQuickAccessItem>& CTemplatesPreviewPane::EditableList() {
    static std::vector<structQuickAccessItem> none;
    if (m_pUserQuickAccess)
        return *m_pUserQuickAccess;
    if (!settings::GetAppSettingsPointer()) {
        none.clear();
        return none;
    }
    return settings::GetAppSettings().m_QuickAccessTemplates;
}

structQuickAccessItem* CTemplatesPreviewPane::FindEntry(std::int32_t tag) {
    if (!settings::GetAppSettingsPointer())
        return nullptr;
    auto& settings = settings::GetAppSettings();
    // Built-in entries are searched first, so an id found in both lists resolves to the built-in
    // one.
    if (m_pFixedQuickAccess)
        if (structQuickAccessItem* e = settings.FindQuickAccessItem(m_pFixedQuickAccess, tag))
            return e;
    return settings.FindQuickAccessItem(&EditableList(), tag);
}

bool CTemplatesPreviewPane::IsBuiltInEntry(std::int32_t tag) const {
    return m_pFixedQuickAccess &&
           std::any_of(m_pFixedQuickAccess->begin(), m_pFixedQuickAccess->end(),
                       [&](const structQuickAccessItem& e) { return e.id == tag; });
}

bool CTemplatesPreviewPane::SaveEditableList() {
    if (!settings::GetAppSettingsPointer())
        return false;
    auto& settings = settings::GetAppSettings();
    // The pane's own user list goes to a separate file in the user template folder, while the
    // general list is saved by the settings themselves. The test matches the one in EditableList,
    // so the list just edited is the one written.
    if (m_pUserQuickAccess)
        return settings.SaveQuickAccessTemplates(
            m_pUserQuickAccess, settings.GetUserTemplateFolder() + "telemetryqa.xml");
    return settings.SaveQuickAccess();
}

// Tries three sources in order: the picture stored in the entry as hex, the stock icon with the
// entry's id, and the pinned icon. A stored picture that does not decode falls through to the next
// source.
gfx::Image CTemplatesPreviewPane::IconOf(structQuickAccessItem& entry) {
    if (!entry.icon.empty()) {
        gfx::Image picture = DecodeQuickAccessIcon(entry.icon);
        // An entry with a picture but no icon id gets one the first time its picture decodes. This
        // changes the entry in memory; nothing is saved here.
        if (!picture.IsNull() && entry.iconId == -1)
            entry.iconId = NextPictureIconId();
        if (!picture.IsNull())
            return picture;
    }
    const wk::Icon* icon =
        entry.iconId >= 0
            ? wk::ImageManager::Global().GetNearestImage(UINT(entry.iconId), m_Bar.m_IconSize)
            : nullptr;
    if (icon)
        return icon->Render(0);
    // Without a picture of its own: the pinned entry's picture.
    std::unique_ptr<wk::Icon> pinned = LoadSvgIcon("QA_PINNED", m_Bar.m_IconSize);
    // If the pinned icon cannot be loaded either, the image is null and the bar paints a plain
    // blue square.
    return pinned ? pinned->Render(0) : gfx::Image();
}

// Builds the button row anew from the lists, then copies it to the bar's window text and to the
// command bar. Call it after entries are added, removed or reordered; for changed icons alone,
// RefreshQuickAccessIcons is enough.
void CTemplatesPreviewPane::RebuildQuickAccessBar(bool redraw) {
    catalogue::CEffectTemplate* root = Catalogue();
    std::vector<CQuickAccessBar::Button> buttons;
    auto addList = [&](std::vector<structQuickAccessItem>* list) {
        if (!list)
            return;
        for (structQuickAccessItem& e : *list) {
            // An entry whose node is not in the current catalogue gets no button, but it stays in
            // its list and returns when the node can be found again.
            TemplateRef node = root ? root->FindTemplate(e.node) : TemplateRef();
            if (!node)
                continue;
            CQuickAccessBar::Button b;
            b.tag = e.id;
            b.caption = node->GetLocalizedName(false);
            b.icon = IconOf(e);
            buttons.push_back(std::move(b));
        }
    };
    // Mode 3 shows the built-in entries followed by the user's and has no Home button. The other
    // modes start with Home and then show one list: the fixed one if given, else the editable one.
    if (m_nGalleryMode == 3) {
        addList(m_pFixedQuickAccess);
        addList(m_pUserQuickAccess);
    } else {
        CQuickAccessBar::Button home;
        home.tag = kQuickAccessHome;
        home.caption = Lang("QAToolbar.Home", "Home");
        if (const wk::Icon* icon =
                wk::ImageManager::Global().GetNearestImage(1006, m_Bar.m_IconSize))
            home.icon = icon->Render(0);
        else if (std::unique_ptr<wk::Icon> svg = LoadSvgIcon("QA_HOME", m_Bar.m_IconSize))
            home.icon = svg->Render(0);
        buttons.push_back(std::move(home));
        addList(m_pFixedQuickAccess ? m_pFixedQuickAccess : &EditableList());
    }
    m_Bar.m_Buttons = std::move(buttons);
    // The window's text names the buttons in order (what the window tree shows of the bar).
    std::string names;
    for (const CQuickAccessBar::Button& b : m_Bar.m_Buttons)
        names += (names.empty() ? "" : "|") + b.caption;
    if (m_Bar.GetSafeHwnd())
        m_Bar.SetWindowText(names);
    // The command bar mirrors the buttons (its state is what is kept per language).
    if (m_Bars.GetCount() > 0) {
        wk::CommandBar* bar = m_Bars.GetAt(0);
        // Emptied first so that repeated rebuilds do not pile up controls. All of them share the
        // command ID_QA_BUTTON, so the tag that tells them apart is kept in the description.
        bar->RemoveAll();
        for (const CQuickAccessBar::Button& b : m_Bar.m_Buttons)
            if (wk::BarControl* c = bar->Add(wk::ControlButton, ID_QA_BUTTON, b.caption))
                c->SetDescription(std::to_string(b.tag));
    }
    // New buttons have no valid rectangles until they are laid out. Callers that pass false must
    // see to the layout themselves.
    if (redraw)
        m_Bar.LayoutButtons();
}

// Swaps the images and leaves tags, captions and order alone. Button widths do not depend on the
// image, so a repaint does without a new layout. Home has no entry and keeps its icon.
void CTemplatesPreviewPane::RefreshQuickAccessIcons() {
    for (CQuickAccessBar::Button& b : m_Bar.m_Buttons)
        if (b.tag != kQuickAccessHome)
            if (structQuickAccessItem* e = FindEntry(b.tag))
                b.icon = IconOf(*e);
    m_Bar.Invalidate(TRUE);
}

// Fills the gallery with the templates of the clicked entry's node, or with the whole catalogue
// for Home. If the node is gone or has nothing to show, the gallery keeps its present content.
void CTemplatesPreviewPane::OnQuickAccessButton(std::int32_t tag) {
    CTemplatesPane* pane = m_Gallery.GetOwnerPane();
    if (!pane)
        return;
    if (structQuickAccessItem* e = FindEntry(tag)) {
        catalogue::CEffectTemplate* root = Catalogue();
        TemplateRef node = root ? root->FindTemplate(e->node) : TemplateRef();
        if (!node)
            return;
        std::vector<TGalleryItem> items = pane->BuildNodeGalleryItems(node);
        if (!items.empty())
            m_Gallery.FillList(items, m_Gallery.GetWidth(), false);
        return;
    }
    if (tag == kQuickAccessHome)
        m_Gallery.FillList(pane->BuildCatalogueGalleryItems(), m_Gallery.GetWidth(), false);
}

bool CTemplatesPreviewPane::RemoveQuickAccessEntry(std::int32_t tag) {
    if (!settings::GetAppSettingsPointer())
        return false;
    // Built-in entries cannot be removed. They are refused here before the editable list is
    // searched.
    if (IsBuiltInEntry(tag))
        return false;
    if (!settings::GetAppSettings().RemoveQuickAccessItem(&EditableList(), tag))
        return false;
    SaveEditableList();
    RebuildQuickAccessBar(true);
    return true;
}

bool CTemplatesPreviewPane::ChangeQuickAccessIcon(std::int32_t tag, std::int32_t stockIcon) {
    if (!settings::GetAppSettingsPointer())
        return false;
    // Searches the editable list alone, unlike FindEntry, so an entry that exists only in the
    // built-in list is left unchanged.
    structQuickAccessItem* e = settings::GetAppSettings().FindQuickAccessItem(&EditableList(), tag);
    // Choosing the id already set counts as no change only when the entry has no picture. With a
    // picture, the same id still matters, because the picture hides the stock icon.
    if (!e || stockIcon < 0 || (stockIcon == e->iconId && e->icon.empty()))
        return false;
    e->iconId = stockIcon;
    // IconOf prefers the stored picture, so the new stock icon would stay hidden if the picture
    // were kept.
    e->icon.clear();
    SaveEditableList();
    RefreshQuickAccessIcons();
    return true;
}

bool CTemplatesPreviewPane::ChangeQuickAccessIconFromFile(std::int32_t tag,
                                                          const std::string& path) {
    if (!settings::GetAppSettingsPointer())
        return false;
    structQuickAccessItem* e = settings::GetAppSettings().FindQuickAccessItem(&EditableList(), tag);
    if (!e)
        return false;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    std::string bytes;
    // The size is checked before reading, so an oversized file is not loaded. A missing, empty or
    // unreadable file leaves bytes empty and ends in the message below.
    if (!ec && size > 0 && size <= kMaxQuickAccessIconBytes) {
        bytes.resize(std::size_t(size));
        std::ifstream in(path, std::ios::binary);
        if (!in.read(bytes.data(), std::streamsize(size)))
            bytes.clear();
    }
    if (!ec && size > kMaxQuickAccessIconBytes)
        return false; // longer pictures change nothing
    const std::string hex = EncodeHex(bytes);
    // Decoding the hex text here proves that IconOf will be able to show the picture later. A file
    // that fails is reported and the entry stays as it was.
    if (bytes.empty() || DecodeQuickAccessIcon(hex).IsNull()) {
        if (m_ShowMessage)
            m_ShowMessage(24003, "Image format is not recognized. File '" + path +
                                     "' can not be opened.\nUnknown image format");
        else
            wk::MessageBox(this,
                           "Image format is not recognized. File '" + path +
                               "' can not be opened.\nUnknown image format",
                           "", wk::MB_OK | wk::MB_ICONERROR);
        return false;
    }
    // The same picture again changes nothing, so no new id is used up and nothing is saved.
    if (hex == e->icon)
        return false;
    e->icon = hex;
    e->iconId = NextPictureIconId();
    SaveEditableList();
    RefreshQuickAccessIcons();
    return true;
}

std::optional<wk::Menu> CTemplatesPreviewPane::BuildQuickAccessMenu(std::int32_t tag) {
    wk::Menu menu;
    // Neither tag 0 nor Home counts as an entry, so those clicks get no commands for a single
    // button.
    const bool entry = tag != 0 && tag != kQuickAccessHome && FindEntry(tag);
    // In mode 3 the built-in entries get neither the icon submenu nor the remove command.
    if (entry && !(m_nGalleryMode == 3 && IsBuiltInEntry(tag))) {
        wk::Menu icon;
        icon.AppendMenu(wk::MF_STRING, kFromGallery, Lang("QAToolbar.FromGallery", "From gallery"));
        icon.AppendMenu(wk::MF_STRING, kFromFile, Lang("QAToolbar.FromFile", "From file..."));
        menu.AppendPopup(Lang("QAToolbar.ChangeIcon", "Change the icon"), icon);
        menu.AppendMenu(wk::MF_STRING, ID_QA_REMOVE,
                        Lang("QAToolbar.Remove", "Remove from Quick access toolbar"));
    }
    // Customizing needs at least one editable entry. In mode 3 it is offered only when the click
    // hit an entry.
    if (!EditableList().empty() && (entry || m_nGalleryMode != 3))
        menu.AppendMenu(wk::MF_STRING, ID_QA_CUSTOMIZE,
                        Lang("QAToolbar.Customize", "Customize..."));
    // The separator is added only if something stands above it. On an empty area with no editable
    // entries the menu starts with the large icons command.
    if (menu.GetMenuItemCount() > 0)
        menu.AppendMenu(wk::MF_SEPARATOR);
    menu.AppendMenu(wk::MF_STRING |
                        (settings::GetAppParams().LargeSizeQAToolbar ? wk::MF_CHECKED : 0),
                    ID_QA_LARGE_ICONS, Lang("QAToolbar.LargeIcons", "Large icons"));
    if (m_nGalleryMode == 3 && m_pUserQuickAccess && !m_pUserQuickAccess->empty()) {
        menu.AppendMenu(wk::MF_SEPARATOR);
        menu.AppendMenu(wk::MF_STRING, ID_QA_RESET, Lang("QAToolbar.Reset", "&Reset Toolbar"));
    }
    const bool busy = m_IsHostBusy && m_IsHostBusy();
    // While the host is busy everything is greyed by position, which also reaches the submenu and
    // the separators, as these have no command id.
    if (busy)
        for (int i = 0; i < menu.GetMenuItemCount(); ++i)
            menu.EnableMenuItem(UINT(i), wk::MF_BYPOSITION | wk::MF_GRAYED);
    return menu;
}

void CTemplatesPreviewPane::ShowQuickAccessMenu(std::int32_t tag, POINT screen) {
    std::optional<wk::Menu> menu = BuildQuickAccessMenu(tag);
    if (!menu)
        return;
    // Waits until the menu closes and returns the chosen id, or 0 if it was dismissed, which ends
    // in the default case.
    const UINT id = UINT(menu->TrackPopupMenu(
        wk::TPM_LEFTALIGN | wk::TPM_RIGHTBUTTON | wk::TPM_RETURNCMD, screen.x, screen.y, this));
    switch (id) {
    case kFromGallery: {
        const settings::structQuickAccessItem* e = FindEntry(tag);
        // With no entry for the tag, -1 is passed as the current icon, an id the stock list does
        // not contain, so no tile is marked as current.
        CIconGalleryDlg gallery(this, QuickAccessStockIcons(), e ? e->iconId : -1);
        if (gallery.DoModal() == wk::IDOK && gallery.GetChosen() >= 0)
            ChangeQuickAccessIcon(tag, gallery.GetChosen());
        return;
    }
    case kFromFile: {
        std::string path;
        // When set, this function supplies the path in place of the file dialog. An empty path
        // means nothing was chosen.
        if (m_ChooseIconFile) {
            path = m_ChooseIconFile();
        } else {
            wk::FileDialog dialog(
                true, "", "", wk::OFN_FILEMUSTEXIST | wk::OFN_PATHMUSTEXIST,
                "Image files|*.png;*.jpg;*.jpeg;*.bmp;*.gif;*.webp|All files|*.*||", this);
            if (dialog.DoModal() == wk::IDOK)
                path = dialog.GetPathName();
            RedrawWindow();
        }
        if (!path.empty())
            ChangeQuickAccessIconFromFile(tag, path);
        return;
    }
    case ID_QA_REMOVE:
        RemoveQuickAccessEntry(tag);
        return;
    case ID_QA_LARGE_ICONS:
        ToggleLargeIcons();
        return;
    case ID_QA_CUSTOMIZE:
        CustomizeQuickAccess();
        return;
    case ID_QA_RESET:
        ResetQuickAccess();
        return;
    default:
        return;
    }
}

void CTemplatesPreviewPane::CustomizeQuickAccess() {
    if (!settings::GetAppSettingsPointer())
        return;
    // In mode 3 without a user list, EditableList would fall back to the general list in the
    // settings, which this pane does not show.
    if (m_nGalleryMode == 3 && !m_pUserQuickAccess)
        return;
    // This refers to the live list, so it is left untouched until the result is known and compared
    // at the end.
    std::vector<structQuickAccessItem>& target = EditableList();
    std::vector<std::int32_t> locked;
    // Ids the user may not move or remove: the built-in entries when the pane has both lists,
    // otherwise just Home.
    if (m_pUserQuickAccess && m_pFixedQuickAccess)
        for (const structQuickAccessItem& e : *m_pFixedQuickAccess)
            locked.push_back(e.id);
    else
        locked.push_back(kQuickAccessHome);
    std::optional<std::vector<structQuickAccessItem>> result;
    if (m_RunCustomizeDialog) {
        result = m_RunCustomizeDialog(target, locked);
    } else {
        // The customise dialog: the buttons in order, moved up or down or removed.
        wk::DialogTemplate t;
        t.caption = Lang("QAToolbar.CustomizeTitle", "Customize the Quick access toolbar");
        t.size = SIZE{220, 150};
        // Every item shown.
        auto add = [&](UINT id, const char* cls, std::string text, RECT r, DWORD style) {
            wk::AddChildItem(t, id, cls, std::move(text), r, wk::WS_VISIBLE | style);
        };
        add(1000, "ListBox", "", RECT{7, 7, 150, 143}, wk::WS_TABSTOP | wk::WS_BORDER);
        add(1001, "Button", Lang("QAToolbar.MoveUp", "Move up"), RECT{156, 7, 213, 21},
            wk::WS_TABSTOP);
        add(1002, "Button", Lang("QAToolbar.MoveDown", "Move down"), RECT{156, 25, 213, 39},
            wk::WS_TABSTOP);
        add(1003, "Button", Lang("QAToolbar.Delete", "Remove"), RECT{156, 43, 213, 57},
            wk::WS_TABSTOP);
        add(wk::IDOK, "Button", Lang("QAToolbar.OK", "OK"), RECT{156, 111, 213, 125},
            wk::WS_TABSTOP);
        add(wk::IDCANCEL, "Button", Lang("QAToolbar.Cancel", "Cancel"), RECT{156, 129, 213, 143},
            wk::WS_TABSTOP);
        std::vector<structQuickAccessItem> order = target;
        class CustomizeDlg : public wk::Dialog {
        public:
            // The dialog edits the caller's vector directly through the reference. The caller
            // passes a copy and uses it only after OK, so Cancel drops every change.
            CustomizeDlg(const wk::DialogTemplate& t, wk::Wnd* parent,
                         std::vector<structQuickAccessItem>& order,
                         catalogue::CEffectTemplate* root)
                : wk::Dialog(t, parent), m_Order(order), m_Root(root) {}
            BOOL OnInitDialog() override {
                wk::Dialog::OnInitDialog();
                m_List.SubclassDlgItem(1000, this);
                Fill(0);
                return TRUE;
            }
            BOOL OnCommand(WPARAM w, LPARAM l) override {
                // A missing list box gives -1, the same as no selection, and then none of the
                // three edit commands applies.
                const int sel = m_List.GetSafeHwnd() ? m_List.GetCurSel() : -1;
                const UINT id = UINT(w & 0xFFFF);
                if (id == 1001 && sel > 0) {
                    std::swap(m_Order[std::size_t(sel)], m_Order[std::size_t(sel - 1)]);
                    Fill(sel - 1);
                    return TRUE;
                }
                if (id == 1002 && sel >= 0 && sel + 1 < int(m_Order.size())) {
                    std::swap(m_Order[std::size_t(sel)], m_Order[std::size_t(sel + 1)]);
                    Fill(sel + 1);
                    return TRUE;
                }
                if (id == 1003 && sel >= 0 && sel < int(m_Order.size())) {
                    m_Order.erase(m_Order.begin() + sel);
                    // The selection stays at the same position, or moves to the new last item.
                    // Removing index 2 of 3 selects min(2, 1) = 1, and removing the only item
                    // gives -1, which selects nothing.
                    Fill(std::min(sel, int(m_Order.size()) - 1));
                    return TRUE;
                }
                return wk::Dialog::OnCommand(w, l);
            }

        private:
            void Fill(int sel) {
                m_List.ResetContent();
                for (const structQuickAccessItem& e : m_Order) {
                    TemplateRef n = m_Root ? m_Root->FindTemplate(e.node) : TemplateRef();
                    // An entry whose node is not in the catalogue is listed by its stored node
                    // text, so it can still be moved or removed.
                    m_List.AddString(n ? n->GetLocalizedName(false) : e.node);
                }
                if (sel >= 0)
                    m_List.SetCurSel(sel);
            }
            std::vector<structQuickAccessItem>& m_Order;
            catalogue::CEffectTemplate* m_Root;
            wk::ListBox m_List;
        };
        // Built-in entries are not offered (they cannot be moved away).
        std::vector<structQuickAccessItem> editable;
        for (const structQuickAccessItem& e : order)
            if (std::find(locked.begin(), locked.end(), e.id) == locked.end())
                editable.push_back(e);
        CustomizeDlg dlg(t, this, editable, Catalogue());
        if (dlg.DoModal() == wk::IDOK)
            result = editable;
    }
    if (!result)
        return;
    std::vector<structQuickAccessItem> next;
    // The result decides only order and membership. Each entry is copied from the live list by its
    // id, so locked ids and ids unknown to that list drop out, and other fields changed in the
    // result have no effect.
    for (const structQuickAccessItem& e : *result)
        if (e.id != kQuickAccessHome &&
            std::find(locked.begin(), locked.end(), e.id) == locked.end())
            if (structQuickAccessItem* found =
                    settings::GetAppSettings().FindQuickAccessItem(&target, e.id))
                next.push_back(*found);
    auto same = [](const structQuickAccessItem& a, const structQuickAccessItem& b) {
        return a.id == b.id && a.node == b.node && a.iconId == b.iconId && a.icon == b.icon;
    };
    // An unchanged list, compared in order by id, node, icon id and picture, is neither saved nor
    // rebuilt.
    if (next.size() == target.size() && std::equal(next.begin(), next.end(), target.begin(), same))
        return;
    target = std::move(next);
    SaveEditableList();
    RebuildQuickAccessBar(true);
}

void CTemplatesPreviewPane::ResetQuickAccess() {
    if (m_nGalleryMode != 3 || !m_pUserQuickAccess)
        return;
    // Empties the user's part only. The built-in entries are in the other list and remain after
    // the rebuild.
    m_pUserQuickAccess->clear();
    SaveEditableList();
    RebuildQuickAccessBar(true);
}

LRESULT CTemplatesPreviewPane::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case wk::WM_SIZE: {
        // The base class handles the new size first, then the bar and gallery are fitted to it.
        const LRESULT r = wk::Dialog::WindowProc(msg, w, l);
        LayoutChildren();
        return r;
    }
    case wk::WM_SHOWWINDOW: {
        const LRESULT r = wk::Dialog::WindowProc(msg, w, l);
        // The gallery is shown and hidden with the pane and told about it. In mode 0 the editor's
        // templates pane also updates the icon of its preview button to match.
        m_Gallery.ShowWindow(w ? wk::SW_SHOW : wk::SW_HIDE);
        m_Gallery.OnShown(w != 0);
        if (m_nGalleryMode == 0 && m_EditorPaneLookup)
            if (CTemplatesPane* pane = m_EditorPaneLookup())
                pane->SetPreviewPaneButtonIcon(w != 0);
        return r;
    }
    case kQuickAccessBarUpdated:
        // Acts on the notice the bar sends after a button click. Mode 3 has no part in refreshing
        // the main command bars.
        if (l == 0 && m_nGalleryMode != 3 && m_RefreshMainCommandBars)
            m_RefreshMainCommandBars();
        return 0;
    case wk::WM_COMMAND:
        if ((w & 0xFFFF) == ID_QA_LARGE_ICONS) {
            ToggleLargeIcons();
            return 0;
        }
        if ((w & 0xFFFF) == ID_QA_CUSTOMIZE) {
            CustomizeQuickAccess();
            return 0;
        }
        // Enter and Escape reach a dialog as these two commands. Swallowing them keeps the base
        // dialog from closing a pane that is embedded in another window.
        if ((w & 0xFFFF) == wk::IDOK || (w & 0xFFFF) == wk::IDCANCEL)
            return 0;
        break;
    default:
        break;
    }
    return wk::Dialog::WindowProc(msg, w, l);
}

void CTemplatesPreviewPane::Describe(CJsonWriter& w) const {
    w.Object("previewPane", [&] {
        if (GetSafeHwnd())
            w.Int("window", static_cast<long long>(m_hWnd));
        w.Bool("visible", GetSafeHwnd() && IsWindowVisible())
            .Int("bar", static_cast<long long>(m_Bar.m_hWnd))
            .Int("iconSize", m_Bar.m_IconSize)
            .Array("buttons", [&] {
                for (const CQuickAccessBar::Button& b : m_Bar.m_Buttons)
                    w.Object([&] {
                        // Works on a copy, so the button keeps its client coordinates while the
                        // output gets screen coordinates. Without a bar window the rectangle is
                        // written unconverted.
                        RECT r = b.rect;
                        if (m_Bar.GetSafeHwnd())
                            m_Bar.ClientToScreen(&r);
                        w.Int("tag", b.tag)
                            .String("caption", b.caption)
                            .Rect("rect", r)
                            .Bool("icon", !b.icon.IsNull());
                    });
            });
    });
}

// ======================================================================= icon gallery

std::vector<std::int32_t> QuickAccessStockIcons() {
    return StockIconIds();
}

// Looks in the shared images, then in the program's images, and last tries to load a named SVG
// picture. Null means that no source has the id, and the gallery then paints the number instead.
const wk::Icon* QuickAccessStockIcon(std::int32_t id, int size) {
    wk::ImageManager& images = wk::ImageManager::Global();
    if (const wk::Icon* icon = images.GetNearestImage(UINT(id), size))
        return icon;
    // The object kinds' pictures live in the program's image set.
    if (wk::ImageManager* program = GetProgramImageManager())
        if (const wk::Icon* icon = program->GetNearestImage(UINT(id), size))
            return icon;
    // The pictures the program set may lack: the telemetry, library group and template row ones.
    static const std::pair<std::int32_t, const char*> kNamed[] = {
        {kTemplateIconFolder, "TEMPLATE_ROW_FOLDER"},
        {kTemplateIconTemplate, "TEMPLATE_ROW_TEMPLATE"},
        {kTemplateIconTransitionGroup, "TEMPLATE_ROW_TRANSITION"},
        {1002, "TEMPLATE_GROUP_VIDEO"},
        {1003, "TEMPLATE_GROUP_AUDIO"},
        {1004, "TEMPLATE_GROUP_IMAGE"},
        {1006, "QA_HOME"},
        {1007, "TEMPLATE_GROUP_TEXT"},
        {1008, "TEMPLATE_GROUP_SHAPE"},
        {1009, "TEMPLATE_GROUP_EFFECT"},
    };
    std::string name;
    if (id >= 1200 && id <= 1206)
        name = "QA_TELEMETRY_ICON" + std::to_string(id - 1199);
    for (const auto& [named, picture] : kNamed)
        if (named == id)
            name = picture;
    // The loaded picture is added to the shared image manager under its id, so the next request
    // for that id finds it in the first lookup.
    if (name.empty() ||
        !AddSvgIconToImageManager(&images, "SVG", name, UINT(id), 32, wk::ImageNormal))
        return nullptr;
    return images.GetNearestImage(UINT(id), size);
}

namespace {
// Measures at 96 dpi. A tile and its gap take 36 units, which gives (340 - 4) / 36 = 9 columns and
// 216 / 36 = 6 visible rows.
constexpr int kIconGalleryWidth = 340, kIconGalleryHeight = 216, kIconGalleryItem = 32,
              kIconGalleryGap = 4;
int GalleryScale(int v) {
    return wk::MulDiv(v, wk::Dpi().x, 96);
}
} // namespace

CIconGalleryDlg::CIconGalleryDlg(wk::Wnd* parent, std::vector<std::int32_t> ids,
                                 std::int32_t current)
    : wk::Dialog(
          [] {
              // Built in a lambda because the base class needs the finished template before the
              // constructor's body runs. The size set here is provisional, as OnInitDialog resizes
              // the window.
              wk::DialogTemplate t;
              t.caption = Lang("QAToolbar.FromGallery", "From gallery");
              t.size = SIZE{180, 120};
              return t;
          }(),
          parent),
      m_Ids(std::move(ids)), m_Current(current) {}

BOOL CIconGalleryDlg::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    const int w = GalleryScale(kIconGalleryWidth), h = GalleryScale(kIconGalleryHeight);
    RECT window{}, client{};
    GetWindowRect(&window);
    GetClientRect(&client);
    // Adds the difference between window and client size, that is the caption and borders, so that
    // the client area comes out at exactly w by h.
    MoveWindow(RECT{window.left, window.top, window.left + w + (window.Width() - client.Width()),
                    window.top + h + (window.Height() - client.Height())});
    m_Grid.CreateEx(0, "QcIconGallery", "", wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP,
                    RECT{0, 0, w, h}, this, 100);
    // The current icon in view.
    const auto at = std::find(m_Ids.begin(), m_Ids.end(), m_Current);
    if (at != m_Ids.end()) {
        m_Hot = int(at - m_Ids.begin());
        // Scroll takes a relative number of rows, hence the subtraction, and clamps it. At 96 dpi,
        // index 40 lies in row 4, but with 71 icons in 8 rows the top row stops at 2, which still
        // shows row 4.
        Scroll(m_Hot / GetColumns() - m_TopRow);
    }
    m_Grid.SetFocus();
    // FALSE tells the dialog manager that the focus has been set here, so it does not move it to
    // another control.
    return FALSE;
}

int CIconGalleryDlg::GetColumns() const {
    const int step = GalleryScale(kIconGalleryItem + kIconGalleryGap);
    // The lower limit of 1 protects the divisions by the column count in GetItemRect and Scroll.
    return std::max(1, (GalleryScale(kIconGalleryWidth) - GalleryScale(kIconGalleryGap)) / step);
}

// Gives the tile's place relative to the current top row, so tiles scrolled away get coordinates
// outside the client area. At 96 dpi with top row 1, index 20 is in column 2 and row 2: x = 4 + 2
// * 36 = 76, y = 4 + 36 = 40.
RECT CIconGalleryDlg::GetItemRect(int index) const {
    const int step = GalleryScale(kIconGalleryItem + kIconGalleryGap);
    const int gap = GalleryScale(kIconGalleryGap), size = GalleryScale(kIconGalleryItem);
    const int columns = GetColumns();
    const int x = gap + (index % columns) * step, y = gap + (index / columns - m_TopRow) * step;
    return RECT{x, y, x + size, y + size};
}

int CIconGalleryDlg::HitItem(POINT p) const {
    for (int i = 0; i < int(m_Ids.size()); ++i) {
        const RECT r = GetItemRect(i);
        if (PtInRect(&r, p))
            return i;
    }
    return -1;
}

// Moves by a number of rows, down for positive values. The row count is rounded up, (71 + 8) / 9 =
// 8, and with 6 visible rows the top row stays between 0 and 2.
void CIconGalleryDlg::Scroll(int rows) {
    const int step = GalleryScale(kIconGalleryItem + kIconGalleryGap);
    const int visible = std::max(1, GalleryScale(kIconGalleryHeight) / step);
    const int total = (int(m_Ids.size()) + GetColumns() - 1) / GetColumns();
    m_TopRow = std::clamp(m_TopRow + rows, 0, std::max(0, total - visible));
    if (m_Grid.GetSafeHwnd())
        m_Grid.Invalidate(TRUE);
}

void CIconGalleryDlg::Choose(int index) {
    // A click between tiles, or Enter with no tile highlighted, arrives here as -1 and leaves the
    // dialog open.
    if (index < 0 || index >= int(m_Ids.size()))
        return;
    m_Chosen = m_Ids[std::size_t(index)];
    EndDialog(wk::IDOK);
}

// Reads the number after the "icon" key with a small scan instead of a full JSON parser. The
// choice is stored only if the id is one of those offered, and the dialog is not closed here.
void CIconGalleryDlg::OnAutomationAnswer(const std::string& json) {
    const auto at = json.find("\"icon\"");
    if (at == std::string::npos)
        return;
    std::size_t i = json.find(':', at);
    if (i == std::string::npos)
        return;
    ++i;
    while (i < json.size() && json[i] == ' ')
        ++i;
    const bool negative = i < json.size() && json[i] == '-';
    std::int64_t v = 0;
    for (i += negative ? 1 : 0;
         i < json.size() && std::isdigit(static_cast<unsigned char>(json[i])) && v < 100000000; ++i)
        v = v * 10 + (json[i] - '0');
    const auto found = std::find(m_Ids.begin(), m_Ids.end(), std::int32_t(negative ? -v : v));
    if (found != m_Ids.end())
        m_Chosen = *found;
}

LRESULT CIconGalleryDlg::Grid::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    const POINT p{wk::GET_X_LPARAM(l), wk::GET_Y_LPARAM(l)};
    switch (msg) {
    case wk::WM_PAINT:
        Paint();
        return 0;
    case wk::WM_ERASEBKGND:
        return 1;
    case wk::WM_MOUSEMOVE:
        // Repaints only when the pointer reaches another tile. Over a gap the index is -1 and the
        // highlight disappears.
        if (const int hot = m_Owner.HitItem(p); hot != m_Owner.m_Hot) {
            m_Owner.m_Hot = hot;
            Invalidate(FALSE);
        }
        return 0;
    case wk::WM_LBUTTONUP:
        m_Owner.Choose(m_Owner.HitItem(p));
        return 0;
    case wk::WM_MOUSEWHEEL:
        m_Owner.Scroll(wk::GET_WHEEL_DELTA_WPARAM(w) > 0 ? -1 : 1);
        return 0;
    case wk::WM_KEYDOWN: {
        const int columns = m_Owner.GetColumns(), count = int(m_Owner.m_Ids.size());
        // With nothing highlighted, the arrow keys count from the first tile. Enter uses m_Hot
        // itself, so it does not choose a tile that was never highlighted.
        int hot = m_Owner.m_Hot < 0 ? 0 : m_Owner.m_Hot;
        switch (w) {
        case wk::VK_RETURN:
            m_Owner.Choose(m_Owner.m_Hot);
            return 0;
        case wk::VK_ESCAPE:
            m_Owner.EndDialog(wk::IDCANCEL);
            return 0;
        case wk::VK_LEFT:
            hot -= 1;
            break;
        case wk::VK_RIGHT:
            hot += 1;
            break;
        case wk::VK_UP:
            hot -= columns;
            break;
        case wk::VK_DOWN:
            hot += columns;
            break;
        default:
            return Wnd::WindowProc(msg, w, l);
        }
        if (count > 0) {
            // Steps past either end stop at the first or last tile: Up from index 3 with 9 columns
            // gives -6, which becomes 0.
            m_Owner.m_Hot = std::clamp(hot, 0, count - 1);
            const RECT r = m_Owner.GetItemRect(m_Owner.m_Hot);
            RECT client{};
            GetClientRect(&client);
            // The rectangle is measured against the visible area, and the grid scrolls one row
            // towards a tile that sticks out. At 96 dpi, row 6 ends at 252, past the 216 high
            // client area.
            if (r.top < 0)
                m_Owner.Scroll(-1);
            else if (r.bottom > client.bottom)
                m_Owner.Scroll(1);
            Invalidate(FALSE);
        }
        return 0;
    }
    case wk::WM_GETDLGCODE:
        // Without this the dialog manager would keep the arrow keys, Enter and Escape for itself,
        // and the key handling above would not see them.
        return wk::DLGC_WANTALLKEYS;
    default:
        return Wnd::WindowProc(msg, w, l);
    }
}

void CIconGalleryDlg::Grid::Paint() {
    wk::PaintCanvas dc(this);
    RECT client{};
    GetClientRect(&client);
    dc.FillSolidRect(client, RGB(0x2B, 0x2B, 0x2B));
    const int size = GalleryScale(kIconGalleryItem), pad = GalleryScale(2);
    dc.SelectFont(GetFont());
    dc.SetBkMode(gfx::TRANSPARENT);
    for (int i = 0; i < int(m_Owner.m_Ids.size()); ++i) {
        const RECT r = m_Owner.GetItemRect(i);
        // Tiles scrolled out of view are skipped before their icons are looked up, so an icon is
        // not loaded until its row is shown.
        if (r.bottom <= client.top || r.top >= client.bottom)
            continue;
        const std::int32_t id = m_Owner.m_Ids[std::size_t(i)];
        RECT frame{r.left - pad, r.top - pad, r.right + pad, r.bottom + pad};
        // The highlight wins over the mark of the current icon when both fall on one tile. The
        // frame is drawn first and stays visible as a border of 2 units at 96 dpi around the tile.
        if (i == m_Owner.m_Hot)
            dc.FillSolidRect(frame, RGB(0x2E, 0x7D, 0xD2));
        else if (id == m_Owner.m_Current)
            dc.FillSolidRect(frame, RGB(0x55, 0x55, 0x55));
        if (const wk::Icon* icon = QuickAccessStockIcon(id, size)) {
            const gfx::Image picture = SquareIcon(icon->Render(wk::ImageNormal), size);
            if (!picture.IsNull()) {
                dc.DrawImage(r.left, r.top, picture, nullptr, true);
                // A drawn picture ends the work for this tile. A missing icon or a null picture
                // goes on to the numbered tile below.
                continue;
            }
        }
        // No picture of that id in this program: its number on a plain tile.
        dc.FillSolidRect(r, RGB(0x44, 0x44, 0x44));
        dc.SetTextColor(RGB(0xE6, 0xE6, 0xE6));
        RECT text = r;
        dc.DrawText(std::to_string(id), text,
                    gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_NOPREFIX);
    }
}

} // namespace qc::ui
