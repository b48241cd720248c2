/*
 * Shows a path as a row of clickable parts with an in-place edit for the last name, and turns
 * clicks, typing and drop-down choices into a new folder, name or extension. Those three strings
 * are the state; after a change the segments, the layout cached behind m_bLayoutValid and the edit
 * are brought up to date. One edit serves both the name and the whole path, told apart by
 * m_bEditingFullPath, and m_bTextGuard marks the bar's own writes to it. The parent learns of
 * changes through WM_NOTIFY.
 */
#include "ui/controls/ShellBreadcrumbCtrl.h"

#include <algorithm>

#include "base/langstrings/LanguageManager.h"
#include "base/resources/ResourceStore.h"
#include "platform/gfx/Font.h"
#include "platform/window/core/App.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/ImageManager.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/core/PaintCanvas.h"
#include "platform/window/core/PopupBar.h"
#include "platform/window/core/WindowData.h"
#include "ui/controls/PopupHandler.h"
#include "ui/icons/IconLoader.h"
#include "ui/taskmessage/MessageBoxes.h"
#include "ui/uihelpers/UiDetails.h"

namespace qc::ui {

namespace {

constexpr UINT kEditId = 1;
constexpr DWORD kErrorOk = 0x201;
// The edit's limit while it holds a name. BeginPathEdit raises it for a whole path and EndPathEdit
// sets it back.
constexpr int kMaxNameLength = 260;
constexpr DWORD kAutoHScroll = 0x80;
constexpr UINT kCancelMode = 0x001F, kActivateApp = 0x001C;

// Built on first use, so a bar constructed before other statics still finds its list. The pointers
// are not owned: the constructor adds them and the destructor takes them out.
std::vector<CShellBreadcrumbCtrl*>& Live() {
    static std::vector<CShellBreadcrumbCtrl*> bars;
    return bars;
}

// The right and bottom edges are outside, so neighbouring parts cannot both claim a point. An
// emptied rectangle contains nothing, which keeps hidden parts from being hit.
bool Contains(const RECT& r, POINT p) {
    return r.right > r.left && p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

bool Empty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// An empty rectangle stays as it is. Otherwise shifting the row would give hidden parts odd
// coordinates.
void Offset(RECT& r, int dx) {
    if (!Empty(r)) {
        r.left += dx;
        r.right += dx;
    }
}

// Empty inputs are ignored. Without that, a start value of {0, 0, 0, 0} would stretch the result
// to the window's corner.
RECT Union(const RECT& a, const RECT& b) {
    if (Empty(a))
        return b;
    if (Empty(b))
        return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// The icon ids the drawn drop-downs show, one per freedesktop name and size, converted once.
struct MenuIconCache {
    // Also keeps 0 for names that gave no icon, so a missing picture is not searched for again on
    // the next menu.
    std::map<std::pair<std::string, int>, UINT> ids;
    UINT next = 0xE800;
    int conversions = 0;
};
MenuIconCache& IconCache() {
    static MenuIconCache cache;
    return cache;
}

// Returns the id of a registered icon, or 0 for none. A missing "image-png" is tried again as
// "image-x-generic", taking the part before the first dash.
UINT MenuIconId(const std::string& name, int size) {
    if (name.empty())
        return 0;
    MenuIconCache& c = IconCache();
    const auto key = std::make_pair(name, size);
    if (auto it = c.ids.find(key); it != c.ids.end())
        return it->second;
    UINT id = 0;
    auto svg = FreedesktopPicture(name);
    if (!svg && name != "text-x-generic" && name.find('-') != std::string::npos) {
        // A MIME icon the theme lacks: its media type's generic icon.
        svg = FreedesktopPicture(name.substr(0, name.find('-')) + "-x-generic");
    }
    if (svg) {
        ++c.conversions;
        // The number is used up even if registering fails below, so an id is not handed out twice.
        id = c.next++;
        if (!wk::ImageManager::Global().SetVectorIcon(*svg, id, size))
            id = 0;
    }
    c.ids[key] = id;
    return id;
}

} // namespace

UINT BreadcrumbMenuIconId(const std::string& name, int size) {
    return MenuIconId(name, size);
}

int BreadcrumbMenuIconConversions() {
    return IconCache().conversions;
}

// This is the list itself, not a copy. Creating or destroying a bar while walking it invalidates
// the iterators.
const std::vector<CShellBreadcrumbCtrl*>& LiveBreadcrumbBars() {
    return Live();
}

// ---- the in-place edit ----

LRESULT CBreadcrumbEdit::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    // The owner sees a key first, and one it handles does not reach the native edit. Without an
    // owner this is a plain edit.
    if (msg == wk::WM_KEYDOWN && m_pOwner && m_pOwner->OnEditKey(UINT(w)))
        return 0;
    const LRESULT result = wk::Edit::WindowProc(msg, w, l);
    // Comes after the base call, so the edit has finished its own focus handling before the owner
    // commits, rewrites the text or opens a message.
    if (msg == wk::WM_KILLFOCUS && m_pOwner)
        m_pOwner->OnEditKillFocus();
    return result;
}

// ---- the bar ----

WK_BEGIN_MESSAGE_MAP(CShellBreadcrumbCtrl, wk::Wnd)
WK_ON_WM_CREATE()
WK_ON_WM_DESTROY()
WK_ON_WM_SIZE()
WK_ON_WM_ERASEBKGND()
WK_ON_WM_PAINT()
WK_ON_WM_LBUTTONDOWN()
WK_ON_WM_LBUTTONUP()
WK_ON_WM_MOUSEMOVE()
WK_ON_WM_MOUSELEAVE()
WK_ON_WM_TIMER()
WK_ON_WM_SETFOCUS()
WK_ON_WM_KILLFOCUS()
WK_ON_MESSAGE(kBreadcrumbThemeMessage, OnThemeMessage)
WK_ON_MESSAGE(kBreadcrumbRestoreSelection, OnRestoreSelection)
WK_END_MESSAGE_MAP()

CShellBreadcrumbCtrl::CShellBreadcrumbCtrl() {
    m_Copy.shown = true;
    m_Copy.withArrow = true;
    Live().push_back(this);
}

CShellBreadcrumbCtrl::~CShellBreadcrumbCtrl() {
    // Leaves the list before the window goes, so code that runs during destruction cannot find
    // this bar there. The window is destroyed here because virtual calls from the base destructor
    // would no longer reach this class, and the recent folders would not be saved.
    Live().erase(std::remove(Live().begin(), Live().end(), this), Live().end());
    if (m_hWnd)
        DestroyWindow();
}

int CShellBreadcrumbCtrl::Dx(int n) const {
    return wk::ScaleX(n);
}
int CShellBreadcrumbCtrl::Dy(int n) const {
    return wk::ScaleY(n);
}

IFolderView& CShellBreadcrumbCtrl::View() const {
    return m_Services.view ? *m_Services.view : SystemFolderView();
}

std::string CShellBreadcrumbCtrl::Lang(const char* key, const char* fallback) const {
    return base::CLanguageManager::Instance().GetStringByKey(key, fallback);
}

BOOL CShellBreadcrumbCtrl::Create(DWORD style, const RECT& rect, wk::Wnd* parent, UINT id) {
    return CreateEx(0, kClassName, "", style | wk::WS_CHILD, rect, parent, id);
}

BOOL CShellBreadcrumbCtrl::ReplacePlaceholder(wk::HWND placeholder) {
    return ReplaceWindow(placeholder, kClassName);
}

// Returning -1 makes the creation of the bar fail, since it cannot work without its edit. The
// other pictures may be missing: the flags for them decide later what is drawn.
int CShellBreadcrumbCtrl::OnCreate(wk::CREATESTRUCT*) {
    m_strComputerIcon = FreedesktopPicture("computer").value_or(std::string());
    m_bHasComputerIcon = !m_strComputerIcon.empty();
    LoadCopyPicture();
    // Set before Create, so the edit already knows its owner when its first messages arrive.
    m_Edit.m_pOwner = this;
    if (!m_Edit.Create(wk::WS_CHILD | wk::WS_TABSTOP | kAutoHScroll | wk::ES_FRAMELESS,
                       RECT{0, 0, 0, 0}, this, kEditId))
        return -1;
    m_Edit.SetFont(GetFont(), FALSE);
    m_Edit.SetLimitText(kMaxNameLength);
    // UpdateEmptyState returns early when nothing changed. With an empty path and m_bEmpty true,
    // the flip makes the two differ, and the new edit gets hidden.
    m_bEmpty = !m_bEmpty; // forces the first update
    UpdateEmptyState();
    m_Recent.Load();
    m_ToolTips.Attach(this, this);
    m_ToolTips.Activate(TRUE);
    return 0;
}

// The tooltips are detached and the recent folders stored while the window still exists. OnCreate
// does the opposite steps.
void CShellBreadcrumbCtrl::OnDestroy() {
    m_ToolTips.Detach();
    m_Recent.Save();
    Default();
}

// The flag has to be cleared first, because PositionEdit places the edit by the cached layout and
// would otherwise reuse the old size.
void CShellBreadcrumbCtrl::OnSize(UINT, int, int) {
    m_bLayoutValid = false;
    PositionEdit();
}

// Uses the edit's font when there is one, the same choice as in OnPaint, so measured and drawn
// widths agree. A set m_Measure replaces the font altogether.
int CShellBreadcrumbCtrl::Width(const std::string& text) const {
    if (m_Measure)
        return m_Measure(text);
    gfx::Font font = m_Edit.m_hWnd ? m_Edit.GetFont() : GetFont();
    return gfx::MeasureText(font, text).cx;
}

int CShellBreadcrumbCtrl::FontHeight() const {
    // With m_Measure in place no font is asked, and a fixed line height of 16 scaled units goes
    // with it.
    if (m_Measure)
        return Dy(16);
    gfx::Font font = m_Edit.m_hWnd ? m_Edit.GetFont() : GetFont();
    return gfx::GetTextMetrics(font).height;
}

void CShellBreadcrumbCtrl::SetPrompt(const std::string& prompt) {
    m_strPrompt = prompt;
    if (m_hWnd)
        Invalidate(TRUE);
}

// Replaces the elements, so the hot index and flags, which refer to the former ones, are reset.
// The new elements have no areas until the next layout.
void CShellBreadcrumbCtrl::BuildSegments() {
    m_Segments.clear();
    m_nHotSegment = -1;
    m_Extension.hot = m_Copy.hot = m_Browse.hot = false;
    for (const BreadcrumbSegment& s :
         qc::ui::BuildSegments(m_strFolder, Lang("ShellBreadcrumbCtrl.MyComputer", "This PC"))) {
        Element e;
        e.text = DisplayText(s.text);
        e.path = s.path;
        m_Segments.push_back(std::move(e));
    }
    m_bLayoutValid = false;
}

// Splits the path at its last slash: "/media/clip.mp4" gives the folder "/media" and the name part
// "clip.mp4", and "/clip.mp4" gives the folder "/". It does not notify the parent; callers that
// act for the user do that themselves.
void CShellBreadcrumbCtrl::SetPath(const std::string& path) {
    m_bFolderMode = IsFolderPath(path);
    const std::string p = StripTrailingSlashes(path);
    const std::size_t slash = p.rfind('/');
    std::string folder, namePart;
    // Without an editable name, a folder path is the folder as a whole. With one, the last level
    // becomes the name, so "/media/out/" splits into "/media" and "out".
    if ((m_bFolderMode && !m_bNameEditable) || slash == std::string::npos ||
        slash == p.size() - 1) {
        folder = p;
    } else {
        folder = slash == 0 ? std::string("/") : p.substr(0, slash);
        namePart = p.substr(slash + 1);
    }
    std::string name, extension;
    SplitFileName(namePart, m_bFolderMode, name, extension);
    m_strFolder = folder;
    m_strName = name;
    m_strExtension = extension;
    // The name kept for Escape belongs to the former path and would bring back the wrong text.
    m_bNameBeforeTypingSaved = false;
    m_strNameBeforeTyping.clear();
    if (!m_strFolder.empty())
        m_Recent.Add(m_strFolder);
    if (!m_strName.empty())
        AddRecentName(m_strName);
    UpdateEmptyState();
    BuildSegments();
    if (!m_hWnd)
        return;
    UpdateLayout();
    // The parts may have moved under a mouse that stands still, and no mouse message would come to
    // correct the hover.
    POINT cursor{};
    wk::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    UpdateHover(cursor);
    // Also writes the new name into the edit, as the text there no longer equals m_strName.
    PositionEdit();
    Invalidate(TRUE);
}

// In folder mode the result ends in a slash: "/media" with the name "out" gives "/media/out/". For
// files the name and extension are simply joined, so m_strExtension has to carry its own dot.
std::string CShellBreadcrumbCtrl::GetFullPath() const {
    std::string full = AddTrailingSlash(m_strFolder);
    if (m_bFolderMode) {
        if (!m_strName.empty())
            full += m_strName + "/";
    } else {
        full += m_strName + m_strExtension;
    }
    return full;
}

// The edit is a window of its own and has to be switched along with the bar. The result is the
// bar's former state.
BOOL CShellBreadcrumbCtrl::EnableWindow(BOOL enable) {
    const BOOL previous = wk::Wnd::EnableWindow(enable);
    if (m_Edit.m_hWnd)
        m_Edit.EnableWindow(enable);
    Invalidate(TRUE);
    return previous;
}

void CShellBreadcrumbCtrl::SelectNameText() {
    if (m_Edit.m_hWnd && m_Edit.IsWindowVisible())
        m_Edit.SetSel(0, -1);
}

// Acts on a change of the empty state only. An empty bar shows the prompt instead of parts, so its
// edit is hidden and no part may stay hot.
void CShellBreadcrumbCtrl::UpdateEmptyState() {
    const bool empty = m_strFolder.empty() && m_strName.empty() && m_strExtension.empty();
    if (empty == m_bEmpty)
        return;
    m_bEmpty = empty;
    if (m_Edit.m_hWnd)
        m_Edit.ShowWindow(empty || !m_bNameEditable ? wk::SW_HIDE : wk::SW_SHOWNA);
    if (empty)
        ClearHover();
    if (m_hWnd)
        Invalidate(TRUE);
}

// ---- layout ----

void CShellBreadcrumbCtrl::UpdateLayout() {
    // The cheap way to a current layout. Code that changes a string, the size or the theme clears
    // the flag and leaves the work to the next caller.
    if (!m_bLayoutValid)
        RecalcLayout();
}

// Places the parts from left to right at full width, then shrinks the row in fixed steps if it
// runs past the right limit. Without a window the client area is empty, so the whole row counts as
// too long.
void CShellBreadcrumbCtrl::RecalcLayout() {
    RECT client{};
    if (m_hWnd)
        GetClientRect(&client);
    const int L = client.left, T = client.top, R = client.right, B = client.bottom, H = B - T;
    const int pad = Dx(2), padY = Dy(2), gap = Dx(6), arrow = Dx(14), extra = Dx(2);
    const int icon = std::max(16, Dx(16));
    m_bCompact = false;
    m_Browse.e = Element{};
    int right = R;
    if (m_Browse.shown) {
        // The browse button is fixed to the right end and takes its room before the rest. If it
        // would fill the whole bar it is hidden and the row gets the full width.
        const int w = Width("...") + 2 * pad + extra + Dx(6);
        if (w < R - L) {
            m_Browse.e.text = "...";
            m_Browse.e.buttonLike = true;
            m_Browse.e.area = RECT{R - w, T, R, T + H};
            right = R - w;
            if (right - L > gap)
                right -= gap;
        } else {
            m_Browse.e.hidden = true;
        }
    }
    int x = L;
    for (std::size_t i = 0; i < m_Segments.size(); ++i) {
        Element& s = m_Segments[i];
        // At a scale of 1, a text 50 wide takes 50 + 4 + 2 + 14 = 70. The computer icon adds 16 +
        // 4, making 90.
        s.measured = Width(s.text) + 2 * pad + extra + arrow;
        if ((i == 0 || s.path == kMyComputerPath) && m_bHasComputerIcon)
            s.measured += icon + Dx(4);
        s.area = RECT{x, T, x + s.measured, T + H};
        s.arrow = RECT{s.area.right - arrow, T, s.area.right, T + H};
        s.ellipsis = s.hidden = false;
        x = s.area.right + gap;
    }
    m_rcName = RECT{};
    m_nPreferredName = 0;
    if (m_bNameEditable || !m_strName.empty()) {
        const int m1 = Dx(4), m2 = Dx(4);
        const std::string shown = DisplayText(m_strName);
        // An editable name keeps at least 40 units to click into: a text 20 wide needs 20 + 4 + 4
        // + 2 = 30 and gets 40. A read-only one takes just 20 + 4 + 2 = 26.
        m_nPreferredName = m_bNameEditable ? std::max(Dx(40), Width(shown) + m1 + m2 + Dx(2))
                                           : Width(shown) + 2 * pad + extra;
        // Centres one text line, then moves the top up, and after that the bottom down, until the
        // line fits. In a bar 18 high with a 16 high font, the top starts at 1 with the bottom at
        // 16, and ends at 0.
        const int d = std::min(FontHeight(), H - padY);
        int top = T + (H - d) / 2, bottom = B - padY;
        while (top + d > bottom && top > T)
            --top;
        while (top + d > bottom && bottom < T + H && bottom < top + d)
            ++bottom;
        m_rcName = RECT{x, top, x + m_nPreferredName, bottom};
        x = m_rcName.right;
    }
    // A button after x: its content, the paddings and (with its arrow) the arrow area.
    auto placeButton = [&](Button& b, const std::string& text, int content, int before) {
        const int w = content + 2 * pad + extra + (b.withArrow ? arrow : 0);
        b.e.text = text;
        b.e.area = RECT{x + Dx(before), T, x + Dx(before) + w, T + H};
        if (b.withArrow)
            b.e.arrow = RECT{b.e.area.right - arrow, T, b.e.area.right, T + H};
        return int(b.e.area.right);
    };
    m_Extension.e = Element{};
    m_Extension.shown = !m_strExtension.empty();
    if (m_Extension.shown)
        x = placeButton(m_Extension, m_strExtension, Width(m_strExtension), 6);
    else
        m_Extension.e.hidden = true;
    // From here on t is the right end of the whole row, and the steps below lower it as they win
    // room.
    int t = x;
    m_Copy.e = Element{};
    if (m_Copy.shown) {
        // Without a picture the button shows the word "copy", so its width depends on whether one
        // was loaded.
        const bool image = m_bCopyPictureLoaded;
        t = placeButton(m_Copy, image ? std::string() : std::string("copy"),
                        image ? icon : Width("copy"), 12);
        m_Copy.e.picture = true;
    } else {
        m_Copy.e.hidden = true;
    }
    // The buttons stand to the right of the name box, so whatever changes to their left moves them
    // by the same amount.
    auto moveButtons = [&](int dx) {
        for (Button* b : {&m_Extension, &m_Copy}) {
            Offset(b->e.area, dx);
            Offset(b->e.arrow, dx);
        }
    };
    if (t > right) {
        m_bCompact = true;
        // 1. A wide name box gives up its excess first.
        if (m_rcName.right - m_rcName.left > Dx(300)) {
            // The box gives up no more than is needed and keeps 300 units. At a scale of 1, a box
            // of 500 in a row 120 too long shrinks to 380. If the row is 260 too long, it shrinks
            // to 300 and 60 remain.
            const int cut = std::min(t - right, int(m_rcName.right - m_rcName.left) - Dx(300));
            m_rcName.right -= cut;
            moveButtons(-cut);
            t -= cut;
        }
        // 2. The first segment shows ". . ." and the levels after it hide, left to right.
        if (t > right && !m_Segments.empty()) {
            Element& first = m_Segments[0];
            int w = 2 * pad + Width(". . .") + extra + arrow;
            if (m_bHasComputerIcon)
                w += icon + Dx(4);
            // Negative when the first text is narrower than ". . .". The segment then grows, and
            // everything after it moves right instead of left.
            const int d0 = first.measured - w;
            first.ellipsis = true;
            first.area.right -= d0;
            Offset(first.arrow, -d0);
            for (std::size_t i = 1; i < m_Segments.size(); ++i) {
                Offset(m_Segments[i].area, -d0);
                Offset(m_Segments[i].arrow, -d0);
            }
            Offset(m_rcName, -d0);
            moveButtons(-d0);
            t -= d0;
            int removed = 0;
            // The second level goes in any case, the next ones while the row is still too long.
            // With right 400, t 460 and widths of 50, 40 and 70 including gaps, two levels go (90)
            // and the third moves left by 90, which leaves t at 370.
            for (std::size_t i = 1; i < m_Segments.size(); ++i) {
                Element& s = m_Segments[i];
                if (i == 1 || t > right + removed) {
                    removed += int(s.area.right - s.area.left) + gap;
                    s.hidden = true;
                    // An emptied area takes the level out of hit tests and later shifts, in
                    // addition to the flag.
                    s.area = s.arrow = RECT{};
                } else {
                    Offset(s.area, -removed);
                    Offset(s.arrow, -removed);
                }
            }
            Offset(m_rcName, -removed);
            moveButtons(-removed);
            t -= removed;
        }
        // 3. The copy button goes, 4. then the extension button, and the name box is cut.
        if (t > right && m_Copy.shown && !m_Copy.e.hidden) {
            t -= int(m_Copy.e.area.right - m_Copy.e.area.left);
            m_Copy.e.hidden = true;
            m_Copy.e.area = m_Copy.e.arrow = RECT{};
        }
        if (t > right && m_Extension.shown && !m_Extension.e.hidden) {
            t -= int(m_Extension.e.area.right - m_Extension.e.area.left);
            m_Extension.e.hidden = true;
            m_Extension.e.area = m_Extension.e.arrow = RECT{};
            // Cut back to the limit, but not past its own left edge, so the width can reach 0 and
            // not less.
            if (!Empty(m_rcName) && m_rcName.right > right)
                m_rcName.right = std::max<int>(m_rcName.left, right);
        }
    }
    // A shortened name box grows back into free room.
    if (!Empty(m_rcName) && t < right) {
        // Hiding whole levels often wins more room than needed. With t at 370 and a limit of 400,
        // a box cut earlier gets up to 30 back, but not more than its preferred width.
        const int grow =
            std::min(m_nPreferredName - int(m_rcName.right - m_rcName.left), right - t);
        if (grow > 0) {
            m_rcName.right += grow;
            moveButtons(grow);
        }
    }
    m_bLayoutValid = true;
}

// ---- drawing ----

COLORREF CShellBreadcrumbCtrl::HoverFill(COLORREF c) {
    // Mixes the colour with black on light ground and with white on dark ground, in the ratio 199
    // to 56. White 255 becomes 199 and black 0 becomes 14280 / 255 = 56, so the hover stands out
    // on either.
    const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    const bool dark = (r + g + b) / 3 < 128;
    auto f = [dark](int v) { return dark ? (v * 199 + 14280) / 255 : v * 199 / 255; };
    return RGB(f(r), f(g), f(b));
}

void CShellBreadcrumbCtrl::FillHover(gfx::Canvas& dc, const RECT& area, bool hot) {
    // Once the fade is over, a part that is no longer hot needs no fill at all.
    if (m_nFadeStep >= kFadeSteps && !hot)
        return;
    // Samples what is already painted, so the hover follows a background chosen by the parent.
    // This has to happen before the part's text is drawn. A reading of 0xFFFFFFFF is replaced by
    // the window colour.
    COLORREF under = dc.GetPixel(area.left + Dx(2), (area.top + area.bottom) / 2);
    if (under == 0xFFFFFFFF)
        under = wk::GetSysColor(wk::COLOR_WINDOW);
    const COLORREF full = HoverFill(under);
    // One counter drives both directions. At step 0 a newly hot part still has the background
    // colour and one that cools has the full hover colour; they cross halfway.
    const int k = hot ? m_nFadeStep : kFadeSteps - m_nFadeStep;
    auto mix = [k](int a, int b) { return a + (b - a) * k / kFadeSteps; };
    dc.FillSolidRect(area, RGB(mix(GetRValue(under), GetRValue(full)),
                               mix(GetGValue(under), GetGValue(full)),
                               mix(GetBValue(under), GetBValue(full))));
}

void CShellBreadcrumbCtrl::DrawElement(gfx::Canvas& dc, const Element& e, bool hot, bool withArrow,
                                       COLORREF textColor) {
    if (e.hidden || Empty(e.area))
        return;
    RECT area = e.area;
    // A part that is cooling is recognised by its left and right edges in m_FadingOut. If the
    // layout moved it meanwhile, it finds no match and is drawn plainly.
    if (hot) {
        FillHover(dc, area, true);
    } else if (std::any_of(m_FadingOut.begin(), m_FadingOut.end(), [&](const RECT& r) {
                   return r.left == area.left && r.right == area.right;
               })) {
        FillHover(dc, area, false);
    } else if (e.buttonLike) {
        dc.FillSolidRect(
            area, wk::GetSysColor(m_Browse.pressed ? wk::COLOR_BTNSHADOW : wk::COLOR_BTNFACE));
    }
    const int icon = std::max(16, Dx(16));
    // Moves area.left past the picture, so the text below starts after it. If the picture cannot
    // be rendered the area stays whole and the text takes the room.
    auto drawPicture = [&](const std::string& svg) {
        gfx::Image picture;
        if (!svg.empty() && wk::RasterizeSvg(svg, icon, icon, picture)) {
            dc.DrawImage(area.left + Dx(2), (area.top + area.bottom - icon) / 2, picture, nullptr,
                         true);
            area.left += Dx(2) + icon + Dx(4) - Dx(2);
        }
    };
    if (e.path == kMyComputerPath && m_bHasComputerIcon)
        drawPicture(m_strComputerIcon);
    else if (e.picture && m_bCopyPictureLoaded)
        drawPicture(m_strCopyPicture);
    RECT textArea = area;
    // Text stops where the arrow begins. What does not fit is cut with an ellipsis instead of
    // running under it.
    if (withArrow && !Empty(e.arrow))
        textArea.right = e.arrow.left;
    InflateRect(&textArea, -Dx(2), -Dy(2));
    dc.SetBkMode(gfx::TRANSPARENT);
    dc.SetTextColor(textColor);
    UINT format = gfx::DT_SINGLELINE | gfx::DT_VCENTER | gfx::DT_NOPREFIX | gfx::DT_END_ELLIPSIS;
    if (e.buttonLike)
        format |= gfx::DT_CENTER;
    dc.DrawText(e.ellipsis ? std::string(". . .") : e.text, textArea, format);
    if (withArrow && !Empty(e.arrow)) {
        const RECT& a = e.arrow;
        // For an arrow area 14 wide and 24 high, u is 14 / 4 = 3 and h is 1. At x 0 the
        // right-pointing triangle is (6, 9), (6, 15), (9, 12). Hot parts and the copy button point
        // down instead.
        int u = std::min(int(a.right - a.left), int(a.bottom - a.top)) / 4;
        u = std::clamp(u, Dx(2), Dx(4));
        const int cx = (a.left + a.right) / 2, cy = (a.top + a.bottom) / 2, h = u / 2;
        POINT pts[3];
        if (hot || e.picture) {
            pts[0] = POINT{cx - u, cy - h};
            pts[1] = POINT{cx + u, cy - h};
            pts[2] = POINT{cx, cy + h + 1};
        } else {
            pts[0] = POINT{cx - h, cy - u};
            pts[1] = POINT{cx - h, cy + u};
            pts[2] = POINT{cx + h + 1, cy};
        }
        dc.SelectPen(gfx::Pen::Solid(textColor, 1));
        dc.SelectBrush(gfx::Brush::Solid(textColor));
        dc.Polygon(pts, 3);
    }
    // Uses e.area, because the local area may have lost its left part to a picture.
    if (e.buttonLike)
        dc.FrameRect(e.area, gfx::Brush::Solid(wk::GetSysColor(wk::COLOR_BTNSHADOW)));
}

void CShellBreadcrumbCtrl::OnPaint() {
    wk::PaintCanvas dc(this);
    RECT client{};
    GetClientRect(&client);
    dc.SelectFont(m_Edit.m_hWnd ? m_Edit.GetFont() : GetFont());
    wk::CtlColor colors;
    // System colours are set first and the parent may overwrite them through the pointer it
    // receives. The message is sent, not posted, so the local struct is still alive when the
    // parent writes to it.
    colors.background = colors.brush = wk::GetSysColor(wk::COLOR_WINDOW);
    colors.text = wk::GetSysColor(wk::COLOR_WINDOWTEXT);
    if (wk::Wnd* parent = GetParent())
        parent->SendMessage(wk::WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(&colors), LPARAM(m_hWnd));
    dc.FillSolidRect(client, colors.brush);
    const COLORREF grey = wk::GetSysColor(wk::COLOR_GRAYTEXT);
    const COLORREF text = IsWindowEnabled() ? colors.text : grey;
    // While the whole path is edited the edit covers the bar, so just the background and the frame
    // are painted.
    if (!m_bEditingFullPath) {
        if (m_bEmpty) {
            if (!m_strPrompt.empty()) {
                RECT r = client;
                r.left += Dx(2);
                r.right -= Dx(2);
                dc.SetBkMode(gfx::TRANSPARENT);
                dc.SetTextColor(grey);
                dc.DrawText(m_strPrompt, r,
                            gfx::DT_SINGLELINE | gfx::DT_VCENTER | gfx::DT_NOPREFIX);
            }
        } else {
            // Measures anew on each paint instead of trusting m_bLayoutValid, so a font changed
            // without clearing the flag still takes effect.
            RecalcLayout();
            for (std::size_t i = 0; i < m_Segments.size(); ++i)
                DrawElement(dc, m_Segments[i], int(i) == m_nHotSegment, true, text);
            if (!m_bNameEditable && !m_strName.empty()) {
                // A name that cannot be edited has no visible edit window, so it is drawn like a
                // part, over the full height and without an arrow.
                Element name;
                name.text = DisplayText(m_strName);
                name.area = RECT{m_rcName.left, client.top, m_rcName.right, client.bottom};
                DrawElement(dc, name, false, false, text);
            }
            if (m_Extension.shown)
                DrawElement(dc, m_Extension.e, m_Extension.hot, m_Extension.withArrow, text);
            if (m_Copy.shown)
                DrawElement(dc, m_Copy.e, m_Copy.hot, m_Copy.withArrow, text);
            if (m_Browse.shown)
                DrawElement(dc, m_Browse.e, m_Browse.hot, false, text);
        }
    }
    dc.FrameRect(client, gfx::Brush::Solid(wk::GetSysColor(wk::COLOR_BTNSHADOW)));
}

// ---- hover ----

void CShellBreadcrumbCtrl::ClearHover() {
    m_nHotSegment = -1;
    m_Extension.hot = m_Copy.hot = m_Browse.hot = false;
}

void CShellBreadcrumbCtrl::UpdateHover(POINT pt) {
    if (m_bEmpty || m_bEditingFullPath)
        return;
    UpdateLayout();
    int hot = -1;
    for (std::size_t i = 0; i < m_Segments.size(); ++i)
        if (!m_Segments[i].hidden && Contains(m_Segments[i].area, pt))
            hot = int(i);
    auto over = [&](const Button& b) { return b.shown && !b.e.hidden && Contains(b.e.area, pt); };
    const bool ext = over(m_Extension), copy = over(m_Copy), browse = over(m_Browse);
    // Most mouse moves stay on the same part. Returning here keeps them from starting the fade
    // over and over.
    if (hot == m_nHotSegment && ext == m_Extension.hot && copy == m_Copy.hot &&
        browse == m_Browse.hot)
        return;
    // Has to be read before the flags change, since StartFade collects the new areas itself.
    const std::vector<RECT> before = HotAreas();
    m_nHotSegment = hot;
    m_Extension.hot = ext;
    m_Copy.hot = copy;
    m_Browse.hot = browse;
    StartFade(before);
}

// The areas of the hot segment and buttons. The index is checked because the segment list can be
// shorter than when it was set.
std::vector<RECT> CShellBreadcrumbCtrl::HotAreas() const {
    std::vector<RECT> areas;
    if (m_nHotSegment >= 0 && m_nHotSegment < int(m_Segments.size()))
        areas.push_back(m_Segments[std::size_t(m_nHotSegment)].area);
    for (const Button* b : {&m_Extension, &m_Copy, &m_Browse})
        if (b->hot)
            areas.push_back(b->e.area);
    return areas;
}

// Takes the areas that were hot before and compares nothing: old and new areas go into one
// rectangle to repaint. The caller must have set the new hot flags already.
void CShellBreadcrumbCtrl::StartFade(const std::vector<RECT>& before) {
    RECT changed{};
    for (const RECT& r : before)
        changed = Union(changed, r);
    for (const RECT& r : HotAreas())
        changed = Union(changed, r);
    m_FadingOut = before;
    m_nFadeStep = 0;
    if (m_hWnd) {
        SetTimer(kFadeTimer, kFadeMs / kFadeSteps);
        InvalidateRect(Empty(changed) ? nullptr : &changed, FALSE);
    } else {
        // Without a window there is no timer to advance the fade, so it counts as finished at
        // once.
        m_nFadeStep = kFadeSteps;
    }
}

// Repaints on each tick. At the last step the cooling areas are dropped and the timer stops, so an
// idle bar causes no work.
void CShellBreadcrumbCtrl::OnTimer(UINT_PTR id) {
    if (id != kFadeTimer)
        return;
    if (++m_nFadeStep >= kFadeSteps) {
        m_nFadeStep = kFadeSteps;
        m_FadingOut.clear();
        KillTimer(kFadeTimer);
    }
    Invalidate(FALSE);
}

void CShellBreadcrumbCtrl::OnMouseMove(UINT, POINT pt) {
    // Relayed before the early return, so the tooltips follow the mouse in the empty and editing
    // states too.
    m_ToolTips.RelayEvent(wk::WM_MOUSEMOVE, 0, wk::MAKELPARAM(pt.x, pt.y));
    if (m_bEmpty || m_bEditingFullPath)
        return;
    // A leave request serves one leave message. The flag is cleared in OnMouseLeave, and the next
    // move asks again.
    if (!m_bTracking) {
        m_bTracking = true;
        wk::TrackMouseEvent(m_hWnd, wk::TME_LEAVE);
    }
    UpdateHover(pt);
}

void CShellBreadcrumbCtrl::OnMouseLeave() {
    m_bTracking = false;
    // Taken before ClearHover wipes the flags that HotAreas reads. With nothing hot before, there
    // is nothing to fade and a plain repaint does.
    const std::vector<RECT> before = HotAreas();
    ClearHover();
    if (m_bEmpty || m_bEditingFullPath || before.empty())
        Invalidate(FALSE);
    else
        StartFade(before);
}

// ---- clicks ----

void CShellBreadcrumbCtrl::GoToFolder(const std::string& folder) {
    // Changes the folder and keeps the name and extension. Notifying the parent and adding to the
    // recent folders are left to the callers.
    m_strFolder = folder;
    BuildSegments();
    UpdateEmptyState();
    UpdateLayout();
    PositionEdit();
    if (m_hWnd)
        Invalidate(TRUE);
}

// Sends WM_NOTIFY and waits for it, so the struct can live on the stack. The parent may change the
// bar during the call, and callers should not hold references into the segments across it.
void CShellBreadcrumbCtrl::NotifyOwner(UINT code, int item) {
    wk::Wnd* parent = m_hWnd ? GetParent() : nullptr;
    if (!parent)
        return;
    NMBREADCRUMB nm;
    nm.hdr.hwndFrom = m_hWnd;
    nm.hdr.idFrom = UINT_PTR(GetDlgCtrlID());
    nm.hdr.code = code;
    nm.item = item;
    parent->SendMessage(wk::WM_NOTIFY, WPARAM(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&nm));
}

void CShellBreadcrumbCtrl::OnLButtonDown(UINT, POINT pt) {
    m_ToolTips.RelayEvent(wk::WM_LBUTTONDOWN, 0, wk::MAKELPARAM(pt.x, pt.y));
    if (m_bEditingFullPath) {
        // A click beside the edit, on the bar's margin, must not end the editing, so it just
        // returns the focus.
        m_Edit.SetFocus();
        return;
    }
    if (m_bEmpty || !IsWindowEnabled())
        return;
    UpdateLayout();
    for (std::size_t i = 0; i < m_Segments.size(); ++i) {
        const Element& s = m_Segments[i];
        if (s.hidden)
            continue;
        // Tested before the area, because the arrow lies inside it and its click would otherwise
        // count as one on the segment.
        if (Contains(s.arrow, pt)) {
            ShowSegmentMenu(int(i));
            return;
        }
        if (Contains(s.area, pt)) {
            if (!m_bSegmentClicksNavigate)
                break;
            // The first segment has its menu opened rather than being a target itself. In a
            // compact bar it is also the one shown as ". . .".
            if (i == 0 || s.path == kMyComputerPath) {
                ShowSegmentMenu(0);
                return;
            }
            // A copy is needed: GoToFolder rebuilds m_Segments, which destroys the element that s
            // refers to.
            const std::string folder = s.path;
            GoToFolder(folder);
            NotifyOwner(BCN_SEGMENTCLICKED, int(i));
            m_Recent.Add(folder);
            return;
        }
    }
    if (m_Copy.shown && !m_Copy.e.hidden) {
        if (m_Copy.withArrow && Contains(m_Copy.e.arrow, pt)) {
            ShowButtonMenu(m_Copy.e.arrow);
            return;
        }
        if (Contains(m_Copy.e.area, pt)) {
            // Copies the joined path, not the shown one, so bytes that DisplayText alters stay as
            // they are. The services, when set, replace the clipboard and the popup.
            const std::string full = GetFullPath();
            if (m_Services.copyText)
                m_Services.copyText(full);
            else
                CopyTextToClipboard(full);
            PopupInfo info;
            info.caption = resources::ResourceStore::Current().LoadString(20001);
            info.text =
                Lang("Tooltips.PathToClipboard", "The path has been copied to the clipboard");
            info.displayTime = 3000;
            info.templateIndex = 2;
            info.placement = 2;
            if (m_Services.showPopupInfo)
                m_Services.showPopupInfo(info);
            else
                ShowPopupInfo(info);
            return;
        }
    }
    if (m_Browse.shown && !m_Browse.e.hidden && Contains(m_Browse.e.area, pt)) {
        m_Browse.pressed = true;
        // With the capture the release arrives here even when the mouse has left the bar, and the
        // pressed look can be undone.
        SetCapture();
        InvalidateRect(&m_Browse.e.area, FALSE);
        return;
    }
    if (m_Extension.shown && !m_Extension.e.hidden) {
        if (m_Extension.withArrow && m_Extension.arrowOpensMenu &&
            Contains(m_Extension.e.arrow, pt)) {
            ShowButtonMenu(m_Extension.e.arrow);
            return;
        }
        if (Contains(m_Extension.e.area, pt)) {
            // A click on the extension leads to the name in front of it, fully selected. The
            // extension itself is not edited here.
            if (m_bNameEditable) {
                m_Edit.ShowWindow(wk::SW_SHOWNA);
                m_Edit.SetFocus();
                m_Edit.SetSel(0, -1);
            }
            return;
        }
    }
    if (m_bNameEditable && Contains(m_rcName, pt)) {
        m_Edit.ShowWindow(wk::SW_SHOWNA);
        m_Edit.SetFocus();
        // A click in the name box puts the caret at the end, then opens the list of names matching
        // the current text.
        const int n = m_Edit.GetWindowTextLength();
        m_Edit.SetSel(n, n);
        ShowNameList(EditText());
        return;
    }
    RECT client{};
    GetClientRect(&client);
    // Finds where the free room after the last visible part begins. With the copy button ending at
    // 250, a click from 256 on (at a scale of 1) starts editing the whole path. With no part to
    // measure from, it begins at the right edge and no click qualifies.
    int left = client.right;
    if (m_Copy.shown && !m_Copy.e.hidden)
        left = m_Copy.e.area.right + Dx(6);
    else if ((!m_Extension.shown || m_Extension.e.hidden) && m_Edit.m_hWnd &&
             m_Edit.IsWindowVisible())
        left = m_rcName.right + Dx(6);
    else if (m_Extension.shown && !m_Extension.e.hidden)
        left = m_Extension.e.area.right + Dx(6);
    left = std::clamp<int>(left, client.left, client.right);
    if (pt.x >= left && pt.x < client.right)
        BeginPathEdit(true);
}

void CShellBreadcrumbCtrl::OnLButtonUp(UINT, POINT pt) {
    if (m_bEditingFullPath || m_bEmpty || !m_Browse.pressed)
        return;
    wk::ReleaseCapture();
    m_Browse.pressed = false;
    InvalidateRect(&m_Browse.e.area, FALSE);
    // The press counts only if the mouse is still over the button on release, so moving away
    // cancels it. The item is -1, as no segment is involved.
    if (m_Browse.shown && !m_Browse.e.hidden && Contains(m_Browse.e.area, pt) && m_Browse.notify)
        NotifyOwner(BCN_BROWSE, -1);
}

// ---- tooltips ----

INT_PTR CShellBreadcrumbCtrl::OnToolHitTest(POINT pt, wk::ToolInfo* ti) {
    if (m_bEmpty || m_bEditingFullPath)
        return -1;
    UpdateLayout();
    // Segment i is tool i + 1, which leaves 0 unused and agrees with ToolText. ti may be null when
    // only the id is wanted.
    auto hit = [&](INT_PTR id, const RECT& r) {
        if (ti) {
            ti->rect = r;
            ti->text = ToolText(id);
            m_strToolTip = ti->text;
        }
        return id;
    };
    if (m_Copy.shown && !m_Copy.e.hidden && Contains(m_Copy.e.area, pt))
        return hit(kCopyTool, m_Copy.e.area);
    if (m_Browse.shown && !m_Browse.e.hidden && Contains(m_Browse.e.area, pt))
        return hit(kBrowseTool, m_Browse.e.area);
    for (std::size_t i = 0; i < m_Segments.size(); ++i)
        if (!m_Segments[i].hidden && Contains(m_Segments[i].area, pt))
            return hit(INT_PTR(i + 1), m_Segments[i].area);
    return -1;
}

std::string CShellBreadcrumbCtrl::ToolText(INT_PTR tool) const {
    if (m_bEmpty || m_bEditingFullPath)
        return {};
    if (tool == kCopyTool)
        return Lang("ShellBreadcrumbCtrl.TooltipCopy", "Copy path");
    if (tool == kBrowseTool)
        return Lang("ShellBreadcrumbCtrl.TooltipBrowse", "Browse...");
    if (tool >= 1 && tool <= INT_PTR(m_Segments.size())) {
        // Gives the whole path up to this level, while the segment itself shows only its own part.
        const std::string& path = m_Segments[std::size_t(tool - 1)].path;
        return path == kMyComputerPath ? Lang("ShellBreadcrumbCtrl.MyComputer", "This PC")
                                       : DisplayText(path);
    }
    return {};
}

// ---- theme ----

const char* CShellBreadcrumbCtrl::ButtonThemeForCode(int code) {
    // Codes without a case, such as 6 and 8 to 11, get the base theme.
    switch (code) {
    case 1:
        return "CXTPButtonThemeFlat";
    case 2:
        return "CXTPButtonThemeUltraFlat";
    case 3:
        return "CXTPButtonThemeOffice2000";
    case 4:
        return "CXTPButtonThemeOfficeXP";
    case 5:
        return "CXTPButtonThemeOffice2003";
    case 7:
        return "CXTPButtonThemeResource";
    case 12:
        return "CXTPButtonThemeOffice2013";
    case 13:
    case 14:
        return "CXTPButtonThemeVisualStudio2012Light";
    case 15:
        return "CXTPButtonThemeVisualStudio2012Dark";
    case 16:
        return "CXTPButtonThemeVisualStudio2015";
    case 17:
        return "CXTPButtonThemeNativeWindows10";
    default:
        return "CXTPButtonTheme";
    }
}

// Tries the theme's own picture, then the desktop's copy icon, then the icon loader, and takes the
// first that is found. A picture already loaded for the same suffix is kept.
void CShellBreadcrumbCtrl::LoadCopyPicture() {
    const std::string suffix = m_ThemeSuffix ? m_ThemeSuffix() : GetIconThemeSuffix();
    if (m_bCopyPictureLoaded && !m_strCopyPicture.empty() && suffix == m_strThemeSuffix)
        return;
    std::optional<std::string> svg = ThemePicture("BREADCRUMB_COPY" + suffix);
    if (!svg)
        svg = FreedesktopPicture("edit-copy", suffix == "_BLACK");
    if (!svg) {
        if (auto icon = LoadSvgIcon("BREADCRUMB_COPY" + suffix, 16))
            if (const auto* p = icon->Get(wk::ImageNormal); p && p->IsVector())
                svg = p->svg;
    }
    if (!svg) {
        // The fallback picture: the folder icon.
        if (!m_bCopyPictureLoaded)
            if (auto folder = FreedesktopPicture("folder")) {
                m_strCopyPicture = *folder;
                m_bCopyPictureLoaded = true;
            }
        // m_strThemeSuffix is left as it was, because the folder icon does not belong to this
        // theme. An earlier copy picture is kept in preference to it.
        return;
    }
    ++m_nCopyPictureLoads;
    m_strCopyPicture = *svg;
    m_strThemeSuffix = suffix;
    m_bCopyPictureLoaded = true;
}

void CShellBreadcrumbCtrl::ApplyTheme(int code) {
    m_nThemeCode = code;
    m_strButtonTheme = ButtonThemeForCode(code);
    LoadCopyPicture();
    // The copy button is wider or narrower depending on whether a picture exists, so the row may
    // need new places.
    m_bLayoutValid = false;
    if (m_hWnd)
        Invalidate(TRUE);
}

LRESULT CShellBreadcrumbCtrl::OnThemeMessage(WPARAM w, LPARAM) {
    ApplyTheme(int(w));
    return 0;
}

// ---- keyboard, focus and the edit ----

BOOL CShellBreadcrumbCtrl::PreTranslateMessage(wk::MSG* msg) {
    // Catches the edit's keys before the base class can use them, so Enter and Escape work on the
    // bar and not on the dialog around it.
    if (msg->message == wk::WM_KEYDOWN && m_Edit.m_hWnd && msg->hwnd == m_Edit.m_hWnd &&
        OnEditKey(UINT(msg->wParam)))
        return TRUE;
    return wk::Wnd::PreTranslateMessage(msg);
}

// Returns true for keys that must go no further. Both PreTranslateMessage and the edit's own
// WindowProc call it, whichever sees the key first.
bool CShellBreadcrumbCtrl::OnEditKey(UINT key) {
    if (m_bEditingFullPath) {
        if (key == UINT(wk::VK_RETURN)) {
            EndPathEdit(true);
            return true;
        }
        if (key == UINT(wk::VK_ESCAPE)) {
            // The former text goes back before EndPathEdit, which still reads the edit to work out
            // the selection in the name. The guard marks this as no typing.
            m_bTextGuard = true;
            m_Edit.SetWindowText(DisplayText(m_strTextBeforePathEdit));
            m_bTextGuard = false;
            EndPathEdit(false);
            return true;
        }
        // Down is swallowed here, as the list of names makes no sense for a whole path.
        return key == UINT(wk::VK_DOWN);
    }
    if (key == UINT(wk::VK_RETURN)) {
        int a = 0, b = 0;
        m_Edit.GetSel(a, b);
        m_nSavedSelStart = a;
        m_nSavedSelEnd = b;
        m_bRestorePending = true;
        CommitName();
        // Set after the commit, because CommitName may have put back another name. The whole name
        // is then selected.
        m_nSavedSelStart = 0;
        m_nSavedSelEnd = int(m_strName.size());
        // Posted, so the selection is set after the current key has been dealt with.
        PostMessage(kBreadcrumbRestoreSelection);
        return true;
    }
    if (key == UINT(wk::VK_ESCAPE)) {
        // Escape puts back the name as it was before typing.
        if (m_bNameBeforeTypingSaved) {
            m_strName = m_strNameBeforeTyping;
            m_bNameBeforeTypingSaved = false;
            m_bLayoutValid = false;
            PositionEdit();
            Invalidate(TRUE);
        }
        return true;
    }
    if (key == UINT(wk::VK_DOWN)) {
        ShowNameList(EditText());
        return true;
    }
    return false;
}

LRESULT CShellBreadcrumbCtrl::OnRestoreSelection(WPARAM, LPARAM) {
    // Several posted messages can be waiting for one restore. The first does the work and the
    // others find the flag cleared.
    if (!m_bRestorePending)
        return 0;
    m_bRestorePending = false;
    // If the user has already gone to another control, the selection is left alone.
    if (wk::GetFocus() != m_Edit.m_hWnd)
        return 0;
    const int n = m_Edit.GetWindowTextLength();
    int a = 0, b = 0;
    m_Edit.GetSel(a, b);
    if (a == 0 && b == n)
        return 0;
    // The range may stem from a longer text: 3 to 12 in a name of 8 becomes 3 to 8.
    if (m_nSavedSelStart >= 0 && m_nSavedSelEnd >= 0)
        m_Edit.SetSel(std::min(m_nSavedSelStart, n), std::min(m_nSavedSelEnd, n));
    return 0;
}

BOOL CShellBreadcrumbCtrl::OnCommand(WPARAM w, LPARAM l) {
    if (!m_Edit.m_hWnd || wk::HWND(l) != m_Edit.m_hWnd)
        return wk::Wnd::OnCommand(w, l);
    // Reacts to typing in name mode alone. Whole paths are read when the editing ends, and the
    // bar's own writes are marked by the guard.
    if (HIWORD(w) == wk::EN_CHANGE && !m_bTextGuard && !m_bEditingFullPath) {
        const std::string text = EditText();
        // Keeps PositionEdit from writing into the edit while the user is typing there.
        m_bTextGuard = true;
        if (text != m_strName) {
            // Saved at the first change only. Typing "clip", "clipx", "clipxy" keeps "clip" for
            // Escape and for the comparison in CommitName.
            if (!m_bNameBeforeTypingSaved) {
                m_strNameBeforeTyping = m_strName;
                m_bNameBeforeTypingSaved = true;
            }
            m_strName = text;
            m_bLayoutValid = false;
            UpdateLayout();
            PositionEdit();
            Invalidate(FALSE);
        }
        m_bTextGuard = false;
    }
    return TRUE;
}

// The bar takes no keys itself, so the focus goes on to the name with all of it selected.
void CShellBreadcrumbCtrl::OnSetFocus(wk::Wnd*) {
    if (m_bNameEditable && m_Edit.m_hWnd && !m_bEmpty) {
        m_Edit.SetFocus();
        m_Edit.SetSel(0, -1);
    }
}

void CShellBreadcrumbCtrl::OnKillFocus(wk::Wnd* next) {
    if (m_Browse.pressed) {
        m_Browse.pressed = false;
        wk::ReleaseCapture();
    }
    m_bTracking = false;
    ClearHover();
    Invalidate(FALSE);
    // An open menu takes the focus without the user having left the bar, so this must not commit
    // what is being typed.
    if (m_nMenuNesting >= 1)
        return;
    if (!m_bEditingFullPath) {
        // Focus moving from the bar to its own edit is not leaving either, and is excluded here
        // and in the branch below.
        if (m_Edit.m_hWnd && m_Edit.IsWindowVisible() && next != &m_Edit)
            CommitName();
    } else if (!next || next->m_hWnd != m_Edit.m_hWnd) {
        EndPathEdit(true);
    }
}

void CShellBreadcrumbCtrl::OnEditKillFocus() {
    if (m_nMenuNesting >= 1 || !m_hWnd)
        return;
    // The count that marks open menus also serves as a guard here. A commit can show a message,
    // which moves the focus again and would lead back into this method.
    ++m_nMenuNesting;
    if (m_bEditingFullPath)
        EndPathEdit(true);
    else
        CommitName();
    --m_nMenuNesting;
}

// Keeps the newest name first and at most 12 of them. Names that differ only in the case of ASCII
// letters count as one, with the newest spelling: "Clip" after "clip" leaves "Clip".
void CShellBreadcrumbCtrl::AddRecentName(const std::string& name) {
    if (name.empty())
        return;
    auto lower = [](std::string s) {
        for (char& c : s)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    const std::string key = lower(name);
    m_RecentNames.erase(std::remove_if(m_RecentNames.begin(), m_RecentNames.end(),
                                       [&](const std::string& n) { return lower(n) == key; }),
                        m_RecentNames.end());
    m_RecentNames.insert(m_RecentNames.begin(), name);
    if (m_RecentNames.size() > 12)
        m_RecentNames.resize(12);
}

void CShellBreadcrumbCtrl::ShowMessage(const std::string& key) {
    wk::Wnd* owner = m_hWnd ? GetParent() : nullptr;
    if (m_Services.showMessage)
        m_Services.showMessage(key, kErrorOk, owner);
    else
        MessageBoxKey(key.c_str(), kErrorOk, owner);
}

// Takes the edit's text as the name if it is valid, and otherwise puts back the former one and
// shows an error. Called when Enter is pressed and when the focus leaves.
void CShellBreadcrumbCtrl::CommitName() {
    if (!m_Edit.m_hWnd)
        return;
    const std::string text = EditText();
    const bool folderOnly = m_bFolderMode && !m_bNameEditable;
    // A bar without an editable name, or an empty bar, has nothing to commit unless there is text.
    // In other cases an emptied name goes on to the check below.
    if (!((!folderOnly && !m_bEmpty) || !text.empty()))
        return;
    if (IsValidFileName(text)) {
        // OnCommand has already copied each keystroke into m_strName, so a comparison with it
        // would find no change. The name saved before typing is the real reference.
        const bool changed =
            m_bNameBeforeTypingSaved ? text != m_strNameBeforeTyping : text != m_strName;
        m_strName = text;
        AddRecentName(text);
        if (changed) {
            m_bNameBeforeTypingSaved = false;
            m_strNameBeforeTyping.clear();
            NotifyOwner(BCN_PATHCHANGED);
        }
        return;
    }
    m_strName = m_bNameBeforeTypingSaved ? m_strNameBeforeTyping : m_strName;
    m_bTextGuard = true;
    m_Edit.SetWindowText(DisplayText(m_strName));
    m_bTextGuard = false;
    m_Edit.SetSel(0, -1);
    m_bNameBeforeTypingSaved = false;
    m_strNameBeforeTyping.clear();
    m_bLayoutValid = false;
    PositionEdit();
    Invalidate(TRUE);
    // Comes last, since the message takes the focus and may bring other calls in. By then the bar
    // has its former name back.
    ShowMessage("Errors.InvalidFileName");
}

// Turns the edit from the name into the whole path. The name's selection is remembered for the
// return, and EndPathEdit undoes the change.
void CShellBreadcrumbCtrl::BeginPathEdit(bool selectAll) {
    if (m_Edit.m_hWnd) {
        int a = 0, b = 0;
        m_Edit.GetSel(a, b);
        const int n = int(m_strName.size());
        m_nSavedSelStart = std::clamp(a, 0, n);
        m_nSavedSelEnd = std::clamp(b, 0, n);
    }
    // Set before the edit is touched: OnCommand must ignore the new text, and PositionEdit must
    // spread the edit over the whole bar.
    m_bEditingFullPath = true;
    m_strTextBeforePathEdit = GetFullPath();
    // With an editable folder name, "/media/out/" is offered as "/media/out", so the text ends
    // with the name itself.
    if (m_bFolderMode && m_bNameEditable)
        m_strTextBeforePathEdit = StripTrailingSlashes(m_strTextBeforePathEdit);
    if (m_Edit.m_hWnd) {
        m_bTextGuard = true;
        // A whole path can be much longer than the limit that applies to a name.
        m_Edit.SetLimitText(4096);
        m_Edit.SetWindowText(DisplayText(m_strTextBeforePathEdit));
        m_bTextGuard = false;
        PositionEdit();
        m_Edit.ShowWindow(wk::SW_SHOWNA);
        m_Edit.SetFocus();
        if (selectAll)
            m_Edit.SetSel(0, -1);
    }
    ClearHover();
    Invalidate(TRUE);
}

// Applies or drops the typed path, then returns the edit to the name. A second call, for instance
// from the focus moving during the first, finds the flag cleared and does nothing.
void CShellBreadcrumbCtrl::EndPathEdit(bool apply) {
    if (!m_bEditingFullPath)
        return;
    std::optional<std::string> error;
    std::string typed;
    if (m_Edit.m_hWnd) {
        int a = 0, b = 0;
        m_Edit.GetSel(a, b);
        typed = m_Edit.GetWindowText();
        // The shown form of a path whose bytes are not UTF-8 stands for those bytes.
        if (typed == DisplayText(m_strTextBeforePathEdit))
            typed = m_strTextBeforePathEdit;
        // Translates a selection within the path into one within the name. Without a match the
        // selection saved by BeginPathEdit stays.
        if (auto mapped = MapSelectionToName(typed, a, b, m_bFolderMode)) {
            m_nSavedSelStart = mapped->first;
            m_nSavedSelEnd = mapped->second;
        }
        if (apply) {
            // A rejected path is treated as cancelled: the bar keeps its former path, and the
            // error waits until the edit is back in place.
            error = ValidateTypedPath(typed, m_bFolderMode && !m_bNameEditable,
                                      m_bFolderMode && m_bNameEditable, View());
            if (error)
                apply = false;
        }
    } else {
        apply = false;
    }
    // Still runs in path mode, so a PositionEdit on the way does not put the name into the edit.
    // The flag is cleared right after.
    if (apply)
        ApplyTypedPath(typed);
    m_bEditingFullPath = false;
    m_strTextBeforePathEdit.clear();
    if (m_Edit.m_hWnd) {
        m_bTextGuard = true;
        m_Edit.SetLimitText(kMaxNameLength);
        m_Edit.SetWindowText(DisplayText(m_strName));
        m_bTextGuard = false;
        m_bRestorePending = true;
        PostMessage(kBreadcrumbRestoreSelection);
    }
    m_bLayoutValid = false;
    UpdateLayout();
    PositionEdit();
    Invalidate(TRUE);
    // Shown after the bar is complete again, because the message can move the focus and cause a
    // repaint.
    if (error)
        ShowMessage(*error);
}

// Gives the text in its stored form, so comparisons with m_strName do not see a change that lies
// only in how the name is shown.
std::string CShellBreadcrumbCtrl::EditText() const {
    if (!m_Edit.m_hWnd)
        return {};
    const std::string text = m_Edit.GetWindowText();
    // The shown form of a name whose bytes are not UTF-8 stands for those bytes.
    return text == DisplayText(m_strName) ? m_strName : text;
}

void CShellBreadcrumbCtrl::ApplyTypedPath() {
    ApplyTypedPath(m_Edit.m_hWnd ? m_Edit.GetWindowText() : std::string());
}

// Brings typed text into the bar and notifies the parent if it made a difference. A folder
// replaces m_strFolder and leaves the name alone, while other text replaces the whole path through
// SetPath.
void CShellBreadcrumbCtrl::ApplyTypedPath(const std::string& typed) {
    std::string t = NormalizeTypedPath(typed);
    const bool folderOnly = m_bFolderMode && !m_bNameEditable;
    if (folderOnly || IsFolderPath(t)) {
        const std::string f = StripTrailingSlashes(t);
        if (f != m_strFolder) {
            m_strFolder = f;
            BuildSegments();
            UpdateEmptyState();
            // During path editing the layout and the edit are left to EndPathEdit, which does both
            // at its end.
            if (!m_bEditingFullPath) {
                UpdateLayout();
                PositionEdit();
            }
            if (m_hWnd)
                Invalidate(TRUE);
            NotifyOwner(BCN_PATHCHANGED);
            m_Recent.Add(f);
        }
        return;
    }
    if (!m_bFolderMode) {
        std::string name, extension;
        SplitFileName(t, false, name, extension);
        // The bar's extension is kept: under ".mp4" a typed name without one gets ".mp4", and one
        // split off as ".avi" ends in ".avi.mp4". The same extension is not added twice.
        if (extension != m_strExtension)
            t += m_strExtension;
    } else {
        // SetPath takes the mode from the form of the path, so the slash marks the text as a
        // folder again.
        t = AddTrailingSlash(t);
    }
    if (t != GetFullPath()) {
        SetPath(t);
        NotifyOwner(BCN_PATHCHANGED);
    }
}

// Puts the edit where the current mode wants it and makes its text agree with m_strName. Clear
// m_bLayoutValid first if anything changed, as the place comes from the cached layout.
void CShellBreadcrumbCtrl::PositionEdit() {
    UpdateLayout();
    if (!m_Edit.m_hWnd)
        return;
    if (m_bEditingFullPath) {
        RECT client{};
        GetClientRect(&client);
        InflateRect(&client, -Dx(2), -Dy(2));
        m_Edit.MoveWindow(client);
        m_Edit.ShowWindow(wk::SW_SHOWNA);
        m_Edit.Invalidate(FALSE);
        return;
    }
    // Read before the text is replaced, because that loses the selection. Both ends are then
    // limited to the length of the new name.
    int a = 0, b = 0;
    m_Edit.GetSel(a, b);
    m_Edit.MoveWindow(m_rcName);
    // Writes only if the texts differ, so an untouched edit keeps its caret.
    if (!m_bTextGuard && EditText() != m_strName) {
        m_bTextGuard = true;
        m_Edit.SetWindowText(DisplayText(m_strName));
        m_bTextGuard = false;
        const int n = int(m_strName.size());
        m_Edit.SetSel(std::clamp(a, 0, n), std::clamp(b, 0, n));
    }
    m_Edit.Invalidate(FALSE);
    m_Edit.ShowWindow(!m_bNameEditable || m_bEmpty ? wk::SW_HIDE : wk::SW_SHOWNA);
}

// ---- drop-downs ----

BreadcrumbMenuTexts MenuTexts(const CShellBreadcrumbCtrl&) {
    auto& lang = base::CLanguageManager::Instance();
    BreadcrumbMenuTexts t;
    t.noItems = lang.GetStringByKey("ShellBreadcrumbCtrl.NoItems", "No items to show");
    t.recentFolders = lang.GetStringByKey("ShellBreadcrumbCtrl.RecentFolders", "Recent folders");
    t.recentNames = lang.GetStringByKey("ShellBreadcrumbCtrl.RecentNames", "Recent file names");
    t.hiddenSegments =
        lang.GetStringByKey("ShellBreadcrumbCtrl.OverflowSegments", "Hidden path segments");
    // This text comes from the string resources, so an English fallback has to be supplied by hand
    // if it is empty.
    t.showInFolder = resources::ResourceStore::Current().LoadString(20117);
    if (t.showInFolder.empty())
        t.showInFolder = "Show in folder";
    t.editFullPath = lang.GetStringByKey("ShellBreadcrumbCtrl.EditFullPath", "Edit full path");
    return t;
}

void CShellBreadcrumbCtrl::ShowSegmentMenu(int index) {
    if (!m_bMenus || index < 0 || index >= int(m_Segments.size()))
        return;
    // While the count is raised, losing the focus to the menu does not commit the name or end the
    // path editing.
    ++m_nMenuNesting;
    SegmentMenuInput in;
    // Passes on hidden levels as well, marked as such, so that a compact bar's menu can know about
    // them.
    for (const Element& s : m_Segments) {
        in.segments.push_back({s.text, s.path});
        in.hidden.push_back(s.hidden);
    }
    in.index = index;
    in.compact = m_bCompact;
    in.recentFolders = m_Recent.Get();
    in.recentNames = m_RecentNames;
    in.recentNamesInLastSegment = m_bRecentNamesInLastSegment;
    in.extension = m_strExtension;
    in.extraPlaces = m_ExtraPlaces;
    // Kept in a member, since a chosen entry returns only a tag, and OnMenuCommand looks up its
    // text in m_Menu.
    m_Menu = BuildSegmentMenu(in, View(), MenuTexts(*this));
    const Element& s = m_Segments[std::size_t(index)];
    POINT at{s.arrow.right, s.arrow.bottom};
    ClientToScreen(&at);
    TrackMenu(m_Menu, at);
    --m_nMenuNesting;
}

void CShellBreadcrumbCtrl::ShowButtonMenu(const RECT& anchor) {
    if (!m_bMenus)
        return;
    ++m_nMenuNesting;
    m_Menu = BuildButtonMenu(m_bNameEditable, m_RecentNames, m_strExtension, MenuTexts(*this));
    POINT at{anchor.right, anchor.bottom};
    ClientToScreen(&at);
    TrackMenu(m_Menu, at);
    --m_nMenuNesting;
}

void CShellBreadcrumbCtrl::ShowNameList(const std::string& typed) {
    if (!m_bMenus)
        return;
    ++m_nMenuNesting;
    // Replaces the previous menu, so positions in older tags no longer apply. The list opens below
    // the left edge of the name box.
    m_Menu =
        BuildNameList(m_strFolder, m_bFolderMode, m_strExtension, typed, View(), MenuTexts(*this));
    POINT at{m_rcName.left, m_rcName.bottom};
    ClientToScreen(&at);
    TrackMenu(m_Menu, at);
    --m_nMenuNesting;
}

// Shows the menu and does not return until it is closed. A trackMenu service takes over
// completely; without a backend or window nothing is shown.
void CShellBreadcrumbCtrl::TrackMenu(const BreadcrumbMenu& menu, POINT screen) {
    if (m_Services.trackMenu) {
        m_Services.trackMenu(*this, menu, screen);
        return;
    }
    wk::App* app = wk::App::Get();
    if (!app || !app->GetBackend() || !m_hWnd)
        return;
    // The tags are keyed by the controls of the former holder, which is replaced on the next line,
    // so they have to go with it.
    m_MenuTags.clear();
    m_pMenuHolder = std::make_unique<wk::CommandBar>(nullptr, 0, "");
    wk::BarControl* owner = m_pMenuHolder->Add(wk::ControlButton, 0, "");
    if (!owner)
        return;
    const int iconSize = std::max(16, Dx(16));
    // A std::function, because a lambda cannot call itself by name and submenus need the same
    // treatment. Capturing by reference is enough, as it is used within this method only.
    std::function<void(wk::CommandBar*, const std::vector<BreadcrumbEntry>&)> fill =
        [&](wk::CommandBar* bar, const std::vector<BreadcrumbEntry>& entries) {
            for (const BreadcrumbEntry& e : entries) {
                const int type = e.type == BreadcrumbEntry::Type::Label     ? wk::ControlLabel
                                 : e.type == BreadcrumbEntry::Type::SubMenu ? wk::ControlPopup
                                                                            : wk::ControlButton;
                wk::BarControl* c = bar->Add(type, kBreadcrumbMenuCommand, e.caption);
                if (!c)
                    continue;
                c->SetBeginGroup(e.beginGroup);
                c->SetEnabled(e.enabled);
                if (const UINT icon = MenuIconId(e.icon, iconSize))
                    c->SetIconId(icon);
                // Links the control to its entry. OnNotify finds the tag here when the control is
                // executed.
                m_MenuTags[c] = e.tag;
                if (e.type == BreadcrumbEntry::Type::SubMenu)
                    fill(c->CreatePopupBar(), e.children);
            }
        };
    fill(owner->CreatePopupBar(), menu.entries);
    wk::PopupBar* shown = wk::PopupBar::Open(*owner, screen, m_hWnd);
    if (!shown)
        return;
    // The handle is copied so that the loop's test does not read the object, which may go away
    // with its window while the menu is open.
    const wk::HWND self = m_hWnd;
    app->GetBackend()->RunLoopUntil(
        [shown, self] { return wk::PopupBar::GetOpen() != shown || !wk::IsWindow(self); });
    // The loop ended while this menu was still open, so the window has gone and the menu must not
    // stay behind.
    if (wk::PopupBar::GetOpen() == shown)
        wk::PopupBar::CloseAll();
}

BOOL CShellBreadcrumbCtrl::OnNotify(WPARAM w, LPARAM l, LRESULT* result) {
    const auto* hdr = reinterpret_cast<const wk::NMHDR*>(l);
    if (hdr && hdr->code == wk::CBN_EXECUTE) {
        const auto* nm = reinterpret_cast<const wk::NMBARCONTROL*>(l);
        if (!nm->control)
            return wk::Wnd::OnNotify(w, l, result);
        // A control without a tag runs nothing, but its notification is still reported as handled.
        const auto it = m_MenuTags.find(nm->control);
        if (it != m_MenuTags.end())
            OnMenuCommand(it->second);
        if (result)
            *result = 1;
        return TRUE;
    }
    return wk::Wnd::OnNotify(w, l, result);
}

LRESULT CShellBreadcrumbCtrl::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    if (msg == wk::WM_SETTEXT) {
        // A text set on the bar is a path from outside (as SetPath); the window's text follows.
        const char* text = reinterpret_cast<const char*>(l);
        // Stored directly, because this branch returns without calling the base class. A null text
        // counts as an empty path.
        if (wk::WindowData* d = wk::FindWindowData(m_hWnd))
            d->text = text ? text : "";
        SetPath(text ? text : "");
        return TRUE;
    }
    // The mouse state is dropped here, as the release or leave message may not come any more. The
    // base class still gets the message afterwards.
    if (msg == kCancelMode || msg == kActivateApp) {
        if (m_Browse.pressed) {
            m_Browse.pressed = false;
            wk::ReleaseCapture();
        }
        m_bTracking = false;
        ClearHover();
        if (m_hWnd)
            Invalidate(FALSE);
    }
    return wk::Wnd::WindowProc(msg, w, l);
}

// Carries out a chosen entry. The tag holds its kind and its position in m_Menu.texts; a position
// outside the list leaves the text empty, and the folder and name cases then do nothing.
void CShellBreadcrumbCtrl::OnMenuCommand(std::int64_t tag) {
    const EntryTag t = ReadEntryTag(tag);
    std::string text;
    if (t.position >= 0 && t.position < int(m_Menu.texts.size()))
        text = m_Menu.texts[std::size_t(t.position)];
    switch (t.kind) {
    case kEntryDrive:
    case kEntryFolder:
    case kEntryPlace:
    case kEntryRecentFolder: {
        if (text.empty())
            return;
        // Works on a local copy of the text, so a menu opened by the parent during the
        // notification cannot change it.
        const std::string folder = StripTrailingSlashes(text);
        GoToFolder(folder);
        NotifyOwner(BCN_PATHCHANGED);
        m_Recent.Add(folder);
        return;
    }
    case kEntryName: {
        if (text.empty())
            return;
        std::string name, extension;
        SplitFileName(text, m_bFolderMode, name, extension);
        // An entry without an extension keeps the one the bar has, and one with an extension
        // replaces it.
        if (extension.empty()) {
            m_strName = text;
        } else {
            m_strName = name;
            m_strExtension = extension;
        }
        // The choice is final, so Escape must not return to what was typed before it.
        m_bNameBeforeTypingSaved = false;
        UpdateEmptyState();
        m_bLayoutValid = false;
        PositionEdit();
        if (m_Edit.m_hWnd) {
            m_Edit.SetFocus();
            m_Edit.SetSel(0, -1);
        }
        if (m_hWnd)
            Invalidate(TRUE);
        NotifyOwner(BCN_PATHCHANGED);
        m_Recent.Add(m_strFolder);
        return;
    }
    case kEntryFixed:
        if (t.subKind == kFixedShowInFolder) {
            // The file may not exist yet, for example as the target of a save. Its folder is
            // opened in that case.
            std::string p = GetFullPath();
            if (!View().Exists(p))
                p = AddTrailingSlash(m_strFolder);
            if (m_Services.openFolder)
                m_Services.openFolder({p});
            else
                OpenFolderAndSelectFiles({p});
        } else if (t.subKind == kFixedEditFullPath) {
            BeginPathEdit(true);
        }
        return;
    default:
        return;
    }
}

} // namespace qc::ui
