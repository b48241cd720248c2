// Encoder settings of formats, the audio format kinds, and how documents keep, copy and refuse
// formats.
#include "platform/media/core/FormatSettings.h"

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "platform/media/core/Formats.h"
#include "platform/media/core/PropertyBag.h"

namespace media {
namespace {

// A video format of the codec carrying settings of every kind that differ from the defaults.
Ref<Object> VideoWithSettings(std::int32_t codecId) {
    VideoFormatInfo info;
    info.codecId = codecId;
    info.width = 720;
    info.height = 480;
    // About 29.97, with no short exact decimal form, so a file form that rounds the rate would
    // show up when the infos are compared.
    info.frameRate = 30000.0 / 1001;
    info.quality = 62.5;
    auto format = CreateVideoFormat(info);
    // A borrowed pointer for the lambdas below; format keeps the object alive until it is
    // returned.
    auto* object = format.Get();
    // The settings are kept whatever the codec; set them through a codec that answers each.
    auto set = [&](std::int32_t asCodec, auto apply) {
        auto video = Query<IVideoFormat>(object);
        VideoFormatInfo i = video->GetInfo();
        i.codecId = asCodec;
        video->SetInfo(i);
        apply();
        i.codecId = codecId;
        video->SetInfo(i);
    };
    set(kCodecXviD, [&] {
        XviDSettings x;
        x.profileLevel = 243;
        x.twoPass = 1;
        x.bitrate = 1234000;
        x.targetSize2 = 700 * 1024;
        x.quality = 33.25;
        x.useBVops = 0;
        // Sets bit 31 along with bits 0 and 2. The value is above the signed 32-bit maximum, so it
        // also shows that the field survives storage as an unsigned number.
        x.processorFlags = 0x80000005u;
        Query<IXviDSettings>(object)->SetXviD(x);
    });
    set(kCodecH264, [&] { Query<IH264Settings>(object)->SetH264({41, 100, 472000}); });
    set(72, [&] { Query<IRealVideoSettings>(object)->SetRealVideo({4, 2, 3}); });
    return format;
}

TEST(FormatSettingsTest, EachSettingsInterfaceIsAnsweredOnlyForItsCodecs) {
    struct Case {
        std::int32_t codecId;
        bool xvid, h264, realVideo;
    };
    // Codec 13 is MPEG-4 too, yet it must not answer the XviD settings; they belong to 63 alone.
    // Likewise 179 (HEVC) must not answer the H.264 ones.
    const Case cases[] = {
        {63, true, false, false},     {13, false, false, false}, {28, false, true, false},
        {179, false, false, false},   {72, false, false, true},  {6, false, false, true},
        {196608, false, false, true}, {0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codecId);
        VideoFormatInfo info;
        info.codecId = c.codecId;
        auto format = CreateVideoFormat(info);
        EXPECT_EQ(bool(Query<IXviDSettings>(format)), c.xvid);
        EXPECT_EQ(bool(Query<IH264Settings>(format)), c.h264);
        EXPECT_EQ(bool(Query<IRealVideoSettings>(format)), c.realVideo);
        EXPECT_FALSE(Query<IRealAudioSettings>(format));
        EXPECT_FALSE(Query<IAACSettings>(format));
    }
    AudioFormatInfo audio;
    audio.codecId = 0x15017;
    EXPECT_TRUE(Query<IRealAudioSettings>(CreateAudioFormat(audio)));
    EXPECT_FALSE(Query<IAACSettings>(CreateAudioFormat(audio)));
    audio.codecId = 0x15002;
    EXPECT_FALSE(Query<IRealAudioSettings>(CreateAudioFormat(audio)));
    // The same AAC codec id is used with two kinds: only the encoder kind answers, so this
    // interface depends on the kind and not on the codec.
    EXPECT_FALSE(Query<IAACSettings>(CreateAudioFormat(audio, kAudioFormatGeneric)));
    EXPECT_TRUE(Query<IAACSettings>(CreateAudioFormat(audio, kAudioFormatAacEncoder)));

    // Restoring the XviD defaults (code 201) and refusing other codes.
    auto xvid = Query<IXviDSettings>(VideoWithSettings(kCodecXviD));
    // Makes sure the settings differ from the defaults beforehand; otherwise the last check would
    // pass even if the command did nothing.
    ASSERT_NE(xvid->GetXviD(), XviDSettings{});
    EXPECT_EQ(xvid->Command(200), E_INVALIDARG);
    EXPECT_EQ(xvid->Command(kXviDRestoreDefaults), S_OK);
    EXPECT_EQ(xvid->GetXviD(), XviDSettings{});
}

// Reads "AVFormat" of the document's first entry of the name.
Ref<Object> EntryFormat(IPropertyBag& doc, const char* name) {
    Ref<IPropertyBag> entry;
    Value v;
    // The order matters: entry is used only once GetChild has succeeded. A missing entry or value
    // gives an empty reference, which callers have to test.
    if (FAILED(doc.GetChild(name, 0, 0, entry)) || FAILED(entry->Get("AVFormat", 0, v)))
        return {};
    return v.AsObject();
}

// Compares two formats through the interfaces they answer. Settings hidden by the current codec
// are not compared, only those both objects show. A failed ASSERT returns from this helper alone,
// so the calling test carries on with its next step.
void ExpectSameFormat(Object* a, Object* b) {
    auto av = Query<IVideoFormat>(a), bv = Query<IVideoFormat>(b);
    if (av) {
        ASSERT_TRUE(bv);
        EXPECT_EQ(av->GetInfo(), bv->GetInfo());
        auto ax = Query<IXviDSettings>(a), bx = Query<IXviDSettings>(b);
        // Both must answer the interface or neither; this also keeps the comparison below from
        // using an empty bx.
        ASSERT_EQ(bool(ax), bool(bx));
        if (ax) {
            EXPECT_EQ(ax->GetXviD(), bx->GetXviD());
        }
        auto ah = Query<IH264Settings>(a), bh = Query<IH264Settings>(b);
        ASSERT_EQ(bool(ah), bool(bh));
        if (ah) {
            EXPECT_EQ(ah->GetH264(), bh->GetH264());
        }
        auto ar = Query<IRealVideoSettings>(a), br = Query<IRealVideoSettings>(b);
        ASSERT_EQ(bool(ar), bool(br));
        if (ar) {
            EXPECT_EQ(ar->GetRealVideo(), br->GetRealVideo());
        }
        // A video format is finished here; going on would fail the audio assertion below.
        return;
    }
    auto aa = Query<IAudioFormat>(a), ba = Query<IAudioFormat>(b);
    ASSERT_TRUE(aa && ba);
    EXPECT_EQ(aa->GetInfo(), ba->GetInfo());
    // The info does not tell the encoder kinds apart, so the kind needs a check of its own.
    EXPECT_EQ(aa->GetKind(), ba->GetKind());
    auto ar = Query<IRealAudioSettings>(a), br = Query<IRealAudioSettings>(b);
    ASSERT_EQ(bool(ar), bool(br));
    if (ar) {
        EXPECT_EQ(ar->GetRealAudio(), br->GetRealAudio());
    }
    auto ac = Query<IAACSettings>(a), bc = Query<IAACSettings>(b);
    ASSERT_EQ(bool(ac), bool(bc));
    if (ac) {
        EXPECT_EQ(ac->GetStreamFormat(), bc->GetStreamFormat());
    }
}

TEST(FormatSettingsTest, SettingsAndKindsSurviveBothFileFormsAndClones) {
    // One format for each video settings interface. VideoWithSettings fills all three groups, but
    // each codec exposes only its own, so three codecs are needed to compare them all.
    std::vector<Ref<Object>> formats = {VideoWithSettings(kCodecXviD),
                                        VideoWithSettings(kCodecH264), VideoWithSettings(72)};
    AudioFormatInfo real;
    real.codecId = 0x15017;
    real.codecDescription = "8 kbps, 8000 Hz, Mono";
    real.codecTag = 0x161;
    // Zeros in the middle and at the end of the header part must come back too, so the bytes
    // cannot be treated as a terminated string.
    real.waveFormat = {0x61, 0x01, 0x02, 0x00, 0x44, 0xAC, 0, 0, 0,    0,
                       0,    0,    0,    0,    0x10, 0,    2, 0, 0xAB, 0xCD};
    formats.push_back(CreateAudioFormat(real));
    Query<IRealAudioSettings>(formats.back())->SetRealAudio({3, 1, 2});
    AudioFormatInfo aac;
    aac.codecId = 0x15002;
    formats.push_back(CreateAudioFormat(aac, kAudioFormatAacEncoder));
    Query<IAACSettings>(formats.back())->SetStreamFormat(kAacStreamRaw);
    // Carries the AAC codec id with the MP3 encoder kind on purpose: a loader that derived the
    // kind from the codec would get this one wrong.
    formats.push_back(CreateAudioFormat(aac, kAudioFormatMp3Encoder));

    auto doc = CreatePropertyBag();
    // All entries share one name and are added in order, so the index of an entry in the document
    // matches its index in formats. The read loop below relies on this.
    for (const auto& f : formats) {
        Ref<IPropertyBag> entry;
        doc->AddChild("Entry", -1, kChildElement, entry);
        entry->Put("AVFormat", 0, Value(f));
    }
    const auto xml = qc::test::TestRoot() / "settings.xml";
    const auto ex = qc::test::TestRoot() / "settings.vds";
    ASSERT_EQ(doc->SaveToFile(xml), S_OK);
    ASSERT_EQ(doc->SaveToFileEx(ex), S_OK);
    // Fresh documents, so nothing can be left over from the one that was saved.
    auto fromXml = CreatePropertyBag(), fromEx = CreatePropertyBag();
    ASSERT_EQ(fromXml->LoadFromFile(xml), S_OK);
    ASSERT_EQ(fromEx->LoadFromFileEx(ex), S_OK);
    for (std::size_t i = 0; i < formats.size(); ++i) {
        SCOPED_TRACE(i);
        Ref<IPropertyBag> a, b;
        Value va, vb;
        ASSERT_EQ(fromXml->GetChild("Entry", int(i), 0, a), S_OK);
        ASSERT_EQ(fromEx->GetChild("Entry", int(i), 0, b), S_OK);
        ASSERT_EQ(a->Get("AVFormat", 0, va), S_OK);
        ASSERT_EQ(b->Get("AVFormat", 0, vb), S_OK);
        ExpectSameFormat(formats[i].Get(), va.AsObject().Get());
        ExpectSameFormat(formats[i].Get(), vb.AsObject().Get());
        Ref<Object> clone = CloneFormat(formats[i].Get());
        ASSERT_TRUE(clone);
        // A clone must be a separate object; comparing the contents alone would also pass if the
        // same pointer came back.
        EXPECT_NE(clone.Get(), formats[i].Get());
        ExpectSameFormat(formats[i].Get(), clone.Get());
    }
    // The encoder formats keep their class in the stored kind.
    std::string text;
    // Written from the reloaded document rather than from doc, so the kinds found below have been
    // through a load and a save.
    ASSERT_EQ(fromXml->SaveToText(text), S_OK);
    EXPECT_NE(text.find("kind=\"mp3\""), std::string::npos);
    EXPECT_NE(text.find("kind=\"aac\""), std::string::npos);
}

TEST(FormatSettingsTest, ACopiedDocumentOwnsItsFormats) {
    // A copy shared its format objects with the original, so editing a copied profile changed the
    // profile it was copied from.
    auto original = CreatePropertyBag();
    Ref<IPropertyBag> entry;
    original->AddChild("VideoStreamInfo", -1, kChildElement, entry);
    entry->Put("AVFormat", 0, Value(VideoWithSettings(kCodecXviD)));
    auto copy = CreatePropertyBag();
    ASSERT_EQ(copy->CopyFrom(*original), S_OK);

    auto copied = EntryFormat(*copy, "VideoStreamInfo");
    auto source = EntryFormat(*original, "VideoStreamInfo");
    ASSERT_TRUE(copied && source);
    // Two distinct objects are the precondition for the edits below to mean anything.
    EXPECT_NE(copied.Get(), source.Get());
    ExpectSameFormat(source.Get(), copied.Get());
    auto video = Query<IVideoFormat>(copied);
    VideoFormatInfo info = video->GetInfo();
    info.bitrate = 9000000;
    video->SetInfo(info);
    // GetXviD returns the settings by value, so the change reaches the format only through
    // SetXviD.
    XviDSettings x = Query<IXviDSettings>(copied)->GetXviD();
    x.profileLevel = 3;
    Query<IXviDSettings>(copied)->SetXviD(x);
    // The source keeps what VideoWithSettings gave it: a bitrate never set, hence 0, and profile
    // level 243, while the copy now has 9000000 and 3.
    EXPECT_EQ(Query<IVideoFormat>(source)->GetInfo().bitrate, 0);
    EXPECT_EQ(Query<IXviDSettings>(source)->GetXviD().profileLevel, 243);
}

TEST(FormatSettingsTest, FormatsOfUnknownKindsAreKeptAndWrittenBack) {
    // The unknown format holds attributes, a typed value and nested elements, and a known value
    // follows it, so both keeping the content and reading on past it are covered.
    const char* text =
        "<Profile><format n=\"AVFormat\" kind=\"subtitle\" Codec=\"ass\" Depth=\"2\">"
        "<v n=\"Style\" t=\"str\">Default</v><extra a=\"1\"><deep/></extra>"
        "</format><v n=\"After\" t=\"i32\">5</v></Profile>";
    auto doc = CreatePropertyBag();
    ASSERT_EQ(doc->LoadFromText("", text), S_OK);
    // The fallback is 0, so 5 proves that the value after the unknown format was read.
    EXPECT_EQ(doc->GetInt("After", 0, 0), 5);
    std::string saved;
    ASSERT_EQ(doc->SaveToText(saved), S_OK);
    // The parts are searched one by one because attribute order and spacing may change on saving;
    // the tag of the empty element is left open for the same reason.
    for (const char* part : {"kind=\"subtitle\"", "Codec=\"ass\"", "Depth=\"2\"",
                             "<v n=\"Style\" t=\"str\">Default</v>", "<extra a=\"1\">", "<deep"})
        EXPECT_NE(saved.find(part), std::string::npos) << part << "\n" << saved;

    // Saved and read again, through either form, it reads the same; a copy keeps it too.
    auto again = CreatePropertyBag();
    ASSERT_EQ(again->LoadFromText("", saved), S_OK);
    std::string twice;
    ASSERT_EQ(again->SaveToText(twice), S_OK);
    // From here on the comparison is exact: the first saved text is the reference, and each
    // further trip must reproduce it.
    EXPECT_EQ(twice, saved);
    const auto ex = qc::test::TestRoot() / "unknown.vds";
    ASSERT_EQ(doc->SaveToFileEx(ex), S_OK);
    auto fromEx = CreatePropertyBag();
    ASSERT_EQ(fromEx->LoadFromFileEx(ex), S_OK);
    // twice is reused without being cleared, so equality also needs SaveToText to replace the old
    // content of the string.
    ASSERT_EQ(fromEx->SaveToText(twice), S_OK);
    EXPECT_EQ(twice, saved);
    auto copy = CreatePropertyBag();
    ASSERT_EQ(copy->CopyFrom(*doc), S_OK);
    ASSERT_EQ(copy->SaveToText(twice), S_OK);
    EXPECT_EQ(twice, saved);
}

TEST(FormatSettingsTest, ValuesOutsideTheirFieldsFailTheWholeLoad) {
    auto doc = CreatePropertyBag();
    // A marker for the state before loading. No load in this test may succeed, so one value serves
    // both loops; it would read as the fallback 0 if a failed load had emptied the document.
    doc->PutInt("Keep", 0, 1);
    const char* bad[] = {
        "FrameRate=\"nan\"", "FrameRate=\"inf\"",        "FrameRate=\"-25\"", "Width=\"-320\"",
        "Height=\"-1\"",     "Bitrate=\"-600000\"",      "Quality=\"101\"",   "AspectX=\"-16\"",
        "Width=\"100000\"",  "XviDProfileLevel=\"300\"", "H264Level=\"-13\"", "TargetSize=\"-1\"",
    };
    // Each text has a single bad attribute, in a format nested inside a bag, so the error has to
    // travel up from the inner level to fail the load. The codec is 28 throughout, which means
    // that XviDProfileLevel is checked even where the XviD interface is not answered.
    for (const char* field : bad) {
        const std::string text = std::string("<R><bag n=\"VideoStreamInfo\"><format n=\"AVFormat\" "
                                             "kind=\"video\" CodecId=\"28\" ") +
                                 field + "/></bag></R>";
        // Failure codes have the top bit set and are negative as a Result; which code comes back
        // is left open.
        EXPECT_LT(doc->LoadFromText("", text), 0) << field;
        EXPECT_EQ(doc->GetInt("Keep", 0, 0), 1) << field;
    }
    // ABC has an odd number of hex digits and ZZ has none, so neither can be turned into whole
    // bytes.
    const char* badAudio[] = {"SampleRate=\"-44100\"", "Channels=\"65\"", "Bitrate=\"-1\"",
                              "WaveFormat=\"ABC\"", "WaveFormat=\"ZZ\""};
    for (const char* field : badAudio) {
        // Here the format sits directly under the root, unlike the video cases, so a refusal at
        // the top level is covered as well.
        const std::string text =
            std::string("<R><format n=\"AVFormat\" kind=\"aac\" ") + field + "/></R>";
        EXPECT_LT(doc->LoadFromText("", text), 0) << field;
        EXPECT_EQ(doc->GetInt("Keep", 0, 0), 1) << field;
    }
}

} // namespace
} // namespace media
