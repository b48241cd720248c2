/*
 * Asks for four yes/no choices and packs them into one flags word. The public members carry the
 * choices both ways: OnInitDialog copies them into the check boxes, and OnOK copies the boxes back
 * before closing. Two boxes depend on the other two, and the click handlers keep their enabled
 * state in step.
 */
#include "ui/dialogs/CuttingSplittingSettings.h"

#include "ui/controls/DialogKit.h"

namespace qc::ui {

namespace {
constexpr UINT kSplit = 2240, kSprite = 2245, kRemove = 2021, kDuration = 2020;

wk::DialogTemplate MakeTemplate() {
    wk::DialogTemplate t;
    t.caption = "Choose file splitting parameters";
    t.size = SIZE{300, 110};
    t.items = {
        dlg::Check(kSplit, "Split the file using the set of markers", RECT{7, 7, 293, 19}),
        dlg::Check(kSprite, "Place separate parts of the file into a sprite",
                   RECT{17, 22, 293, 34}),
        dlg::Check(kRemove, "Remove the source object", RECT{7, 40, 293, 52}),
        dlg::Check(kDuration,
                   "Set the duration of the source object in the scene equal to the content "
                   "duration",
                   RECT{17, 55, 293, 75}),
        dlg::Button(wk::IDOK, "OK", RECT{186, 89, 236, 103}, wk::BS_DEFPUSHBUTTON),
        dlg::Button(wk::IDCANCEL, "Cancel", RECT{243, 89, 293, 103}),
    };
    return t;
}
} // namespace

WK_BEGIN_MESSAGE_MAP(CCuttingSplittingSettings, wk::Dialog)
WK_ON_BN_CLICKED(kSplit, OnSplitClicked)
WK_ON_BN_CLICKED(kRemove, OnRemoveClicked)
WK_END_MESSAGE_MAP()

CCuttingSplittingSettings::CCuttingSplittingSettings(wk::Wnd* parent)
    : wk::Dialog(IDD_CUTTING_SPLITTING, parent) {
    dlg::EnsureTemplate(IDD_CUTTING_SPLITTING, MakeTemplate);
}

BOOL CCuttingSplittingSettings::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    dlg::SetChecked(*this, kSplit, m_bSplitByMarkers);
    dlg::SetChecked(*this, kSprite, m_bPartsIntoSprite);
    dlg::SetChecked(*this, kRemove, m_bRemoveSource);
    dlg::SetChecked(*this, kDuration, m_bDurationToContent);
    // The click handlers run only on a click, so the dependent boxes need their first enabled
    // state set here.
    dlg::Enable(*this, kSprite, m_bSplitByMarkers);
    dlg::Enable(*this, kDuration, !m_bRemoveSource);
    return TRUE;
}

void CCuttingSplittingSettings::OnSplitClicked() {
    // The member follows the click at once, not only on OK, so its value counts only when the
    // dialog was closed with OK.
    m_bSplitByMarkers = dlg::IsChecked(*this, kSplit);
    dlg::Enable(*this, kSprite, m_bSplitByMarkers);
}

void CCuttingSplittingSettings::OnRemoveClicked() {
    m_bRemoveSource = dlg::IsChecked(*this, kRemove);
    dlg::Enable(*this, kDuration, !m_bRemoveSource);
}

void CCuttingSplittingSettings::OnOK() {
    m_bSplitByMarkers = dlg::IsChecked(*this, kSplit);
    m_bPartsIntoSprite = dlg::IsChecked(*this, kSprite);
    m_bRemoveSource = dlg::IsChecked(*this, kRemove);
    // A disabled box is read like the others, so its tick is kept rather than cleared.
    m_bDurationToContent = dlg::IsChecked(*this, kDuration);
    EndDialog(wk::IDOK);
}

// Each bit comes from its own member, so bit 1 can be set while bit 0 is clear. The default
// members give 1 + 4 + 8 = 13.
unsigned CCuttingSplittingSettings::GetFlags() const {
    return (m_bSplitByMarkers ? 1u : 0u) | (m_bPartsIntoSprite ? 2u : 0u) |
           (m_bRemoveSource ? 4u : 0u) | (m_bDurationToContent ? 8u : 0u);
}

} // namespace qc::ui
