/*
 * Edits one timeline marker together with the row of eight marker colours. OnInitDialog copies the
 * marker and the scene's colours into the controls, and the user or an automation answer then
 * changes only those controls. OnOK is where the values go back: into the marker's fields, and the
 * colours into m_Colors, not into the scene. The swatches serve two purposes, since the checked
 * one gives the marker's colour index while each one's own colour can be edited through its popup.
 */
#include "ui/dialogs/MarkerSettingsDlg.h"

#include <optional>
#include <string>

#include "model/project/SceneSettings.h"
#include "platform/win/Text.h"
#include "platform/window/core/Gallery.h"
#include "ui/controls/DialogKit.h"
#include "ui/ribbon/ColorGalleries.h"

namespace qc::ui {

namespace {
constexpr UINT kTime = 2263, kName = 2246, kShowName = 2020, kComment = 2249, kTypeComment = 2232,
               kTypeSegment = 2233, kChapter = 2240, kAll = 2229, kSelfAndChildren = 2230,
               kSelf = 2231, kDelete = 2253;
// The position in this table is the colour index stored in the marker. The ids are not contiguous,
// as 2263 is the position label, so an index has to be looked up here and not computed from the
// id: 2264 is index 4, not 5.
constexpr UINT kSwatchIds[8] = {2259, 2260, 2261, 2262, 2264, 2265, 2266, 2267};
// The built-in colours of the palette entries (RGB).
constexpr COLORREF kDefaults[8] = {RGB(112, 133, 54), RGB(210, 44, 54),  RGB(174, 139, 176),
                                   RGB(232, 111, 35), RGB(208, 161, 43), RGB(255, 255, 255),
                                   RGB(65, 141, 250), RGB(25, 244, 214)};
// Shared by all uses of the dialog while the program runs. OnOK updates it when a marker is edited
// and a swatch is checked.
int g_LastColorIndex = 0;

wk::DialogTemplate MakeTemplate() {
    wk::DialogTemplate t;
    t.caption = "Marker settings";
    t.size = SIZE{300, 200};
    t.items = {
        dlg::Label(0xFFFF, "Position:", RECT{7, 7, 60, 17}),
        dlg::Label(kTime, "", RECT{65, 7, 253, 17}),
        dlg::Label(0xFFFF, "Name:", RECT{7, 22, 60, 32}),
        dlg::EditBox(kName, RECT{65, 20, 293, 34}),
        dlg::Check(kShowName, "Show name in timeline", RECT{65, 37, 293, 49}),
        dlg::Label(0xFFFF, "Comment:", RECT{7, 53, 60, 63}),
        dlg::EditBox(kComment, RECT{65, 52, 293, 90}, wk::ES_MULTILINE | wk::WS_VSCROLL),
        dlg::Group(2424, "Marker type", RECT{7, 112, 127, 150}),
        dlg::Radio(kTypeComment, "Comment marker", RECT{12, 122, 125, 134}, true),
        dlg::Radio(kTypeSegment, "Segmentation marker", RECT{12, 135, 125, 147}, false),
        dlg::Check(kChapter, "Chapter marker", RECT{7, 154, 127, 166}),
        dlg::Group(2423, "Visibility area", RECT{132, 112, 293, 170}),
        dlg::Radio(kAll, "Visible in all scopes", RECT{137, 122, 291, 134}, true),
        dlg::Radio(kSelfAndChildren, "Visible in self scope and in child objects",
                   RECT{137, 137, 291, 149}, false),
        dlg::Radio(kSelf, "Visible only in self scope ", RECT{137, 152, 291, 164}, false),
        dlg::Button(kDelete, "Delete", RECT{7, 179, 57, 193}),
        dlg::Button(wk::IDOK, "OK", RECT{186, 179, 236, 193}, wk::BS_DEFPUSHBUTTON),
        dlg::Button(wk::IDCANCEL, "Cancel", RECT{243, 179, 293, 193}),
    };
    // Swatches are 20 units wide with a gap of 3: the first spans 65 to 85, and the last (i = 7)
    // spans 226 to 246, inside the 300-unit dialog.
    for (int i = 0; i < 8; ++i)
        t.items.push_back(dlg::Item(kSwatchIds[i], wk::kButtonClass,
                                    RECT{65 + i * 23, 94, 85 + i * 23, 108}, wk::BS_OWNERDRAW));
    return t;
}

// The palette the swatches' popups offer: the standard colours of the colour galleries.
std::vector<wk::ColorPickerButton::PaletteEntry> PopupPalette() {
    wk::GalleryItems items(0);
    AddStandardColorItems(items);
    std::vector<wk::ColorPickerButton::PaletteEntry> out;
    for (int i = 0; i < items.GetItemCount(); ++i)
        out.push_back({COLORREF(items.GetItem(i)->color), items.GetItem(i)->caption});
    return out;
}
} // namespace

int GetLastMarkerColorIndex() {
    return g_LastColorIndex;
}
void SetLastMarkerColorIndex(int index) {
    g_LastColorIndex = index;
}

// A double click opens the colour popup. Single clicks go on to the base class, which leaves them
// free to select the swatch through OnSwatchClicked.
LRESULT CSimpleColorPicker::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    if (msg == wk::WM_LBUTTONDBLCLK) {
        ShowPopup();
        return 0;
    }
    return wk::ColorPickerButton::WindowProc(msg, w, l);
}

