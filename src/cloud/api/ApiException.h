#pragma once
// The error of every failed REST operation: an HTTP status or a fixed local code (400, 415, 500),
// a message and, when a reply was read, its body. Transport failures arrive as the base type,
// web::http::http_exception, with a std::error_code (a cancelled request: operation_canceled).

#include <istream>
#include <map>
#include <memory>
#include <string>

#include <cpprest/http_msg.h>

namespace org::openapitools::client::api {

class ApiException : public web::http::http_exception {
public:
    ApiException(int errorCode, const std::string& message,
                 std::shared_ptr<std::istream> content = nullptr);
    ApiException(const ApiException&) = default;
    ~ApiException() override = default;

    std::shared_ptr<std::istream> getContent() const { return m_Content; }
    const std::map<std::string, std::string>& getHeaders() const { return m_Headers; }

private:
    std::shared_ptr<std::istream> m_Content;
    std::map<std::string, std::string> m_Headers;
};

} // namespace org::openapitools::client::api
