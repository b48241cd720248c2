#pragma once
// The animation source: a generating media file ("Operation" 1, "OperationMode" 12) that plays the
// frames of an "ImagesSettings" description as one video stream of the description's size and
// frame rate ("Profile" / "VideoStreamInfo" / "AVFormat"). Each visible frame "Frame<i>" is shown
// for "Duration" video frames: the canvas starts transparent, a frame of type 1 with
// "SceneFillBackground" is filled with "SceneBackgroundColor", a frame with "FillBackground" with
// "BackgroundColor" (colours are 0x00BBGGRR), and the picture is drawn over them into the draw
// rectangle ("DrawPosX/Y", "DrawSizeCX/CY"; a size of 0 takes the picture's) with the resize mode
// "ModeFrame" (1 nearest, 2 linear, 4 cubic, 8 supersampling, 16 Lanczos). "Stretched" 0 keeps the
// picture's aspect: it is fitted inside the rectangle and centred there; 1 fills the rectangle.
// Pictures come from the frame's "Stream" bytes (embedded frames, or frames without a file name)
// or its "FileName", decoded by the image kit; a frame whose picture does not decode shows its
// backgrounds only. The stream reports transparency when a visible frame has "HasAlfaChannel".

#include <cstdint>

#include "platform/media/core/Object.h"

namespace media {

constexpr std::int32_t kOperationModeAnimation = 12;
// The file type the source reports (the container code of still-picture sequences).
constexpr std::int32_t kAnimationFileType = 151;

Ref<Object> CreateAnimationSource();

} // namespace media
