#pragma once
// "Gradient settings": edits a multi-stop gradient in its owner's lists (colour stops and opacity
// stops, each stop its own value or one of the owner's source colours), and for a shape's fill
// its type, mode, inversion, aspect scaling and scale. Every change goes straight into the
// owner's data and redraws it; the callers keep copies for Cancel and sort the stops after OK.
// The user's presets are kept in "default.grd" of the user's gradient folder, written on OK and
// on Cancel.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/objectbase/BaseObject.h"
#include "pixel/agg_ext/GradientStops.h"
#include "platform/window/core/ColorPickerButton.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "ui/controls/GradientColorsEditor.h"
#include "ui/controls/SpinEditEx.h"
#include "ui/dialogs/GradientPresetFile.h"
#include "ui/frameline/FrameLine.h"

class CBaseShapeObject;

namespace qc::ui {

constexpr UINT IDD_GRADIENT_SETTINGS = 293;

// The angle (degrees, tenths) and length (hundredths) shown for a gradient vector (dx, dy).
struct GradientVectorText {
    double angle = 0;
    double length = 0;
};
GradientVectorText MeasureGradientVector(double dx, double dy);

class CGradientSettings : public wk::Dialog,
                          public CGradientColorsEditorEventor,
                          public CFrameLineEvents {
public:
    using Stop = qc::pixel::agg_ext::GradientStop;
    static constexpr UINT kType = 2255, kMode = 2256, kInvert = 2020, kStops = 2324,
                          kOpacity = 2246, kOpacitySource = 2330, kOpacityLocation = 2247,
                          kOpacityDelete = 2253, kColor = 2261, kColorSource = 2331,
                          kColorLocation = 2248, kColorDelete = 2254, kScaleX = 2250,
                          kScaleY = 2251, kAspect = 2252, kName = 2257, kPresets = 2325,
                          kNew = 2259, kReplace = 2262, kDeletePreset = 2329, kTemplates = 2328,
                          kLoad = 1271, kSave = 2327, kOk = 2335, kVector = 2326;

    explicit CGradientSettings(wk::Wnd* parent = nullptr);
    ~CGradientSettings() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    // The Enter key does nothing here.
    BOOL PreTranslateMessage(wk::MSG* msg) override;
    void OnCancel() override;
    // {"stops": [[position, 0xBBGGRR], ...], "alphas": [[position, 0..255], ...],
    //  "type": n, "mode": n, "invert": 0|1}
    void OnAutomationAnswer(const std::string& json) override;

    // Set by the caller.
    CBaseShapeObject* m_pObject = nullptr; // full settings edit its fill gradient
    CBaseObject* m_pRefreshed = nullptr;   // redrawn on every change too (the duotone effect)
    std::vector<Stop>* m_pColorStops = nullptr;
    std::vector<Stop>* m_pAlphaStops = nullptr;
    bool m_bFullSettings = true;
    // Without an object: the owner's invert flag (the polyline's pen gradient), or null.
    std::int32_t* m_pInvertFlag = nullptr;
    UINT m_nSourceMenu = 294;
    // Colour 1, opacity 1, colour 3 (middle), opacity 3, colour 2, opacity 2.
    std::array<std::int32_t*, 6> m_Sources{};
    // Where "default.grd" lives and the program's "Templates/Gradients/" (ends with '/').
    std::string m_strUserFolder;
    std::string m_strTemplatesFolder;

    CGradientColorsEditor& GetEditor() { return m_Editor; }
    CFrameLine& GetPresetStrip() { return m_Presets; }
    const std::vector<ObjectRef>& GetPresets() const { return m_PresetList; }
    std::string DefaultPresetsPath() const;
    // Presets from a file: replace empties the list first. False with a message on failure.
    bool LoadPresetFile(const std::string& path, bool replace, bool quiet = false);
    bool SavePresetFile(const std::string& path, std::string* reason = nullptr) const;
    // The preset commands (New, Replace, Delete) and applying the selected preset.
    void NewPreset();
    void ReplacePreset();
    void DeletePreset();
    void ApplySelectedPreset();
    void FillStopControls();
    // The selected stop takes its value from source 1..3 (0: its own value).
    void SetStopSource(bool colour, int source);

    // CGradientColorsEditorEventor
    void OnStopSelected(CGradientColorsEditor* editor, int index) override;
    void OnStopsChanged(CGradientColorsEditor* editor, int index) override;
    void OnStopsChanging(CGradientColorsEditor* editor, int index) override;
    // CFrameLineEvents
    void OnFramesSelectionChanged() override;
    void OnFrameDoubleClicked() override;
    void OnDeleteFrames() override;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnTypeChanged();
    void OnModeChanged();
    void OnAspectChanged();
    void OnInvert();
    void OnOpacityChanged();
    void OnOpacityLocationChanged();
    void OnColorLocationChanged();
    void OnScaleChanged();
    void OnColorChanged();
    void OnDeleteOpacity();
    void OnDeleteColor();
    void OnLoad();
    void OnSaveButton();
    void OnOkButton();
    void OnTimer(UINT_PTR id);
    void OnColorSourceButton();
    void OnOpacitySourceButton();
    void OnTemplatesButton();

private:
    Stop* SelectedStop(bool colour);
    void Refresh();
    void AddPreset(ObjectRef preset);
    GradientSources CurrentSources() const;
    void Close(int result);
    int SelectedPreset() const;

    CGradientColorsEditor m_Editor;
    CFrameLine m_Presets;
    std::vector<ObjectRef> m_PresetList;
    CSpinEditEx m_Opacity, m_OpacityLocation, m_ColorLocation, m_ScaleX, m_ScaleY;
    wk::ColorPickerButton m_Color;
    std::array<std::int32_t, 6> m_OwnSources{0, 255, 0, 255, 0, 255};
    bool m_bGuard = true;
    bool m_bTimer = false;
};

} // namespace qc::ui
