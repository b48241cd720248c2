/*
 * Builds option pages from a list of row descriptions and moves values between their controls and
 * the program's named parameters. The constructor turns the rows into a dialog template, and
 * OnInitDialog wraps the created controls in typed objects kept in maps by control id.
 * ReloadFromSettings then copies parameters into controls through ReloadRow, and OnOK copies them
 * back through StoreRow before ApplyExtra runs. Edits in between stay in the controls, so leaving
 * without OnOK changes no parameter here. Pages too long for the template get a vertical scroll
 * bar, and ScrollPageTo moves their child windows.
 */
#include "ui/options/OptionsPage.h"

#include <algorithm>
#include <cmath>

#include "base/appparams/AppParameters.h"
#include "ui/controls/DialogKit.h"

namespace qc::ui {

namespace {

constexpr int kRowHeight = 13;
// Both sizes are in dialog units, like the template's rectangles; the scrolling code further down
// works in pixels.
constexpr int kPageHeight = 234;

// Parameters of these four types are all read and written through a 32-bit integer pointer, so a
// type may join the list only if its variable has that layout.
bool IsIntType(int type) {
    return type == base::kAppParamInt || type == base::kAppParamBool ||
           type == base::kAppParamUInt || type == base::kAppParamColor;
}

bool IsTextType(int type) {
    return type == base::kAppParamText || type == base::kAppParamFolder;
}

// The page template from its rows: a caption on the left and the control on the right, one row
// under the other; checks, separators and buttons take the whole width. Rows that do not fit the
// page even packed close run on below it, and a scroll bar on the right brings them into view.
wk::DialogTemplate MakePageTemplate(UINT id, const std::vector<OptionRow>& rows) {
    wk::DialogTemplate t;
    t.id = id;
    t.size = SIZE{318, kPageHeight};
    t.style = wk::WS_CHILD | wk::WS_CLIPCHILDREN;
    // Checks and captions take less room than fields; a long page packs them closer.
    int fields = 0, lines = 0;
    // Counts the rows by height class before any is placed, because the spacing depends on the
    // totals. Buttons count as fields, and hidden rows count as nothing.
    for (const OptionRow& row : rows) {
        if (row.hidden)
            continue;
        (row.kind == OptionKind::Check || row.kind == OptionKind::Separator ? lines : fields)++;
        if (row.sameLine)
            --lines; // the check box before it shares the field's line
    }
    // Worked example: 10 fields leave 234 - 6 - 130 = 98 units. Eight check or separator lines fit
    // at 12 each (96), nine need 10 each (90), ten need 9 each (90). Eleven would take 99 even at
    // 9, so the page scrolls and goes back to the roomy 12.
    const int room = kPageHeight - 6 - fields * kRowHeight;
    const bool scrolls = lines * 9 > room;
    const int lineHeight = scrolls ? 12 : lines * 12 <= room ? 12 : lines * 10 <= room ? 10 : 9;
    // Room for the scroll bar on the right.
    const int right = scrolls ? 303 : 311;
    int y = 4;
    // Captions get running ids from 0xF000 up, apart from the row ids, as no code here looks them
    // up again.
    UINT labelId = 0xF000;
    int lastY = y;
    for (const OptionRow& row : rows) {
        const std::size_t first = t.items.size();
        const int rowY = y;
        if (row.sameLine && !t.items.empty()) {
            y = lastY;
            t.items.back().rect.right = 184; // the check box keeps the left half
        }
        // Remembers where this row starts, so that a following sameLine row can go back up to it
        // after y has moved on.
        lastY = y;
        switch (row.kind) {
        case OptionKind::Check:
            t.items.push_back(
                dlg::Check(row.id, row.caption, RECT{7 + row.indent, y, right, y + 11}));
            break;
        case OptionKind::Separator:
            t.items.push_back(dlg::Label(row.id, row.caption, RECT{4, y + 1, right + 3, y + 11}));
            break;
        case OptionKind::Button:
            t.items.push_back(dlg::Button(row.id, row.caption, RECT{7, y - 1, 107, y + 12}));
            break;
        // The field kinds: a caption in the left half, unless the check box before already serves
        // as one, and the control from 186 to the right edge.
        default: {
            if (!row.sameLine)
                t.items.push_back(dlg::Label(labelId++, row.caption, RECT{7, y + 2, 184, y + 12}));
            const RECT r{186, y, right, y + 12};
            // The track bar stops 35 units short of the edge to leave room for the label that
            // shows its value; SetSliderPos replaces the initial "0 %".
            if (row.kind == OptionKind::Slider) {
                t.items.push_back(dlg::Item(row.id, wk::kTrackBarClass,
                                            RECT{r.left, r.top - 1, right - 35, r.bottom + 6},
                                            wk::WS_TABSTOP));
                t.items.push_back(dlg::Label(row.valueLabel, "0 %",
                                             RECT{right - 32, r.top + 2, right, r.bottom}));
            } else if (row.kind == OptionKind::ComboData || row.kind == OptionKind::ComboIndex)
                t.items.push_back(
                    dlg::Item(row.id, wk::kComboBoxClass, r,
                              wk::CBS_DROPDOWNLIST | wk::WS_VSCROLL | wk::WS_TABSTOP));
            else if (row.kind == OptionKind::Color)
                t.items.push_back(dlg::Label(row.id, "", RECT{r.left, r.top, 260, r.bottom}));
            else
                t.items.push_back(dlg::EditBox(
                    row.id, row.kind == OptionKind::Text ? r : RECT{r.left, r.top, 260, r.bottom},
                    row.extraStyle));
        }
        }
        // A slider row advances by 19 instead of 13 because its track bar reaches 6 units below
        // the usual field.
        y += row.kind == OptionKind::Check || row.kind == OptionKind::Separator ? lineHeight
             : row.kind == OptionKind::Slider                                   ? kRowHeight + 6
                                                                                : kRowHeight;
        if (row.hidden) {
            // Its controls exist for the parameter's sake and take no room.
            for (std::size_t i = first; i < t.items.size(); ++i)
                t.items[i].style &= ~wk::WS_VISIBLE;
            y = rowY;
        }
    }
    // Added last and only when needed. The presence of this control is what later tells
    // OnInitDialog that the page scrolls.
    if (scrolls)
        t.items.push_back(dlg::Item(kPageScrollBar, wk::kScrollBarClass,
                                    RECT{308, 0, 318, kPageHeight}, wk::SBS_VERT));
    return t;
}

} // namespace

// Returns false and leaves out untouched if the parameter is unknown, has no variable or is not of
// an integer type. Callers rely on this to keep a control as it is when there is nothing to load.
bool GetOptionInt(const std::string& name, std::int32_t& out) {
    const base::AppParameterEntry* e = base::FindAppParameter(name);
    if (!e || !e->variable || !IsIntType(e->type))
        return false;
    out = *static_cast<const std::int32_t*>(e->variable);
    return true;
}

// Writes straight into the program's variable, without a range check; StoreRow clamps numbers and
// sliders before calling.
bool SetOptionInt(const std::string& name, std::int32_t value) {
    const base::AppParameterEntry* e = base::FindAppParameter(name);
    if (!e || !e->variable || !IsIntType(e->type))
        return false;
    *static_cast<std::int32_t*>(e->variable) = value;
    return true;
}

// Text counterpart of GetOptionInt, with the same refusals: an integer parameter asked for as text
// gives false, so the variable is never read as the wrong type.
bool GetOptionText(const std::string& name, std::string& out) {
    const base::AppParameterEntry* e = base::FindAppParameter(name);
    if (!e || !e->variable || !IsTextType(e->type))
        return false;
    out = *static_cast<const std::string*>(e->variable);
    return true;
}

bool SetOptionText(const std::string& name, const std::string& value) {
    const base::AppParameterEntry* e = base::FindAppParameter(name);
    if (!e || !e->variable || !IsTextType(e->type))
        return false;
    *static_cast<std::string*>(e->variable) = value;
    return true;
}

// The template is built from m_Rows, since the rows argument has been moved from by then. It is
// registered once per id: a later page with the same id reuses the first layout, so its rows must
// use the same control ids.
COptionsPage::COptionsPage(UINT templateId, const char* title, std::vector<OptionRow> rows)
    : wk::Dialog(templateId, nullptr), m_strTitle(dlg::Str(templateId, title)),
      m_Rows(std::move(rows)) {
    if (!wk::FindDialogTemplate(templateId))
        wk::RegisterDialogTemplate(MakePageTemplate(templateId, m_Rows));
}

COptionsPage::~COptionsPage() = default;

// The parent is stored before Create so that it is already set for anything that runs during
// creation; PreTranslateMessage also needs it later.
BOOL COptionsPage::CreatePage(wk::Wnd* parent) {
    m_pParentWnd = parent;
    return Create(GetTemplateId(), parent);
}

// The order matters: typed controls first, then InitControls, which may add to or alter them, then
// the scroll extent measured over the result, and the values last.
BOOL COptionsPage::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    for (const OptionRow& row : m_Rows) {
        switch (row.kind) {
        case OptionKind::Number: {
            auto edit = std::make_unique<CSpinEditEx>();
            edit->SubclassWithSpin(GetDlgItemHwnd(row.id), wk::UDS_ALIGNRIGHT);
            if (row.step > 1)
                edit->SetScale(1, row.step);
            edit->SetSuffix(row.suffix);
            edit->SetRange(row.lo, row.hi);
            m_Numbers[row.id] = std::move(edit);
            break;
        }
        // The position stays the raw alpha byte, 0 to 255, while the scale of 2.55 is for showing
        // a percentage: 255 / 2.55 is 100.0% and 128 / 2.55 is about 50.2%.
        case OptionKind::Opacity: {
            auto edit = std::make_unique<CSpinEditEx>();
            edit->SubclassWithSpin(GetDlgItemHwnd(row.id), wk::UDS_ALIGNRIGHT);
            edit->SetScale(2.55, 1);
            edit->SetFormat("%.1f%%");
            edit->SetRange(0, 255);
            m_Numbers[row.id] = std::move(edit);
            break;
        }
        // The template holds only an empty label for a colour. Its rectangle is taken before it is
        // destroyed, and the picker button is created in its place under the same id, so lookups
        // by id still work.
        case OptionKind::Color: {
            RECT r{};
            if (wk::Wnd* placeholder = GetDlgItem(row.id)) {
                r = placeholder->GetRectInParent();
                placeholder->DestroyWindow();
            }
            auto button = std::make_unique<wk::ColorPickerButton>();
            button->Create("", wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP, r, this, row.id);
            m_Colors[row.id] = std::move(button);
            break;
        }
        case OptionKind::Slider: {
            auto slider = std::make_unique<wk::SliderCtrl>();
            wk::DDX dx(this, false);
            wk::DDX_Control(&dx, row.id, *slider);
            slider->SetRange(row.lo, row.hi);
            m_Sliders[row.id] = std::move(slider);
            break;
        }
        case OptionKind::ComboData:
        case OptionKind::ComboIndex: {
            auto combo = std::make_unique<wk::ComboBox>();
            wk::DDX dx(this, false);
            wk::DDX_Control(&dx, row.id, *combo);
            // The item data is attached at the index AddString returns, which stays right even if
            // the item does not land at the end of the list.
            for (const OptionItem& item : row.items) {
                const int at = combo->AddString(item.text);
                combo->SetItemData(at, LPARAM(item.data));
            }
            m_Combos[row.id] = std::move(combo);
            break;
        }
        default:
            break;
        }
    }
    InitControls();
    if (wk::Wnd* bar = GetDlgItem(kPageScrollBar)) {
        wk::DDX dx(this, false);
        wk::DDX_Control(&dx, kPageScrollBar, m_ScrollBar);
        // The rows' extent: the lowest visible control, with a margin below it.
        int bottom = 0;
        // Measured in pixels from the real windows rather than from the template, so controls that
        // InitControls added or hid are taken into account. The bar itself is skipped, as it spans
        // the page height.
        for (wk::HWND child : GetChildren()) {
            wk::Wnd* w = wk::Wnd::FromHandle(child);
            if (!w || child == bar->m_hWnd || !(w->GetStyle() & wk::WS_VISIBLE))
                continue;
            bottom = std::max(bottom, int(w->GetRectInParent().bottom));
        }
        // The margin is 4 dialog units, converted to pixels to match the control rectangles.
        RECT margin{0, 0, 4, 4};
        MapDialogRect(&margin);
        RECT client{};
        GetClientRect(&client);
        m_nContentHeight = bottom + int(margin.bottom);
        wk::SCROLLINFO si;
        si.fMask = wk::SIF_RANGE | wk::SIF_PAGE | wk::SIF_POS;
        si.nMin = 0;
        // nMax is the last pixel, not the height. With 500 pixels of content and a client height
        // of 380, the range is 0 to 499 and the page 380, so the furthest offset is 499 - 379 =
        // 120.
        si.nMax = std::max(0, m_nContentHeight - 1);
        si.nPage = UINT(std::max(1, int(client.bottom - client.top)));
        si.nPos = 0;
        m_ScrollBar.SetScrollInfo(&si);
    }
    // Set before the first load, so that an overriding ReloadFromSettings already finds the page
    // initialised.
    m_bInitialised = true;
    ReloadFromSettings(0);
    return TRUE;
}

