#pragma once
// The fixture of the audio effect tests (tests only): a media object in a 25 fps, 44.1 kHz stereo
// project with a 10 s scene; effects are its children and apply to a recording processor.

#include <utility>
#include <vector>

#include "audio/effects/BaseAudioEffect.h"
#include "audio/effects/RecordingProcessor.h"
#include "model/project/ProjectTestDoubles.h"
#include "model/project/Scene.h"

namespace qc::audio::testing {

// A media object in a 25 fps project with a 10 s scene; effects are its children.
class AudioEffectTest : public qc::project::testing::ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        qc::project::InstallSceneFactory();
        p = qc::project::CProject::CreateNew(nullptr, false);
        p->GetMetaTagsBlock().frameRate = 25.0;
        p->GetMetaTagsBlock().sampleRate = 44100;
        p->GetMetaTagsBlock().channels = 2;
        p->UpdateAudioFormat();
        scene = qc::project::CScene::Create(p.Get(), nullptr, 0);
        scene->SetDuration(250, false, nullptr);
        owner = new CBaseObject();
        hold = ObjectRef::Attach(owner);
        ASSERT_TRUE(scene->GetContainer()->Add(owner));
        owner->SetStartAndDuration(0, 125); // 5 s
        upstream = media::MakeRef<CRecordingProcessor>();
    }
    template <class E> E* Add(int start, int duration) {
        auto* e = new E();
        owner->AddChild(e);
        e->Release();
        e->SetParentContainer(owner->GetParent());
        e->SetStartAndDuration(start, duration);
        return e;
    }
    // Applies the effect with the recorder in place of its processor.
    CRecordingProcessor* Apply(CBaseAudioEffect& e, const CLSID& clsid) {
        RecorderClass recorder(clsid);
        result = e.ApplyToAudio(upstream.Get(), true);
        if (result.Get() == upstream.Get())
            return nullptr;
        return dynamic_cast<CRecordingProcessor*>(result.Get());
    }
    static std::vector<std::pair<double, double>> Zones(const CRecordingProcessor& r) {
        std::vector<std::pair<double, double>> z;
        for (int i = 0; i < r.zones->GetCount(); ++i) {
            double s = 0, d = 0;
            r.zones->GetTime(i, &s, &d);
            z.emplace_back(s, d);
        }
        return z;
    }
    qc::project::ProjectRef p;
    qc::project::SceneHandle scene;
    CBaseObject* owner = nullptr;
    ObjectRef hold;
    media::Ref<CRecordingProcessor> upstream;
    media::Ref<media::Object> result;
};

} // namespace qc::audio::testing
