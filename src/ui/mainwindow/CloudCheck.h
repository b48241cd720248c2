#pragma once
// The check that lets the cloud commands show: once per start a worker asks the maker's version
// service; only a reply beginning with a lower-case "v" reveals them.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/commands/CommandIds.h"

namespace qc::ui {

// The cloud commands, in the order they are listed.
constexpr unsigned kCloudCommands[] = {
    ID_PROJECT_CLOUD_OPENPROJECT,   22044,     ID_PROJECT_CLOUD_SAVEPROJECT,
    ID_PROJECT_CLOUD_SAVEASPROJECT, ID_LOGOUT, 22046};
bool IsCloudCommand(unsigned id);

// The reply body of a GET as text, or nothing (no connection, an error status, a time-out).
using CloudFetch = std::function<std::optional<std::string>(const std::string& url)>;
// Over the program's HTTP request with short time-outs (the close waits for it).
std::optional<std::string> FetchServiceText(const std::string& url);

// The version service's address on a host: always over HTTPS.
std::string CloudServiceUrl(const std::string& host);

// The task: true keeps the cloud commands hidden. The done flag is set at the end, also when the
// fetch throws.
bool CheckCloudAvailability(const std::shared_ptr<std::atomic<bool>>& done, const CloudFetch& fetch,
                            const std::string& url);

// A control of a cloud command in the command bars, hidden until the check allows it.
class ICloudControl {
public:
    virtual ~ICloudControl() = default;
    virtual void SetVisible(bool visible) = 0;
};

} // namespace qc::ui