// Scrolls to an offset in pixels from the top, clamped to the valid range, so callers may pass
// negative or too large values. Does nothing on a page without a scroll bar.
void COptionsPage::ScrollPageTo(int offset) {
    if (!m_ScrollBar.m_hWnd)
        return;
    wk::SCROLLINFO si;
    m_ScrollBar.GetScrollInfo(&si);
    const int maximum = std::max(0, si.nMax - std::max(0, int(si.nPage) - 1));
    const int pos = std::clamp(offset, 0, maximum);
    if (pos == m_nScrollPos)
        return;
    // Children are shifted by the difference from the old offset: going from 0 to 40 gives -40,
    // which moves them up. m_nScrollPos must therefore match where the children really are, and
    // nothing else should change it.
    const int dy = m_nScrollPos - pos;
    m_nScrollPos = pos;
    for (wk::HWND child : GetChildren()) {
        if (child == m_ScrollBar.m_hWnd)
            continue;
        if (wk::Wnd* w = wk::Wnd::FromHandle(child)) {
            RECT r = w->GetRectInParent();
            // Moved without repainting one by one; the single Invalidate after the loop redraws
            // the page.
            w->MoveWindow(r.left, r.top + dy, r.right - r.left, r.bottom - r.top, FALSE);
        }
    }
    m_ScrollBar.SetScrollPos(pos);
    Invalidate();
}

