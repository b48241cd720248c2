#pragma once
// "Marker settings": one timeline marker's name, comment, colour (one of the scene's eight marker
// colours, which the swatches also let the user redefine), type, chapter flag and scope. OK records
// an undo step of the scene first and changes the marker in place; Delete ends with its own result.

#include <array>
#include <cstdint>

#include "base/timecode/TimeCode.h"
#include "model/objectbase/MarkerObject.h"
#include "platform/window/core/ColorPickerButton.h"
#include "platform/window/core/Dialog.h"

namespace qc::project {
class CSceneSettings;
}

namespace qc::ui {

constexpr UINT IDD_MARKER_SETTINGS = 557;
constexpr INT_PTR kDeleteMarker = 3;

// A swatch of the marker palette: the popup opens on a double click, or on Enter, Space or Down
// while it has the focus; a single click is an ordinary click.
class CSimpleColorPicker : public wk::ColorPickerButton {
public:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL PreTranslateMessage(wk::MSG* m) override;
    // The colour with its HSL lightness lowered by 25 percent.
    COLORREF GetOutlineColor() const override;
};

// The colour index given to new markers: the one chosen at the last OK.
int GetLastMarkerColorIndex();
void SetLastMarkerColorIndex(int index);

class CMarkerSettingsDlg : public wk::Dialog {
public:
    explicit CMarkerSettingsDlg(wk::Wnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    // An answer of the automation channel: {"name": text, "visibleArea": 0|1|2, "type": 0|2,
    // "chapter": 0|1} set the name, the scope, the type and the chapter flag before the dialog
    // ends.
    void OnAutomationAnswer(const std::string& json) override;

    TimeCodeFormat m_Format{1, 30.0};
    project::CSceneSettings* m_pScene = nullptr;
    MarkerRef m_pMarker;
    // The eight swatch colours after OK, in palette order (24-bit).
    std::array<std::uint32_t, 8> m_Colors{};

    CSimpleColorPicker& GetSwatch(int index) { return m_Swatches[size_t(index)]; }

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnSwatchClicked(UINT id);
    void OnDelete() { EndDialog(int(kDeleteMarker)); }

private:
    std::array<CSimpleColorPicker, 8> m_Swatches;
};

} // namespace qc::ui
