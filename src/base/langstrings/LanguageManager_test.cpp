/*
 * Drives the language manager and its helpers from outside: language files written to a scratch
 * folder, a counting in-memory string table, in-memory bars and controls, and direct calls for
 * printf formats and per-language lists. Most manager cases build a local CLanguageManager, so
 * caches and the once-only error reports start empty; the command bar case loads the shared
 * Instance(), which keeps those texts afterwards. String sources and the parameter table live on a
 * test's stack and are held by pointer, so the tests that register them clear the pointer as their
 * last step.
 */
#include "base/langstrings/LanguageManager.h"

#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "base/appparams/AppParameters.h"
#include "base/langstrings/CommandBarText.h"
#include "base/langstrings/ProgramStringSource.h"

namespace fs = std::filesystem;
using namespace qc::base;

namespace {

// A string table that counts how often it is asked.
struct FakeSource : IStringGetter {
    std::map<std::uint32_t, std::string> ids;
    std::map<std::string, std::string> keys;
    // Counts id lookups only; key lookups go unrecorded.
    int idCalls = 0;
    // A miss leaves text untouched. An empty stored text would still count as found here, unlike
    // in GetString, where the length decides.
    bool GetKeyString(const std::string& key, std::string& text) override {
        auto it = keys.find(key);
        if (it == keys.end())
            return false;
        text = it->second;
        return true;
    }
    // The returned length doubles as the found flag, so an entry such as {5, ""} gives 0, just
    // like an absent id. The counter rises before the lookup, so misses count too.
    int GetString(std::uint32_t id, std::string& text) override {
        ++idCalls;
        auto it = ids.find(id);
        if (it == ids.end())
            return 0;
        text = it->second;
        return static_cast<int>(text.size());
    }
};

class LanguageManagerTest : public ::testing::Test {
protected:
    fs::path loc = qc::test::TestRoot() / "install" / "Localizations";
    // Creates the parent folders first, so a test adds a language folder just by writing a file
    // into it. The text has to reach the disk byte for byte, since tests pass a byte-order mark
    // and invalid UTF-8.
    void Write(const std::string& rel, const std::string& text) {
        fs::create_directories((loc / rel).parent_path());
        qc::test::WriteFileBytes(loc / rel, text);
    }
};

TEST_F(LanguageManagerTest, FilesOfTheLanguageWinAndEnglishFillsTheGaps) {
    // The semicolon inside a value must survive, and blanks around and inside the section brackets
    // are dropped. The C++ literal doubles its backslashes: Slash is x, two backslashes, n, y on
    // disk. Only the second backslash joins the n to form a line break, so the first one stays in
    // the expected text.
    Write("de/a.ini", "\xEF\xBB\xBF[Common]\nOk = Gut\nNote = a; b\n  [ Spaced ]  \nk=v\n"
                      "[Lines]\nTwo=First\\nSecond\nSlash=x\\\\ny\n");
    // Same key in two files: the file whose name sorts first wins.
    Write("de/b.ini", "[Common]\nOk=Später\nOnlyB=b\n");
    // Files that break a rule contribute nothing, the others still load.
    Write("de/c_dupkey.ini", "[Bad]\nk=1\nk=2\n");
    // A line in a section without an equals sign rejects the file.
    Write("de/d_noeq.ini", "[Bad2]\nno equals here\n");
    // An equals sign with no key before it rejects the file.
    Write("de/e_eqfirst.ini", "[Bad3]\n=x\n");
    // The section bracket is never closed, so k must not turn up under "Bad4" either.
    Write("de/f_bracket.ini", "[Bad4\nk=1\n");
    // Repeating a section within one file is an error, so even k from its first occurrence is
    // dropped. The same section in two files is fine, as [Common] shows.
    Write("de/g_dupsec.ini", "[Bad5]\nk=1\n[Bad5]\nj=2\n");
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is no continuation byte, so the file is not
    // UTF-8.
    Write("de/h_utf8.ini", "[Bad6]\nk=\xC3\x28\n");
    // A key ahead of the first section does not reject the file: Common.Pre loads, while "before"
    // is reachable neither bare nor with a leading dot.
    Write("de/i_pre.ini", "before=1\n[Common]\nPre=ok\n");
    // Holds valid INI text, so only its extension keeps it out.
    Write("de/readme.txt", "[Common]\nTxt=1\n");
    // Ok is already cached from the German files when this one is read and keeps "Gut";
    // EnglishOnly has no German text and is added.
    Write("en/a.ini", "[Common]\nOk=OK\nEnglishOnly=Only English\n");

    CLanguageManager lm;
    ASSERT_TRUE(lm.LoadLanguage(loc.string(), "DE"));
    struct Case {
        const char* key;
        const char* text;
    } cases[] = {
        {"Common.Ok", "Gut"},      {"Common.EnglishOnly", "Only English"},
        {"Common.OnlyB", "b"},     {"Common.Note", "a; b"},
        {"Spaced.k", "v"},         {"Lines.Two", "First\nSecond"},
        {"Lines.Slash", "x\\\ny"}, {"Common.Pre", "ok"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lm.GetStringRef(c.key), c.text) << c.key;
    // These are the keys that would exist if a rejected file had been used in part, up to the line
    // that breaks the rule.
    for (const char* absent : {"Bad.k", "Bad2.no equals here", "Bad3.", "Bad4.k", "Bad5.k",
                               "Bad5.j", "Bad6.k", "Common.Txt", ".before", "before"})
        EXPECT_FALSE(lm.HasKey(absent)) << absent;
    EXPECT_EQ(lm.GetStringByKey("Common.Missing", "Fallback"), "Fallback");
    EXPECT_FALSE(lm.HasKey("Common.Missing")); // a default is never cached
    EXPECT_EQ(lm.GetStringRef("Common.Missing"), "");
    // The marker text shows that a failed Try call does not write to its output.
    std::string out = "untouched";
    EXPECT_FALSE(lm.TryGetStringByKey("Common.Missing", out));
    EXPECT_EQ(out, "untouched");

    EXPECT_FALSE(lm.LoadLanguageFile((loc / "de/c_dupkey.ini").string(), false));
    EXPECT_FALSE(lm.LoadLanguageFile((loc / "de/nothere.ini").string(), false));
    // Written after LoadLanguage, so only the explicit loads below read it. The first returns true
    // although it changes nothing: the result tells whether the file was usable, not whether a
    // text was stored.
    Write("de/z.ini", "[Common]\nOk=Replaced\n");
    EXPECT_TRUE(lm.LoadLanguageFile((loc / "de/z.ini").string(), false));
    EXPECT_EQ(lm.GetStringRef("Common.Ok"), "Gut");
    EXPECT_TRUE(lm.LoadLanguageFile((loc / "de/z.ini").string(), true));
    EXPECT_EQ(lm.GetStringRef("Common.Ok"), "Replaced");
}

// Texts of another language know the English text they replace; English texts and texts the
// program sets are no translations.
TEST_F(LanguageManagerTest, TranslatedTextsKeepTheirEnglishReference) {
    Write("de/a.ini", "[Common]\nOk=Gut\nOnlyDe=nur\n");
    Write("en/a.ini", "[Common]\nOk=OK\nEnglishOnly=Only English\n");
    CLanguageManager lm;
    ASSERT_TRUE(lm.LoadLanguage(loc.string(), "de"));
    // Reused for every query. It still holds "OK" when OnlyDe is asked for, so the std::nullopt
    // check also proves that the call clears an old value.
    std::optional<std::string> english;
    EXPECT_TRUE(lm.GetEnglishReference("Common.Ok", english));
    EXPECT_EQ(english, "OK");
    EXPECT_TRUE(lm.GetEnglishReference("Common.OnlyDe", english));
    EXPECT_EQ(english, std::nullopt);
    EXPECT_FALSE(lm.GetEnglishReference("Common.EnglishOnly", english));
    // Storing a text from the program must also drop the key's mark as translated, or a German
    // origin would be reported for a text that no longer has one.
    lm.SetStringByKey("Common.Ok", "Set by the program");
    EXPECT_FALSE(lm.GetEnglishReference("Common.Ok", english));

    // The same files loaded with English as the main language: "OK" now comes from the English
    // folder, so there is nothing to refer back to.
    CLanguageManager en;
    ASSERT_TRUE(en.LoadLanguage(loc.string(), "EN"));
    EXPECT_FALSE(en.GetEnglishReference("Common.Ok", english));
}

TEST_F(LanguageManagerTest, UpperCaseCodeFindsTheLowerCaseFolder) {
    Write("en/a.ini", "[Common]\nOk=OK\n");
    CLanguageManager lm;
    ASSERT_TRUE(lm.LoadLanguage(loc.string(), "EN"));
    EXPECT_EQ(lm.GetStringRef("Common.Ok"), "OK");
    // The number of rows does not depend on the language files; this one has no MsgSettings
    // section at all.
    EXPECT_EQ(lm.GetMessageSettingsCount(), 29);
}

TEST_F(LanguageManagerTest, MissingFolderLoadsNothingAndEveryMessageIsEnabled) {
    CLanguageManager lm;
    // Without the folder the message table is not built either, so the lookups below fall through
    // to the default record, whose null show flag counts as enabled.
    EXPECT_FALSE(lm.LoadLanguage((qc::test::TestRoot() / "nowhere").string(), "EN"));
    EXPECT_EQ(lm.GetMessageSettingsCount(), 0);
    EXPECT_TRUE(lm.IsMessageEnabled("Messages.MsgConfirmExit"));
    const MessageSettings& row = lm.GetMessageSettings("Messages.MsgConfirmExit");
    // Compares addresses: an unknown key gets the shared default record itself, not a copy.
    EXPECT_EQ(&row, &lm.GetDefaultMessageSettings());
    EXPECT_EQ(row.pShow, nullptr);
    EXPECT_EQ(row.nDisplayTime, 3000);
    EXPECT_TRUE(row.arrButtons.empty());
}

TEST_F(LanguageManagerTest, IdsComeFromTheSourceAndOnlyFoundTextsAreCached) {
    FakeSource src;
    src.ids = {{20002, "Confirmation"}, {5, ""}};
    src.keys = {{"From.Source", "s"}};
    CLanguageManager lm;
    // Had this default been cached, the lookup after the source is set would return "x" instead of
    // "Confirmation".
    EXPECT_EQ(lm.GetStringById(20002, "x"), "x"); // no source yet
    lm.SetStringSource(&src);
    EXPECT_EQ(lm.GetStringRefById(20002), "Confirmation");
    EXPECT_TRUE(lm.HasCachedId(20002));
    // Taken after the first successful lookup; an unchanged count afterwards proves that the
    // repeat was answered from the cache.
    const int calls = src.idCalls;
    EXPECT_EQ(lm.GetStringById(20002), "Confirmation");
    EXPECT_EQ(src.idCalls, calls);
    // An empty string-table text counts as missing and is not cached.
    EXPECT_EQ(lm.GetStringById(5, "Default"), "Default");
    EXPECT_FALSE(lm.HasCachedId(5));
    EXPECT_EQ(lm.GetStringRefById(99), "");
    EXPECT_EQ(lm.GetStringRef("From.Source"), "s");
    EXPECT_TRUE(lm.HasKey("From.Source"));
    // The source has no such id, so the text can only come from the cache entry made here.
    lm.SetStringById(10000005, "derived");
    EXPECT_EQ(lm.GetStringRefById(10000005), "derived");
    lm.SetStringSource(nullptr);
}

// A text a window would show empty is an error line, once per key or id; asking with a default,
// probing with Try, or looking for an optional headline logs nothing.
TEST_F(LanguageManagerTest, MissingTextsAreLoggedOnceAsErrors) {
    FakeSource src;
    src.keys = {{"Messages.There", "t"}};
    CLanguageManager lm;
    lm.SetStringSource(&src);
    // Capture starts before the silent lookups, so that the empty check below covers them.
    qc::test::LogCapture log;
    std::string text;
    EXPECT_EQ(lm.GetStringByKey("Messages.Gone", "fallback"), "fallback");
    EXPECT_FALSE(lm.TryGetStringByKey("Messages.Gone", text));
    EXPECT_FALSE(lm.TryGetStringById(24999, text));
    EXPECT_EQ(lm.FindStringRef("Messages.GoneTitle"), "");
    EXPECT_EQ(lm.GetStringRef("Messages.There"), "t");
    EXPECT_TRUE(log.Entries().empty());
    // Eight failing lookups must leave two lines: both key functions share one report, as do both
    // id functions. The earlier silent lookups of the same key and id must not have used up that
    // report.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(lm.GetStringRef("Messages.Gone"), "");
        EXPECT_EQ(lm.GetStringByKey("Messages.Gone"), "");
        EXPECT_EQ(lm.GetStringRefById(24999), "");
        EXPECT_EQ(lm.GetStringById(24999), "");
    }
    const auto entries = log.Entries();
    // An assertion rather than an expectation, because the entries are indexed below. The key is
    // looked up first in the loop, so its line comes first.
    ASSERT_EQ(entries.size(), 2u);
    for (const auto& e : entries)
        EXPECT_EQ(e.level, qc::log::Error);
    EXPECT_NE(entries[0].message.find("\"Messages.Gone\""), std::string::npos);
    EXPECT_NE(entries[1].message.find("24999"), std::string::npos);
    lm.SetStringSource(nullptr);
}

TEST_F(LanguageManagerTest, MessageTableRowsInOrderBoundToTheParameterTable) {
    // The table entries point at these variables, so the tests below can compare addresses and
    // change a flag directly.
    std::int32_t show = 1, yes = 1, answer = 20017, exitShow = 0;
    // The array is passed without a length, so the empty last entry marks its end. Messages whose
    // parameters are not listed get null pointers in their rows.
    AppParameterEntry table[] = {
        {kAppParamBool, "MsgConfirmExit", &exitShow, 1, "", 0, nullptr, -1, 3},
        {kAppParamBool, "MsgSaveOnExport", &show, 1, "", 0, nullptr, -1, 3},
        {kAppParamBool, "UseSaveOnExport", &yes, 1, "", 0, nullptr, -1, 3},
        {kAppParamInt, "ImportInSubFolders", &answer, 20017, "", 0, nullptr, -1, 3},
        {},
    };
    // Must come before LoadLanguage, which builds the message table and binds its pointers to the
    // parameters registered at that time.
    SetAppParameterTable(table);
    Write("en/m.ini", "[MsgSettings]\nSaveOnExport=Ask to save\n[Common]\n"
                      "EffectDirectionMode0=Forward\n");
    CLanguageManager lm;
    ASSERT_TRUE(lm.LoadLanguage(loc.string(), "en"));
    ASSERT_EQ(lm.GetMessageSettingsCount(), 29);
    EXPECT_EQ(lm.m_strEffectDirectionMode0, "Forward");
    // The names r2, r3 and r7 count rows from 1, while the index counts from 0. The key and the
    // index must lead to the same row object.
    const MessageSettings& r3 = lm.GetMessageSettingsAt(2);
    EXPECT_EQ(&lm.GetMessageSettings("Messages.SaveOnExport"), &r3);
    EXPECT_EQ(r3.strLabel, "Ask to save");
    EXPECT_EQ(r3.pShow, &show);
    EXPECT_EQ(r3.pYes, &yes);
    EXPECT_EQ(r3.nYesAnswer, 6);
    const MessageSettings& r2 = lm.GetMessageSettings("Messages.OpenSeveralObjects");
    EXPECT_EQ(&r2, &lm.GetMessageSettingsAt(1));
    EXPECT_EQ(r2.nYesAnswer, 20016);
    EXPECT_EQ(r2.arrButtons, (std::vector<std::int32_t>{20015, 20016}));
    EXPECT_EQ(r2.pShow, nullptr); // not in this table
    const MessageSettings& r7 = lm.GetMessageSettingsAt(6);
    EXPECT_EQ(r7.pAnswer, &answer);
    EXPECT_EQ(r7.arrButtons, (std::vector<std::int32_t>{20017}));
    const char* last[] = {"Messages.LowAvailPageFile", "Messages.TemplateKeepAspectKey",
                          "Messages.CtrlWithServicePoint"};
    // With 29 rows, indexes 26 to 28 are the last three, which pins the end of the table as well
    // as its start.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(&lm.GetMessageSettings(last[i]), &lm.GetMessageSettingsAt(26 + i));
    for (int i : {27, 28}) {
        EXPECT_TRUE(lm.GetMessageSettingsAt(i).bPopup);
        EXPECT_EQ(lm.GetMessageSettingsAt(i).nDisplayTime, 5000);
    }
    EXPECT_FALSE(lm.IsMessageEnabled("Messages.MsgConfirmExit"));
    // The row refers to the variable, so the change takes effect without rebuilding the table.
    exitShow = 1;
    EXPECT_TRUE(lm.IsMessageEnabled("Messages.MsgConfirmExit"));
    // The table is a local array, so the registration must not outlive this test.
    SetAppParameterTable(nullptr);
}

TEST(LanguageTextTest, SelectAndSet) {
    std::vector<LanguageText> list = {{2, "Deutsch"}, {0, "Default"}};
    EXPECT_EQ(SelectLanguageText(2, list, false), "Deutsch");
    // No pair has number 5, so the pair numbered 0 answers, although it is not first in the list.
    EXPECT_EQ(SelectLanguageText(5, list, false), "Default");
    std::vector<LanguageText> emptyDefault = {{0, ""}};
    EXPECT_EQ(SelectLanguageText(5, emptyDefault, true), "");
    // A default pair with an empty text still counts as found, so "No name" does not replace it.
    // That text appears only when the list has neither the language nor a default, as with
    // noDefault.
    EXPECT_EQ(SelectLanguageText(5, emptyDefault, false), "");
    std::vector<LanguageText> noDefault = {{3, "x"}};
    EXPECT_EQ(SelectLanguageText(5, noDefault, false), "No name");
    EXPECT_EQ(SelectLanguageText(5, {}, true), "");
    // Language 3 exists and is changed in place, while 4 is appended, so the list grows from one
    // pair to two.
    SetLanguageText(3, noDefault, "y");
    SetLanguageText(4, noDefault, "z");
    ASSERT_EQ(noDefault.size(), 2u);
    EXPECT_EQ(noDefault[0].strText, "y");
    EXPECT_EQ(noDefault[1].nLanguage, 4);
}

// A control and a bar kept in memory.
struct Control : ILocalizableControl {
    std::string caption, tooltip, description;
    // Not owned; null means the control opens no sub-bar.
    ILocalizableBar* sub = nullptr;
    std::string GetCaption() const override { return caption; }
    void SetCaption(const std::string& t) override { caption = t; }
    std::string GetTooltip() const override { return tooltip; }
    void SetTooltip(const std::string& t) override { tooltip = t; }
    std::string GetDescription() const override { return description; }
    void SetDescription(const std::string& t) override { description = t; }
    ILocalizableBar* GetSubBar() override { return sub; }
};
struct Bar : ILocalizableBar {
    std::string title;
    std::vector<Control*> controls;
    // Counts layout requests, so a test can tell one request per bar from one per control.
    int layouts = 0;
    std::string GetTitle() const override { return title; }
    void SetTitle(const std::string& t) override { title = t; }
    void DelayLayout() override { ++layouts; }
    int GetControlCount() const override { return static_cast<int>(controls.size()); }
    // Does no range check: i must lie between 0 and GetControlCount() - 1. The controls belong to
    // the test.
    ILocalizableControl* GetControl(int i) override { return controls[i]; }
};

TEST_F(LanguageManagerTest, CommandBarTextsFromDollarKeys) {
    Write("en/bar.ini", "[TimelineToolbar]\nCreateMarker=Create marker\nTip=Makes a marker\n"
                        "Title=Timeline\n");
    // LocalizeBarControls takes only the bar, so the texts have to be loaded into the shared
    // manager.
    auto& lm = CLanguageManager::Instance();
    ASSERT_TRUE(lm.LoadLanguage(loc.string(), "EN"));
    Control marker;
    marker.caption = "$TimelineToolbar.CreateMarker";
    marker.description = "$TimelineToolbar.Tip";
    // Its caption key is in no file, but its tooltip has a valid key of its own, so the two must
    // be resolved independently. It also carries the popup, which shows that a missing caption
    // does not stop the descent into the sub-bar.
    Control undefined;
    undefined.caption = "$Nowhere.Key";
    undefined.tooltip = "$TimelineToolbar.Tip";
    Control inner;
    inner.caption = "$TimelineToolbar.CreateMarker";
    Bar popup;
    popup.controls = {&inner};
    undefined.sub = &popup;
    Bar bar;
    bar.title = "$TimelineToolbar.Title";
    bar.controls = {&marker, &undefined};
    LocalizeBarControls(bar);
    EXPECT_EQ(bar.title, "Timeline");
    // Two controls and a title change, yet just one layout request for the bar.
    EXPECT_EQ(bar.layouts, 1);
    EXPECT_EQ(marker.caption, "Create marker");
    EXPECT_EQ(marker.tooltip, "Create marker"); // an empty tooltip takes the caption
    EXPECT_EQ(marker.description, "Makes a marker");
    // An unknown key leaves an empty caption rather than the raw "$" text.
    EXPECT_EQ(undefined.caption, "");
    EXPECT_EQ(undefined.tooltip, "Makes a marker");
    EXPECT_EQ(inner.caption, "Create marker"); // sub-bars are localised too
}

} // namespace

