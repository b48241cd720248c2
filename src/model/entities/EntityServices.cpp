/*
 * Keeps the services that higher layers install for the canvas entities and answers the entities'
 * queries through them, with a fallback where nothing is installed. The setters swap a shared
 * pointer under one mutex; the settings and scaling queries copy that pointer under the same mutex
 * and call the service after the lock is released.
 */
#include "model/entities/EntityServices.h"

#include "base/appparams/AppParameters.h"

#include <atomic>
#include <mutex>

namespace {
std::mutex g_mutex;
std::shared_ptr<const ICanvasSettings> g_settings;
std::shared_ptr<const IDpiService> g_dpi;
std::shared_ptr<IMenuService> g_menus;

// Takes p by reference so that the global is first read with the lock held; a by-value parameter
// would be copied before it.
template <class T> std::shared_ptr<T> Get(const std::shared_ptr<T>& p) {
    std::lock_guard lock(g_mutex);
    return p;
}

int Scale(int pixels, int dpi) {
    const long long v = (long long)pixels * dpi;
    // Rounds to nearest, halves away from zero: 3 pixels at 144 dpi give 432, (432 + 48) / 96 = 5,
    // and -3 gives -5.
    return int(v >= 0 ? (v + 48) / 96 : -((-v + 48) / 96));
}
} // namespace

void SetCanvasSettings(std::shared_ptr<const ICanvasSettings> settings) {
    std::lock_guard lock(g_mutex);
    g_settings = std::move(settings);
}

int GetCanvasSettingInt(std::string_view key, int def) {
    auto settings = Get(g_settings);
    // Without a source of its own the program's parameter table answers.
    return settings ? settings->GetInt(key, def) : qc::base::GetAppParameterInt(key, def);
}

void SetDpiService(std::shared_ptr<const IDpiService> dpi) {
    std::lock_guard lock(g_mutex);
    g_dpi = std::move(dpi);
}

int ScaleToScreenX(int pixels96) {
    auto dpi = Get(g_dpi);
    return Scale(pixels96, dpi ? dpi->GetDpiX() : 96);
}

int ScaleToScreenY(int pixels96) {
    auto dpi = Get(g_dpi);
    return Scale(pixels96, dpi ? dpi->GetDpiY() : 96);
}

void SetMenuService(std::shared_ptr<IMenuService> menus) {
    std::lock_guard lock(g_mutex);
    g_menus = std::move(menus);
}

namespace {
MenuChooser g_chooser;
}

void SetMenuChooser(MenuChooser chooser) {
    g_chooser = std::move(chooser);
}

int ChooseMenuItemAtMouse(const std::vector<MenuItem>& items) {
    if (IMenuService* menus = GetMenuService())
        return menus->ChooseAtMouse(items);
    return g_chooser ? g_chooser(items) : 0;
}

IMenuService* GetMenuService() {
    return Get(g_menus).get();
}
