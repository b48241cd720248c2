/*
 * Carries out a checked request against the host and the toolkit's windows and hands the reply to
 * done. RunAutomationRequest picks a branch by verb: the work is either done at once with the
 * reply held until the queue is idle, or put off as a whole to an idle call, so that it sees what
 * earlier requests did. A request for a control goes to RunControl, which finds it and passes bar
 * controls on to RunBarControl, while RunAnswer ends an open modal box or stores an answer for a
 * later one. Branches below the test for a main window count on having one, so their order
 * matters.
 */
#include "ui/automation/AutomationHost.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "platform/gfx/Image.h"
#include "platform/window/core/App.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/DataExchange.h"
#include "platform/window/core/Gallery.h"
#include "platform/window/core/MarkupView.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/core/OpenModals.h"
#include "platform/window/core/PopupBar.h"
#include "platform/window/core/RibbonBar.h"
#include "platform/window/core/TabControl.h"
#include "platform/window/core/WindowData.h"
#include "ui/automation/AutomationInput.h"
#include "ui/automation/WindowDescribe.h"
#include "ui/controls/ShellBreadcrumbCtrl.h"

namespace qc::ui {

using wk::HWND;

namespace {

// The position of "control <id> set-pos <pos>"; false when none is given.
bool PositionArgument(const AutomationRequest& request, int& pos) {
    long long n = 0;
    // args holds the id, the action and the position, so exactly three are needed. pos is left
    // alone on failure.
    if (request.args.size() != 3 ||
        !ParseAutomationNumber(request.args[2], INT32_MIN, INT32_MAX, n))
        return false;
    pos = int(n);
    return true;
}

// Takes six hex digits, bare or after # or 0x; a three-digit shorthand fails the length test.
// "#ff8000" becomes 0x000080FF: red moves to the low byte, green stays where it is and blue, here
// 0, goes above it.
bool ParseRgb(const std::string& word, COLORREF& out) {
    std::string hex = word;
    if (!hex.empty() && hex[0] == '#')
        hex.erase(0, 1);
    else if (hex.size() > 2 && hex[0] == '0' && (hex[1] == 'x' || hex[1] == 'X'))
        hex.erase(0, 2);
    if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    const unsigned long rgb = std::strtoul(hex.c_str(), nullptr, 16);
    // Written as RRGGBB; kept as the platform's 0x00BBGGRR.
    out = COLORREF(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
    return true;
}

// n can be a window handle or a control id. A live window with that handle and a markup view wins;
// otherwise the tree under main is searched depth first for a shown window with that id.
std::string DumpMarkup(HWND main, long long n) {
    auto viewOf = [](HWND h) { return dynamic_cast<wk::MarkupView*>(wk::Wnd::FromHandle(h)); };
    wk::MarkupView* view = wk::IsWindow(HWND(n)) ? viewOf(HWND(n)) : nullptr;
    std::function<wk::MarkupView*(HWND)> search = [&](HWND h) -> wk::MarkupView* {
        wk::WindowData* d = wk::FindWindowData(h);
        if (!d)
            return nullptr;
        // main itself does not match by id. A window with the right id but no markup view does not
        // end the search, and its children are still looked at.
        if (h != main && d->id == UINT(n) && IsWindowShown(h))
            if (wk::MarkupView* v = viewOf(h))
                return v;
        const std::vector<HWND> children = d->children;
        for (HWND c : children)
            if (wk::MarkupView* v = search(c))
                return v;
        return nullptr;
    };
    if (!view && main)
        view = search(main);
    if (!view)
        return AutomationError("no markup window " + std::to_string(n));
    return AutomationOk([&](CJsonWriter& w) {
        w.Int("window", view->m_hWnd).Key("elements");
        DescribeMarkupElements(w, *view);
    });
}

// main is the window the control's command goes to, which need not be the program's main window:
// RunControl also passes a drop-down's notify window or the tool window. The changing actions end
// in ExecuteControl, so the command runs with the new value already in the control. A get and an
// opened drop-down return early and skip the refresh at the end.
std::string RunBarControl(IAutomationHost& host, HWND main, wk::BarControl* c,
                          const AutomationRequest& request) {
    const std::string& action = request.args[1];
    if (action == "get") {
        return AutomationOk([&](CJsonWriter& w) {
            w.Key("control");
            DescribeBarControl(w, *c);
        });
    } else if (action == "execute") {
        if (!c->GetEnabled() || !c->IsVisible())
            return AutomationError("the control is disabled or hidden");
        // A control that only drops down a drawn drop-down opens it, as a click on it would.
        const int type = c->GetType();
        // A colour picker's drop-down holds its choices (galleries, More colors).
        const bool picker = dynamic_cast<wk::PopupColorControl*>(c) != nullptr;
        if ((type == wk::ControlPopup || type == wk::ControlButtonPopup ||
             type == wk::ControlGallery || picker) &&
            c->GetCommandBar() && wk::PopupBar::NeedsDrawnPopup(*c->GetCommandBar())) {
            // Opening takes the place of running: the control's own command is not executed. The
            // reply describes the drop-down now open, and RunControl looks there first, so its
            // items can be addressed by id in the next request.
            auto* ribbon =
                dynamic_cast<wk::RibbonWindow*>(wk::Wnd::FromHandle(RibbonWindowOf(main)));
            if (!ribbon || !ribbon->ShowDropDown(c))
                return AutomationError("the drop-down could not be shown");
            return AutomationOk([&](CJsonWriter& w) {
                w.Key("dropDown");
                DescribeDropDown(w, wk::PopupBar::GetOpen());
            });
        }
        // The check mark is flipped before the command runs, so a handler that reads the control
        // sees the new state.
        if (type == wk::ControlCheckBox)
            c->SetChecked(!c->GetChecked());
        wk::ExecuteControl(main, c);
    } else if (action == "set-text") {
        c->SetEditText(request.args.size() > 2 ? request.args[2] : std::string());
        wk::ExecuteControl(main, c);
    } else if (wk::Gallery* gallery = wk::AsGallery(c); gallery && action == "select") {
        // The gallery branch has to stand before the plain select below, which would treat the
        // control as a list. -1 passes the number check and SetSelectedItem decides whether to
        // take it; without an item at the index, the last-clicked id stays as it was.
        long long index = 0;
        if (request.args.size() != 3 ||
            !ParseAutomationNumber(request.args[2], -1, INT32_MAX, index) ||
            !gallery->SetSelectedItem(int(index)))
            return AutomationError("select needs an index of an item of the gallery");
        if (const wk::GalleryItem* item = gallery->GetItems()->GetItem(int(index)))
            gallery->SetLastClicked(item->id);
        wk::ExecuteControl(main, c);
    } else if (action == "select") {
        long long index = 0;
        if (request.args.size() != 3 ||
            !ParseAutomationNumber(request.args[2], -1, INT32_MAX, index) ||
            !c->SetCurSel(int(index)))
            return AutomationError("select needs an index of the list");
        // The edit text is set from the list entry too, so a handler finds the choice whether it
        // reads the index or the text.
        c->SetEditText(c->GetListText(int(index)));
        wk::ExecuteControl(main, c);
    } else if (action == "set-pos") {
        int pos = 0;
        if (!PositionArgument(request, pos))
            return AutomationError("set-pos needs a position");
        c->SetPos(pos);
        wk::ExecuteControl(main, c);
    } else {
        return AutomationError("unknown control action \"" + action + "\"");
    }
    host.RefreshCommandBars();
    return AutomationOk();
}

// The id is looked up in a fixed order and the first hit wins: the open drop-down and its
// children, the tool window's bars, a control window, the main window's bars, then a status pane.
// The window named by "to" counts for the control window alone, so an id found in a drop-down or a
// tool bar is used before that window is looked at.
std::string RunControl(IAutomationHost& host, HWND main, const AutomationRequest& request) {
    long long id = 0;
    ParseAutomationNumber(request.args[0], 0, 0xFFFF, id);
    const std::string& action = request.args[1];
    // A control of the open drop-down (or of one it opened) comes first; it runs for the window
    // the drop-down belongs to, and an item other than a slider closes the drop-down as a click
    // does.
    for (wk::PopupBar* open = wk::PopupBar::GetOpen(); open && id != 0; open = open->GetChild())
        if (wk::BarControl* c = open->GetBar().FindControl(UINT(id))) {
            // Read before any CloseAll below, so that open is not needed once the drop-downs are
            // closed.
            const HWND notify = open->GetNotifyWindow();
            if (action == "execute" && c->GetType() != wk::ControlSlider) {
                if (!c->GetEnabled() || !c->IsVisible())
                    return AutomationError("the control is disabled or hidden");
                // Closing comes before the command. The other way round, a drop-down opened by the
                // command itself would be closed with the rest.
                wk::PopupBar::CloseAll();
                wk::ExecuteControl(notify, c);
                host.RefreshCommandBars();
                return AutomationOk();
            }
            // A gallery item chosen in a drop-down closes it, as a click on the item does.
            if (wk::Gallery* gallery = wk::AsGallery(c); gallery && action == "select") {
                // A bad index returns before CloseAll, so the drop-down stays open and the request
                // can be tried again.
                long long index = 0;
                if (request.args.size() != 3 ||
                    !ParseAutomationNumber(request.args[2], -1, INT32_MAX, index) ||
                    !gallery->SetSelectedItem(int(index)))
                    return AutomationError("select needs an index of an item of the gallery");
                if (const wk::GalleryItem* item = gallery->GetItems()->GetItem(int(index)))
                    gallery->SetLastClicked(item->id);
                wk::PopupBar::CloseAll();
                wk::ExecuteControl(notify, c);
                host.RefreshCommandBars();
                return AutomationOk();
            }
            // Other actions leave the drop-down open and run as they would on a bar, with notify
            // as the target window. This covers get, set-text and set-pos, and the execute of a
            // slider.
            return RunBarControl(host, notify, c, request);
        }
    // Without a tool window the control is passed over and the search goes on with the control
    // windows.
    if (wk::CommandBars* toolBars = host.GetAutomationToolCommandBars(); toolBars && id != 0)
        if (wk::BarControl* c = toolBars->FindControl(UINT(id)))
            if (wk::Wnd* tool = host.GetAutomationToolWindow(); tool && tool->m_hWnd)
                return RunBarControl(host, tool->m_hWnd, c, request);
    // A "to" window that is no longer there gives no error; the search then starts at main as if
    // none had been named.
    const HWND within = request.to && wk::IsWindow(HWND(request.to)) ? HWND(request.to) : main;
    const HWND h = FindControl(within, UINT(id));
    wk::CommandBars* bars = host.GetAutomationCommandBars();
    if (!h && bars && id != 0)
        if (wk::BarControl* c = bars->FindControl(UINT(id)))
            return RunBarControl(host, main, c, request);
    // A status pane is not a window, so it is named by its bar and its index there. It is looked
    // for under main, whatever "to" said.
    if (!h) {
        HWND bar = 0;
        int pane = -1;
        if (!FindStatusPane(main, UINT(id), bar, pane))
            return AutomationError("no control " + request.args[0]);
        if (action == "get")
            return AutomationOk([&](CJsonWriter& w) { DescribeStatusPane(w, bar, pane); });
        if (action == "execute") {
            wk::user::StatusPaneClick(bar, pane);
            return AutomationOk();
        }
        if (action == "set-pos") {
            int pos = 0;
            if (!PositionArgument(request, pos))
                return AutomationError("set-pos needs a position");
            wk::user::StatusSliderScroll(bar, pane, wk::TB_THUMBPOSITION, pos);
            return AutomationOk();
        }
        return AutomationError("a status pane takes get, execute or set-pos");
    }
    wk::WindowData* d = wk::FindWindowData(h);
    if (action == "get")
        return AutomationOk([&](CJsonWriter& w) { DescribeWindowControl(w, h); });
    if (action == "set-text") {
        const std::string text = request.args.size() > 2 ? request.args[2] : std::string();
        // A tree takes the text as the user's end of the label edit in progress (Enter).
        if (auto* tree = wk::GetControlState<wk::TreeState>(h)) {
            // Outside a label edit there is nothing to take the text, so the request fails rather
            // than renaming the selected item.
            if (!tree->editing)
                return AutomationError("the tree edits no label");
            wk::user::EndTreeLabelEdit(h, text, false);
            return AutomationOk();
        }
        // The output-path bar is typed into as a user does: its full-path edit, then Enter.
        if (auto* bar = dynamic_cast<CShellBreadcrumbCtrl*>(wk::Wnd::FromHandlePermanent(h))) {
            // The path edit has to be opened first, because GetEdit is then asked for the window
            // to type into and the Return key ends that same edit.
            bar->BeginPathEdit(true);
            wk::user::TypeText(bar->GetEdit().m_hWnd, text);
            bar->OnEditKey(UINT(wk::VK_RETURN));
            return AutomationOk();
        }
        // A drawn frame that hosts a native edit under its own id is typed into through the edit.
        HWND target = h;
        // h stays the target when it is an edit itself or has no child edit with its own id. The
        // loop runs on after a hit, so of several matching children the last gets the text.
        if (d->className != wk::kEditClass)
            for (HWND c : d->children)
                if (wk::WindowData* cd = wk::FindWindowData(c);
                    cd && cd->id == d->id && cd->className == wk::kEditClass)
                    target = c;
        wk::user::TypeText(target, request.args.size() > 2 ? request.args[2] : std::string());
        return AutomationOk();
    }
    if (action == "select") {
        // -1 is let through for controls other than trees, which are handed it as it is; the tree
        // branch refuses it.
        long long index = 0;
        if (request.args.size() != 3 ||
            !ParseAutomationNumber(request.args[2], -1, INT32_MAX, index))
            return AutomationError("select needs an index");
        if (auto* tree = wk::GetControlState<wk::TreeState>(h)) {
            // A tree's items count in the order they are listed: each item, then its children.
            std::vector<wk::HTREEITEM> order;
            // Goes depth first with the parent before its children: roots A (holding B and C) and
            // D count as A 0, B 1, C 2, D 3. Whether a branch is expanded is not looked at, so
            // items under a collapsed one count too.
            std::function<void(const std::vector<wk::HTREEITEM>&)> walk =
                [&](const std::vector<wk::HTREEITEM>& items) {
                    for (wk::HTREEITEM item : items) {
                        order.push_back(item);
                        if (auto it = tree->nodes.find(item); it != tree->nodes.end())
                            walk(it->second.children);
                    }
                };
            walk(tree->roots);
            if (index < 0 || index >= (long long)order.size())
                return AutomationError("select needs an index of an item of the tree");
            wk::user::SelectTreeItem(h, order[std::size_t(index)]);
            return AutomationOk();
        }
        wk::user::Select(h, int(index));
        return AutomationOk();
    }
    if (action == "set-pos") {
        int pos = 0;
        if (!PositionArgument(request, pos))
            return AutomationError("set-pos needs a position");
        // TB_THUMBPOSITION is the code for a thumb that has been let go, so the owner is told of a
        // final position and not of one in mid-drag.
        wk::user::Scroll(h, wk::TB_THUMBPOSITION, pos);
        return AutomationOk();
    }
    if (action == "execute") {
        // Other controls have WM_COMMAND posted with their id and notification code 0 to the
        // window that hears from them. Posting returns before the command is handled; the reply
        // comes after it because the caller holds the reply until the queue is idle.
        if (d && d->className == wk::kButtonClass)
            wk::user::Click(h);
        else
            wk::PostMessage(wk::NotifyTargetOf(h), wk::WM_COMMAND,
                            wk::MAKEWPARAM(int(d ? d->id : 0), 0), LPARAM(h));
        return AutomationOk();
    }
    return AutomationError("unknown control action \"" + action + "\"");
}

// A task or modal answer first tries a box that is already open, and the reply then says pressed;
// failing that, it is queued. File, menu and color answers go straight to the queue. The parser
// has checked just the kind, so the arguments are checked here.
std::string RunAnswer(const AutomationRequest& request) {
    const std::string& kind = request.args[0];
    auto& answers = wk::ModalAnswers::Get();
    long long n = 0;
    if (kind == "task") {
        // answer task <button> [check|nocheck] [text]: the text goes into the dialog's input box.
        if (request.args.size() < 2 || request.args.size() > 4 ||
            !ParseAutomationNumber(request.args[1], 0, INT32_MAX, n))
            return AutomationError("answer task <button> [check|nocheck] [text]");
        wk::ModalAnswers::Task task{INT_PTR(n), false, std::nullopt};
        // next moves past the optional words: both "task 6 check" and "task 6 Hello" end at 3, the
        // first without a text and the second with one. The test after it refuses words left over.
        std::size_t next = 2;
        if (next < request.args.size() &&
            (request.args[next] == "check" || request.args[next] == "nocheck")) {
            task.check = request.args[next] == "check";
            ++next;
        }
        if (next < request.args.size())
            task.text = request.args[next++];
        if (next != request.args.size())
            return AutomationError("answer task <button> [check|nocheck] [text]");
        // A box already open is answered at once; otherwise the next one takes the answer.
        if (!task.text &&
            wk::OpenModals::Get().EndInnermost(
                "task", "", task.button, next > 2 ? std::optional<bool>(task.check) : std::nullopt))
            return AutomationOk([](CJsonWriter& w) { w.Bool("pressed", true); });
        // An answer with a text comes here even while a box is open, since the call that ends an
        // open box is given no text. That call gets an unset check value when no check word was
        // written, which next > 2 tells apart from nocheck.
        answers.QueueTask(std::move(task));
        return AutomationOk();
    }
    if (kind == "file") {
        // Leading options set the file type and the dialog's first check box and choice list.
        wk::ModalAnswers::File file;
        // Options come in pairs and must stand before the paths: in "file --type 2 a.txt" i goes
        // from 1 to 3 and a.txt is the one path. The loop needs a word after the option, so an
        // option word in last place is taken as a path.
        size_t i = 1;
        for (; i + 1 < request.args.size(); i += 2) {
            const std::string& opt = request.args[i];
            if (opt != "--type" && opt != "--check" && opt != "--choice")
                break;
            if (!ParseAutomationNumber(request.args[i + 1], 0, INT32_MAX, n))
                return AutomationError(
                    "answer file [--type <n>] [--check 0|1] [--choice <n>] <path>...");
            if (opt == "--type")
                file.filterIndex = int(n);
            else if (opt == "--check")
                file.check = n != 0;
            else
                file.choice = int(n);
        }
        file.paths.assign(request.args.begin() + std::ptrdiff_t(i), request.args.end());
        answers.QueueFileAnswer(std::move(file));
        return AutomationOk();
    }
    if (kind == "modal") {
        if (request.args.size() < 3 ||
            !ParseAutomationNumber(request.args[2], INT32_MIN, INT32_MAX, n))
            return AutomationError("answer modal <class> <result> [--standing] [json]");
        std::string json;
        std::size_t first = 3;
        // --standing: the answer stays for every showing until "answer clear".
        const bool standing = request.args.size() > 3 && request.args[3] == "--standing";
        // The JSON starts at index 3, behind modal, the class and the result, or at 4 when
        // --standing is in between.
        if (standing)
            ++first;
        // The request line was cut at blanks, so the JSON is put together again with one space
        // between its words.
        for (std::size_t i = first; i < request.args.size(); ++i)
            json += (i > first ? " " : "") + request.args[i];
        // A standing answer skips the open dialog and goes to the queue. A plain one that ends an
        // open dialog is used up by it and is not queued as well.
        if (!standing && wk::OpenModals::Get().EndInnermost("dialog", request.args[1], INT_PTR(n),
                                                            std::nullopt, json))
            return AutomationOk([](CJsonWriter& w) { w.Bool("pressed", true); });
        answers.QueueModal(request.args[1], INT_PTR(n), json, standing);
        return AutomationOk();
    }
    if (kind == "clear") {
        if (request.args.size() != 1)
            return AutomationError("answer clear");
        answers.Clear();
        return AutomationOk();
    }
    if (kind == "menu") {
        if (request.args.size() != 2 || !ParseAutomationNumber(request.args[1], 0, 0xFFFF, n))
            return AutomationError("answer menu <id>");
        answers.QueueMenu(UINT(n));
        return AutomationOk();
    }
    if (kind == "color") {
        COLORREF color = 0;
        if (request.args.size() != 2 || !ParseRgb(request.args[1], color))
            return AutomationError("answer color <rrggbb>");
        answers.QueueColor(color);
        return AutomationOk();
    }
    return AutomationError("unknown answer \"" + kind + "\"");
}

} // namespace

// The idle calls hold host by reference, so it must outlive them; verb, args and done are copied,
// as the request may be gone by then. Where a branch tests app and finds none, there is no idle
// call to wait for and the same work is done at once.
void RunAutomationRequest(const AutomationRequest& request, IAutomationHost& host,
                          std::function<void(std::string)> done) {
    wk::App* app = wk::App::Get();
    wk::Wnd* mainWnd = host.GetAutomationWindow();
    // main is 0 without a live window. Verbs handled above the "no main window" test can run in
    // that state.
    const HWND main = mainWnd && mainWnd->IsWindow() ? mainWnd->m_hWnd : 0;
    auto replyWhenIdle = [done](std::string reply) { ReplyWhenIdle(done, std::move(reply)); };
    const std::string& verb = request.verb;
    const auto& args = request.args;
    long long n = 0;
    // Both verbs do the same here. The ready value is worked out now, and just the reply waits for
    // the queue to go idle.
    if (verb == "ready" || verb == "settle")
        return replyWhenIdle(AutomationOk([&](CJsonWriter& w) { w.Bool("ready", main != 0); }));
    if (verb == "quit") {
        host.RequestQuit();
        return replyWhenIdle(AutomationOk());
    }
    if (verb == "time-offset") {
        host.SetTimeOffset(std::strtod(args[0].c_str(), nullptr));
        return replyWhenIdle(AutomationOk());
    }
    if (verb == "dump model") {
        // The model is written out before the wait, so the effects of messages still queued are
        // not in it. "dump ui" differs in being put off as a whole.
        return replyWhenIdle(AutomationOk([&](CJsonWriter& w) { host.DescribeModel(w); }));
    }
    if (verb == "answer")
        return replyWhenIdle(RunAnswer(request));
    if (verb == "show")
        return replyWhenIdle(host.Show(args));
    if (verb == "pane")
        return replyWhenIdle(host.PaneRequest(args));
    if (verb == "dump timeline" || verb == "idle-timers") {
        // Answered once the requests before it have been handled.
        if (!app)
            return host.TimelineRequest(verb, args, done);
        // The host is given done rather than asked for a text, so it can reply later than this
        // call.
        app->CallWhenIdle([&host, verb, args, done] { host.TimelineRequest(verb, args, done); });
        return;
    }
    // With two arguments tab means an item of a tab control. With one it is a ribbon tab, handled
    // further down after the test for a main window.
    if (verb == "tab" && args.size() == 2) {
        // A tab control's item, selected as a click would (its owner hears the change).
        ParseAutomationNumber(args[0], 1, 0xFFFF, n);
        const HWND h = FindControl(main, UINT(n));
        auto* tabs = dynamic_cast<wk::TabControl*>(wk::Wnd::FromHandle(h));
        if (!tabs)
            return replyWhenIdle(AutomationError("no tab control " + args[0]));
        long long index = 0;
        ParseAutomationNumber(args[1], 0, 1000, index);
        // The parser lets through 0 to 1000, so the control's real item count is tested here.
        if (index >= tabs->GetItemCount())
            return replyWhenIdle(AutomationError("no tab " + args[1]));
        // The selection is read back afterwards, because a click need not change it. Clicking the
        // item that is already current counts as success.
        tabs->ClickItem(int(index));
        return replyWhenIdle(tabs->GetCurSel() == int(index) ? AutomationOk()
                                                             : AutomationError("tab refused"));
    }
    if (verb == "player") {
        // Answered once the requests before it have been handled.
        if (!app)
            return host.PlayerRequest(args, done);
        app->CallWhenIdle([&host, args, done] { host.PlayerRequest(args, done); });
        return;
    }
    if (verb == "converter") {
        // "converter wait idle|running [ms]": answered once the requests before it have been
        // handled and the export window is in that state (at most ms, 300 s by default).
        long long ms = 300000;
        if (args.size() == 2)
            ParseAutomationNumber(args[1], 0, 300000, ms);
        // args[0] is the state, as ParseAutomationRequest has dropped the word wait. ms keeps its
        // default when no time was given.
        const bool running = args[0] == "running";
        if (!app)
            return host.ConverterWaitRequest(running, int(ms), done);
        app->CallWhenIdle(
            [&host, running, ms, done] { host.ConverterWaitRequest(running, int(ms), done); });
        return;
    }
    if (verb == "caching") {
        // "caching idle": answered once the caching threads have nothing queued or running.
        if (args[0] != "idle")
            return replyWhenIdle(AutomationError("unknown caching request " + args[0]));
        if (!app)
            return host.CachingIdleRequest(done);
        app->CallWhenIdle([&host, done] { host.CachingIdleRequest(done); });
        return;
    }
    // These host calls return the reply as text, so done is called here with the result. The grid
    // and canvas branches below work the same way.
    if (verb == "dump templates" || verb == "templates" || verb == "dump gallery" ||
        verb == "gallery") {
        if (!app)
            return done(host.TemplatesRequest(verb, args));
        app->CallWhenIdle([&host, verb, args, done] { done(host.TemplatesRequest(verb, args)); });
        return;
    }
    if (verb == "dump grid" || verb == "grid") {
        if (!app)
            return done(host.GridRequest(verb, args));
        app->CallWhenIdle([&host, verb, args, done] { done(host.GridRequest(verb, args)); });
        return;
    }
    if (verb == "dump canvas" || verb == "hit" || verb == "select") {
        // Answered once the requests before it have been handled.
        if (!app)
            return done(host.CanvasRequest(verb, args));
        app->CallWhenIdle([&host, verb, args, done] { done(host.CanvasRequest(verb, args)); });
        return;
    }
    // Below this point main was a live window when the request came in. The idle calls run later,
    // so a window can be gone by then and has to be looked up or tested again inside them.
    if (!main)
        return replyWhenIdle(AutomationError("no main window"));
    if (verb == "dump markup") {
        ParseAutomationNumber(args[0], 1, UINT32_MAX, n);
        app->CallWhenIdle([main, n, done] { done(DumpMarkup(main, n)); });
        return;
    }
    if (verb == "dump ui") {
        // Computed when idle, so that it shows what the requests before it did.
        app->CallWhenIdle([&host, main, done] {
            if (!wk::IsWindow(main))
                return done(AutomationError("no main window"));
            done(AutomationOk([&](CJsonWriter& w) {
                RECT r{};
                wk::GetWindowRect(main, &r);
                w.String("title", wk::GetWindowText(main)).Rect("rect", r);
                host.DescribeUi(w);
                // Without command bars or a ribbon the ribbon key is left out of the reply, so a
                // reader must not count on it.
                if (wk::CommandBars* bars = host.GetAutomationCommandBars())
                    if (wk::RibbonBar* ribbon = bars->GetRibbonBar()) {
                        w.Key("ribbon");
                        DescribeRibbon(w, *ribbon, main);
                    }
                // Takes the top-level windows from the registry and not just main, so other
                // windows with no parent are described as well.
                w.Array("windows", [&] {
                    for (HWND top : wk::WindowRegistry::Get().TopLevel())
                        DescribeWindowTree(w, top);
                });
                w.Key("modals");
                DescribeOpenModals(w);
                w.Key("breadcrumbs");
                DescribeBreadcrumbBars(w);
            }));
        });
        return;
    }
    // The window a command or update goes to: the main window unless "to <window>" names one.
    auto commandTarget = [&]() -> HWND {
        // Three arguments can only be the id, "to" and a window, as the parser has refused other
        // forms. main was found live above, so a branch that then finds no window has been given
        // one by number, and args[2] is there for its message.
        long long w = 0;
        if (args.size() == 3 && ParseAutomationNumber(args[2], 1, UINT32_MAX, w))
            return HWND(w);
        return main;
    };
    if (verb == "command") {
        ParseAutomationNumber(args[0], 1, 0xFFFF, n);
        const HWND to = commandTarget();
        if (!wk::IsWindow(to))
            return replyWhenIdle(AutomationError("no window " + args[2]));
        // Posting puts the command behind the messages already queued. A zero notification code
        // and a zero LPARAM are what a menu choice carries.
        wk::PostMessage(to, wk::WM_COMMAND, wk::MAKEWPARAM(int(n), 0), 0);
        // The idle call runs once the posted command has been dispatched.
        if (!app)
            return host.CommandsRanRequest(AutomationOk(), done);
        app->CallWhenIdle([&host, done] { host.CommandsRanRequest(AutomationOk(), done); });
        return;
    }
    if (verb == "update") {
        ParseAutomationNumber(args[0], 1, 0xFFFF, n);
        const HWND to = commandTarget();
        wk::Wnd* target = to == main ? mainWnd : wk::Wnd::FromHandle(to);
        if (!target || !wk::IsWindow(to))
            return replyWhenIdle(AutomationError("no window " + args[2]));
        // The state is asked for at once, without waiting for commands posted earlier; a client
        // that needs their effect has to let them finish first. The text goes out empty when no
        // handler set one.
        wk::CmdUIState ui;
        ui.m_nID = UINT(n);
        const BOOL handled = ui.DoUpdate(target, FALSE);
        return replyWhenIdle(AutomationOk([&](CJsonWriter& w) {
            w.Bool("handled", handled)
                .Bool("enabled", ui.enabled)
                .Int("checked", ui.checked)
                .Bool("visible", ui.visible)
                .String("text", ui.textSet ? ui.text : std::string());
        }));
    }
    if (verb == "tab") {
        ParseAutomationNumber(args[0], 1, 0xFFFF, n);
        // A tab of an open tool window's ribbon comes before the main window's, as its
        // controls do (the converter tools share tab ids with the main ribbon).
        wk::Wnd* tool = host.GetAutomationToolWindow();
        wk::CommandBars* toolBars = host.GetAutomationToolCommandBars();
        wk::RibbonBar* toolRibbon = toolBars ? toolBars->GetRibbonBar() : nullptr;
        // This needs the tool's ribbon, a tab with that id and a tool window. If one of them is
        // missing, the request goes on to host.SelectTab below.
        if (wk::RibbonTab* t = toolRibbon ? toolRibbon->FindTab(UINT(n)) : nullptr;
            t && tool && tool->m_hWnd) {
            if (!t->IsVisible() || !t->GetEnabled())
                return replyWhenIdle(AutomationError("the tab is disabled or hidden"));
            // A ribbon that has a window is switched through the user path, one without is
            // switched directly. A refused switch still gives an OK reply, with selected false.
            const HWND window = RibbonWindowOf(tool->m_hWnd);
            const int index = toolRibbon->IndexOfTab(t);
            const bool selected =
                window ? wk::user::RibbonSelectTab(window, index) : toolRibbon->SelectTab(index);
            return replyWhenIdle(
                AutomationOk([&](CJsonWriter& w) { w.Bool("selected", selected); }));
        }
        if (!host.SelectTab(UINT(n)))
            return replyWhenIdle(AutomationError("no tab " + args[0]));
        if (!app)
            return host.CommandsRanRequest(AutomationOk(), done);
        app->CallWhenIdle([&host, done] { host.CommandsRanRequest(AutomationOk(), done); });
        return;
    }
    if (verb == "control")
        return replyWhenIdle(RunControl(host, main, request));
    // RunInputRequest gets done itself and replies once the input has been handled, so the reply
    // is not held back a second time here.
    if (verb == "key" || verb == "click" || verb == "drop" || verb == "drag" || verb == "wheel" ||
        verb == "drag-drop")
        return RunInputRequest(request, main, done);
    if (verb == "render") {
        ParseAutomationNumber(args[0], 1, UINT32_MAX, n);
        const HWND h = HWND(n);
        if (!wk::IsWindow(h))
            return replyWhenIdle(AutomationError("no window " + args[0]));
        const std::string path = args[1];
        // Drawn once everything before it has been painted.
        app->CallWhenIdle([app, h, path, done] {
            gfx::Image image;
            if (!wk::IsWindow(h))
                return done(AutomationError("no window"));
            if (!app->GetBackend() || !app->GetBackend()->CaptureWindow(h, image))
                return done(AutomationError("the window cannot be read"));
            if (!image.SavePng(path))
                return done(AutomationError("cannot write " + path));
            // The size is that of the captured image. It is reported after SavePng has succeeded,
            // so an OK reply means that the file has been written.
            done(AutomationOk([&](CJsonWriter& w) {
                w.Int("width", image.Width()).Int("height", image.Height());
            }));
        });
        return;
    }
    // Reached by a verb that passed the parser's table but has no branch above, so a new verb
    // needs both a table entry and a branch here.
    replyWhenIdle(AutomationError("unknown request"));
}

} // namespace qc::ui
