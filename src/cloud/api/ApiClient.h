#pragma once
// The client that turns one REST operation into one HTTP request over the program's transport
// (qc::http::HttpRequest on libcurl) and hands the reply back as a task, and the fixed procedure
// every operation runs: argument checks, path and query, "Accept", the JSON or multipart body,
// then the status and content-type check and the typed result.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <cpprest/http_msg.h>
#include <pplx/pplxtasks.h>

#include "cloud/api/ApiConfiguration.h"
#include "cloud/api/ApiException.h"
#include "cloud/model/ModelBase.h"

namespace org::openapitools::client::api {

// Replies are read whole into memory up to this size; a longer one fails the request.
inline constexpr std::size_t kMaxReplyBytes = 64u << 20;

class ApiClient : public std::enable_shared_from_this<ApiClient> {
public:
    using ResponseHandler =
        std::function<void(web::http::status_code, const web::http::http_headers&)>;

    explicit ApiClient(std::shared_ptr<const ApiConfiguration> configuration);
    virtual ~ApiClient() = default;

    std::shared_ptr<const ApiConfiguration> getConfiguration() const { return m_Configuration; }
    const ResponseHandler& getResponseHandler() const { return m_ResponseHandler; }
    // An observer of every reply's status and headers (set before any call).
    void setResponseHandler(ResponseHandler handler) { m_ResponseHandler = std::move(handler); }

    static std::string parameterToString(const std::string& value) { return value; }
    static std::string parameterToString(int64_t value);

    // Sends one request. Throws ApiException 400 for a body with form or file parameters and
    // for file parameters without "multipart/form-data", web::uri_exception for a base URL that
    // is no URI. Transport failures fail the task with web::http::http_exception.
    pplx::task<web::http::http_response>
    callApi(const std::string& path, const std::string& method,
            const std::map<std::string, std::string>& queryParams,
            const std::shared_ptr<model::IHttpBody>& postBody,
            const std::map<std::string, std::string>& headerParams,
            const std::map<std::string, std::string>& formParams,
            const std::map<std::string, std::shared_ptr<model::HttpContent>>& fileParams,
            const std::string& contentType) const;

private:
    std::shared_ptr<const ApiConfiguration> m_Configuration;
    ResponseHandler m_ResponseHandler;
};

// One operation's definition and arguments.
struct Operation {
    std::string apiName;                            // "NodeApi"
    std::string name;                               // "createNode"
    std::string path;                               // "/nodes/{id}"
    std::string method;                             // "GET", "POST", "PUT", "PATCH", "DELETE"
    std::map<std::string, std::string> pathParams;  // already through parameterToString
    std::map<std::string, std::string> queryParams; // present values only
    bool takesBody = false;
    bool bodyRequired = false;
    std::string bodyName; // "addNodeBody"
    std::shared_ptr<model::ModelBase> body;
    std::unordered_set<std::string> produces{"application/json"};
    std::unordered_set<std::string> consumes{"application/json"};
};

// The reply text that passed the checks, with the response type chosen for it.
struct CheckedReply {
    std::string text;
    std::string responseType;
};

// Builds and sends the request (throwing at once for argument errors) and returns the task of
// the checked reply. The continuation holds a shared reference to the client.
pplx::task<CheckedReply> SendOperation(const std::shared_ptr<ApiClient>& client,
                                       const Operation& operation);

// The typed results.
void ThrowUnsupportedResponse(const std::string& operation);
template <class M>
pplx::task<std::shared_ptr<M>> ReadRecord(pplx::task<CheckedReply> reply, std::string operation) {
    return reply.then([operation](const CheckedReply& checked) {
        auto result = std::make_shared<M>();
        if (checked.responseType != "application/json")
            ThrowUnsupportedResponse(operation);
        (void)result->fromJson(web::json::value::parse(checked.text));
        return result;
    });
}
template <class M>
pplx::task<std::vector<std::shared_ptr<M>>> ReadList(pplx::task<CheckedReply> reply,
                                                     std::string operation) {
    return reply.then([operation](const CheckedReply& checked) {
        std::vector<std::shared_ptr<M>> result;
        if (checked.responseType != "application/json")
            ThrowUnsupportedResponse(operation);
        const web::json::value json = web::json::value::parse(checked.text);
        for (const auto& element : json.as_array()) { // "not an array" for other values
            auto item = std::make_shared<M>();
            (void)item->fromJson(element);
            result.push_back(std::move(item));
        }
        return result;
    });
}
inline pplx::task<void> ReadNothing(pplx::task<CheckedReply> reply) {
    return reply.then([](const CheckedReply&) {});
}

} // namespace org::openapitools::client::api
