// qcscene commands over the audio objects.
//   waveform --src FILE --rate R --channels C [--mode M] [--peak] --out PEAKS
//       builds a project of R Hz and C channels at 25 fps with one audio object on FILE (covering
//       the file in whole frames), runs the object's waveform pass and writes its peaks as
//       16-bit little-endian values; prints the block length, the peak count, the covered
//       milliseconds, the object's length in ms and the waveform peak. --peak runs the peak-only
//       pass as well and prints its overall peak.
//   audio-mix --rate R --channels C --scene-ms MS [--fps F] --obj SPEC [--obj SPEC ...] --out WAV
//       builds a project and a scene of MS at 25 fps (or F) with one audio object per SPEC, pulls
//       the scene's mixed audio in 100 ms blocks and writes it as a 16-bit WAV. SPEC is
//       audio:FILE:start=MS:dur=MS[:trim=A,B][:zone=S,D][:loop=L][:volume=DB][:speed=PERCENT]
//       [:stretch=M][:backwards]. Objects the scene leaves out are named on stderr.
//       --effect CLASS[:start=MS][:dur=MS][:SETTING...] (after an --obj) gives that object an
//       audio effect child of the class, over the whole object unless start/dur say otherwise
//       (ms from the object's start); SETTING as AudioEffectSettings.h reads it.
//   level-strip --src FILE.wav --now MS [--resolution R] [--mixing M] [--width W --height H]
//       [--out OUT.png] [--dump-peaks] [--no-antialias] [--per-pixel] [--transparent] [--bottom-up]
//       opens FILE through an audio object's reader (a project of the file's rate and channels),
//       brings a level history up to MS, and draws it into a W x H picture (400 x 100) cleared to
//       opaque black (--transparent: to zeros; --bottom-up: drawn through a negative stride).
//       --dump-peaks prints the store as JSON: start time, block duration, the peaks, the held
//       peak, the reader's seeks and the bytes of each block of audio the history took from it.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "AudioEffectSettings.h"
#include "Commands.h"
#include "ToolFiles.h"
#include "app/kinds/ProgramKinds.h"
#include "base/objectkinds/ObjectKinds.h"
#include "model/library/ResourceAudio.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "objects/audio/AudioObject.h"
#include "objects/audio/ObjectWaveform.h"
#include "objects/levelstrip/AudioLevelHistory.h"
#include "platform/imagekit/ImageKit.h"
#include "platform/win/BoundedFile.h"
#include "platform/win/Log.h"

namespace {

using Args = std::vector<std::string>;
using namespace qc::project;

// One frame lasts 40 ms, so the object lengths in waveform and level-strip are multiples of 40 ms.
constexpr double kFrameRate = 25.0;

// A project of the rate and channels at kFrameRate (or the frame rate given).
ProjectRef MakeProject(int rate, int channels, double frameRate = kFrameRate) {
    // The scene factory is installed before the project is created, and each command here calls
    // this function before it makes its scene.
    InstallSceneFactory();
    ProjectRef project = CProject::CreateNew(nullptr, false);
    project->GetMetaTagsBlock().frameRate = frameRate;
    project->GetMetaTagsBlock().sampleRate = rate;
    project->GetMetaTagsBlock().channels = channels;
    // Comes after the three tags are set, so that the project's audio format follows them and not
    // the defaults of a new project.
    project->UpdateAudioFormat();
    return project;
}

int Usage() {
    std::fprintf(stderr, "qcscene: waveform --src FILE --rate R --channels C [--mode M] [--peak] "
                         "--out PEAKS\n");
    return 2;
}

// Returns 2 for bad arguments, 1 when the audio, a pass or the output fails, and 0 otherwise. The
// peaks go to the file, the figures about them to stdout.
int Waveform(const Args& args) {
    std::string src, out;
    int rate = 0, channels = 0, mode = 0;
    bool peak = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        // The flag without a value is tested before the check for a following argument, so --peak
        // may stand last on the line. The other options take the next argument as it is, even if
        // it begins with dashes.
        if (a == "--peak") {
            peak = true;
        } else if (!hasValue) {
            return Usage();
        } else if (a == "--src") {
            src = args[++i];
        } else if (a == "--out") {
            out = args[++i];
        } else if (a == "--rate") {
            rate = std::atoi(args[++i].c_str());
        } else if (a == "--channels") {
            channels = std::atoi(args[++i].c_str());
        } else if (a == "--mode") {
            mode = std::atoi(args[++i].c_str());
        } else {
            return Usage();
        }
    }
    // atoi gives 0 for text that is no number, so such a rate or channel count is rejected here as
    // well as a missing one. The mode is passed on without a check.
    if (src.empty() || out.empty() || rate <= 0 || channels <= 0 || channels > 64)
        return Usage();

