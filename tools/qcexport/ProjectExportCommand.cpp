#include "ProjectExportCommand.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ManagerProfile.h"
#include "ToolArgs.h"
#include "app/kinds/ProgramKinds.h"
#include "audio/effects/EqualizerEffect.h"
#include "base/xmp/XMPHelper.h"
#include "media/export/ExportJob.h"
#include "media/export/ExportTables.h"
#include "media/export/ProjectExport.h"
#include "media/export/ProjectRun.h"
#include "media/export/SingleProfileManager.h"
#include "media/profiles/ProfileManager.h"
#include "media/projectplayback/ExportFixtures.h"
#include "media/projectplayback/ProjectPlayback.h"
#include "model/container/ObjectsContainer.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/LayersCollection.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "model/project/SceneSettings.h"
#include "platform/media/core/Frames.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/media/core/Tables.h"
#include "platform/media/sequence/SequenceObjects.h"
#include "platform/media/writer/Writer.h"
#include "platform/win/Log.h"
#include "settings/catalogue/TemplateInstances.h"

namespace qcexport {

namespace {

using qctools::Usage;

using media::Ref;
using qc::project::CProject;
using qc::project::CScene;
using qc::project::ProjectRef;

// The device group and output format type the Export tab starts on: the PC's MP4.
constexpr long long kDefaultGroup = 0, kDefaultType = 27;

// The longest export made: 24 hours.
constexpr int kMaxExportSeconds = 24 * 3600;

struct Options {
    std::string project;
    std::string scene;
    bool hasScene = false;
    std::string profile;
    qctools::ManagerChoice stored;
    qc::exporting::ExportSettings settings;
    bool force = false;
    bool allowMissing = false;
};

Options Parse(int argc, char** argv) {
    Options o;
    o.stored.product = "Quillcut"; // the editor's export profiles unless --product says otherwise
    const std::vector<std::string> args(argv, argv + argc);
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        std::size_t at = std::size_t(i);
        if (qctools::TakeManagerOption(args, at, o.stored)) {
            i = int(at);
        } else if (a == "--project") {
            o.project = qctools::ValueAfter(argc, argv, i);
        } else if (a == "--scene") {
            o.scene = qctools::ValueAfter(argc, argv, i);
            o.hasScene = true;
        } else if (a == "--join") {
            o.settings.join = true;
        } else if (a == "--profile") {
            o.profile = qctools::ValueAfter(argc, argv, i);
        } else if (a == "--out-folder") {
            o.settings.outputFolder = qctools::ValueAfter(argc, argv, i);
            if (o.settings.outputFolder.empty())
                throw Usage{"--out-folder wants a folder"};
        } else if (a == "--by-markers") {
            o.settings.splitByMarkers = true;
        } else if (a == "--size-kib") {
            auto kib =
                qctools::ParseInteger(qctools::ValueAfter(argc, argv, i), 1, std::int64_t(1) << 40);
            if (!kib)
                throw Usage{"--size-kib wants a whole number of KiB above 0"};
            o.settings.splitBySize = true;
            o.settings.sizeLimitKiB = *kib;
        } else if (a == "--include-markers") {
            o.settings.includeMarkers = true;
        } else if (a == "--metadata") {
            const std::string mode = qctools::ValueAfter(argc, argv, i);
            static const std::pair<const char*, std::int32_t> kModes[] = {
                {"embed", qc::xmp::XmpIntoOutput},
                {"side", qc::xmp::XmpSideFile},
                {"both", qc::xmp::XmpBoth},
                {"none", qc::xmp::XmpNone}};
            bool known = false;
            for (const auto& [name, code] : kModes)
                if (mode == name) {
                    o.settings.xmpMode = code;
                    o.settings.saveMetadata = true;
                    known = true;
                }
            if (!known)
                throw Usage{"--metadata wants embed, side, both or none"};
        } else if (a == "--embed-360") {
            o.settings.embed360 = true;
        } else if (a == "--force") {
            o.force = true;
        } else if (a == "--allow-missing") {
            o.allowMissing = true;
        } else {
            throw Usage{"unknown option " + a};
        }
    }
    if (o.project.empty())
        throw Usage{"--project is required"};
    if (o.stored.Given() && (o.stored.group < 0 || o.stored.type < 0))
        throw Usage{"--group and --type go together"};
    if (o.stored.Given() && !o.profile.empty())
        throw Usage{"wants either --profile or --group and --type"};
    // Neither: the factory default of the editor's Export tab, the first profile of the PC's MP4
    // (H.264 at constant quality 21 and AAC, at the project's frame size and rate).
    if (!o.stored.Given() && o.profile.empty()) {
        o.stored.group = kDefaultGroup;
        o.stored.type = kDefaultType;
    }
    return o;
}

// The template transitions of a project the program saved link to the scenes it keeps beside them
// (its transitions cache); the tool reads those into a transitions project of its own, each kept
// scene serving as it is (there is no template catalogue here).
void InstallKeptTransitions() {
    static ProjectRef transitions = qc::project::CreateAuxiliaryProject(nullptr);
    static qc::catalogue::CTemplateTransitionServices services({},
                                                               [] { return transitions.Get(); });
    qc::app::InstallProgramPools(&services);
}

ProjectRef OpenProject(const std::string& path) {
    qc::app::RegisterProgramKinds();
    InstallKeptTransitions();
    ProjectRef project = CProject::CreateNew(nullptr, false);
    qc::project::ProjectLoadContext context;
    int complete = 0;
    if (!project->OpenProject(path, &complete, context))
        return {};
    return project;
}

const qc::project::CSceneSettings* FindScene(CProject& project, const std::string& title) {
    for (const auto& scene : project.GetScenes())
        if (auto* settings = dynamic_cast<const qc::project::CSceneSettings*>(scene.Get());
            settings && settings->GetTitle() == title)
            return settings;
    return nullptr;
}

// The stored profile of the choice, put back into the manager's list (in memory) as a copy of its
// own that names its format's container and, without an index, leaves the frame size and rate
// open so that the project's stand. The manager then answers the export as its profile manager.
media::Ref<media::IPropertyBag> StoredProfile(qc::profiles::CProfileManager& manager,
                                              const qctools::ManagerChoice& choice) {
    const std::int32_t index = choice.index < 0 ? 0 : std::int32_t(choice.index);
    auto stored = manager.GetProfile(index);
    if (!stored) {
        std::fprintf(stderr, "qcexport: no profile %d of %d\n", int(index),
                     int(manager.GetProfileCount()));
        return {};
    }
    auto profile = manager.MakeRunProfile(index, choice.index < 0);
    manager.SetProfile(profile.Get(), index);
    manager.SetProfileIndex(index);
    return profile;
}

int Export(const Options& o) {
    media::Ref<media::IPropertyBag> profile;
    std::unique_ptr<qc::profiles::CProfileManager> stored;
    if (o.stored.Given()) {
        std::string error;
        if (!(stored = qctools::OpenManager(o.stored, error))) {
            std::fprintf(stderr, "qcexport: %s\n", error.c_str());
            return 1;
        }
        if (!(profile = StoredProfile(*stored, o.stored)))
            return 1;
    } else {
        profile = media::CreatePropertyBag();
        if (FAILED(profile->LoadFromFile(o.profile))) {
            std::fprintf(stderr, "qcexport: cannot read the profile %s\n", o.profile.c_str());
            return 1;
        }
    }
    const std::int32_t container = profile->GetInt(media::keys::ContainerType, 0, 0);
    const media::ContainerEntry* entry = media::FindContainerByCode(container);
    if (!entry || !*entry->extension) {
        std::fprintf(stderr, "qcexport: the profile names no known container\n");
        return 1;
    }
    ProjectRef project = OpenProject(o.project);
    if (!project) {
        std::fprintf(stderr, "qcexport: %s is not a readable project\n", o.project.c_str());
        return 1;
    }
    // Every medium the export cannot read is named; without --allow-missing nothing is exported.
    const auto unreadable = qc::exporting::FindUnreadableSources(*project);
    for (const auto& source : unreadable) {
        QC_LOG_ERROR("Export source %s: %s", source.path.c_str(), source.reason.c_str());
        std::fprintf(stderr, "qcexport: the source %s: %s\n", source.path.c_str(),
                     source.reason.c_str());
    }
    if (!unreadable.empty() && !o.allowMissing) {
        std::fprintf(stderr,
                     "qcexport: %zu source(s) cannot be read; --allow-missing exports "
                     "without them\n",
                     unreadable.size());
        return 1;
    }
    if (!o.settings.outputFolder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(o.settings.outputFolder, ec);
    }
    const qc::project::CSceneSettings* scene = nullptr;
    if (o.hasScene && !(scene = FindScene(*project, o.scene))) {
        std::fprintf(stderr, "qcexport: the project has no scene \"%s\"\n", o.scene.c_str());
        return 1;
    }
    // The scenes exported, each at its own rate, may last no longer than the named maximum.
    double seconds = 0;
    for (const auto& stored : project->GetScenes()) {
        const auto* settings = dynamic_cast<const qc::project::CSceneSettings*>(stored.Get());
        if (!settings || (scene ? settings != scene : !settings->IsEnabled()))
            continue;
        const double rate = settings->GetEffectiveFrameRate();
        seconds += settings->GetDuration() / (rate > 0 ? rate : 25.0);
    }
    if (seconds > kMaxExportSeconds) {
        std::fprintf(stderr,
                     "qcexport: the export would last %.0f s, longer than the %d s an export may "
                     "last\n",
                     seconds, kMaxExportSeconds);
        return 1;
    }
    qc::exporting::ExportSettings settings = o.settings;
    settings.extension = std::string(".") + entry->extension;
    if (settings.embed360 && !qc::exporting::ContainerTakesSphericalData(container)) {
        std::fprintf(stderr, "qcexport: 360 video information is written only into MP4 files\n");
        settings.embed360 = false;
    }
    qc::exporting::CSingleProfileManager single(profile, container);
    IFileDescProfileManager* manager =
        stored ? static_cast<IFileDescProfileManager*>(stored.get()) : &single;
    qc::exporting::ExportJobEvents events;
    events.askOverwrite = [&](const std::string& path) {
        if (o.force)
            return qc::exporting::OverwriteAnswer::Yes;
        std::fprintf(stderr, "qcexport: %s exists; --force replaces it\n", path.c_str());
        return qc::exporting::OverwriteAnswer::Cancel;
    };
    events.askDiskFull = [](std::int64_t freeMiB) { return freeMiB <= 5; };
    // The scenes play in export mode (their objects draw straight into the frame, sources start
    // afresh, the project's metadata, 360 and 3D documents are made) for the run, and go back to
    // editing after it.
    const int buildMode = scene ? CProject::kBuildExportScene : CProject::kBuildExport;
    if (scene)
        project->SetCurrentScene(static_cast<qc::project::IProjectScene*>(
            const_cast<CScene*>(dynamic_cast<const CScene*>(scene))));
    project->BuildProject(buildMode, nullptr, 0);
    qc::exporting::ExportJobSources sources;
    sources.project = project.Get();
    sources.scene = scene;
    sources.factory = qc::CreateProjectExportSource;
    qc::exporting::CExportJob job(manager, settings, std::move(events));
    job.Run(*profile, container, std::move(sources));
    const qc::exporting::ExportReport& report = job.Report();
    project->ReloadChangedResources(buildMode, nullptr);
    if (report.sources == 0) {
        std::fprintf(stderr, "qcexport: nothing to export: no scene of the project is enabled\n");
        return 1;
    }
    for (const std::string& name : report.written)
        std::printf("%s\n", name.c_str());
    for (const std::string& name : report.sideFiles)
        std::printf("%s\n", name.c_str());
    if (FAILED(report.result)) {
        std::fprintf(stderr, "qcexport: %s\n", report.failure.c_str());
        return 1;
    }
    return 0;
}

// A lossless clip (FFV1 in Matroska) of moving colour bands, written through the program's own
// writer: what the objects fixtures show when no clips were put in their folder. The pattern
// moves with the frame number, so a repeated or dropped frame shows.
bool WriteFixtureClip(const std::string& path, int width, int height, int seconds, int seed,
                      double rate = 25) {
    media::VideoFormatInfo video;
    video.codecId = media::FindCodecByName("ffv1")->id;
    video.width = width;
    video.height = height;
    video.frameRate = rate;
    auto profile = media::CreatePropertyBag();
    media::Ref<media::IPropertyBag> entry;
    profile->AddChild(media::keys::VideoStreamInfo, -1, media::kChildElement, entry);
    entry->Put(media::keys::AVFormat, 0, media::Value(media::CreateVideoFormat(video)));
    auto writer = media::CreateMediaWriter();
    auto request = media::CreatePropertyBag();
    request->PutInt(media::keys::Operation, 0, 2);
    request->PutString(media::keys::FileName, 0, path);
    if (FAILED(writer->SetContainer(0)) || FAILED(writer->SetProfile(profile.Get())) ||
        FAILED(writer->Command(media::kFileCommandOpen, request.Get(), nullptr)))
        return false;
    for (int n = 0; n < int(std::lround(seconds * rate)); ++n) {
        auto frame = media::CreateVideoFrame();
        if (FAILED(frame->Allocate(width, height, media::kPixelFormatBGRA)))
            return false;
        std::int32_t pitch = 0;
        std::uint8_t* row = frame->GetPlane(0, &pitch);
        for (int y = 0; y < height; ++y, row += pitch)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* px = row + std::size_t(x) * 4;
                px[0] = std::uint8_t(x * 255 / width + n * 3);
                px[1] = std::uint8_t(y * 255 / height + n * seed);
                px[2] = std::uint8_t(((x / 16 + y / 16 + n / 5) & 1) * 160 + seed * 40);
                px[3] = 255;
            }
        if (FAILED(writer->WriteVideoFrame(-1, frame.Get())))
            return false;
    }
    return SUCCEEDED(writer->Command(media::kFileCommandClose, nullptr, nullptr));
}

