#pragma once
// The option pages that deal with devices and accounts: the player's audio output and playback,
// the voice recorder's format, folder and capture device, processing acceleration, proxy files,
// and the internet connection (updates, network proxy, cloud account, map tiles).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/options/OptionsPage.h"

namespace media {
class ICapture;
}
namespace qc::profiles {
class CPirrotProfileManager;
}
namespace qc::http {
struct ProxySettings;
}

namespace qc::ui {

// The recorder folder being edited, shared by the directories and the audio recording pages.
std::string& PendingRecorderFolder();

// The player page's audio renderers: 0 the ALSA driver, 1 the default driver.
class CPlayerPageDlg : public COptionsPage {
public:
    CPlayerPageDlg();
    void ReloadFromSettings(int reason) override;
    // Fills the device list for the renderer chosen (kept device when its name exists there).
    void RefreshDevices();
    int GetDeviceIndex() const { return m_nDevice; }

protected:
    WK_DECLARE_MESSAGE_MAP()
    void InitControls() override;
    void ApplyExtra() override;
    void OnRendererChanged();
    void OnDeviceChanged();

private:
    int m_nRenderer = 1;
    int m_nDevice = -1;
};

// Whether a device or line name looks like a microphone (lower-cased through ICU).
bool IsMicrophoneName(const std::string& name);

class CPirrotPageDlg : public COptionsPage {
public:
    // profiles: the recorder's profile manager (made on demand); null or not ready: the page
    // shows the formats only. editProfiles: the profile editor (none: the button does nothing).
    CPirrotPageDlg(std::function<profiles::CPirrotProfileManager*()> profiles = {},
                   std::function<void(wk::Wnd*)> editProfiles = {});
    ~CPirrotPageDlg() override;
    void ReloadFromSettings(int reason) override;
    bool SetControlValue(const std::string& parameter, const std::optional<double>& number,
                         const std::optional<std::string>& text) override;
    bool ShowsParameter(const std::string& parameter) const override;
    void RefreshDevices();
    void RefillLines();
    void RefillProfiles();
    media::ICapture* GetCapture() const;
    // The recorder format ids in the order of the format list.
    static const std::vector<int>& FormatOrder();

protected:
    WK_DECLARE_MESSAGE_MAP()
    void InitControls() override;
    void ApplyExtra() override;
    void OnPageShown(bool first) override;
    void OnSliderChanged(UINT id, int pos) override;
    void OnFormatChanged();
    void OnProfileChanged();
    void OnDeviceChanged();
    void OnLineChanged();
    void OnEditProfiles();
    void OnFolderChanged();

private:
    struct Impl;
    std::unique_ptr<Impl> m_p;
};

// A graphics adapter found at start-up; not usable when no GL context could be made on it.
struct GraphicsAdapter {
    std::string name;
    bool usable = true;
};

class COptimizationPage : public COptionsPage {
public:
    // adapters: the graphics adapters found at start-up, in their order.
    explicit COptimizationPage(std::function<std::vector<GraphicsAdapter>()> adapters = {});
    void ReloadFromSettings(int reason) override;
    bool SetControlValue(const std::string& parameter, const std::optional<double>& number,
                         const std::optional<std::string>& text) override;
    bool ShowsParameter(const std::string& parameter) const override;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void InitControls() override;
    void ApplyExtra() override;
    void UpdateEnabling();

private:
    std::function<std::vector<GraphicsAdapter>()> m_Adapters;
    std::vector<std::string> m_AdapterNames;
};

class CProxyPageDlg : public COptionsPage {
public:
    CProxyPageDlg();
};

// Signs in to the cloud: login, password and the proxy to use (null: none); 0 on success, else
// the network error value.
using CloudSignIn =
    std::function<int(const std::string&, const std::string&, const http::ProxySettings*)>;

class CInternetPageDlg : public COptionsPage {
public:
    // keptPassword: the password of the current sign-in kept in memory (may be null).
    CInternetPageDlg(CloudSignIn signIn = {}, std::string* keptPassword = nullptr);
    ~CInternetPageDlg() override;
    void ReloadFromSettings(int reason) override;
    bool SetControlValue(const std::string& parameter, const std::optional<double>& number,
                         const std::optional<std::string>& text) override;
    bool ShowsParameter(const std::string& parameter) const override;
    // The five characters the password edit shows for a stored password.
    static const char* PasswordPlaceholder();
    void OnSave();
    void OnLogout();
    // A decimal port text: its leading digits (none: 0); nullopt above 65535.
    static std::optional<int> ParsePort(const std::string& text);

protected:
    WK_DECLARE_MESSAGE_MAP()
    void InitControls() override;
    void ApplyExtra() override;
    void OnUseProxy();
    void OnNeedAuth();
    void OnProviderChanged();
    void OnLoginChanged();
    void OnPasswordChanged();

private:
    void ApplyProxyEnabling();
    void SetPasswordText(const std::string& text);
    CloudSignIn m_SignIn;
    std::string* m_pKeptPassword;
    bool m_bReady = false;
    bool m_bPasswordEdited = false;
    int m_nProvider = 0;
    std::string m_PendingKeys[2];
};

} // namespace qc::ui
