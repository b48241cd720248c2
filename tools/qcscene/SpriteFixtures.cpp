// The "sprite" fixture of qcscene make-fixture: DIR/red.png, DIR/green.png, DIR/blue.png (64 x 48,
// solid) and DIR/sprite.vproj: 320 x 240, 25 fps, one scene of 50 frames on black with, each on a
// layer of its own for the whole scene: a sprite composed through its own image at half opacity
// holding a red rectangle (20, 20)-(120, 120) and a blue one (70, 70)-(170, 170); a solid green
// rectangle (200, 20)-(260, 60) and an image duplicate of it at (200, 120)-(320, 200); an
// animation object at (10, 180)-(74, 228) on an animation of the three pictures, 10 frames each.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ToolFiles.h"
#include "media/projectplayback/ExportFixtures.h"
#include "model/container/ObjectsContainer.h"
#include "model/library/ResourceAnimation.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/project/Project.h"
#include "objects/shapes/RectangleObject.h"
#include "objects/sprite/DuplicateObject.h"
#include "objects/sprite/SpriteObject.h"
#include "objects/video/AnimationObject.h"
#include "platform/imagekit/ImageKit.h"

namespace {

// Writes three solid pictures to a folder and builds in memory a project whose scene shows them
// beside rectangles, a sprite and a duplicate. The pictures come first because the animation later
// loads its frames from those files. MakeRect creates and styles a rectangle, while Place puts an
// object on the scene and gives up the caller's reference. The duplicate refers to the green
// rectangle by id, so that rectangle has to be placed before it. A failed check returns an empty
// project reference, and pictures already written stay on disk.
constexpr int kFrames = 50;
constexpr int kAnimationFrameLength = 10;

// Fills a 64 x 48 buffer of 12288 bytes, encodes it in memory and then writes the file, so a
// failed encoding leaves no file behind. False means that either the encoding or the writing
// failed.
bool WriteSolidPng(const std::filesystem::path& path, std::uint8_t r, std::uint8_t g,
                   std::uint8_t b) {
    std::vector<std::uint8_t> bgra(64 * 48 * 4);
    for (std::size_t i = 0; i < bgra.size(); i += 4) {
        // Bytes go blue, green, red, alpha, the reverse of the parameter order: red (255, 0, 0) is
        // stored as 0, 0, 255, 255.
        bgra[i] = b;
        bgra[i + 1] = g;
        bgra[i + 2] = r;
        bgra[i + 3] = 255;
    }
    imgkit::PngWriteOptions options;
    options.opaque = true;
    std::vector<std::uint8_t> bytes;
    if (!imgkit::EncodePng(bgra.data(), 64, 48, 64 * 4, options, bytes))
        return false;
    return qctools::WriteToolOutput("qcscene", path, bytes);
}

// The colour has red in its low byte, so 0x0000FF is red and 0xFF0000 is blue. The caller receives
// a reference it has to give up, either with Release after AddChild or through Place.
CRectangleObject* MakeRect(std::uint32_t colorref, double l, double t, double r, double b) {
    auto* rect =
        dynamic_cast<CRectangleObject*>(CObjectFactory::Instance().Create(kClassRectangle));
    if (!rect)
        return nullptr;
    rect->GetShapeSettings().BackgroundColor = colorref;
    rect->GetShapeSettings().Transparency = 1;
    rect->SetRect(l, t, r, b);
    rect->SetStartAndDuration(0, kFrames, false);
    BlendingSettings blending;
    blending.Mode = 100;
    rect->SetOwnBlending(blending);
    return rect;
}

// Opacity counts in thousandths: the default 1000 is full and the sprite's 500 is half. Release
// comes last because the object is still used after Add; callers that go on using their pointer
// rely on the container's hold on it.
void Place(qc::project::CScene& scene, CBaseObject* object, double l, double t, double r, double b,
           int opacity = 1000) {
    object->SetRect(l, t, r, b);
    object->SetStartAndDuration(0, kFrames, false);
    BlendingSettings blending;
    blending.Mode = 100;
    blending.Opacity = opacity;
    object->SetOwnBlending(blending);
    scene.GetContainer()->Add(object);
    object->AssignDefaultName();
    object->Release();
}

} // namespace

qc::project::ProjectRef MakeSpriteProject(const std::string& folder) {
    const std::filesystem::path dir(folder);
    if (!WriteSolidPng(dir / "red.png", 255, 0, 0) ||
        !WriteSolidPng(dir / "green.png", 0, 255, 0) || !WriteSolidPng(dir / "blue.png", 0, 0, 255))
        return {};
    qc::project::ProjectRef project = qc::project::CProject::CreateNew(nullptr, false);
    project->SetResolution(320, 240);
    project->SetFrameRate(25);
    project->SetFrequency(48000);
    project->SetChannels(2);
    project->UpdateAudioFormat();
    project->GetMetaTagsBlock().title = "sprite";
    qc::project::CScene& scene = qc::AddSolidScene(*project, "Sprites", kFrames, 0, true);
    CResourceLibrary* library =
        project->GetLibrary() ? project->GetLibrary()->GetResourceStore() : nullptr;
    if (!library)
        return {};

    auto* sprite = new CSpriteObject();
    sprite->GetSettings().UseAsContainer = kSpriteImageMode;
    CRectangleObject* red = MakeRect(0x0000FF, 20, 20, 120, 120);
    CRectangleObject* blue = MakeRect(0xFF0000, 70, 70, 170, 170);
    if (!red || !blue)
        return {};
    // The union of the two children: left and top are min(20, 70) = 20, right and bottom are
    // max(120, 170) = 170. Change it together with the rectangles above.
    sprite->SetRect(20, 20, 170, 170);
    for (CRectangleObject* child : {red, blue}) {
        sprite->AddChild(child);
        child->Release();
    }
    sprite->UpdateMotionLinks(nullptr);
    Place(scene, sprite, 20, 20, 170, 170, 500);

    CRectangleObject* green = MakeRect(0x00FF00, 200, 20, 260, 60);
    if (!green)
        return {};
    Place(scene, green, 200, 20, 260, 60);
    auto* duplicate = new CDuplicateObject();
    // The link is the id alone, not a pointer. The target area is 120 x 80 against the source's 60
    // x 40, so the copy appears at twice the size.
    duplicate->SetDuplicatedObjectId(green->GetObjectId());
    Place(scene, duplicate, 200, 120, 320, 200);

    auto shared = library->shared_from_this();
    ResourceObjectRef fresh = CreateResourceObject(3, shared);
    auto* animation = dynamic_cast<CResourceAnimation*>(fresh.Get());
    if (!animation)
        return {};
    animation->ApplyAnimationSettings(64, 48, 25 * 1001);
    // The list order is the order of the animation's frames. Three frames of 10 make 30, fewer
    // than the 50 the object lasts on the scene.
    for (const char* name : {"red.png", "green.png", "blue.png"}) {
        AnimationFrameRef frame = animation->MakeFrameFromFile((dir / name).string());
        if (!frame)
            return {};
        frame->m_nDuration = kAnimationFrameLength;
        animation->GetFrames().push_back(frame);
    }
    ResourceObjectRef added = library->AddResource(fresh, true);
    auto* object = new CAnimationObject();
    // The object is given the reference that AddResource returned rather than the one passed in.
    object->SetResource(0, ResourceRef(added.Get()));
    Place(scene, object, 10, 180, 74, 228);
    object->ReOpenSourceFile(1);
    return project;
}
