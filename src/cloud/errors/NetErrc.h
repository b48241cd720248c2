#pragma once
// The cloud client's network errors. Each value has a language key under "Errors."; the dialogs
// show a failed call's error as the message of that key. As a boost::system error category the
// values give the keys as their messages.

#include <string>

#include <boost/system/error_code.hpp>

namespace qc::cloud {

enum class NetErrc : int {
    None = 0,
    Memory = 1,
    CloudNoUserInfo = 2,
    CloudCredentials = 3,
    CloudNoResponse = 4,
    CloudURL = 5,
    CloudAPI = 6,
};

// "" for no error, "Errors.Unknown" for a value without a key of its own.
const char* GetNetErrcKey(int value);
inline const char* GetNetErrcKey(NetErrc value) {
    return GetNetErrcKey(static_cast<int>(value));
}

namespace detail {
// The category "NetError".
class NetErrc_category : public boost::system::error_category {
public:
    const char* name() const noexcept override;
    std::string message(int value) const override;
};
} // namespace detail

const boost::system::error_category& NetErrcCategory();
boost::system::error_code make_error_code(NetErrc value);

} // namespace qc::cloud

template <> struct boost::system::is_error_code_enum<qc::cloud::NetErrc> : std::true_type {};
