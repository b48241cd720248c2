#pragma once
// Fixture projects of exports, built through the model (qcexport --make-fixture writes them; tests
// build them in memory).

#include <cstdint>
#include <string>
#include <vector>

#include "model/project/Project.h"

class CBaseObject;

namespace qc {

// A scene of a number of frames with a solid background of its own (colour 0x00BBGGRR).
project::CScene& AddSolidScene(project::CProject& project, const char* title, int frames,
                               std::uint32_t colour, bool enabled);

// 320 x 240, 25 fps, 48 kHz stereo, title "bg", no objects: "A" 1 s red, "B" 2 s green and
// disabled, "C:1" 1 s blue with a chapter marker "Chapter C" at its frame 10. Needs the scene
// factory.
project::ProjectRef MakeBackgroundFixture();

// Class id of the video object.
constexpr int kVideoObjectClass = 33;

// A full-length video object of a video layers fixture.
struct VideoLayerSetup {
    std::string clip;
    // The object's rectangle in frame pixels (fractions of pixels allowed).
    double left = 0, top = 0, width = 0, height = 0;
    // "BlendingOpacity": 0 .. 1000.
    std::int32_t opacity = 1000;
    // Frames of the mix-out at the object's end (0: none).
    int mixOutFrames = 0;
};

// What a video layers fixture is made of: scenes on a black background, each with the video
// objects in drawing order, lowest first, each as long as the scene.
struct VideoLayersSetup {
    std::string title = "out";
    std::string description = "Video objects";
    int width = 320, height = 240;
    double frameRate = 25;
    int frames = 50;
    int scenes = 1;
    std::vector<VideoLayerSetup> layers;
};

// 48 kHz stereo; each of the project's scenes holds the layers. Null when a clip cannot be added to
// the project's library. When objects is given it receives the objects made, in layer order
// (the scene's container owns them). Needs the program's kinds.
project::ProjectRef MakeVideoLayersFixture(const VideoLayersSetup& setup,
                                           std::vector<CBaseObject*>* objects = nullptr);

// Writes a fixture with its project data into path (no backup); false when it cannot be written.
bool SaveFixtureProject(project::CProject& project, const std::string& path);

// What the objects fixture is made of.
struct ObjectsFixtureSetup {
    std::string title = "out";
    int seconds = 2;
    // The clips of the full-frame lower object and the 160 x 120 upper one.
    std::string lowerClip, upperClip;
    // The upper object's top left corner (fractions of pixels allowed).
    double upperX = 80, upperY = 60;
    // The frame size and rate; at another size than 320 x 240 the upper object and its corner
    // scale with it.
    int width = 320, height = 240;
    double frameRate = 25;
};

// 320 x 240, 25 fps, 48 kHz stereo, one scene of the set length: a full-frame video object on
// the lower clip at full opacity and over it a 160 x 120 video object on the upper clip at half
// opacity ("BlendingOpacity" 500). Null when a clip cannot be added to the project's library.
// Needs the program's kinds (scenes, library, the video object).
project::ProjectRef MakeObjectsFixture(const ObjectsFixtureSetup& setup);

} // namespace qc