// Derived from the current colour on each call, so the outline follows a newly picked colour.
COLORREF CSimpleColorPicker::GetOutlineColor() const {
    return COLORREF(ShadeColor(GetColor(), -25));
}

BOOL CSimpleColorPicker::PreTranslateMessage(wk::MSG* m) {
    // Reacts only to keys aimed at this swatch's own window. Return has to be caught here, before
    // the dialog treats it as its default button.
    if (m->message == wk::WM_KEYDOWN && m->hwnd == m_hWnd &&
        (m->wParam == WPARAM(wk::VK_RETURN) || m->wParam == WPARAM(wk::VK_SPACE) ||
         m->wParam == WPARAM(wk::VK_DOWN))) {
        ShowPopup();
        return TRUE; // consumed: Enter does not reach the dialog's OK
    }
    return wk::ColorPickerButton::PreTranslateMessage(m);
}

WK_BEGIN_MESSAGE_MAP(CMarkerSettingsDlg, wk::Dialog)
WK_ON_CONTROL_RANGE(wk::BN_CLICKED, 2259, 2267, OnSwatchClicked)
WK_ON_BN_CLICKED(kDelete, OnDelete)
WK_END_MESSAGE_MAP()

CMarkerSettingsDlg::CMarkerSettingsDlg(wk::Wnd* parent) : wk::Dialog(IDD_MARKER_SETTINGS, parent) {
    dlg::EnsureTemplate(IDD_MARKER_SETTINGS, MakeTemplate);
}

BOOL CMarkerSettingsDlg::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    wk::DDX dx(this, false);
    const auto palette = PopupPalette();
    for (int i = 0; i < 8; ++i) {
        wk::DDX_Control(&dx, kSwatchIds[i], m_Swatches[size_t(i)]);
        CSimpleColorPicker& s = m_Swatches[size_t(i)];
        // The mask keeps the low 24 bits, so 0xFF102030 becomes 0x102030. Without a scene the
        // built-in colours are shown.
        s.SetColor(m_pScene ? m_pScene->GetMarkerColor(i) & 0xFFFFFF : kDefaults[i]);
        s.SetDefaultColor(kDefaults[i]);
        s.SetPalette(palette);
        s.SetWindowText("");
        s.SetChecked(false);
    }
    // Without a marker the dialog still shows the eight colours, with no swatch checked and the
    // other fields left as the template has them.
    if (!m_pMarker)
        return TRUE;
    const CMarkerObject& m = *m_pMarker;
    SetDlgItemText(kTime,
                   text::Format("%s / %d", FormatTimeCode(m_Format, m.m_StartTime, false).c_str(),
                                m.m_StartTime));
    SetDlgItemText(kName, m.m_Name);
    SetDlgItemText(kComment, m.m_Comment);
    dlg::SetChecked(*this, kShowName, m.m_ShowName != 0);
    // An index outside 0 to 7 checks no swatch. OnOK then finds none checked and keeps the
    // marker's index, unless the user picks one.
    if (m.m_ColorIndex >= 0 && m.m_ColorIndex < 8)
        m_Swatches[size_t(m.m_ColorIndex)].SetChecked(true);
    // Only types 0 and 2 have a button here. OnOK stores 2 for the segmentation button and 0 in
    // every other case.
    dlg::SetChecked(*this, kTypeComment, m.m_Type == 0);
    dlg::SetChecked(*this, kTypeSegment, m.m_Type == 2);
    dlg::SetChecked(*this, kChapter, m.m_ChapterMarker != 0);
    dlg::SetChecked(*this, kAll, m.m_VisibleArea == 0);
    dlg::SetChecked(*this, kSelfAndChildren, m.m_VisibleArea == 1);
    dlg::SetChecked(*this, kSelf, m.m_VisibleArea == 2);
    return TRUE;
}

