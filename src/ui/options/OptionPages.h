#pragma once
// The option pages of the options dialog, in the order the dialog lists them.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/core/CommandBars.h"
#include "platform/window/core/DockingPane.h"
#include "ui/options/DevicePages.h"
#include "ui/options/HotkeysPage.h"
#include "ui/options/OptionsPage.h"

namespace qc::ui {

// What the pages change in the running program at once (the main window fills them).
struct OptionServices {
    wk::DockingPaneManager* panes = nullptr; // the editor window's panes (view page)
    std::function<void(int)> setSkin;        // the skin command (34789-34795)
    std::function<void(int)> setRibbonStyle; // 35610-35620
    // The timeline takes the timeline page's settings (with the style only when it changed).
    std::function<void(bool restyle)> applyTimelineOptions;
    // The scene window's and the timeline's toolbars by bar id (null: not there), and the
    // main window's show/hide toggle of one (view page).
    std::function<wk::CommandBar*(UINT barId)> findToolbar;
    std::function<void(UINT barId)> toggleToolbar;
    std::function<void()> reloadCommandIcons;
    std::function<void()> updateTrayIcon;
    std::function<void(bool)> minimizeRibbon;
    std::function<void()> clearThumbnailCache; // deletes the cached timeline thumbnails
    std::function<void()> saveTimelineColors;  // the user's colours file, after they changed
    // The voice recorder's profile manager (made on demand) and its profile editor.
    std::function<profiles::CPirrotProfileManager*()> recorderProfiles;
    std::function<void(wk::Wnd*)> editRecorderProfiles;
    // The converter window's panel recomputes its default output file (the videos folder changed).
    std::function<void()> videoFolderChanged;
    // The graphics adapters found at start-up.
    std::function<std::vector<GraphicsAdapter>()> graphicsAdapters;
    // The cloud sign-in of the internet page and the password kept for the session.
    CloudSignIn cloudSignIn;
    std::string* keptCloudPassword = nullptr;
    // The keyboard shortcuts page's ribbon commands and the main window's shortcut manager.
    HotkeysServices shortcuts;
};

class CGeneralPageDlg : public COptionsPage {
public:
    explicit CGeneralPageDlg(OptionServices services = {});
    bool m_bCacheCleared = false;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void InitControls() override;
    void ApplyExtra() override;
    void ReloadFromSettings(int reason) override;
    void OnClearCache();

private:
    OptionServices m_Services;
};

// Whether the editor's timeline pane shows its caption, shared by the timeline page's hidden
// caption box and the view page's timeline caption box while the dialog runs.
bool& TimelineCaptionShown();

class CTimelinePageDlg : public COptionsPage {
public:
    explicit CTimelinePageDlg(OptionServices services = {});
    void ReloadFromSettings(int reason) override;
    void OnOK() override;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void ApplyExtra() override;
    void OnPageShown(bool first) override;
    void OnSnapping();
    void OnCaption();

private:
    OptionServices m_Services;
    int m_nStyleBefore = 0;
    UINT m_nKeptPaneOptions = 0; // the timeline pane's options at the last reload
};

class CEditorPageDlg : public COptionsPage {
public:
    CEditorPageDlg();
};

class CSavingPageDlg : public COptionsPage {
public:
    CSavingPageDlg();
};

class CDirectoriesPageDlg : public COptionsPage {
public:
    // videoFolderChanged: told after OK stored a videos folder other than the one before.
    explicit CDirectoriesPageDlg(std::function<void()> videoFolderChanged = {});
    void OnOK() override;
    void ReloadFromSettings(int reason) override;
    bool SetControlValue(const std::string& parameter, const std::optional<double>& number,
                         const std::optional<std::string>& text) override;
    bool ShowsParameter(const std::string& parameter) const override;
    // The detected temporary folder: $TMPDIR (else the system's) + "Tolvane/Quillcut/".
    static std::string DetectedTempFolder();

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnDetectTemp();
    void OnRecorderFolderChanged();
    void OnPageShown(bool first) override;
    void ApplyExtra() override;

private:
    bool m_bFilling = false;
    std::function<void()> m_VideoFolderChanged;
};

class CPaperPageDlg : public COptionsPage {
public:
    CPaperPageDlg();
    void ReloadFromSettings(int reason) override;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void ApplyExtra() override;
    void OnDetectGridColor();
};

class CTemplatesPageDlg : public COptionsPage {
public:
    CTemplatesPageDlg();
    void ReloadFromSettings(int reason) override;
    // The imperial-units choice of a locale name ("en_US.UTF-8"): 1 for ..US/..GB, 0 for other
    // names, -1 (undecided) for names shorter than 3 characters.
    static int ImperialFromLocale(const std::string& locale);

protected:
    void ApplyExtra() override;
};

// One two-choice row ("show" 0, "hide" 1) per message that can be hidden.
class CMessagePageDlg : public COptionsPage {
public:
    CMessagePageDlg();
    ~CMessagePageDlg() override;
    void ReloadFromSettings(int reason) override;
    // Every row shows its message ("Reset to defaults" of the page).
    void ShowAllMessages();
    int GetRowCount() const;
    // The choice of the row of a message's switch parameter (-1: no row).
    int GetChoice(const std::string& parameter) const;
    void SetChoice(const std::string& parameter, int choice);
    bool SetControlValue(const std::string& parameter, const std::optional<double>& number,
                         const std::optional<std::string>& text) override;
    bool ShowsParameter(const std::string& parameter) const override {
        return GetChoice(parameter) >= 0;
    }

protected:
    WK_DECLARE_MESSAGE_MAP()
    void InitControls() override;
    void ApplyExtra() override;
    void OnReset() { ShowAllMessages(); }

private:
    struct Impl;
    std::unique_ptr<Impl> m_p;
};

// Shows and hides the editor's panes and their captions; stores no parameters (reset and import
// leave it alone).
class CViewPageDlg : public COptionsPage {
public:
    explicit CViewPageDlg(wk::DockingPaneManager* panes = nullptr);
    void ReloadFromSettings(int) override {}
    void SetToolbars(std::function<wk::CommandBar*(UINT)> find, std::function<void(UINT)> toggle) {
        m_FindToolbar = std::move(find);
        m_ToggleToolbar = std::move(toggle);
    }

protected:
    WK_DECLARE_MESSAGE_MAP()
    void InitControls() override;
    void ApplyExtra() override;
    void OnPageShown(bool first) override;
    void OnTimelineCaption();

private:
    wk::DockingPaneManager* m_pPanes;
    UINT m_nKeptTimelineOptions = 0; // the timeline pane's options at the start
    std::function<wk::CommandBar*(UINT)> m_FindToolbar;
    std::function<void(UINT)> m_ToggleToolbar;
};

// The pages of the options command in their order (the caller owns them).
std::vector<std::unique_ptr<COptionsPage>> MakeOptionPages(const OptionServices& services);

} // namespace qc::ui
