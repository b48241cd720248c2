#pragma once
// The hand-over of rendered object pictures (and the composed scene under id -1) to the histogram
// service: the objects' scope queue answered from the service's subscriptions.

#include <memory>
#include <mutex>
#include <set>

#include "model/objectbase/ObjectRendering.h"

class CBaseObject;

namespace qc {
class CHistogramService;
}

namespace qc::scopes {

class CScopesQueue : public objectbase::IScopesQueue {
public:
    explicit CScopesQueue(CHistogramService& service) : m_service(service) {}
    bool Watches(int objectId) override;
    // The picture becomes the service's; a null picture is queued as an empty frame.
    void Put(int objectId, std::unique_ptr<pixel::CBufferedImage> picture) override;

private:
    CHistogramService& m_service;
};

// Installs a queue over the service for the program's objects (null service: removes it).
void InstallScopesQueue(CHistogramService* service);

// The windows that take sample frames of the objects marked as colour samples (the colour web's
// overlay), and the marks they set. A window asks the histogram service for an object's frames
// only while it listens here. The marks share the objects' scope-source flag with the scopes pane:
// an object the registry marked is unmarked again by the registry only, one that was a source
// already is left as it is. Marks change under the lock; the other calls take it themselves.
class CFrameSampleRegistry {
public:
    std::mutex& GetLock() { return m_lock; }
    void Listen(const void* window);
    void StopListening(const void* window);
    bool IsListening(const void* window);
    bool HasListeners();
    // With the lock held: marks or unmarks the object as colour sample.
    void MarkSample(CBaseObject& object, bool mark);
    bool IsMarkedHere(int objectId);

private:
    std::mutex m_lock;
    std::set<const void*> m_Listeners;
    std::set<int> m_Marked;
};
CFrameSampleRegistry& GetFrameSampleRegistry();

} // namespace qc::scopes
