#pragma once
// The dialogs qcui can run, by class name: each is built from the "--args" values, run modally and
// described afterwards as {members, params}.

#include <functional>
#include <string>
#include <vector>

#include <cpprest/json.h>

#include "platform/window/core/Dialog.h"

namespace wk::test {
class Harness;
}

namespace qcui {

struct RunResult {
    long long result = 0;
    web::json::value members = web::json::value::object();
    web::json::value params = web::json::value::object();
};

struct DialogEntry {
    const char* name;
    std::function<RunResult(const web::json::value& args)> run;
};

// Every registered dialog; later dialogs add their entries here.
const std::vector<DialogEntry>& RegisteredDialogs();
// The message boxes and the spline editor (Widgets.cpp).
std::vector<DialogEntry> WidgetEntries();
// The equalizer curve and the gradient stops editor (Controls.cpp).
std::vector<DialogEntry> ControlEntries();

// JSON helpers for the entries.
std::string Text(const web::json::value& args, const char* name, const std::string& fallback = {});
long long Int(const web::json::value& args, const char* name, long long fallback);
bool Bool(const web::json::value& args, const char* name, bool fallback);
web::json::value J(const std::string& s);

// The headless harness when qcui runs without --wx, else null.
wk::test::Harness* HeadlessHarness();

// A frame that gives its statics one background colour.
class ThemeFrame : public wk::Wnd {
public:
    COLORREF background = RGB(240, 240, 240);

protected:
    WK_DECLARE_MESSAGE_MAP()
    LRESULT OnCtlColor(WPARAM w, LPARAM) {
        auto* c = reinterpret_cast<wk::CtlColor*>(w);
        c->background = c->brush = background;
        return 1;
    }
};

} // namespace qcui
