/*
 * Compares the room the bars take in the host's client area with the margins of the last fit, and
 * passes the difference on to the resize layout and, on request, the host window.
 */
#include "ui/commandbars/CommandBarFit.h"

namespace qc::ui {

void FitCommandBars(CommandBarFit& fit, bool move) {
    if (!fit.enabled || fit.busy || !fit.host || !fit.bars)
        return;
    // Cleared on leaving the scope, so a call nested inside this one returns at once.
    struct Busy {
        bool& flag;
        explicit Busy(bool& f) : flag(f) { flag = true; }
        ~Busy() { flag = false; }
    } busy(fit.busy);

    RECT client{};
    fit.host->GetClientRect(&client);
    const RECT left = fit.bars->RepositionBars(client);
    const RECT now{left.left - client.left, left.top - client.top, client.right - left.right,
                   client.bottom - left.bottom};
    const RECT& was = fit.margins;
    if (now.left != was.left || now.top != was.top || now.right != was.right ||
        now.bottom != was.bottom) {
        // A top bar going from 100 to 30 gives dy = -70: with move, a host 420 high becomes 350.
        const int dx = (now.left + now.right) - (was.left + was.right);
        const int dy = (now.top + now.bottom) - (was.top + was.bottom);
        if (fit.layout) {
            fit.layout->MoveControls(now.left - was.left, now.top - was.top);
            fit.layout->GrowMaxSize(dx, dy);
            if (move)
                fit.layout->GrowMinSize(dx, dy);
        }
        if (move) {
            RECT r = fit.host->GetRectInParent();
            r.right += dx;
            r.bottom += dy;
            fit.host->MoveWindow(r, TRUE);
        }
    }
    fit.margins = now;
}

} // namespace qc::ui