// Makes the swatches act like radio buttons: the clicked one is checked and the other seven are
// cleared, which gives OnOK a single index to store.
void CMarkerSettingsDlg::OnSwatchClicked(UINT id) {
    for (int i = 0; i < 8; ++i)
        m_Swatches[size_t(i)].SetChecked(kSwatchIds[i] == id);
}

void CMarkerSettingsDlg::OnOK() {
    // Has to come before the writes to the marker below; a snapshot taken after them would already
    // hold the new values. It is skipped when there is no scene or the scene has no container.
    if (m_pScene && m_pScene->GetContainer())
        m_pScene->GetContainer()->Snapshot();
    // Gathered even without a marker, so the dialog can also be used for the colours alone.
    for (int i = 0; i < 8; ++i)
        m_Colors[size_t(i)] = m_Swatches[size_t(i)].GetColor() & 0xFFFFFF;
    if (m_pMarker) {
        CMarkerObject& m = *m_pMarker;
        m.m_Name = GetDlgItemText(kName);
        m.m_Comment = GetDlgItemText(kComment);
        m.m_ShowName = dlg::IsChecked(*this, kShowName) ? 1 : 0;
        // The remembered index and the marker's index change together. With no swatch checked,
        // both keep their old values.
        for (int i = 0; i < 8; ++i)
            if (m_Swatches[size_t(i)].IsChecked()) {
                g_LastColorIndex = i;
                m.m_ColorIndex = i;
            }
        m.m_Type = dlg::IsChecked(*this, kTypeSegment) ? 2 : 0;
        m.m_ChapterMarker = dlg::IsChecked(*this, kChapter) ? 1 : 0;
        // The stored values match those read in OnInitDialog: 1 for self and children, 2 for self
        // only, and 0 for everything else, including no button chosen.
        m.m_VisibleArea = dlg::IsChecked(*this, kSelfAndChildren) ? 1
                          : dlg::IsChecked(*this, kSelf)          ? 2
                                                                  : 0;
    }
    EndDialog(wk::IDOK);
}

// Fills the controls as a user would; it neither writes to the marker nor closes the dialog, so
// the values take effect only through OnOK. The JSON is searched as plain text, not parsed: each
// lookup takes the first occurrence of the quoted key. A missing key leaves its controls alone.
void CMarkerSettingsDlg::OnAutomationAnswer(const std::string& json) {
    // A string value of a key (no escapes but \" and \\), or nothing.
    auto text = [&json](const char* key) -> std::optional<std::string> {
        std::size_t at = json.find(std::string("\"") + key + "\"");
        // A failed search is passed along as npos through both steps, so a single test after them
        // covers a missing key, colon or opening quote.
        at = at == std::string::npos ? at : json.find(':', at);
        at = at == std::string::npos ? at : json.find('"', at + 1);
        if (at == std::string::npos)
            return std::nullopt;
        std::string out;
        for (std::size_t i = at + 1; i < json.size(); ++i) {
            // The character after a backslash is taken literally, so A\"b becomes A"b and the
            // inner quote does not end the value. Text that runs out before a closing quote yields
            // nothing.
            if (json[i] == '\\' && i + 1 < json.size())
                out += json[++i];
            else if (json[i] == '"')
                return out;
            else
                out += json[i];
        }
        return std::nullopt;
    };
    if (auto name = text("name"))
        SetDlgItemText(kName, *name);
    // The digit after a key's colon (0 to 2), or -1.
    auto digit = [&json](const char* key) {
        const std::size_t at = json.find(std::string("\"") + key + "\"");
        const std::size_t colon = at == std::string::npos ? at : json.find(':', at);
        const std::size_t found =
            colon == std::string::npos ? colon : json.find_first_of("012", colon);
        return found == std::string::npos ? -1 : json[found] - '0';
    };
    // For "visibleArea": 1 the character '1' minus '0' gives 1, which checks the middle button and
    // clears the other two. Setting all three keeps the group to one choice.
    if (const int area = digit("visibleArea"); area >= 0) {
        dlg::SetChecked(*this, kAll, area == 0);
        dlg::SetChecked(*this, kSelfAndChildren, area == 1);
        dlg::SetChecked(*this, kSelf, area == 2);
    }
    // "type": 0 a comment marker, 2 a segmentation marker.
    if (const int type = digit("type"); type >= 0) {
        dlg::SetChecked(*this, kTypeComment, type == 0);
        dlg::SetChecked(*this, kTypeSegment, type == 2);
    }
    // Both 1 and 2 check the box, and 0 clears it.
    if (const int chapter = digit("chapter"); chapter >= 0)
        dlg::SetChecked(*this, kChapter, chapter != 0);
}

} // namespace qc::ui
