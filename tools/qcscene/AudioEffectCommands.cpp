// qcscene commands over the audio effects.
//   audio-effect-props --class N [--set SETTING ...] --rate R --channels C --start-frames S
//       --duration-frames D --parent-frames P
//       builds a project of R Hz and C channels at 25 fps, a media object of P frames in a scene
//       as long, and the effect of class N starting S frames into it for D frames; SETTING as
//       AudioEffectSettings.h reads it. Applies the effect to a recording processor registered
//       under every processor class and prints, as JSON, the processor class made, the zones
//       (start, length in ms, and their own entries) and the property entries (name, type, index,
//       value) in the order they were first written; byte arrays as lower-case hex.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "AudioEffectSettings.h"
#include "Commands.h"
#include "app/kinds/ProgramKinds.h"
#include "audio/effects/BaseAudioEffect.h"
#include "audio/effects/RecordingProcessor.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"

namespace {

using Args = std::vector<std::string>;

// AudioEffectProps walks this table twice, to register the recorder and to remove it again. A
// class that is not listed gets no recorder, so what an effect sends to it would not be captured.
const CLSID kProcessorClasses[] = {
    media::CLSID_VolumeProcessor,     media::CLSID_SilenceProcessor,
    media::CLSID_InvertProcessor,     media::CLSID_RemapProcessor,
    media::CLSID_ReverseProcessor,    media::CLSID_TimePitchProcessor,
    media::CLSID_ModulationProcessor, media::CLSID_DelayPhaserProcessor,
    media::CLSID_ReverbProcessor,     media::CLSID_VibratoProcessor,
    media::CLSID_EchoProcessor,       media::CLSID_EqualizerProcessor,
    media::CLSID_MedianProcessor,     media::CLSID_FilterProcessor,
    media::CLSID_WahWahProcessor};

// The text has 36 characters plus the terminator, so 40 bytes are enough. Digits are upper case
// and there are no braces, the form the tests compare with.
std::string Guid(const GUID& g) {
    char text[40];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  unsigned(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2],
                  g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

std::string Quote(const std::string& s) {
    std::string q = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            q += '\\';
        q += c;
    }
    return q + "\"";
}

// Bools become -1 or 0 as plain numbers. The bool and string branches also compare the stored
// type, so a value that merely converts to one of them goes on to its own branch. Numbers of other
// types go through double with 17 digits, enough to read the same double back; what fits no branch
// prints as null.
std::string ValueJson(const media::Value& v) {
    if (auto b = v.AsBool(); b && v.Type() == media::Value(true).Type())
        return *b ? "-1" : "0";
    if (auto s = v.AsString(); s && v.Type() == media::Value(std::string()).Type())
        return Quote(*s);
    if (const media::Bytes* bytes = v.AsBytes()) { // lower-case hex digits
        std::string hex = "\"";
        for (std::uint8_t b : *bytes) {
            const char digits[] = "0123456789abcdef";
            // High half first: the byte 0x3f gives "3" and then "f", the order Python's
            // bytes.fromhex expects.
            hex += digits[b >> 4];
            hex += digits[b & 15];
        }
        return hex + "\"";
    }
    if (auto d = v.AsDouble()) {
        std::ostringstream o;
        o.precision(17);
        o << *d;
        return o.str();
    }
    return "null";
}

// Entries follow the order of GetNames and, within a name, the index. Nested bags are written by
// recursion as the value of an entry of type "bag".
std::string BagJson(media::IPropertyBag& bag) {
    std::string out = "[";
    bool first = true;
    for (const std::string& name : bag.GetNames())
        for (int i = 0; i < bag.GetCount(name); ++i) {
            out += first ? "" : ", ";
            first = false;
            media::Ref<media::IPropertyBag> child;
            media::Value value;
            // The child is tried first because a nested bag needs the recursion; only an entry
            // without one is read as a plain value.
            if (SUCCEEDED(bag.GetChild(name, i, 0, child)) && child) {
                out += "{\"name\": " + Quote(name) +
                       ", \"type\": \"bag\", \"index\": " + std::to_string(i) +
                       ", \"value\": " + BagJson(*child) + "}";
                continue;
            }
            bag.Get(name, i, value);
            out += "{\"name\": " + Quote(name) +
                   ", \"type\": " + Quote(media::ValueTypeName(value.Type())) +
                   ", \"index\": " + std::to_string(i) + ", \"value\": " + ValueJson(value) + "}";
        }
    return out + "]";
}

int AudioEffectProps(const Args& args) {
    int classId = 0, rate = 0, channels = 0, start = 0, duration = 0, parentFrames = 0;
    std::vector<std::string> sets;
    // Options are read in pairs, so a last name without a value is ignored, as are unknown names.
    // Numbers not given stay 0, while --set may be repeated and keeps its order.
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        const std::string& a = args[i];
        const int n = std::atoi(args[i + 1].c_str());
        if (a == "--class")
            classId = n;
        else if (a == "--set")
            sets.push_back(args[i + 1]);
        else if (a == "--rate")
            rate = n;
        else if (a == "--channels")
            channels = n;
        else if (a == "--start-frames")
            start = n;
        else if (a == "--duration-frames")
            duration = n;
        else if (a == "--parent-frames")
            parentFrames = n;
    }
    qc::app::RegisterProgramKinds();
    qc::project::InstallSceneFactory();
    qc::project::ProjectRef project = qc::project::CProject::CreateNew(nullptr, false);
    project->GetMetaTagsBlock().frameRate = 25.0;
    project->GetMetaTagsBlock().sampleRate = rate;
    project->GetMetaTagsBlock().channels = channels;
    // Called once rate and channels are in the block, so that the format is updated from the new
    // numbers.
    project->UpdateAudioFormat();
    qc::project::SceneHandle scene = qc::project::CScene::Create(project.Get(), nullptr, 0);
    scene->SetDuration(parentFrames, false, nullptr);
    auto* owner = new CBaseObject();
    // Keeps owner alive until the function returns, since the raw pointer is used throughout.
    ObjectRef hold = ObjectRef::Attach(owner);
    scene->GetContainer()->Add(owner);
    owner->SetStartAndDuration(0, parentFrames);
    CBaseObject* made = CObjectFactory::Instance().Create(classId);
    // The cast also yields null when Create returned nothing, hence the test of made before its
    // release. This failure exits with 1, a refused setting with 2.
    auto* effect = dynamic_cast<CBaseAudioEffect*>(made);
    if (!effect) {
        std::fprintf(stderr, "qcscene: audio-effect-props: class %d is no audio effect\n", classId);
        if (made)
            made->Release();
        return 1;
    }
    owner->AddChild(effect);
    // Gives up the reference from Create once owner holds the effect as its child. Releasing
    // before AddChild could destroy the effect.
    effect->Release();
    effect->SetParentContainer(owner->GetParent());
    effect->SetStartAndDuration(start, duration);
    // Settings are applied in command-line order after the effect has its place and length, so a
    // later one can override an earlier one.
    for (const std::string& s : sets)
        if (!qcscene::ApplyAudioEffectSetting(*effect, s)) {
            std::fprintf(stderr, "qcscene: audio-effect-props: cannot set '%s'\n", s.c_str());
            return 2;
        }

