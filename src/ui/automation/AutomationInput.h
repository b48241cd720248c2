#pragma once
// The input requests of the automation channel: key, click, drag, wheel and drop. Each posts the
// messages the toolkit would deliver (to the program's own input path, never as synthetic X
// events) and replies once they have been handled.

#include <functional>
#include <string>

#include "platform/window/core/Wnd.h"
#include "ui/automation/AutomationRequest.h"

namespace qc::ui {

// Gives the reply to done once the queue has gone idle (at once without an application).
void ReplyWhenIdle(const std::function<void(std::string)>& done, std::string reply);

// Runs a checked key, click, drag, wheel or drop request; main is the focus's fallback.
void RunInputRequest(const AutomationRequest& request, wk::HWND main,
                     std::function<void(std::string)> done);

} // namespace qc::ui
