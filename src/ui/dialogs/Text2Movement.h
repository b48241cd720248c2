#pragma once
// "Text conversion settings: %s mode": how the selected text objects become moving free shapes,
// curve lines, tracking points or text blocks — how the text is cut, how the parts appear and
// disappear (together, one by one either way, at random) with their spans and overlaps, the
// fade effects' lengths, the light bound to tracking points, whether the text is hidden
// afterwards and whether the parts are gathered into a sprite. The canvas runs the conversion
// with the record read back after OK.

#include <string>
#include <vector>

#include "platform/window/core/Dialog.h"
#include "ui/canvas/EditorConversions.h"

class CBaseObject;

namespace qc::ui {

constexpr UINT IDD_TEXT_TO_MOVEMENT = 594;

class CText2Movement : public wk::Dialog, public IText2MovementDialog {
public:
    explicit CText2Movement(wk::Wnd* parent = nullptr);

    // ---- IText2MovementDialog
    void Prepare(const std::vector<CBaseObject*>& objects, int mode, int durationFrames,
                 std::int64_t durationMs, const CText2MovementSettings* settings) override;
    bool Run() override { return DoModal() == wk::IDOK; }
    CText2MovementSettings GetSettings() const override { return m_Settings; }
    // The spans' default: the "DefTransitionDuration" setting, at most a third of the source
    // duration, at least 1 ms.
    std::int64_t GetDefaultFirstTime() const override { return DefaultDuration(); }
    std::int64_t GetDefaultSecondTime() const override { return DefaultDuration(); }

    BOOL OnInitDialog() override;
    void OnOK() override;
    // The record's fields by their stored names ("TextConvertSplitMode", "TextConvertFadeinType",
    // ..., "TextConvertFadeinUID", and "MoveToSprite"): written into the controls before the
    // answer ends the dialog.
    void OnAutomationAnswer(const std::string& json) override;

    // The record as the controls give it (kind-specific rules applied).
    CText2MovementSettings ReadControls() const;
    void WriteControls(const CText2MovementSettings& settings);
    int GetMode() const { return m_nMode; }

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnAccept();
    void OnMoveToSprite();
    void OnChoiceChanged();

private:
    std::int64_t DefaultDuration() const;
    // The appearance order a fade list's entry stands for.
    int OrderOf(int index) const;
    void UpdateEnabling();

    std::vector<CBaseObject*> m_Objects;
    CText2MovementSettings m_Settings;
    int m_nMode = 0;
    int m_nDurationFrames = 0;
    std::int64_t m_nDurationMs = -1;
    bool m_bSprite = false;
};

} // namespace qc::ui
