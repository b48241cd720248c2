/*
 * Exercises a list of profile documents through its interface: saving and loading it, editing it
 * by index, loading bad files, and a save that cannot be written. The helpers build profiles as
 * property bags whose stream entries hold video and audio format objects, and turn a bag into text
 * so that two can be compared. Each test makes its own list, fills it with AppendProfile or Load,
 * and judges the outcome by GetCount and GetProfile or by the bytes of the saved file.
 */
#include "platform/media/profiles/ProfileSystem.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "OddFiles.h"
#include "TestEnvironment.h"
#include "Unprivileged.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/FileUtil.h"
#include "platform/media/core/Formats.h"

namespace media {
namespace {

// EXPECT is used because ASSERT can only return from a void function; after a failed creation the
// caller still gets the reference as it stands.
Ref<IProfileSystem> NewSystem() {
    Ref<IProfileSystem> system;
    EXPECT_EQ(create(CLSID_ProfileSystem, system), S_OK);
    return system;
}

// A stream is a child element whose AVFormat value holds the format object itself. The function is
// void so that ASSERT works in it, but a failed ASSERT leaves only this helper, not the test that
// called it.
void AddStream(IPropertyBag& profile, const char* name, Ref<Object> format) {
    Ref<IPropertyBag> entry;
    ASSERT_EQ(profile.AddChild(name, -1, kChildElement, entry), S_OK);
    ASSERT_EQ(entry->Put("AVFormat", 0, Value(format)), S_OK);
}

// A profile whose formats set every field and carry the settings of their codec: XviD, H.264 or
// RealVideo on the video side, RealAudio or AAC on the audio side.
Ref<IPropertyBag> MakeProfile(int n) {
    // n also indexes kVideoCodecs below, so it must be 0, 1 or 2.
    auto profile = CreatePropertyBag();
    profile->PutInt("ContainerType", 0, 100 + n);
    profile->PutString("ProfileGroup", 0, "Group " + std::to_string(n));
    // The angle brackets, ampersand and quotes have to be escaped in XML; n = 1 gives Name <1> &
    // "x".
    profile->PutString("ProfileName", 0, "Name <" + std::to_string(n) + "> & \"x\"");
    profile->PutString("ProfileDescription", 0, "Description " + std::to_string(n));
    // Present but empty, so the document also carries a value without any text.
    profile->PutString("ProfileComment", 0, "");

    static const std::int32_t kVideoCodecs[] = {63, 28, 72};
    VideoFormatInfo v;
    v.flags = 0x10000000u;
    v.fccHandler = 0x58564944;
    v.codecId = kVideoCodecs[n];
    v.codecName = "codec " + std::to_string(n);
    // Differs by profile (600000, 600001, 600002), so a loaded list in the wrong order is noticed.
    v.bitrate = 600000 + n;
    v.width = 320;
    v.height = 240;
    v.displayWidth = 360;
    v.displayHeight = 240;
    v.pixelFormat = 37;
    v.frameRate = 24000.0 / 1001;
    v.aspectX = 16;
    v.aspectY = 9;
    v.hasTransparency = true;
    v.encoderMode = 3;
    v.targetSizeKiB = 700;
    v.quality = 87.5;
    auto video = CreateVideoFormat(v, ColorInfo{1, 1, 1, 1, 1});
    // Query gives an empty reference when the format does not have the interface, so each settings
    // block runs only for the codec it belongs to and the calls need no switch on n.
    if (auto x = Query<IXviDSettings>(video)) {
        XviDSettings s;
        s.profileLevel = 3;
        s.quality = 12.5;
        s.cartoonMode = -1;
        x->SetXviD(s);
    }
    if (auto h = Query<IH264Settings>(video))
        h->SetH264({13, 0, 472000});
    if (auto r = Query<IRealVideoSettings>(video))
        r->SetRealVideo({2, 0, 1});
    // The preset goes into the property bag the format hands out, not into VideoFormatInfo, so the
    // round trip covers that bag as well.
    Query<IAVFormat>(video)->GetProperties()->PutString(kPresetProperty, 0, "fast");
    AddStream(*profile, "VideoStreamInfo", video);

    AudioFormatInfo a;
    a.codecId = n == 2 ? 0x15017 : 0x15002;
    a.codecName = "audio " + std::to_string(n);
    a.codecDescription = "128 kbps, 44100 Hz, Stereo";
    a.channels = 2;
    a.channelMask = 3;
    a.sampleRate = 44100;
    a.bitrate = 128000;
    a.bitsPerSample = 24;
    a.codecTag = 0x161;
    // The content depends on n; the load test rebuilds the same bytes to tell the three audio
    // formats apart.
    a.waveFormat = Bytes(28, std::uint8_t(n));
    // Only profile 1 is created as an AAC encoder format; the two queries below then fill in
    // whichever settings the created format offers.
    auto audio = CreateAudioFormat(a, n == 1 ? kAudioFormatAacEncoder : kAudioFormatGeneric);
    if (auto r = Query<IRealAudioSettings>(audio))
        r->SetRealAudio({1, 1, 0});
    if (auto aac = Query<IAACSettings>(audio))
        aac->SetStreamFormat(kAacStreamRaw);
    AddStream(*profile, "AudioStreamInfo", audio);
    return profile;
}

// A failed write is reported here, and the comparison that asked for the text still runs with
// whatever was written.
std::string Text(IPropertyBag& doc) {
    std::string text;
    EXPECT_EQ(doc.SaveToText(text), S_OK);
    return text;
}

// Loading goes into a second list object, so nothing the first one holds in memory can hide a
// value that the file lacks. The originals stay referenced in `profiles` for the comparison.
TEST(ProfileSystemTest, SavedListLoadsBackAsTheSameDocumentsInOrder) {
    auto system = NewSystem();
    std::vector<Ref<IPropertyBag>> profiles;
    for (int n = 0; n < 3; ++n) {
        profiles.push_back(MakeProfile(n));
        ASSERT_EQ(system->AppendProfile(profiles.back().Get()), S_OK);
    }
    const auto path = qc::test::TestRoot() / "PC_MP4Profile.prop";
    ASSERT_EQ(system->Save(path), S_OK);

    auto loaded = NewSystem();
    ASSERT_EQ(loaded->Load(path), S_OK);
    ASSERT_EQ(loaded->GetCount(), 3);
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        Ref<IPropertyBag> back;
        ASSERT_EQ(loaded->GetProfile(n, back), S_OK);
        // Every value, format field and settings value is written: equal texts, equal documents.
        EXPECT_EQ(Text(*back), Text(*profiles[std::size_t(n)]));
        // The two defaults differ on purpose: a name missing from both documents gives "" against
        // "?" and fails instead of passing as equal.
        EXPECT_EQ(back->GetString("ProfileName", 0, ""),
                  profiles[std::size_t(n)]->GetString("ProfileName", 0, "?"));
        Ref<IPropertyBag> entry;
        Value v;
        ASSERT_EQ(back->GetChild("VideoStreamInfo", 0, 0, entry), S_OK);
        ASSERT_EQ(entry->Get("AVFormat", 0, v), S_OK);
        EXPECT_EQ(Query<IVideoFormat>(v.AsObject())->GetInfo().bitrate, 600000 + n);
        // Only profile 1 has the H.264 codec, so a format rebuilt as the wrong kind shows up here
        // even if its plain fields match.
        EXPECT_EQ(bool(Query<IH264Settings>(v.AsObject())), n == 1);
        ASSERT_EQ(back->GetChild("AudioStreamInfo", 0, 0, entry), S_OK);
        ASSERT_EQ(entry->Get("AVFormat", 0, v), S_OK);
        EXPECT_EQ(Query<IAudioFormat>(v.AsObject())->GetInfo().waveFormat,
                  Bytes(28, std::uint8_t(n)));
    }
    // A profile from the list is the list's: an edit shows in the next save.
    Ref<IPropertyBag> first;
    ASSERT_EQ(loaded->GetProfile(0, first), S_OK);
    first->PutString("ProfileName", 0, "Edited");
    Ref<IPropertyBag> again;
    // Fetched anew instead of read through `first`, so the edit must have reached the document
    // that the list itself hands out.
    ASSERT_EQ(loaded->GetProfile(0, again), S_OK);
    EXPECT_EQ(again->GetString("ProfileName", 0, ""), "Edited");
}

// Each row builds a list with one profile per letter, runs one operation with the new profile "x"
// at hand, and joins the names that remain into a string to compare with the expected one.
TEST(ProfileSystemTest, InsertDeleteMoveAndReplaceKeepTheListInOrder) {
    enum class Op { Insert, Delete, Move, Set, Append };
    struct Case {
        const char* list;
        Op op;
        // a is the index for Insert, Delete and Set. For Move, a is the destination and b the
        // source: {2, 0} on "ABC" takes A from index 0 and puts it at index 2, giving "BCA", while
        // {0, 2} brings C to the front, giving "CAB". Append uses neither.
        int a, b;
        // For a refused call this equals `list`: an operation that answers an error must leave the
        // order untouched.
        const char* expected;
        Result result;
    };
    // clang-format off
    const Case cases[] = {
        {"ABC", Op::Insert, 0, 0, "xABC", S_OK},
        {"ABC", Op::Insert, 3, 0, "ABCx", S_OK},   // index == count appends
        {"ABC", Op::Insert, 4, 0, "ABC", E_INVALIDARG},
        {"ABC", Op::Insert, -1, 0, "ABC", E_INVALIDARG},
        {"", Op::Insert, 0, 0, "x", S_OK},
        {"ABC", Op::Delete, 1, 0, "AC", S_OK},
        {"ABC", Op::Delete, 3, 0, "ABC", E_INVALIDARG},
        {"", Op::Delete, 0, 0, "", E_INVALIDARG},
        {"ABC", Op::Move, 0, 1, "BAC", S_OK},     // up
        {"ABC", Op::Move, 2, 1, "ACB", S_OK},     // down
        {"ABC", Op::Move, 2, 0, "BCA", S_OK},
        {"ABC", Op::Move, 0, 2, "CAB", S_OK},
        {"ABC", Op::Move, 1, 1, "ABC", S_OK},
        {"ABC", Op::Move, 3, 0, "ABC", E_INVALIDARG},
        {"ABC", Op::Move, 0, -1, "ABC", E_INVALIDARG},
        {"ABC", Op::Set, 2, 0, "ABx", S_OK},
        {"ABC", Op::Set, 3, 0, "ABC", E_INVALIDARG},
        {"AB", Op::Append, 0, 0, "ABx", S_OK},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " op " + std::to_string(int(c.op)) + " " +
                     std::to_string(c.a) + "," + std::to_string(c.b));
        auto system = NewSystem();
        for (const char* p = c.list; *p; ++p) {
            auto doc = CreatePropertyBag();
            doc->PutString("ProfileName", 0, std::string(1, *p));
            ASSERT_EQ(system->AppendProfile(doc.Get()), S_OK);
        }
        auto x = CreatePropertyBag();
        x->PutString("ProfileName", 0, "x");
        // No row expects E_FAIL, so an operation without a branch in the switch would fail its
        // case.
        Result r = E_FAIL;
        switch (c.op) {
        case Op::Insert:
            r = system->InsertProfile(c.a, x.Get());
            break;
        case Op::Delete:
            r = system->DeleteProfile(c.a);
            break;
        case Op::Move:
            r = system->MoveProfile(c.a, c.b);
            break;
        case Op::Set:
            r = system->SetProfile(c.a, x.Get());
            break;
        case Op::Append:
            r = system->AppendProfile(x.Get());
            break;
        }
        EXPECT_EQ(r, c.result);
        std::string names;
        for (int i = 0; i < system->GetCount(); ++i) {
            Ref<IPropertyBag> doc;
            ASSERT_EQ(system->GetProfile(i, doc), S_OK);
            // A profile without a name adds "?", which no expected string contains.
            names += doc->GetString("ProfileName", 0, "?");
        }
        EXPECT_EQ(names, c.expected);
    }
    // Index 0 is already past the end of an empty list. The final count shows that the refused
    // null documents were not stored as empty places.
    auto system = NewSystem();
    Ref<IPropertyBag> none;
    EXPECT_EQ(system->GetProfile(0, none), E_INVALIDARG);
    EXPECT_EQ(system->AppendProfile(nullptr), E_INVALIDARG);
    EXPECT_EQ(system->InsertProfile(0, nullptr), E_INVALIDARG);
    EXPECT_EQ(system->GetCount(), 0);
}

