#include "ui/mainwindow/CloudCheck.h"

#include "base/http/HttpRequest.h"

namespace qc::ui {

bool IsCloudCommand(unsigned id) {
    for (unsigned c : kCloudCommands)
        if (c == id)
            return true;
    return false;
}

std::optional<std::string> FetchServiceText(const std::string& url) {
    http::HttpRequest request;
    request.m_Timeouts.connectMs = 3000;
    request.m_Timeouts.readMs = 5000;
    request.m_Timeouts.writeMs = 5000;
    if (request.Open(url, false) != http::HttpRequest::kOpenOk)
        return std::nullopt;
    std::string body;
    const bool ok = request.Send("Content-Type: text/html\r\n", nullptr, 0, 4096,
                                 [&body](const char* data, std::size_t size) {
                                     body.append(data, size);
                                     return body.size() < 65536;
                                 });
    if (!ok)
        return std::nullopt;
    return body;
}

std::string CloudServiceUrl(const std::string& host) {
    return "https://" + host + "/services/version.aspx?ProductID=150";
}

bool CheckCloudAvailability(const std::shared_ptr<std::atomic<bool>>& done, const CloudFetch& fetch,
                            const std::string& url) {
    bool result = true;
    try {
        const std::optional<std::string> reply = fetch ? fetch(url) : std::nullopt;
        if (reply && !reply->empty())
            result = (*reply)[0] != 'v';
    } catch (...) {
    }
    if (done)
        done->store(true);
    return result;
}

} // namespace qc::ui
