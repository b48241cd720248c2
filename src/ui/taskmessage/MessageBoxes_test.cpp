/*
 * Checks the message box wrappers by what reaches the dialog. A test gives the harness the answer
 * first, then calls the box and compares the last shown task's title, icon, texts and buttons. The
 * fixture resets the parameters and loads a small English language file before each test. Further
 * tests cover the remembered check box, the English fallback of a format, link handling and the
 * mirrored layout.
 */
#include "ui/taskmessage/MessageBoxes.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "base/appbase/ApplicationBase.h"
#include "base/langstrings/ProgramStringSource.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/taskmessage/TaskMessage.h"

namespace fs = std::filesystem;

namespace qc::ui {
namespace {

class MessageBoxesTest : public ::testing::Test {
protected:
    void SetUp() override {
        params = &settings::GetAppParams();
        base::ResetAppParameters();
        loc = qc::test::TestRoot() / "Localizations";
        fs::create_directories(loc / "en");
        // The doubled backslash puts a backslash and an n into the file; the loaded text holds a
        // line feed there.
        qc::test::WriteFileBytes(loc / "en" / "Messages.ini",
                                 "[Messages]\n"
                                 "SaveOnExport=Save the project before export?\n"
                                 "Titled=Body\\nNot a heading\n"
                                 "TitledTitle=Own heading\n"
                                 "TwoLines=Body<br/>more\\nHeading\n"
                                 "Count=%d files<br/>left\\n%s\n");
        auto& lm = base::CLanguageManager::Instance();
        lm.SetStringSource(&source);
        // The whole language is loaded only while no message settings are registered; this
        // fixture's own file is loaded each time after that.
        if (lm.GetMessageSettingsCount() == 0)
            lm.LoadLanguage(loc.string(), "EN");
        // Texts another suite of the program loaded first give way to these.
        lm.LoadLanguageFile((loc / "en" / "Messages.ini").string(), true);
    }
    void TearDown() override {
        // The language manager outlives the fixture and points at its source member, so the
        // pointer is taken back before the member is destroyed. The opener is reset too, since a
        // test's lambda refers to its own locals.
        base::CLanguageManager::Instance().SetStringSource(nullptr);
        wk::SetShellOpenRunner(nullptr);
    }
    // Keeps the order of the shown buttons; a test that does not care about the order sorts the
    // ids first.
    static std::vector<int> Ids(const wk::test::Harness::ShownTask& t) {
        std::vector<int> ids;
        for (const auto& b : t.buttons)
            ids.push_back(b.id);
        return ids;
    }
    // Reads the stored registry file with jq, so a test sees what was written and not what is held
    // in memory. The filter is appended to the program's key, and the line feed that ends jq's
    // output is cut off.
    static std::string Jq(const std::string& filter) {
        auto r =
            qc::test::RunCommand({"jq", "-c", ".keys[\"Software\\\\Tolvane\\\\Quillcut\"]" + filter,
                                  regstore::HivePath(HKEY_CURRENT_USER)});
        if (!r.out.empty() && r.out.back() == '\n')
            r.out.pop_back();
        return r.out;
    }

