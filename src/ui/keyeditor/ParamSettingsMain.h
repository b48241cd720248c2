#pragma once
// The stand-alone key editor: one animated parameter of one object in a resizable modal window,
// its page between the keys bar and a horizontal scroll bar, over a status bar of the cursor's
// time and the selected point's time and value. Every key-editor command goes to the page; the
// window's placement is kept per interface language.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/core/CommandBars.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "ui/keyeditor/ParameterSettings.h"

namespace qc::ui {

class CSceneToolBarWnd;

constexpr UINT IDD_PARAM_SETTINGS_MAIN = 277;

class CParamSettingsMain : public wk::Dialog, public IKeyEditorHost {
public:
    explicit CParamSettingsMain(wk::Wnd* parent = nullptr);
    ~CParamSettingsMain() override;

    // ---- filled by the opener before the window runs ----
    // The object and its edited parameter; `shown` are the other parameters the curve shows.
    void SetObject(CBaseObject* object, CBaseParameter* parameter,
                   const std::vector<CBaseParameter*>& shown = {});
    void SetEvents(timeline::CParameterSettingsEvents* events) { m_Page.SetEvents(events); }
    void SetAbsoluteStart(int start) { m_Page.SetAbsoluteStart(start); }
    void SetInitialCursor(int frame) { m_Page.SetInitialCursor(frame); }
    // The time mode the window toggles (0 frames, the time format + 1 a time code) with the
    // callback told the new value; without one the toggle is disabled.
    void SetTimeMode(int* mode, std::function<void(int)> changed) {
        m_pTimeMode = mode, m_TimeModeChanged = std::move(changed);
    }

    // The placement key: "CParamSettingsMain_" and the interface language id.
    static std::string PlacementKey();

    CParameterSettings& GetPage() { return m_Page; }
    wk::StatusBar& GetStatusBar() { return m_Status; }
    wk::ScrollBar& GetScrollBar() { return m_Scroll; }
    // The page's rectangle as the layout places it (client coordinates).
    RECT PageRect() const;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCmdMsg(UINT id, int code, wk::MsgCall* call) override;

    // ---- IKeyEditorHost ----
    wk::CommandBars* GetCommandBars() override { return m_Bars.get(); }
    std::string GetBoxText(int id) override;
    void SetBoxText(int id, const std::string& text) override;
    void RefreshCommandBars() override;
    void SetStatusPane(int pane, const std::string& text) override;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnSize(UINT type, int cx, int cy);
    void OnHScroll(UINT code, UINT position, wk::Wnd* bar);
    LRESULT OnUpdateBars(WPARAM, LPARAM);
    // The point value's spin buttons on the keys bar.
    void OnPointValueSpinUp(wk::NMHDR* hdr, LRESULT* result);
    void OnPointValueSpinDown(wk::NMHDR* hdr, LRESULT* result);

private:
    void ToggleTimeMode();
    void PlaceControls();
    void SavePlacement();

    CParameterSettings m_Page;
    CBaseParameter* m_pParameter = nullptr;
    std::vector<CBaseParameter*> m_Shown;
    wk::StatusBar m_Status;
    wk::ScrollBar m_Scroll;
    std::unique_ptr<wk::CommandBars> m_Bars;
    std::vector<std::unique_ptr<CSceneToolBarWnd>> m_Strips;
    int* m_pTimeMode = nullptr;
    std::function<void(int)> m_TimeModeChanged;
    bool m_bInitialized = false;
};

// Runs the window over the object's parameter, its cursor at the container's current time.
// False when there is nothing to edit.
bool RunStandaloneKeyEditor(CBaseObject* object, CBaseParameter* parameter, wk::Wnd* parent);

} // namespace qc::ui
