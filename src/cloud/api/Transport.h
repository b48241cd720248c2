#pragma once
// The HTTP exceptions of the program's transport for the cloud layers: a transfer that ended
// without a complete reply, and a cancelled one (operation_canceled, 125).

#include <cpprest/http_msg.h>

#include "base/http/HttpRequest.h"

namespace org::openapitools::client::api {

web::http::http_exception TransportFailure(const qc::http::HttpRequest& request);
web::http::http_exception CancelledRequest();

} // namespace org::openapitools::client::api