    std::string madeClass;
    // The lambda copies c but refers to madeClass, a local variable, so the registrations must not
    // outlive this function. madeClass ends up as the class created last.
    for (const CLSID& c : kProcessorClasses)
        media::RegisterClass(c, [c, &madeClass] {
            madeClass = Guid(c);
            return media::Ref<media::Object>(
                media::MakeRef<qc::audio::testing::CRecordingProcessor>().Get());
        });
    // Made directly and not through the registered classes, so the upstream recorder leaves
    // madeClass empty.
    auto upstream = media::MakeRef<qc::audio::testing::CRecordingProcessor>();
    media::Ref<media::Object> result = effect->ApplyToAudio(upstream.Get(), true);
    // Removed before any return below, because the lambdas refer to a local variable.
    for (const CLSID& c : kProcessorClasses)
        media::RegisterClass(c, nullptr);
    auto* recorder = dynamic_cast<qc::audio::testing::CRecordingProcessor*>(result.Get());
    // Getting the upstream object back means the effect added no processor, for instance because
    // it lies beyond the scene. That is a valid answer, so the exit code is 0.
    if (!recorder || recorder == upstream.Get()) {
        std::printf("{\"processor\": null}\n");
        return 0;
    }
    std::string zones = "[";
    // A recorder that was given no zones prints an empty list, and a zone without properties
    // prints an empty list of its own.
    for (int i = 0; recorder->zones && i < recorder->zones->GetCount(); ++i) {
        double s = 0, d = 0;
        recorder->zones->GetTime(i, &s, &d);
        media::Ref<media::IPropertyBag> own;
        recorder->zones->GetProperties(i, own);
        std::ostringstream o;
        o.precision(17);
        o << (i ? ", " : "") << "{\"start\": " << s << ", \"duration\": " << d
          << ", \"properties\": " << (own ? BagJson(*own) : std::string("[]")) << "}";
        zones += o.str();
    }
    zones += "]";
    // The strings returned by BagJson live until the end of this statement, so their c_str() stays
    // valid while printf runs.
    std::printf("{\"processor\": \"%s\", \"zones\": %s, \"properties\": %s}\n", madeClass.c_str(),
                zones.c_str(),
                recorder->properties ? BagJson(*recorder->properties).c_str() : "[]");
    return 0;
}

} // namespace

QCSCENE_COMMAND("audio-effect-props",
                "--class N [--set KEY=VALUE ...] --rate R --channels C --start-frames S "
                "--duration-frames D --parent-frames P",
                AudioEffectProps);