    ProjectRef project = MakeProject(rate, channels);
    SceneHandle scene = CScene::Create(project.Get(), nullptr, 0);

    auto library = CResourceLibrary::Create(nullptr, nullptr, nullptr);
    auto audio = MyMem::TRefPtr<CResourceAudio>::Adopt(new CResourceAudio(library));
    // Loaded as the library loads a sound: the resource keeps no descriptor open, so the pass
    // opens the file for itself.
    if (!audio->LoadFromFile(src)) {
        std::fprintf(stderr, "qcscene: waveform: '%s' has no readable audio\n", src.c_str());
        return 1;
    }
    auto* object = new CAudioObject();
    ObjectRef hold = ObjectRef::Attach(object);
    scene->GetContainer()->Add(object);
    // Whole frames covering the file (silence after its end).
    const int frames = std::max(1, int(std::ceil(audio->GetDuration() * kFrameRate / 1000.0)));
    // The scene gets the same length as the object, so nothing of the object is cut off. A file of
    // 1010 ms gives 25.25 frames, rounded up to 26, which is 1040 ms. An empty file still gets one
    // frame.
    scene->SetDuration(frames, false, nullptr);
    object->SetStartAndDuration(0, frames);
    object->SetResource(0, ResourceRef(audio.Get()));
    // The waveform pass finds its mode on the object, so it must be set before the pass. The peak
    // pass below gets the same mode as an argument instead.
    object->GetWaveform().Mode = mode;

    // A cache local to this command receives the result. If the pass does not complete, the
    // command ends before it writes a file or prints a figure.
    qc::audio::WaveformCache cache;
    if (!qc::audio::ComputeObjectWaveform(cache, object)) {
        std::fprintf(stderr, "qcscene: waveform: the pass did not complete\n");
        return 1;
    }
    std::string peaks;
    for (std::int32_t i = 0; i < cache.Count; ++i) {
        // Going through an unsigned 16-bit value and writing the low byte first makes the file
        // independent of the host's byte order. A peak of 300 (0x012C) becomes the bytes 2C 01.
        const auto v = std::uint16_t(cache.Peaks.Data()[i]);
        peaks += char(v & 0xFF);
        peaks += char(v >> 8);
    }
    if (!qctools::WriteToolOutput("qcscene: waveform", out, peaks))
        return 1;
    // Printed after the file is written, so a failed write leaves stdout empty.
    std::printf("block_frames=%d\n", qc::audio::WaveformBlockFrames(rate));
    std::printf("count=%d\n", cache.Count);
    std::printf("duration_ms=%.3f\n", cache.Duration);
    std::printf("object_ms=%.3f\n", frames * 1000.0 / kFrameRate);
    std::printf("waveform_peak=%d\n", cache.WaveformPeak);
    if (peak) {
        // A second cache that hides the string of the same name, so the peak pass leaves the
        // waveform cache untouched. If this pass fails, the peak file and the lines above are
        // already out, and the exit code 1 is what tells.
        qc::audio::WaveformCache peaks;
        if (!qc::audio::ReadObjectPeak(peaks, object, mode)) {
            std::fprintf(stderr, "qcscene: waveform: the peak pass did not complete\n");
            return 1;
        }
        std::printf("overall_peak=%d\n", peaks.OverallPeak);
    }
    return 0;
}

// Errors of the layers on stderr, so that a left-out object says why.
class CStderrSink : public qc::log::ISink {
public:
    // The function and message are string views without a guaranteed terminating zero, so they are
    // printed with an explicit length, which %.*s wants as an int. Levels below Error are dropped
    // to keep stderr to the reasons for a failure.
    void Write(qc::log::Level level, const char*, int, std::string_view function,
               std::string_view message) override {
        if (level >= qc::log::Error)
            std::fprintf(stderr, "%.*s: %.*s\n", int(function.size()), function.data(),
                         int(message.size()), message.data());
    }
};

