// The subtitle object: its settings, the items of its text at 25 frames per second, the frames
// with background and contour, the font at the zoom, the reload from its file, the stored text and
// the older plain-value settings.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "TestEnvironment.h"
#include "base/messages/Message.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/MarkerObject.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "objects/richtext/RichTextTestSupport.h"
#include "objects/text/AdvTextObject.h"
#include "objects/text/SubtitleObject.h"
#include "objects/text/TextGridTestRows.h"
#include "objects/text/TextObject.h"
#include "objects/text/TextRegistration.h"
#include "platform/text/StringLayout.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using qc::objtest::CTestContainer;
using richtext::test::InkBox;
using richtext::test::PixelAt;

// The rate is 25 frames per second, so one frame is 40 ms and 00:00:01,000 falls on frame 25. The
// object starts at frame 0, which makes container time and item frames the same number. It has to
// be in the container before parsing, because the frame rate comes from the container's project.
// The constructor parses nothing, so a test either calls ParseSubtitleItems itself or goes through
// a path that does.
struct SubtitleScene {
    CTestContainer container;
    CSubtitleObject* object;
    explicit SubtitleScene(int length = 100, int w = 300, int h = 80) {
        container.Scene.Project.FrameRate = 25;
        object = new CSubtitleObject();
        object->SetObjectId(5);
        container.AddTop(object);
        object->SetStartAndDurationQuiet(0, length);
        object->SetRect(0, 0, w, h);
    }
    // Writes the value at time 0, where Long reads it back. The key must name an existing
    // parameter, since the result of FindParameter is dereferenced directly.
    void Set(const char* key, std::int32_t v) { object->FindParameter(key)->SetKeyValue(0, v); }
    // Colours go in as unsigned values with red in the lowest byte, so 0x0000FF is red and
    // 0xFF0000 is blue.
    void SetColour(const char* key, std::uint32_t v) {
        object->FindParameter(key)->SetKeyValue(0, v);
    }
    // The time has to be set before the frame is prepared, because preparing picks the item that
    // covers the current frame. The result is a reference rather than a copy, so look at one frame
    // before rendering the next.
    const CBufferedImage& Render(int frame) {
        container.CurrentTime = frame;
        object->PreparePreOwnBufferedImage();
        return object->GetBufferedImage();
    }
};

// The variable starts at 0, so a read that stored nothing would also come back as 0.
std::int32_t Long(CSubtitleObject& o, const char* key) {
    std::int32_t v = 0;
    o.FindParameter(key)->GetKeyValue(0, &v);
    return v;
}

LOGFONTW Font(CSubtitleObject& o) {
    LOGFONTW lf{};
    o.FindParameter("SubTextFont")->GetKeyValue(0, &lf);
    return lf;
}

// Narrows each character up to the terminating zero, which keeps the name intact just for ASCII
// face names like those used here.
std::string Face(const LOGFONTW& lf) {
    std::string out;
    for (const WCHAR* c = lf.lfFaceName; *c; ++c)
        out += char(*c);
    return out;
}

std::string File(const char* name) {
    return (qc::test::TestRoot() / name).string();
}

// Binary mode keeps LF, CR and the zero bytes of UTF-16 text exactly as given. The temporary
// stream is closed at the end of the statement, so the file is complete when a reload follows, and
// writing to the same path again replaces the earlier content.
void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Stands in for the message box and counts the calls while it lives. The presenter captures this,
// so the object must stay where it was built, and the destructor removes the presenter before the
// counter goes away.
struct CountedMessages {
    int shown = 0;
    CountedMessages() {
        msg::SetTaskMessagePresenter([this](const std::string&, const std::string&, DWORD, wk::Wnd*,
                                            int, const std::vector<std::int32_t>&,
                                            qc::base::MessageSettings*) {
            ++shown;
            return INT_PTR(1);
        });
    }
    ~CountedMessages() { msg::SetTaskMessagePresenter(nullptr); }
};

