// qcexport: exports a project through the file emulator and the conversion driver.
//
//   qcexport --project P.vproj [--scene NAME] [--join] [--profile P.xml] [--out-folder DIR]
//            [--group G --type T [--index I] [--product P] [--install DIR]] [--by-markers]
//            [--size-kib N] [--include-markers]
//            [--metadata embed|side|both|none] [--embed-360] [--force] [--allow-missing]
//   qcexport --make-fixture NAME DIR
//   qcexport --synthetic WxH@FPS:scenes=LIST[:audio=RATE/CHANNELS] --profile P.xml
//            [--mode 1-4] [--opengl] OUT
//
// The synthetic project has scenes of the given frame counts ("90" an enabled scene of 90 frames,
// "0*60" a disabled one of 60); its frames and sound are numbers (see media/synthetic). P.xml is an
// output profile (a property document with "VideoStreamInfo" / "AudioStreamInfo" entries and
// "ContainerType"). Prints the file written; errors go to stderr. Exit status: 0 exported, 1 the
// export failed, 2 bad arguments.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ProfileItem.h"
#include "ProjectExportCommand.h"
#include "StripeWorkers.h"
#include "ToolArgs.h"
#include "ToolFiles.h"
#include "gl/canvas/GLCanvas.h"
#include "gl/device/OpenGL.h"
#include "media/containermode/ContainerProcessingMode.h"
#include "media/convert/FormatsConverterEx.h"
#include "media/emulator/FileEmulator.h"
#include "media/synthetic/SyntheticProject.h"
#include "model/params/EffectHelpers.h"
#include "pixel/image/ImageDevice.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/writer/JobList.h"

