#pragma once
// Where the colours of the edited picture lie on the colour web's wheel: the wheel stays dark where
// the picture has no colour and turns toward white where many pixels fall. The overlay asks the
// histogram service for a hue/saturation grid of the sample object's frames (one float count per
// control pixel, kind 0 weighted by lightness or kind 1), takes the grid the service's thread
// delivers, and on the window's thread turns it into an alpha plane that lays white over the
// control's background.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "ui/colorpages/SpiderwebControl.h"

namespace qc {
class CHistogramService;
class CScopeImage;
struct histogramInfo;
} // namespace qc

namespace qc::ui {

class CSpiderwebHistogram : public ISpiderwebBackgroundPainter {
public:
    explicit CSpiderwebHistogram(CSpiderwebControl& web);
    ~CSpiderwebHistogram() override;
    CSpiderwebHistogram(const CSpiderwebHistogram&) = delete;
    CSpiderwebHistogram& operator=(const CSpiderwebHistogram&) = delete;

    void SetService(CHistogramService* service);
    // The object whose frames are counted (-1: none); an existing request follows it.
    void SetObjectId(int objectId);
    int GetObjectId() const { return m_nObjectId; }
    // 0 the lightness-weighted projection, 1 the cylinder.
    void SetHistogramMode(int mode);
    int GetHistogramMode() const { return m_nMode; }

    // Places (or refreshes) the request with the control's size and radius; the overlay is invalid
    // until a grid of that size has been processed.
    // Nothing is asked for while the control does not listen for sample frames.
    void RegisterHistogramRequest();
    void ReleaseHistogramRequest();
    // The control listens in the application's frame-sample registry from its creation; stopping
    // takes it off the list and withdraws its request until it starts again.
    void StartFrameSampling();
    void StopFrameSampling();
    bool IsSampling() const;
    // The service's result slot (its thread): a grid for this control is kept for the window.
    void OnHistogramReady(histogramInfo* info);
    // The window's idle step: a delivered grid becomes the overlay and the control is repainted;
    // a grid of an older size is dropped and the present size asked for.
    int ProcessHistogram();
    // The grid into the alpha plane; false when there was none or it had another size.
    bool BuildHistogramOverlay();

    bool IsOverlayValid() const { return m_bOverlayValid; }
    bool HasRequest() const { return m_bRequested; }
    // Alpha per control pixel, rows top-down (255 keeps the background, 0 is white).
    const std::vector<std::uint8_t>& Alpha() const { return m_Alpha; }

    // Composites the background over white by the alpha plane while it is valid.
    void PaintBackground(const CSpiderwebControl& web, gfx::Image& image) override;

private:
    // What the service's thread touches: kept alive by the slot while it runs.
    struct Shared {
        std::mutex lock;
        std::shared_ptr<CScopeImage> grid;
        const void* owner = nullptr;
    };
    static void Deliver(Shared& shared, const histogramInfo* info);
    std::shared_ptr<CScopeImage> TakeGrid();

    CSpiderwebControl& m_Web;
    CHistogramService* m_pService = nullptr;
    std::shared_ptr<Shared> m_pShared;
    boost::signals2::scoped_connection m_Connection;
    std::vector<std::uint8_t> m_Alpha;
    int m_nAlphaWidth = 0, m_nAlphaHeight = 0;
    int m_nObjectId = -1;
    int m_nMode = 0;
    bool m_bOverlayValid = false;
    bool m_bRequested = false;
};

} // namespace qc::ui
