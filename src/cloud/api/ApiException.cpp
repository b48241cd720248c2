#include "cloud/api/ApiException.h"

namespace org::openapitools::client::api {

ApiException::ApiException(int errorCode, const std::string& message,
                           std::shared_ptr<std::istream> content)
    : web::http::http_exception(errorCode, message), m_Content(std::move(content)) {}

} // namespace org::openapitools::client::api
