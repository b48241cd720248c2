#pragma once
// The cloud client's log lines: one error line per failure, with control characters escaped.

#include <stdexcept>
#include <string>

#include <cpprest/http_msg.h>

#include "platform/win/Log.h"

namespace qc::cloud {

// Log text with control characters written as \xNN (a reply's reason phrase may hold any).
inline std::string Printable(const char* text) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (const char* p = text; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

// A failure of the local side of a transfer (the file named on this machine); its text begins
// with that file's path.
struct LocalFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace qc::cloud

// An HTTP failure is logged with its code, any other standard exception with its text; either is
// kept as the client's last error (inside CCloudClient's members).
#define QC_CLOUD_CATCH(failure)                                                                    \
    catch (const web::http::http_exception& e) {                                                   \
        QC_LOG_ERROR("%d - %s", e.error_code().value(), Printable(e.what()).c_str());              \
        KeepFailure(e);                                                                            \
        return failure;                                                                            \
    }                                                                                              \
    catch (const std::exception& e) {                                                              \
        QC_LOG_ERROR("%s", Printable(e.what()).c_str());                                           \
        KeepFailure(e);                                                                            \
        return failure;                                                                            \
    }
#define QC_CLOUD_CATCH_TEXT(failure)                                                               \
    catch (const std::exception& e) {                                                              \
        QC_LOG_ERROR("%s", Printable(e.what()).c_str());                                           \
        KeepFailure(e);                                                                            \
        return failure;                                                                            \
    }
