/*
 * Lists the EGL devices and opens a desktop OpenGL context on one of them without a window or
 * surface. An index from ListAdapters goes to Create, which takes the device's own display or,
 * failing that, the surfaceless one. MakeCurrent then binds the context to the calling thread, and
 * Destroy unbinds it there before giving it up. The two member handles are null while nothing is
 * open, and the other methods test them instead of keeping a separate state.
 */
#include "platform/egl/EglContext.h"

#include <epoxy/egl.h>

#include <cstdio>
#include <mutex>

namespace glctx {

namespace {

PFNEGLQUERYDEVICESEXTPROC QueryDevices() {
    static auto* fn =
        reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
    return fn;
}

std::vector<EGLDeviceEXT> Devices() {
    std::vector<EGLDeviceEXT> list;
    auto* query = QueryDevices();
    if (!query)
        return list;
    // The first call asks only for the number of devices, the second fills the list. The second
    // may deliver fewer than announced, so the list is cut to the count it reports, or to nothing
    // if it fails.
    EGLint count = 0;
    if (!query(0, nullptr, &count) || count <= 0)
        return list;
    list.resize(size_t(count));
    if (!query(count, list.data(), &count))
        count = 0;
    list.resize(size_t(count));
    return list;
}

bool HasExtension(const char* list, const char* name) {
    if (!list)
        return false;
    // Spaces around both the list and the name make the search match whole words, so a name that
    // is merely the beginning of a longer extension name is not taken for it.
    const std::string all = std::string(" ") + list + " ";
    return all.find(std::string(" ") + name + " ") != std::string::npos;
}

// eglInitialize and eglTerminate count per display; serialise them within the process.
std::mutex& DisplayMutex() {
    static std::mutex m;
    return m;
}

} // namespace

std::vector<AdapterInfo> ListAdapters() {
    std::vector<AdapterInfo> adapters;
    auto devices = Devices();
    auto* queryString = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(
        eglGetProcAddress("eglQueryDeviceStringEXT"));
    for (size_t i = 0; i < devices.size(); ++i) {
        AdapterInfo info;
        info.deviceIndex = int32_t(i);
        const char* extensions = queryString ? queryString(devices[i], EGL_EXTENSIONS) : nullptr;
        info.software = HasExtension(extensions, "EGL_MESA_device_software");
#ifdef EGL_DRM_DEVICE_FILE_EXT
        if (queryString && HasExtension(extensions, "EGL_EXT_device_drm")) {
            if (const char* node = queryString(devices[i], EGL_DRM_DEVICE_FILE_EXT))
                info.deviceName = node;
        }
#endif
        info.description = "EGL device " + std::to_string(i) +
                           (info.software             ? " (software)"
                            : info.deviceName.empty() ? ""
                                                      : " (" + info.deviceName + ")");
        adapters.push_back(std::move(info));
    }
    // Without device enumeration the surfaceless platform still gives the default renderer.
    if (adapters.empty() && HasExtension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS),
                                         "EGL_MESA_platform_surfaceless")) {
        // deviceIndex keeps its default of 0. Create(0) finds no device at that index and so
        // reaches the same surfaceless display.
        AdapterInfo info;
        info.description = "EGL surfaceless display";
        info.software = true; // nothing tells otherwise; counted as a software renderer
        adapters.push_back(std::move(info));
    }
    return adapters;
}

CEglContext::~CEglContext() {
    Destroy();
}

bool CEglContext::Create(int32_t deviceIndex, std::string* error) {
    Destroy();
    auto fail = [error](const std::string& text) {
        if (error)
            *error = text + " (EGL error 0x" + [] {
                char b[16];
                std::snprintf(b, sizeof b, "%x", unsigned(eglGetError()));
                return std::string(b);
            }() + ")";
        return false;
    };
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!HasExtension(clientExtensions, "EGL_EXT_platform_base"))
        return fail("EGL has no platform displays");
    EGLDisplay display = EGL_NO_DISPLAY;
    auto devices = Devices();
    // An index out of range is not an error yet: display stays EGL_NO_DISPLAY and the surfaceless
    // platform gets its turn. Only when both give nothing does Create fail.
    if (deviceIndex >= 0 && size_t(deviceIndex) < devices.size() &&
        HasExtension(clientExtensions, "EGL_EXT_platform_device"))
        display = eglGetPlatformDisplayEXT(EGL_PLATFORM_DEVICE_EXT, devices[size_t(deviceIndex)],
                                           nullptr);
    if (display == EGL_NO_DISPLAY &&
        HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless"))
        display =
            eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
        return fail("no EGL display for device " + std::to_string(deviceIndex));
    {
        std::lock_guard lock(DisplayMutex());
        EGLint major = 0, minor = 0;
        if (!eglInitialize(display, &major, &minor))
            return fail("eglInitialize failed");
    }
    // Stored before the remaining steps so that Destroy can reset the object when one of them
    // fails.
    m_display = display;
    // EGL starts each thread with OpenGL ES as its bound API, so without this call
    // eglCreateContext would not make a desktop context.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        // No context exists yet, so Destroy only clears the handle and makes no EGL call. The
        // error code that fail reads afterwards is still the one from the failed step.
        Destroy();
        return fail("desktop OpenGL is not offered");
    }
    const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    // No config is chosen because the context is never bound to a surface, which is also why
    // MakeCurrent passes EGL_NO_SURFACE twice.
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
        Destroy();
        return fail("eglCreateContext failed");
    }
    m_context = context;
    return true;
}

bool CEglContext::MakeCurrent() {
    if (!m_context)
        return false;
    return eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context) == EGL_TRUE;
}

void CEglContext::ReleaseCurrent() {
    // The check keeps this from unbinding some other context that has since become current on the
    // thread.
    if (m_display && IsCurrent())
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool CEglContext::IsCurrent() const {
    return m_context != nullptr && eglGetCurrentContext() == m_context;
}

void CEglContext::Destroy() {
    if (m_context) {
        ReleaseCurrent();
        eglDestroyContext(m_display, m_context);
        m_context = nullptr;
    }
    if (m_display) {
        // Displays are shared process-wide per device; other contexts may still use this one, so
        // it is not terminated here (Mesa reference-counts nothing for eglTerminate).
        m_display = nullptr;
    }
}

bool HasCurrentContext() {
    return eglGetCurrentContext() != EGL_NO_CONTEXT;
}

} // namespace glctx