TEST(SubtitleObject, MadeByTheFactoryWithItsSettings) {
    CObjectFactory factory;
    RegisterTextObjectClasses(factory);
    ObjectRef made = ObjectRef::Adopt(factory.Create(37));
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->IsKindOf("CSubtitleObject"));
    EXPECT_TRUE(made->IsKindOf("CDrawableObject"));
    EXPECT_TRUE(made->HasKindFlag(0x40));
    EXPECT_TRUE(made->HasKindFlag(0x1000));
    auto& o = static_cast<CSubtitleObject&>(*made);
    EXPECT_EQ(o.m_text, "1\r\n00:00:00,000 --> 00:00:01,000\r\nSample text\r\n");
    EXPECT_TRUE(o.GetItems().empty()) << "nothing is parsed before the first parse";
    const char* keys[] = {"SubSettings",   "SubEditBtn",   "SubAddMarker",   "ConvertToText",
                          "SubTextFont",   "SubTextColor", "SubCntrWidth",   "SubCntrColor",
                          "SubBrush",      "SubBgColor",   "SubHAlign",      "SubVAlign",
                          "SubAA",         "SubPrefix",    "SubTrimMode",    "SubTextFlags",
                          "SubTextFlag0",  "SubTextFlag8", "SubTextMargins", "SubTextMargin0",
                          "SubTextMargin3"};
    for (const char* key : keys)
        EXPECT_NE(o.FindParameter(key), nullptr) << key;
    // Finds the position by pointer identity, with -1 for a parameter that is not in the list.
    auto indexOf = [&](const char* key) {
        const auto& list = o.GetParameters();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].get() == o.FindParameter(key))
                return int(i);
        return -1;
    };
    // Comparing neighbours is enough to prove the whole order, and it leaves room for parameters
    // the list skips, such as the flags between SubTextFlag0 and SubTextFlag8.
    for (size_t i = 1; i < std::size(keys); ++i) // in this order
        EXPECT_LT(indexOf(keys[i - 1]), indexOf(keys[i])) << keys[i];
    EXPECT_EQ(Long(o, "SubAA"), 4);
    EXPECT_EQ(Long(o, "SubPrefix"), 1);
    const LOGFONTW lf = Font(o);
    EXPECT_EQ(lf.lfHeight, -37);
    EXPECT_EQ(lf.lfWeight, 400);
    EXPECT_EQ(lf.lfPitchAndFamily, 0x22);
    EXPECT_EQ(Face(lf), "Tahoma");
    EXPECT_NE(o.FindParameter("SubCntrWidth")->GetFlags() & kParamFlagPositionLike, 0);

    // The flag word and the nine flags.
    o.SetTextFlags(4096 | 1 | 16384 | 8);
    // The bits are matched one by one against kSubtitleFlagValues. 8 has no entry there and is
    // dropped, so 20489 goes in and 20481 comes out.
    EXPECT_EQ(o.GetTextFlags(), 4096u | 1u | 16384u) << "8 is no flag of the list";
    // The number in the key is the index into kSubtitleFlagValues: index 6 holds 4096, which was
    // set, and index 1 holds 2, which was not.
    EXPECT_EQ(Long(o, "SubTextFlag6"), 1);
    EXPECT_EQ(Long(o, "SubTextFlag1"), 0);
}

TEST(SubtitleObject, ItemsOfTheTextAtTheProjectRate) {
    SubtitleScene s;
    // The return value is the largest end frame: 1 second at 25 frames per second gives 25.
    EXPECT_EQ(s.object->ParseSubtitleItems(), 25);
    ASSERT_EQ(s.object->GetItems().size(), 1u);
    EXPECT_EQ(s.object->GetItems()[0]->Text, "Sample text");
    EXPECT_EQ(s.object->GetItems()[0]->StartFrame, 0);
    EXPECT_EQ(s.object->GetItems()[0]->DurationFrames, 25);

    // Items without an end last to the next start, the last one to the object's end.
    s.object->m_text = "1\r\n00:00:01,000\r\nOne\r\n\r\n2\r\n00:00:02,000\r\nTwo\r\n";
    s.object->ParseSubtitleItems();
    ASSERT_EQ(s.object->GetItems().size(), 2u);
    struct Case {
        int frame;
        const char* shown;
    };
    // One starts at 25 and lasts to 50, where Two starts; Two lasts to the object's end at 100.
    // The end frame is exclusive, so frame 49 still shows One and frame 50 already shows Two.
    // Frame 24 lies before the first start and shows nothing.
    const Case cases[] = {{0, nullptr}, {24, nullptr}, {25, "One"},
                          {49, "One"},  {50, "Two"},   {99, "Two"}};
    for (const Case& c : cases) {
        // Rendering is what updates the shown item, so GetShownItem is read after it.
        s.Render(c.frame);
        const textobj::CSubtitle* shown = s.object->GetShownItem();
        if (!c.shown)
            EXPECT_EQ(shown, nullptr) << c.frame;
        else
            EXPECT_EQ(shown ? shown->Text : "", c.shown) << c.frame;
    }

    // Without a container there is no item; a reopened object parses again.
    CSubtitleObject alone;
    // Without a container there is no frame rate to turn times into frames, hence -1 and an empty
    // list.
    EXPECT_EQ(alone.ParseSubtitleItems(), -1);
    EXPECT_TRUE(alone.GetItems().empty());
    s.object->m_text = kSampleSubtitleText;
    // Assigning m_text does not parse. Reopening returns no audio reader but rebuilds the items as
    // a side effect, which takes the list from two items to one.
    EXPECT_EQ(s.object->ReOpenSourceFile(0), nullptr);
    EXPECT_EQ(s.object->GetItems().size(), 1u);
    // The shown item is a plain pointer to one of the items, so it has to be cleared together with
    // the list.
    s.object->ResetWaveformState();
    EXPECT_TRUE(s.object->GetItems().empty());
    EXPECT_EQ(s.object->GetShownItem(), nullptr);
}

