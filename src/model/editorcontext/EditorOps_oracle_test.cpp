// Snapshots decoded by Pillow, and recordings and audio splits over WAV files made by sox.
#include <cstring>
#include <filesystem>
#include <fstream>

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "model/editorcontext/EditorOpsTestSupport.h"
#include "model/library/MediaResource.h"
#include "model/library/MediaResourceRegistration.h"
#include "model/library/ResourceImage.h"
#include "model/objectbase/ObjectFactory.h"
#include "pixel/image/BufferedImage.h"

namespace qc::editortest {
namespace {

using Bytes = std::string;

// Reads the whole stream from its beginning wherever its position was, and leaves it at the end. A
// null stream gives an empty string, the same as a stream without data.
Bytes StreamBytes(IStream* stream) {
    Bytes bytes;
    if (!stream)
        return bytes;
    stream->Seek(0, 0, nullptr);
    char buffer[4096];
    ULONG got = 0;
    // A read may return fewer bytes than asked for, so the loop runs until one fails or delivers
    // nothing, and appends just the count received.
    while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &got)) && got > 0)
        bytes.append(buffer, got);
    return bytes;
}

// The picture's pixels as Pillow decodes them, as B, G, R, A bytes.
Bytes PillowBgra(const Bytes& file) {
    const auto path = test::TestRoot() / "picture.bin";
    test::WriteFileBytes(path, file);
    const auto out = test::TestRoot() / "pixels.bin";
    // Blue and red trade places before the bytes are written, because the pixels are compared with
    // ImageBytes, which copies them in B, G, R, A order. The conversion to RGBA gives pictures
    // without alpha a full one.
    const std::string script = "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                               "im = im.convert('RGBA')\nr, g, b, a = im.split()\n"
                               "open(sys.argv[2], 'wb').write(Image.merge('RGBA', (b, g, r, a))"
                               ".tobytes())\nprint(im.size[0], im.size[1])\n";
    const test::CommandResult r =
        test::RunCommand({"/usr/bin/python3", "-c", script, path.string(), out.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return test::ReadFileBytes(out);
}

Bytes ImageBytes(CBufferedImage& image) {
    Bytes b;
    // Rows are copied one at a time because Stride may exceed the row's four bytes per pixel;
    // padding would break the comparison. A 5 by 3 image gives 60 bytes.
    for (int y = 0; y < image.Height(); ++y)
        b.append(reinterpret_cast<const char*>(image.Pixels() + std::ptrdiff_t(y) * image.Stride()),
                 std::size_t(image.Width()) * 4);
    return b;
}

class SnapshotTest : public OpsTest {
protected:
    objtest::CTestSolidDrawable* solid = nullptr;
    void SetUp() override {
        OpsTest::SetUp();
        RegisterImageResourceKind();
        project->SetResolution(64, 48);
        auto* o = new objtest::CTestSolidDrawable();
        o->Colour = 0xFF2060A0;
        o->SetStartAndDuration(0, 100);
        o->SetRect(8, 4, 40, 30);
        // The slash and the two dots must not reach a file name; the tests expect Clip_one_two.
        o->SetTitle("Clip/one..two");
        // Takes over the reference from new, so the object is released if Add fails. After SetUp
        // the container keeps it alive and solid is a plain pointer to it.
        ObjectRef hold = ObjectRef::Attach(o);
        ASSERT_TRUE(c->Add(o));
        solid = o;
        c->SetCurrentTime(30, false);
        scene->SetTitle("Opening");
    }
    std::vector<std::string> ImageNames() {
        std::vector<std::string> names;
        CResourceLibrary* store = Store();
        // The store is tested in the loop condition, so a project without one yields an empty list
        // instead of a crash.
        for (std::uint64_t i = 0; store && i < store->GetResourceCount(0); ++i)
            names.push_back(store->GetResourceAt(i, 0)->m_strFileName);
        return names;
    }
    // An unknown name gives empty bytes. The store itself is not tested, so call this after a
    // snapshot has been made.
    Bytes ImageFile(const std::string& name) {
        ResourceObjectRef r = Store()->FindResourceByFileName(name, 0);
        return r ? StreamBytes(r->m_MediaStream.get()) : Bytes();
    }
};

TEST_F(SnapshotTest, TheSceneSnapshotIsTheFrameOfTheCurrentTime) {
    QC_REQUIRE_TOOL("/usr/bin/python3");
    ASSERT_TRUE(ctx.CreateScreenshot({true, false}));
    const std::vector<std::string> names = ImageNames();
    ASSERT_EQ(names.size(), 1u);
    // The name carries the scene title and the time: frame 30 at 25 frames a second is 1 second
    // and 5 frames, written 00.01.05.
    EXPECT_EQ(names[0], "Opening (00.01.05).png");
    CBufferedImage frame;
    ASSERT_TRUE(frame.Create(64, 48, 32, true));
    // The expected picture is rendered by the container at the project's resolution of 64 by 48,
    // so the test compares the snapshot with the renderer and not with fixed colours.
    c->PrepareObjects(&frame, 1.0, -1, true, false, false, true, true);
    EXPECT_EQ(PillowBgra(ImageFile(names[0])), ImageBytes(frame));
    EXPECT_EQ(page.shown, std::vector{IContextEditorPage::kResourcesPane});
}

// The object's own picture, losslessly in WebP, under a cleaned title; three snapshots at one
// time are three entries with the numbers 2 and 3.
TEST_F(SnapshotTest, ObjectSnapshotsAsLosslessWebpWithNumberedNames) {
    QC_REQUIRE_TOOL("/usr/bin/python3");
    CBufferedImage& own = solid->GetOwnImage();
    ASSERT_TRUE(own.Create(5, 3, 32, true));
    // Since 17 is odd, the 60 bytes are all different even after wrapping: the last is 59 * 17 + 3
    // = 1006, stored as 238. Swapped channels, shifted rows or lost alpha would therefore show.
    for (int i = 0; i < 5 * 3 * 4; ++i)
        own.Pixels()[i] = std::uint8_t(i * 17 + 3);
    // With an object last selected on the canvas the snapshot is of that object instead of the
    // scene.
    selecting.last = solid;
    ops.SnapshotFormat = 1;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(ctx.CreateScreenshot({true, false}));
    EXPECT_EQ(ImageNames(), (std::vector<std::string>{"Clip_one_two (00.01.05).webp",
                                                      "Clip_one_two (00.01.05) 2.webp",
                                                      "Clip_one_two (00.01.05) 3.webp"}));
    const Bytes file = ImageFile("Clip_one_two (00.01.05) 2.webp");
    // Guards the substr calls below, which throw when the start lies past the end of the string.
    ASSERT_GT(file.size(), 12u);
    EXPECT_EQ(file.substr(0, 4), "RIFF");
    EXPECT_EQ(file.substr(12, 4), "VP8L"); // lossless
    EXPECT_EQ(PillowBgra(file), ImageBytes(own));
    // PNG carries the same pixels.
    ops.SnapshotFormat = 0;
    // The name gets no number although three snapshots of this moment exist, because theirs end in
    // .webp.
    ASSERT_TRUE(ctx.CreateScreenshot({true, false}));
    EXPECT_EQ(PillowBgra(ImageFile("Clip_one_two (00.01.05).png")), ImageBytes(own));
}

TEST_F(SnapshotTest, AClosedQuestionOrAFailedAllocationSavesNothing) {
    selecting.last = solid;
    ASSERT_TRUE(solid->GetOwnImage().Create(4, 4, 32, true));
    // 2 is the answer of a message box that was cancelled. With false as the first option the
    // context asks; the other tests pass true and get no question.
    answeringMain.answers["Messages.SaveSnapshot"] = {2};
    EXPECT_FALSE(ctx.CreateScreenshot({false, false}));
    ASSERT_EQ(answeringMain.messages.size(), 1u);
    EXPECT_EQ(answeringMain.messages[0].first, "Messages.SaveSnapshot");
    EXPECT_TRUE(ImageNames().empty());
    {
        test::LogCapture log;
        // Makes the first image creation in this block fail; the scope ends the failure before the
        // following steps create images again.
        pixel::ScopedImageCreationFailure failure(1);
        EXPECT_FALSE(ctx.CreateScreenshot({true, false}));
        EXPECT_EQ(log.Entries(),
                  (std::vector<test::LogEntry>{
                      {log::Error, "CEditorContext::CreateScreenshot", "Image allocation fail"}}));
    }
    EXPECT_TRUE(ImageNames().empty());
    // An empty picture is no snapshot either.
    solid->GetOwnImage().Release();
    EXPECT_FALSE(ctx.CreateScreenshot({true, false}));
    EXPECT_TRUE(ImageNames().empty());
    // Yes takes the composed picture, which falls back to the own one when it has none.
    ASSERT_TRUE(solid->GetOwnImage().Create(4, 4, 32, true));
    // 6 is the Yes button of a message box.
    answeringMain.answers["Messages.SaveSnapshot"] = {6};
    EXPECT_TRUE(ctx.CreateScreenshot({false, false}));
    EXPECT_EQ(ImageNames().size(), 1u);
}

// ---- recordings and audio splits over real WAV files ------------------------------------------

// A media object that also shares the audio settings.
class CAudioFake : public CFakeMedia, public IMediaAudioAccess {
public:
    explicit CAudioFake(int classId) : CFakeMedia(classId) {}
    SharedAudioSettings shared;
    std::vector<CBaseObject*> copies;
    SharedAudioSettings GetSharedAudio() const override { return shared; }
    void SetSharedAudio(const SharedAudioSettings& s) override { shared = s; }
    // Returns what the test put in copies, which lets one video name others that are to be split
    // with it.
    std::vector<CBaseObject*> GetCopies() const override { return copies; }
    bool HasPlayableAudio() const override { return true; }
};

class RecordingTest : public OpsTest {
protected:
    std::string wav;
    void SetUp() override {
        OpsTest::SetUp();
        library::RegisterMediaResourceKinds();
        // Audio objects made by the context come from the factory, so this turns them into
        // CAudioFake and lets Audio() cast them and read their settings.
        CObjectFactory::Instance().Register(kClassAudio, [] { return new CAudioFake(32); });
        wav = (test::TestRoot() / "take.wav").string();
        // Without sox no file is made and SetUp still succeeds; each test that needs the file asks
        // for the tool first. The take is 3 seconds of mono sound.
        if (!test::FindTool("sox").empty())
            test::RunCommand(
                {"sox", "-n", "-r", "48000", "-c", "1", wav, "synth", "3", "sine", "440"});
    }
    std::vector<CAudioFake*> Audio() {
        std::vector<CAudioFake*> list;
        std::vector<CBaseObject*> all;
        c->CollectObjectsOfClassRaw(&all, kClassAudio);
        for (CBaseObject* o : all)
            list.push_back(dynamic_cast<CAudioFake*>(o));
        return list;
    }
};

TEST_F(RecordingTest, ATakeCutAtBothEndsPlaysWhatIsLeft) {
    QC_REQUIRE_TOOL("sox");
    // The first take starts at 1000 ms, has no end time and loses 500 ms at its front and 300 ms
    // at its back. The second runs from 5000 to 6000 ms uncut.
    project->SetRecordedTakes({{wav, 1000, 0, 500, 300}, {wav, 5000, 6000, 0, 0}});
    answeringMain.answers["24088"] = {6};
    ctx.AddVoiceOverRecordings();
    const std::vector<CAudioFake*> audio = Audio();
    ASSERT_EQ(audio.size(), 2u);
    // The objects are told apart by start time, as their order in the container is not part of
    // what is tested.
    CAudioFake* cut = audio[0]->GetStartTime() == 25 ? audio[0] : audio[1];
    CAudioFake* plain = cut == audio[0] ? audio[1] : audio[0];
    EXPECT_EQ(cut->GetStartTime(), 25);
    // The 3 second file is 75 frames at 25 a second, and the start at 1000 ms is frame 25. The
    // cuts do not shorten the object; they are kept as zones.
    EXPECT_EQ(cut->GetDuration(), 75); // the whole file: end 0
    ASSERT_EQ(cut->all.size(), 2u);
    EXPECT_NEAR(cut->all[0].Start, 0, 1e-6);
    EXPECT_NEAR(cut->all[0].Length, 500, 1e-6);
    // What is left of the file is source 500 to 2700 ms.
    double played = 3000;
    // Subtracting the zones from the 3000 ms file gives 3000 - 500 - 300 = 2200 ms.
    for (const TDeleteZone& z : cut->zones)
        played -= z.Length;
    EXPECT_NEAR(played, 2200, 1e-6);
    EXPECT_NEAR(cut->zones.back().Length, 300, 1e-6);
    // No cut lengths, no zones; the length from the start and end times.
    EXPECT_EQ(plain->GetStartTime(), 125);
    // 6000 - 5000 = 1000 ms, which is 25 frames, although the file itself is three times as long.
    EXPECT_EQ(plain->GetDuration(), 25);
    EXPECT_TRUE(plain->zones.empty());
    // One undo step, icons beside the frame.
    EXPECT_EQ(Undos(), 1);
    // The project is 640 wide, so 656 places the icons 16 to the right of the frame.
    EXPECT_EQ(plain->GetRectF().left, 656);
    EXPECT_EQ(cut->GetRectF().left, 656);
    // Both icons share the same left edge, so their tops must differ or one would cover the other.
    EXPECT_NE(plain->GetRectF().top, cut->GetRectF().top);
    EXPECT_FALSE(selecting.selectedNow.empty());
}

TEST_F(RecordingTest, TwoVideosOnOneLayerShareTheNewAudioLayer) {
    QC_REQUIRE_TOOL("sox");
    ResourceObjectRef source = Store()->GetOrAddAudio(wav);
    ASSERT_TRUE(source);
    auto make = [&](int start, int layer) {
        auto* v = new CAudioFake(33);
        v->SetStartAndDuration(start, 50, false);
        v->res0 = ResourceRef(source.Get());
        // Track, loop mode and stretch mode start with values other than those expected of the
        // audio objects, so the test can tell a reset from a copy. The volume of -3 is the one
        // that has to be carried over.
        v->shared.AudioTrack = -1;
        v->shared.LoopMode = 2;
        v->shared.UseAudioStretchMode = 0;
        v->shared.AudioVolume = -3;
        v->GetWaveform().Show = 1;
        ObjectRef hold = ObjectRef::Attach(v);
        EXPECT_TRUE(c->Add(v, layer));
        return v;
    };
    CAudioFake* first = make(0, -1);
    // The second video goes on the first one's layer by ID, while -1 above left the layer to the
    // container.
    CAudioFake* second = make(60, LayerOf(first)->GetObjectId());
    // Splitting the first video is expected to split this copy too, which is why two audio objects
    // appear from one call.
    first->copies = {second};
    // An audio effect of the first video moves into its audio object.
    c->SetActiveObject(first, false, false);
    ObjectRef fade = ObjectRef::Attach(CreateObjectByClassID(kClassAudioFadeIn));
    fade->SetStartAndDuration(0, 10);
    ASSERT_TRUE(c->Add(fade.Get()));
    c->SetActiveObject(nullptr, false, false);
    // Counted before the split, so that exactly one new layer can be proved for the two audio
    // objects.
    const std::size_t layers = Layers().size();

    ctx.SplitVideoAndAudio(first);
    const std::vector<CAudioFake*> audio = Audio();
    ASSERT_EQ(audio.size(), 2u);
    EXPECT_EQ(Layers().size(), layers + 1);
    EXPECT_EQ(LayerOf(audio[0]), LayerOf(audio[1]));
    EXPECT_NE(LayerOf(audio[0]), LayerOf(first));
    for (CAudioFake* a : audio) {
        EXPECT_EQ(a->shared.AudioTrack, 0);
        EXPECT_EQ(a->shared.LoopMode, 1);
        EXPECT_EQ(a->shared.UseAudioStretchMode, 1);
        EXPECT_EQ(a->shared.AudioVolume, -3);
        EXPECT_EQ(a->res0.Get(), source.Get());
    }
    CAudioFake* ofFirst = audio[0]->GetStartTime() == 0 ? audio[0] : audio[1];
    // The effect is the same object as before, now under the new audio object, and the video is
    // left without children.
    EXPECT_EQ(fade->GetParentObject(), ofFirst);
    EXPECT_TRUE(first->GetChildren().GetObjects().empty());
    for (CAudioFake* v : {first, second}) {
        // The videos end up with track -1 and a hidden waveform, so the sound is played by the
        // audio objects and not twice.
        EXPECT_EQ(v->shared.AudioTrack, -1);
        EXPECT_EQ(v->track, -1);
        EXPECT_EQ(v->GetWaveform().Show, 0);
    }
    EXPECT_EQ(Undos(), 1);
    EXPECT_GE(rec.Count(1), 1);
}

} // namespace
} // namespace qc::editortest