// 320 x 240, 30 fps, 44.1 kHz stereo, one scene of 2 s with one audio object on the sound
// (the folder's tone.wav) over all of it, and on the object an equalizer raising 1 kHz by 12 dB.
ProjectRef MakeAudioEqualizerFixture(const std::string& sound) {
    ProjectRef project = CProject::CreateNew(nullptr, false);
    project->SetResolution(320, 240);
    project->SetFrameRate(30);
    project->SetFrequency(44100);
    project->SetChannels(2);
    project->UpdateAudioFormat();
    CScene& scene = qc::AddSolidScene(*project, "Audio", 60, 0, true);
    CResourceLibrary* library =
        project->GetLibrary() ? project->GetLibrary()->GetResourceStore() : nullptr;
    ResourceObjectRef resource = library ? library->GetOrAddAudio(sound) : ResourceObjectRef();
    constexpr int kAudioObjectClass = 32;
    CBaseObject* object = CObjectFactory::Instance().Create(kAudioObjectClass);
    if (!resource || !object) {
        if (object)
            object->Release();
        return {};
    }
    object->SetStartAndDuration(0, 60, false);
    object->SetResource(0, ResourceRef(resource.Get()));
    scene.GetContainer()->Add(object);
    auto* equalizer = new CEqualizeWaveEffect();
    // Attached through the container, the effect has an id of its own (it can be selected).
    equalizer->SetStartAndDuration(0, 60);
    if (!scene.GetContainer()->AttachEffect(object, equalizer, -1)) {
        equalizer->Release();
        object->Release();
        return {};
    }
    equalizer->Release();
    equalizer->SetGain(4, 12.0); // the 1000 Hz band
    object->ReOpenSourceFile(1);
    object->Release();
    return project;
}