namespace {

TEST(PrintfArguments, KindsReadInOrder) {
    using Kinds = std::vector<std::string>;
    // "%%" reads nothing, and "%hhd" counts as "int" because smaller integers are promoted when
    // passed as variable arguments. In "%-*.*f" each star reads an int before the value itself,
    // giving int, int, double. The rejected formats include length modifiers that do not fit their
    // conversion, such as "%Ls" and "%lp".
    struct Case {
        const char* format;
        bool ok;
        Kinds kinds;
    } cases[] = {
        {"no conversions, 100%%", true, {}},
        {"%d and %i and %x and %c", true, {"int", "int", "int", "int"}},
        {"%ld %lld %zu %hhd %jd %td",
         true,
         {"long", "long long", "size", "int", "intmax", "ptrdiff"}},
        {"%s %ls %p %lc", true, {"char*", "wchar_t*", "void*", "wint"}},
        {"%-08.3f %Lg %le", true, {"double", "long double", "double"}},
        {"%*d %.*s %-*.*f", true, {"int", "int", "int", "char*", "int", "int", "double"}},
        {"%n", false, {}},
        {"%hn", false, {}},
        {"%1$s", false, {}},
        {"%*1$d", false, {}},
        {"trailing %", false, {}},
        {"%k", false, {}},
        {"%Ls", false, {}},
        {"%lp", false, {}},
    };
    for (const auto& c : cases) {
        // Filled beforehand so that a call which only appends fails, even for the format without
        // conversions.
        Kinds kinds = {"left over"};
        EXPECT_EQ(PrintfArgumentKinds(c.format, &kinds), c.ok) << c.format;
        // After a failure the content of kinds is left open, so nothing is checked.
        if (c.ok) {
            EXPECT_EQ(kinds, c.kinds) << c.format;
        }
    }
}

TEST(PrintfArguments, CheckedTranslatedFormat) {
    const std::optional<std::string> english = std::string("%d files in %s");
    // "%i" and "%d" both read an int, so the spelling may differ from the English format.
    EXPECT_EQ(CheckedTranslatedFormat("%i Dateien in %s", english), "%i Dateien in %s");
    // Same kinds in the wrong order: "%s" would take the int as a pointer, so the English text is
    // used.
    EXPECT_EQ(CheckedTranslatedFormat("%s: %d Dateien", english), "%d files in %s");
    // Reading fewer arguments than the English text is also a mismatch, not just reading others.
    EXPECT_EQ(CheckedTranslatedFormat("%d Dateien", english), "%d files in %s");
    EXPECT_EQ(CheckedTranslatedFormat("%d Dateien in %s%n", english), "%d files in %s");
    // Without a usable English text the translation reads nothing and shows as it stands.
    EXPECT_EQ(CheckedTranslatedFormat("%s 100%", std::nullopt), "%%s 100%%");
    // The English text exists but cannot be used as a format itself, so this ends like the case
    // without one: "%s" becomes "%%s", which prints as "%s".
    EXPECT_EQ(CheckedTranslatedFormat("%s", std::string("%n")), "%%s");
}

} // namespace

// The embedded English table parses and gives the texts of keys that name enumeration items,
// which have no other caption to fall back on.
TEST(ProgramStringSource, EmbeddedEnglishKeys) {
    // Asked directly rather than through a manager, so no cache or language file can supply a text
    // in its place.
    qc::base::CProgramStringSource source;
    for (const char* key :
         {"EffectHWModes.AutoMode", "EffectHWModes.SWMode", "EffectHWModes.HWMode",
          "Common.CoordType1", "Common.CoordType2", "Common.BindNone", "Common.PointGradient",
          "Polyline.PathMode", "VPolyline.CapMode0", "VPolyline.CapStyle3", "Quality.HighQuality",
          "Messages.HideMessage", "Multicam.EndMarkerName"}) {
        // Declared inside the loop, so the text of one key cannot make the next one look filled.
        std::string text;
        EXPECT_TRUE(source.GetKeyString(key, text)) << key;
        EXPECT_FALSE(text.empty()) << key;
    }
    std::string text;
    EXPECT_TRUE(source.GetKeyString("Messages.UnpackLicFontsCopying", text));
    EXPECT_NE(text.find('\n'), std::string::npos) << "escaped line breaks become real ones";
}
