/*
 * Builds and registers the dialog templates of the main window and its child page behind a once
 * flag, so repeated calls, even from several threads, register them a single time.
 */
#include "ui/mainwindow/Pages.h"

#include <mutex>

namespace qc::ui {

void RegisterMainWindowTemplates() {
    static std::once_flag once;
    std::call_once(once, [] {
        wk::DialogTemplate main;
        main.id = IDD_MAIN_WINDOW;
        main.caption = kProgramTitle;
        main.size = SIZE{640, 400};
        main.style = wk::WS_POPUP | wk::WS_OVERLAPPEDWINDOW;
        wk::RegisterDialogTemplate(main);

        wk::DialogTemplate page;
        page.id = IDD_PAGE;
        page.size = SIZE{320, 200};
        page.style = wk::WS_CHILD | wk::WS_CLIPCHILDREN;
        wk::RegisterDialogTemplate(page);
    });
}

} // namespace qc::ui