// 320 x 240, 30 fps, 44.1 kHz stereo, one scene of 6 s with one audio object on the sound (the
// folder's noise.wav) at 0.5-5.5 s, whose children are a fade-in over its first second, a volume
// of -6 dB over its 1.5-2.5 s and a reverse over its 3-4 s.
ProjectRef MakeAudioEffectsFixture(const std::string& sound) {
    ProjectRef project = CProject::CreateNew(nullptr, false);
    project->SetResolution(320, 240);
    project->SetFrameRate(30);
    project->SetFrequency(44100);
    project->SetChannels(2);
    project->UpdateAudioFormat();
    CScene& scene = qc::AddSolidScene(*project, "Audio", 180, 0, true);
    CResourceLibrary* library =
        project->GetLibrary() ? project->GetLibrary()->GetResourceStore() : nullptr;
    ResourceObjectRef resource = library ? library->GetOrAddAudio(sound) : ResourceObjectRef();
    constexpr int kAudioObjectClass = 32;
    CBaseObject* object = CObjectFactory::Instance().Create(kAudioObjectClass);
    if (!resource || !object) {
        if (object)
            object->Release();
        return {};
    }
    object->SetStartAndDuration(15, 150, false);
    object->SetResource(0, ResourceRef(resource.Get()));
    scene.GetContainer()->Add(object);
    const struct {
        int classId, start, duration;
    } children[] = {{2001, 0, 30}, {2003, 45, 30}, {2015, 90, 30}};
    for (const auto& c : children) {
        CBaseObject* effect = CObjectFactory::Instance().Create(c.classId);
        if (!effect)
            continue;
        object->AddChild(effect);
        effect->Release();
        effect->SetParentContainer(object->GetParent());
        effect->SetStartAndDuration(c.start, c.duration);
        constexpr int kVolumeEffectClass = 2003;
        if (auto* level = dynamic_cast<CParameterComplexDouble*>(
                c.classId == kVolumeEffectClass ? effect->FindParameter("AudioVolume") : nullptr))
            level->SetStartEndValues(-6.0, -6.0);
    }
    object->ReOpenSourceFile(1);
    object->Release();
    return project;
}

