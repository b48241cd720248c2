// The "sources-preview" fixture of qcscene make-fixture: the source viewer's preview project
// DIR/sources.vproj that the build puts into the Templates folder beside the program. 640 x 480,
// 25 fps, 44.1 kHz stereo, preview quality 3, eight scenes used by position and told apart by the
// first letter of their names: 0 "Images" (image object "0"), 1 "Videos" (video object "0"),
// 2 "Audio" (audio object "0", spectrum "1"), 3 "Multicam" (empty: built per clip), 4 "Effects"
// (image object "0" on the picture placeholder), 5 "Video animations" (video object "0"),
// 6 "Subtitles" and 7 "Audio effects" (empty). The library holds the placeholder pictures under
// the keys "empty.png" (black) and "img1.jpg" (a grey gradient), stored in the project.
#include <filesystem>
#include <string>
#include <vector>

#include "ToolFiles.h"
#include "media/projectplayback/ExportFixtures.h"
#include "model/container/ObjectsContainer.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "platform/imagekit/ImageKit.h"

namespace {

constexpr int kFrames = 120;
constexpr int kImage = 31, kAudio = 32, kVideo = 33, kSpectrum = 39;

bool WritePicture(const std::filesystem::path& path, bool gradient) {
    const int w = 640, h = 480;
    std::vector<std::uint8_t> bgra(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &bgra[(std::size_t(y) * w + x) * 4];
            const std::uint8_t v = gradient ? std::uint8_t(64 + 128 * x / (w - 1)) : 0;
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    imgkit::PngWriteOptions options;
    options.opaque = true;
    std::vector<std::uint8_t> bytes;
    return imgkit::EncodePng(bgra.data(), w, h, std::ptrdiff_t(w) * 4, options, bytes) &&
           qctools::WriteToolOutput("qcscene", path.string(),
                                    {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

bool AddObject(qc::project::CScene& scene, int classId, const char* title,
               const ResourceObjectRef& resource) {
    CBaseObject* object = CObjectFactory::Instance().Create(classId);
    if (!object)
        return false;
    object->SetTitle(title);
    object->SetRect(0, 0, 640, 480);
    object->SetRelativeRect(0, 0, 1, 1);
    object->SetStartAndDuration(0, kFrames, false);
    if (resource)
        object->SetResource(0, ResourceRef(resource.Get()));
    const bool added = scene.GetContainer()->Add(object);
    object->Release();
    return added;
}

} // namespace

qc::project::ProjectRef MakeSourcesPreviewProject(const std::string& folder) {
    const std::filesystem::path dir(folder);
    const std::filesystem::path work = dir / ".sources-preview";
    std::error_code ec;
    std::filesystem::create_directories(work, ec);
    if (!WritePicture(work / "empty.png", false) || !WritePicture(work / "img1.png", true))
        return {};
    qc::project::ProjectRef project = qc::project::CProject::CreateNew(nullptr, false);
    project->SetResolution(640, 480);
    project->SetFrameRate(25);
    project->SetFrequency(44100);
    project->SetChannels(2);
    project->SetPreviewQuality(3);
    project->UpdateAudioFormat();
    project->GetMetaTagsBlock().title = "sources";
    CResourceLibrary* library =
        project->GetLibrary() ? project->GetLibrary()->GetResourceStore() : nullptr;
    if (!library)
        return {};
    // The placeholders are found by these keys; they are never made into paths.
    ResourceObjectRef empty = library->GetOrAddImage((work / "empty.png").string());
    ResourceObjectRef picture = library->GetOrAddImage((work / "img1.png").string());
    if (!empty || !picture)
        return {};
    empty->m_strMD5 = "empty.png";
    picture->m_strMD5 = "img1.jpg";
    const char* names[] = {"Images",  "Videos",           "Audio",     "Multicam",
                           "Effects", "Video animations", "Subtitles", "Audio effects"};
    std::vector<qc::project::CScene*> scenes;
    for (const char* name : names)
        scenes.push_back(&qc::AddSolidScene(*project, name, kFrames, 0, true));
    bool ok = AddObject(*scenes[0], kImage, "0", empty) && AddObject(*scenes[1], kVideo, "0", {}) &&
              AddObject(*scenes[2], kAudio, "0", {}) && AddObject(*scenes[2], kSpectrum, "1", {}) &&
              AddObject(*scenes[4], kImage, "0", picture) && AddObject(*scenes[5], kVideo, "0", {});
    std::filesystem::remove_all(work, ec);
    return ok ? project : qc::project::ProjectRef();
}