namespace {

using qctools::Usage;

using media::Ref;

// PrintHelp shows this text for a help request. The defaults it names are repeated as words, not
// read from the code, so a change to Options::mode or to the project export's default needs the
// same change here. The oracle test looks for "constant quality (CRF 21)" in the help output, so
// that phrase must stay unbroken on one line.
const char kUsage[] =
    "usage: qcexport --project P.vproj [--scene NAME] [--join] [--profile P.xml]\n"
    "                [--out-folder DIR] [--by-markers] [--size-kib N] [--include-markers]\n"
    "                [--metadata embed|side|both|none] [--embed-360] [--force] [--allow-missing]\n"
    "  Exports the enabled scenes of a project, each into \"<title> - <scene>.<ext>\", or\n"
    "  with --join all into \"<title>.<ext>\", in the project's output folder (or DIR).\n"
    "  --profile P.xml writes with the profile document P.xml. --group G --type T [--index I]\n"
    "  [--product P] [--install DIR] take the stored profile I of device group G and output\n"
    "  format type T of product P's profile manager (Quillcut (default), Tessalon, Ormbrel;\n"
    "  factory profiles below DIR); without --index the export keeps the project's frame size\n"
    "  and rate. With neither, the export takes the Export tab's factory default: the first\n"
    "  MP4 profile of the PC group (--group 0 --type 27), H.264 at constant quality (CRF 21)\n"
    "  and AAC 160 kb/s in MP4 at the project's frame size and rate.\n"
    "  An existing output is replaced only with --force.\n"
    "  A source that is missing or unreadable is named and stops the export, unless\n"
    "  --allow-missing exports without it.\n"
    "       qcexport --make-fixture NAME DIR\n"
    "  Writes the fixture project NAME (background, objects, objects-30s, objects-1080p30,\n"
    "  objects-1080p30-120s, objects-slideshow, objects-take, audio or audio-eq) into DIR;\n"
    "  the objects fixtures show the clips DIR/a.mkv and DIR/b.mkv (1080p30: 1920 x 1080 at\n"
    "  30 fps, 10 s, or 120 s; slideshow: with a wizard sequence sprite holding two copies of\n"
    "  b over the whole length; take: 4 s with an audio object on DIR/take.wav over all of\n"
    "  it), audio plays DIR/noise.wav with a fade-in, a -6 dB span and a reversed span,\n"
    "  audio-eq plays DIR/tone.wav through an equalizer raising 1 kHz by 12 dB.\n"
    "       qcexport --synthetic WxH@FPS:scenes=LIST[:audio=RATE/CHANNELS] --profile P.xml\n"
    "                [--mode 1-4] [--opengl] OUT\n"
    "  Exports a synthetic project into OUT with the output profile P.xml.\n"
    "  LIST is comma-separated scene lengths in frames; E*N gives a scene of N frames that is\n"
    "  enabled (E = 1) or disabled (E = 0). Without audio= the project has no sound.\n"
    "  --mode picks the drawing mode (default 2: frames with their alpha);\n"
    "  --opengl draws the frames through textures of the OpenGL device.\n"
    "Exit status: 0 exported, 1 the export failed, 2 bad arguments.\n";

// Parse fills everything here from the command line except desc.processingMode, which ToolMain
// sets later because it depends on the OpenGL access registered by then.
struct Options {
    qc::SyntheticProjectDesc desc;
    std::string profile;
    std::int32_t mode = qc::kDrawFrameWithAlpha;
    bool openGL = false;
    std::string output;
};

// Cuts text at each separator and keeps empty pieces: "90,0*60" at ',' gives "90" and "0*60". An
// empty text still gives one empty piece, so callers may read parts[0] without a check. The pieces
// are views into the caller's characters and own nothing, so they must not outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        std::size_t end = text.find(separator, start);
        // For the last piece end is npos; end - start is then a huge count, which substr clips to
        // the rest of the text.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// Takes "320x240@25:scenes=90,0*60:audio=48000/2" apart at the colons. The first part must be the
// size and rate; the others may come in either order. Malformed text leaves by throwing Usage,
// which ToolMain turns into a refusal.
qc::SyntheticProjectDesc ParseSynthetic(std::string_view text) {
    qc::SyntheticProjectDesc desc;
    // Zero channels stand for a project without sound; only an audio= part raises the count, to
    // between 1 and 8.
    desc.channels = 0;
    auto parts = Split(text, ':');
    // In "320x240@25" x is 3 and at is 7: the width is the 3 characters from 0, the height the 7 -
    // 3 - 1 = 3 characters from 4, and the rate everything from 8. An '@' before the 'x' is
    // refused, since at - x - 1 would wrap around as an unsigned count.
    auto x = parts[0].find('x'), at = parts[0].find('@');
    if (x == std::string_view::npos || at == std::string_view::npos || at < x)
        throw Usage{"--synthetic wants WxH@FPS first: \"" + std::string(parts[0]) + "\""};
    desc.width = std::int32_t(qctools::WholeArgument(parts[0].substr(0, x), 1, 65536, "the width"));
    desc.height = std::int32_t(
        qctools::WholeArgument(parts[0].substr(x + 1, at - x - 1), 1, 65536, "the height"));
    // The rate need not be whole: 29.97 passes, as does 1000 itself. The empty result is tested
    // first, because *rate may be read only when a number was parsed.
    auto rate = qctools::ParseFinite(parts[0].substr(at + 1));
    if (!rate || *rate <= 0 || *rate > 1000)
        throw Usage{"the frame rate wants a number above 0 and up to 1000"};
    desc.frameRate = *rate;
    bool scenes = false;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        std::string_view part = parts[i];
        if (part.rfind("scenes=", 0) == 0) {
            // Records that the part was present, apart from how many scenes it gave. A second
            // scenes= part adds its scenes after those of the first.
            scenes = true;
            for (std::string_view item : Split(part.substr(7), ',')) {
                qc::SyntheticSceneSpec scene;
                // With "0*60" star is 1: the flag is "0", and item shrinks to "60" before the
                // frame count is read. An item without a star keeps the default flag of
                // SyntheticSceneSpec.
                if (auto star = item.find('*'); star != std::string_view::npos) {
                    scene.enabled =
                        qctools::WholeArgument(item.substr(0, star), 0, 1, "a scene's flag") == 1;
                    item = item.substr(star + 1);
                }
                // Zero frames are accepted for a single scene; a project whose playing time comes
                // to nothing is refused later, in MakeItem. The upper limit is 16,777,216 frames.
                scene.frames =
                    std::int32_t(qctools::WholeArgument(item, 0, 1 << 24, "a scene's frames"));
                desc.scenes.push_back(scene);
            }
        } else if (part.rfind("audio=", 0) == 0) {
            auto sound = Split(part.substr(6), '/');
            if (sound.size() != 2)
                throw Usage{"audio= wants RATE/CHANNELS"};
            // Assigned, not added: a later audio= part replaces the rate and channels of an
            // earlier one.
            desc.sampleRate =
                std::int32_t(qctools::WholeArgument(sound[0], 1, 768000, "the sample rate"));
            desc.channels =
                std::int32_t(qctools::WholeArgument(sound[1], 1, 8, "the channel count"));
        } else {
            throw Usage{"unknown part of --synthetic: \"" + std::string(part) + "\""};
        }
    }
    if (!scenes)
        throw Usage{"--synthetic wants scenes=LIST"};
    return desc;
}