// The scene's view of an object's reader.
class CSceneReader : public ISceneAudioReader {
public:
    // Holds a reference and owns nothing: the audio object with the reader must outlive this view.
    // AudioMix sees to that by declaring its list of objects before its list of views.
    explicit CSceneReader(qc::audio::CAudioReader& reader) : m_Reader(reader) {}
    // The result of the read is dropped here. The scene notices a read that brought nothing by the
    // buffered byte count staying as it was.
    void ReadNextBlock(double ms) override { m_Reader.ReadNextBlock(ms); }
    // Counted in bytes, while GetBufferedData hands out 16-bit samples: 400 buffered bytes are 200
    // samples, or 100 stereo sample frames.
    std::size_t GetBufferedBytes() const override { return m_Reader.GetUsed(); }
    const std::int16_t* GetBufferedData() const override {
        return reinterpret_cast<const std::int16_t*>(m_Reader.GetCurrentData());
    }
    void SkipBytes(std::size_t bytes) override { m_Reader.SkipBytes(bytes); }
    // What is still buffered belongs to the old position. It is dropped before the seek, so that
    // the next block read starts the buffer at the new one.
    void Seek(double ms) override {
        m_Reader.SkipBytes(m_Reader.GetUsed());
        m_Reader.Seek(ms);
    }
    int GetGain() const override { return m_Reader.GetGain(); }

private:
    qc::audio::CAudioReader& m_Reader;
};

// One --obj argument as parsed, with times still in milliseconds; AudioMix turns start and
// duration into frames. The trims are optional values so that a spec without them leaves the
// object's own offsets alone.
struct ObjectSpec {
    std::string file;
    double start = 0, duration = 0;
    std::optional<double> trimStart, trimEnd;
    std::vector<TDeleteZone> zones;
    int loop = 1, speed = 100, stretch = 1;
    double volume = 0;
    bool backwards = false;
    std::vector<std::string> effects;
};

// Splits at each colon, so a file name cannot contain one. Returns nothing for an unknown key, a
// missing comma or a value that is not a number; AudioMix then ends with code 2.
std::optional<ObjectSpec> ParseSpec(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ':');)
        parts.push_back(part);
    if (parts.size() < 2 || parts[0] != "audio")
        return std::nullopt;
    ObjectSpec spec;
    spec.file = parts[1];
    for (std::size_t i = 2; i < parts.size(); ++i) {
        const std::string& p = parts[i];
        const auto eq = p.find('=');
        // A part without an equals sign becomes a key with an empty value, which is how
        // "backwards" works. For a key that needs a number the empty value makes stod or stoi
        // throw.
        const std::string key = p.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : p.substr(eq + 1);
        // For the pair keys, stod stops at the comma by itself: "100,250" gives 100 from the whole
        // value and 250 from the text after the comma. Without a comma, trim and zone match no
        // branch and the spec is refused.
        const auto comma = value.find(',');
        try {
            if (key == "start")
                spec.start = std::stod(value);
            else if (key == "dur")
                spec.duration = std::stod(value);
            else if (key == "trim" && comma != std::string::npos)
                spec.trimStart = std::stod(value),
                spec.trimEnd = std::stod(value.substr(comma + 1));
            else if (key == "zone" && comma != std::string::npos)
                spec.zones.push_back({std::stod(value), std::stod(value.substr(comma + 1)), 0});
            else if (key == "loop")
                spec.loop = std::stoi(value);
            else if (key == "volume")
                spec.volume = std::stod(value);
            else if (key == "speed")
                spec.speed = std::stoi(value);
            else if (key == "stretch")
                spec.stretch = std::stoi(value);
            else if (key == "backwards")
                spec.backwards = true;
            else
                return std::nullopt;
        } catch (const std::exception&) {
            // Catches both text that is no number and a number out of range, so a bad value never
            // leaves the parser as an exception.
            return std::nullopt;
        }
    }
    return spec;
}

