#include "cloud/api/ApiClient.h"

#include <atomic>
#include <chrono>
#include <limits>
#include <sstream>
#include <system_error>

#include <boost/algorithm/string/replace.hpp>
#include <cpprest/uri_builder.h>

#include "base/http/HttpRequest.h"
#include "cloud/api/Transport.h"

namespace org::openapitools::client::api {
namespace {

using model::HttpContent;
using model::IHttpBody;
using model::JsonBody;
using model::ModelBase;
using model::MultipartFormData;

web::http::http_exception TransportFailure(std::errc code, const std::string& text) {
    return web::http::http_exception(std::make_error_code(code), text);
}

// Everything one exchange needs, copied off the caller's thread.
struct Exchange {
    std::string url;
    std::string method;
    web::http::http_headers headers;
    std::string body;
    bool hasBody = false;
    web::http::client::http_client_config http;
    pplx::cancellation_token cancellation = pplx::cancellation_token::none();
    std::string caFile;
};

int VerbOf(const std::string& method) {
    using qc::http::HttpRequest;
    if (method == "GET")
        return HttpRequest::VerbGet;
    if (method == "POST")
        return HttpRequest::VerbPost;
    if (method == "PUT")
        return HttpRequest::VerbPut;
    if (method == "PATCH")
        return HttpRequest::VerbPatch;
    if (method == "DELETE")
        return HttpRequest::VerbDelete;
    return -1;
}

// The reply's header block (status line first) into the response's headers.
void AddReplyHeaders(const std::string& block, web::http::http_headers& headers) {
    size_t start = block.find('\n');
    while (start != std::string::npos && start + 1 < block.size()) {
        const size_t end = block.find('\n', start + 1);
        std::string line =
            block.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        const size_t colon = line.find(':');
        if (colon != std::string::npos && colon > 0) {
            size_t valueStart = colon + 1;
            while (valueStart < line.size() &&
                   (line[valueStart] == ' ' || line[valueStart] == '\t'))
                ++valueStart;
            headers.add(line.substr(0, colon), line.substr(valueStart));
        }
        start = end;
    }
}

web::http::http_response Perform(const Exchange& x) {
    using qc::http::HttpRequest;
    if (x.cancellation.is_canceled())
        throw CancelledRequest();
    HttpRequest request;
    request.m_Backend = HttpRequest::BackendCurl;
    request.m_Verb = VerbOf(x.method);
    request.m_AnyStatus = true;
    request.m_CaFile = x.caFile;
    const auto timeout = x.http.timeout<std::chrono::milliseconds>().count();
    const int timeoutMs = int(std::clamp<long long>(timeout, 1, std::numeric_limits<int>::max()));
    request.m_Timeouts.connectMs = timeoutMs;
    request.m_Timeouts.readMs = timeoutMs;
    request.m_Timeouts.writeMs = timeoutMs;
    // The library's request time-out bounds the whole exchange.
    request.m_Timeouts.totalMs = timeoutMs;
    bool useProxy = false;
    const web::web_proxy& proxy = x.http.proxy();
    if (proxy.is_specified()) {
        const web::uri& address = proxy.address();
        request.m_ProxyHost = address.host();
        request.m_ProxyPort = address.port() > 0 ? address.port() : 80;
        useProxy = true;
    }
    if (request.m_Verb < 0)
        throw TransportFailure(std::errc::invalid_argument, "unknown request method");
    if (request.Open(x.url, useProxy) != HttpRequest::kOpenOk)
        throw TransportFailure(std::errc::invalid_argument, "not an http or https address");
    if (useProxy && proxy.credentials().is_set())
        request.SetProxyCredentials(proxy.credentials().username(),
                                    *proxy.credentials()._internal_decrypt());

    std::string headerText;
    for (const auto& [name, value] : x.headers) {
        if (name.find_first_of("\r\n:") != std::string::npos ||
            value.find_first_of("\r\n") != std::string::npos)
            throw TransportFailure(std::errc::invalid_argument, "header holds a line break");
        headerText += name + ": " + value + "\r\n";
    }
    if (x.body.size() > std::numeric_limits<std::uint32_t>::max())
        throw TransportFailure(std::errc::message_size, "request body too large");

    auto cancel = std::make_shared<std::atomic<bool>>(false);
    request.m_Cancel = cancel;
    pplx::cancellation_token_registration registration;
    if (x.cancellation.is_cancelable())
        registration = x.cancellation.register_callback([cancel] { cancel->store(true); });

    std::string reply;
    bool capped = false;
    const bool ok =
        request.Send(headerText, x.hasBody ? x.body.data() : nullptr, std::uint32_t(x.body.size()),
                     64 * 1024, [&](const char* data, std::size_t size) {
                         if (reply.size() + size > kMaxReplyBytes) {
                             capped = true;
                             return false;
                         }
                         reply.append(data, size);
                         return true;
                     });
    if (x.cancellation.is_cancelable())
        x.cancellation.deregister_callback(registration);

    if (cancel->load() || request.GetTransportError() == HttpRequest::TransportError::Cancelled)
        throw CancelledRequest();
    if (capped)
        throw TransportFailure(std::errc::message_size, "reply larger than 64 MiB");
    if (!ok)
        throw api::TransportFailure(request);

    web::http::http_response response(web::http::status_code(request.GetStatus()));
    response.set_reason_phrase(request.GetReasonPhrase());
    AddReplyHeaders(request.GetResponseHeaders(), response.headers());
    const bool typed = response.headers().has(web::http::header_names::content_type);
    response.set_body(std::move(reply));
    if (!typed) // set_body names a type of its own; a reply without one keeps none
        response.headers().remove(web::http::header_names::content_type);
    return response;
}

} // namespace

web::http::http_exception TransportFailure(const qc::http::HttpRequest& request) {
    using qc::http::HttpRequest;
    std::errc code = std::errc::io_error;
    switch (request.GetTransportError()) {
    case HttpRequest::TransportError::Cancelled:
        return CancelledRequest();
    case HttpRequest::TransportError::Connect:
        code = std::errc::connection_refused;
        break;
    case HttpRequest::TransportError::Timeout:
        code = std::errc::timed_out;
        break;
    case HttpRequest::TransportError::Tls:
        code = std::errc::protocol_error;
        break;
    default:
        break;
    }
    const std::string& text = request.GetTransportErrorText();
    return web::http::http_exception(std::make_error_code(code),
                                     text.empty() ? std::string("no response") : text);
}

web::http::http_exception CancelledRequest() {
    return web::http::http_exception(int(std::errc::operation_canceled), std::generic_category());
}

std::string MakeApiBaseUrl(const std::string& serviceAddress) {
    std::string base = serviceAddress;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + kApiBasePath;
}

ApiClient::ApiClient(std::shared_ptr<const ApiConfiguration> configuration)
    : m_Configuration(std::move(configuration)) {}

std::string ApiClient::parameterToString(int64_t value) {
    return std::to_string(value);
}

pplx::task<web::http::http_response>
ApiClient::callApi(const std::string& path, const std::string& method,
                   const std::map<std::string, std::string>& queryParams,
                   const std::shared_ptr<IHttpBody>& postBody,
                   const std::map<std::string, std::string>& headerParams,
                   const std::map<std::string, std::string>& formParams,
                   const std::map<std::string, std::shared_ptr<HttpContent>>& fileParams,
                   const std::string& contentType) const {
    if (postBody && !formParams.empty())
        throw ApiException(400, "Cannot have body and form params");
    if (postBody && !fileParams.empty())
        throw ApiException(400, "Cannot have body and file params");
    if (!postBody && !fileParams.empty() && contentType != "multipart/form-data")
        throw ApiException(
            400, "Operations with file parameters must be called with multipart/form-data");

    const ApiConfiguration& config = *m_Configuration;
    const web::uri base(config.getBaseUrl()); // web::uri_exception for no URI

    Exchange x;
    x.method = method;
    x.http = config.getHttpConfig();
    x.cancellation = config.getCancellationToken();
    x.caFile = config.getCaFile();
    for (const auto& [name, value] : headerParams)
        x.headers.add(name, value); // a second value of a name is joined with ", "

    std::string bodyType = contentType;
    if (!fileParams.empty()) {
        MultipartFormData form;
        for (const auto& [name, value] : formParams)
            form.add(ModelBase::toHttpContent(name, value));
        for (const auto& [name, part] : fileParams)
            form.add(ModelBase::toHttpContent(name, part));
        std::ostringstream out;
        form.writeTo(out);
        x.body = std::move(out).str();
        x.hasBody = true;
        bodyType = "multipart/form-data; boundary=" + form.getBoundary();
    } else if (postBody) {
        std::ostringstream out;
        postBody->writeTo(out);
        x.body = std::move(out).str();
        x.hasBody = true;
    } else if (contentType == "application/json") {
        if (!formParams.empty()) {
            web::json::value object = web::json::value::object();
            for (const auto& [name, value] : formParams)
                object[name] = web::json::value::string(value);
            x.body = object.serialize();
            x.hasBody = true;
        }
    } else if (!formParams.empty()) {
        std::string text;
        for (const auto& [name, value] : formParams) {
            if (!text.empty())
                text += '&';
            text += web::uri::encode_data_string(name) + "=" + web::uri::encode_data_string(value);
        }
        x.body = std::move(text);
        x.hasBody = true;
        bodyType = "application/x-www-form-urlencoded";
    }
    // The request names its content type also when it carries no body.
    if (!bodyType.empty())
        x.headers[web::http::header_names::content_type] = bodyType;

    web::uri_builder relative(path);
    for (const auto& [name, value] : queryParams)
        relative.append_query(name, value, true);
    x.url = web::uri_builder(base).append(relative.to_uri()).to_string();

    if (!x.headers.has(web::http::header_names::user_agent))
        x.headers.add(web::http::header_names::user_agent, config.getUserAgent());
    const auto oauth2 = config.getHttpConfig().oauth2();
    if (oauth2 && oauth2->token().is_valid_access_token() &&
        !x.headers.has(web::http::header_names::authorization))
        x.headers.add(web::http::header_names::authorization,
                      "Bearer " + oauth2->token().access_token());

    return pplx::create_task([x = std::move(x)] { return Perform(x); });
}

void ThrowUnsupportedResponse(const std::string& operation) {
    throw ApiException(500, "error calling " + operation + ": unsupported response type");
}

pplx::task<CheckedReply> SendOperation(const std::shared_ptr<ApiClient>& client,
                                       const Operation& op) {
    if (op.takesBody && op.bodyRequired && !op.body)
        throw ApiException(400, "Missing required parameter '" + op.bodyName + "' when calling " +
                                    op.apiName + "->" + op.name);
    const std::shared_ptr<const ApiConfiguration> config = client->getConfiguration();

    std::string path = op.path;
    for (const auto& [name, value] : op.pathParams)
        boost::replace_all(path, "{" + name + "}",
                           web::uri::encode_uri(value, web::uri::components::full_uri));

    std::map<std::string, std::string> headers = config->getDefaultHeaders();
    std::string responseType;
    if (op.produces.empty() || op.produces.count("application/json"))
        responseType = "application/json";
    else if (op.produces.count("multipart/form-data"))
        responseType = "multipart/form-data";
    else
        throw ApiException(400, op.apiName + "->" + op.name +
                                    " does not produce any supported media type");
    headers["Accept"] = responseType;

    std::string contentType;
    std::shared_ptr<IHttpBody> body;
    if (op.consumes.empty() || op.consumes.count("application/json")) {
        contentType = "application/json";
        if (op.takesBody)
            body =
                std::make_shared<JsonBody>(op.body ? op.body->toJson() : web::json::value::null());
    } else if (op.consumes.count("multipart/form-data")) {
        contentType = "multipart/form-data";
        if (op.takesBody) {
            auto form = std::make_shared<MultipartFormData>();
            if (op.body)
                op.body->toMultipart(form, op.bodyName);
            contentType += "; boundary=" + form->getBoundary();
            body = form;
        }
    } else if (op.consumes.count("application/x-www-form-urlencoded")) {
        contentType = "application/x-www-form-urlencoded";
    } else {
        throw ApiException(415, op.apiName + "->" + op.name +
                                    " does not consume any supported media type");
    }

    auto sent =
        client->callApi(path, op.method, op.queryParams, body, headers, {}, {}, contentType);
    // The continuation keeps the client alive, never the API object.
    return sent.then([client, name = op.name, responseType](web::http::http_response response) {
        if (const auto& handler = client->getResponseHandler())
            handler(response.status_code(), response.headers());
        if (response.status_code() >= 400) {
            auto content =
                std::make_shared<std::istringstream>(response.extract_utf8string(true).get());
            throw ApiException(response.status_code(),
                               "error calling " + name + ": " + response.reason_phrase(), content);
        }
        const auto& headers = response.headers();
        const auto type = headers.find(web::http::header_names::content_type);
        if (type != headers.end() && type->second.find(responseType) == std::string::npos) {
            auto content =
                std::make_shared<std::istringstream>(response.extract_utf8string(true).get());
            throw ApiException(
                500, "error calling " + name + ": unexpected response type: " + type->second,
                content);
        }
        return CheckedReply{response.extract_utf8string(true).get(), responseType};
    });
}

} // namespace org::openapitools::client::api
