#pragma once
// The one progress window of the editor: a modeless task dialog with a text, a bar, an optional
// details line and Cancel. Long operations on the UI thread advance it; it keeps its own window
// responsive by pumping the window's messages from inside the progress calls, at most once per
// tenth of a second of a steady clock.

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/window/core/CommonDialogs.h"

namespace qc::ui {

// Tenths of a second of the window layer's steady clock (virtual in tests).
std::int64_t GetTimeTenths();

class CProgressDialog : public wk::TaskDialog {
public:
    CProgressDialog(wk::Wnd* parent, bool showBar);

    // Sets the text and opens the window with the range 0..100 at 0.
    void BeginStep(const std::string& text);
    void BeginStepByKey(const std::string& key);
    void SetPos(int pos);
    void EnableDetails(bool on);
    // The operations below take the dialog as an argument and do nothing for a null one
    // (IsCanceled answers false), so code that may run without a dialog passes it along.
    static void SetPosRedraw(CProgressDialog* dialog, int pos, bool redraw);
    static void StepIt(CProgressDialog* dialog, bool redraw);
    static void SetRange(CProgressDialog* dialog, int lower, int upper, bool redraw);
    static bool IsCanceled(const CProgressDialog* dialog) {
        return dialog && dialog->m_bCanceled.load();
    }
    static void SetTextThrottled(CProgressDialog* dialog, const std::string& text);

    bool IsDetailsEnabled() const { return m_bDetails; }
    std::int64_t GetLastDetailsTenth() const { return m_nLastDetailsTenth; }
    int GetPos() const { return m_nPos.load(); }
    // Bar repaints and message pumps made so far (the throttling is checked through them).
    int GetRepaintCount() const { return m_nRepaints; }
    int GetPumpCount() const { return m_nPumps; }

    BOOL OnButtonClicked(int id) override;

private:
    void RedrawBar();
    wk::Wnd* m_pParent;
    bool m_bDetails = false;
    std::int64_t m_nLastPumpTenth = 0;
    std::int64_t m_nLastDetailsTenth = 0;
    int m_nLastPercentage = 0;
    std::atomic<int> m_nPos{0};
    std::atomic<bool> m_bCanceled{false};
    int m_nRepaints = 0;
    int m_nPumps = 0;
};

} // namespace qc::ui