// Every bad file is loaded over a list that already holds three profiles, to show that a failed
// Load drops the old content instead of keeping it or mixing it with part of the new.
TEST(ProfileSystemTest, BadListFilesLeaveTheListEmptyAndSayWhy) {
    const auto folder = qc::test::TestRoot();
    // Returns the path it wrote, so a row of the table can create its file in place.
    auto write = [&](const std::string& name, const std::string& text) {
        qc::test::WriteFileBytes(folder / name, text);
        return folder / name;
    };
    auto good = NewSystem();
    for (int n = 0; n < 3; ++n)
        ASSERT_EQ(good->AppendProfile(MakeProfile(n).Get()), S_OK);
    const auto goodPath = folder / "good.prop";
    ASSERT_EQ(good->Save(goodPath), S_OK);
    const std::string goodText = qc::test::ReadFileBytes(goodPath);

    // Opens 300 bags inside the profile and closes them all again: the text is well-formed XML,
    // and only its depth can be the reason for refusing it.
    std::string deep = "<ProfileList><bag n=\"Profile\">";
    for (int i = 0; i < 300; ++i)
        deep += "<bag n=\"x\">";
    for (int i = 0; i < 300; ++i)
        deep += "</bag>";
    deep += "</bag></ProfileList>";
    std::string damaged = goodText;
    // Puts a minus sign in front of the first Width value, as 320 would become -320. The XML stays
    // well-formed, so the refusal has to come from reading the format. Were the attribute not
    // found, replace would throw and end the test.
    damaged.replace(damaged.find("Width=\""), 7, "Width=\"-");

    struct Case {
        const char* what;
        std::filesystem::path path;
        Result result;
    };
    std::vector<Case> cases = {
        {"missing", folder / "none.prop", STG_E_FILENOTFOUND},
        {"not xml", write("text.prop", "profiles: 3\n"), E_INVALIDARG},
        {"truncated", write("cut.prop", goodText.substr(0, goodText.size() / 2)), E_INVALIDARG},
        {"empty", write("empty.prop", ""), E_INVALIDARG},
        {"other root", write("root.prop", "<Properties><bag n=\"Profile\"/></Properties>"),
         E_INVALIDARG},
        {"profile not a document",
         write("value.prop", "<ProfileList><v n=\"Profile\" t=\"i32\">1</v></ProfileList>"),
         E_INVALIDARG},
        {"nested too deep", write("deep.prop", deep), E_INVALIDARG},
        {"negative size", write("damaged.prop", damaged), E_INVALIDARG},
    };
    for (const auto& odd : qc::test::MakeOddFiles(kMaxDocumentFileBytes + 1, ".prop"))
        cases.push_back({odd.label.c_str(), odd.path,
                         odd.label == "past-cap" ? E_OUTOFMEMORY : STG_E_ACCESSDENIED});
    auto system = NewSystem();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Loaded again for each case, since the case before has left the list empty.
        ASSERT_EQ(system->Load(goodPath), S_OK);
        ASSERT_EQ(system->GetCount(), 3);
        EXPECT_EQ(system->Load(c.path), c.result);
        EXPECT_EQ(system->GetCount(), 0);
    }
}