// Scrolls just far enough to show the control with 4 pixels to spare. A control ending at 410 in a
// client area of 380, at offset 0, gives offset 34. The top edge is tested first, so a control cut
// off at both ends shows its top.
void COptionsPage::EnsureControlVisible(UINT id) {
    wk::Wnd* w = GetDlgItem(id);
    if (!w || !m_ScrollBar.m_hWnd)
        return;
    RECT client{};
    GetClientRect(&client);
    const RECT r = w->GetRectInParent();
    if (r.top < client.top)
        ScrollPageTo(m_nScrollPos + int(r.top - client.top) - 4);
    else if (r.bottom > client.bottom)
        ScrollPageTo(m_nScrollPos + int(r.bottom - client.bottom) + 4);
}

// Reacts only to the page's own bar; other vertical scroll messages are ignored.
void COptionsPage::OnVScroll(UINT code, UINT pos, wk::Wnd* bar) {
    if (!bar || !m_ScrollBar.m_hWnd || bar->m_hWnd != m_ScrollBar.m_hWnd)
        return;
    wk::SCROLLINFO si;
    m_ScrollBar.GetScrollInfo(&si);
    // A page step keeps 20 pixels of the old view: a page of 380 scrolls by 360. It never falls
    // below one line, even in a very low window.
    const int line = 20, page = std::max(line, int(si.nPage) - line);
    switch (code) {
    case wk::SB_LINEUP:
        ScrollPageTo(m_nScrollPos - line);
        break;
    case wk::SB_LINEDOWN:
        ScrollPageTo(m_nScrollPos + line);
        break;
    case wk::SB_PAGEUP:
        ScrollPageTo(m_nScrollPos - page);
        break;
    case wk::SB_PAGEDOWN:
        ScrollPageTo(m_nScrollPos + page);
        break;
    case wk::SB_THUMBPOSITION:
    case wk::SB_THUMBTRACK:
        ScrollPageTo(int(pos));
        break; // 16 bits: pixels from the top
    case wk::SB_TOP:
        ScrollPageTo(0);
        break;
    case wk::SB_BOTTOM:
        // The content height lies beyond the last valid offset, and ScrollPageTo clamps it to the
        // end.
        ScrollPageTo(m_nContentHeight);
        break;
    default:
        break;
    }
}

