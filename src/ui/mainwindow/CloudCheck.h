#pragma once
// The check that lets the cloud commands show: once per start a worker asks the maker's version
// service (its host is a setting); only a reply beginning with a lower-case "v" reveals them.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/commands/CommandIds.h"

namespace qc::ui {

// The cloud commands, in the order they are listed.
constexpr unsigned kCloudCommands[] = {ID_PROJECT_CLOUD_OPENPROJECT,
                                       ID_PROJECT_CLOUD_PACKPROJECT,
                                       ID_PROJECT_CLOUD_SAVEPROJECT,
                                       ID_PROJECT_CLOUD_SAVEASPROJECT,
                                       ID_LOGOUT,
                                       ID_PROJECT_CLOUD_POPUP};
bool IsCloudCommand(unsigned id);

// The reply body of a GET as text, or nothing (no connection, an error status, a time-out).
using CloudFetch = std::function<std::optional<std::string>(const std::string& url)>;
// Over the program's HTTP request with short time-outs (the close waits for it).
std::optional<std::string> FetchServiceText(const std::string& url);

// The version service's address on a host ("name" or "name:port"): over HTTPS, but for a
// loopback host (a fixture on this machine), which is asked over plain HTTP.
std::string CloudServiceUrl(const std::string& host);

// Whether the host names this machine: "localhost", 127.x.x.x or ::1 (bracketed with a port).
bool IsLoopbackHost(const std::string& host);
// Whether a network interface other than loopback is up with an address.
bool HasConfiguredNetwork();
// Whether QUILLCUT_UNATTENDED is set (to anything but the empty text).
bool IsUnattendedRun();
// Whether the start-up's online checks (the cloud availability and the updater) run: never
// unattended, never without a host, and without a configured network only towards this machine.
bool OnlineChecksAllowed(const std::string& host, bool unattended, bool networkConfigured);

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