TEST(SubtitleObject, CopiesTakeTheTextAndItems) {
    SubtitleScene s;
    s.object->m_text = "1\r\n00:00:00,000 --> 00:00:02,000\r\nCopied\r\n";
    s.object->m_sourcePath = "/x/y.srt";
    s.object->m_encoding = 1;
    s.object->ParseSubtitleItems();
    // Clone(0) brings the text along although its flags have neither bit 0 nor bit 2, unlike the
    // direct Copy with flags 2 further down.
    std::unique_ptr<CSubtitleObject> copy(s.object->Clone(0));
    EXPECT_EQ(copy->m_text, s.object->m_text);
    EXPECT_EQ(copy->m_sourcePath, "/x/y.srt");
    EXPECT_EQ(copy->m_encoding, 1);
    ASSERT_EQ(copy->GetItems().size(), 1u);
    // The copy owns items of its own, so parsing or clearing one object cannot pull them from
    // under the other.
    EXPECT_NE(copy->GetItems()[0].get(), s.object->GetItems()[0].get());
    EXPECT_EQ(copy->GetItems()[0]->DurationFrames, 50);
    CSubtitleObject other;
    other.Copy(s.object, 2); // neither bit 0 nor bit 2: the text stays
    EXPECT_EQ(other.m_text, kSampleSubtitleText);
}

TEST(SubtitleObject, FontAtTheZoom) {
    struct Case {
        double zoom;
        LONG height;
        const char* face;
    };
    // The zoomed height is rounded to the nearest pixel with halves going away from zero: -37 *
    // 0.5 = -18.5 gives -19, and -37 * 0.1 = -3.7 gives -4. Four pixels is below the limit of 8,
    // so the face changes to Arial.
    const Case cases[] = {{1.0, -37, "Tahoma"}, {0.5, -19, "Tahoma"}, {0.1, -4, "Arial"}};
    for (const Case& c : cases) {
        CSubtitleObject o;
        o.SetZoom(c.zoom);
        o.CreateSubtitleFont();
        ASSERT_NE(o.GetSubtitleFont(), nullptr);
        EXPECT_EQ(o.GetSubtitleFont()->lfHeight, c.height) << c.zoom;
        EXPECT_EQ(Face(*o.GetSubtitleFont()), c.face) << c.zoom;
    }
    // Scaling the object scales the stored height, never to 0.
    struct Scale {
        LONG height;
        int oldH, newH;
        LONG expected;
    };
    // Unlike the zoomed font, the stored height is cut towards zero: -37 * 40 / 80 = -18.5 gives
    // -18. Where that would leave 0, one pixel with the old sign remains: -1 * 0.1 gives -1 and 3
    // * 0.1 gives 1.
    const Scale scales[] = {
        {-37, 80, 40, -18}, {-1, 80, 8, -1}, {3, 80, 8, 1}, {-37, 80, 160, -74}};
    for (const Scale& c : scales) {
        CSubtitleObject o;
        LOGFONTW lf = Font(o);
        lf.lfHeight = c.height;
        o.FindParameter("SubTextFont")->SetKeyValue(0, lf);
        // The cast matters, because 40 / 80 in integers would pass a factor of 0 instead of 0.5.
        o.ScaleParameterValues(double(c.newH) / c.oldH, {0, 0}, {300, c.newH}, {300, c.oldH});
        EXPECT_EQ(Font(o).lfHeight, c.expected) << c.height << " " << c.newH;
    }
}

TEST(SubtitleObject, FramesDrawTheItemWithBackgroundAndContour) {
    QC_REQUIRE_LIBERATION();
    SubtitleScene s;
    LOGFONTW lf = Font(*s.object);
    SetWideField(lf.lfFaceName, "Liberation Sans");
    s.object->FindParameter("SubTextFont")->SetKeyValue(0, lf);
    // The items cover frames 0 to 24 and 50 to 74. Frame 10 therefore falls into the first one and
    // frame 30 into the gap.
    s.object->m_text = "1\r\n00:00:00,000 --> 00:00:01,000\r\nAB\r\n\r\n"
                       "2\r\n00:00:02,000 --> 00:00:03,000\r\nCD\r\n";
    s.object->ParseSubtitleItems();
    s.Set("SubBrush", 1);
    s.SetColour("SubBgColor", 0x0000FF);   // red
    s.SetColour("SubTextColor", 0xFF0000); // blue

    const CBufferedImage& item = s.Render(10);
    ASSERT_TRUE(item.Pixels());
    EXPECT_EQ(item.Width(), 300);
    // This is the last pixel of the 300 by 80 image.
    const auto corner = PixelAt(item, 299, 79);
    EXPECT_EQ(corner.r, 255);
    EXPECT_EQ(corner.a, 255) << "the brush fills behind the text";
    const RECT ink = InkBox(item);
    EXPECT_GT(ink.right, 0);

    const CBufferedImage& between = s.Render(30);
    ASSERT_TRUE(between.Pixels());
    // SubBrush is still 1 here, so an empty ink box also shows that the background is left out
    // when no item covers the frame.
    EXPECT_EQ(InkBox(between).right, 0) << "frames between items are fully transparent";

    // A contour of width 2 puts contour-coloured pixels around the ink; none at zoom 0.2.
    s.Set("SubBrush", 0);
    s.Set("SubCntrWidth", 2);
    s.SetColour("SubCntrColor", 0x00FF00); // green
    // Counts nearly opaque, strongly green pixels. The limit on blue keeps out the blue glyphs and
    // the edge pixels where they blend with the contour.
    auto greens = [&](const CBufferedImage& image) {
        int n = 0;
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x) {
                const auto p = PixelAt(image, x, y);
                n += p.a > 200 && p.g > 200 && p.b < 60;
            }
        return n;
    };
    // The settings have changed since frame 10 was drawn, so the cached picture is dropped and
    // another frame is rendered before frame 10 is asked for again.
    s.object->InvalidateCache();
    s.Render(11);
    const CBufferedImage& contoured = s.Render(10);
    EXPECT_GT(greens(contoured), 20);
    EXPECT_DOUBLE_EQ(s.object->ContourWidthAtZoom(), 2.0);
    s.object->SetZoom(0.2);
    const CBufferedImage& small = s.Render(12);
    // The width follows the zoom: 2 * 0.2 = 0.4 pixels, at which no contour is drawn.
    EXPECT_DOUBLE_EQ(s.object->ContourWidthAtZoom(), 0.4 * 1.0 / 1.0);
    EXPECT_EQ(greens(small), 0);

    // A rectangle under a pixel draws nothing.
    s.object->SetZoom(0.001);
    // 300 by 80 at zoom 0.001 is 0.3 by 0.08 pixels. The image then has no pixel data, so code
    // that reads a frame has to check Pixels() first.
    EXPECT_EQ(s.Render(10).Pixels(), nullptr);
}

