// The visualisation's group edits: a new audio source re-reads the followed object's settings and
// re-opens each object once; a missing followed object leaves it without a resource; marks.

#include "objects/visualization/VisualizationGroup.h"

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "model/library/LibraryTestSupport.h"
#include "model/library/ResourceAudio.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "objects/audio/AudioObject.h"
#include "objects/audio/AudioObjectGroup.h"
#include "objects/audio/AudioTestSupport.h"
#include "objects/visualization/AudioBandsObject.h"

namespace {

using AudioRef = MyMem::TRefPtr<CResourceAudio>;
using namespace qc::objects;

// Both tests work on objects placed in one container, where a followed object is looked up by its
// id. The library project is declared before the library because the library is created with its
// address.
class VisualizationGroupTest : public ::testing::Test {
protected:
    void SetUp() override { qc::libtest::UseTestDataFolder(); }
    CAudioSpectrumObject* Add(int id) {
        auto* o = new CAudioSpectrumObject();
        o->SetObjectId(id);
        container.AddTop(o);
        return o;
    }
    qc::libtest::CTestProject libraryProject;
    std::shared_ptr<CResourceLibrary> library =
        CResourceLibrary::Create(nullptr, &libraryProject, nullptr);
    qc::objtest::CTestContainer container;
};

// The followed volume is set to -3 after that object was opened, so the visualisations can show -3
// only if the edit reads the settings again.
TEST_F(VisualizationGroupTest, AnAudioSourceChangeRereadsAndReopensOnce) {
    auto* followed = new CAudioObject();
    followed->SetObjectId(7);
    container.AddTop(followed);
    auto audio = AudioRef::Adopt(new CResourceAudio(library));
    ASSERT_TRUE(audio->LoadFromFile(qc::test::WriteWav("group.wav", 8000, 1, 1.0)));
    followed->SetResource(0, ResourceRef(audio.Get()));
    followed->ReOpenSourceFile(1);
    followed->m_AudioVolume = -3;

    CAudioSpectrumObject* a = Add(5);
    CAudioSpectrumObject* b = Add(6);
    // The group lists only b: the edited object is not a member of its own edit group.
    std::vector<CBaseObject*> group{b};
    a->SetEditGroup(&group);
    for (auto* o : {a, b}) {
        o->m_AudioSource = 1;
        o->m_SourceObjectID = 7;
    }
    // Taking the counts first makes the check exact. One edit may re-open an object once, not once
    // for the settings and again for the source.
    const auto before = std::pair{a->GetReopenCount(), b->GetReopenCount()};
    ApplyVisualizationGroupEdit(a, VisualizationEdit::AudioSource, nullptr, nullptr);
    for (auto* o : {a, b}) {
        EXPECT_EQ(o->GetAudioVolume(), -3.0) << "the followed object's settings";
        ASSERT_TRUE(o->GetResource(0));
        EXPECT_EQ(o->GetResource(0).Get(), static_cast<IResource*>(audio.Get()));
    }
    EXPECT_EQ(a->GetReopenCount(), before.first + 1);
    EXPECT_EQ(b->GetReopenCount(), before.second + 1);

    // The followed object missing: no resource.
    a->m_SourceObjectID = 99;
    // Only a was given the id 99 while b still holds 7, so b losing its resource shows that the id
    // was carried over to the group.
    ApplyVisualizationGroupEdit(a, VisualizationEdit::SourceObjectID, nullptr, nullptr);
    EXPECT_FALSE(a->GetResource(0));
    EXPECT_FALSE(b->GetResource(0));
    // The group vector is local to the test, so its pointer is taken out of the object before the
    // vector goes.
    a->SetEditGroup(nullptr);
}

TEST_F(VisualizationGroupTest, AudioEditsAndMarksReachTheGroup) {
    auto* a = new CAudioObject();
    auto* b = new CAudioObject();
    container.AddTop(a);
    container.AddTop(b);
    std::vector<CBaseObject*> group{b};
    a->SetEditGroup(&group);
    a->SetStartAndDuration(0, 100, false);
    b->SetStartAndDuration(200, 100, false);
    // Speed 200 plays twice as fast, so 100 becomes 100 * 100 / 200 = 50 in both objects.
    ApplyAudioGroupSpeed(a, nullptr, 200, nullptr);
    EXPECT_EQ(a->GetDuration(), 50);
    EXPECT_EQ(b->GetDuration(), 50);
    b->m_PlayingBackwards = 1;
    PropertyChangeNotice notice;
    notice.kind = 8;
    notice.menuIndex = 1;
    // The value passed is 0 while b holds 1. That a ends at 1 shows the notice made b the source
    // of the value.
    ApplyAudioGroupEdit(a, AudioEdit::PlayingBackwards, 0, nullptr, &notice);
    EXPECT_EQ(a->m_PlayingBackwards, 1) << "the synch source's value";
    ApplyAudioGroupEdit(a, AudioEdit::LoopMode, 3, nullptr, nullptr);
    EXPECT_EQ(b->m_LoopMode, 3);
    // NaN compares unequal to itself, so it has to be replaced before it is stored; the group
    // receives 0.
    ApplyAudioGroupEdit(a, AudioEdit::Volume, std::nan(""), nullptr, nullptr);
    EXPECT_EQ(b->m_AudioVolume, 0.0) << "no NaN volume";
    a->SetEditGroup(nullptr);
}

} // namespace
