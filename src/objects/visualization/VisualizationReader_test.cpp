// A visualisation that follows an audio object reads through that object's audio effects.
#include <gtest/gtest.h>

#include <vector>

#include "TestEnvironment.h"
#include "model/library/LibraryTestSupport.h"
#include "model/library/ResourceAudio.h"
#include "model/library/ResourceLibrary.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "objects/audio/AudioObject.h"
#include "objects/audio/AudioTestSupport.h"
#include "objects/visualization/AudioBandsObject.h"

namespace {

using namespace qc::project;

// Carries nothing but the kind flag, by which a child counts as an audio effect. The work of an
// effect is left to the applier installed in the test.
class CTestAudioEffect : public CBaseObject {
public:
    CTestAudioEffect() { AddKindFlags(kObjAudioEffect); }
};

// Effects in the order they were applied. It is a global because the applier lambdas capture
// nothing.
std::vector<CBaseObject*> g_Applied;

// The project format matches the WAV at 8000 Hz with 2 channels, and 50 frames at 25 frames a
// second cover its 2 seconds.
TEST(VisualizationReader, FollowerHearsTheFollowedObjectsEffects) {
    qc::libtest::UseTestDataFolder();
    InstallSceneFactory();
    ProjectRef project = CProject::CreateNew(nullptr, false);
    project->GetMetaTagsBlock().frameRate = 25.0;
    project->GetMetaTagsBlock().sampleRate = 8000;
    project->GetMetaTagsBlock().channels = 2;
    // Called after the tags are set, since the audio format is derived from them.
    project->UpdateAudioFormat();
    SceneHandle scene = CScene::Create(project.Get(), nullptr, 0);
    scene->SetDuration(50, false, nullptr);
    auto library = CResourceLibrary::Create(nullptr, nullptr, nullptr);
    auto audio = MyMem::TRefPtr<CResourceAudio>::Adopt(new CResourceAudio(library));
    ASSERT_TRUE(audio->LoadFromFile(qc::test::WriteWav("followed.wav", 8000, 2, 2.0)));

    auto* followed = new CAudioObject();
    ObjectRef holdFollowed = ObjectRef::Attach(followed);
    scene->GetContainer()->Add(followed);
    followed->SetStartAndDuration(0, 50);
    followed->SetResource(0, ResourceRef(audio.Get()));
    followed->ReOpenSourceFile(1);
    auto* effect = new CTestAudioEffect();
    followed->AddChild(effect);

    auto* viz = new CAudioSpectrumObject();
    ObjectRef holdViz = ObjectRef::Attach(viz);
    scene->GetContainer()->Add(viz);
    viz->SetStartAndDuration(0, 50);
    viz->SetResource(0, ResourceRef(audio.Get()));
    viz->m_AudioSource = 1;
    // No id is set by hand in this test, so it is read only after the object was added to the
    // scene.
    viz->m_SourceObjectID = followed->GetObjectId();
    viz->ReadSourceAudioSettings();
    viz->ReOpenSourceFile(1);

    g_Applied.clear();
    // Installed after both sources were opened, so only the reader made below is recorded. The
    // stream is returned unchanged and the chain stays usable.
    qc::audio::SetAudioEffectApplier([](CBaseObject* e, media::Object* stream, bool) {
        g_Applied.push_back(e);
        return media::Ref<media::Object>(stream);
    });
    viz->ReinitAudioReader();
    // Removed before the assertion: a failing ASSERT leaves the test at once and the applier would
    // stay installed for others.
    qc::audio::SetAudioEffectApplier(nullptr);
    ASSERT_EQ(g_Applied.size(), 1u);
    EXPECT_EQ(g_Applied[0], effect);

    // With its own source the visualisation has no effects of its own.
    viz->m_AudioSource = 0;
    g_Applied.clear();
    qc::audio::SetAudioEffectApplier([](CBaseObject* e, media::Object* stream, bool) {
        g_Applied.push_back(e);
        return media::Ref<media::Object>(stream);
    });
    viz->ReinitAudioReader();
    qc::audio::SetAudioEffectApplier(nullptr);
    EXPECT_TRUE(g_Applied.empty());
}

} // namespace