// Returns FALSE on a page without a scroll bar to report the wheel as not handled.
BOOL COptionsPage::OnMouseWheel(UINT, short delta, POINT) {
    if (!m_ScrollBar.m_hWnd)
        return FALSE;
    // Multiplying before dividing keeps partial notches: a delta of 40 gives 20 pixels, whereas 60
    // / 120 taken first would be 0. A positive delta scrolls up.
    ScrollPageTo(m_nScrollPos - int(delta) * 60 / 120); // three lines a notch (as the dialog does)
    return TRUE;
}

CSpinEditEx* COptionsPage::GetNumber(UINT id) {
    auto it = m_Numbers.find(id);
    return it == m_Numbers.end() ? nullptr : it->second.get();
}

wk::ColorPickerButton* COptionsPage::GetColorButton(UINT id) {
    auto it = m_Colors.find(id);
    return it == m_Colors.end() ? nullptr : it->second.get();
}

wk::SliderCtrl* COptionsPage::GetSlider(UINT id) {
    auto it = m_Sliders.find(id);
    return it == m_Sliders.end() ? nullptr : it->second.get();
}

// Clamps to the row's range and reads the position back for the label, so the text shows what the
// slider accepted. The label is rewritten only when its text differs. OnSliderChanged is not
// called from here, only from OnHScroll.
void COptionsPage::SetSliderPos(UINT id, int pos) {
    wk::SliderCtrl* slider = GetSlider(id);
    const OptionRow* row = nullptr;
    for (const OptionRow& r : m_Rows)
        if (r.kind == OptionKind::Slider && r.id == id)
            row = &r;
    if (!slider || !row)
        return;
    slider->SetPos(std::clamp(pos, row->lo, row->hi));
    const std::string text = std::to_string(slider->GetPos()) + " %";
    if (row->valueLabel && GetDlgItemText(row->valueLabel) != text)
        SetDlgItemText(row->valueLabel, text);
}

