#pragma once
// The timeline colours page: one colour row per object and effect kind, grouped by category, and
// group rows that set every kind of their category at once. The colours live in the object-kind
// table; the page writes them there on OK. It is a page of the options dialog and is also shown
// alone by the timeline's "Set timeline color" for the kind of the selected block.

#include <cstdint>
#include <functional>
#include <memory>

#include "ui/options/OptionsPage.h"

namespace wk {
class PGItem;
class PGItemColor;
} // namespace wk

namespace qc::ui {

class CCustomPropertyGrid;

class CColorsPageDlg : public COptionsPage {
public:
    // `saveColors` stores the table's colours once they changed (the user's colours file).
    explicit CColorsPageDlg(std::function<void()> saveColors = {});
    ~CColorsPageDlg() override;

    // Before the dialog runs: the kind whose first row is selected and shown.
    void SetPreselectedKind(std::int32_t classId) {
        m_bPreselect = true;
        m_nPreselectedKind = classId;
    }
    // Whether the last OK wrote a colour that differed from the table's.
    bool GetColorsChanged() const { return m_bColorsChanged; }

    // Reason 1: every kind row takes its kind's colour in use; 0 does nothing (the rows hold them).
    void ReloadFromSettings(int reason) override;
    // "Reset to defaults": every kind row takes its default colour; nothing is written.
    void ResetRowsToDefaults();

    // For tests and automation: the grid and the rows' tags (a kind row: the class id, bit 30
    // for a second colour; a group row: the category mask with bit 31).
    CCustomPropertyGrid& GetGrid();
    wk::PGItemColor* FindRow(std::uint32_t tag) const;
    // A row's colour changed by the user (the grid's value notification).
    void OnRowChanged(wk::PGItem* item);

    static constexpr std::uint32_t kSecondColorBit = 0x40000000u;
    static constexpr std::uint32_t kGroupBit = 0x80000000u;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void InitControls() override;
    void ApplyExtra() override;
    LRESULT OnGridNotify(WPARAM code, LPARAM l);

private:
    struct Impl;
    std::unique_ptr<Impl> m_p;
    std::function<void()> m_SaveColors;
    bool m_bPreselect = false;
    std::int32_t m_nPreselectedKind = 0;
    bool m_bColorsChanged = false;
};

} // namespace qc::ui
