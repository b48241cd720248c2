#pragma once
// The outlines effects draw over the canvas image for their handles: rectangles and ellipses
// (given by their bounding boxes in the image's pixels), anti-aliased, one pixel wide.

#include <cstdint>
#include <vector>

#include "model/entities/DiagramEntity.h"
#include "pixel/image/BufferedImage.h"

void DrawMarkerOutlines(qc::pixel::CBufferedImage& image, const std::vector<CRectD>& rectangles,
                        const std::vector<CRectD>& ellipses, std::uint32_t colour = 0xFFFFFF);
