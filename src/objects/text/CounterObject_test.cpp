// The counter object: the count through its settings at 25 frames per second, the pattern
// formatter, the millisecond and frame settings kept in step, the stored section with the older
// offset in frames, and the frame rendering that lays out once per frame.

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "TestEnvironment.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterDuration.h"
#include "objects/richtext/RichTextTestSupport.h"
#include "objects/text/CounterObject.h"
#include "objects/text/TextGridTestRows.h"
#include "objects/text/TextRegistration.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using qc::objtest::CTestContainer;

// Checks the counter object from its pure functions up to its drawn image. Most tests build a
// CounterScene, which places one counter of a given length in a container with a given frame rate,
// then set parameters by key and compare CounterTextAt or the parameter values. The formatter and
// the time parts are also called directly with extreme or hand-made input. Later tests bind a grid
// row to try the presets, write and read a storage file, and prepare the same frame twice to count
// layouts. The default scene has 250 frames at 25 per second, so one frame is 40 ms.
struct CounterScene {
    CTestContainer container;
    CCounterObject* counter;
    explicit CounterScene(int length = 250, double fps = 25) {
        container.Scene.Project.FrameRate = fps;
        counter = new CCounterObject();
        counter->SetObjectId(3);
        container.AddTop(counter);
        counter->SetStartAndDurationQuiet(0, length);
    }
    // Writes key 0, and the argument type picks the overload: integers here, doubles in SetMs. The
    // lookup result is used unchecked, so the key must name a declared row.
    void Set(const char* key, std::int32_t v) { counter->FindParameter(key)->SetKeyValue(0, v); }
    void SetMs(const char* key, double ms) { counter->FindParameter(key)->SetKeyValue(0, ms); }
    void SetPattern(const std::string& p) {
        counter->FindParameter("FormatPattern")->SetKeyValue(0, p);
    }
    // The cast result is used unchecked, so only duration rows may be asked for.
    double Ms(const char* key) {
        return dynamic_cast<CParameterDuration*>(counter->FindParameter(key))->GetValue();
    }
    std::int32_t Long(const char* key) {
        std::int32_t v = 0;
        counter->FindParameter(key)->GetKeyValue(0, &v);
        return v;
    }
};

// Goes through the factory with class id 38, so it covers the registration as well as the
// constructor. The key list names each row the counter declares, and a row added there should be
// added here too.
TEST(CounterObject, MadeByTheFactoryWithItsSettings) {
    CObjectFactory factory;
    RegisterTextObjectClasses(factory);
    ObjectRef made = ObjectRef::Adopt(factory.Create(38));
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->IsKindOf("CCounterObject"));
    EXPECT_TRUE(made->IsKindOf("CAdvTextObject"));
    EXPECT_TRUE(made->HasKindFlag(0x40));
    // The static cast relies on the IsKindOf check above it.
    auto* counter = static_cast<CCounterObject*>(made.Get());
    EXPECT_EQ(counter->m_autoSize, 0);
    const char* keys[] = {"CounterSettings", "StartDelayMs",   "StartDelay",  "FinishDelayMs",
                          "FinishDelay",     "FrameOffsetMs",  "FrameOffset", "PlayingBackwards",
                          "SpeedValue",      "FormatPattern",  "ShowSign",    "ShowMinus",
                          "ShowPlus",        "ShowPlusForZero"};
    for (const char* key : keys)
        EXPECT_NE(counter->FindParameter(key), nullptr) << key;
    std::string pattern;
    counter->FindParameter("FormatPattern")->GetKeyValue(0, &pattern);
    EXPECT_EQ(pattern, "%2H:%2m:%2s.%3n");
    std::int32_t speed = 0;
    counter->FindParameter("SpeedValue")->GetKeyValue(0, &speed);
    EXPECT_EQ(speed, 10000);
    // The stored speed of 10000 and the divider of 100 are separate things: the count uses the
    // stored number and never the divided one.
    EXPECT_EQ(counter->FindParameter("SpeedValue")->GetDivider(), 100);
}

