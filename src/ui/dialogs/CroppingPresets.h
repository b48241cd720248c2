#pragma once
// The object editor's arithmetic that needs no window: the size and alignment presets of the crop
// frame and the zoom of its status bar (slider position, steps, levels).

#include <optional>

#include "model/entities/DiagramEntity.h"

namespace qc::ui {

// What a preset works from: the source picture's size and the aspects of the scene, the picture
// and the object (width / height).
struct CropPresetContext {
    int sourceWidth = 0, sourceHeight = 0;
    double sceneAspect = 1.0, imageAspect = 1.0, objectAspect = 1.0;
};

// The frame after preset command 35509 .. 35533 (left, top, right, bottom); nullopt for the
// commands that change nothing or a context without a size.
std::optional<CRectD> ApplyCropPreset(unsigned command, const CRectD& frame,
                                      const CropPresetContext& context);

// The zoom slider (0 .. 1000) and the zoom in percent.
int ZoomFromSlider(int position);
int SliderFromZoom(int zoom);
// The slider's notifications: 0 step left, 1 step right, 2 page left, 3 page right, 4 thumb
// dragged to position, 5 the left end, 6 the right end.
int ZoomAfterSliderNotification(int notification, int zoom, int position);

} // namespace qc::ui
