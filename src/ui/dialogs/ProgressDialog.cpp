/*
 * Shows the progress of a long operation that runs on the same thread as its window. Since no
 * message loop runs meanwhile, SetPos and SetTextThrottled pump messages themselves, which also
 * lets a click on Cancel arrive. Both limit that work by comparing clock readings in tenths of a
 * second.
 */
#include "ui/dialogs/ProgressDialog.h"

#include <algorithm>

#include "base/appbase/ApplicationBase.h"
#include "base/langstrings/LanguageManager.h"
#include "platform/window/core/App.h"
#include "platform/window/core/Controls.h"
#include "ui/taskmessage/TaskMessage.h"

namespace qc::ui {

namespace {
constexpr UINT kNcPaint = 0x0085; // the frame is drawn again
}

// Integer division makes 1234 ms into 12, so calls within the same tenth compare equal. Without an
// application or backend the time stands at 0.
std::int64_t GetTimeTenths() {
    wk::App* app = wk::App::Get();
    if (!app || !app->GetBackend())
        return 0;
    return std::int64_t(app->GetBackend()->NowMs() / 100);
}

CProgressDialog::CProgressDialog(wk::Wnd* parent, bool showBar) : m_pParent(parent) {
    SetWindowTitle(base::CLanguageManager::Instance().GetStringById(20001, "Information"));
    SetMainIcon(wk::TD_INFORMATION_ICON);
    const std::string& mail = GetSupportEmail();
    if (!mail.empty())
        SetFooter("e-mail: <a href=\"mailto:" + mail + "\">" + mail + "</a>");
    EnableHyperlinks(true);
    EnableCancellation(true);
    ShowProgressBar(showBar);
    SetCommonButtons(wk::TDCBF_CANCEL_BUTTON);
    if (const base::CApplicationBase* app = base::CApplicationBase::GetInstance())
        SetRtlLayout(app->IsRightToLeftLanguage() != 0);
}

BOOL CProgressDialog::OnButtonClicked(int) {
    // Only records the request; the running operation has to notice it and stop.
    m_bCanceled = true;
    return TRUE;
}

// The text is set before the window is created, so it opens with it. Later steps reuse the window
// and start again from 0; a cancel already recorded is not reset.
void CProgressDialog::BeginStep(const std::string& text) {
    SetContent(text);
    if (!IsWindow())
        Create(m_pParent);
    SetRange(this, 0, 100, false);
    SetPos(0);
}

void CProgressDialog::BeginStepByKey(const std::string& key) {
    BeginStep(base::CLanguageManager::Instance().GetStringByKey(key));
}

void CProgressDialog::RedrawBar() {
    wk::Progress* bar = GetProgressBar();
    if (!bar)
        return;
    ++m_nRepaints;
    bar->SendMessage(kNcPaint, 0, 0);
    // RDW_UPDATENOW paints immediately, without waiting for a message loop.
    bar->RedrawWindow(nullptr, nullptr, wk::RDW_INVALIDATE | wk::RDW_UPDATENOW);
}

void CProgressDialog::SetPos(int pos) {
    SetProgressBarPos(pos);
    m_nPos.exchange(pos);
    const std::int64_t now = GetTimeTenths();
    wk::Progress* bar = GetProgressBar();
    int lower = 0, upper = 0;
    if (bar)
        if (auto* s = wk::GetControlState<wk::RangeState>(bar->m_hWnd))
            lower = s->lo, upper = s->hi;
    // The share of the range from its lower bound, in 64 bits so large ranges do not overflow.
    int percentage = 0;
    const std::int64_t span = std::int64_t(upper) - lower;
    // In a range of 200 to 1000, position 400 gives 200 * 100 / 800 = 25. An empty or reversed
    // range stays at 0.
    if (span >= 1)
        percentage =
            int(std::clamp<std::int64_t>((std::int64_t(pos) - lower) * 100 / span, 0, 100));
    if (bar && bar->IsWindow()) {
        // Skips the repaint only if neither the percentage nor the tenth has changed. The tenth is
        // updated further down; doing that earlier would hide the change from this test.
        if (!(percentage == m_nLastPercentage && upper != lower && now == m_nLastPumpTenth)) {
            m_nLastPercentage = percentage;
            RedrawBar();
        }
    }
    if (now != m_nLastPumpTenth) {
        // Stored before pumping, so a nested call within the same tenth does not pump again.
        m_nLastPumpTenth = now;
        ++m_nPumps;
        wk::PumpMessages(GetSafeHwnd());
    }
}

void CProgressDialog::SetPosRedraw(CProgressDialog* d, int pos, bool redraw) {
    if (!d)
        return;
    d->SetPos(pos);
    if (redraw)
        d->RedrawBar();
}

void CProgressDialog::StepIt(CProgressDialog* d, bool redraw) {
    if (d)
        SetPosRedraw(d, d->m_nPos.load() + 1, redraw);
}

void CProgressDialog::SetRange(CProgressDialog* d, int lower, int upper, bool redraw) {
    if (!d)
        return;
    // The bar takes the whole 32-bit range (the task dialog's message packs it into 16 bits).
    if (wk::Progress* bar = d->GetProgressBar())
        bar->SetRange32(lower, upper);
    if (redraw)
        d->RedrawBar();
}

void CProgressDialog::EnableDetails(bool on) {
    m_bDetails = on;
    if (on)
        m_dwFlags |= wk::TDF_EXPANDED_BY_DEFAULT;
}

void CProgressDialog::SetTextThrottled(CProgressDialog* d, const std::string& text) {
    if (!d || !d->m_bDetails)
        return;
    // Uses its own time stamp, so position updates do not use up the slot for the details text.
    const std::int64_t now = GetTimeTenths();
    if (now == d->m_nLastDetailsTenth)
        return; // dropped, not queued
    d->m_nLastDetailsTenth = now;
    d->SetExpandedInformation(text);
    ++d->m_nPumps;
    wk::PumpMessages(d->GetSafeHwnd());
}

} // namespace qc::ui
