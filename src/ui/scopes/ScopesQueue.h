#pragma once
// The hand-over of rendered object pictures (and the composed scene under id -1) to the histogram
// service: the objects' scope queue answered from the service's subscriptions.

#include <memory>

#include "model/objectbase/ObjectRendering.h"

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

} // namespace qc::scopes
