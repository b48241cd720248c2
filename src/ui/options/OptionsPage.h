#pragma once
// The pages of the options dialog. A page edits a group of application parameters: it copies their
// values into its controls when it is filled, and writes the controls back on OK when it has been
// shown. Most controls of a page are plain bindings of one control to one parameter (a check box,
// a number, a combo by item data or by index, a text, a colour); a page lists them as rows, which
// also lay out its template, and adds its own behaviour around them.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/core/ColorPickerButton.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "ui/controls/SpinEditEx.h"

namespace qc::ui {

enum class OptionKind {
    Check,      // 1 checked, 0 not
    Number,     // a spin edit: position = value, clamped to lo..hi
    ComboData,  // a combo whose items carry the stored value as data
    ComboIndex, // a combo storing its selected index
    Text,       // an edit holding a text or folder parameter
    Color,      // a colour button over the low 24 bits (the top byte kept)
    Opacity,    // a spin edit over the top byte of a colour, shown as 0.0 % to 100.0 %
    Separator,  // a caption line without a parameter
    Button,     // a push button without a parameter
    Slider,     // a slider lo..hi with a label beside it showing "<value> %"
};

struct OptionItem {
    std::string text;
    int data = 0;
};

struct OptionRow {
    OptionKind kind = OptionKind::Check;
    UINT id = 0;
    std::string caption;
    std::string parameter; // empty: the page handles the control itself
    int lo = 0, hi = 0, step = 1;
    std::string suffix{};            // numbers: " ms", " px", " Mb"
    std::vector<OptionItem> items{}; // combos
    int indent = 0;                  // dialog units before a check box
    UINT valueLabel = 0;             // sliders: the label showing the value
    DWORD extraStyle = 0;            // edits: ES_PASSWORD, ES_NUMBER
    bool sameLine = false; // a field beside the check box before it (no caption of its own)
    bool hidden = false;   // made and kept in step with its parameter, never shown
};

// The parameter table's value of a name as an integer (32-bit entries) or a text; false when the
// table has no such entry of that kind.
bool GetOptionInt(const std::string& name, std::int32_t& out);
bool SetOptionInt(const std::string& name, std::int32_t value);
bool GetOptionText(const std::string& name, std::string& out);
bool SetOptionText(const std::string& name, const std::string& value);

// The scroll bar of a page whose rows run on below its room.
constexpr UINT kPageScrollBar = 0xEF00;

class COptionsPage : public wk::Dialog {
public:
    // The title is the string of the template's number (fallback: the given English title).
    COptionsPage(UINT templateId, const char* title, std::vector<OptionRow> rows);
    ~COptionsPage() override;

    const std::string& GetTitle() const { return m_strTitle; }
    bool IsVisited() const { return m_bVisited; }
    // Called when the dialog shows the page; never cleared.
    void MarkShown() {
        const bool first = !m_bVisited;
        m_bVisited = true;
        OnPageShown(first);
    }
    bool IsInitialised() const { return m_bInitialised; }

    // Creates the page window (hidden) as a child of the dialog.
    BOOL CreatePage(wk::Wnd* parent);
    BOOL OnInitDialog() override;
    // Copies the parameters into the controls: reason 0 from the page's own start, 1 from the
    // dialog after an import, a reset or an export.
    virtual void ReloadFromSettings(int reason);
    // Writes the controls into the parameters (bound rows), then the page's own effects.
    void OnOK() override;
    void OnCancel() override {}
    BOOL PreTranslateMessage(wk::MSG* msg) override;

    // Puts a value into the control that shows the parameter; false when this page shows none.
    // Numbers go to checks, numbers, colours and combos (by data or index); texts to edits.
    virtual bool SetControlValue(const std::string& parameter, const std::optional<double>& number,
                                 const std::optional<std::string>& text);
    // Whether a row of this page edits the parameter.
    virtual bool ShowsParameter(const std::string& parameter) const;

    // The controls, for the page's own code and for tests.
    CSpinEditEx* GetNumber(UINT id);
    wk::ColorPickerButton* GetColorButton(UINT id);
    wk::ComboBox* GetCombo(UINT id);
    wk::SliderCtrl* GetSlider(UINT id);
    // Moves a slider (clamped to its range) and rewrites its value label.
    void SetSliderPos(UINT id, int pos);
    bool IsChecked(UINT id) const;
    void SetChecked(UINT id, bool on);
    // Selects the first item of that data; false (selection unchanged) when none has it.
    bool SelectComboData(UINT id, int data);
    int GetComboData(UINT id) const; // -1 without a selection

    // A page taller than its room scrolls: the bar (null when every row fits), the offset in
    // pixels of the rows' tops, scrolling to an offset (clamped), and scrolling just enough to
    // show a control.
    wk::ScrollBar* GetPageScrollBar() { return m_ScrollBar.m_hWnd ? &m_ScrollBar : nullptr; }
    int GetScrollOffset() const { return m_nScrollPos; }
    void ScrollPageTo(int offset);
    void EnsureControlVisible(UINT id);

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnHScroll(UINT code, UINT pos, wk::Wnd* bar);
    void OnVScroll(UINT code, UINT pos, wk::Wnd* bar);
    BOOL OnMouseWheel(UINT keys, short delta, POINT pt);
    // A slider of the page moved (its label is already rewritten).
    virtual void OnSliderChanged(UINT /*id*/, int /*pos*/) {}
    // The dialog shows the page (first: the first time).
    virtual void OnPageShown(bool /*first*/) {}
    virtual void InitControls() {}
    // The page's effects after its bound rows are written.
    virtual void ApplyExtra() {}
    const std::vector<OptionRow>& Rows() const { return m_Rows; }
    const OptionRow* FindRow(const std::string& parameter) const;
    void ReloadRow(const OptionRow& row);
    void StoreRow(const OptionRow& row);

private:
    std::string m_strTitle;
    std::vector<OptionRow> m_Rows;
    bool m_bVisited = false;
    bool m_bInitialised = false;
    std::map<UINT, std::unique_ptr<CSpinEditEx>> m_Numbers;
    std::map<UINT, std::unique_ptr<wk::ColorPickerButton>> m_Colors;
    std::map<UINT, std::unique_ptr<wk::ComboBox>> m_Combos;
    std::map<UINT, std::unique_ptr<wk::SliderCtrl>> m_Sliders;
    wk::ScrollBar m_ScrollBar;
    int m_nScrollPos = 0;
    int m_nContentHeight = 0; // pixels, with the bar only
};

} // namespace qc::ui
