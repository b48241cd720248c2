#pragma once
// What the automation channel's "show" request brings on screen, so that a test can reach pieces
// the main window does not show by itself yet: a popup message (straight to the popup handler or
// as a program message with the popup flag), the level meter page, and the search edit with its
// SVG icons. Each lives in a top-level window of its own, made on the first request and kept
// until the main window goes.
//
//   show popup <ms> <placement> <template> <caption>|<text>
//   show message <language key> <flags>
//   show meter <level,level,...> <peak,peak,...>
//   show search <cue text>

#include <memory>
#include <string>
#include <vector>

#include "platform/window/core/Wnd.h"

namespace wk {
class Edit;
}

namespace qc::ui {

class CJsonWriter;
class CVolumeIndicator;
class CXTPEditEx;

class CAutomationShowcase {
public:
    // The search edit's control id and the id of the edit beside it that takes the focus.
    static constexpr UINT kSearchId = 3001;
    static constexpr UINT kOtherEditId = 3002;

    explicit CAutomationShowcase(wk::Wnd* mainWindow);
    ~CAutomationShowcase();
    CAutomationShowcase(const CAutomationShowcase&) = delete;
    CAutomationShowcase& operator=(const CAutomationShowcase&) = delete;

    // Runs a "show" request (its words after "show"); the JSON reply.
    std::string Show(const std::vector<std::string>& args);

    // JSON members for "dump ui": "popups" (the popup handler's open popups and the work area)
    // and "showcase" (the meter and search windows when made).
    void Describe(CJsonWriter& w) const;

private:
    struct Frame;
    std::string ShowPopup(const std::vector<std::string>& args);
    std::string ShowMessage(const std::vector<std::string>& args);
    std::string ShowMeter(const std::vector<std::string>& args);
    std::string ShowSearch(const std::vector<std::string>& args);

    wk::Wnd* m_pMain;
    std::unique_ptr<Frame> m_MeterFrame, m_SearchFrame;
    std::unique_ptr<CVolumeIndicator> m_Meter;
    std::unique_ptr<CXTPEditEx> m_Search;
    std::unique_ptr<wk::Edit> m_OtherEdit;
};

} // namespace qc::ui
