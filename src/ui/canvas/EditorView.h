// The view that hosts the scene canvas: the canvas window, a vertical and a horizontal scroll bar
// that stand for the canvas's own, the button in their corner that switches the scroll ranges
// between all objects and the objects shown now, and an optional transparent window over the
// canvas for the player that plays inside it.
#pragma once

#include <memory>
#include <string>

#include "platform/window/core/Controls.h"
#include "platform/window/core/Wnd.h"
#include "ui/canvas/Editor.h"
#include "ui/controls/TransparentWindow.h"

namespace qc::ui {

// The scroll-mode button: draws the picture of its current mode.
class CScrollModeButton : public wk::Button {
public:
    void SetIconName(const std::string& name);
    const std::string& GetIconName() const { return m_IconName; }
    void SetTooltip(const std::string& text) { m_Tooltip = text; }
    const std::string& GetTooltip() const { return m_Tooltip; }
    void DrawItem(wk::DRAWITEMSTRUCT* dis) override;

private:
    std::string m_IconName;
    std::string m_Tooltip;
};

class CEditorView : public wk::Wnd {
    WK_DECLARE_DYNCREATE(CEditorView)
public:
    static constexpr UINT kScrollBarId = 100;
    static constexpr UINT kScrollModeButtonId = 101;
    static constexpr UINT kOverlayId = 102;

    CEditorView() = default;
    ~CEditorView() override;

    // Creates the view with its bars, button, canvas (on the container) and, when asked for
    // beforehand, the overlay; FALSE when the canvas could not be created.
    BOOL Create(DWORD style, const RECT& rect, wk::Wnd* parent, UINT id,
                CDiagramEntityContainer* container = nullptr);
    CEditor& GetEditor() { return *m_pEditor; }
    // The canvas the view hosts (a derived canvas may be handed in before Create).
    void SetEditor(std::unique_ptr<CEditor> editor) { m_pEditor = std::move(editor); }

    void SetOverlayFlag(bool on) { m_bOverlay = on; }
    void SetShowButton(bool on) { m_bShowButton = on; }
    bool HasOverlay() const { return m_Overlay.IsWindow(); }
    wk::Wnd* GetTargetWindow();
    void ShowCanvas(bool hideOverlay);
    void ShowOverlay(bool hideCanvas);

    wk::ScrollBar* GetHorzBar() { return m_pHorz; }
    wk::ScrollBar* GetVertBar() { return m_pVert; }
    CScrollModeButton& GetScrollModeButton() { return m_Button; }
    CTransparentWindow& GetOverlay() { return m_Overlay; }

    void OnToggleScrollMode();
    void UpdateScrollModeButton();
    void Layout(int cx, int cy);

    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;

private:
    int OnCreate();

    std::unique_ptr<CEditor> m_pEditor = std::make_unique<CEditor>();
    CTransparentWindow m_Overlay;
    bool m_bOverlay = false;
    wk::ScrollBar m_VertBar;
    wk::ScrollBar m_HorzBar;
    wk::ScrollBar* m_pVert = nullptr;
    wk::ScrollBar* m_pHorz = nullptr;
    CScrollModeButton m_Button;
    bool m_bShowButton = true;
    std::string m_ShowAllTip;
    std::string m_ShowVisibleTip;
    CDiagramEntityContainer* m_pContainer = nullptr;
};

} // namespace qc::ui