// Builds the whole file in memory and writes it in one go. The samples are appended as they are,
// so pcm must already hold interleaved 16-bit little-endian values in the given channel count.
bool WriteWav(const std::string& path, const std::vector<std::uint8_t>& pcm, int rate,
              int channels) {
    std::string out;
    // The bytes are taken out by shifts, lowest first, so the header does not depend on the host's
    // byte order or on struct padding.
    auto u32 = [&](std::uint32_t v) {
        const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        out.append(b, 4);
    };
    auto u16 = [&](std::uint16_t v) {
        const char b[2] = {char(v), char(v >> 8)};
        out.append(b, 2);
    };
    out.append("RIFF", 4);
    // The 36 is what follows this field before the samples: 4 bytes of "WAVE", 8 + 16 of the
    // format chunk and 8 of the data chunk's head. With 17640 bytes of samples the field holds
    // 17676.
    u32(std::uint32_t(36 + pcm.size()));
    out.append("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(std::uint16_t(channels));
    u32(std::uint32_t(rate));
    // Bytes per second, with 2 bytes per sample: 44100 Hz stereo gives 176400. The next field is
    // the size of one sample frame, 4 bytes in that case.
    u32(std::uint32_t(rate * channels * 2));
    u16(std::uint16_t(channels * 2));
    u16(16);
    out.append("data", 4);
    u32(std::uint32_t(pcm.size()));
    out.append(reinterpret_cast<const char*>(pcm.data()), pcm.size());
    return qctools::WriteToolOutput("qcscene", path, out);
}

// An audio effect child from "CLASS[:start=MS][:dur=MS][:SETTING...]".
template <class ToFrames>
bool AddEffect(CBaseObject& object, const std::string& text, const ToFrames& toFrames) {
    // The object must already be in the scene and have its length, because the effect takes its
    // parent container and its default duration from it. AudioMix calls this after both are set.
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ':');)
        parts.push_back(part);
    if (parts.empty())
        return false;
    CBaseObject* made = CObjectFactory::Instance().Create(std::atoi(parts[0].c_str()));
    // An object of another kind can be made from a valid class number, so the kind is checked too.
    // Such an object is released here, as nothing else refers to it yet.
    if (!made || !made->HasKindFlag(kObjAudioEffect)) {
        if (made)
            made->Release();
        return false;
    }
    object.AddChild(made);
    // Gives up the reference from the factory. The object's child list keeps the effect alive,
    // which is why it can still be used below.
    made->Release();
    made->SetParentContainer(object.GetParent());
    // In frames, with the start counted from the object's own start. Without start= and dur= the
    // effect covers the whole object.
    int start = 0, duration = object.GetDuration();
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string& p = parts[i];
        if (p.rfind("start=", 0) == 0)
            start = toFrames(std::atof(p.c_str() + 6));
        else if (p.rfind("dur=", 0) == 0)
            duration = toFrames(std::atof(p.c_str() + 4));
        else if (!qcscene::ApplyAudioEffectSetting(*made, p))
            return false;
    }
    // Set once after all parts are read, so start= and dur= may come in either order and between
    // other settings.
    made->SetStartAndDuration(start, duration);
    return true;
}

