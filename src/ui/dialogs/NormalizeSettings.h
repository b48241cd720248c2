#pragma once
// "Sound normalization parameters": the target level, whether the object's audio filters take part
// in the measurement, and how the gain is applied; the scene window's command does the work.

#include "platform/window/core/Dialog.h"
#include "ui/controls/SlideredSpinEdit.h"

namespace qc::ui {

constexpr UINT IDD_NORMALIZE_SETTINGS = 280;

class CNormalizeSettings : public wk::Dialog {
public:
    explicit CNormalizeSettings(wk::Wnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;

    int m_nLevel = 80;
    bool m_bWithFilters = false;
    bool m_bChangeVolumeProperty = true;
    bool m_bApplyVolumeEffect = false;

    CSlideredSpinEdit& GetLevelEdit() { return m_Level; }

private:
    CSlideredSpinEdit m_Level;
};

} // namespace qc::ui
