/*
 * Translates network error numbers into language keys and offers them as a boost::system category,
 * whose message for a value is that same key. Error codes made from the enum carry this category,
 * so their message() leads back to the key table.
 */
#include "cloud/errors/NetErrc.h"

namespace qc::cloud {

const char* GetNetErrcKey(int value) {
    switch (value) {
    case 0:
        return "";
    case 1:
        return "Errors.Memory";
    case 2:
        return "Errors.CloudNoUserInfo";
    case 3:
        return "Errors.CloudCredentials";
    case 4:
        return "Errors.CloudNoResponse";
    case 5:
        return "Errors.CloudURL";
    case 6:
        return "Errors.CloudAPI";
    default:
        return "Errors.Unknown";
    }
}

namespace detail {
const char* NetErrc_category::name() const noexcept {
    return "NetError";
}
std::string NetErrc_category::message(int value) const {
    return GetNetErrcKey(value);
}
} // namespace detail

const boost::system::error_category& NetErrcCategory() {
    // One shared object, because boost::system tells categories without an id apart by address.
    static const detail::NetErrc_category category;
    return category;
}

boost::system::error_code make_error_code(NetErrc value) {
    return {static_cast<int>(value), NetErrcCategory()};
}

} // namespace qc::cloud
