#pragma once
// The outlines effects draw over the canvas image for their handles: rectangles and ellipses
// (given by their bounding boxes in canvas pixels, drawn at their place in the image, which
// starts at its origin), anti-aliased, one pixel wide.

#include <cstdint>
#include <vector>

#include "model/entities/DiagramEntity.h"
#include "pixel/image/BufferedImage.h"

void DrawMarkerOutlines(qc::pixel::CBufferedImage& image, const std::vector<CRectD>& rectangles,
                        const std::vector<CRectD>& ellipses, std::uint32_t colour = 0xFFFFFF);

// Open polylines (guides, arcs) of the given line width in canvas pixels (as above),
// anti-aliased.
void DrawMarkerPolylines(qc::pixel::CBufferedImage& image,
                         const std::vector<std::vector<CPointD>>& polylines, double width,
                         std::uint32_t colour = 0xFFFFFF);