WK_BEGIN_MESSAGE_MAP(COptionsPage, wk::Dialog)
WK_ON_WM_HSCROLL()
WK_ON_WM_VSCROLL()
WK_ON_WM_MOUSEWHEEL()
WK_END_MESSAGE_MAP()

void COptionsPage::OnHScroll(UINT, UINT, wk::Wnd* bar) {
    // Finds the slider by window handle, because the message carries the control and not its id.
    // The label is updated before the derived page hears of the change.
    for (auto& [id, slider] : m_Sliders)
        if (bar && bar->m_hWnd == slider->m_hWnd) {
            SetSliderPos(id, slider->GetPos());
            OnSliderChanged(id, slider->GetPos());
        }
}

wk::ComboBox* COptionsPage::GetCombo(UINT id) {
    auto it = m_Combos.find(id);
    return it == m_Combos.end() ? nullptr : it->second.get();
}

bool COptionsPage::IsChecked(UINT id) const {
    // Only state 1 counts as checked; any other button state reads as off.
    return IsDlgButtonChecked(id) == 1;
}

void COptionsPage::SetChecked(UINT id, bool on) {
    CheckDlgButton(id, on ? 1 : 0);
}

// Selects the first item carrying this data. Without a match it returns false and leaves the
// selection alone, so a stored value the list does not offer leaves the box as it was.
bool COptionsPage::SelectComboData(UINT id, int data) {
    wk::ComboBox* combo = GetCombo(id);
    if (!combo)
        return false;
    for (int i = 0; i < combo->GetCount(); ++i)
        if (int(combo->GetItemData(i)) == data) {
            combo->SetCurSel(i);
            return true;
        }
    return false;
}

