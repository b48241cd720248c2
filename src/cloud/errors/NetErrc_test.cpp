/*
 * Checks that the key table and the error category agree for every defined value, and that an enum
 * value converts to an error code of that category. The values 7 and -1 lie just outside the range
 * and must give the fallback key.
 */
#include "cloud/errors/NetErrc.h"

#include <gtest/gtest.h>

namespace qc::cloud {
namespace {

TEST(NetErrc, KeysAndCategory) {
    struct Case {
        int value;
        const char* key;
    };
    // clang-format off
    const Case cases[] = {
        {0, ""},
        {1, "Errors.Memory"},
        {2, "Errors.CloudNoUserInfo"},
        {3, "Errors.CloudCredentials"},
        {4, "Errors.CloudNoResponse"},
        {5, "Errors.CloudURL"},
        {6, "Errors.CloudAPI"},
        {7, "Errors.Unknown"},
        {-1, "Errors.Unknown"},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_STREQ(GetNetErrcKey(c.value), c.key) << c.value;
        EXPECT_EQ(NetErrcCategory().message(c.value), c.key) << c.value;
    }
    EXPECT_STREQ(NetErrcCategory().name(), "NetError");
    // Converts implicitly through is_error_code_enum and make_error_code.
    const boost::system::error_code ec = NetErrc::CloudAPI;
    EXPECT_EQ(ec.message(), "Errors.CloudAPI");
    EXPECT_EQ(&ec.category(), &NetErrcCategory());
    EXPECT_STREQ(GetNetErrcKey(NetErrc::None), "");
}

} // namespace
} // namespace qc::cloud
