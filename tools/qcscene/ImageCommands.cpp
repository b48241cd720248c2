// The "image" fixture of qcscene make-fixture: DIR/pic.png (200 x 100, left half red, right half
// blue), DIR/alpha.png (64 x 64 white, alpha 255 x column / 63), DIR/pic.svg (a 100 x 100 drawing:
// a green square inset 10 and a black circle) and DIR/image.vproj: 640 x 360, 25 fps, one scene of
// 50 frames on black with one image object per layer: pic.png at 1:1 at (10, 10)-(210, 110),
// pic.png fitted into the square (230, 10)-(390, 170), pic.svg with cut borders of 10 at
// (410, 10)-(570, 170), and alpha.png stretched to (10, 200)-(330, 350).
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ToolFiles.h"
#include "media/projectplayback/ExportFixtures.h"
#include "model/container/ObjectsContainer.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/project/Project.h"
#include "objects/image/ImageObject.h"
#include "platform/imagekit/ImageKit.h"

namespace {

constexpr int kFrames = 50;

const char kPictureSvg[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" "
    "viewBox=\"0 0 100 100\">\n"
    "  <rect x=\"10\" y=\"10\" width=\"80\" height=\"80\" fill=\"#00ff00\"/>\n"
    "  <circle cx=\"50\" cy=\"50\" r=\"25\" fill=\"#000000\"/>\n"
    "</svg>\n";

bool WriteFile(const std::filesystem::path& path, const void* data, std::size_t size) {
    return qctools::WriteToolOutput("qcscene", path.string(),
                                    {static_cast<const char*>(data), size});
}

bool WritePng(const std::filesystem::path& path, const std::vector<std::uint8_t>& bgra, int width,
              int height, bool opaque) {
    imgkit::PngWriteOptions options;
    options.opaque = opaque;
    std::vector<std::uint8_t> bytes;
    return imgkit::EncodePng(bgra.data(), width, height, std::ptrdiff_t(width) * 4, options,
                             bytes) &&
           WriteFile(path, bytes.data(), bytes.size());
}

bool WritePictures(const std::filesystem::path& dir) {
    std::vector<std::uint8_t> pic(200 * 100 * 4);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            std::uint8_t* p = &pic[(std::size_t(y) * 200 + x) * 4];
            const bool red = x < 100;
            p[0] = red ? 0 : 255;
            p[1] = 0;
            p[2] = red ? 255 : 0;
            p[3] = 255;
        }
    std::vector<std::uint8_t> alpha(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            std::uint8_t* p = &alpha[(std::size_t(y) * 64 + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = std::uint8_t(255 * x / 63);
        }
    return WritePng(dir / "pic.png", pic, 200, 100, true) &&
           WritePng(dir / "alpha.png", alpha, 64, 64, false) &&
           WriteFile(dir / "pic.svg", kPictureSvg, sizeof(kPictureSvg) - 1);
}

// An image object on a picture of the library, on a layer of its own for the whole scene.
CImageObject* AddImage(qc::project::CScene& scene, CResourceLibrary& library,
                       const std::filesystem::path& picture, double l, double t, double r,
                       double b) {
    ResourceObjectRef resource = library.GetOrAddImage(picture.string());
    auto* image = dynamic_cast<CImageObject*>(CObjectFactory::Instance().Create(kClassImage));
    if (!resource || !image) {
        if (image)
            image->Release();
        return nullptr;
    }
    image->SetResource(0, ResourceRef(resource.Get()));
    image->SetRect(l, t, r, b);
    image->SetStartAndDuration(0, kFrames, false);
    BlendingSettings blending;
    blending.Mode = 100;
    image->SetOwnBlending(blending);
    scene.GetContainer()->Add(image);
    image->Release();
    return image;
}

} // namespace

// Writes the pictures into dir and returns the project on them (empty when any step failed).
qc::project::ProjectRef MakeImageProject(const std::string& folder) {
    const std::filesystem::path dir(folder);
    if (!WritePictures(dir))
        return {};
    qc::project::ProjectRef project = qc::project::CProject::CreateNew(nullptr, false);
    project->SetResolution(640, 360);
    project->SetFrameRate(25);
    project->SetFrequency(48000);
    project->SetChannels(2);
    project->UpdateAudioFormat();
    project->GetMetaTagsBlock().title = "image";
    qc::project::CScene& scene = qc::AddSolidScene(*project, "Images", kFrames, 0, true);
    CResourceLibrary* library =
        project->GetLibrary() ? project->GetLibrary()->GetResourceStore() : nullptr;
    if (!library)
        return {};
    CImageObject* plain = AddImage(scene, *library, dir / "pic.png", 10, 10, 210, 110);
    CImageObject* fitted = AddImage(scene, *library, dir / "pic.png", 230, 10, 390, 170);
    CImageObject* svg = AddImage(scene, *library, dir / "pic.svg", 410, 10, 570, 170);
    CImageObject* stretched = AddImage(scene, *library, dir / "alpha.png", 10, 200, 330, 350);
    if (!plain || !fitted || !svg || !stretched)
        return {};
    svg->GetSettings().CuttedBorders = RECT{10, 10, 10, 10};
    stretched->GetSettings().StretchImage = 1;
    return project;
}
