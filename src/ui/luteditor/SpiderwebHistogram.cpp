/*
 * Turns grids from the histogram service into an alpha overlay blended into the spiderweb
 * control's background. RegisterHistogramRequest subscribes with the control's present size; a
 * result reaches Deliver, which keeps the newest grid in the shared part under its lock.
 * ProcessHistogram then takes that grid, builds the overlay and repaints, and PaintBackground
 * blends it into the image. A request needs a service and a control that is listening for frame
 * samples. A grid of another size is dropped and a new one asked for.
 */
#include "ui/luteditor/SpiderwebHistogram.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/threads/HistogramService.h"
#include "base/threads/ScopeKernels.h"
#include "ui/scopes/ScopesQueue.h"

namespace qc::ui {

CSpiderwebHistogram::CSpiderwebHistogram(CSpiderwebControl& web)
    : m_Web(web), m_pShared(std::make_shared<Shared>()) {
    m_pShared->owner = &m_Web;
    scopes::GetFrameSampleRegistry().Listen(&m_Web);
}

CSpiderwebHistogram::~CSpiderwebHistogram() {
    ReleaseHistogramRequest();
    scopes::GetFrameSampleRegistry().StopListening(&m_Web);
    m_Connection.disconnect();
}

void CSpiderwebHistogram::SetService(CHistogramService* service) {
    if (service == m_pService)
        return;
    // Done while m_pService is still the old service, which holds the request. The new one gets
    // none until RegisterHistogramRequest runs.
    ReleaseHistogramRequest();
    m_Connection.disconnect();
    m_pService = service;
}

void CSpiderwebHistogram::SetObjectId(int objectId) {
    m_nObjectId = objectId;
    // An open request is moved to the new object; without one the id just waits for the next
    // request.
    if (m_pService && m_bRequested)
        m_pService->RetargetSubscriptions(&m_Web, objectId);
}

void CSpiderwebHistogram::SetHistogramMode(int mode) {
    // Anything but 1 becomes 0. An open request is sent again, so the service learns the new mode.
    m_nMode = mode == 1 ? 1 : 0;
    if (m_bRequested)
        RegisterHistogramRequest();
}

void CSpiderwebHistogram::StartFrameSampling() {
    scopes::GetFrameSampleRegistry().Listen(&m_Web);
}

void CSpiderwebHistogram::StopFrameSampling() {
    scopes::GetFrameSampleRegistry().StopListening(&m_Web);
    ReleaseHistogramRequest();
}

bool CSpiderwebHistogram::IsSampling() const {
    return scopes::GetFrameSampleRegistry().IsListening(&m_Web);
}

void CSpiderwebHistogram::RegisterHistogramRequest() {
    if (!m_pService || !IsSampling())
        return;
    if (!m_Connection.connected()) {
        // The slot holds the shared part, so a delivery under way outlives this object.
        std::shared_ptr<Shared> shared = m_pShared;
        m_Connection =
            m_pService->ConnectResult([shared](histogramInfo* info) { Deliver(*shared, info); });
        if (!m_Connection.connected())
            return;
    }
    histogramInfo request;
    request.objectId = m_nObjectId;
    request.width = m_Web.ClientWidth();
    request.height = m_Web.ClientHeight();
    request.kind = std::int8_t(m_nMode & 0xFF);
    request.owner = &m_Web;
    request.radius = m_Web.Radius();
    // One request per control: the service updates the one with the same owner and object.
    if (m_bRequested && !m_pService->IsSubscribed(&m_Web, m_nObjectId))
        m_pService->Unsubscribe(&m_Web);
    m_pService->Subscribe(request);
    m_bRequested = true;
    // The overlay belongs to the earlier request, so nothing is blended until a new grid has been
    // built.
    m_bOverlayValid = false;
}

void CSpiderwebHistogram::ReleaseHistogramRequest() {
    if (m_pService && m_bRequested)
        m_pService->Unsubscribe(&m_Web);
    m_bRequested = false;
}

void CSpiderwebHistogram::Deliver(Shared& shared, const histogramInfo* info) {
    // Grids of other controls (and the scopes' own results) are not this control's.
    if (!info || info->owner != shared.owner)
        return;
    // A newer grid replaces one not yet taken, so only the latest is built.
    std::lock_guard<std::mutex> guard(shared.lock);
    shared.grid = info->result;
}

void CSpiderwebHistogram::OnHistogramReady(histogramInfo* info) {
    Deliver(*m_pShared, info);
}

std::shared_ptr<CScopeImage> CSpiderwebHistogram::TakeGrid() {
    std::lock_guard<std::mutex> guard(m_pShared->lock);
    // Leaves null behind, so each grid is used once.
    return std::exchange(m_pShared->grid, nullptr);
}

int CSpiderwebHistogram::ProcessHistogram() {
    {
        // The lock ends with this block: BuildHistogramOverlay locks the same mutex in TakeGrid,
        // and a std::mutex must not be locked twice by one thread.
        std::lock_guard<std::mutex> guard(m_pShared->lock);
        if (!m_pShared->grid)
            return 0;
    }
    const bool built = BuildHistogramOverlay();
    // A grid of an older size: the control's present size is asked for.
    if (!built && m_bRequested)
        RegisterHistogramRequest();
    m_Web.Repaint();
    return 0;
}

bool CSpiderwebHistogram::BuildHistogramOverlay() {
    std::shared_ptr<CScopeImage> grid = TakeGrid();
    if (!grid) {
        m_bOverlayValid = false;
        return false;
    }
    const int width = m_Web.ClientWidth(), height = m_Web.ClientHeight();
    if (grid->Width() != width || grid->Height() != height || width < 1 || height < 1) {
        // The control was resized after the request: the next request asks for the new size.
        m_bOverlayValid = false;
        return false;
    }
    const double radius = m_Web.Radius();
    // The box around the wheel, with a margin and cut to the control: 200 by 100 with radius 40
    // gives columns 59 to 141 and rows 9 to 91, as right and bottom are exclusive.
    const double r = std::min(radius, std::min(width, height) * 0.5);
    const int top = int(std::max(0.0, height * 0.5 - r - 1));
    const int bottom = int(std::min(double(height), height * 0.5 + r + 2));
    const int left = int(std::max(0.0, width * 0.5 - r - 1));
    const int right = int(std::min(double(width), width * 0.5 + r + 2));
    std::uint8_t* bytes = grid->Bytes();
    const std::size_t stride = std::size_t(width) * 4;
    auto count = [&](int x, int y) {
        // Each four-byte pixel of the grid holds a float count; memcpy reads it without alignment
        // or aliasing trouble.
        float c;
        std::memcpy(&c, bytes + std::size_t(y) * stride + std::size_t(x) * 4, sizeof c);
        return c;
    };
    // Mean and deviation over the wheel's box (its rows mirrored top to bottom).
    double sum = 0, squares = 0;
    std::size_t n = 0;
    for (int y = height - bottom; y < height - top; ++y)
        for (int x = left; x < right; ++x) {
            const double c = count(x, y);
            sum += c;
            squares += c * c;
            ++n;
        }
    const double mean = n ? sum / double(n) : 0.0;
    const double deviation = n ? std::sqrt(std::max(0.0, squares / double(n) - mean * mean)) : 0.0;
    // A count of mean plus deviation reaches the full 150: with mean 4 and deviation 2 the scale
    // is 25, so a count of 3 gives alpha 75 and 6 or more gives 0. An empty box makes the scale
    // infinite, which counts below 1 never use.
    const float scale = float(150.0 / (mean + deviation));
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bytes + std::size_t(y) * stride;
        if (y < top || y >= bottom) {
            std::memset(row, 0xFF, stride);
            continue;
        }
        std::memset(row, 0xFF, std::size_t(left) * 4);
        std::memset(row + std::size_t(right) * 4, 0xFF, std::size_t(width - right) * 4);
        for (int x = left; x < right; ++x) {
            // Read before the alpha byte is written, because that byte is part of the same float.
            const float c = count(x, y);
            std::uint8_t alpha = 255;
            if (int(c) >= 1) {
                const int t = int(std::min(150.0f, c * scale));
                alpha = std::uint8_t(150 - t);
            }
            row[std::size_t(x) * 4 + 3] = alpha;
        }
    }
    m_Alpha.resize(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            m_Alpha[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                bytes[std::size_t(y) * stride + std::size_t(x) * 4 + 3];
    m_nAlphaWidth = width;
    m_nAlphaHeight = height;
    grid.reset();
    if (width > 2 && height > 2) {
        const int x0 = std::max(0, int(std::floor(width * 0.5 - radius)));
        const int y0 = std::max(0, int(std::floor(height * 0.5 - radius)));
        const int x1 = std::min(width - 1, int(std::ceil(x0 + 2 * radius)));
        // This is at most the last row, and the loop stays below it because it also touches y + 1.
        const int y1 = std::min(height - 1, int(std::ceil(y0 + 2 * radius)));
        auto a = [&](int x, int y) -> std::uint8_t& {
            return m_Alpha[std::size_t(y) * std::size_t(width) + std::size_t(x)];
        };
        for (int y = y0; y < y1; ++y) {
            if (x0 + 1 >= width)
                break;
            unsigned v = (a(x0, y) + a(x0 + 1, y) + a(x0, y + 1) + a(x0 + 1, y + 1)) / 4;
            a(x0, y) = a(x0 + 1, y) = a(x0, y + 1) = a(x0 + 1, y + 1) = std::uint8_t(v);
            for (int x = x0 + 2; x <= x1; ++x) {
                // A running blur: half of the last value and a quarter of each of the two new
                // ones, so 100 followed by 20 and 60 gives 70. Rows y and y + 1 are both written,
                // which carries the blur downwards.
                v = (a(x, y) + a(x, y + 1) + 2 * (v & 0xFF)) / 4;
                a(x, y) = a(x, y + 1) = std::uint8_t(v);
            }
        }
    }
    m_bOverlayValid = true;
    return true;
}

void CSpiderwebHistogram::PaintBackground(const CSpiderwebControl&, gfx::Image& image) {
    if (!m_bOverlayValid || image.IsNull() || image.Width() != m_nAlphaWidth ||
        image.Height() != m_nAlphaHeight)
        return;
    for (int y = 0; y < m_nAlphaHeight; ++y) {
        std::uint8_t* row = image.Row(y);
        const std::uint8_t* alpha = m_Alpha.data() + std::size_t(y) * std::size_t(m_nAlphaWidth);
        for (int x = 0; x < m_nAlphaWidth; ++x) {
            const unsigned a = alpha[x];
            for (int k = 0; k < 3; ++k) {
                std::uint8_t& c = row[4 * x + k];
                // Alpha 255 leaves the colour as it is and 0 turns it white; the 127 rounds to
                // nearest. With alpha 75 a colour of 100 becomes 209.
                c = std::uint8_t((c * a + 255 * (255 - a) + 127) / 255);
            }
        }
    }
}

} // namespace qc::ui
