#pragma once
// "Order settings": puts selected timeline objects into a sequence. The entries are listed in play
// order and can be moved up and down; the start of the sequence and the gap after each object are
// edited as time codes and frames. The timeline command places the objects after OK.

#include <string>
#include <vector>

#include "base/timecode/TimeCode.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "ui/controls/SlideredSpinEdit.h"
#include "ui/controls/TimeEdit.h"

namespace qc::ui {

constexpr UINT IDD_ORDER_SETTINGS = 258;

class COrderSettings : public wk::Dialog {
public:
    // One selected object: its track block and object (the caller's), its name and duration
    // (frames), its start (frames; the caller sets the object's current start) and the gap after
    // it.
    struct Entry {
        const void* block = nullptr;
        const void* object = nullptr;
        std::string name;
        int duration = 0;
        int start = 0;
        int offset = 0;
    };

    explicit COrderSettings(wk::Wnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;

    TimeCodeFormat m_Format{1, 30.0};
    std::vector<Entry> m_Entries;
    int m_nCommonStart = 0;
    int m_nCommonOffset = 0;

    // Sorts the entries by start (first of equal starts first) and takes the common start.
    void SortEntries();
    // Gives every entry its start in the sequence; the whole length (durations plus every offset
    // but the last).
    int PlaceEntries();
    // The list's selection: 0 the common settings, n the entry n - 1.
    int GetSelection() const;
    void Select(int item);

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnSelChange();
    void OnMoveUp();
    void OnMoveDown();
    void OnStartSpin();
    void OnStartKillFocus();
    void OnOffsetSpin();
    void OnOffsetKillFocus();

private:
    void Rebuild();
    void ShowFields();
    void SetStart(int frames);
    void SetOffset(int frames);
    std::string OffsetText(int frames) const;
    int ParseFrames(const std::string& text, bool withSign) const;

    wk::ListBox m_List;
    CTimeEdit m_StartEdit, m_OffsetEdit;
    CSlideredSpinEdit m_StartSpin, m_OffsetSpin;
    int m_nSelected = 0;
    bool m_bBusy = true;
};

} // namespace qc::ui
