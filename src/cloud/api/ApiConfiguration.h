#pragma once
// What every request of one cloud client shares: the API's base URL, default headers, the HTTP
// client configuration (time-out, proxy with its credentials, OAuth 2.0 bearer token) and the
// "User-Agent". Filled once, then shared read-only.

#include <map>
#include <string>

#include <cpprest/http_client.h>
#include <pplx/pplxtasks.h>

namespace org::openapitools::client::api {

// The path of the REST API under the service's address.
inline constexpr const char* kApiBasePath = "/api/api/v1";
// The service's address (trailing "/" dropped) followed by kApiBasePath.
std::string MakeApiBaseUrl(const std::string& serviceAddress);

class ApiConfiguration {
public:
    ApiConfiguration() = default;
    virtual ~ApiConfiguration() = default;

    std::string getBaseUrl() const { return m_BaseUrl; }
    void setBaseUrl(const std::string& value) { m_BaseUrl = value; }
    const web::http::client::http_client_config& getHttpConfig() const { return m_HttpConfig; }
    void setHttpConfig(const web::http::client::http_client_config& value) { m_HttpConfig = value; }
    std::map<std::string, std::string>& getDefaultHeaders() { return m_DefaultHeaders; }
    const std::map<std::string, std::string>& getDefaultHeaders() const { return m_DefaultHeaders; }
    std::map<std::string, std::string>& getApiKeys() { return m_ApiKeys; }
    std::string getUserAgent() const { return m_UserAgent; }
    void setUserAgent(const std::string& value) { m_UserAgent = value; }

    // Cancelling this token ends every request in progress with operation_canceled.
    const pplx::cancellation_token& getCancellationToken() const { return m_Cancellation; }
    void setCancellationToken(const pplx::cancellation_token& value) { m_Cancellation = value; }
    // A CA bundle that replaces the system store; only tests set one.
    const std::string& getCaFile() const { return m_CaFile; }
    void setCaFile(const std::string& value) { m_CaFile = value; }

private:
    std::string m_BaseUrl;
    std::map<std::string, std::string> m_DefaultHeaders;
    std::map<std::string, std::string> m_ApiKeys;
    web::http::client::http_client_config m_HttpConfig;
    std::string m_UserAgent;
    pplx::cancellation_token m_Cancellation = pplx::cancellation_token::none();
    std::string m_CaFile;
};

} // namespace org::openapitools::client::api
