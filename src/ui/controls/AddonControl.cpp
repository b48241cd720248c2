/*
 * Builds the bar's layout as an in-memory dialog template, binds its three controls and turns
 * clicks into calls on the owner. What the buttons stand for is kept elsewhere, in PlayerOnTopFlag
 * and in the owner's play-list flag and page counter, and the bar just picks pictures to match.
 * Each click handler changes the shared value before it asks the owner to act, because the owner
 * reads that value back. Painting also feeds the buttons: the black drawn here is copied into them
 * as their background.
 */
#include "ui/controls/AddonControl.h"

#include <climits>

#include "platform/window/core/PaintCanvas.h"

namespace qc::ui {

int PlayerOnTopFlag = 0;

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);

// Positions and sizes are in dialog units, not pixels, and each rectangle is written as left, top,
// left + width, top + height.
wk::DialogTemplate MakeTemplate() {
    wk::DialogTemplate t;
    t.id = CAddonControl::IDD;
    t.size = SIZE{312, 22};
    t.style = wk::WS_CHILD;
    const DWORD button = wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP | wk::BS_OWNERDRAW;
    t.items = {
        {CAddonControl::IDC_ONTOP, wk::kButtonClass, "", RECT{7, 1, 7 + 18, 1 + 16}, button, 0},
        {CAddonControl::IDC_PLAYLIST, wk::kButtonClass, "", RECT{287, 1, 287 + 18, 1 + 16}, button,
         0},
        {CAddonControl::IDC_INFO, wk::kStaticClass, "", RECT{35, 2, 35 + 221, 2 + 14},
         wk::WS_CHILD | wk::WS_VISIBLE | wk::SS_CENTER | wk::SS_NOTIFY, 0},
    };
    return t;
}

// The four pictures of a button: "<stem>normal", "<stem>highlighted", "<stem>pressed" and
// "<stem>disabled".
void SetPictures(CBitmapButtonEx& button, const std::string& stem) {
    const std::string normal = stem + "normal", hot = stem + "highlighted",
                      pressed = stem + "pressed", disabled = stem + "disabled";
    button.SetBitmaps(normal.c_str(), hot.c_str(), pressed.c_str(), disabled.c_str());
}

} // namespace

WK_BEGIN_MESSAGE_MAP(CAddonControl, wk::Page)
WK_ON_WM_PAINT()
WK_ON_WM_SIZE()
WK_ON_BN_CLICKED(IDC_ONTOP, OnOnTop)
WK_ON_BN_CLICKED(IDC_PLAYLIST, OnPlayList)
WK_ON_CONTROL(wk::STN_CLICKED, IDC_INFO, OnInfoText)
WK_END_MESSAGE_MAP()

const wk::DialogTemplate& CAddonControl::Template() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for each bar made from it.
    static const wk::DialogTemplate t = MakeTemplate();
    return t;
}

CAddonControl::CAddonControl() : wk::Page(Template()) {}

void CAddonControl::DoDataExchange(wk::DDX* dx) {
    wk::Page::DoDataExchange(dx);
    wk::DDX_Control(dx, IDC_INFO, m_Text);
    wk::DDX_Control(dx, IDC_ONTOP, m_btnOnTop);
    wk::DDX_Control(dx, IDC_PLAYLIST, m_btnPlayList);
}

BOOL CAddonControl::OnInitDialog() {
    wk::Page::OnInitDialog();
    // The bar is painted first, so the buttons take their background from its black.
    UpdateWindow();
    // White on black, centred on one line, without a border.
    m_Text.SetFont("Tahoma", wk::MulDiv(12, wk::Dpi().y, 96), 400);
    m_Text.SetBorder(0, 20);
    LoadOnTopImages();
    m_btnOnTop.SetBackground(CBitmapButtonEx::kParentBackground);
    LoadPlayListImages(false);
    m_btnPlayList.SetBackground(CBitmapButtonEx::kParentBackground);
    // The last four numbers tell how far each edge (left, top, right, bottom) follows the bar's
    // growth. When the bar widens by 200 pixels, the on-top button stays, the text grows by 200
    // and the play-list button moves right by 200 at its old width.
    SetResize(IDC_ONTOP, 0, 0, 0, 0);
    SetResize(IDC_INFO, 0, 0, 1, 0);
    SetResize(IDC_PLAYLIST, 1, 0, 1, 0);
    return TRUE;
}

void CAddonControl::LoadOnTopImages() {
    SetPictures(m_btnOnTop, PlayerOnTopFlag ? "ontop_active_" : "ontop_");
}

void CAddonControl::LoadPlayListImages(bool shown) {
    SetPictures(m_btnPlayList, shown ? "playlist_active_" : "playlist_");
}

void CAddonControl::OnPaint() {
    wk::PaintCanvas dc(this);
    RECT client{};
    GetClientRect(&client);
    dc.FillSolidRect(client, kBlack);
    // The buttons show these pixels behind their pictures (taken once).
    m_btnOnTop.CaptureBackground(dc);
    m_btnPlayList.CaptureBackground(dc);
}

void CAddonControl::OnSize(UINT type, int cx, int cy) {
    wk::Page::OnSize(type, cx, cy);
    Invalidate(TRUE);
}

void CAddonControl::OnOnTop() {
    // Flipped first, since both ApplyTopmost and LoadOnTopImages read the flag. Without an owner
    // the flag and the pictures still change.
    PlayerOnTopFlag = PlayerOnTopFlag ? 0 : 1;
    if (m_pOwner)
        m_pOwner->ApplyTopmost();
    LoadOnTopImages();
}

void CAddonControl::OnPlayList() {
    if (!m_pOwner)
        return;
    const bool shown = !m_pOwner->GetPlayListShown();
    // The new value must be stored before TogglePlayList, which takes the direction from the flag
    // rather than from an argument.
    m_pOwner->SetPlayListShown(shown);
    m_pOwner->TogglePlayList();
    LoadPlayListImages(shown);
}

void CAddonControl::OnInfoText() {
    if (!m_pOwner || !m_pOwner->HasCurrentMediaItem())
        return;
    const long long counter = m_pOwner->GetInfoPageCounter();
    // Rounds down to the start of the current page, then adds one page: 35 gives 70, and 70 gives
    // 140. The sum is done in long long because a counter of 2147483590 or more would pass
    // INT_MAX; such a counter goes back to 0.
    const long long next = (counter / kInfoPageStep) * kInfoPageStep + kInfoPageStep;
    m_pOwner->SetInfoPageCounter(next > INT_MAX ? 0 : int(next));
}

} // namespace qc::ui