// The objects fixture with a sequence made by the older file wizard over it: a sprite (creation
// source 1, container mode 2) over the whole frame and the fixture's length, holding two copies of
// the upper clip object one after the other, each marked as the wizard's (creation source 1).
bool AddWizardSequence(CProject& project) {
    auto* scene =
        project.GetScenes().empty()
            ? nullptr
            : dynamic_cast<qc::project::CSceneSettings*>(project.GetScenes().front().Get());
    CObjectsContainer* c = scene ? scene->GetContainer() : nullptr;
    if (!c)
        return false;
    CBaseObject* upper = nullptr;
    for (CBaseObject* o : c->GetLayersCollection()->GetObjects())
        if (!upper || o->GetRectF().right - o->GetRectF().left <
                          upper->GetRectF().right - upper->GetRectF().left)
            upper = o;
    constexpr int kSpriteClass = 1;
    CBaseObject* sprite = CObjectFactory::Instance().Create(kSpriteClass);
    if (!upper || !sprite) {
        if (sprite)
            sprite->Release();
        return false;
    }
    const int length = scene->GetDuration();
    PropertyValue mode = std::int32_t(2);
    sprite->SetProperty("UseAsContainer", mode);
    sprite->SetCreationSource(1);
    sprite->SetTitle("Slideshow");
    sprite->SetStartAndDuration(0, length, false);
    sprite->SetRect(0, 0, project.GetWidth(), project.GetHeight());
    const bool added = c->Add(sprite);
    CBaseObject* first = nullptr;
    if (added) {
        c->SetActiveObject(sprite, false, false);
        for (int i = 0; i < 2; ++i) {
            CBaseObject* part = upper->Clone(0);
            if (!part)
                continue;
            part->SetStartAndDuration(i * (length / 2), length / 2, false);
            part->SetCreationSource(1);
            if (c->Add(part) && !first)
                first = part;
            part->Release();
        }
        c->SetActiveObject(nullptr, false, false);
    }
    sprite->Release();
    return added && first;
}

