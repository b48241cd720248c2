#pragma once
// The program's own ribbon controls. The colour drop-down buttons show their current colour as
// a bar under their picture. The link controls of the information group and the logo pictures
// each run their own operation when clicked instead of sending a command. The maker's site, the
// privacy policy or the getting-started page opens in the desktop's browser, the about box opens on
// its privacy text, a support mail starts, or the updater in the program's folder runs.

#include <functional>
#include <string>

#include "platform/window/core/CommandBars.h"

namespace qc::ui {

// What the links reach; the addresses are settings.
struct RibbonLinkServices {
    std::string siteAddress = "https://www.tolvane.com/";
    std::string privacyAddress = "https://www.tolvane.com/privacy/";
    std::string gettingStartedAddress = "https://www.tolvane.com/help/quillcut/getting-started/";
    // Opens an address as the shell's "open" verb does (unset: the desktop's handler).
    std::function<bool(const std::string& address)> open;
    std::function<void(bool privacy)> showAbout; // the about box, on its privacy text or not
    std::function<void()> contactSupport;
    // Runs the updater of the program's folder with "/autocheck" when it is there.
    std::function<void()> runUpdater;
};
void SetRibbonLinkServices(RibbonLinkServices services);
const RibbonLinkServices& GetRibbonLinkServices();

class CSiteControlHyperlink : public wk::BarControl {
public:
    CSiteControlHyperlink(wk::CommandBar* parent, UINT id, std::string caption)
        : BarControl(parent, wk::ControlHyperlink, id, std::move(caption)) {}
    bool OnExecute() override;
};

// Privacy mode 0 opens the privacy policy, 2 the getting-started page, 1 the about box on its
// privacy text; any other mode does nothing.
class CPrivacyControlHyperlink : public wk::BarControl {
public:
    CPrivacyControlHyperlink(wk::CommandBar* parent, UINT id, std::string caption)
        : BarControl(parent, wk::ControlHyperlink, id, std::move(caption)) {}
    void SetPrivacyMode(int mode) { m_nPrivacyMode = mode; }
    int GetPrivacyMode() const { return m_nPrivacyMode; }
    bool OnExecute() override;

private:
    int m_nPrivacyMode = 0;
};

class CEmailControlHyperlink : public wk::BarControl {
public:
    CEmailControlHyperlink(wk::CommandBar* parent, UINT id, std::string caption)
        : BarControl(parent, wk::ControlHyperlink, id, std::move(caption)) {}
    bool OnExecute() override;
};

// Runs the program's updater (nothing when the program has none).
class CUpdatesControlHyperlink : public wk::BarControl {
public:
    CUpdatesControlHyperlink(wk::CommandBar* parent, UINT id, std::string caption)
        : BarControl(parent, wk::ControlHyperlink, id, std::move(caption)) {}
    bool OnExecute() override;
};

// A picture-only control showing the picture registered under its id; a click opens the site.
class CLogoControlBitmap : public wk::BarControl {
public:
    CLogoControlBitmap(wk::CommandBar* parent, UINT id, std::string caption)
        : BarControl(parent, wk::ControlLogo, id, std::move(caption)) {}
    bool OnExecute() override;
};

// The pen, brush and text colour pickers.
class CControlPopupColorSVG : public wk::PopupColorControl {
public:
    using PopupColorControl::PopupColorControl;
};

// Registers the classes by name, so that saved bar layouts and the ribbon make them.
void RegisterRibbonControls();

} // namespace qc::ui
