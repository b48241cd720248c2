#pragma once
// The edit box of times and plain numbers in the settings dialogs: a time code shown through the
// masked edit, stepped by the mouse wheel and the up and down arrow keys (the field under the
// caret decides the step, Ctrl makes it coarser). It keeps its selection while the focus is
// elsewhere and can show a text without telling its parent.

#include <cstdint>
#include <string>

#include "base/timecode/TimeCode.h"
#include "platform/window/core/Controls.h"

namespace qc::ui {

// Flags of CTimeEdit::SetFormat.
constexpr unsigned kTimeEditSigned = 1;     // the mask has a sign place
constexpr unsigned kTimeEditPlus = 2;       // stepped non-negative values show "+"
constexpr unsigned kTimeEditCaretAtEnd = 4; // the caret goes to the end at the next focus

class CTimeEdit : public wk::MaskEdit {
public:
    // The format, the range (frames; plain numbers in mode 0) and the flags above; gives the edit
    // the format's mask and limits the text to it.
    void SetFormat(const TimeCodeFormat& format, int minimum, int maximum, unsigned flags);
    const TimeCodeFormat& GetFormat() const { return m_Format; }
    int GetMin() const { return m_nMin; }
    int GetMax() const { return m_nMax; }
    // Shows a text; the parent gets no change notification.
    void SetTextSilently(const std::string& text);
    // One step as the wheel makes it (120 per notch; flags 8: Ctrl).
    void Step(int delta, unsigned flags);

protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override;

private:
    bool m_bNotify = true;
    TimeCodeFormat m_Format{1, 30.0};
    int m_nMin = 0;
    int m_nMax = 0;
    std::uint32_t m_nSavedSel = 0; // start in the low 16 bits, end in the high ones
    bool m_bPlus = false;
};

} // namespace qc::ui