    wk::test::Harness h;
    base::CProgramStringSource source;
    settings::AppParams* params = nullptr;
    fs::path loc;
};

// The low six bits pick the common buttons, the 0xF00 part picks title and icon, and other bits
// add buttons. 0x118E is 0x1000 (button 20114), 0x100 (warning), 0x80 (button 20112) and 0x0E
// (buttons 6, 7 and 2).
TEST_F(MessageBoxesTest, FlagsChooseTitleIconAndButtons) {
    struct Case {
        DWORD flags;
        INT_PTR press;
        const char* title;
        int icon;
        std::vector<int> ids;
    } cases[] = {
        {0x506, 6, "Confirmation", wk::TD_WARNING_ICON, {6, 7}},
        {0x118E, 20114, "Warning", wk::TD_WARNING_ICON, {6, 7, 2, 20112, 20114}},
        {0x201, 1, "Error", wk::TD_ERROR_ICON, {1}},
        {0x101, 1, "Warning", wk::TD_WARNING_ICON, {1}},
        {0x106, 7, "Warning", wk::TD_WARNING_ICON, {6, 7}},
        {0x301, 1, "Information", wk::TD_INFORMATION_ICON, {1}},
        {0x10E, 2, "Warning", wk::TD_WARNING_ICON, {6, 7, 2}},
        {0x400, 1, "Information", wk::TD_SHIELD_ICON, {1}}, // no button: OK
        {0x41, 20116, "Information", wk::TD_NO_ICON, {1, 20116}},
    };
    for (const auto& c : cases) {
        h.AnswerTask(c.press);
        EXPECT_EQ(MessageBoxText("Body", c.flags), c.press) << std::hex << c.flags;
        const auto& t = h.ShownTasks().back();
        EXPECT_EQ(t.title, c.title) << std::hex << c.flags;
        EXPECT_EQ(t.icon, c.icon) << std::hex << c.flags;
        auto ids = Ids(t), want = c.ids;
        std::sort(ids.begin(), ids.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(ids, want) << std::hex << c.flags;
    }
    // Index 1 is the 0x118E case, the one with button 20114.
    for (const auto& b : h.ShownTasks()[1].buttons)
        if (b.id == 20114) {
            EXPECT_EQ(b.text, "Skip All");
        }
}

// The cases cover a missing separator, an empty body and a dropped third line. "x<br/>y\nH" shows
// that the mark becomes a line feed without moving the split.
TEST_F(MessageBoxesTest, TextsSplitIntoBodyAndHeading) {
    struct Case {
        std::string text;
        const char* heading;
        const char* body;
    } cases[] = {
        {"A\nB", "B", "A"},          {"A", "", "A"}, {"\nB", "B", ""}, {"x<br/>y\nH", "H", "x\ny"},
        {"A\nB\nDropped", "B", "A"}, {"", "", ""},
    };
    for (const auto& c : cases) {
        h.AnswerTask(1);
        MessageBoxText(c.text, 0x301);
        EXPECT_EQ(h.ShownTasks().back().instruction, c.heading) << c.text;
        EXPECT_EQ(h.ShownTasks().back().content, c.body) << c.text;
    }
    h.AnswerTask(1);
    // The owner has to be written out here, as the variable arguments start after it.
    MessageBoxTextFormat("%d of %s\nCopying", 0x301, nullptr, 3, "five");
    EXPECT_EQ(h.ShownTasks().back().content, "3 of five");
    EXPECT_EQ(h.ShownTasks().back().instruction, "Copying");
    // TaskMessageBox takes the caller's title; without one the dialog keeps its default.
    h.AnswerTask(1);
    TaskMessageBox(nullptr, "c", "Own", nullptr, nullptr, 0x301, nullptr);
    EXPECT_EQ(h.ShownTasks().back().title, "Own");
    // Extra ids add one button each; an id given again relabels its button.
    const std::vector<std::int32_t> ids{20015, 20016, 20015};
    h.AnswerTask(20016);
    EXPECT_EQ(TaskMessageBox(nullptr, "c", "Own", nullptr, &ids, 0x301, nullptr), 20016);
    // 20015 is given twice yet listed once, in its first place, ahead of the OK button of 0x301.
    EXPECT_EQ(Ids(h.ShownTasks().back()), (std::vector<int>{20015, 20016, 1}));
}

TEST_F(MessageBoxesTest, KeyedTextsAndTheirHeadings) {
    h.AnswerTask(1);
    MessageBoxKey("Messages.Titled", 0x301);
    EXPECT_EQ(h.ShownTasks().back().instruction, "Own heading");
    EXPECT_EQ(h.ShownTasks().back().content, "Body\nNot a heading"); // never split
    h.AnswerTask(1);
    MessageBoxKey("Messages.TwoLines", 0x301);
    EXPECT_EQ(h.ShownTasks().back().instruction, "Heading");
    EXPECT_EQ(h.ShownTasks().back().content, "Body<br/>more"); // this path keeps "<br/>"
    h.AnswerTask(1);
    MessageBoxKey("Messages.TwoLines", 0x301, nullptr, false);
    EXPECT_EQ(h.ShownTasks().back().instruction, "");
    h.AnswerTask(1);
    // Once filled, the text is "4 files<br/>left\nDone"; the split then takes "Done" as the
    // heading, and the mark in the body becomes a line feed.
    MessageBoxKeyFormat("Messages.Count", 0x301, nullptr, 4, "Done");
    EXPECT_EQ(h.ShownTasks().back().content, "4 files\nleft");
    EXPECT_EQ(h.ShownTasks().back().instruction, "Done");
    // A key without any text shows an empty box, and a settings-less key no check box.
    h.AnswerTask(1);
    EXPECT_EQ(MessageBoxKey("Messages.NoSuchKey", 0x301), 1);
    EXPECT_EQ(h.ShownTasks().back().content, "");
    EXPECT_TRUE(h.ShownTasks().back().verification.empty());
}

TEST_F(MessageBoxesTest, KeyedMessageRemembersTheCheckBoxUnlessCancelled) {
    QC_REQUIRE_TOOL("jq");
    const std::string hive = regstore::HivePath(HKEY_CURRENT_USER);
    ASSERT_EQ(params->MsgSaveOnExport, 1);
    // The cancel comes first, while nothing is stored yet: neither the flag nor the file may
    // change, so the ticked box has to be ignored.
    h.AnswerTask(2, true); // Esc with the box ticked
    EXPECT_EQ(MessageBoxKey("Messages.SaveOnExport", 0x506), 2);
    EXPECT_FALSE(h.ShownTasks().back().verificationChecked); // shown unchecked
    EXPECT_FALSE(h.ShownTasks().back().verification.empty());
    EXPECT_EQ(params->MsgSaveOnExport, 1);
    EXPECT_FALSE(fs::exists(hive));

    // Yes with the box ticked sets the show flag to 0 and stores the answer as 1.
    h.AnswerTask(6, true);
    EXPECT_EQ(MessageBoxKey("Messages.SaveOnExport", 0x506), 6);
    EXPECT_EQ(Jq(".MsgSaveOnExport.data"), "0");
    EXPECT_EQ(Jq(".UseSaveOnExport.data"), "1");
}

TEST_F(MessageBoxesTest, TranslatedFormatWithOtherConversionsFallsBackToEnglish) {
    fs::create_directories(loc / "de");
    // The German format has its two conversions in the opposite order to the English one, so
    // filling it with 4 and "Done" would mismatch both; the English texts are expected instead.
    qc::test::WriteFileBytes(loc / "de" / "Messages.ini",
                             "[Messages]\nCount=%s Dateien\\n%d\nSaveOnExport=Speichern?\n");
    auto& lm = base::CLanguageManager::Instance();
    ASSERT_TRUE(lm.LoadLanguage(loc.string(), "de"));
    h.AnswerTask(1);
    MessageBoxKeyFormat("Messages.Count", 0x301, nullptr, 4, "Done");
    EXPECT_EQ(h.ShownTasks().back().content, "4 files\nleft");
    EXPECT_EQ(h.ShownTasks().back().instruction, "Done");
}

TEST_F(MessageBoxesTest, OnlyWebAndMailLinksReachTheOpener) {
    std::vector<std::vector<std::string>> opened;
    wk::SetShellOpenRunner([&](const std::vector<std::string>& argv) {
        opened.push_back(argv);
        return true;
    });
    int mails = 0;
    SetSupportMailRoutine([&] { ++mails; });
    ClickMessageLink(GetSupportEmail());
    // The whole link must arrive as one argument, spaces and semicolon included.
    ClickMessageLink("https://example.org/a b;rm -rf ~");
    ClickMessageLink("HTTP://example.org/");
    ClickMessageLink("mailto:someone@example.org");
    // Even "http:" is refused, because the scheme is matched with its "//" and needs something
    // after it.
    for (const char* refused : {"file:///usr/bin/xterm", "/usr/share/applications/x.desktop",
                                "javascript:alert(1)", "http:", "smb://host/share"})
        ClickMessageLink(refused);
    // The routine refers to the local counter. It is cleared ahead of the ASSERT below, whose
    // early return would otherwise leave it set.
    SetSupportMailRoutine(nullptr);
    EXPECT_EQ(mails, 1);
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0],
              (std::vector<std::string>{"xdg-open", "https://example.org/a b;rm -rf ~"}));
    EXPECT_EQ(opened[2][1], "mailto:someone@example.org");
}

TEST_F(MessageBoxesTest, RightToLeftLanguagesMirrorTheDialog) {
    base::CApplicationBase app("QuillcutTest-" + std::to_string(::getpid()), "Quillcut");
    // Starts as true, so the first EXPECT_FALSE also proves that the callback ran.
    bool mirrored = true;
    h.AnswerTask([&](wk::TaskDialog& d) {
        mirrored = (d.m_dwFlags & wk::TDF_RTL_LAYOUT) != 0;
        return INT_PTR(1);
    });
    MessageBoxText("Body", 0x301);
    EXPECT_FALSE(mirrored);
    // The language is found by its culture, not by a fixed index; the ASSERT after the loop stops
    // the test when no "ar" was selected.
    for (int language = 0; language < base::CApplicationBase::GetLanguageCount(); ++language)
        if (base::CApplicationBase::GetLanguageCulture(language) == "ar")
            app.SetCurrentLanguage(language);
    ASSERT_TRUE(app.IsRightToLeftLanguage());
    h.AnswerTask([&](wk::TaskDialog& d) {
        mirrored = (d.m_dwFlags & wk::TDF_RTL_LAYOUT) != 0;
        return INT_PTR(1);
    });
    MessageBoxText("Body", 0x301);
    EXPECT_TRUE(mirrored);
}

} // namespace
} // namespace qc::ui
