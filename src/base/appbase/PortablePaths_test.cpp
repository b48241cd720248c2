#include <gtest/gtest.h>

#include "base/appbase/ApplicationBase.h"

using qc::base::CApplicationBase;

TEST(PortablePaths, Expand) {
    struct Case {
        const char *path, *folder, *placeholder, *expected;
    } cases[] = {
        {"%AppPath%\\Templates\\a.png", "C:\\Prog\\", "%AppPath%\\", "C:\\Prog\\Templates\\a.png"},
        {"%AppPath%\\C:\\Prog\\a.png", "C:\\Prog\\", "%AppPath%\\", "C:\\Prog\\a.png"},
        {"%AppPath%\\c:\\prog\\a.png", "C:\\Prog\\", "%AppPath%\\",
         "c:\\prog\\a.png"}, // folder found ignoring case
        {"D:\\x\\%AppPath%\\C:\\Prog\\a.png", "C:\\Prog\\", "%AppPath%\\",
         "D:\\x\\C:\\Prog\\C:\\Prog\\a.png"},
        {"%AppDataPath%\\Tolvane\\x.lut", "/home/u/.local/share/", "%AppDataPath%\\",
         "/home/u/.local/share/Tolvane\\x.lut"},
        {"C:\\Other\\a.png", "C:\\Prog\\", "%AppPath%\\", "C:\\Other\\a.png"},
        // Found without regard to case, replaced only where it stands exactly.
        {"%apppath%\\a.png", "C:\\Prog\\", "%AppPath%\\", "%apppath%\\a.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CApplicationBase::ExpandPortablePath(c.path, c.folder, c.placeholder), c.expected)
            << c.path;
}

TEST(PortablePaths, Make) {
    struct Case {
        const char *path, *folder, *placeholder, *expected;
    } cases[] = {
        {"C:\\Prog\\Templates\\a.png", "C:\\Prog\\", "%AppPath%\\", "%AppPath%\\Templates\\a.png"},
        {"c:\\PROG\\Templates\\a.png", "C:\\Prog\\", "%AppPath%\\", "%AppPath%\\Templates\\a.png"},
        {"D:\\Data\\a.png", "C:\\Prog\\", "%AppPath%\\", "D:\\Data\\a.png"},
        {"D:\\Data\\C:\\Prog\\a.png", "C:\\Prog\\", "%AppPath%\\", "D:\\Data\\C:\\Prog\\a.png"},
        {"/home/ÄRGER/x.png", "/home/ärger/", "%AppDataPath%\\", "%AppDataPath%\\x.png"},
        {"/any/path", "", "%AppPath%\\", "/any/path"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CApplicationBase::MakePortablePath(c.path, c.folder, c.placeholder), c.expected)
            << c.path;
}

TEST(PortablePaths, FindNoCase) {
    struct Case {
        const char *text, *part;
        int expected;
    } cases[] = {
        {"abc", "", -1},  {"ab", "abc", -1},         {"xAbC", "abc", 1}, {"abcabc", "CA", 2},
        {"abc", "x", -1}, {"Grüße ÜBER", "über", 8}, {"", "", -1},       {"ABC", "abc", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CApplicationBase::FindNoCase(c.text, c.part), c.expected) << c.text;
}
