/*
 * Runs the key holder against the real registry interface. A writing holder first stores values of
 * several types and sizes, then a table of cases reads them back through one shared read-only
 * holder. The last part covers a failed open, calls without a key and stores on a read-only key.
 * The cases depend on the values written at the start.
 */
#include "base/regkey/RegistryKey.h"

#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace {
constexpr const char* kKey = "Software\\Tolvane\\Quillcut";
}

TEST(RegistryKey, HolderCases) {
    {
        // The scope closes the writing key before the reading part opens its own.
        CRegistryKey w;
        ASSERT_TRUE(w.Create(HKEY_CURRENT_USER, kKey, KEY_WRITE));
        const BYTE twelve[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        const BYTE four[4] = {0xA, 0xB, 0xC, 0xD};
        ASSERT_TRUE(w.SetBinary("Twelve", twelve, 12));
        ASSERT_TRUE(w.SetBinary("Four", four, 4));
        ASSERT_TRUE(w.SetString("Empty", ""));
        ASSERT_TRUE(w.SetString("Name", "Quillcut"));
        // Stored through the raw handle, since the holder itself writes only binary and string
        // values.
        DWORD dword = 5;
        ASSERT_EQ(
            RegSetValueEx(w.GetKey(), "Dword", 0, REG_DWORD, reinterpret_cast<BYTE*>(&dword), 4),
            ERROR_SUCCESS);
    }
    // Distinct bytes show which positions of a buffer still hold defaults after a read.
    const BYTE defaults[8] = {0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7};
    struct Case {
        const char* what;
        std::function<void(CRegistryKey&)> check;
    };
    const Case cases[] = {
        {"a 12-byte value does not fit 8 bytes: false, the defaults stay",
         [&](CRegistryKey& k) {
             BYTE buf[8] = {};
             DWORD len = 8;
             EXPECT_FALSE(k.QueryBinary("Twelve", defaults, len, buf));
             EXPECT_EQ(std::memcmp(buf, defaults, 8), 0);
             // The failed query leaves the length alone too; only success changes it.
             EXPECT_EQ(len, 8u);
         }},
        {"a 4-byte value into 8 bytes: true, length 4",
         [&](CRegistryKey& k) {
             BYTE buf[8] = {};
             DWORD len = 8;
             EXPECT_TRUE(k.QueryBinary("Four", defaults, len, buf));
             EXPECT_EQ(len, 4u);
             // The four stored bytes replace the front of the defaults, and 0xD4 to 0xD7 remain
             // behind them.
             const BYTE expect[8] = {0xA, 0xB, 0xC, 0xD, 0xD4, 0xD5, 0xD6, 0xD7};
             EXPECT_EQ(std::memcmp(buf, expect, 8), 0);
             EXPECT_TRUE(k.QueryBinaryFixed("Four", nullptr, 4, buf));
         }},
        {"a missing string value gives the default and false",
         [&](CRegistryKey& k) {
             // Starts with other text, so the check proves that the default was written.
             std::string out = "x";
             EXPECT_FALSE(k.QueryString("Missing", "fallback", &out));
             EXPECT_EQ(out, "fallback");
         }},
        {"a string reads back",
         [&](CRegistryKey& k) {
             std::string out;
             // Stored as "Name" and asked for as "name": value names are matched without regard to
             // case.
             EXPECT_TRUE(k.QueryString("name", "fallback", &out));
             EXPECT_EQ(out, "Quillcut");
         }},
        {"an empty string is stored as 2 bytes (its terminator)",
         [&](CRegistryKey& k) {
             // Non-zero bytes at the front make the two zeros checked below proof of a write.
             BYTE buf[8] = {0xEE, 0xEE};
             DWORD len = 8;
             EXPECT_TRUE(k.QueryBinary("Empty", nullptr, len, buf));
             EXPECT_EQ(len, 2u);
             EXPECT_EQ(buf[0], 0);
             EXPECT_EQ(buf[1], 0);
             std::string out = "x";
             // An empty string that exists is a success, unlike a missing value, and it replaces
             // the earlier text.
             EXPECT_TRUE(k.QueryString("Empty", nullptr, &out));
             EXPECT_EQ(out, "");
         }},
        {"a REG_DWORD is not a string",
         [&](CRegistryKey& k) {
             std::string out;
             EXPECT_FALSE(k.QueryString("Dword", "d", &out));
             EXPECT_EQ(out, "d");
         }},
    };
    CRegistryKey key;
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, kKey, KEY_READ));
    // All cases share this holder, so a case must not close or reopen it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.check(key);
    }

    // Open of a missing key fails and drops the key held before.
    EXPECT_TRUE(key.IsOpen());
    EXPECT_FALSE(key.Open(HKEY_CURRENT_USER, "Software\\Tolvane\\Missing", KEY_READ));
    EXPECT_FALSE(key.IsOpen());

    // Every call on a holder without a key is false; defaults still land in the outputs.
    BYTE buf[8] = {};
    DWORD len = 8;
    std::string out;
    EXPECT_FALSE(key.QueryBinary("Four", defaults, len, buf));
    EXPECT_EQ(std::memcmp(buf, defaults, 8), 0);
    // No defaults are passed here, so the buffer is left as it was.
    EXPECT_FALSE(key.QueryBinaryFixed("Four", nullptr, 8, buf));
    EXPECT_FALSE(key.QueryString("Name", "d", &out));
    EXPECT_EQ(out, "d");
    EXPECT_FALSE(key.SetBinary("X", buf, 8));
    EXPECT_FALSE(key.SetString("X", "y"));

    // A read-only key refuses stores.
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, kKey, KEY_READ));
    // The holder does have a key this time; the refusal comes from the access it was opened with.
    EXPECT_FALSE(key.SetString("X", "y"));
    key.Close();
    EXPECT_FALSE(key.IsOpen());
}