// Reads the arguments, builds one audio object per spec, hands the readers that start to the scene
// and pulls the mix until the scene has no more. Returns 2 for a bad argument, spec or effect and
// 1 when a file cannot be read or written.
int AudioMix(const Args& args) {
    int rate = 0, channels = 0;
    double sceneMs = 0, fps = kFrameRate;
    std::string out;
    std::vector<ObjectSpec> specs;
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        const std::string& a = args[i];
        const std::string& v = args[i + 1];
        if (a == "--rate")
            rate = std::atoi(v.c_str());
        else if (a == "--channels")
            channels = std::atoi(v.c_str());
        else if (a == "--scene-ms")
            sceneMs = std::atof(v.c_str());
        else if (a == "--fps")
            fps = std::atof(v.c_str());
        else if (a == "--out")
            out = v;
        else if (a == "--obj") {
            auto spec = ParseSpec(v);
            if (!spec) {
                std::fprintf(stderr, "qcscene: audio-mix: bad object '%s'\n", v.c_str());
                return 2;
            }
            specs.push_back(*spec);
        } else if (a == "--effect" && !specs.empty()) {
            // Goes to the object named last, so the order on the command line decides which object
            // an effect belongs to.
            specs.back().effects.push_back(v);
        } else {
            break;
        }
    }
    if (args.size() % 2 || rate <= 0 || channels <= 0 || channels > 64 || !(sceneMs > 0) ||
        !(fps > 0 && fps <= 1000) || out.empty()) {
        std::fprintf(stderr, "qcscene: audio-mix --rate R --channels C --scene-ms MS --obj SPEC "
                             "... --out WAV\n");
        return 2;
    }

    // Installed before the project and the objects are made, so that errors from building them are
    // shown as well.
    qc::log::SetSink(std::make_shared<CStderrSink>());
    // This command is the one here that makes objects by class number, in AddEffect, so the
    // program's kinds are registered before any spec is turned into an object.
    qc::app::RegisterProgramKinds();
    ProjectRef project = MakeProject(rate, channels, fps);
    SceneHandle scene = CScene::Create(project.Get(), nullptr, 0);
    // Rounds to the nearest frame, unlike the rounding up in the other commands: at 25 fps 1010 ms
    // is 25.25 frames and becomes 25, while 1030 ms is 25.75 and becomes 26.
    const auto toFrames = [fps](double ms) { return int(std::lround(ms * fps / 1000.0)); };
    scene->SetDuration(toFrames(sceneMs), false, nullptr);

    auto library = CResourceLibrary::Create(nullptr, nullptr, nullptr);
    std::vector<MyMem::TRefPtr<CResourceAudio>> resources;
    std::vector<ObjectRef> objects;
    // The scene is given plain pointers to these views. Holding each through its own pointer keeps
    // its address fixed while the list grows.
    std::vector<std::unique_ptr<CSceneReader>> views;
    std::vector<ISceneAudioReader*> readers;
    for (std::size_t n = 0; n < specs.size(); ++n) {
        const ObjectSpec& spec = specs[n];
        auto audio = MyMem::TRefPtr<CResourceAudio>::Adopt(new CResourceAudio(library));
        if (!audio->LoadFromFile(spec.file)) {
            // An unreadable file ends the whole command, whereas an object that is not playable or
            // whose reader does not start is just skipped further down.
            std::fprintf(stderr, "qcscene: audio-mix: '%s' has no readable audio\n",
                         spec.file.c_str());
            return 1;
        }
        resources.push_back(audio);
        auto* object = new CAudioObject();
        objects.push_back(ObjectRef::Attach(object));
        scene->GetContainer()->Add(object);
        object->SetStartAndDuration(toFrames(spec.start), toFrames(spec.duration));
        // The playback settings, zones and trims are put on the object before its source is
        // reopened and its reader started, so that the reader is built with them in place.
        object->m_LoopMode = spec.loop;
        object->m_Reframing = spec.speed;
        object->m_UseAudioStretchMode = spec.stretch;
        object->m_AudioVolume = spec.volume;
        object->m_PlayingBackwards = spec.backwards ? 1 : 0;
        object->m_DeleteZones = spec.zones;
        object->m_AllDeleteZones = spec.zones;
        if (spec.trimStart)
            object->m_CuttedOffset = *spec.trimStart;
        if (spec.trimEnd)
            object->m_CuttedROffset = *spec.trimEnd;
        object->SetResource(0, ResourceRef(audio.Get()));
        for (const std::string& effect : spec.effects)
            if (!AddEffect(*object, effect, toFrames)) {
                std::fprintf(stderr, "qcscene: audio-mix: bad effect '%s'\n", effect.c_str());
                return 2;
            }
        object->ReOpenSourceFile(1);
        // What the scene's play mode does: playable objects whose reader builds are mixed.
        if (!object->HasPlayableAudio()) {
            std::fprintf(stderr, "object %zu: not playable\n", n);
            continue;
        }
        // A skipped object stays in the scene and in the count of objects; it merely adds no
        // reader. The last line printed therefore shows fewer mixed than objects.
        if (!object->GetReader().InitReader(0, -1, true, true, 0, false)) {
            std::fprintf(stderr, "object %zu: left out of the mix\n", n);
            continue;
        }
        // Numbered by the position of the spec, not of the reader. If the second of three objects
        // is left out, the output has gain0 and gain2.
        std::printf("gain%zu=%d\n", n, object->GetReader().GetGain());
        views.push_back(std::make_unique<CSceneReader>(object->GetReader()));
        readers.push_back(views.back().get());
    }
    // The scene gets the complete list once, after the loop, and is then moved to 0 before the
    // first block is read.
    scene->SetAudioReaders(readers);
    scene->SeekAudio(0);
    std::vector<std::uint8_t> pcm;
    // The scene ends the loop by returning no sample. The limit is a backstop against a scene that
    // never does: ten million blocks of 100 ms are about eleven and a half days of audio.
    for (int blocks = 0; blocks < 10000000; ++blocks) {
        auto sample = scene->ReadAudio(100);
        if (!sample)
            break;
        pcm.insert(pcm.end(), sample->GetData(), sample->GetData() + sample->GetSize());
    }
    if (!WriteWav(out, pcm, rate, channels)) {
        std::fprintf(stderr, "qcscene: audio-mix: '%s' not written\n", out.c_str());
        return 1;
    }
    std::printf("objects=%zu mixed=%zu bytes=%zu\n", specs.size(), readers.size(), pcm.size());
    return 0;
}

