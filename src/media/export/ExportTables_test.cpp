/*
 * Checks the export lookup tables through their lookup functions: conversion errors to messages,
 * preset words to command pairs, file extensions to MIME types, tag dates to one fixed form, and
 * container numbers to whether they take spherical data. The cases call plain functions, share no
 * state and can run in any order. Each one covers hits as well as inputs that have no entry of
 * their own.
 */
#include "media/export/ExportTables.h"

#include <gtest/gtest.h>

namespace qc::exporting {
namespace {

TEST(ExportTables, FailedRunsShowTheMessageOfTheirFirstCode) {
    struct Case {
        std::int32_t code;
        int stringId;
    } cases[] = {{3, 23070}, {4, 23071}, {5, 23072}, {6, 23073}, {7, 23074},
                 {8, 23075}, {0, 23030}, {1, 23030}, {2, 23030}, {42, 23030}};
    // Codes 0, 1, 2 and 42 all expect string 23030, the shared message for codes without one of
    // their own. The streamed code names the failing row.
    for (const Case& c : cases)
        EXPECT_EQ(GetConversionErrorMessage(c.code).stringId, c.stringId) << c.code;
    EXPECT_STREQ(GetConversionErrorMessage(9).key, "Errors.ConversionNotCompleted");
    EXPECT_STREQ(GetConversionErrorMessage(8).text,
                 "No space left on HDD. The conversion was not completed!");
}

TEST(ExportTables, PresetsGiveDeviceAndFormatCommands) {
    // ASSERT ends the test here if the preset is absent, because the next lines dereference the
    // result.
    ASSERT_TRUE(FindExportPreset(1));
    EXPECT_EQ(FindExportPreset(1)->deviceCommand, 25165);
    EXPECT_EQ(FindExportPreset(1)->formatCommand, 25120);
    EXPECT_EQ(FindExportPreset(8)->formatCommand, 25101);
    EXPECT_EQ(FindExportPreset(12)->deviceCommand, 25150);
    EXPECT_EQ(FindExportPreset(12)->formatCommand, 25100);
    EXPECT_FALSE(FindExportPreset(0));
    EXPECT_FALSE(FindExportPreset(13));
    // With kPresetNotApplied set the word is refused, although its low bits name the existing
    // preset 1.
    EXPECT_FALSE(FindExportPreset(kPresetNotApplied | 1));
    // Bits above the preset number do not change it.
    ASSERT_TRUE(FindExportPreset(0x01000003u));
    EXPECT_EQ(FindExportPreset(0x01000003u)->formatCommand, 25125);
}

TEST(ExportTables, MimeTypesByExtension) {
    EXPECT_EQ(MimeTypeOfExtension(".mp4"), "video/mp4");
    EXPECT_EQ(MimeTypeOfExtension(".MKV"), "video/x-matroska");
    EXPECT_EQ(MimeTypeOfExtension("webm"), "video/webm");
    EXPECT_EQ(MimeTypeOfExtension(".xyz"), "application/octet-stream");
    EXPECT_EQ(MimeTypeOfExtension(""), "application/octet-stream");
}

TEST(ExportTables, TagDatesReadDayFirstThenTheLocaleForm) {
    struct Case {
        const char* in;
        const char* out; // null: not a date
    } cases[] = {
        {"17.12.2026", "12/17/2026"},
        {"1.2.2003", "02/01/2003"},
        {"29.02.2024", "02/29/2024"},
        {"29.02.2023", nullptr},
        {"31.04.2026", nullptr},
        {"12/17/26", "12/17/2026"}, // the C locale's %x
        {"17.12.2026 and more", nullptr},
        {"tomorrow", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        auto parsed = ParseTagDate(c.in);
        // A null expectation means the parser must return no value, which differs from returning
        // an empty string.
        if (c.out)
            EXPECT_EQ(parsed, std::optional<std::string>(c.out)) << c.in;
        else
            EXPECT_FALSE(parsed) << c.in;
    }
}

TEST(ExportTables, Only360ContainersTakeSphericalData) {
    for (std::int32_t container : {121, 125, 126})
        EXPECT_TRUE(ContainerTakesSphericalData(container)) << container;
    for (std::int32_t container : {0, 106, 120, 122, 151, -1})
        EXPECT_FALSE(ContainerTakesSphericalData(container)) << container;
}

} // namespace
} // namespace qc::exporting
