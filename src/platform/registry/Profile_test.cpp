#include "platform/registry/Profile.h"

#include <gtest/gtest.h>

using namespace regstore;

TEST(Profile, SectionsAreSubKeysOfTheProgramKey) {
    EXPECT_EQ(GetProfileInt("Settings", "PreviewPages", 4), 4u);
    EXPECT_EQ(GetProfileString("Recent File List", "File1", "none"), "none");
    ASSERT_TRUE(WriteProfileInt("Settings", "PreviewPages", 2));
    ASSERT_TRUE(WriteProfileString("Recent File List", "File1", "/home/u/a.vproj"));
    const BYTE state[] = {1, 2, 3};
    ASSERT_TRUE(WriteProfileBinary("splt\\init_v3", "State", state, sizeof state));

    EXPECT_EQ(GetProfileInt("settings", "previewpages", 4), 2u);
    EXPECT_EQ(GetProfileInt("Recent File List", "File1", 9), 9u); // a string is not an int
    EXPECT_EQ(GetProfileString("Recent File List", "File1"), "/home/u/a.vproj");
    std::vector<BYTE> back;
    ASSERT_TRUE(GetProfileBinary("splt\\init_v3", "State", &back));
    EXPECT_EQ(back, std::vector<BYTE>(state, state + 3));
    EXPECT_FALSE(GetProfileBinary("Settings", "PreviewPages", &back));

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Tolvane\\Quillcut\\splt\\init_v3", 0,
                           KEY_READ, &key),
              ERROR_SUCCESS);
    RegCloseKey(key);

    ASSERT_TRUE(WriteProfileString("Recent File List", "File1", nullptr)); // deletes the entry
    EXPECT_EQ(GetProfileString("Recent File List", "File1", "gone"), "gone");
    ASSERT_TRUE(
        WriteProfileString("splt", nullptr, nullptr)); // deletes the section and what is below it
    EXPECT_FALSE(GetProfileBinary("splt\\init_v3", "State", &back));
    EXPECT_EQ(
        RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Tolvane\\Quillcut\\splt", 0, KEY_READ, &key),
        ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetProfileInt("Settings", "PreviewPages", 4), 2u);
}