// Reads the arguments of a synthetic export and checks that they are complete. Options may come in
// any order around the output name, and a repeated option replaces its earlier value.
Options Parse(int argc, char** argv) {
    Options o;
    bool synthetic = false;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--synthetic") {
            // ValueAfter has to move i on to the value it returns; otherwise the next turn of the
            // loop would take that value for an argument of its own.
            o.desc = ParseSynthetic(qctools::ValueAfter(argc, argv, i));
            synthetic = true;
        } else if (a == "--profile") {
            o.profile = qctools::ValueAfter(argc, argv, i);
        } else if (a == "--mode") {
            o.mode = std::int32_t(
                qctools::WholeArgument(qctools::ValueAfter(argc, argv, i), 1, 4, "--mode"));
        } else if (a == "--opengl") {
            o.openGL = true;
        } else if (a.size() > 1 && a[0] == '-') {
            throw Usage{"unknown option " + a};
        } else {
            positional.push_back(a);
        }
    }
    if (!synthetic)
        throw Usage{"--synthetic is required"};
    if (o.profile.empty())
        throw Usage{"--profile is required"};
    // The count is checked after the loop, so both a missing output and a surplus one are refused.
    if (positional.size() != 1)
        throw Usage{"wants one output file"};
    o.output = positional.front();
    return o;
}

// The started device as the processing-mode decision sees the application's.
class CToolOpenGL final : public IAppOpenGLAccess {
public:
    // Keeps a reference, so the device must outlive this object. ToolMain declares the device
    // first, which makes it the later of the two to be destroyed.
    explicit CToolOpenGL(qc::opengl::COpenGL& device) : m_device(device) {}
    bool IsOpenGLRunning() const override { return m_device.IsRunning(); }
    // Starts nothing: ToolMain has already started the device before it creates this object, so a
    // request is answered with the current state.
    bool StartOpenGLOnRequest() override { return m_device.IsRunning(); }

private:
    qc::opengl::COpenGL& m_device;
};

// Reports failures and remembers the file written.
class CExportEvents final : public qc::CConverterEvents {
public:
    explicit CExportEvents(std::string output) : m_output(std::move(output)) {}
    HRESULT GetSplitOutputFileName(const std::string&, std::optional<std::string>& name,
                                   qc::StopFlag&) override {
        // Gives the same path at each call, whatever name the driver passes in.
        name = m_output;
        return 0;
    }
    HRESULT OnOutputClosed(qc::StopFlag&) override { return 0; }
    HRESULT OnError(std::int32_t code, HRESULT result, qc::StopFlag&) override {
        std::fprintf(stderr, "qcexport: %s\n",
                     qc::ConversionFailureText(code, result, m_output).c_str());
        // Low space is reported on stderr like other errors but does not count as a failure, so an
        // export with only that report still prints its file and exits with 0.
        if (code != qc::kErrorLowSpace)
            failed = true;
        return 0;
    }
    // Once set it stays set; ToolMain reads it after Convert to choose the exit status.
    bool failed = false;

private:
    std::string m_output;
};

// The job item: the emulator's video and sound joined into the profile's streams.
Ref<media::Object> MakeItem(const Options& o, qc::CFileEmulator& emulator, std::string& error) {
    qctools::ProfileItem made;
    if (!qctools::MakeProfileItem(o.profile, made, error))
        return {};
    const auto& profile = made.profile;
    const auto& item = made.item;
    // The full playing time in milliseconds, used as the length of both inputs: 90 enabled frames
    // at 25 fps last 3600 ms.
    const double total = emulator.GetTotalDurationMs();
    if (total <= 0) {
        error = "the project plays for no time (no enabled scene has frames)";
        return {};
    }
    // The profile decides which streams are written. One without a "VideoStreamInfo" entry gets no
    // video input, and sound needs both an "AudioStreamInfo" entry and a project that has audio.
    // Both inputs read from the same emulator.
    if (profile->GetCount(media::keys::VideoStreamInfo) > 0)
        item->AddVideoInput(0, static_cast<media::IMediaSource*>(&emulator), total, nullptr);
    if (emulator.HasAudio() && profile->GetCount(media::keys::AudioStreamInfo) > 0)
        item->AddAudioInput(0, static_cast<media::IMediaSource*>(&emulator), total, nullptr);
    qctools::ApplyProfile(made);
    item->SetDestinationOptions(0);
    return Ref<media::Object>(item.Get());
}

} // namespace

