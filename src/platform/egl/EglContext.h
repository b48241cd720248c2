#pragma once
// OpenGL contexts through EGL: the display adapters as EGL devices, and one desktop OpenGL
// (compatibility profile) context per device, made current without a surface. Works without a
// display server (surfaceless Mesa, including the llvmpipe software renderer).
//
// GL and EGL entry points are resolved through libepoxy; include <epoxy/gl.h> in .cpp files only.

#include <cstdint>
#include <string>
#include <vector>

namespace glctx {

// One display adapter as EGL lists it.
struct AdapterInfo {
    std::string description;          // renderer-neutral text: "EGL device N (...)"
    std::string deviceName;           // DRM node path, or empty
    int32_t deviceIndex = 0;          // index in eglQueryDevicesEXT's list
    bool software = false;            // EGL_MESA_device_software
    int64_t dedicatedVideoMemory = 0; // EGL reports none
};

// The EGL devices of the machine, in EGL's order. Empty when EGL offers no device enumeration.
std::vector<AdapterInfo> ListAdapters();

class CEglContext {
public:
    CEglContext() = default;
    ~CEglContext();
    CEglContext(const CEglContext&) = delete;
    CEglContext& operator=(const CEglContext&) = delete;

    // Opens the display of EGL device `deviceIndex` (falling back to the surfaceless platform when
    // the device platform is missing) and makes a desktop GL context; false with *error set.
    bool Create(int32_t deviceIndex, std::string* error);
    bool MakeCurrent();
    // Releases the context from this thread.
    void ReleaseCurrent();
    bool IsCurrent() const;
    bool IsValid() const { return m_context != nullptr; }
    void Destroy();

private:
    void* m_display = nullptr;
    void* m_context = nullptr;
};

// Whether any EGL context is current on the calling thread.
bool HasCurrentContext();

} // namespace glctx