// An audio object on the sound (a recorded take) over the whole of the project's first scene, as
// the voice-over adds a take recorded over the scene; false when the sound cannot be opened.
bool AddTakeObject(CProject& project, const std::string& sound) {
    auto* scene =
        project.GetScenes().empty()
            ? nullptr
            : dynamic_cast<qc::project::CSceneSettings*>(project.GetScenes().front().Get());
    CResourceLibrary* library =
        project.GetLibrary() ? project.GetLibrary()->GetResourceStore() : nullptr;
    ResourceObjectRef resource = library ? library->GetOrAddAudio(sound) : ResourceObjectRef();
    constexpr int kAudioObjectClass = 32;
    CBaseObject* object = CObjectFactory::Instance().Create(kAudioObjectClass);
    if (!scene || !resource || !object) {
        if (object)
            object->Release();
        return false;
    }
    object->SetStartAndDuration(0, scene->GetDuration(), false);
    object->SetResource(0, ResourceRef(resource.Get()));
    scene->GetContainer()->Add(object);
    object->ReOpenSourceFile(1);
    object->Release();
    return true;
}

int MakeFixture(const std::string& name, const std::string& folder) {
    qc::app::RegisterProgramKinds();
    // The folder is made when it does not exist yet.
    if (std::error_code ec; !folder.empty() && !std::filesystem::is_directory(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            std::fprintf(stderr, "qcexport: the folder %s cannot be made: %s\n", folder.c_str(),
                         ec.message().c_str());
            return 1;
        }
    }
    std::string path = folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    ProjectRef project;
    if (name == "background") {
        project = qc::MakeBackgroundFixture();
    } else if (name == "audio") {
        project = MakeAudioEffectsFixture(path + "noise.wav");
        if (!project) {
            std::fprintf(stderr, "qcexport: the sound %snoise.wav cannot be opened\n",
                         path.c_str());
            return 1;
        }
    } else if (name == "audio-eq") {
        project = MakeAudioEqualizerFixture(path + "tone.wav");
        if (!project) {
            std::fprintf(stderr, "qcexport: the sound %stone.wav cannot be opened\n", path.c_str());
            return 1;
        }
    } else if (name == "objects" || name == "objects-30s" || name == "objects-1080p30" ||
               name == "objects-1080p30-120s" || name == "objects-slideshow" ||
               name == "objects-take") {
        // The clips a.mkv and b.mkv are those of the folder.
        qc::ObjectsFixtureSetup setup;
        if (name == "objects-take") {
            setup.title = "take";
            setup.seconds = 4;
        } else if (name == "objects-30s") {
            setup.title = "clip";
            setup.seconds = 30;
        } else if (name == "objects-1080p30" || name == "objects-1080p30-120s") {
            // The same layout at 1920 x 1080 and 30 fps, 10 s long (or two minutes: a run
            // long enough to be paused and stopped on a fast machine).
            setup.seconds = name == "objects-1080p30" ? 10 : 120;
            setup.width = 1920;
            setup.height = 1080;
            setup.frameRate = 30;
        }
        setup.lowerClip = path + "a.mkv";
        setup.upperClip = path + "b.mkv";
        // Missing clips are made, at the sizes and the rate of the fixture and its length.
        const struct {
            const std::string& clip;
            int width, height, seed;
        } clips[] = {{setup.lowerClip, setup.width, setup.height, 1},
                     {setup.upperClip, setup.width / 2, setup.height / 2, 2}};
        for (const auto& c : clips) {
            std::error_code ec;
            if (std::filesystem::exists(c.clip, ec))
                continue;
            if (!WriteFixtureClip(c.clip, c.width, c.height, setup.seconds, c.seed,
                                  setup.frameRate)) {
                std::fprintf(stderr, "qcexport: the clip %s cannot be written\n", c.clip.c_str());
                return 1;
            }
            std::printf("wrote the clip %s (%d x %d, %g fps, %d s)\n", c.clip.c_str(), c.width,
                        c.height, setup.frameRate, setup.seconds);
        }
        project = qc::MakeObjectsFixture(setup);
        if (!project) {
            std::fprintf(stderr, "qcexport: the clips %s and %s cannot be opened\n",
                         setup.lowerClip.c_str(), setup.upperClip.c_str());
            return 1;
        }
        if (name == "objects-slideshow" && !AddWizardSequence(*project)) {
            std::fprintf(stderr, "qcexport: the sequence sprite cannot be made\n");
            return 1;
        }
        if (name == "objects-take" && !AddTakeObject(*project, path + "take.wav")) {
            std::fprintf(stderr, "qcexport: the sound %stake.wav cannot be opened\n", path.c_str());
            return 1;
        }
    } else {
        std::fprintf(stderr,
                     "qcexport: unknown fixture \"%s\" (known: background, objects, "
                     "objects-30s, objects-1080p30, objects-1080p30-120s, objects-slideshow, "
                     "objects-take, audio, audio-eq)\n",
                     name.c_str());
        return 2;
    }
    path += name + ".vproj";
    qc::project::ProjectSaveContext context;
    context.withProjectData = true;
    context.noBackup = true;
    if (!project->SaveProject(path, context)) {
        std::fprintf(stderr, "qcexport: %s cannot be written\n", path.c_str());
        return 1;
    }
    std::printf("%s\n", path.c_str());
    return 0;
}

} // namespace

bool IsProjectCommand(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--project" || a == "--make-fixture")
            return true;
    }
    return false;
}

int RunProjectCommand(int argc, char** argv) {
    if (argc >= 2 && std::string_view(argv[1]) == "--make-fixture") {
        if (argc != 4)
            return qctools::Refuse("qcexport", "--make-fixture wants NAME DIR");
        return MakeFixture(argv[2], argv[3]);
    }
    Options o;
    try {
        o = Parse(argc, argv);
    } catch (const Usage& u) {
        return qctools::Refuse("qcexport", u.text);
    }
    // Packets for tags and side files, as the program's start-up provides them.
    qc::xmp::InitXmpToolkit();
    const int status = Export(o);
    qc::xmp::TerminateXmpToolkit();
    return status;
}

} // namespace qcexport