// Bounds the memory for a picture: at the largest size a row takes 65536 bytes and the whole
// picture 1 GiB.
constexpr int kMaxSide = 16384;

int LevelStripUsage() {
    std::fprintf(stderr,
                 "qcscene: level-strip --src FILE.wav --now MS [--resolution R] [--mixing M] "
                 "[--width W --height H] [--out OUT.png] [--dump-peaks] [--no-antialias] "
                 "[--per-pixel] [--transparent] [--bottom-up]\n");
    return 2;
}

// Sample rate and channel count from a RIFF WAVE file's format chunk.
bool ReadWaveFormat(const std::string& path, int& rate, int& channels) {
    // Only the header is read, and only from a regular file (a FIFO would block the open).
    if (const qc::fsutil::FileResult checked =
            qc::fsutil::CheckRegularFile(path, {std::uint64_t(64) << 30, "WAVE file"});
        !checked) {
        std::fprintf(stderr, "qcscene: %s\n", checked.message.c_str());
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    // The four bytes between "RIFF" and "WAVE" hold the file's size, which is read but not used.
    char riff[12];
    if (!in.read(riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
        return false;
    // Walks the chunks until the format chunk turns up, since others may stand before it. The
    // limit ends the search in a file made of very many small chunks; the end of the file ends it
    // through the failed read.
    for (int chunks = 0; chunks < 64; ++chunks) {
        unsigned char head[8];
        if (!in.read(reinterpret_cast<char*>(head), 8))
            return false;
        // Little-endian. The top byte is widened to unsigned before its shift, because a value of
        // 128 or more would not fit a signed int when moved up by 24 bits.
        const std::uint32_t size =
            head[4] | head[5] << 8 | head[6] << 16 | std::uint32_t(head[7]) << 24;
        // Longer format chunks are accepted too, as the rate and channel count lie within the
        // first 16 bytes.
        if (std::memcmp(head, "fmt ", 4) == 0 && size >= 16) {
            unsigned char fmt[16];
            if (!in.read(reinterpret_cast<char*>(fmt), 16))
                return false;
            channels = fmt[2] | fmt[3] << 8;
            // The bytes 44 AC 00 00 give 0xAC44, which is 44100. A rate with the top bit set turns
            // negative and is refused by the test below.
            rate = int(fmt[4] | fmt[5] << 8 | fmt[6] << 16 | std::uint32_t(fmt[7]) << 24);
            return rate > 0 && channels > 0 && channels <= 64;
        }
        // Chunks are padded to an even length and the pad byte is not part of the size: after a
        // chunk of 5 bytes, 6 are skipped.
        in.seekg(std::streamoff(size + (size & 1)), std::ios::cur);
    }
    return false;
}

// The object's reader as the history sees it, noting the bytes of each block of audio it drops
// (what one fill step took), so that a check can cut the file into the same blocks.
class CNotingReader : public IAudioReader {
public:
    // Wraps a reader it does not own and passes each call on. LevelStrip gives it to the history
    // in place of the object's reader, then prints the two public lists it has filled.
    explicit CNotingReader(IAudioReader& reader) : m_Reader(reader) {}
    bool InitReader(int a, int b, bool c, bool d, int e, bool f) override {
        return m_Reader.InitReader(a, b, c, d, e, f);
    }
    bool ReadNextBlock(double ms) override { return m_Reader.ReadNextBlock(ms); }
    std::size_t SkipBytes(std::size_t count) override {
        // Notes the count the reader reports, which may differ from the count asked for. Skips
        // that dropped nothing are left out, so the list has no empty blocks.
        const std::size_t n = m_Reader.SkipBytes(count);
        if (n != 0)
            Dropped.push_back(n);
        return n;
    }
    std::int32_t Seek(double ms) override {
        // Noted before the call, so the list also has seeks that the reader did not carry out.
        Seeks.push_back(ms);
        return m_Reader.Seek(ms);
    }
    void ClearBuffers() override { m_Reader.ClearBuffers(); }
    void Close() override { m_Reader.Close(); }
    std::size_t GetUsed() const override { return m_Reader.GetUsed(); }
    const std::uint8_t* GetCurrentData() const override { return m_Reader.GetCurrentData(); }
    int GetSampleRate() const override { return m_Reader.GetSampleRate(); }
    int GetChannels() const override { return m_Reader.GetChannels(); }
    int GetGain() const override { return m_Reader.GetGain(); }

    std::vector<std::size_t> Dropped;
    std::vector<double> Seeks;

private:
    IAudioReader& m_Reader;
};

// Runs in two independent parts once the history is filled: --dump-peaks prints it and --out draws
// it. Either, both or neither may be asked for.
int LevelStrip(const Args& args) {
    std::string src, out;
    double now = 0.0;
    int resolution = 200, mixing = qc::levelstrip::kMixChannels, width = 400, height = 100;
    bool dump = false, aliased = false, perPixel = false, transparent = false, bottomUp = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--dump-peaks") {
            dump = true;
        } else if (a == "--no-antialias") {
            aliased = true;
        } else if (a == "--per-pixel") {
            perPixel = true;
        } else if (a == "--transparent") {
            transparent = true;
        } else if (a == "--bottom-up") {
            bottomUp = true;
        } else if (i + 1 >= args.size()) {
            return LevelStripUsage();
        } else if (a == "--src") {
            src = args[++i];
        } else if (a == "--out") {
            out = args[++i];
        } else if (a == "--now") {
            now = std::atof(args[++i].c_str());
        } else if (a == "--resolution") {
            resolution = std::atoi(args[++i].c_str());
        } else if (a == "--mixing") {
            mixing = std::atoi(args[++i].c_str());
        } else if (a == "--width") {
            width = std::atoi(args[++i].c_str());
        } else if (a == "--height") {
            height = std::atoi(args[++i].c_str());
        } else {
            return LevelStripUsage();
        }
    }
    // A width or height of 0 passes here, since no picture is needed for a mere dump. It is
    // refused further down when --out is given.
    if (src.empty() || width < 0 || height < 0 || width > kMaxSide || height > kMaxSide)
        return LevelStripUsage();
    int rate = 0, channels = 0;
    if (!ReadWaveFormat(src, rate, channels)) {
        std::fprintf(stderr, "qcscene: level-strip: '%s' is not a readable WAV file\n",
                     src.c_str());
        return 1;
    }

    ProjectRef project = MakeProject(rate, channels);
    SceneHandle scene = CScene::Create(project.Get(), nullptr, 0);
    auto library = CResourceLibrary::Create(nullptr, nullptr, nullptr);
    auto audio = MyMem::TRefPtr<CResourceAudio>::Adopt(new CResourceAudio(library));
    if (!audio->LoadFromFile(src)) {
        std::fprintf(stderr, "qcscene: level-strip: '%s' has no readable audio\n", src.c_str());
        return 1;
    }
    auto* object = new CAudioObject();
    ObjectRef hold = ObjectRef::Attach(object);
    scene->GetContainer()->Add(object);
    const int frames = std::max(1, int(std::ceil(audio->GetDuration() * kFrameRate / 1000.0)));
    scene->SetDuration(frames, false, nullptr);
    object->SetStartAndDuration(0, frames);
    object->SetResource(0, ResourceRef(audio.Get()));
    object->ReOpenSourceFile(1);
    // Put around the object's reader before the reader is started, so that the history's calls all
    // go through the noting version.
    CNotingReader reader(object->GetReader());
    if (!reader.InitReader(0, -1, true, true, 0, false)) {
        std::fprintf(stderr, "qcscene: level-strip: the audio reader did not start\n");
        return 1;
    }

    qc::levelstrip::AudioLevelHistory history;
    history.SetResolution(resolution, true);
    history.AntiAliasing = !aliased;
    history.PerPixelMaximum = perPixel;
    // The buffer is allocated here only if setting the resolution has not already left the history
    // with one.
    if (!history.HasBuffer() && !history.Allocate()) {
        std::fprintf(stderr, "qcscene: level-strip: no room for the level history\n");
        return 1;
    }
    // Needs the channel count of the started reader, so it comes after InitReader, and the channel
    // choice is in place before Update reads any audio.
    history.SelectChannel(mixing, reader.GetChannels());
    // Fills the history up to the wanted time. The dump and the picture both show the state after
    // this one call, and Draw is given the same time.
    history.Update(reader, now, audio->GetDuration());

    if (dump) {
        // Seventeen significant digits bring a double back exactly and nine do so for a float, so
        // a check can compare the printed values without rounding loss.
        std::printf("{\"start_ms\": %.17g, \"block_ms\": %d, \"count\": %lld, \"end_ms\": %.17g, "
                    "\"peak_value\": %.9g, \"peak_ms\": %.17g, \"rate\": %d, \"channels\": %d, "
                    "\"seeks\": [",
                    history.StartTime, history.BlockDuration, static_cast<long long>(history.Count),
                    history.EndTime, double(history.PeakValue), history.PeakTime, rate, channels);
        // The comma goes before every entry but the first, so empty and single-entry lists are
        // valid JSON as well.
        for (std::size_t i = 0; i < reader.Seeks.size(); ++i)
            std::printf(i ? ",%.17g" : "%.17g", reader.Seeks[i]);
        std::printf("], \"dropped_bytes\": [");
        for (std::size_t i = 0; i < reader.Dropped.size(); ++i)
            std::printf(i ? ",%zu" : "%zu", reader.Dropped[i]);
        std::printf("], \"peaks\": [");
        for (std::int64_t i = 0; i < history.Count; ++i)
            std::printf(i ? ",%.9g" : "%.9g", double(history.Peaks[i]));
        std::printf("]}\n");
    }
    if (!out.empty()) {
        if (width == 0 || height == 0) {
            std::fprintf(stderr, "qcscene: level-strip: an empty picture is not written\n");
            return 1;
        }
        const std::ptrdiff_t row = std::ptrdiff_t(width) * 4;
        // The vector starts as zeros. With --transparent, Draw is told not to clear, and those
        // zeros remain as the background.
        std::vector<std::uint8_t> pixels(std::size_t(row) * std::size_t(height));
        // For --bottom-up the top row of the picture is the last one in memory and the stride is
        // negative. At 400 x 100 a row has 1600 bytes, so the top row starts at byte 158400 and
        // the second at 156800.
        std::uint8_t* top = bottomUp ? pixels.data() + (height - 1) * row : pixels.data();
        const std::ptrdiff_t stride = bottomUp ? -row : row;
        history.Draw(top, stride, width, height, !transparent, 0xFF000000, now);
        std::vector<std::uint8_t> bytes;
        // Takes the same top pointer and stride as Draw, so the PNG is upright whichever way the
        // rows lie in memory.
        if (!imgkit::EncodePng(top, width, height, stride, bytes)) {
            std::fprintf(stderr, "qcscene: level-strip: the picture was not encoded\n");
            return 1;
        }
        if (!qctools::WriteToolOutput("qcscene: level-strip", out, bytes))
            return 1;
    }
    return 0;
}

} // namespace

// The command functions have internal linkage, so these registrations are what connects them to
// their names on the command line.
QCSCENE_COMMAND("audio-mix",
                "--rate R --channels C --scene-ms MS --obj audio:FILE:start=MS:dur=MS[:...] "
                "--out WAV",
                AudioMix);
QCSCENE_COMMAND("waveform", "--src FILE --rate R --channels C [--mode M] [--peak] --out PEAKS",
                Waveform);

QCSCENE_COMMAND("level-strip",
                "--src FILE.wav --now MS [--resolution R] [--mixing M] [--width W --height H] "
                "[--out OUT.png] [--dump-peaks] [--no-antialias] [--per-pixel] [--transparent] "
                "[--bottom-up]",
                LevelStrip);
