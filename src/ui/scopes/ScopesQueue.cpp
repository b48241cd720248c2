/*
 * Passes rendered pictures to the histogram service and keeps the registry of windows that listen
 * for sample frames. The queue asks the service whether an object is watched and wraps each
 * picture in a frame that owns it. One queue is installed at a time, and it holds the service by
 * reference, so it has to be removed before the service goes away.
 */
#include "ui/scopes/ScopesQueue.h"

#include <mutex>

#include "base/threads/HistogramService.h"
#include "model/objectbase/BaseObject.h"
#include "pixel/image/BufferedImage.h"

namespace qc::scopes {
namespace {

// A copied picture as the service reads it.
class CPictureFrame : public IScopeFrameImage {
public:
    explicit CPictureFrame(std::unique_ptr<pixel::CBufferedImage> picture)
        : m_picture(std::move(picture)) {}
    std::mutex& GetImageLock() override { return m_lock; }
    const std::uint8_t* GetSystemPixels() const override { return m_picture->Pixels(); }
    std::int64_t GetStride() const override { return m_picture->Stride(); }
    int GetWidth() const override { return m_picture->Width(); }
    int GetHeight() const override { return m_picture->Height(); }
    int GetTextureId() const override { return m_picture->TextureId(); }
    // True when a texture exists and the system pixels are absent or its dirty flags are set, so
    // the pixels must be downloaded before they are read.
    bool IsTextureNewer() const override {
        return m_picture->TextureId() >= 0 &&
               (!m_picture->Pixels() || m_picture->TextureDirtyFlags() != 0);
    }
    long DownloadFromVideoMemory(int /*flag*/) override { return m_picture->GetBits() ? 0 : -1; }

private:
    std::mutex m_lock;
    std::unique_ptr<pixel::CBufferedImage> m_picture;
};

std::unique_ptr<CScopesQueue>& Installed() {
    static std::unique_ptr<CScopesQueue> queue;
    return queue;
}

} // namespace

bool CScopesQueue::Watches(int objectId) {
    return m_service.IsObjectWatched(objectId);
}

void CScopesQueue::Put(int objectId, std::unique_ptr<pixel::CBufferedImage> picture) {
    HistogramFrame frame;
    frame.objectId = objectId;
    // A picture without area is treated like a null one: the frame is still pushed, with the
    // object's id but no image.
    if (picture && picture->Width() > 0 && picture->Height() > 0)
        frame.image = std::make_unique<CPictureFrame>(std::move(picture));
    m_service.PushHistogramFrame(std::move(frame));
}

void InstallScopesQueue(CHistogramService* service) {
    // The objects must let go of the old queue before reset() destroys it, otherwise they would
    // keep a dangling pointer.
    objectbase::SetScopesQueue(nullptr);
    Installed().reset();
    if (!service)
        return;
    Installed() = std::make_unique<CScopesQueue>(*service);
    objectbase::SetScopesQueue(Installed().get());
}

// Windows form a set, so listening twice still needs only one StopListening. The mutex is not
// recursive: do not call this while holding GetLock().
void CFrameSampleRegistry::Listen(const void* window) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_Listeners.insert(window);
}

void CFrameSampleRegistry::StopListening(const void* window) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_Listeners.erase(window);
}

bool CFrameSampleRegistry::IsListening(const void* window) {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_Listeners.count(window) != 0;
}

bool CFrameSampleRegistry::HasListeners() {
    std::lock_guard<std::mutex> guard(m_lock);
    return !m_Listeners.empty();
}

void CFrameSampleRegistry::MarkSample(CBaseObject& object, bool mark) {
    const int id = object.GetObjectId();
    if (mark) {
        // The flag is tested before the insert, so an object that is already a source never enters
        // m_Marked, and unmarking it later changes nothing.
        if (!object.IsScopeSource() && m_Marked.insert(id).second) {
            object.SetScopeSource(true);
            object.InvalidateFromHere(); // its next frame reaches the listeners
        }
    } else if (m_Marked.erase(id) != 0) {
        object.SetScopeSource(false);
    }
}

bool CFrameSampleRegistry::IsMarkedHere(int objectId) {
    return m_Marked.count(objectId) != 0;
}

CFrameSampleRegistry& GetFrameSampleRegistry() {
    static CFrameSampleRegistry registry;
    return registry;
}

} // namespace qc::scopes
