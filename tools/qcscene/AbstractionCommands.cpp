// qcscene command over the abstraction object.
//   abstraction-frame --src X.wav --preset P.milk --frame n --out f.bgra [--fps F]
//       [--width W --height H] [--gl 0|1] [--background 0xBBGGRR]
//       puts an abstraction object of W x H (256 x 192; multiples of 32) on X with a preset
//       library of the one preset P (its folder, hash "p"), renders frames 0..n on a GL device
//       of its own (--gl 0: none) and writes the last picture as raw rows top to bottom (B, G, R,
//       A); prints the size and the renderer failures. The object fills its background.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Commands.h"
#include "GLDevice.h"
#include "ToolFiles.h"
#include "gl/abstraction/AbstractionRenderer.h"
#include "model/library/ResourceAudio.h"
#include "model/library/ResourceLibrary.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "objects/visualization/AudioAbstractionObject.h"

namespace {

using namespace qc::project;

// Exit code 2 stands for bad arguments. AbstractionFrame returns 3 without a GL device and 1 for
// unreadable audio, a missing picture or a failed write, and the tests tell these codes apart.
int Usage() {
    std::fprintf(stderr, "qcscene: abstraction-frame --src X.wav --preset P.milk --frame n --out "
                         "f.bgra [--fps F] [--width W --height H] [--gl 0|1] [--background C]\n");
    return 2;
}

// Builds a project, a scene and one object in memory, steps the object through its frames with
// ReadImage and writes the picture that the last step left in it. Every check of the arguments
// comes before the GL device and the project are made.
int AbstractionFrame(const std::vector<std::string>& args) {
    std::string src, preset, out;
    double fps = 25;
    int last = -1, width = 256, height = 192, gl = 1;
    std::uint32_t background = 0;
    // Arguments are taken in pairs. A last name without a value never enters the loop; the test
    // for an odd count below rejects it.
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        const std::string& a = args[i];
        const char* v = args[i + 1].c_str();
        if (a == "--src")
            src = v;
        else if (a == "--preset")
            preset = v;
        else if (a == "--out")
            out = v;
        else if (a == "--fps")
            fps = std::atof(v);
        else if (a == "--frame")
            last = std::atoi(v);
        else if (a == "--width")
            width = std::atoi(v);
        else if (a == "--height")
            height = std::atoi(v);
        else if (a == "--gl")
            gl = std::atoi(v);
        else if (a == "--background")
            background = std::uint32_t(std::strtoul(v, nullptr, 0));
        else
            return Usage();
    }
    // The fps test is written as a negated range so that NaN, which atof can return, fails it too.
    // The start value -1 of last makes a missing --frame fail here.
    if (args.size() % 2 || src.empty() || preset.empty() || out.empty() || last < 0 ||
        last > 100000 || !(fps > 0 && fps <= 1000) || width < 32 || height < 32 || width > 4096 ||
        height > 4096)
        return Usage();

    // Declared before the project and the object, so it is destroyed after them: the GL context
    // must still exist when the renderer is released.
    std::unique_ptr<qcscene::GLDevice> device;
    if (gl) {
        device = std::make_unique<qcscene::GLDevice>();
        if (!device->Ok()) {
            std::fprintf(stderr, "qcscene: no GL device\n");
            return 3;
        }
    }
    // Registered with --gl 0 as well. The renderer is then tried and fails at each frame, so
    // frames 0 to 20 count 21 failures.
    qc::opengl::RegisterAbstractionRenderer();
    // Made absolute first, because a bare "P.milk" has an empty parent path and the library needs
    // a folder beside the file name.
    const std::filesystem::path file = std::filesystem::absolute(preset);
    qc::visualization::AbstractionPresetLibrary library;
    library.Folder = file.parent_path().string();
    library.Groups.push_back({"presets", {{"preset", file.filename().string(), "p"}}});
    qc::visualization::SetAbstractionPresets(library);

    InstallSceneFactory();
    ProjectRef project = CProject::CreateNew(nullptr, false);
    project->GetMetaTagsBlock().frameRate = fps;
    project->UpdateAudioFormat();
    SceneHandle scene = CScene::Create(project.Get(), nullptr, 0);
    auto resources = CResourceLibrary::Create(nullptr, nullptr, nullptr);
    auto audio = MyMem::TRefPtr<CResourceAudio>::Adopt(new CResourceAudio(resources));
    if (!audio->LoadFromFile(src)) {
        std::fprintf(stderr, "qcscene: '%s' has no readable audio\n", src.c_str());
        return 1;
    }
    auto* object = new CAudioAbstractionObject();
    ObjectRef hold = ObjectRef::Attach(object);
    scene->GetContainer()->Add(object);
    // Frames 0 to last are last + 1 frames, and one more is added. With --frame 20 the scene and
    // the object are 22 frames long, so frame 20 is not their final one.
    scene->SetDuration(last + 2, false, nullptr);
    object->SetStartAndDuration(0, last + 2);
    object->SetRect(0, 0, width, height);
    object->SetSameSizeAsObject();
    object->UpdateRenderSize(width, height);
    object->m_FillBackground = 1;
    object->m_BackgroundColor = background;
    // Group 0, preset 0 is the single entry put into the library above.
    object->SetPresetValue(qc::visualization::PresetValue(0, 0));
    object->SetResource(0, ResourceRef(audio.Get()));
    object->ReOpenSourceFile(1);
    // Each frame is drawn in order, not just the wanted one, since a preset builds its picture on
    // the frames before it.
    for (int n = 0; n <= last; ++n)
        object->ReadImage(n);
    // A reference into the object, not a copy. It is still read after ReleaseRenderer, so the
    // object must stay alive until the rows are copied.
    const CBufferedImage& image = object->GetFrameImage();
    std::printf("width=%d height=%d failures=%d\n", image.Width(), image.Height(),
                object->GetRendererFailures());
    // Released while the GL device still exists; the failure count has been printed before this.
    object->ReleaseRenderer();
    qc::visualization::SetAbstractionPresets({});
    if (!image.Pixels()) {
        std::fprintf(stderr, "qcscene: abstraction-frame: no picture\n");
        return 1;
    }
    // Rows are copied one by one, since the stride may differ from the visible width. At 256 x 192
    // each row gives 1024 bytes and the file has 196608.
    std::string rows;
    for (int y = 0; y < image.Height(); ++y)
        rows.append(
            reinterpret_cast<const char*>(image.Pixels() + std::ptrdiff_t(y) * image.Stride()),
            std::size_t(image.Width()) * 4);
    return qctools::WriteToolOutput("qcscene: abstraction-frame", out, rows) ? 0 : 1;
}

} // namespace

QCSCENE_COMMAND("abstraction-frame",
                "--src X.wav --preset P.milk --frame n --out f.bgra [--fps F] [--width W "
                "--height H] [--gl 0|1] [--background C]",
                AbstractionFrame);
