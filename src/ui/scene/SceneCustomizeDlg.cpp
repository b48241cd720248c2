/*
 * Runs a dialog that shows or hides the buttons of the scene's toolbars, with one page for each
 * toolbar and a last page of tooltip options. ShowPage rebuilds the check boxes from the current
 * state of the bar or the options, and OnCheck writes a click back at once, so there is no
 * separate apply step. Both rely on m_Page and PageBar, where a null bar stands for the options
 * page. A reset refills the toolbar from its spec and then rebuilds the page.
 */
#include "ui/scene/SceneCustomizeDlg.h"

#include <mutex>

#include "ui/scene/SceneToolbars.h"
#include "ui/uihelpers/UiDetails.h"

namespace qc::ui {

using namespace wk;

std::vector<SceneCustomizeCategory> SceneCustomizeCategories() {
    static constexpr struct {
        UINT id;
        const char* fallback;
    } kCategories[] = {{kObjectsToolbar, "Tools"},
                       {kEditingToolbar, "Standard"},
                       {kPaperToolbar, "Paper"},
                       {kLayoutToolbar, "Layout"},
                       {kZoomToolbar, "Zoom"}};
    std::vector<SceneCustomizeCategory> out;
    for (const auto& c : kCategories)
        out.push_back({LoadStringPart(c.id, 1, c.fallback), c.id});
    return out;
}

namespace {
const DialogTemplate& CustomizeTemplate() {
    // Built on the first call and kept for the program's life, so the reference handed to the base
    // dialog stays valid.
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.id = IDD_SCENE_CUSTOMIZE;
        d.caption = "Customize";
        d.size = SIZE{240, 250};
        d.items = {
            {IDOK, kButtonClass, "OK", RECT{128, 230, 178, 244}, WS_CHILD | WS_VISIBLE},
            {IDCANCEL, kButtonClass, "Close", RECT{184, 230, 234, 244}, WS_CHILD | WS_VISIBLE}};
        return d;
    }();
    return t;
}
} // namespace

CSceneCustomizeDlg::CSceneCustomizeDlg(CommandBars& bars, Wnd* parent)
    : Dialog(CustomizeTemplate(), parent), m_Bars(bars), m_Categories(SceneCustomizeCategories()) {}

WK_BEGIN_MESSAGE_MAP(CSceneCustomizeDlg, wk::Dialog)
WK_ON_CBN_SELCHANGE(kPageCombo, OnPageChanged)
WK_ON_BN_CLICKED(kResetButton, OnReset)
WK_ON_CONTROL_RANGE(BN_CLICKED, kFirstButtonCheck, kShortcutsCheck, OnCheck)
WK_END_MESSAGE_MAP()

BOOL CSceneCustomizeDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    RECT r{6, 6, 160, 200};
    MapDialogRect(&r);
    m_PageCombo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, r, this, kPageCombo);
    // Combo entries must keep the order of m_Categories, since the selected index is used as the
    // page number. "Options" comes after them, at an index for which PageBar returns null.
    for (const auto& c : m_Categories)
        m_PageCombo.AddString(c.name);
    m_PageCombo.AddString("Options");
    RECT b{166, 6, 234, 20};
    MapDialogRect(&b);
    m_Reset.Create("Reset", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, b, this, kResetButton);
    ShowPage(0);
    return TRUE;
}

CommandBar* CSceneCustomizeDlg::PageBar() const {
    if (m_Page < 0 || m_Page >= int(m_Categories.size()))
        return nullptr;
    return m_Bars.FindBar(m_Categories[size_t(m_Page)].toolbar);
}

Button* CSceneCustomizeDlg::GetCheck(int index) const {
    return index >= 0 && index < int(m_Checks.size()) ? m_Checks[size_t(index)].get() : nullptr;
}

void CSceneCustomizeDlg::ShowPage(int page) {
    m_Page = std::clamp(page, 0, GetPageCount() - 1);
    if (m_PageCombo.m_hWnd)
        m_PageCombo.SetCurSel(m_Page);
    // The old windows go first because the new page uses the same control ids again.
    for (auto& c : m_Checks)
        c->DestroyWindow();
    m_Checks.clear();
    auto add = [this](const std::string& text, UINT id, bool checked) {
        const int row = int(m_Checks.size());
        RECT r{10 + (row / 16) * 112, 26 + (row % 16) * 12, 118 + (row / 16) * 112,
               36 + (row % 16) * 12};
        MapDialogRect(&r);
        auto check = std::make_unique<Button>();
        if (!check->Create(text, WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, r, this, id))
            return;
        check->SetCheck(checked ? 1 : 0);
        m_Checks.push_back(std::move(check));
    };
    if (CommandBar* bar = PageBar()) {
        for (int i = 0; i < bar->GetControlCount(); ++i) {
            const BarControl* c = bar->GetControl(i);
            std::string text = LoadStringPart(c->GetID(), 1);
            if (text.empty())
                text = c->GetCaption().empty() ? std::to_string(c->GetID()) : c->GetCaption();
            // The id carries the control's index on the bar, which OnCheck gets back by
            // subtracting kFirstButtonCheck.
            add(text, kFirstButtonCheck + UINT(i), c->IsVisible());
        }
    } else {
        const auto& options = m_Bars.GetCommandBarsOptions();
        add("Show ScreenTips on toolbars", kTooltipsCheck, options.showTips);
        add("Show shortcut keys in ScreenTips", kShortcutsCheck, options.shortcutsInTips);
    }
    if (m_Reset.m_hWnd)
        m_Reset.EnableWindow(PageBar() != nullptr);
}

void CSceneCustomizeDlg::OnPageChanged() {
    ShowPage(m_PageCombo.GetCurSel());
}

void CSceneCustomizeDlg::OnCheck(UINT id) {
    Button* check = nullptr;
    // The box is looked up by id, not by position, because a box that could not be created is
    // missing from m_Checks and shifts those after it.
    for (auto& c : m_Checks)
        if (UINT(c->GetDlgCtrlID()) == id)
            check = c.get();
    if (!check)
        return;
    const bool on = check->GetCheck() != 0;
    auto& options = m_Bars.GetCommandBarsOptions();
    // The option ids are tested before the toolbar case, so the ids of toolbar buttons must stay
    // clear of them.
    if (id == kTooltipsCheck) {
        options.showTips = on;
    } else if (id == kShortcutsCheck) {
        // One box drives both settings, though the page shows only shortcutsInTips when it is
        // built.
        options.shortcutsInTips = options.keyboardTips = on;
    } else if (CommandBar* bar = PageBar()) {
        if (BarControl* c = bar->GetControl(int(id - kFirstButtonCheck)))
            c->SetVisible(on);
        m_Bars.RecalcFrameLayout();
    }
}

void CSceneCustomizeDlg::ResetToolbar() {
    CommandBar* bar = PageBar();
    // The options page has no bar and so no spec, and the reset then does nothing.
    const SceneToolbarSpec* spec = bar ? FindSceneToolbarSpec(bar->GetBarID()) : nullptr;
    if (!spec)
        return;
    FillSceneToolbar(*bar, *spec);
    m_Bars.RecalcFrameLayout();
    // The boxes still show the state from before the refill, so the same page is built again.
    ShowPage(m_Page);
}

} // namespace qc::ui
