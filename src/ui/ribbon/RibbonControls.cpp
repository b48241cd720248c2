/*
 * Runs the ribbon's link controls through one shared set of services that the host program can
 * replace. A click reaches a control's OnExecute, which reads the services at that moment, so a
 * replacement also affects controls that already exist. Each OnExecute returns true even when
 * nothing could be opened or run.
 */
#include "ui/ribbon/RibbonControls.h"

#include <memory>

#include "platform/win/Log.h"
#include "platform/window/core/CommonDialogs.h"

namespace qc::ui {

namespace {

RibbonLinkServices& Services() {
    // Being local, the object is built on first use, whichever caller comes first.
    static RibbonLinkServices services;
    return services;
}

bool Open(const std::string& address) {
    const RibbonLinkServices& s = Services();
    if (address.empty()) {
        QC_LOG_WARNING("A ribbon link has no address");
        return false;
    }
    // An opener that has been set replaces the shell entirely; its failure does not fall back to
    // it.
    return s.open ? s.open(address) : wk::ShellOpen(address);
}

// T needs a constructor taking parent, id and caption. The name is the key by which AddByClass
// finds the factory.
template <class T> void Register(const char* name) {
    wk::RegisterBarControlClass(name, [](wk::CommandBar* parent, UINT id, std::string caption) {
        return std::make_unique<T>(parent, id, std::move(caption));
    });
}

} // namespace

// Replaces the whole set, so to change one member, copy the current set, edit the copy and pass it
// back.
void SetRibbonLinkServices(RibbonLinkServices services) {
    Services() = std::move(services);
}

const RibbonLinkServices& GetRibbonLinkServices() {
    return Services();
}

bool CSiteControlHyperlink::OnExecute() {
    Open(Services().siteAddress);
    return true;
}

bool CPrivacyControlHyperlink::OnExecute() {
    switch (m_nPrivacyMode) {
    case 0:
        Open(Services().privacyAddress);
        break;
    case 1:
        // An unset callback makes the click do nothing, as calling it would throw.
        if (Services().showAbout)
            Services().showAbout(true);
        break;
    case 2:
        Open(Services().gettingStartedAddress);
        break;
    default:
        break;
    }
    return true;
}

bool CEmailControlHyperlink::OnExecute() {
    if (Services().contactSupport)
        Services().contactSupport();
    return true;
}

bool CUpdatesControlHyperlink::OnExecute() {
    if (Services().runUpdater)
        Services().runUpdater();
    return true;
}

bool CLogoControlBitmap::OnExecute() {
    Open(Services().siteAddress);
    return true;
}

void RegisterRibbonControls() {
    Register<CSiteControlHyperlink>("CSiteControlHyperlink");
    Register<CPrivacyControlHyperlink>("CPrivacyControlHyperlink");
    Register<CEmailControlHyperlink>("CEmailControlHyperlink");
    Register<CUpdatesControlHyperlink>("CUpdatesControlHyperlink");
    Register<CLogoControlBitmap>("CLogoControlBitmap");
    Register<CControlPopupColorSVG>("CControlPopupColorSVG");
}

} // namespace qc::ui