// Each case changes at most one setting from its default, so a failure points at that setting.
// Frame 249 gives 249 * 40 = 9960 ms. With a finish delay of 1000 ms the run is 250 - 25 = 225
// frames, so the count stops at 9000 ms. Backwards, frame 249 leaves 1 frame, or 40 ms.
TEST(CounterObject, CountsThroughItsSettings) {
    struct Case {
        const char* what;
        const char* key;
        double value; // milliseconds for the *Ms keys, else the integer setting
        int frame;
        const char* expected;
    };
    const Case cases[] = {
        {"first frame", nullptr, 0, 0, "00:00:00.000"},
        {"last frame", nullptr, 0, 249, "00:00:09.960"},
        {"delayed start holds 0", "StartDelayMs", 1000, 25, "00:00:00.000"},
        {"delayed start, first count", "StartDelayMs", 1000, 26, "00:00:00.040"},
        {"early finish stops", "FinishDelayMs", 1000, 225, "00:00:09.000"},
        {"early finish holds", "FinishDelayMs", 1000, 249, "00:00:09.000"},
        {"early finish before the stop", "FinishDelayMs", 1000, 224, "00:00:08.960"},
        {"backwards at 0", "PlayingBackwards", 1, 0, "00:00:10.000"},
        {"backwards at the end", "PlayingBackwards", 1, 249, "00:00:00.040"},
        {"double speed", "SpeedValue", 20000, 25, "00:00:02.000"},
        {"half speed truncates", "SpeedValue", 5000, 3, "00:00:00.040"},
        {"negative offset", "FrameOffsetMs", -1000, 0, "-00:00:01.000"},
        {"offset one frame on", "FrameOffsetMs", 1000, 1, "00:00:01.040"},
        {"speed 0", "SpeedValue", 0, 100, "00:00:00.000"},
        {"negative speed", "SpeedValue", -10000, 25, "-00:00:01.000"},
    };
    for (const Case& c : cases) {
        // A fresh scene for each case, so no setting carries over to the next one.
        CounterScene s;
        if (c.key) {
            // The key's ending decides the setter, because duration rows take a double and the
            // other rows an integer.
            if (std::string(c.key).ends_with("Ms"))
                s.SetMs(c.key, c.value);
            else
                s.Set(c.key, std::int32_t(c.value));
        }
        EXPECT_EQ(s.counter->CounterTextAt(c.frame), c.expected) << c.what;
    }
}

// The pattern "%F" leaves just the sign and the frame count. An offset of 1000 ms is 25 frames,
// and at frame 0 the count equals the offset. The two zero cases show that ShowPlus does not cover
// zero and ShowPlusForZero does; the last case shows that the latter does nothing for a positive
// count.
TEST(CounterObject, SignChoices) {
    struct Case {
        double offsetMs;
        int minus, plus, plusForZero;
        const char* expected;
    };
    const Case cases[] = {
        {-1000, 1, 0, 0, "-25"}, {-1000, 0, 0, 0, "25"}, {0, 1, 0, 1, "+0"},
        {0, 1, 1, 0, "0"},       {1000, 1, 1, 0, "+25"}, {1000, 1, 0, 1, "25"},
    };
    for (const Case& c : cases) {
        CounterScene s;
        s.SetPattern("%F");
        s.SetMs("FrameOffsetMs", c.offsetMs);
        s.Set("ShowMinus", c.minus);
        s.Set("ShowPlus", c.plus);
        s.Set("ShowPlusForZero", c.plusForZero);
        EXPECT_EQ(s.counter->CounterTextAt(0), c.expected) << c.offsetMs << c.minus << c.plus;
    }
}

TEST(CounterObject, ExtremeSettingsStayInRange) {
    // Offsets, delays and speeds from a file far outside their ranges, and a zero-length object.
    const double extremes[] = {-2147483648.0, 2147483647.0, 1e300, -1e300};
    // The speed of 1000000 is a factor of 100. The largest offset is about 53.7 million frames, so
    // the scaled count passes the 32-bit range and has to be clamped.
    for (double ms : extremes) {
        CounterScene s;
        s.SetPattern("%F");
        s.SetMs("FrameOffsetMs", ms);
        s.Set("SpeedValue", 1000000);
        const std::string text = s.counter->CounterTextAt(10);
        EXPECT_FALSE(text.empty());
        // The longest 32-bit number is -2147483648, which has 11 characters with its sign.
        EXPECT_LE(text.size(), 11u) << "a 32-bit count: " << text;
        // The same scene goes on with both delays at the extreme as well. Here it is enough that
        // some text comes back.
        s.SetMs("StartDelayMs", ms);
        s.SetMs("FinishDelayMs", ms);
        EXPECT_FALSE(s.counter->CounterTextAt(10).empty());
    }
    // With length 0 the run is 0, so frame 5 is held at 0.
    EXPECT_EQ(counter::CounterValueAt(5, 0, {}, 25), 0) << "zero length";
    counter::CounterSettings fast;
    fast.offsetMs = 2147483647.0;
    // A factor of 100000, set directly in the struct and so not bound by the range of the speed
    // row.
    fast.speed = 1e9;
    EXPECT_EQ(counter::CounterValueAt(0, 10, fast, 25), INT_MAX);
    fast.offsetMs = -2147483648.0;
    EXPECT_EQ(counter::CounterValueAt(0, 10, fast, 25), INT_MIN);
    // INT_MIN has no positive counterpart in 32 bits, so this checks the widening before the
    // negation. 2147483648 frames of 40 ms are 85899345920 ms.
    const counter::TimeParts parts = counter::ComputeTimeParts(INT_MIN, 25);
    EXPECT_EQ(parts.totalFrames, 2147483648ll);
    EXPECT_EQ(parts.totalMs, 85899345920ll);
    EXPECT_EQ(counter::ComputeTimeParts(100, 0).totalMs, 0) << "no frame rate";
}

