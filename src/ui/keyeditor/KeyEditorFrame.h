#pragma once
// A key-editor page in its frame as the key-editor manager keeps it, one per tab: the frame owns
// the page, lends it what the manager's window has (command bars, the main window's status bar,
// the timeline's work area and markers) and re-targets it to another parameter or to the object of
// the same id after the scene was loaded again.

#include <memory>

#include "ui/keyeditor/ParameterSettings.h"
#include "ui/timeline/TimeLineManager.h"

namespace qc::ui {

class CKeyEditorFrame : public timeline::IKeyEditorWindow, public IKeyEditorHost {
public:
    CKeyEditorFrame(timeline::CTimeLineManager& manager, const timeline::KeyEditorWindowInit& init);
    ~CKeyEditorFrame() override;
    // The page made as a child of the init's parent; null when it could not be made.
    static std::unique_ptr<CKeyEditorFrame> Make(timeline::CTimeLineManager& manager,
                                                 const timeline::KeyEditorWindowInit& init);

    CParameterSettings& GetSettings() { return *m_pPage; }
    // How often the manager asked the page to draw again.
    int GetRepaintCount() const { return m_nRepaints; }

    // ---- timeline::IKeyEditorWindow ----
    timeline::IKeyEditorPage* GetPage() override { return m_pPage.get(); }
    wk::Wnd* GetWindow() override { return m_pPage.get(); }
    CBaseObject* GetObject() const override { return m_pPage->GetObject(); }
    CBaseParameter* GetParameter() const override { return m_pPage->GetParameter(); }
    std::vector<CBaseParameter*> GetParameters() const override;
    bool IsParameterShown(CBaseParameter* parameter) const override;
    void SwitchToParameter(CBaseParameter* parameter) override;
    void FollowObject(CBaseObject* object, int origin, int cursor) override;
    bool RemoveParameter(CBaseParameter* parameter) override;
    void Repaint() override;
    std::optional<std::string> GetRememberedObjectTitle() const override {
        return m_pPage->GetRememberedObjectTitle();
    }
    bool RunCommand(unsigned id) override;
    bool UpdateCommand(wk::CmdUI* ui) override;

    // ---- IKeyEditorHost ----
    wk::CommandBars* GetCommandBars() override;
    bool HasTab() override;
    std::string GetTabCaption() override;
    void SetTabCaption(const std::string& caption) override;
    void RefreshCommandBars() override;
    bool IsScenePlaying() override;
    // The scene window's deferred seek, and its follow logic with the page, the page's follow
    // state and the playing position in the page's frames.
    void SeekScene(int sceneTime) override;
    void FollowScenePlayback(int sceneTime) override;
    bool IsEditingAllowed() override;
    bool CreateMarker(CBaseObject* object) override;
    // The timeline's marker dialog and menu for a marker of the page's ruler.
    void EditMarker(const MarkerRef& record, CBaseObject* object) override;
    void ShowMarkerMenu(const MarkerRef& record, CBaseObject* object) override;
    std::optional<std::pair<int, int>> GetTimelineWorkArea() override;
    void OnParameterSwitched(CBaseParameter* parameter) override;

private:
    bool Create(const timeline::KeyEditorWindowInit& init);
    timeline::CTimeLineManager& m_Manager;
    std::unique_ptr<CParameterSettings> m_pPage;
    int m_nRepaints = 0;
};

// The key-editor manager makes its windows as these frames.
void InstallKeyEditorFrames();

} // namespace qc::ui