TEST(SubtitleObject, EncodingsAndCodePages) {
    const std::pair<int, int> cases[] = {{-3, 0}, {0, 0}, {1, 65001}, {2, 1200}, {7, 1200}};
    for (const auto& [encoding, codePage] : cases)
        EXPECT_EQ(SubtitleEncodingToCodePage(encoding), codePage) << encoding;
    // Settings 0, 1 and 2 survive the way to a code page and back. A specific page such as 1252
    // does not: it becomes setting 0, which stands for the system page.
    const std::pair<int, int> back[] = {{0, 0}, {1252, 0}, {65001, 1}, {1200, 2}};
    for (const auto& [codePage, encoding] : back)
        EXPECT_EQ(SubtitleEncodingOfCodePage(codePage), encoding) << codePage;
}

TEST(SubtitleObject, ReloadsItsFile) {
    SubtitleScene s;
    CountedMessages messages;
    const std::string path = File("reload.srt");
    Write(path, "1\n00:00:00,000 --> 00:00:01,000\nFirst\n");
    s.object->m_sourcePath = path;
    EXPECT_TRUE(s.object->CanReload());
    EXPECT_TRUE(s.object->ReloadFromFile());
    EXPECT_EQ(s.object->m_text, "1\r\n00:00:00,000 --> 00:00:01,000\r\nFirst\r\n");
    // No parse call is needed here, because a reload that changes the text rebuilds the items as
    // well.
    ASSERT_EQ(s.object->GetItems().size(), 1u);
    // The comparison has to come after the line breaks are converted: the file has LF and m_text
    // has CR LF, and yet they count as equal.
    EXPECT_FALSE(s.object->ReloadFromFile()) << "an unchanged file changes nothing";

    // UTF-16 with encoding 2, lone CRs as CR LF.
    const std::u16string wide = u"1\r00:00:00,000 --> 00:00:02,000\rZw\u00f6lf\r";
    std::string bytes;
    // The low byte goes first, which makes the file little-endian: U+00F6 is written as F6 00.
    // After the reload it appears in m_text as C3 B6, so the object keeps its text in UTF-8
    // whatever the file used.
    for (char16_t c : wide)
        bytes += char(c & 0xFF), bytes += char(c >> 8);
    Write(path, bytes);
    s.object->m_encoding = 2;
    EXPECT_TRUE(s.object->ReloadFromFile());
    EXPECT_EQ(s.object->m_text, "1\r\n00:00:00,000 --> 00:00:02,000\r\nZw\xC3\xB6lf\r\n");
    // UTF-8 without a mark on encoding 0 ("Auto") is read as UTF-8, not as the ANSI page.
    Write(path, "1\n00:00:00,000 --> 00:00:02,000\n\xC3\x9Cmlaut \xC3\xBCnd \xC3\x9F\n");
    s.object->m_encoding = 0;
    EXPECT_TRUE(s.object->ReloadFromFile());
    EXPECT_EQ(s.object->m_text,
              "1\r\n00:00:00,000 --> 00:00:02,000\r\n\xC3\x9Cmlaut \xC3\xBCnd \xC3\x9F\r\n");
    // The reload that found nothing new was silent too; a message belongs to a missing or refused
    // file.
    EXPECT_EQ(messages.shown, 0);

    // A missing file, a folder and a FIFO are refused with "File not found!".
    const std::string fifo = File("reload.fifo");
    ::mkfifo(fifo.c_str(), 0600);
    const std::string before = s.object->m_text;
    // The FIFO shows why the kind of file is checked before opening: opening one for reading would
    // normally block until a writer appears. The empty string covers an object without a source
    // file.
    for (const std::string& bad :
         {File("missing.srt"), qc::test::TestRoot().string(), fifo, std::string()}) {
        s.object->m_sourcePath = bad;
        EXPECT_FALSE(s.object->CanReload()) << bad;
        EXPECT_FALSE(s.object->ReloadFromFile()) << bad;
        EXPECT_EQ(s.object->m_text, before);
    }
    // Four bad paths give four messages, one from each ReloadFromFile; CanReload answers without
    // showing anything.
    EXPECT_EQ(messages.shown, 4);
}