// The table covers widths, limits and malformed fields. 37 frames are 1480 ms, which is 1 second
// and frame 12. 90000 seconds are 25 hours, which is 1 day and 1 hour, so the capital and small
// letters give different numbers.
TEST(CounterObject, PatternFormatter) {
    counter::TimeParts p37 = counter::ComputeTimeParts(37, 25);
    counter::TimeParts p90000s = counter::ComputeTimeParts(90000 * 25, 25);
    // Filled by hand so that the milliseconds have three distinct digits, which shows which end a
    // limit cuts off. The parts not set here stay 0.
    counter::TimeParts ms1234;
    ms1234.totalMs = 1234;
    ms1234.msOfSecond = 234;
    ms1234.secondOfMinute = 1;
    struct Case {
        const char* pattern;
        // A reference, so the parts declared above must outlive the table.
        const counter::TimeParts& parts;
        const char* expected;
    };
    const Case cases[] = {
        {"%S.%2f", p37, "1.12"},
        {"%3!2n", ms1234, "23"},
        {"%3!1n", ms1234, "2"},
        {"%2!1s", p90000s, "0"},
        {"%1!2n", ms1234, "23"},
        {"%%", p37, "%"},
        {"%x", p37, "%x"},
        {"%2D:%2h", p90000s, "01:01"},
        {"%d|%H|%M|%S|%N|%F", p90000s, "1|25|1500|90000|90000000|2250000"},
        {"%h:%m:%s.%n", p37, "0:0:1.480"},
        {"abc%", p37, "abc%"},
        {"abc%3", p37, "abc%"},
        {"abc%3!", p37, "abc%"},
        {"abc%3!2", p37, "abc%"},
        {"%!S", p37, "%!S"},
        {"%2!x", p37, "%x"},
        {"%0S", p37, "%0S"},
        {"%999999999S", p37, "%99999999S"},
        {"%9F", p37, "000000037"},
        {"", p37, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(counter::FormatCounterText(c.pattern, c.parts), c.expected) << c.pattern;
    // Plain characters are added one at a time, so this reaches the limit exactly.
    const std::string longPattern(10000, 'x');
    EXPECT_EQ(counter::FormatCounterText(longPattern, p37).size(), counter::kMaxCounterTextLength);
    // Each field gives nine characters, and 455 of them make 4095. The next field has room for one
    // character, so this covers the cut inside a field.
    std::string manyFields;
    for (int i = 0; i < 2000; ++i)
        manyFields += "%9F";
    EXPECT_EQ(counter::FormatCounterText(manyFields, p37).size(), counter::kMaxCounterTextLength);
}

// Uses 29.97 frames per second because 1000 ms is then not a whole number of frames. It comes to
// 29.97, is counted up to 30, and 30 frames are written back as about 1001.001 ms.
TEST(CounterObject, MillisecondsAndFramesKeepInStep) {
    CounterScene s(250, 29.97);
    s.SetMs("StartDelayMs", 1000);
    // Setting a value by code is followed by marking it as changed, since OnPropertyChanged
    // handles only the rows that report a change.
    s.counter->FindParameter("StartDelayMs")->SetChangedFlag(true);
    s.counter->OnPropertyChanged();
    EXPECT_EQ(s.Long("StartDelay"), 30);
    EXPECT_NEAR(s.Ms("StartDelayMs"), 1001.001, 1e-3);

    // Cleared by hand, so that the next call has just the one row under test marked as changed.
    s.counter->FindParameter("StartDelayMs")->SetChangedFlag(false);
    // The other direction: 60 typed frames set the milliseconds, 60 * 1000 / 29.97.
    s.Set("FinishDelay", 60);
    s.counter->FindParameter("FinishDelay")->SetChangedFlag(true);
    s.counter->OnPropertyChanged();
    EXPECT_NEAR(s.Ms("FinishDelayMs"), 2002.002, 1e-3);

    s.counter->FindParameter("FinishDelay")->SetChangedFlag(false);
    // The offset is rounded away from zero, so -29.97 frames become -30 and the sign survives the
    // way back to milliseconds.
    s.SetMs("FrameOffsetMs", -1000);
    s.counter->FindParameter("FrameOffsetMs")->SetChangedFlag(true);
    s.counter->OnPropertyChanged();
    EXPECT_EQ(s.Long("FrameOffset"), -30);
    EXPECT_NEAR(s.Ms("FrameOffsetMs"), -1001.001, 1e-3);

    // Calls SyncFrameParameters directly, which fills the frame rows without any row being marked
    // as changed. At 25 frames per second -40 ms is exactly one frame back.
    CounterScene t(250, 25);
    t.SetMs("StartDelayMs", -500);
    t.SetMs("FinishDelayMs", 1000);
    t.SetMs("FrameOffsetMs", -40);
    t.counter->SyncFrameParameters();
    EXPECT_EQ(t.Long("StartDelay"), 0) << "negative delays give 0 frames";
    EXPECT_EQ(t.Long("FinishDelay"), 25);
    EXPECT_EQ(t.Long("FrameOffset"), -1);

    t.counter->ApplyPatternPreset(4);
    std::string pattern;
    t.counter->FindParameter("FormatPattern")->GetKeyValue(0, &pattern);
    EXPECT_EQ(pattern, "%S.%2f");
    // One past the last preset, so the pattern set just before must remain.
    t.counter->ApplyPatternPreset(6);
    t.counter->FindParameter("FormatPattern")->GetKeyValue(0, &pattern);
    EXPECT_EQ(pattern, "%S.%2f") << "no preset 6";
}

// A drop-down row whose chosen entry the test sets.
class PatternRow : public textobj::test::TRow<IGridItem> {
public:
    PatternRow() : TRow(GridItemKind(0), "Pattern", "") {}
    // The counter reads the choice and resets it through these overrides, so the test can set the
    // field beforehand and look at it afterwards.
    int GetSelectedConstraintIndex() const override { return selected; }
    void SetConstraintIndex(int i) override { selected = i; }
    void SetFlags(unsigned f) override { flags = f; }
    int selected = -1;
    unsigned flags = 0;
};

// Binding a row by hand gives the pattern parameter the grid item that FillPropertyGrid needs;
// without one it returns before adding the presets.
TEST(CounterObject, PatternPresetsInTheGrid) {
    CounterScene s;
    CBaseParameter* pattern = s.counter->FindParameter("FormatPattern");
    auto* row = new PatternRow();
    pattern->BindGridItem(row);
    s.counter->FillPropertyGrid();
    // This count and the label at index 5 tie the list to the six presets and their order.
    ASSERT_EQ(row->GetConstraintCount(), 6);
    EXPECT_EQ(row->GetConstraintText(5), "Show total frames");
    EXPECT_EQ(row->flags, 5u);
    struct Case {
        int chosen;
        const char* pattern;
    };
    // The cases run in this order on one object. Choices -1 and 7 select no preset, so they must
    // keep the pattern that choice 4 left behind.
    const Case cases[] = {{4, "%S.%2f"}, {-1, "%S.%2f"}, {7, "%S.%2f"}, {0, "%2D:%2h:%2m:%2s.%3n"}};
    for (const Case& c : cases) {
        row->selected = c.chosen;
        // Marked again on each round, because the pattern is examined only when it reports a
        // change.
        pattern->SetChangedFlag(true);
        s.counter->OnPropertyChanged();
        std::string value;
        pattern->GetKeyValue(0, &value);
        EXPECT_EQ(value, c.pattern) << c.chosen;
        EXPECT_EQ(row->selected, -1) << "the choice is reset";
    }
    // Compares the row's own text, which shows that a chosen preset also reaches the grid and not
    // just the parameter.
    EXPECT_EQ(row->GetValue(), "%2D:%2h:%2m:%2s.%3n");
}

// One path for all the variants of the storage test, which write and read it in turn.
std::string File() {
    return (qc::test::TestRoot() / "counter.obj").string();
}

// First saves and loads the current form, then builds two older forms by hand. The writers sit in
// inner blocks, so they are gone before the same file is opened for reading.
TEST(CounterObject, StoredSectionAndTheOlderOffset) {
    {
        CounterScene s;
        // The two offsets agree, as 12 frames of 40 ms are 480 ms.
        s.SetMs("FrameOffsetMs", 480);
        s.Set("FrameOffset", 12);
        CStorageWriter root = CStorageWriter::CreateFileStorage(File(), false, false);
        CStorageWriter sub = root.CreateStorage("O");
        EXPECT_TRUE(s.counter->Save(sub, nullptr));
        ASSERT_TRUE(root.Commit());
    }
    {
        CStorageReader root = CStorageReader::OpenFileStorage(File(), false);
        CStorageReader sub = root.OpenStorage("O");
        // Opens the section directly to check the stored marker apart from what Load makes of it.
        auto section = sub.OpenProperties(FMTID_CounterObject);
        ASSERT_FALSE(section.IsPropertiesFailed());
        std::int32_t v2 = 0;
        EXPECT_TRUE(section.ReadInt("v2", &v2));
        EXPECT_EQ(v2, 1);
        CounterScene back;
        EXPECT_TRUE(back.counter->Load(sub, nullptr));
        EXPECT_DOUBLE_EQ(back.Ms("FrameOffsetMs"), 480) << "v2 files keep their milliseconds";
    }
    // Written before the millisecond settings: "v2" 0 and the offset in frames only.
    for (bool withSection : {true, false}) {
        {
            CounterScene s;
            // Only the frame offset is set and the milliseconds stay at their default of 0, as in
            // the older form.
            s.Set("FrameOffset", 50);
            CStorageWriter root = CStorageWriter::CreateFileStorage(File(), false, false);
            CStorageWriter sub = root.CreateStorage("O");
            if (withSection) {
                auto section = sub.CreateProperties(FMTID_CounterObject);
                section.WriteInt("v2", 0);
            }
            // The qualified call bypasses the counter's own Save, which would write "v2" as 1.
            EXPECT_TRUE(s.counter->CAdvTextObject::Save(sub, nullptr));
            ASSERT_TRUE(root.Commit());
        }
        CStorageReader root = CStorageReader::OpenFileStorage(File(), false);
        CStorageReader sub = root.OpenStorage("O");
        CounterScene back;
        EXPECT_TRUE(back.counter->Load(sub, nullptr));
        // With the section, "v2" is 0 and the offset is converted: 50 * 1000 / 25 = 2000 ms.
        // Without it, Load returns before the conversion and the milliseconds stay 0.
        EXPECT_DOUBLE_EQ(back.Ms("FrameOffsetMs"), withSection ? 2000.0 : 0.0);
    }
}

// Drives the whole path from the container's current time to the image. Frame 249 is 9960 ms and
// frame 248 is 9920 ms, so the two frames have different texts and the second must be laid out
// anew.
TEST(CounterObject, RendersOnceForEachFrame) {
    QC_REQUIRE_LIBERATION();
    CounterScene s;
    s.counter->SetRect(0, 0, 400, 60);
    richtext::test::SetUpText(*s.counter, u"", richtext::test::Mono40(), richtext::typeParagraph{},
                              400, 60);
    s.container.CurrentTime = 249;
    s.counter->PreparePreOwnBufferedImage();
    // The source text is narrowed character by character, which works because the digits and
    // separators are ASCII.
    EXPECT_EQ(std::string(s.counter->GetSourceText().begin(), s.counter->GetSourceText().end()),
              "00:00:09.960");
    const CBufferedImage& image = s.counter->GetBufferedImage();
    ASSERT_EQ(image.Width(), 400);
    const RECT ink = richtext::test::InkBox(image);
    // Twelve characters of 24 pixels make 288 at most. The ink may be narrower because of the
    // space around the outer glyphs.
    EXPECT_GT(ink.right - ink.left, 200) << "twelve characters of 24 pixels";
    EXPECT_LE(ink.right - ink.left, 12 * 24);
    const int layouts = s.counter->GetLayoutCount();
    EXPECT_GT(layouts, 0);
    // Neither the frame nor the text has changed, so the counter requests no redraw and the layout
    // count must stand still.
    s.counter->PreparePreOwnBufferedImage();
    EXPECT_EQ(s.counter->GetLayoutCount(), layouts) << "the same frame again";
    s.container.CurrentTime = 248;
    s.counter->PreparePreOwnBufferedImage();
    EXPECT_GT(s.counter->GetLayoutCount(), layouts);
    EXPECT_EQ(std::string(s.counter->GetSourceText().begin(), s.counter->GetSourceText().end()),
              "00:00:09.920");
}

} // namespace
