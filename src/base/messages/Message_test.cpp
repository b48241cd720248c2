/*
 * Checks the options arithmetic, the answer without a presenter and the choice between translated
 * and English formats. The message tests replace the presenter with one that captures the content,
 * then compare the text it received. Presenter and language manager are shared by the whole
 * process, so the tests that install a presenter remove it at the end.
 */
#include "base/messages/Message.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "TestEnvironment.h"
#include "base/langstrings/ProgramStringSource.h"
#include "base/resources/ResourceStore.h"

namespace {

// Shows every message into shown, answering 1.
void CaptureContent(std::string& shown) {
    // The lambda refers to the caller's string, so the presenter must be removed before that
    // string goes out of scope.
    msg::SetTaskMessagePresenter([&shown](const std::string&, const std::string& content, DWORD,
                                          wk::Wnd*, int, const std::vector<std::int32_t>&,
                                          qc::base::MessageSettings*) {
        shown = content;
        return INT_PTR(1);
    });
}

TEST(MessageOptionsTest, SwitchesAndClassDefaults) {
    EXPECT_EQ(msg::DefaultOptionsSplit, 3);
    EXPECT_EQ(msg::DefaultOptionsSplitHide, 7);
    // The third case has turn-off on and split off: valid 1 plus hide 4 gives 5.
    struct Case {
        std::uint64_t first, second;
        BYTE options;
    } cases[] = {
        {0, 0, 3},
        {msg::MessageSwitch(1, false), 0, 1},
        {msg::MessageSwitch(2, true), msg::MessageSwitch(1, false), 5},
        // The first argument is searched first.
        {msg::MessageSwitch(2, false), msg::MessageSwitch(2, true), 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(msg::MakeMessageOptions(c.first, c.second), c.options);
    // Setting bit 1 gives 0xF7, and clearing bits 0 and 2 leaves 0xF2.
    EXPECT_EQ(msg::DefaultMessageOptions(0xF5), 0xF2);
    using Confirm = msg::CMessageT<1286, 0>;
    using Warn = msg::CMessageT<262, 1>;
    // The second template argument picks the class default: 0 gives 7, 1 gives 3.
    // DefaultMessageOptions(0) is 2, which lacks bit 0, so the class default still holds; 3 has
    // bit 0 and replaces it.
    EXPECT_EQ(Confirm("Messages.X").GetOptions(), 7);
    EXPECT_EQ(Warn("Messages.X").GetOptions(), 3);
    EXPECT_EQ(Confirm("Messages.X", msg::DefaultMessageOptions(0)).GetOptions(), 7);
    EXPECT_EQ(Confirm("Messages.X", 3).GetOptions(), 3);
    EXPECT_TRUE(msg::IsAnswerOrNone(0, 6));
    EXPECT_TRUE(msg::IsAnswerOrNone(6, 6));
    EXPECT_FALSE(msg::IsAnswerOrNone(7, 6));
}

TEST(MessageTest, WithoutPresenterNothingIsShownAndTheAnswerIsCancel) {
    // Starts at a value that is not an answer, so the 2 below must have been written by Show.
    INT_PTR answer = -1;
    msg::CMessageT<513, 1>(20004).Show(answer, nullptr);
    EXPECT_EQ(answer, 2);
}

TEST(MessageTest, FormattedContentReachesThePresenter) {
    std::string shown;
    CaptureContent(shown);
    qc::base::CLanguageManager::Instance().SetStringByKey("Messages.Count", "%d files in %s");
    INT_PTR answer = 0;
    msg::ShowMessageFormat(answer, msg::CMessageT<769, 1>("Messages.Count"), nullptr, 3, "a");
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(shown, "3 files in a");
    msg::SetTaskMessagePresenter(nullptr);
}

// A translated text is the printf format only where it reads the arguments its English text reads;
// otherwise the English text is shown, and a translation without an English text shows as it
// stands (reading no argument).
TEST(MessageTest, TranslatedFormatsReadOnlyTheArgumentsOfTheEnglishText) {
    namespace fs = std::filesystem;
    const fs::path loc = qc::test::TestRoot() / "Localizations";
    fs::create_directories(loc / "en");
    fs::create_directories(loc / "de");
    qc::test::WriteFileBytes(loc / "en/m.ini", "[Messages]\nQfSame=%d files in %s\n"
                                               "QfSwapped=%d files in %s\nQfExtra=%d files\n"
                                               "QfWrites=%d files\nQfNumbered=%d files in %s\n"
                                               "QfWidth=%d files\nQfSplit=First %d\\nHeadline\n");
    // Only QfSame reads the same argument types in the same order as its English text. The others
    // swap, add or number conversions, write through "%n" or take a width from "*". QfSplit has
    // its conversion in the headline line, so its content "Erste" does not match "First %d".
    // QfOnlyHere has no English text.
    qc::test::WriteFileBytes(loc / "de/m.ini",
                             "[Messages]\nQfSame=%i Dateien in %s\nQfSwapped=%s: %d Dateien\n"
                             "QfExtra=%d Dateien in %s\nQfWrites=%d Dateien%n\n"
                             "QfNumbered=%2$s: %1$d Dateien\nQfWidth=%*d Dateien\n"
                             "QfSplit=Erste\\nKopf %d\nQfOnlyHere=%s 100%\n");
    auto& lm = qc::base::CLanguageManager::Instance();
    ASSERT_TRUE(lm.LoadLanguage(loc.string(), "de"));
    std::string shown;
    CaptureContent(shown);
    struct Case {
        const char* key;
        const char* shown;
    } cases[] = {
        {"Messages.QfSame", "3 Dateien in a"},   {"Messages.QfSwapped", "3 files in a"},
        {"Messages.QfExtra", "3 files"},         {"Messages.QfWrites", "3 files"},
        {"Messages.QfNumbered", "3 files in a"}, {"Messages.QfWidth", "3 files"},
        {"Messages.QfSplit", "First 3"},         {"Messages.QfOnlyHere", "%s 100%"},
    };
    for (const auto& c : cases) {
        INT_PTR answer = 0;
        // Cleared for each case, because neighbouring cases expect the same text and a leftover
        // would hide a message that never arrived.
        shown.clear();
        msg::ShowMessageFormat(answer, msg::CMessageT<769, 1>(c.key), nullptr, 3, "a");
        EXPECT_EQ(shown, c.shown) << c.key;
    }

    // A string id whose text comes from a language's string table is checked against the English
    // table ("Track", id 20056).
    const fs::path install = qc::test::TestRoot() / "install";
    fs::create_directories(install / "Localizations");
    // The English text "Track" reads no argument while this one has two conversions, so the
    // English text must be shown.
    qc::test::WriteFileBytes(install / "Localizations/German.strings",
                             "[Strings]\n20056=Spur %s%n\n");
    qc::resources::ResourceStore store(install.string());
    ASSERT_TRUE(store.SetLanguageLibrary("german.dll"));
    qc::base::CProgramStringSource source(&store);
    lm.SetStringSource(&source);
    INT_PTR answer = 0;
    msg::ShowMessageFormat(answer, msg::CMessageT<769, 1>(20056), nullptr, "a");
    EXPECT_EQ(shown, "Track");
    // The source and its store are locals of this test, so the manager must let go of them before
    // they are destroyed.
    lm.SetStringSource(nullptr);
    msg::SetTaskMessagePresenter(nullptr);
}

} // namespace