TEST(SubtitleObject, StoresItsTextAndReadsTheOlderSettings) {
    const std::string file = File("subtitle.obj");
    {
        SubtitleScene s;
        s.object->m_text = "1\r\n00:00:00,000 --> 00:00:02,000\r\nKept\r\n";
        s.Set("SubHAlign", 2);
        // The writers live in this block, so they are gone before the next block opens the same
        // file for reading.
        CStorageWriter root = CStorageWriter::CreateFileStorage(file, false, false);
        CStorageWriter sub = root.CreateStorage("O");
        EXPECT_TRUE(s.object->Save(sub, nullptr));
        ASSERT_TRUE(root.Commit());
    }
    {
        CStorageReader root = CStorageReader::OpenFileStorage(file, false);
        CStorageReader sub = root.OpenStorage("O");
        // The reading object already sits in a container at 25 frames per second, which Load needs
        // in order to parse the items.
        SubtitleScene back;
        EXPECT_TRUE(back.object->Load(sub, nullptr));
        EXPECT_EQ(back.object->m_text, "1\r\n00:00:00,000 --> 00:00:02,000\r\nKept\r\n");
        EXPECT_EQ(Long(*back.object, "SubHAlign"), 2);
        ASSERT_EQ(back.object->GetItems().size(), 1u) << "loading parses the items";
    }
    // The settings of files written when they were plain values.
    {
        SubtitleScene s;
        CStorageWriter root = CStorageWriter::CreateFileStorage(file, false, false);
        CStorageWriter sub = root.CreateStorage("O");
        // The qualified call skips the object's own Save and writes just the base part, so the
        // text section below can be filled by hand in the older layout.
        EXPECT_TRUE(s.object->CDrawableObject::Save(sub, nullptr));
        auto section = sub.CreateProperties(FMTID_TextObject);
        section.WriteString("Text", "1\r\n00:00:00,000 --> 00:00:01,000\r\nOld\r\n");
        section.WriteInt("TextColor", 0x00FF00);
        section.WriteInt("FillBackground", 1);
        // The spelling of this key is part of the stored format. A corrected name would no longer
        // match what the loader looks for.
        section.WriteInt("Aligment", 1);
        section.WriteInt("Layout", 2);
        section.WriteInt("TextFlags", 4096);
        section.WriteInt("MarginTop", 7);
        section.WriteInt("Height", -20);
        section.WriteString("Name", "Liberation Serif");
        section.WriteInt("fsBold", 1);
        section.WriteInt("fsItalic", 1);
        ASSERT_TRUE(root.Commit());
    }
    CStorageReader root = CStorageReader::OpenFileStorage(file, false);
    CStorageReader sub = root.OpenStorage("O");
    SubtitleScene back;
    EXPECT_TRUE(back.object->Load(sub, nullptr));
    EXPECT_EQ(back.object->m_text, "1\r\n00:00:00,000 --> 00:00:01,000\r\nOld\r\n");
    std::uint32_t colour = 0;
    back.object->FindParameter("SubTextColor")->GetKeyValue(0, &colour);
    EXPECT_EQ(colour, 0x00FF00u);
    EXPECT_EQ(Long(*back.object, "SubBrush"), 1);
    EXPECT_EQ(Long(*back.object, "SubHAlign"), 1);
    EXPECT_EQ(Long(*back.object, "SubVAlign"), 2);
    EXPECT_EQ(Long(*back.object, "SubAA"), 4) << "a missing value takes its default";
    EXPECT_EQ(back.object->GetTextFlags(), 4096u);
    // The margin parameters are numbered and the older keys are named: MarginTop arrives in
    // SubTextMargin1.
    EXPECT_EQ(Long(*back.object, "SubTextMargin1"), 7);
    const LOGFONTW lf = Font(*back.object);
    EXPECT_EQ(lf.lfHeight, -20);
    // The older flag holds just on or off, and fsBold 1 becomes weight 700 in place of the default
    // 400.
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(Face(lf), "Liberation Serif");
    EXPECT_EQ(lf.lfPitchAndFamily, 0x22) << "a missing font value keeps the default";
}

} // namespace

