/*
 * Pins the key list's length and its first and last names.
 */
#include "platform/media/core/MediaKeys.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(MediaKeysTest, OneVocabularyOfDistinctNames) {
    const auto& keys = media::keys::AllMediaKeys();
    EXPECT_EQ(keys.size(), 148u);
    // The set drops repeats, so one duplicated name would leave 147 here.
    EXPECT_EQ(std::set<std::string_view>(keys.begin(), keys.end()).size(), 148u);
    EXPECT_EQ(keys.front(), "VDecoderSettings");
    EXPECT_EQ(keys.back(), "Status");
    EXPECT_STREQ(media::keys::HDRToneMappingPeak, "HDRToneMappingPeak");
}

} // namespace