// Returns -1 for a missing box or no selection, but an item's own data can also be -1; callers
// that must tell these apart have to check the selection too, as StoreRow does.
int COptionsPage::GetComboData(UINT id) const {
    auto it = m_Combos.find(id);
    if (it == m_Combos.end() || it->second->GetCurSel() < 0)
        return -1;
    return int(it->second->GetItemData(it->second->GetCurSel()));
}

// Rows without a parameter are skipped, so an empty name finds nothing. If several rows share a
// parameter, the first one is returned.
const OptionRow* COptionsPage::FindRow(const std::string& parameter) const {
    for (const OptionRow& row : m_Rows)
        if (!row.parameter.empty() && row.parameter == parameter)
            return &row;
    return nullptr;
}

bool COptionsPage::ShowsParameter(const std::string& parameter) const {
    return FindRow(parameter) != nullptr;
}

// Loads one control from its parameter. If the parameter cannot be read, the control keeps what it
// shows.
void COptionsPage::ReloadRow(const OptionRow& row) {
    if (row.parameter.empty())
        return;
    std::int32_t v = 0;
    std::string text;
    switch (row.kind) {
    case OptionKind::Check:
        if (GetOptionInt(row.parameter, v))
            SetChecked(row.id, v != 0);
        break;
    case OptionKind::Number:
        if (CSpinEditEx* e = GetNumber(row.id); e && GetOptionInt(row.parameter, v))
            e->SetPos(v);
        break;
    case OptionKind::Opacity:
        if (CSpinEditEx* e = GetNumber(row.id); e && GetOptionInt(row.parameter, v))
            e->SetPos(int(std::uint32_t(v) >> 24));
        break;
    case OptionKind::ComboData:
        if (GetOptionInt(row.parameter, v))
            SelectComboData(row.id, v);
        break;
    case OptionKind::ComboIndex:
        if (wk::ComboBox* c = GetCombo(row.id); c && GetOptionInt(row.parameter, v))
            c->SetCurSel(v >= 0 && v < c->GetCount() ? v : -1);
        break;
    case OptionKind::Text:
        if (GetOptionText(row.parameter, text))
            SetDlgItemText(row.id, text);
        break;
    case OptionKind::Color:
        if (wk::ColorPickerButton* b = GetColorButton(row.id); b && GetOptionInt(row.parameter, v))
            b->SetColor(COLORREF(std::uint32_t(v) & 0xFFFFFF));
        break;
    case OptionKind::Slider:
        if (GetOptionInt(row.parameter, v))
            SetSliderPos(row.id, v);
        break;
    default:
        break;
    }
}

// Stores one control into its parameter. Hidden rows are stored as well, since their controls
// exist and hold the loaded value.
void COptionsPage::StoreRow(const OptionRow& row) {
    if (row.parameter.empty())
        return;
    std::int32_t v = 0;
    switch (row.kind) {
    case OptionKind::Check:
        SetOptionInt(row.parameter, IsChecked(row.id) ? 1 : 0);
        break;
    case OptionKind::Number:
        if (CSpinEditEx* e = GetNumber(row.id))
            SetOptionInt(row.parameter, std::clamp(e->GetPos(), row.lo, row.hi));
        break;
    case OptionKind::Opacity:
        // Replaces only the top byte and keeps the colour below it: 0x80112233 with position 255
        // becomes 0xFF112233. The Color case does the reverse, so an opacity row and a colour row
        // can share one parameter and be stored in either order.
        if (CSpinEditEx* e = GetNumber(row.id); e && GetOptionInt(row.parameter, v))
            SetOptionInt(row.parameter,
                         std::int32_t((std::uint32_t(v) & 0xFFFFFFu) |
                                      (std::uint32_t(std::clamp(e->GetPos(), 0, 255)) << 24)));
        break;
    case OptionKind::ComboData:
        // The second test lets a selected item whose data really is -1 through; with nothing
        // selected the parameter stays unchanged.
        if (GetComboData(row.id) != -1 || (GetCombo(row.id) && GetCombo(row.id)->GetCurSel() >= 0))
            SetOptionInt(row.parameter, GetComboData(row.id));
        break;
    case OptionKind::ComboIndex:
        if (wk::ComboBox* c = GetCombo(row.id); c && c->GetCurSel() >= 0)
            SetOptionInt(row.parameter, c->GetCurSel());
        break;
    case OptionKind::Text:
        SetOptionText(row.parameter, GetDlgItemText(row.id));
        break;
    case OptionKind::Color:
        if (wk::ColorPickerButton* b = GetColorButton(row.id); b && GetOptionInt(row.parameter, v))
            SetOptionInt(row.parameter, std::int32_t((std::uint32_t(v) & 0xFF000000u) |
                                                     (std::uint32_t(b->GetColor()) & 0xFFFFFF)));
        break;
    case OptionKind::Slider:
        if (wk::SliderCtrl* s = GetSlider(row.id))
            SetOptionInt(row.parameter, std::clamp(s->GetPos(), row.lo, row.hi));
        break;
    default:
        break;
    }
}