namespace {

TEST(SubtitleObject, GridButtonsEditReloadAndFit) {
    textobj::test::ScopedFactory factory;
    CountedMessages messages;
    SubtitleScene s;
    textobj::test::Grid grid;
    GridRefreshContext context;
    context.grid = &grid;
    context.duration = 100;
    s.object->FillPropertyGrid(context);
    IGridInplaceButton* fit = s.object->GetFitButton();
    IGridInplaceButton* reload = s.object->GetReloadButton();
    ASSERT_NE(fit, nullptr);
    ASSERT_NE(reload, nullptr);
    EXPECT_EQ(fit->GetID(), 1005);
    EXPECT_EQ(fit->GetIconIndex(), 135);
    EXPECT_EQ(reload->GetID(), 1006);
    EXPECT_FALSE(reload->GetEnabled()) << "no source file";

    // The dialog sets the file; the reload button follows it.
    const std::string path = File("grid.srt");
    Write(path, "1\n00:00:00,000 --> 00:00:01,000\nFrom file\n");
    TextObjectServices services;
    // Takes the place of the editor dialog. It receives the current text and hands its results
    // back through the references; returning 1 counts as OK. It captures path by reference, so the
    // services are reset right after the one call that uses them.
    services.EditSubtitles = [&](std::string& text, int& encoding, std::string& file) {
        EXPECT_EQ(text, kSampleSubtitleText);
        text = "1\r\n00:00:00,000 --> 00:00:03,000\r\nEdited\r\n";
        encoding = 1;
        file = path;
        return 1;
    };
    SetTextObjectServices(services);
    PropertyChange edit;
    // The edit button is a parameter of its own and is recognised by its grid item, while the
    // reload click below carries the in-place button and its id 1006.
    edit.notice.item = s.object->FindParameter("SubEditBtn")->GetGridItem();
    s.object->OnPropertyChanged(edit);
    SetTextObjectServices({});
    EXPECT_EQ(s.object->m_encoding, 1);
    EXPECT_EQ(s.object->m_sourcePath, path);
    ASSERT_EQ(s.object->GetItems().size(), 1u);
    // The items come from the text the dialog returned, although the path is already set; the file
    // itself is read at the reload click.
    EXPECT_EQ(s.object->GetItems()[0]->Text, "Edited");
    // This is the pointer fetched before the edit, so the existing button is updated without
    // filling the grid again.
    EXPECT_TRUE(reload->GetEnabled());

    PropertyChange reloadClick;
    reloadClick.notice.button = reload;
    reloadClick.notice.kind = 1006;
    s.object->OnPropertyChanged(reloadClick);
    ASSERT_EQ(s.object->GetItems().size(), 1u);
    EXPECT_EQ(s.object->GetItems()[0]->Text, "From file");
    std::filesystem::remove(path);
    // The same click now fails, shows the message and switches the button off, since the path no
    // longer names a file.
    s.object->OnPropertyChanged(reloadClick);
    EXPECT_EQ(messages.shown, 1) << "File not found!";
    EXPECT_FALSE(reload->GetEnabled());

    // An object in an edit group gets neither button.
    SubtitleScene other;
    const std::vector<CBaseObject*> group{other.object};
    s.object->SetEditGroup(&group);
    textobj::test::Grid groupGrid;
    context.grid = &groupGrid;
    s.object->FillPropertyGrid(context);
    // The first fill had set both pointers. Filling the grid again must clear them, or they would
    // go on pointing at buttons of the earlier grid.
    EXPECT_EQ(s.object->GetFitButton(), nullptr);
    EXPECT_EQ(s.object->GetReloadButton(), nullptr);
    // The group is passed by address, so it is taken off the object while the vector still exists.
    s.object->SetEditGroup(nullptr);
}

TEST(SubtitleObject, FitsTheFontToTheWidth) {
    QC_REQUIRE_LIBERATION();
    SubtitleScene s(100, 300, 80);
    LOGFONTW lf = Font(*s.object);
    SetWideField(lf.lfFaceName, "Liberation Sans");
    s.object->FindParameter("SubTextFont")->SetKeyValue(0, lf);
    s.object->m_text = "1\r\n00:00:00,000 --> 00:00:01,000\r\nA wide subtitle line\r\n";
    s.object->ParseSubtitleItems();
    // Nothing has been rendered yet, so the fit has to find its item from the current time; frame
    // 5 lies inside the item's 0 to 24.
    s.container.CurrentTime = 5;
    s.object->FitSubtitleFontToWidth();
    const LONG fitted = Font(*s.object).lfHeight;
    EXPECT_LT(fitted, 0);
    // The fitted size lays the text out within the width, one pixel more does not.
    auto width = [&](LONG height) {
        LOGFONTW f = Font(*s.object);
        f.lfHeight = height;
        text::StringLayout layout;
        EXPECT_TRUE(layout.Layout(f, "A wide subtitle line", {0, 0, 0, 0}, {}));
        return std::trunc(layout.Bounds().width + 0.99999) + 3;
    };
    EXPECT_LE(width(fitted), 300);
    // Heights are negative, so subtracting 1 makes the text one pixel larger. Together the two
    // checks pin the result to the largest size that fits.
    EXPECT_GT(width(fitted - 1), 300);
    EXPECT_LT(s.object->GetBottom(), 80) << "the height follows the text";
}

} // namespace

// ---- markers at the items and conversion to text objects ----