static int ToolMain(int argc, char** argv) {
    if (argc > 1 && qctools::IsHelp(argv[1]))
        return qctools::PrintHelp(kUsage);
    // Stopped after everything below is gone.
    const qctools::ScopedStripeWorkers stripes;
    // Has to come before Parse, which knows only the synthetic options and would refuse --project
    // as unknown.
    if (qcexport::IsProjectCommand(argc, argv))
        return qcexport::RunProjectCommand(argc, argv);
    Options o;
    try {
        o = Parse(argc, argv);
    } catch (const Usage& u) {
        return qctools::Refuse("qcexport", u.text);
    }
    // A device, FIFO or folder is refused before the work, naming the path.
    if (std::string error; !qctools::CanWriteOutputFile(o.output, error)) {
        std::fprintf(stderr, "qcexport: %s\n", error.c_str());
        return 1;
    }
    // The device is given the address of this list, and the two objects below it are built on the
    // device. Destruction runs in reverse order of declaration, so each goes before what it refers
    // to.
    qc::opengl::AdapterList adapters;
    std::unique_ptr<qc::opengl::COpenGL> device;
    std::unique_ptr<qc::opengl::CGLImageDevice> imageDevice;
    std::unique_ptr<CToolOpenGL> toolOpenGL;
    if (o.openGL) {
        qc::opengl::GetDevicesNames(adapters);
        const std::int32_t index = adapters.empty() ? 0 : adapters.front().adapterIndex;
        device = std::make_unique<qc::opengl::COpenGL>(&adapters, index, 50);
        // An empty list fails before StartThread is called; the index 0 chosen above for that case
        // only keeps front() from being read on an empty list.
        if (adapters.empty() || device->StartThread(index, 12) != 0) {
            std::fprintf(stderr, "qcexport: the OpenGL device does not start\n");
            return 1;
        }
        imageDevice = std::make_unique<qc::opengl::CGLImageDevice>(device.get());
        qc::pixel::SetImageDevice(imageDevice.get());
        toolOpenGL = std::make_unique<CToolOpenGL>(*device);
        // Registered before the processing mode is asked for below, because that decision looks at
        // the application's OpenGL access.
        SetAppOpenGLAccess(toolOpenGL.get());
    }
    // The scenes draw where a container asking for OpenGL is sent.
    o.desc.processingMode = qc::GetContainerProcessingMode(kProcessingOpenGL, nullptr);
    qc::PlaybackProjectRef project = qc::CreateSyntheticProject(o.desc);
    Ref<qc::CFileEmulator> emulator;
    if (FAILED(qc::CreateFileEmulator(project.Get(), nullptr, emulator)))
        return 1;
    emulator->SetBackgroundDrawingMode(o.mode);
    // Null without --opengl, as the device is then never created.
    emulator->SetGLDevice(device.get());
    // From here on a failure sets status and does not return, so that the release and the stopping
    // of the device at the end still run.
    int status = 0;
    if (FAILED(emulator->Start(nullptr))) {
        std::fprintf(stderr, "qcexport: the project cannot be played\n");
        status = 1;
    } else {
        std::string error;
        auto item = MakeItem(o, *emulator, error);
        if (!item) {
            std::fprintf(stderr, "qcexport: %s\n", error.c_str());
            status = 1;
        } else {
            auto job = media::Query<media::IJobList>(media::CreateJobList());
            job->AddItem(item.Get(), nullptr);
            // Declared before the driver, which holds a bare pointer to it, so it is still there
            // when the driver is destroyed.
            CExportEvents events(o.output);
            qc::CFormatsConverterEx driver;
            driver.m_pOwner = &events;
            driver.Convert(job.Get());
            // The result is taken from the errors reported to events. The path goes to stdout only
            // on success, so a script can read it as the file written.
            if (events.failed)
                status = 1;
            else
                std::printf("%s\n", o.output.c_str());
        }
        emulator->Stop();
    }
    // The emulator was given the device's bare pointer, so it and the project are let go while the
    // device's thread still runs.
    emulator.Reset();
    project.Reset();
    if (device) {
        // Both global pointers are cleared before the thread stops and before the objects they
        // point to are destroyed on return. Without --opengl they were never set here, so nothing
        // needs undoing.
        SetAppOpenGLAccess(nullptr);
        qc::pixel::SetImageDevice(nullptr);
        device->StopThread();
    }
    return status;
}

int main(int argc, char** argv) {
    return qctools::RunGuarded("qcexport", ToolMain, argc, argv);
}
