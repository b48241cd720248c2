#pragma once
// "MPEG4 settings": the MPEG-4 Part 2 encoder settings of a video format on five tabbed pages
// (profile and rate control, motion search, quantisation, B-VOPs, processor optimisations). The
// values are read from the format's XviD settings when the dialog opens and written back on "OK";
// the dialog keeps nothing of its own.

#include <array>

#include "media/profiles/ProfileManager.h"
#include "platform/media/core/FormatSettings.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "platform/window/core/TabControl.h"
#include "ui/controls/SlideredSpinEdit.h"

namespace qc::ui {

constexpr UINT IDD_XVID_SETTINGS = 424, IDD_XVID_MAIN = 425, IDD_XVID_MOTION = 426,
               IDD_XVID_QUANT = 427, IDD_XVID_BVOP = 428, IDD_XVID_OPTIMIZATION = 429;
constexpr UINT IDC_XVID_TABS = 1005, IDC_XVID_OK = 1002, IDC_XVID_DEFAULTS = 1006;
// Main page.
constexpr UINT IDC_XVID_PROFILE = 1028, IDC_XVID_ENCODING = 1029, IDC_XVID_TARGET = 1004,
               IDC_XVID_VALUE = 1030, IDC_XVID_SLIDER = 1009, IDC_XVID_LOW = 1043,
               IDC_XVID_HIGH = 1044, IDC_XVID_QPEL = 1031, IDC_XVID_CHROMAOPT = 1032,
               IDC_XVID_LUMIMASK = 1033, IDC_XVID_GRAYSCALE = 1034;
// Motion page.
constexpr UINT IDC_XVID_MOTION = 1035, IDC_XVID_VHQ = 1007, IDC_XVID_FRAMEDROP = 1036,
               IDC_XVID_KEYINTERVAL = 1037, IDC_XVID_GMC = 1038, IDC_XVID_CHROMAME = 1039,
               IDC_XVID_CARTOON = 1040, IDC_XVID_TURBO = 1041;
// Quantisation page.
constexpr UINT IDC_XVID_QTYPE = 1003, IDC_XVID_MINI = 1008, IDC_XVID_MAXI = 1014,
               IDC_XVID_MINP = 1015, IDC_XVID_MAXP = 1016, IDC_XVID_MINB = 1018,
               IDC_XVID_MAXB = 1019, IDC_XVID_TRELLIS = 1010;
// B-VOP page.
constexpr UINT IDC_XVID_BVOPS = 1024, IDC_XVID_MAXBFRAMES = 1025, IDC_XVID_BRATIO = 1026,
               IDC_XVID_BOFFSET = 1027;
// Optimisation page.
constexpr UINT IDC_XVID_AUTO = 1020, IDC_XVID_FORCE = 1021, IDC_XVID_MMX = 1042,
               IDC_XVID_ISSE = 1011, IDC_XVID_SSE = 1012, IDC_XVID_SSE2 = 1013,
               IDC_XVID_3DNOW = 1022, IDC_XVID_3DNOW2 = 1023;

// The targets of the Main page's target box (item data).
enum XviDTarget { kXviDTargetBitrate = 0, kXviDTargetSize = 1, kXviDTargetQuantizer = 2 };

class CXviDSettings;

// A page: a child dialog; Enter and Escape act on the dialog.
class CXviDPage : public wk::Page {
public:
    using wk::Page::Page;
    CXviDSettings* m_pDialog = nullptr;
    void OnOK() override;
    void OnCancel() override;
};

class CXVIDMainSettings : public CXviDPage {
public:
    CXVIDMainSettings();
    BOOL OnInitDialog() override;
    // The row of the selected profile and level (the unrestricted row when none is selected).
    const profiles::XviDProfileRow& SelectedRow();
    int SelectedTarget();
    void OnProfileChanged();
    void OnTargetChanged();
    void OnEncodingTypeChanged();
    void FillTargets(int keep);
    void ShowTargetValue();

    int m_nBitrate = 0; // kilobits per second
    int m_nSize = 0;    // the target size in the size unit
    int m_nQuant = 100; // the quantizer slider value, 100 to 3100
    bool m_bUpdating = false;
    wk::ComboBox m_cmbProfile, m_cmbEncoding, m_cmbTarget;
    CSlideredSpinEdit m_Value;
    wk::SliderCtrl m_Slider;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnValueChanged();
    void OnHScroll(UINT code, UINT pos, wk::Wnd* bar);
};

class CXVIDMotionSettings : public CXviDPage {
public:
    CXVIDMotionSettings();
    BOOL OnInitDialog() override;
    wk::ComboBox m_cmbSearch, m_cmbVhq;
    CSlideredSpinEdit m_FrameDrop, m_KeyInterval;
};

class CXVIDQuantSettings : public CXviDPage {
public:
    CXVIDQuantSettings();
    BOOL OnInitDialog() override;
    wk::ComboBox m_cmbType;
    std::array<CSlideredSpinEdit, 6> m_Limits; // min/max I, P, B
};

class CXVIDBVOPSettings : public CXviDPage {
public:
    CXVIDBVOPSettings();
    BOOL OnInitDialog() override;
    // "Use B-VOPs" enables its three fields.
    void OnUseBVops();
    CSlideredSpinEdit m_MaxFrames, m_Ratio, m_Offset;

protected:
    WK_DECLARE_MESSAGE_MAP()
};

class CXVIDOptimizationSettings : public CXviDPage {
public:
    CXVIDOptimizationSettings();
    BOOL OnInitDialog() override;
    // The six processor boxes are enabled under "Force optimization".
    void OnRadio();

protected:
    WK_DECLARE_MESSAGE_MAP()
};

class CXviDSettings : public wk::Dialog {
public:
    explicit CXviDSettings(wk::Wnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override { EndDialog(wk::IDCANCEL); }
    void LoadSettings();
    // Writes every control's value into the settings object.
    void SaveSettings();
    void OnRestoreDefaults();

    media::Ref<media::IXviDSettings> m_pSettings;
    wk::TabControl m_Tabs;
    CXVIDMainSettings m_Main;
    CXVIDMotionSettings m_Motion;
    CXVIDQuantSettings m_Quant;
    CXVIDBVOPSettings m_BVop;
    CXVIDOptimizationSettings m_Optimization;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnTabChanged(wk::NMHDR* nm, LRESULT* result);
    void ShowPage(int index);
};

} // namespace qc::ui