// Takes away the right to write in the folder, tries to save a longer list over an existing file,
// and then compares both the bytes of that file and the content of the folder.
TEST(ProfileSystemTest, AFailedSaveLeavesThePreviousFileAsItWas) {
    const auto folder = qc::test::TestRoot() / "Profiles";
    std::filesystem::create_directories(folder);
    const auto path = folder / "PC_AVIProfile.prop";
    auto system = NewSystem();
    ASSERT_EQ(system->AppendProfile(MakeProfile(0).Get()), S_OK);
    ASSERT_EQ(system->Save(path), S_OK);
    const std::string before = qc::test::ReadFileBytes(path);

    // The second profile makes the list differ from the saved file, so a save that went through
    // would change the bytes.
    ASSERT_EQ(system->AppendProfile(MakeProfile(1).Get()), S_OK);
    // Mode 0555 forbids creating, renaming or removing entries in the folder; the file already in
    // it keeps its own mode.
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    // Permission bits do not hold back the superuser, so the save runs unprivileged; the callback
    // answers 1 for a failed save.
    const int saved = qc::test::RunUnprivileged([&] { return FAILED(system->Save(path)) ? 1 : 0; });
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(qc::test::ReadFileBytes(path), before);
    // A temporary file left behind by the failed save would appear here as a second entry.
    for (auto& e : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(e.path(), path);
}

} // namespace
} // namespace media
