/*
 * Puts a polyline object with its service points into a test container and samples the picture it
 * renders. The constructor does the whole setup; a test then changes parameters through Set, calls
 * Prepare, and reads single pixels with Alpha or Bgr. Neither reader prepares the picture itself,
 * so Prepare has to come first.
 */
#pragma once
// A test scene: one polyline through the given points in a test container, with helpers to set
// parameters, prepare a frame and read the image at canvas positions.

#include <array>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "model/objectbase/ObjectTestDoubles.h"
#include "objects/polyline/PolylineObject.h"
#include "pixel/image/BufferedImage.h"

namespace qc::polylinetest {

using qc::objtest::CTestContainer;
using qc::pixel::CBufferedImage;

struct PolylineScene {
    CTestContainer container;
    CPolylineObject* polyline = new CPolylineObject;

    PolylineScene(std::initializer_list<std::pair<double, double>> points, bool closed) {
        polyline->SetRect(0, 0, 320, 240);
        polyline->SetStartAndDurationQuiet(0, 100);
        container.AddTop(polyline);
        bool first = true;
        for (auto [x, y] : points) {
            auto* p = new CServicePoint;
            p->CDiagramEntity::SetRect(x, y, x, y);
            p->SetStartAndDurationQuiet(0, 100);
            p->m_TrackStartPoint = first ? 1 : 0;
            for (int h = 0; h < 2; ++h) {
                p->m_CP.X(h) = 0;
                p->m_CP.Y(h) = 0;
            }
            // Closing is flagged on the first point alone; the remaining points carry no mark of
            // it.
            if (first && closed) {
                p->SetClosedPolygon(true);
            }
            first = false;
            polyline->AddChild(p);
            // Drops the reference held since creation once the point has been handed to the
            // polyline; p must not be used after this.
            p->Release();
        }
        container.Bind(polyline);
        polyline->SetVariableStrokeOff(true);
        polyline->SetLineColor(0x0000FF);
    }
    // Writes the same value to every key point, so the parameter is constant over time; index 0 is
    // written even when the count is zero. The key must name an existing parameter, as the pointer
    // is used directly.
    template <class T> void Set(const char* key, T value) {
        CBaseParameter* p = polyline->FindParameter(key);
        for (int i = 0; i < std::max(1, p->GetKeyPointCount()); ++i) {
            p->SetKeyValue(i, value);
        }
    }
    CBufferedImage& Prepare() {
        polyline->PreparePreOwnBufferedImage();
        return polyline->GetBufferedImage();
    }
    // Alpha at a canvas position (0 outside the image).
    int Alpha(double x, double y) {
        CBufferedImage& image = polyline->GetBufferedImage();
        const PreparedPicture& placed = polyline->GetPreparedPicture();
        // The picture's position is in 1/4096 of a pixel: with X at 40960, canvas x 100 is image
        // column 90. Rounding down sends -0.5 to -1, which the range test rejects, where a plain
        // cast would give column 0.
        const int ix = int(std::floor(x - placed.X / 4096.0));
        const int iy = int(std::floor(y - placed.Y / 4096.0));
        if (image.GetBits() == nullptr || ix < 0 || iy < 0 || ix >= image.Width() ||
            iy >= image.Height()) {
            return 0;
        }
        return image.GetBits()[std::ptrdiff_t(iy) * image.Stride() + ix * 4 + 3];
    }
    // Unlike Alpha this has no range test: the position must lie inside a prepared image.
    std::array<int, 3> Bgr(double x, double y) {
        CBufferedImage& image = polyline->GetBufferedImage();
        const PreparedPicture& placed = polyline->GetPreparedPicture();
        const int ix = int(std::floor(x - placed.X / 4096.0));
        const int iy = int(std::floor(y - placed.Y / 4096.0));
        const std::uint8_t* p = image.GetBits() + std::ptrdiff_t(iy) * image.Stride() + ix * 4;
        return {p[0], p[1], p[2]};
    }
};

} // namespace qc::polylinetest