void COptionsPage::ReloadFromSettings(int) {
    for (const OptionRow& row : m_Rows)
        ReloadRow(row);
}

// All rows are stored before ApplyExtra, so derived pages act on the new values. wk::Dialog::OnOK
// is not called here.
void COptionsPage::OnOK() {
    for (const OptionRow& row : m_Rows)
        StoreRow(row);
    ApplyExtra();
}

BOOL COptionsPage::PreTranslateMessage(wk::MSG* msg) {
    // Ctrl+Tab and Escape belong to the dialog (the page tree and Cancel).
    if (msg->message == wk::WM_KEYDOWN &&
        ((msg->wParam == WPARAM(wk::VK_TAB) && (wk::GetKeyState(wk::VK_CONTROL) & 0x8000)) ||
         msg->wParam == WPARAM(wk::VK_ESCAPE)))
        if (auto* parent = dynamic_cast<wk::Dialog*>(m_pParentWnd))
            return parent->PreTranslateMessage(msg);
    return wk::Dialog::PreTranslateMessage(msg);
}

// Changes the control only; the parameter follows when OnOK stores the row. Returns false if the
// page has no window yet, no row shows the parameter, or the value of the needed type is absent.
// Opacity rows are not handled and also give false.
bool COptionsPage::SetControlValue(const std::string& parameter,
                                   const std::optional<double>& number,
                                   const std::optional<std::string>& text) {
    const OptionRow* row = FindRow(parameter);
    if (!row || !IsWindow())
        return false;
    // Rounds to the nearest integer, halves away from zero: 2.5 becomes 3.
    const int n = number ? int(std::lround(*number)) : 0;
    switch (row->kind) {
    case OptionKind::Check:
        if (!number)
            return false;
        SetChecked(row->id, n != 0);
        return true;
    case OptionKind::Number:
        if (!number || !GetNumber(row->id))
            return false;
        // Writes the number as text with the row's suffix and does not clamp it here; StoreRow
        // limits it to the row's range.
        GetNumber(row->id)->SetWindowText(std::to_string(n) + row->suffix);
        return true;
    case OptionKind::ComboData:
        return number && SelectComboData(row->id, n);
    case OptionKind::ComboIndex:
        // Unlike ReloadRow, which clears the selection for an index outside the list, this refuses
        // it and keeps the current choice.
        if (!number || !GetCombo(row->id) || n < 0 || n >= GetCombo(row->id)->GetCount())
            return false;
        GetCombo(row->id)->SetCurSel(n);
        return true;
    case OptionKind::Text:
        if (!text)
            return false;
        SetDlgItemText(row->id, *text);
        return true;
    case OptionKind::Color:
        if (!number || !GetColorButton(row->id))
            return false;
        GetColorButton(row->id)->SetColor(COLORREF(std::uint32_t(n) & 0xFFFFFF));
        return true;
    case OptionKind::Slider:
        if (!number || !GetSlider(row->id))
            return false;
        SetSliderPos(row->id, n);
        return true;
    default:
        return false;
    }
}

} // namespace qc::ui
