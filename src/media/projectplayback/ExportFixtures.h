#pragma once
// Fixture projects of exports, built through the model (qcexport --make-fixture writes them; tests
// build them in memory).

#include <cstdint>

#include "model/project/Project.h"

namespace qc {

// A scene of a number of frames with a solid background of its own (colour 0x00BBGGRR).
project::CScene& AddSolidScene(project::CProject& project, const char* title, int frames,
                               std::uint32_t colour, bool enabled);

// 320 x 240, 25 fps, 48 kHz stereo, title "bg", no objects: "A" 1 s red, "B" 2 s green and
// disabled, "C:1" 1 s blue with a chapter marker "Chapter C" at its frame 10. Needs the scene
// factory.
project::ProjectRef MakeBackgroundFixture();

} // namespace qc
