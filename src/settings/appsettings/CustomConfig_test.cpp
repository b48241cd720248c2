/*
 * Runs the publisher configuration from file to settings: most tests write a file with chosen
 * bytes and permissions, load it through CAppSettings as a Loaded object, and compare the fields,
 * the result code, the check interval or the log. The file locations follow the XDG environment
 * variables, so tests share the same paths and each has to write or remove what it depends on. The
 * last test calls the integer and nesting helpers directly, without files.
 */
#include "settings/appsettings/CustomConfig.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/params/AppParams.h"

namespace qc::settings {
namespace {

namespace fs = std::filesystem;

// XDG_CONFIG_HOME must be set, because a path cannot be built from the null pointer that getenv
// returns otherwise.
fs::path UserConfigFile() {
    return fs::path(std::getenv("XDG_CONFIG_HOME")) / "Tolvane" / "Quillcut" / "zarnik.json";
}

// The mode is applied by chmod after writing, since the umask would strip bits such as group write
// from a newly created file. The default 0600 meets the permission check.
void WriteConfig(const fs::path& path, const std::string& bytes, mode_t mode = 0600) {
    fs::create_directories(path.parent_path());
    qc::test::WriteFileBytes(path, bytes);
    ::chmod(path.c_str(), mode);
}

// The lines the loading wrote.
std::vector<qc::test::LogEntry> ConfigLines(const qc::test::LogCapture& capture) {
    std::vector<qc::test::LogEntry> lines;
    // rfind with start position 0 can match only at the beginning, so this is a prefix test.
    for (const auto& e : capture.Entries())
        if (e.message.rfind("Publisher configuration", 0) == 0)
            lines.push_back(e);
    return lines;
}

// Loads the configuration the way the start-up does.
struct Loaded {
    // The settings take the address of adapters and are built from params, so both are declared
    // before them.
    opengl::AdapterList adapters;
    AppParams params;
    CAppSettings settings{&adapters, params};
    HRESULT result;
    Loaded() {
        // The interval is process-wide; without this reset a value from an earlier load would look
        // like one from this file.
        SetTemplateCheckInterval(0);
        result = settings.LoadCustomConfig();
    }
    const std::optional<structCustomConfig>& config() const { return settings.m_CustomConfig; }
};

// Writes little-endian UTF-16: the mark FF FE, then each character followed by a zero byte. This
// is right for ASCII only.
std::string Utf16WithMark(const std::string& ascii) {
    std::string bytes = "\xFF\xFE";
    for (char c : ascii) {
        bytes += c;
        // Appended as a character, because an empty-looking string literal would add nothing.
        bytes += '\0';
    }
    return bytes;
}

// The switches use mixed case on purpose, since their comparison ignores case, and "other" shows
// that unknown keys do no harm.
TEST(CustomConfig, EveryKeyIsRead) {
    WriteConfig(UserConfigFile(),
                R"({"author": "Ann", "publisher": "Pub", "copyright": "(c) 2024", "password": "pw",
                    "template_url": "https://t.example/", "video_url": "https://v.example/",
                    "image_url": "https://i.example/", "update_xml": "False",
                    "pack_templates": "TRUE", "hideCloud": "true", "check_interval": "600",
                    "other": "ignored"})");
    Loaded l;
    EXPECT_EQ(l.result, S_OK);
    ASSERT_TRUE(l.settings.HasCustomConfig());
    const structCustomConfig& c = *l.config();
    EXPECT_EQ(c.author, "Ann");
    EXPECT_EQ(c.publisher, "Pub");
    EXPECT_EQ(c.copyright, "(c) 2024");
    EXPECT_EQ(c.password, "pw");
    EXPECT_EQ(c.templateUrl, "https://t.example/");
    EXPECT_EQ(c.videoUrl, "https://v.example/");
    EXPECT_EQ(c.imageUrl, "https://i.example/");
    EXPECT_FALSE(c.updateXml);
    EXPECT_TRUE(c.packTemplates);
    EXPECT_TRUE(c.hideCloudGiven);
    EXPECT_TRUE(c.hideCloud);
    EXPECT_EQ(GetTemplateCheckInterval(), 600);
    // The JSON form masks the password and has neither the check interval, which is not part of
    // the record, nor the unknown key.
    EXPECT_EQ(
        CustomConfigToJson(l.config()),
        R"({"author":"Ann","copyright":"(c) 2024","hideCloud":true,"image_url":"https://i.example/","pack_templates":true,"password":"***","publisher":"Pub","template_url":"https://t.example/","update_xml":false,"video_url":"https://v.example/"})");
}

// Separates three outcomes that are easily confused: the file was read, it counts as a
// configuration, and it gave an interval. In the nesting cases the outer object is one level
// itself, so 31 brackets inside it make the 32 allowed and 32 make 33.
TEST(CustomConfig, WhatMakesAConfiguration) {
    struct Case {
        const char* what;
        std::string text;
        bool loaded;
        std::int32_t interval; // the check interval afterwards (0 before each case)
    };
    // clang-format off
    const Case cases[] = {
        {"check_interval alone is no configuration", R"({"check_interval": "3600"})", false, 3600},
        {"update_xml FALSE alone",                  R"({"update_xml": "FALSE"})",        true,  0},
        {"update_xml true alone",                   R"({"update_xml": "true"})",         false, 0},
        {"pack_templates false alone",              R"({"pack_templates": "false"})",    false, 0},
        {"hideCloud no alone",                      R"({"hideCloud": "no"})",            true,  0},
        {"a number counts as absent",               R"({"check_interval": 60, "author": 5})", false, 0},
        {"a boolean counts as absent",              R"({"hideCloud": true})",            false, 0},
        {"an empty author is present",              R"({"author": ""})",                 true,  0},
        {"leading digits",                          R"({"check_interval": "12abc"})",    false, 12},
        {"no digits",                               R"({"check_interval": "abc"})",      false, 0},
        {"too large",                               R"({"check_interval": "99999999999"})", false, INT32_MAX},
        {"32 levels are read",      R"({"author": "a", "x": )" + std::string(31, '[') + std::string(31, ']') + "}", true, 0},
        {"33 levels are refused",   R"({"author": "a", "x": )" + std::string(32, '[') + std::string(32, ']') + "}", false, 0},
        {"brackets inside a string do not nest", R"({"author": "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\"[["})", true, 0},
        {"empty file",                              "",                                  false, 0},
        {"an array",                                "[]",                                false, 0},
        {"a string",                                R"("x")",                            false, 0},
        {"not JSON",                                "author=Ann",                        false, 0},
        {"trailing comma",                          R"({"author": "a",})",               false, 0},
        {"invalid UTF-8",                           "{\"author\": \"\xC3\x28\"}",        false, 0},
        {"UTF-16 without its mark",                 Utf16WithMark(R"({"author": "a"})").substr(2), false, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteConfig(UserConfigFile(), c.text);
        Loaded l;
        // Reading succeeds in every case, even for text that is not JSON; only the next two checks
        // tell the cases apart.
        EXPECT_EQ(l.result, S_OK);
        EXPECT_EQ(l.settings.HasCustomConfig(), c.loaded);
        EXPECT_EQ(GetTemplateCheckInterval(), c.interval);
    }
}

// A single switch is enough for a configuration, and the fields it does not mention must keep
// their defaults. The second half checks that a byte-order mark is consumed and not handed to the
// parser.
TEST(CustomConfig, TheSixCasesOfTheFieldsAndEncodings) {
    WriteConfig(UserConfigFile(), R"({"update_xml": "FALSE"})");
    {
        Loaded l;
        ASSERT_TRUE(l.config());
        EXPECT_FALSE(l.config()->updateXml);
        EXPECT_TRUE(l.config()->author.empty() && l.config()->templateUrl.empty());
        EXPECT_FALSE(l.config()->packTemplates);
        EXPECT_FALSE(l.config()->hideCloudGiven);
    }
    WriteConfig(UserConfigFile(), R"({"hideCloud": "no"})");
    {
        Loaded l;
        ASSERT_TRUE(l.config());
        EXPECT_TRUE(l.config()->hideCloudGiven);
        EXPECT_FALSE(l.config()->hideCloud);
        EXPECT_TRUE(l.config()->updateXml);
    }
    // UTF-16 with its mark and UTF-8 with its mark read as the plain UTF-8 form.
    const std::string text = R"({"author": "Ann", "image_url": "https://i/"})";
    // The first form is UTF-16 behind its mark, the second UTF-8 behind the bytes EF BB BF.
    for (const std::string& bytes : {Utf16WithMark(text), "\xEF\xBB\xBF" + text}) {
        WriteConfig(UserConfigFile(), bytes);
        Loaded l;
        ASSERT_TRUE(l.config());
        EXPECT_EQ(l.config()->author, "Ann");
        EXPECT_EQ(l.config()->imageUrl, "https://i/");
    }
}

// Takes each reason for refusal in turn: size, write permission, type and owner. A refused file
// must leave no configuration, and the log must name the reason.
TEST(CustomConfig, FilesThatAreNotSafeToReadAreIgnored) {
    // Larger than the cap: refused before anything is read.
    WriteConfig(UserConfigFile(), R"({"author": ")" + std::string(10 << 20, 'a') + R"("})");
    {
        // The capture starts before the loading so that it sees the warning. The file holds over
        // 10 MiB, ten times the limit.
        qc::test::LogCapture capture;
        Loaded l;
        EXPECT_EQ(l.result, E_ACCESSDENIED);
        EXPECT_FALSE(l.settings.HasCustomConfig());
        EXPECT_EQ(ConfigLines(capture).size(), 1u);
        EXPECT_TRUE(capture.Has("larger than 1 MiB"));
    }
    // Writable by the group or by others.
    for (mode_t mode : {mode_t(0620), mode_t(0602), mode_t(0666)}) {
        // 0620 lets the group write, 0602 lets others write, and 0666 lets both; one such bit is
        // enough for refusal.
        WriteConfig(UserConfigFile(), R"({"author": "Ann", "password": "secret"})", mode);
        qc::test::LogCapture capture;
        Loaded l;
        EXPECT_FALSE(l.settings.HasCustomConfig());
        ASSERT_EQ(ConfigLines(capture).size(), 1u);
        EXPECT_EQ(ConfigLines(capture)[0].level, log::Warning);
        EXPECT_TRUE(capture.Has("writable by group or others"));
        // The warning names the path and the reason, not the content, so the password stays out of
        // the log.
        EXPECT_FALSE(capture.Has("secret"));
    }
    // A folder in the file's place.
    fs::remove(UserConfigFile());
    // Creates a folder with the configuration file's own name. Opening a folder for reading
    // succeeds, so it is the type check that has to refuse it.
    fs::create_directories(UserConfigFile());
    {
        qc::test::LogCapture capture;
        Loaded l;
        EXPECT_FALSE(l.settings.HasCustomConfig());
        EXPECT_TRUE(capture.Has("not a regular file"));
    }
    fs::remove(UserConfigFile());
    // Someone else's file (only root can make one here).
    if (::geteuid() == 0) {
        WriteConfig(UserConfigFile(), R"({"author": "Ann"})");
        // Owner 4321 is neither root nor the running user here. The mode stays 0600, so ownership
        // is the only ground for refusal.
        ASSERT_EQ(::chown(UserConfigFile().c_str(), 4321, 4321), 0);
        qc::test::LogCapture capture;
        Loaded l;
        EXPECT_FALSE(l.settings.HasCustomConfig());
        EXPECT_TRUE(capture.Has("owned by another user"));
        // Removed so that later tests do not find a file with a foreign owner in the user's place.
        fs::remove(UserConfigFile());
    } else {
        // A file the user cannot read.
        WriteConfig(UserConfigFile(), R"({"author": "Ann"})", 0200);
        // Mode 0200 lets the owner write but not read, so the open itself fails with a permission
        // error. Root could still read such a file, which is why this case stands in the other
        // branch.
        Loaded l;
        EXPECT_EQ(l.result, E_ACCESSDENIED);
        EXPECT_FALSE(l.settings.HasCustomConfig());
        fs::remove(UserConfigFile());
    }
}

// Builds up the search step by step: no file, the machine's file alone, then both, and finally a
// user file without usable content.
TEST(CustomConfig, TheUserFileComesFirstThenTheMachineFile) {
    const fs::path machine = qc::test::TestRoot() / "xdg";
    ::setenv("XDG_CONFIG_DIRS", ("relative:" + machine.string() + ":/etc/xdg").c_str(), 1);
    const fs::path machineFile = machine / "Tolvane" / "Quillcut" / "zarnik.json";
    // The entry "relative" is passed over because it is not an absolute path, and "/etc/xdg" is
    // not used because one machine folder is enough.
    EXPECT_EQ(CustomConfigPaths(),
              (std::vector<std::string>{UserConfigFile().string(), machineFile.string()}));
    {
        Loaded l;
        // With neither file present the load reports a missing file and not success.
        EXPECT_EQ(l.result, STG_E_FILENOTFOUND);
        EXPECT_FALSE(l.settings.HasCustomConfig());
    }
    // Mode 0644 is accepted although everyone may read the file; only write permission for group
    // or others matters.
    WriteConfig(machineFile, R"({"author": "Machine"})", 0644);
    {
        Loaded l;
        ASSERT_TRUE(l.config());
        EXPECT_EQ(l.config()->author, "Machine");
    }
    WriteConfig(UserConfigFile(), R"({"author": "User"})");
    {
        Loaded l;
        ASSERT_TRUE(l.config());
        EXPECT_EQ(l.config()->author, "User");
    }
    // A broken user file is still the configuration: the machine's is not read then.
    WriteConfig(UserConfigFile(), "[]");
    {
        // The user's "[]" is read successfully and holds no configuration, which ends the search:
        // falling through would bring back "Machine".
        Loaded l;
        EXPECT_FALSE(l.settings.HasCustomConfig());
    }
}

TEST(CustomConfig, LeadingIntegerAndNesting) {
    // The cases lie on both sides of the 32-bit limits: 2147483647 is exact and 2147483648 is
    // clamped to the same value, while -2147483648 is exact and longer negative numbers are
    // clamped to it.
    struct Case {
        const char* text;
        std::int32_t value;
    };
    // clang-format off
    const Case cases[] = {
        {"3600", 3600}, {"  42", 42}, {"+7", 7}, {"-5", -5}, {"12abc", 12}, {"abc", 0}, {"", 0},
        {"2147483647", INT32_MAX}, {"2147483648", INT32_MAX}, {"-2147483648", INT32_MIN},
        {"-99999999999999999999", INT32_MIN}, {"99999999999", INT32_MAX}, {"1 2", 1},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(LeadingInteger(c.text), c.value) << c.text;
    // Two levels are within a limit of 2 and three are not, so the limit itself is allowed.
    EXPECT_TRUE(JsonNestingWithin("[[]]", 2));
    EXPECT_FALSE(JsonNestingWithin("[[[]]]", 2));
    // The escaped quote does not end the string, so its four brackets are not counted; the outer
    // array and the empty object make two levels.
    EXPECT_TRUE(JsonNestingWithin(R"(["\"[[[[", {}])", 2));
    // Here the backslash is itself escaped, so the quote after it does end the string and the
    // brackets behind it count: array, array, object, three levels. Treating that quote as escaped
    // would hide them, and the next check with a limit of 2 would wrongly pass.
    EXPECT_TRUE(JsonNestingWithin(R"(["\\", [{}]])", 3));
    EXPECT_FALSE(JsonNestingWithin(R"(["\\", [{}]])", 2));
}

} // namespace
} // namespace qc::settings
