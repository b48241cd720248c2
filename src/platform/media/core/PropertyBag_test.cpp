/*
 * Tests a property bag, a tree of named, indexed, typed values and child documents, through its
 * public interface and the files it writes. One helper builds a sample document and another checks
 * it, so a round trip is build, save, load into a fresh bag, check. A third helper flattens a bag
 * into one line of text, which lets edits, copies and reloads be compared as strings. The
 * remaining tests cover index rules, batches, sharing, copying and refused input. Files go to the
 * folder TestRoot() gives, under names that differ from test to test.
 */
#include "platform/media/core/PropertyBag.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "platform/media/core/Formats.h"

namespace media {
namespace {

// A document with every value kind, repeated names and nested children.
Ref<IPropertyBag> MakeSample() {
    // The results of these Puts are not checked here; a value that was refused shows up as missing
    // in ExpectSample, so the two helpers have to be changed together.
    auto bag = CreatePropertyBag();
    bag->SetRootName("Settings");
    bag->PutInt("Operation", 0, 1);
    bag->PutInt16("Flag", 0, -1);
    // 0xFFFFFFF0 is 4294967280, above the signed 32-bit maximum of 2147483647; a form that kept it
    // as signed would bring back -16.
    bag->PutUInt("Mask", 0, 0xFFFFFFF0u);
    bag->PutInt64("Big", 0, -(std::int64_t(1) << 50));
    // This value spans 62 significant bits with the top bit set, so neither a double (53 bits) nor
    // a signed 64-bit number can hold it unchanged.
    bag->PutUInt64("DecodeColorSpace", 0, 0xFFFFFFFF8000001Cull);
    bag->PutDouble("Rate", 0, 29.97002997002997);
    bag->PutBool("On", 0, true);
    bag->PutString("FileName", 0, "/tmp/a <b> & \"c\"/Clip é.mp4");
    // White space at the ends counts as data. XML readers turn a raw CR LF into LF, so the
    // carriage return survives only if the text form escapes it.
    bag->PutString("Spaces", 0, "  \t two\nlines\r\n ");
    bag->PutString("Empty", 0, "");
    bag->PutBytes("Blob", 0, Bytes{0, 1, 2, 0xFF, 0xFE});
    // Index -1 appends whatever the count is, so the three Items end up at 0, 1 and 2.
    bag->PutString("Item", -1, "first");
    bag->PutString("Item", -1, "second");
    Ref<IPropertyBag> child;
    // AddChild attaches the new document first and hands it back through the last argument, so
    // whatever is put into child afterwards becomes part of bag.
    bag->AddChild("ImagesSettings", 0, kChildElementList, child);
    Ref<IPropertyBag> frame;
    child->AddChild("Frame0", -1, kChildElement, frame);
    frame->PutString("FileName", 0, "f0.png");
    child->PutInt("FramesCount", 0, 1);
    bag->PutString("Item", -1, "third"); // a repeated name after a child keeps its index order
    return bag;
}

// An ASSERT that fails in here ends only this helper, not the test that called it; the test is
// marked failed but goes on with its next statement.
void ExpectSample(IPropertyBag& bag) {
    EXPECT_EQ(bag.GetRootName(), "Settings");
    Value v;
    ASSERT_EQ(bag.Get("Operation", 0, v), S_OK);
    // The type is checked on the stored Value because the typed getters convert, so a number that
    // came back as text could still pass GetInt.
    EXPECT_EQ(v.Type(), ValueType::Int32);
    ASSERT_EQ(bag.Get("Flag", 0, v), S_OK);
    EXPECT_EQ(v, Value(std::int16_t(-1)));
    EXPECT_EQ(bag.GetUInt("Mask", 0, 0), 0xFFFFFFF0u);
    EXPECT_EQ(bag.GetInt64("Big", 0, 0), -(std::int64_t(1) << 50));
    ASSERT_EQ(bag.Get("DecodeColorSpace", 0, v), S_OK);
    EXPECT_EQ(v, Value(std::uint64_t(0xFFFFFFFF8000001Cull)));
    // The comparison is exact: the text form has to write enough digits to give back the very same
    // double.
    EXPECT_EQ(bag.GetDouble("Rate", 0, 0), 29.97002997002997);
    ASSERT_EQ(bag.Get("On", 0, v), S_OK);
    EXPECT_EQ(v, Value(true));
    EXPECT_EQ(bag.GetString("FileName", 0, ""), "/tmp/a <b> & \"c\"/Clip é.mp4");
    EXPECT_EQ(bag.GetString("Spaces", 0, ""), "  \t two\nlines\r\n ");
    EXPECT_TRUE(bag.Exists("Empty"));
    // The default differs from the stored text, so an entry that is present but empty cannot be
    // mistaken for a missing one.
    EXPECT_EQ(bag.GetString("Empty", 0, "x"), "");
    Bytes b;
    ASSERT_EQ(bag.ReadBytes("Blob", 0, b), S_OK);
    EXPECT_EQ(b, (Bytes{0, 1, 2, 0xFF, 0xFE}));
    ASSERT_EQ(bag.GetCount("Item"), 3);
    EXPECT_EQ(bag.GetString("Item", 2, ""), "third");
    Ref<IPropertyBag> child, frame;
    ASSERT_EQ(bag.GetChild("ImagesSettings", 0, 1, child), S_OK);
    EXPECT_EQ(child->GetInt("FramesCount", 0, 0), 1);
    ASSERT_EQ(child->GetChild("Frame0", 0, 1, frame), S_OK);
    EXPECT_EQ(frame->GetString("FileName", 0, ""), "f0.png");
}

// Each form is loaded into a fresh bag, so nothing ExpectSample finds can be left over from the
// one that was saved.
TEST(PropertyBagTest, NamesTypesIndexesAndChildrenSurviveBothFileForms) {
    auto bag = MakeSample();
    auto xmlPath = qc::test::TestRoot() / "doc.xml";
    auto exPath = qc::test::TestRoot() / "doc.vds";
    ASSERT_EQ(bag->SaveToFile(xmlPath), S_OK);
    ASSERT_EQ(bag->SaveToFileEx(exPath), S_OK);

    auto fromXml = CreatePropertyBag();
    ASSERT_EQ(fromXml->LoadFromFile(xmlPath), S_OK);
    ExpectSample(*fromXml);
    auto fromEx = CreatePropertyBag();
    ASSERT_EQ(fromEx->LoadFromFileEx(exPath), S_OK);
    ExpectSample(*fromEx);

    // A text load with a root name takes that name.
    std::string text;
    ASSERT_EQ(bag->SaveToText(text), S_OK);
    auto fromText = CreatePropertyBag();
    ASSERT_EQ(fromText->LoadFromText("Other", text), S_OK);
    EXPECT_EQ(fromText->GetRootName(), "Other");
}

// The binary form once dropped video and audio format objects: a profile read back from it is
// the same document as the one read back from the text form.
TEST(PropertyBagTest, BinaryFormKeepsFormatObjectsLikeTheTextForm) {
    VideoFormatInfo video;
    video.codecId = 28;
    video.codecName = "H.264";
    video.width = 1280;
    video.height = 720;
    video.frameRate = 30000.0 / 1001;
    video.pixelFormat = 0x8000001C;
    AudioFormatInfo audio;
    audio.codecId = 0x15004;
    audio.channels = 2;
    audio.sampleRate = 44100;
    auto doc = MakeSample();
    Ref<IPropertyBag> entry;
    doc->AddChild("VideoStreamInfo", -1, kChildElement, entry);
    auto videoObject = CreateVideoFormat(video, ColorInfo{1, 1, 1, 2, 1});
    // This property is set on the format object's own bag, not on the entry, so it comes back only
    // if a form saves the object's properties along with its fields.
    Query<IAVFormat>(videoObject)->GetProperties()->PutString("CodecTag", 0, "avc1");
    entry->Put("AVFormat", 0, Value(videoObject));
    // Stands behind the format object in the same document: a binary reader that took too few or
    // too many bytes for the object would lose its place before this value.
    entry->PutInt("After", 0, 7);
    // entry is pointed at a second child here; the video child stays alive because doc holds it.
    doc->AddChild("AudioStreamInfo", -1, kChildElement, entry);
    entry->Put("AVFormat", 0, Value(CreateAudioFormat(audio)));

    const auto xmlPath = qc::test::TestRoot() / "profile.xml";
    const auto exPath = qc::test::TestRoot() / "profile.vds";
    ASSERT_EQ(doc->SaveToFile(xmlPath), S_OK);
    ASSERT_EQ(doc->SaveToFileEx(exPath), S_OK);
    auto fromXml = CreatePropertyBag();
    auto fromEx = CreatePropertyBag();
    ASSERT_EQ(fromXml->LoadFromFile(xmlPath), S_OK);
    ASSERT_EQ(fromEx->LoadFromFileEx(exPath), S_OK);
    std::string original, viaXml, viaEx;
    // Text is the common measure: the original and both reloaded bags are saved as text and
    // compared whole, so a lost entry, a changed type or a different order shows up as a
    // difference.
    ASSERT_EQ(doc->SaveToText(original), S_OK);
    ASSERT_EQ(fromXml->SaveToText(viaXml), S_OK);
    ASSERT_EQ(fromEx->SaveToText(viaEx), S_OK);
    EXPECT_EQ(viaXml, original);
    EXPECT_EQ(viaEx, viaXml);
    ASSERT_NE(viaEx.find("<format n=\"AVFormat\" kind=\"audio\""), std::string::npos) << viaEx;

    Value v;
    ASSERT_EQ(fromEx->GetChild("VideoStreamInfo", 0, 0, entry), S_OK);
    ASSERT_EQ(entry->Get("AVFormat", 0, v), S_OK);
    ASSERT_TRUE(Query<IVideoFormat>(v.AsObject()));
    // The frame rate is 30000/1001, which has no finite decimal or binary form, so equality also
    // needs the stored double to come back bit for bit.
    EXPECT_EQ(Query<IVideoFormat>(v.AsObject())->GetInfo(), video);
    EXPECT_EQ(Query<IAVFormat>(v.AsObject())->GetProperties()->GetString("CodecTag", 0, ""),
              "avc1");
    EXPECT_EQ(entry->GetInt("After", 0, 0), 7);

    // A format entry whose kind is unknown is kept as it was; one whose fields run past the end
    // fails the load.
    std::string bytes = qc::test::ReadFileBytes(exPath);
    // The search is case sensitive, so it passes over the name AudioStreamInfo and stops at the
    // lower-case kind of the audio format object.
    const std::size_t kind = bytes.find("audio");
    ASSERT_NE(kind, std::string::npos);
    std::string unknown = bytes;
    // The new word has five letters like the old one, so every length stored in the file still
    // fits and only the kind is different.
    unknown.replace(kind, 5, "sound");
    qc::test::WriteFileBytes(exPath, unknown);
    ASSERT_EQ(fromEx->LoadFromFileEx(exPath), S_OK);
    ASSERT_EQ(fromEx->SaveToText(viaEx), S_OK);
    EXPECT_NE(viaEx.find("<format n=\"AVFormat\" kind=\"sound\""), std::string::npos) << viaEx;
    // Cut from the unaltered bytes: the five letters of the kind and four bytes after them remain,
    // so the file ends inside the audio object's fields.
    std::string cut = bytes.substr(0, kind + 9);
    qc::test::WriteFileBytes(exPath, cut);
    EXPECT_LT(fromEx->LoadFromFileEx(exPath), 0);
}

// Walks one name through the index rules: an index below the count replaces, one equal to it
// appends, a larger one is refused, and -1 in Remove takes every entry of the name.
TEST(PropertyBagTest, IndexesDefaultsAndReadsWithoutDefault) {
    auto bag = CreatePropertyBag();
    EXPECT_EQ(bag->PutInt("A", 1, 5), E_INVALIDARG); // past the end
    EXPECT_EQ(bag->PutInt("A", 0, 5), S_OK);
    EXPECT_EQ(bag->PutInt("A", 1, 6), S_OK); // index == count appends
    EXPECT_EQ(bag->PutInt("A", 0, 7), S_OK); // replaces
    EXPECT_EQ(bag->GetCount("A"), 2);
    EXPECT_EQ(bag->GetInt("A", 0, 0), 7);
    EXPECT_EQ(bag->GetInt("Missing", 0, 42), 42);
    EXPECT_EQ(bag->GetInt("A", 5, 42), 42);
    // ReadInt has no default to fall back on, so it reports the failure and must leave the
    // caller's variable as it was.
    std::int32_t v = 99;
    EXPECT_EQ(bag->ReadInt("Missing", 0, v), E_FAIL);
    EXPECT_EQ(v, 99);
    EXPECT_EQ(bag->PutString("Text", 0, "12"), S_OK);
    EXPECT_EQ(bag->GetInt("Text", 0, 0), 12);   // numeric text converts
    EXPECT_EQ(bag->GetString("A", 1, ""), "6"); // numbers read as text
    bag->PutString("NotNumber", 0, "abc");
    // The entry exists but does not convert, and the getter answers with the default just as it
    // does for a missing name.
    EXPECT_EQ(bag->GetInt("NotNumber", 0, -3), -3);
    EXPECT_EQ(bag->Remove("A", 0), S_OK);
    // Removing index 0 moves the later entries down by one, so the 6 that was at index 1 is now
    // read at 0.
    EXPECT_EQ(bag->GetInt("A", 0, 0), 6);
    EXPECT_EQ(bag->Remove("A", -1), S_OK);
    EXPECT_FALSE(bag->Exists("A"));
    EXPECT_EQ(bag->PutInt("", 0, 1), E_INVALIDARG);
    Ref<IPropertyBag> none;
    EXPECT_EQ(bag->GetChild("Text", 0, 1, none), E_FAIL); // a value, not a document
    EXPECT_FALSE(none);
}

// Every entry in order: "name[index]=value" for values, "name[index]{...}" for documents.
std::string Listing(IPropertyBag& bag) {
    std::string out;
    // GetNames gives each name once, by first appearance, so the listing is grouped by name. How
    // entries of different names are interleaved does not show; the saved text has to be compared
    // for that.
    for (const std::string& name : bag.GetNames()) {
        for (int i = 0; i < bag.GetCount(name); ++i) {
            out += name + "[" + std::to_string(i) + "]";
            Ref<IPropertyBag> child;
            // GetChild fails on a plain value, which is how the two kinds of entry are told apart;
            // a document is then listed by recursion.
            if (SUCCEEDED(bag.GetChild(name, i, 0, child)))
                out += "{" + Listing(*child) + "}";
            else
                out += "=" + bag.GetString(name, i, "?");
            out += " ";
        }
    }
    return out;
}

// Edits a bag whose repeated names are scattered, then checks both views of it: indexes per name
// through Listing, and the order across names through the saved text.
TEST(PropertyBagTest, RepeatedNamesKeepTheirOrderThroughReadsEditsAndSaves) {
    // Names repeated apart from each other, a document among them and a repeated name inside it.
    const char* text = "<Doc>"
                       "<v n=\"P\">p0</v><v n=\"Q\">q0</v><v n=\"P\">p1</v>"
                       "<bag n=\"P\"><v n=\"R\">r0</v><v n=\"S\">s0</v><v n=\"R\">r1</v></bag>"
                       "<v n=\"Q\">q1</v><v n=\"P\">p3</v><v n=\"T\">t0</v>"
                       "</Doc>";
    auto bag = CreatePropertyBag();
    // An empty root name keeps the one in the text, which is why the save below still begins with
    // Doc.
    ASSERT_EQ(bag->LoadFromText("", text), S_OK);
    EXPECT_EQ(Listing(*bag), "P[0]=p0 P[1]=p1 P[2]{R[0]=r0 R[1]=r1 S[0]=s0 } P[3]=p3 "
                             "Q[0]=q0 Q[1]=q1 T[0]=t0 ");
    EXPECT_EQ(bag->GetNames(), (std::vector<std::string>{"P", "Q", "T"}));

    // Replace, remove one and all of a name, then append: each read sees the entries as they are.
    ASSERT_EQ(bag->PutString("P", 1, "p1b"), S_OK);
    // P now holds p1b, the document and p3 at 0, 1 and 2, so index 3 no longer exists.
    ASSERT_EQ(bag->Remove("P", 0), S_OK);
    EXPECT_EQ(bag->GetString("P", 0, ""), "p1b");
    EXPECT_EQ(bag->GetString("P", 2, ""), "p3");
    EXPECT_FALSE(bag->Exists("P", 3));
    ASSERT_EQ(bag->Remove("Q", -1), S_OK);
    EXPECT_EQ(bag->GetCount("Q"), 0);
    // Q lost its place when its last entry went, so the new one goes to the end and Q is listed
    // after T.
    ASSERT_EQ(bag->PutString("Q", -1, "q2"), S_OK);
    ASSERT_EQ(bag->PutString("P", 3, "p4"), S_OK); // index == count appends
    // P has four entries by now, so 4 would append and 5 leaves a gap.
    EXPECT_EQ(bag->PutString("P", 5, "x"), E_INVALIDARG);
    Ref<IPropertyBag> inner;
    ASSERT_EQ(bag->GetChild("P", 1, 0, inner), S_OK);
    // inner is the attached document and not a copy, so this append must show up in the listing
    // and the save of bag.
    ASSERT_EQ(inner->PutString("R", -1, "r2"), S_OK);
    EXPECT_EQ(Listing(*bag), "P[0]=p1b P[1]{R[0]=r0 R[1]=r1 R[2]=r2 S[0]=s0 } P[2]=p3 P[3]=p4 "
                             "T[0]=t0 Q[0]=q2 ");

    std::string saved;
    ASSERT_EQ(bag->SaveToText(saved), S_OK);
    // The replaced p1b keeps the place p1 had, in front of the document, while q2 and p4 follow in
    // the order they were appended. Values loaded without a type attribute are strings and are
    // saved with one.
    EXPECT_EQ(saved, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<Doc>\n"
                     "  <v n=\"P\" t=\"str\">p1b</v>\n"
                     "  <bag n=\"P\">\n"
                     "    <v n=\"R\" t=\"str\">r0</v>\n"
                     "    <v n=\"S\" t=\"str\">s0</v>\n"
                     "    <v n=\"R\" t=\"str\">r1</v>\n"
                     "    <v n=\"R\" t=\"str\">r2</v>\n"
                     "  </bag>\n"
                     "  <v n=\"P\" t=\"str\">p3</v>\n"
                     "  <v n=\"T\" t=\"str\">t0</v>\n"
                     "  <v n=\"Q\" t=\"str\">q2</v>\n"
                     "  <v n=\"P\" t=\"str\">p4</v>\n"
                     "</Doc>\n");

    // The copy, the binary form and a reload list the same entries.
    auto copy = CreatePropertyBag();
    ASSERT_EQ(copy->CopyFrom(*bag), S_OK);
    EXPECT_EQ(Listing(*copy), Listing(*bag));
    const auto exPath = qc::test::TestRoot() / "repeated.vds";
    ASSERT_EQ(bag->SaveToFileEx(exPath), S_OK);
    auto fromEx = CreatePropertyBag();
    ASSERT_EQ(fromEx->LoadFromFileEx(exPath), S_OK);
    EXPECT_EQ(Listing(*fromEx), Listing(*bag));
    auto reloaded = CreatePropertyBag();
    ASSERT_EQ(reloaded->LoadFromText("", saved), S_OK);
    std::string again;
    ASSERT_EQ(reloaded->SaveToText(again), S_OK);
    // Loading what was saved and saving it again must give identical text, so repeated saves never
    // drift.
    EXPECT_EQ(again, saved);
    ASSERT_EQ(reloaded->RemoveAll(), S_OK);
    EXPECT_FALSE(reloaded->Exists("P"));
    // After RemoveAll the count of P is 0, so index 0 appends; a name index that still remembered
    // the old entries would fail here.
    ASSERT_EQ(reloaded->PutString("P", 0, "new"), S_OK);
    EXPECT_EQ(Listing(*reloaded), "P[0]=new ");
}

// The same reads and edits on a small bag (searched entry by entry) and on one large enough to
// be read through its index of names, also while edits take it across that size and back.
TEST(PropertyBagTest, SmallAndLargeBagsReadAndEditTheSame) {
    // With 40 fillers the bag grows to 44 entries, drops to 3 when F is removed and climbs to 83
    // with the G entries; with 0 it stays at four entries or fewer.
    for (const int filler : {0, 40}) {
        SCOPED_TRACE(filler);
        auto bag = CreatePropertyBag();
        for (int i = 0; i < filler; ++i)
            ASSERT_EQ(bag->PutInt("F", -1, i), S_OK);
        for (const char* v : {"p0", "p1", "p2"})
            ASSERT_EQ(bag->PutString("P", -1, v), S_OK);
        ASSERT_EQ(bag->PutString("Q", 0, "q0"), S_OK);
        EXPECT_EQ(bag->GetCount("P"), 3);
        EXPECT_EQ(bag->GetString("P", 2, ""), "p2");
        // Reads the last filler, value 39 at index 39. Without fillers the index is -1 and the
        // expected result is the default, also -1.
        EXPECT_EQ(bag->GetInt("F", filler - 1, -1), filler - 1);
        ASSERT_EQ(bag->Remove("P", 1), S_OK);
        EXPECT_EQ(bag->GetString("P", 1, ""), "p2");
        // Removing a name that has no entries is a failure, so the expected result depends on the
        // filler count.
        ASSERT_EQ(bag->Remove("F", -1), filler ? S_OK : E_FAIL);
        EXPECT_EQ(bag->GetCount("F"), 0);
        for (int i = 0; i < 2 * filler; ++i)
            ASSERT_EQ(bag->PutInt("G", -1, i), S_OK);
        // One P was removed above, leaving two, so index 2 is the append position and 4 is past
        // the end afterwards.
        ASSERT_EQ(bag->PutString("P", 2, "p3"), S_OK); // index == count appends
        EXPECT_EQ(bag->PutString("P", 4, "x"), E_INVALIDARG);
        EXPECT_EQ(bag->GetCount("P"), 3);
        EXPECT_EQ(bag->GetString("P", 2, ""), "p3");
        EXPECT_EQ(bag->GetString("Q", 0, ""), "q0");
        EXPECT_EQ(bag->GetCount("G"), 2 * filler);
        EXPECT_FALSE(bag->Exists("P", 3));
        EXPECT_EQ(bag->GetNames(), filler ? (std::vector<std::string>{"P", "Q", "G"})
                                          : (std::vector<std::string>{"P", "Q"}));
    }
}

// Values put in one go land as the same Puts at index 0 would, on small and indexed bags; a batch
// with an empty name changes nothing.
TEST(PropertyBagTest, ValuesPutInOneGoActLikeSinglePuts) {
    for (const int filler : {0, 40}) {
        SCOPED_TRACE(filler);
        auto bag = CreatePropertyBag();
        for (int i = 0; i < filler; ++i)
            ASSERT_EQ(bag->PutInt("F", -1, i), S_OK);
        ASSERT_EQ(bag->PutString("P", -1, "p0"), S_OK);
        ASSERT_EQ(bag->PutString("P", -1, "p1"), S_OK);
        // A appears twice with different types, and P already has two entries, of which only the
        // one at index 0 may change.
        NamedValue values[] = {{"A", std::int32_t(1)},
                               {"P", std::string("new")},
                               {"LongerNameThanFifteen", 2.5},
                               {"A", true}};
        ASSERT_EQ(bag->PutValues(values), S_OK);
        EXPECT_EQ(bag->GetCount("A"), 1);
        Value a;
        ASSERT_EQ(bag->Get("A", 0, a), S_OK);
        EXPECT_EQ(a.Type(), ValueType::Bool) << "the later value of a name wins";
        EXPECT_EQ(bag->GetCount("P"), 2);
        EXPECT_EQ(bag->GetString("P", 0, ""), "new");
        EXPECT_EQ(bag->GetString("P", 1, ""), "p1");
        EXPECT_EQ(bag->GetDouble("LongerNameThanFifteen", 0, 0), 2.5);
        // New names follow the existing ones in batch order; A keeps the place of its first
        // appearance although its second value won.
        EXPECT_EQ(bag->GetNames(),
                  filler ? (std::vector<std::string>{"F", "P", "A", "LongerNameThanFifteen"})
                         : (std::vector<std::string>{"P", "A", "LongerNameThanFifteen"}));
        // The valid entry comes first on purpose: B would be left behind if values were stored
        // before every name had been checked.
        NamedValue bad[] = {{"B", std::int32_t(1)}, {"", std::int32_t(2)}};
        EXPECT_EQ(bag->PutValues(bad), E_INVALIDARG);
        EXPECT_FALSE(bag->Exists("B"));
        EXPECT_EQ(bag->PutValues({}), S_OK);
    }
}

// SetChild keeps the very bag it is given, so later writes through child are seen from the parent,
// while CopyFrom duplicates the children too.
TEST(PropertyBagTest, AttachedChildIsSharedAndCopyIsDeep) {
    auto bag = CreatePropertyBag();
    auto child = CreatePropertyBag();
    child->PutInt("HDRUsingMode", 0, 1);
    ASSERT_EQ(bag->SetChild("VDecoderSettings", 0, child.Get(), 1), S_OK);
    // A bag that contained itself would send any recursive walk, such as Listing, round without
    // end.
    EXPECT_EQ(bag->SetChild("Self", 0, bag.Get(), 1), E_INVALIDARG);
    child->PutInt("Later", 0, 2);
    Ref<IPropertyBag> got;
    ASSERT_EQ(bag->GetChild("VDecoderSettings", 0, 1, got), S_OK);
    EXPECT_EQ(got->GetInt("Later", 0, 0), 2);

    auto copy = CreatePropertyBag();
    ASSERT_EQ(copy->CopyFrom(*bag), S_OK);
    // Written to the original child after the copy was made, so it would appear in the copy only
    // if the two still shared that child.
    child->PutInt("AfterCopy", 0, 3);
    ASSERT_EQ(copy->GetChild("VDecoderSettings", 0, 1, got), S_OK);
    EXPECT_FALSE(got->Exists("AfterCopy"));
    EXPECT_EQ(got->GetInt("HDRUsingMode", 0, 0), 1);
}

// Each load here has to fail and leave the earlier content alone, so a bag may take over new
// entries only once the whole input has been read; Keep is the witness.
TEST(PropertyBagTest, BadInputIsRefusedAndLeavesTheDocument) {
    auto bag = CreatePropertyBag();
    bag->PutInt("Keep", 0, 1);
    const char* bad[] = {
        "",
        "<Root><v n=\"A\" t=\"i32\">x</v></Root>",     // not a number
        "<Root><v t=\"i32\">1</v></Root>",             // no name
        "<Root><v n=\"A\" t=\"what\">1</v></Root>",    // unknown type
        "<Root><v n=\"A\" t=\"i16\">40000</v></Root>", // out of its range
        "<Root><v n=\"A\" t=\"u32\">-1</v></Root>",
        "<Root><other n=\"A\"/></Root>",             // unknown element
        "<Root><v n=\"A\" t=\"bin\">@@@</v></Root>", // bad base64
        "<Root><bag n=\"A\"><v n=\"B\">",            // cut off
    };
    for (const char* text : bad) {
        // Failure codes are negative, so this accepts any of them and does not pin down which one
        // a given text produces.
        EXPECT_LT(bag->LoadFromText("", text), 0) << text;
        EXPECT_EQ(bag->GetInt("Keep", 0, 0), 1) << text;
    }
    EXPECT_EQ(bag->LoadFromFile(qc::test::TestRoot() / "missing.xml"), STG_E_FILENOTFOUND);
    // A FIFO named as a document (a profile) once blocked the reader; a folder is refused too.
    const auto fifo = qc::test::TestRoot() / "profile.fifo";
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so a loader
    // that simply opened it would hang the test. mkfifo also fails if the name already exists.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(bag->LoadFromFile(fifo), STG_E_ACCESSDENIED);
    EXPECT_EQ(bag->LoadFromFileEx(fifo), STG_E_ACCESSDENIED);
    EXPECT_EQ(bag->LoadFromFile(qc::test::TestRoot()), STG_E_ACCESSDENIED);

    // The binary form: a count far beyond the bytes present, and a truncated file.
    auto good = MakeSample();
    auto path = qc::test::TestRoot() / "x.vds";
    ASSERT_EQ(good->SaveToFileEx(path), S_OK);
    std::string bytes = qc::test::ReadFileBytes(path);
    // Three bytes are missing at the very end, so everything before the last entry is readable and
    // the load still has to be refused.
    std::string cut = bytes.substr(0, bytes.size() - 3);
    qc::test::WriteFileBytes(path, cut);
    EXPECT_LT(bag->LoadFromFileEx(path), 0);
    std::string huge = bytes;
    // The entry count sits behind 8 bytes, 4 more and the root name: for Settings that is 8 + 4 +
    // 8 = 20, so bytes 20 to 23 become 0xFF. This offset must follow any change to the binary
    // layout.
    std::size_t countAt = 8 + 4 + good->GetRootName().size();
    huge[countAt] = huge[countAt + 1] = huge[countAt + 2] = huge[countAt + 3] = char(0xFF);
    qc::test::WriteFileBytes(path, huge);
    EXPECT_LT(bag->LoadFromFileEx(path), 0);
    EXPECT_EQ(bag->GetInt("Keep", 0, 0), 1);
}

// The second document is much shorter than the first, so text left over from the longer one would
// break the load or bring back old names.
TEST(PropertyBagTest, SaveReplacesTheFileWhole) {
    auto path = qc::test::TestRoot() / "s.xml";
    auto bag = MakeSample();
    ASSERT_EQ(bag->SaveToFile(path), S_OK);
    auto small = CreatePropertyBag();
    small->PutInt("Only", 0, 1);
    ASSERT_EQ(small->SaveToFile(path), S_OK);
    auto back = CreatePropertyBag();
    ASSERT_EQ(back->LoadFromFile(path), S_OK);
    EXPECT_EQ(back->GetNames(), std::vector<std::string>{"Only"});
    // No temporary files are left beside it.
    for (auto& e : std::filesystem::directory_iterator(qc::test::TestRoot()))
        EXPECT_EQ(e.path().filename().string().find("s.xml.tmp"), std::string::npos) << e.path();
    // The folder named no does not exist, and saving must fail rather than create it.
    EXPECT_LT(small->SaveToFile(qc::test::TestRoot() / "no" / "dir.xml"), 0);
}

} // namespace
} // namespace media
