#pragma once
// "Choose file splitting parameters": the four choices of cutting and splitting a media object's
// source; the callers carry them out.

#include "platform/window/core/Dialog.h"

namespace qc::ui {

constexpr UINT IDD_CUTTING_SPLITTING = 260;

class CCuttingSplittingSettings : public wk::Dialog {
public:
    explicit CCuttingSplittingSettings(wk::Wnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;

    bool m_bSplitByMarkers = true;
    bool m_bPartsIntoSprite = false;
    bool m_bRemoveSource = true;
    bool m_bDurationToContent = true;

    // The callers' flags word: bit 0 split by markers, 1 parts into a sprite, 2 remove source, 3
    // duration to content.
    unsigned GetFlags() const;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnSplitClicked();
    void OnRemoveClicked();
};

} // namespace qc::ui
