#pragma once
// The colour web pane of the LUT settings dialog: the current stage of the dialog's working record
// drawn as a colour web whose points the user selects and drags, with the selection's hue,
// saturation and lightness in three fields and the selection tools beside them. The pane edits
// through its host's bus: 10010 asks for an undo step before a change, 10009 hands over the web
// record once the changes rest (250 ms), and the host calls LoadStage after it replaced the record.

#include <array>
#include <cstdint>

#include "model/colorweb/ColorWeb.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "ui/colorpages/PaletteManipulation.h"
#include "ui/colorpages/SpiderwebControl.h"
#include "ui/controls/ColorPageSignal.h"
#include "ui/controls/SlideredSpinEdit.h"
#include "ui/controls/XTPButtonEx.h"

namespace qc::ui {

constexpr UINT IDD_COLOR_CORRECTION = 558;

class CColorCorrectionPane : public wk::Page, public CPaletteManipulation {
public:
    CColorCorrectionPane();
    ~CColorCorrectionPane() override;

    void SetPageBus(ColorPageSignal* bus);
    // The record's current stage into the web (its selection kept when the record holds it).
    void LoadStage(const colorweb::CColorWebData& record);
    void UpdateFromSelection();
    CSpiderwebControl& GetWeb() { return m_Web; }
    CSlideredSpinEdit& GetEdit(int component);

    BOOL OnInitDialog() override;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnEditChange(UINT id);
    void OnTool(UINT id);

private:
    void OnBus(double* payload, int code);
    void RequestUndo();

    ColorPageSignal* m_pBus = nullptr;
    boost::signals2::scoped_connection m_Connection;
    CSpiderwebControl m_Web;
    CSlideredSpinEdit m_HueEdit, m_SatEdit, m_LightEdit;
    WebPointFields m_Fields;
    std::array<CXTPButtonEx, 6> m_Buttons;
    std::uint64_t m_nLastEditTick = 0;
    bool m_bHasEditTick = false;
};

} // namespace qc::ui