namespace {

// At 25 frames per second the items cover frames 0 to 25, 10 to 35 and 75 to 100. The second
// overlaps the first, and the third has no text.
const char* kThreeItems = "1\r\n00:00:00,000 --> 00:00:01,000\r\nFirst\r\n\r\n"
                          "2\r\n00:00:00,400 --> 00:00:01,400\r\nSecond\r\n\r\n"
                          "3\r\n00:00:03,000 --> 00:00:04,000\r\n\r\n";

// A subtitle object starting at frame 10 of a real scene container at 25 fps.
struct ConvertScene {
    qc::objtest::CTestScene scene;
    // The container takes the scene's address, so the scene must be declared before it: members
    // are built in this order and destroyed in reverse.
    CObjectsContainer container{&scene};
    CSubtitleObject* object = nullptr;
    explicit ConvertScene(const std::string& text = kThreeItems) {
        RegisterModelObjectClasses(CObjectFactory::Instance());
        scene.Project.FrameRate = 25;
        container.Initialize(nullptr, false);
        container.SetUndoLimit(10);
        object = new CSubtitleObject();
        // This reference ends with the constructor. From then on the plain pointer depends on the
        // container keeping the object.
        const ObjectRef hold = ObjectRef::Attach(object);
        EXPECT_TRUE(container.Add(object));
        object->SetStartAndDurationQuiet(10, 200);
        object->SetRect(0, 0, 300, 80);
        object->m_text = text;
        // Parsing comes last because it needs the text, the container and the project's frame rate
        // to be in place.
        object->ParseSubtitleItems();
    }
    void Set(const char* key, std::int32_t v) { object->FindParameter(key)->SetKeyValue(0, v); }
    // Returns the texts in container order; the tests rely on that when they take index 0 as the
    // first item.
    std::vector<CAdvTextObject*> Texts() {
        std::vector<CAdvTextObject*> out;
        for (int i = 0; i < container.GetSize(); ++i)
            if (auto* t = dynamic_cast<CAdvTextObject*>(container.GetAt(i)))
                out.push_back(t);
        return out;
    }
};

TEST(SubtitleConversion, OneTextPerItemOnOneNewLayer) {
    QC_REQUIRE_LIBERATION();
    ConvertScene s;
    s.Set("SubHAlign", 1);
    s.Set("SubVAlign", 2);
    s.Set("SubTextMargin1", 10);
    s.Set("SubTextMargin3", 20);
    s.Set("SubCntrWidth", 5);
    LOGFONTW font = Font(*s.object);
    font.lfHeight = -37;
    SetWideField(font.lfFaceName, "Liberation Sans");
    s.object->FindParameter("SubTextFont")->SetKeyValue(0, font);
    const int undo = s.container.GetUndoCount();

    ASSERT_TRUE(s.object->ConvertSubtitlesToText(true));
    EXPECT_EQ(s.container.GetUndoCount(), undo + 1) << "one undo step";
    const std::vector<CAdvTextObject*> texts = s.Texts();
    ASSERT_EQ(texts.size(), 2u) << "the item without text makes none";
    EXPECT_EQ(std::string(texts[0]->GetSourceText().begin(), texts[0]->GetSourceText().end()),
              "First");
    // Timed like the items, the second moved to the end of the first.
    EXPECT_EQ(texts[0]->GetStartTime(), 10);
    EXPECT_EQ(texts[0]->GetDuration(), 25);
    // The second item would start at 10 + 10 = 20, inside the first text, which runs from 10 to
    // 35. It is moved to 35 and keeps its full 25 frames, so it ends at 60 rather than at 45.
    EXPECT_EQ(texts[1]->GetStartTime(), 35);
    EXPECT_EQ(texts[1]->GetDuration(), 25);
    // Both on one new layer, not the subtitles' own.
    CLayerObject* layer = s.container.GetLayerOfObject(texts[0]);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(s.container.GetLayerOfObject(texts[1]), layer);
    EXPECT_NE(s.container.GetLayerOfObject(s.object), layer);
    // The subtitles' settings.
    for (CAdvTextObject* t : texts) {
        const richtext::typeParagraph p = t->ParagraphAt(0);
        EXPECT_EQ(p.alignment, 3);
        EXPECT_EQ(p.flowCode, 102);
        // The margins above and below the text become paragraph spacing: margin 1 goes before the
        // paragraph and margin 3 after it.
        EXPECT_EQ(p.spaceBefore, 10);
        EXPECT_EQ(p.spaceAfter, 20);
        EXPECT_EQ(t->m_verticalAlign, 21);
        EXPECT_EQ(t->m_autoSize, 0);
        EXPECT_EQ(t->CharAt(0).outlineWidth, 2);
        EXPECT_EQ(t->BaseFontAt(0).lfHeight, 46);
    }
    // The converted texts draw their own text through the frame path.
    s.container.SetCurrentTime(texts[0]->GetStartTime(), false);
    // The rectangle is in fixed point with 12 fraction bits, so 300 << 12 stands for 300 pixels.
    // The time is set first so that the text is on screen when its frame is prepared.
    texts[0]->PrepareFrame(FixedRect{0, 0, 300 << 12, 80 << 12});
    const CBufferedImage& drawn = texts[0]->GetBufferedImage();
    ASSERT_TRUE(drawn.Pixels());
    EXPECT_GT(InkBox(drawn).right, 0) << "the item's text is drawn";
    // Undo takes all of them away.
    s.container.Undo();
    EXPECT_TRUE(s.Texts().empty());
}

TEST(SubtitleConversion, SettingsTables) {
    // Alignments 0, 1 and 2 turn into 1, 3 and 2. With wrapping on, trimming 0 gives flow code 102
    // and the nonzero modes tried give 101, even the out-of-range 9. With wrapping off, the
    // trimming values 0 and 2 come through unchanged. Contour 4 gives outline 2, and contour 1
    // still gives 1.
    struct Case {
        std::int32_t hAlign, noWrap, trim, contour;
        int alignment, flowCode, outline;
    } cases[] = {
        {0, 0, 0, 1, 1, 102, 1}, {2, 0, 1, 0, 2, 101, -1}, {1, 1, 0, 4, 3, 0, 2},
        {1, 1, 2, 0, 3, 2, -1},  {1, 0, 3, 0, 3, 101, -1}, {1, 0, 9, 0, 3, 101, -1},
    };
    // Without a contour the text keeps its own outline width (-1 in the table).
    const std::int32_t ownOutline = CAdvTextObject().CurrentStyle().outlineWidth;
    for (const Case& c : cases) {
        ConvertScene s;
        s.Set("SubHAlign", c.hAlign);
        s.Set("SubTextFlag6", c.noWrap); // "No wrap"
        s.Set("SubTrimMode", c.trim);
        s.Set("SubCntrWidth", c.contour);
        ASSERT_TRUE(s.object->ConvertSubtitlesToText(false));
        const CAdvTextObject* t = s.Texts().front();
        EXPECT_EQ(t->ParagraphAt(0).alignment, c.alignment) << c.hAlign;
        EXPECT_EQ(t->ParagraphAt(0).flowCode, c.flowCode) << c.noWrap << "/" << c.trim;
        EXPECT_EQ(t->CharAt(0).outlineWidth, c.outline < 0 ? ownOutline : c.outline) << c.contour;
    }
}

TEST(SubtitleConversion, NothingToConvert) {
    // Parsing may yield an item here, but it has no text. The unchanged undo count shows that this
    // is found out before an undo step is recorded.
    ConvertScene s("1\r\n00:00:00,000 --> 00:00:01,000\r\n\r\n");
    const int undo = s.container.GetUndoCount();
    const int size = s.container.GetSize();
    EXPECT_FALSE(s.object->ConvertSubtitlesToText(true));
    EXPECT_EQ(s.container.GetUndoCount(), undo);
    EXPECT_EQ(s.container.GetSize(), size);
    CSubtitleObject loose;
    EXPECT_FALSE(loose.ConvertSubtitlesToText(true)) << "outside a container";
}

TEST(SubtitleConversion, MarkersAtTheItemStarts) {
    ConvertScene s;
    TextObjectServices services = GetTextObjectServices();
    const TextObjectServices saved = services;
    int shown = 0;
    services.HasTimeline = [] { return true; };
    services.ShowObjectMarkers = [&](CBaseObject*) { ++shown; };
    SetTextObjectServices(services);
    MarkerRef old = MakeSharedMarker();
    old->m_StartTime = 10;
    old->m_Name = "kept";
    MarkerRef late = MakeSharedMarker();
    late->m_StartTime = 500;
    // Added in the wrong order on purpose of the check below, which expects the list sorted by
    // start.
    s.object->AddMarker(late);
    s.object->AddMarker(old);
    const auto starts = [&] {
        std::vector<int> out;
        for (const MarkerRef& m : s.object->GetChildren().GetMarkers())
            out.push_back(m->m_StartTime);
        return out;
    };
    EXPECT_TRUE(s.object->AddItemMarkers());
    // Marker times count from the object's start, so they are 0, 10 and 75 although the object
    // begins at frame 10. The item without text gets a marker too. The start at 10 is already
    // taken and adds no second one, and the marker at 500 stays although it lies beyond the
    // object's 200 frames.
    EXPECT_EQ(starts(), (std::vector<int>{0, 10, 75, 500}));
    EXPECT_EQ(s.object->GetChildren().GetMarkers()[1]->m_Name, "kept");
    EXPECT_EQ(s.object->GetChildren().GetMarkers()[0]->m_VisibleArea, 1);
    EXPECT_FALSE(s.object->AddItemMarkers()) << "pressed again: nothing new";
    EXPECT_EQ(starts().size(), 4u);
    // The second press added nothing and returned false, yet it still showed the markers in the
    // timeline.
    EXPECT_EQ(shown, 2);
    // Without a timeline window nothing is added.
    services.HasTimeline = [] { return false; };
    SetTextObjectServices(services);
    ConvertScene bare;
    EXPECT_FALSE(bare.object->AddItemMarkers());
    EXPECT_TRUE(bare.object->GetChildren().GetMarkers().empty());
    // The services are global and the test's callback refers to the local counter, so the saved
    // set has to be back before the test ends. The checks above are EXPECTs, which do not leave
    // the test early.
    SetTextObjectServices(saved);
}

} // namespace
