/*
 * Small helpers shared by dialogs. The pane size travels through the application's profile as a
 * short XML text that SavePaneLayout writes and LoadPaneSize scans back, so the two format strings
 * must agree.
 */
#include "ui/resdialogs/DialogSupport.h"

#include <cstdio>

#include "base/messages/Message.h"
#include "platform/win/Text.h"
#include "platform/window/core/App.h"

namespace qc::ui {
namespace {

constexpr const char* kLayoutSection = "DockingPaneLayouts";

} // namespace

std::string TrimText(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    // Empty or all white space: without this test the subtraction below would work with npos.
    if (first == std::string::npos)
        return {};
    // For "  ab " the first kept index is 2 and the last is 3, so the length is 3 - 2 + 1 = 2.
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

void ShowDialogError(int id) {
    INT_PTR answer = 0;
    msg::ShowMessageSimple(answer, msg::CMessage(std::uint32_t(id), 1 | (2 << 8), 0));
}

SIZE LoadPaneSize(const char* layoutKey, SIZE fallback) {
    wk::App* app = wk::App::Get();
    if (!app)
        return fallback;
    const std::string saved = app->GetProfileString(kLayoutSection, layoutKey, "");
    int w = 0, h = 0;
    // Both numbers must be read before they are tested. A stored width of 90 is below 100, so the
    // whole fallback is returned, height included.
    if (std::sscanf(saved.c_str(), "<DockingPaneLayout><Pane Id=\"110\" Width=\"%d\" Height=\"%d\"",
                    &w, &h) == 2 &&
        w >= 100 && h >= 100 && w <= 8192 && h <= 8192)
        return SIZE{w, h};
    return fallback;
}

void SavePaneLayout(const char* layoutKey, SIZE size, const char* captionKey,
                    const char* secondCaptionKey) {
    wk::App* app = wk::App::Get();
    if (!app)
        return;
    std::string layout = text::Format("<DockingPaneLayout><Pane Id=\"110\" Width=\"%d\" "
                                      "Height=\"%d\" Caption=\"%s\"/>",
                                      int(size.cx), int(size.cy), captionKey);
    if (secondCaptionKey)
        layout += text::Format("<Pane Id=\"111\" Caption=\"%s\"/>", secondCaptionKey);
    app->WriteProfileString(kLayoutSection, layoutKey, layout + "</DockingPaneLayout>");
}

} // namespace qc::ui
