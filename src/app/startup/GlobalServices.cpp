#include "app/startup/GlobalServices.h"

#include "base/langstrings/LanguageManager.h"
#include "base/xmp/XMPHelper.h"
#include "formats/svg/SvgIcons.h"
#include "formats/svg/SvgImageManager.h"
#include "pixel/core/PixelEngineContext.h"
#include "platform/window/core/ImageManager.h"
#include "settings/appsettings/AppSettings.h"
#include "ui/cursors/CursorSet.h"
#include "ui/icons/ProgramImages.h"

namespace qc::app {

void StartGlobalServices(base::IStringGetter* source) {
    // The imaging primitives dispatch by CPU features at their first call: nothing to start.
    pixel::GetPixelEngineContext();
    base::CLanguageManager::Instance().SetStringSource(source);
    // The colour picker reads the screen through the window layer (wk::GetScreenPixel): no hook.
    // Icons and every SVG picture of the windows are drawn by the program's reader, whatever the
    // backend brought; the greyed icons follow the interface background.
    ui::InstallProgramSvgRasterizer();
    svg::SetSvgIconBackgroundSource([]() -> std::uint32_t {
        const settings::CAppSettings* settings = settings::GetAppSettingsPointer();
        return settings ? std::uint32_t(settings->m_BackColor) : 0xFFFFFFu;
    });
    try {
        xmp::InitXmpToolkit();
    } catch (const std::exception&) {
        // The toolkit's failure leaves XMP off; nothing more to do.
    }
}

void StopGlobalServices() {
    base::CLanguageManager::Instance().SetStringSource(nullptr);
    ui::DestroyCursorSet();
    wk::ImageManager::Global().RemoveAll();
    ui::ReleaseProgramImageManager();
    svg::ReleaseSvgImageManager();
    svg::SetSvgIconBackgroundSource(nullptr);
    xmp::TerminateXmpToolkit();
}

} // namespace qc::app
