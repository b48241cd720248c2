/*
 * Runs the task, file, folder, colour and font dialogs and the message box. Each DoModal first
 * needs an App with a backend and returns IDCANCEL without one; all but the font dialog then take
 * a queued answer from ModalAnswers if there is one, and otherwise the backend shows the dialog. A
 * task dialog can also run modeless: Create makes a TaskWindow that reads the TaskDialog's fields,
 * reports presses back to it and frees itself when its window is destroyed. Links clicked in a
 * task dialog go by default to ShellOpen, which starts the desktop's opener.
 */
#include "platform/window/core/CommonDialogs.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/win/Log.h"
#include "platform/window/core/App.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/ModalAnswers.h"

extern char** environ;

namespace wk {

// ---- the modeless task dialog's window
// ---------------------------------------------------------------------------------------------

namespace {
// The ids of the window's own parts start above the button ids. WM_COMMAND takes ids below this
// one as buttons, so a custom button needs an id under 0xF001.
constexpr UINT kInstructionId = 0xF001;
constexpr UINT kContentId = 0xF002;
constexpr UINT kProgressId = 0xF003;
constexpr UINT kDetailsId = 0xF004;
constexpr UINT kFooterId = 0xF005;

// The static controls show no markup, so only the visible text is kept: "see <a href="x">y</a>"
// becomes "see y".
std::string PlainText(const std::string& text) {
    std::string out;
    for (const auto& run : TaskDialog::SplitLinks(text))
        out += run.text;
    return out;
}
} // namespace

// Built from the layer's own controls, so both backends show it and the bar is a window of its
// own.
class TaskWindow : public Wnd {
public:
    explicit TaskWindow(TaskDialog& owner) : m_Task(owner) {}

    // Lays the parts out from top to bottom with a running y. The height of 200 is provisional;
    // the real one is known only after the last part and is set just before the window is shown.
    BOOL Build(Wnd* parent) {
        const int dpi = Dpi().x;
        // Sizes are written for 96 dpi: at 144 dpi px(420) gives 630.
        auto px = [dpi](int v) { return v * dpi / 96; };
        const int width = px(420), margin = px(12), line = px(20);
        DWORD ex = (m_Task.m_dwFlags & TDF_RTL_LAYOUT) ? WS_EX_LAYOUTRTL : 0;
        RECT r{0, 0, width, px(200)};
        if (parent) {
            RECT pr;
            parent->GetTopLevelParent()->GetWindowRect(&pr);
            // Centred across the parent's top-level window, 60 units below its top edge.
            OffsetRect(&r, pr.left + (pr.Width() - width) / 2, pr.top + px(60));
        }
        if (!CreateEx(ex, kDialogClass, m_Task.EffectiveTitle(), WS_POPUP | WS_CAPTION | WS_SYSMENU,
                      r, parent, 0))
            return FALSE;
        int y = margin;
        // Creates one text line or block and moves y below it, so the order of the calls is the
        // order on screen. At 96 dpi the instruction spans 12 to 32 and the content starts at 36,
        // after a gap of 4.
        auto text = [&](UINT id, const std::string& value, int lines, DWORD style) {
            auto* s = new Static;
            m_Owned.emplace_back(s);
            s->Create(PlainText(value), WS_CHILD | WS_VISIBLE | style,
                      RECT{margin, y, width - margin, y + line * lines}, this, id);
            y += line * lines + px(4);
            return s;
        };
        m_Instruction = text(kInstructionId, m_Task.m_strMainInstruction, 1, 0);
        gfx::Font bold = m_Instruction->GetFont();
        bold.weight = 700;
        m_Instruction->SetFont(bold);
        m_Content = text(kContentId, m_Task.m_strContent, 2, 0);
        if (m_Task.m_dwFlags & (TDF_SHOW_PROGRESS_BAR | TDF_SHOW_MARQUEE_PROGRESS_BAR)) {
            m_Bar = std::make_unique<Progress>();
            m_Bar->Create(WS_CHILD | WS_VISIBLE, RECT{margin, y, width - margin, y + px(16)}, this,
                          kProgressId);
            y += px(24);
        }
        m_Details = text(kDetailsId, m_Task.m_strExpandedInformation, 1, 0);
        // The details control is made even when it stays hidden, so a text set later has a control
        // to go to. Its room is reserved either way.
        m_Details->ShowWindow((m_Task.m_dwFlags & TDF_EXPANDED_BY_DEFAULT) ? SW_SHOW : SW_HIDE);
        const auto buttons = m_Task.AllButtons();
        int x = width - margin;
        // Placed from the right edge backwards, so the row still reads in list order. At 96 dpi
        // the last button spans 320 to 408 and the one before it 224 to 312.
        for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
            auto* b = new Button;
            m_Owned.emplace_back(b);
            b->Create(it->text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                      RECT{x - px(88), y, x, y + px(26)}, this, UINT(it->id));
            x -= px(96);
        }
        y += px(34);
        // SS_NOTIFY makes the static control report clicks; without it the footer link would send
        // no WM_COMMAND.
        m_Footer = text(kFooterId, m_Task.m_strFooter, 1, SS_NOTIFY);
        MoveWindow(r.left, r.top, width, y + margin);
        ShowWindow(SW_SHOW);
        return TRUE;
    }

    // Changes only what the window shows; the setters of TaskDialog store the text before they
    // call this. An unknown element is ignored.
    void SetElement(WPARAM element, const std::string& value) {
        Static* target = element == TDE_CONTENT                ? m_Content
                         : element == TDE_EXPANDED_INFORMATION ? m_Details
                         : element == TDE_FOOTER               ? m_Footer
                         : element == TDE_MAIN_INSTRUCTION     ? m_Instruction
                                                               : nullptr;
        if (target)
            target->SetWindowText(PlainText(value));
    }

    Progress* Bar() const { return m_Bar.get(); }

    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        switch (msg) {
        case TDM_SET_PROGRESS_BAR_RANGE:
            // The low word is the lower bound and the high word the upper: 0x00640000 sets 0 to
            // 100. The result is 0 when the dialog has no bar.
            if (m_Bar)
                m_Bar->SetRange32(int(LOWORD(std::uint64_t(l))), int(HIWORD(std::uint64_t(l))));
            return m_Bar ? 1 : 0;
        case TDM_SET_PROGRESS_BAR_POS:
            return m_Bar ? m_Bar->SetPos(int(w)) : 0;
        case TDM_SET_ELEMENT_TEXT:
            // The parameter is an address, so the message only works from within this process.
            // Null counts as an empty text.
            SetElement(w, l ? reinterpret_cast<const char*>(l) : "");
            return 1;
        case TDM_CLICK_BUTTON:
            Clicked(int(w));
            return 0;
        // PostNcDestroy deletes this object during the call, so no member may be used after it.
        case kCloseNow:
            Wnd::DestroyWindow(); // frees this object
            return 0;
        case WM_COMMAND:
            // STN_CLICKED and BN_CLICKED share their code: the id tells the footer from a button.
            if (HIWORD(w) == STN_CLICKED && LOWORD(w) == kFooterId) {
                // The click does not say where in the text it fell, so the first link of the
                // footer is the one followed.
                for (const auto& run : TaskDialog::SplitLinks(m_Task.m_strFooter))
                    if (!run.href.empty()) {
                        m_Task.OnHyperlinkClicked(run.href);
                        break;
                    }
                return 0;
            }
            // A control's message carries its handle in l; menu and accelerator commands have 0
            // there and fall through to the base class.
            if (HIWORD(w) == BN_CLICKED && l && LOWORD(w) < kInstructionId) {
                Clicked(int(LOWORD(w)));
                return 0;
            }
            break;
        case WM_KEYDOWN:
            if (w == WPARAM(VK_ESCAPE) && (m_Task.m_dwFlags & TDF_ALLOW_DIALOG_CANCELLATION)) {
                Clicked(IDCANCEL);
                return 0;
            }
            break;
        // The message ends here in both cases, so the default handling never destroys the window
        // behind the dialog's back. Closing goes through Clicked, where OnButtonClicked may still
        // refuse.
        case WM_CLOSE:
            if (m_Task.m_dwFlags & TDF_ALLOW_DIALOG_CANCELLATION)
                Clicked(IDCANCEL);
            return 0;
        default:
            break;
        }
        return Wnd::WindowProc(msg, w, l);
    }

    BOOL PreTranslateMessage(MSG* m) override {
        // Escape anywhere in the dialog cancels it.
        if (m->message == WM_KEYDOWN && m->wParam == WPARAM(VK_ESCAPE) &&
            (m_Task.m_dwFlags & TDF_ALLOW_DIALOG_CANCELLATION)) {
            Clicked(IDCANCEL);
            return TRUE;
        }
        return FALSE;
    }

    void PostNcDestroy() override {
        // The window went (destroyed by the program or by a closing button).
        m_Task.m_pWindow = nullptr;
        m_Owned.clear();
        m_Bar.reset();
        delete this;
    }

private:
    // The window closes from its own queue: the button that was pressed is still in its handler.
    void Clicked(int id) {
        // The stored id also serves as a latch: once a button was accepted, further clicks are
        // dropped while the close message is still waiting in the queue.
        if (m_Task.m_nClosedBy || !m_Task.OnButtonClicked(id))
            return;
        m_Task.m_nClosedBy = id;
        PostMessage(kCloseNow);
    }
    // Taken from the WM_APP range, which keeps it apart from the TDM_ messages counted from
    // WM_USER.
    static constexpr UINT kCloseNow = WM_APP + 0x70;

    // The window must not outlive this object; the TaskDialog destructor therefore destroys the
    // window before anything else.
    TaskDialog& m_Task;
    // Owns the text and button objects. The raw pointers below refer into this list and are null
    // until Build has made the control.
    std::vector<std::unique_ptr<Wnd>> m_Owned;
    std::unique_ptr<Progress> m_Bar;
    Static* m_Instruction = nullptr;
    Static* m_Content = nullptr;
    Static* m_Details = nullptr;
    Static* m_Footer = nullptr;
};

// The window goes first, while the strings and flags it refers to still exist.
TaskDialog::~TaskDialog() {
    DestroyWindow();
    WipeInputBoxText();
}

void TaskDialog::WipeInputBoxText() {
    // Writing through volatile keeps the compiler from dropping the zeros as stores nobody reads.
    // clear() alone would only set the length to 0 and leave the characters in memory.
    volatile char* p = m_strInputText.data();
    for (std::size_t i = 0; i < m_strInputText.size(); ++i)
        p[i] = 0;
    m_strInputText.clear();
}

// One window at a time: a second call while one exists returns FALSE and changes nothing. A null
// parent keeps the owner set earlier.
BOOL TaskDialog::Create(Wnd* parent) {
    if (m_pWindow)
        return FALSE;
    if (parent)
        m_pOwner = parent;
    // An id left from an earlier run would make Clicked ignore every press in the new window.
    m_nClosedBy = 0;
    auto* w = new TaskWindow(*this);
    // Set before Build so that PostNcDestroy can clear it. If the window is destroyed while being
    // built, the object is already freed and the pointer is null, which is how the failure branch
    // knows not to delete it twice.
    m_pWindow = w;
    if (!w->Build(parent)) {
        QC_LOG_ERROR("task dialog \"%s\" not created", m_strMainInstruction.c_str());
        if (m_pWindow == w) { // never became a window: nothing else frees it
            m_pWindow = nullptr;
            delete w;
        }
        return FALSE;
    }
    return TRUE;
}

// Closing from the program asks no one: OnButtonClicked is not called and GetClosingButton keeps
// its value, 0 if no button was accepted.
BOOL TaskDialog::DestroyWindow() {
    if (!m_pWindow)
        return FALSE;
    m_pWindow->Wnd::DestroyWindow(); // PostNcDestroy frees it and clears the pointer
    m_pWindow = nullptr;
    return TRUE;
}

HWND TaskDialog::GetSafeHwnd() const {
    return m_pWindow ? m_pWindow->GetSafeHwnd() : 0;
}

Progress* TaskDialog::GetProgressBar() const {
    return m_pWindow ? m_pWindow->Bar() : nullptr;
}

// Both bounds travel as 16-bit words, so they must lie within 0 to 65535. Without a window the
// call does nothing.
void TaskDialog::SetProgressBarRange(int lower, int upper) {
    if (m_pWindow)
        m_pWindow->SendMessage(TDM_SET_PROGRESS_BAR_RANGE, 0, MAKELPARAM(lower, upper));
}

// Gives the position before the change. 0 also comes back when there is no window or no bar.
int TaskDialog::SetProgressBarPos(int pos) {
    return m_pWindow ? int(m_pWindow->SendMessage(TDM_SET_PROGRESS_BAR_POS, WPARAM(pos))) : 0;
}

// The default lets every button close the dialog; an override that returns FALSE keeps it open.
BOOL TaskDialog::OnButtonClicked(int) {
    return TRUE;
}

// The text setters share this pattern: the string is stored for a later Create or DoModal, and an
// open modeless window is updated as well.
void TaskDialog::SetMainInstruction(const std::string& t) {
    m_strMainInstruction = t;
    if (m_pWindow)
        m_pWindow->SetElement(TDE_MAIN_INSTRUCTION, t);
}

void TaskDialog::SetContent(const std::string& t) {
    m_strContent = t;
    if (m_pWindow)
        m_pWindow->SetElement(TDE_CONTENT, t);
}

// The stored footer keeps its link markup, because the window looks up the target there when the
// footer is clicked.
void TaskDialog::SetFooter(const std::string& t) {
    m_strFooter = t;
    if (m_pWindow)
        m_pWindow->SetElement(TDE_FOOTER, t);
}

void TaskDialog::SetExpandedInformation(const std::string& t) {
    m_strExpandedInformation = t;
    if (m_pWindow)
        m_pWindow->SetElement(TDE_EXPANDED_INFORMATION, t);
}

void TaskDialog::ShowProgressBar(bool show, bool marquee) {
    // Both bits are cleared first, so at most one kind of bar is asked for. The modeless window
    // reads them only while it is built; a later call adds or removes no bar there.
    m_dwFlags &= ~(TDF_SHOW_PROGRESS_BAR | TDF_SHOW_MARQUEE_PROGRESS_BAR);
    if (show)
        m_dwFlags |= marquee ? TDF_SHOW_MARQUEE_PROGRESS_BAR : TDF_SHOW_PROGRESS_BAR;
}

// Each round emits the plain text before a link and then the link. "see <a href="x">y</a>." gives
// "see ", then "y" with target "x", then ".". An empty text gives no runs.
std::vector<TaskDialog::TextRun> TaskDialog::SplitLinks(const std::string& text) {
    std::vector<TextRun> runs;
    size_t at = 0;
    while (at < text.size()) {
        const size_t open = text.find("<a", at);
        // A miss at any of the three searches is carried on into end, so an incomplete link and
        // everything after it comes out as plain text.
        const size_t close = open == std::string::npos ? open : text.find('>', open);
        const size_t end = close == std::string::npos ? close : text.find("</a>", close);
        if (end == std::string::npos) {
            runs.push_back(TextRun{text.substr(at), {}});
            break;
        }
        if (open > at)
            runs.push_back(TextRun{text.substr(at, open - at), {}});
        // href="..." inside the opening tag; the link text is its own target without one.
        const std::string tag = text.substr(open, close - open);
        std::string href;
        if (const size_t h = tag.find("href=\""); h != std::string::npos) {
            // 6 is the length of href=" and leads to the first character of the target. Without a
            // closing quote the target runs to the end of the tag.
            const size_t q = tag.find('"', h + 6);
            href = tag.substr(h + 6, q == std::string::npos ? std::string::npos : q - h - 6);
        }
        std::string label = text.substr(close + 1, end - close - 1);
        if (href.empty())
            href = label;
        runs.push_back(TextRun{label, href});
        // Skips the 4 characters of </a>, so every round moves forward.
        at = end + 4;
    }
    return runs;
}

void TaskDialog::SetVerifyCheckbox(bool checked) {
    if (checked)
        m_dwFlags |= TDF_VERIFICATION_FLAG_CHECKED;
    else
        m_dwFlags &= ~TDF_VERIFICATION_FLAG_CHECKED;
}

void TaskDialog::EnableHyperlinks(bool on) {
    m_dwFlags = on ? (m_dwFlags | TDF_ENABLE_HYPERLINKS) : (m_dwFlags & ~TDF_ENABLE_HYPERLINKS);
}

void TaskDialog::EnableCancellation(bool on) {
    m_dwFlags = on ? (m_dwFlags | TDF_ALLOW_DIALOG_CANCELLATION)
                   : (m_dwFlags & ~TDF_ALLOW_DIALOG_CANCELLATION);
}

void TaskDialog::SetRtlLayout(bool on) {
    m_dwFlags = on ? (m_dwFlags | TDF_RTL_LAYOUT) : (m_dwFlags & ~TDF_RTL_LAYOUT);
}

void TaskDialog::AddButton(const std::string& text, int id) {
    for (auto& b : m_Buttons)
        if (b.id == id) {
            // The button keeps its place in the row; ids stay unique among the custom buttons.
            b.text = text;
            return;
        }
    m_Buttons.push_back(ButtonInfo{id, text});
}

// Custom buttons come first, then the common ones in table order, whatever their bit values: Retry
// (0x10) stands before Cancel (0x08). Build and its click handling rely on the ids given here.
std::vector<TaskDialog::ButtonInfo> TaskDialog::AllButtons() const {
    static const struct {
        DWORD flag;
        int id;
        const char* text;
    } common[] = {{TDCBF_OK_BUTTON, IDOK, "OK"},
                  {TDCBF_YES_BUTTON, IDYES, "&Yes"},
                  {TDCBF_NO_BUTTON, IDNO, "&No"},
                  {TDCBF_RETRY_BUTTON, IDRETRY, "&Retry"},
                  {TDCBF_CANCEL_BUTTON, IDCANCEL, "Cancel"},
                  {TDCBF_CLOSE_BUTTON, IDCLOSE, "&Close"}};
    std::vector<ButtonInfo> out = m_Buttons;
    for (const auto& c : common)
        if (m_dwCommonButtons & c.flag)
            out.push_back(ButtonInfo{c.id, c.text});
    // Without any button the platform shows OK.
    if (out.empty())
        out.push_back(ButtonInfo{IDOK, "OK"});
    return out;
}

// Falls back to the application's name, and to an empty title when there is no App object.
std::string TaskDialog::EffectiveTitle() const {
    if (!m_strWindowTitle.empty())
        return m_strWindowTitle;
    App* app = App::Get();
    return app ? app->m_pszAppName : std::string();
}

INT_PTR TaskDialog::DoModal(Wnd* owner) {
    if (owner)
        m_pOwner = owner;
    // Seeded from the flag before any return, so IsVerificationChecked has a defined value even
    // when the dialog is not shown.
    m_bVerificationChecked = (m_dwFlags & TDF_VERIFICATION_FLAG_CHECKED) != 0;
    App* app = App::Get();
    if (!app || !app->GetBackend()) {
        QC_LOG_ERROR("no backend: task dialog \"%s\" not shown", m_strMainInstruction.c_str());
        return IDCANCEL;
    }
    ModalAnswers::Task answer;
    // A queued answer replaces the whole display: no window appears and the owner is not disabled.
    // The log line holds the button and the message, not the input text.
    if (ModalAnswers::Get().TakeTask(answer)) {
        std::string text = m_strMainInstruction;
        if (!text.empty() && !m_strContent.empty())
            text += ' ';
        text += m_strContent;
        QC_LOG_INFO("Message answered with %d: %s: %s", int(answer.button),
                    EffectiveTitle().c_str(), text.c_str());
        m_bVerificationChecked = answer.check;
        if (answer.text && m_bInputBox) {
            // The old text is zeroed before the new one is assigned, since an assignment need not
            // overwrite all of a longer one.
            WipeInputBoxText();
            m_strInputText = *answer.text;
        }
        if (answer.text) {
            // The answer's own copy is zeroed too, also when the dialog has no input box to
            // receive it.
            volatile char* p = answer.text->data();
            for (std::size_t i = 0; i < answer.text->size(); ++i)
                p[i] = 0;
        }
        return answer.button;
    }
    Wnd* ownerWnd = m_pOwner ? m_pOwner->GetTopLevelParent() : AfxGetMainWnd();
    // Only a window that was enabled is disabled and later enabled again. With nested dialogs, the
    // inner one would otherwise release an owner that the outer one still holds.
    const bool disable = ownerWnd && ownerWnd->IsWindow() && ownerWnd->IsWindowEnabled();
    if (disable)
        ownerWnd->EnableWindow(FALSE);
    const INT_PTR result = app->GetBackend()->RunTaskDialog(*this);
    if (disable && ownerWnd->IsWindow())
        ownerWnd->EnableWindow(TRUE);
    return result;
}

// The low four bits of type choose the buttons and the next four the icon: 0x24 is MB_YESNO with
// MB_ICONQUESTION. An unknown button value shows OK alone.
int MessageBox(Wnd* owner, const std::string& text, const std::string& caption, UINT type) {
    TaskDialog td;
    td.SetWindowTitle(caption);
    td.SetContent(text);
    switch (type & 0xF) {
    case MB_OKCANCEL:
        td.SetCommonButtons(TDCBF_OK_BUTTON | TDCBF_CANCEL_BUTTON);
        break;
    case MB_YESNOCANCEL:
        td.SetCommonButtons(TDCBF_YES_BUTTON | TDCBF_NO_BUTTON | TDCBF_CANCEL_BUTTON);
        break;
    case MB_YESNO:
        td.SetCommonButtons(TDCBF_YES_BUTTON | TDCBF_NO_BUTTON);
        break;
    case MB_RETRYCANCEL:
        td.SetCommonButtons(TDCBF_RETRY_BUTTON | TDCBF_CANCEL_BUTTON);
        break;
    default:
        td.SetCommonButtons(TDCBF_OK_BUTTON);
        break;
    }
    switch (type & 0xF0) {
    case MB_ICONERROR:
        td.SetMainIcon(TD_ERROR_ICON);
        break;
    case MB_ICONWARNING:
        td.SetMainIcon(TD_WARNING_ICON);
        break;
    // The task dialog icons have none for a question, so it shares the information icon.
    case MB_ICONQUESTION:
    case MB_ICONINFORMATION:
        td.SetMainIcon(TD_INFORMATION_ICON);
        break;
    default:
        break;
    }
    // Escape may close a box that has a Cancel button or only OK, as the platform's boxes allow.
    if ((type & 0xF) != MB_YESNO)
        td.EnableCancellation();
    const INT_PTR r = td.DoModal(owner);
    // A Yes/No box cannot be cancelled: Escape there means No.
    if (r == IDCANCEL && (type & 0xF) == MB_YESNO)
        return IDNO;
    if (r == IDCANCEL && (type & 0xF) == MB_OK)
        return IDOK;
    return int(r);
}

// The default for a clicked link; an override can handle the target itself instead.
void TaskDialog::OnHyperlinkClicked(const std::string& href) {
    ShellOpen(href);
}

namespace {
std::function<bool(const std::vector<std::string>&)>& ShellOpenRunner() {
    // A local static is built at first use, so it does not depend on the order in which files are
    // initialised. Empty means the real program is started.
    static std::function<bool(const std::vector<std::string>&)> runner;
    return runner;
}
} // namespace

void SetShellOpenRunner(std::function<bool(const std::vector<std::string>& argv)> runner) {
    ShellOpenRunner() = std::move(runner);
}

// Waits until the opener has ended, so the caller blocks that long. True means it ran and exited
// with 0; an empty target, a failed start or an end by signal gives false.
bool ShellOpen(const std::string& target) {
    if (target.empty())
        return false;
    // The target goes as one argument to the desktop's opener, never through a shell.
    std::vector<std::string> args{"xdg-open", target};
    if (ShellOpenRunner())
        return ShellOpenRunner()(args);
    // The spawn call wants writable char pointers with a null at the end. They point into args,
    // which must stay unchanged until the call is done.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Returns an error number directly, with 0 for success. The program is searched for in PATH
    // and gets this process's environment.
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0) {
        QC_LOG_ERROR("xdg-open could not be started for \"%s\"", target.c_str());
        return false;
    }
    // xdg-open returns quickly after handing over; reap it so no zombie is left.
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

FileDialog::FileDialog(bool open, const std::string& defExt, const std::string& fileName,
                       DWORD flags, const std::string& filter, Wnd* parent)
    : m_bOpenFileDialog(open), m_strDefExt(defExt), m_strFileName(fileName), m_dwFlags(flags),
      m_Filters(ParseFilter(filter)), m_pParent(parent) {}

// Cuts the text at each bar and then pairs the parts: "Text|*.txt|All|*.*||" gives four parts and
// two filters. The first empty part ends the list, so nothing after it is read.
std::vector<FileDialog::Filter> FileDialog::ParseFilter(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    // start may equal the size, after a final bar or for an empty text; the part is then empty and
    // ends the loop.
    while (start <= text.size()) {
        const size_t bar = text.find('|', start);
        const std::string part =
            text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (part.empty())
            break; // "||" ends the list
        parts.push_back(part);
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    std::vector<Filter> out;
    // Stops before a last part without a partner: three parts give one filter.
    for (size_t i = 0; i + 1 < parts.size(); i += 2)
        out.push_back(Filter{parts[i], parts[i + 1]});
    return out;
}

INT_PTR FileDialog::DoModal() {
    // Results of an earlier run are dropped first, so a cancelled dialog leaves GetPathName empty.
    m_Paths.clear();
    App* app = App::Get();
    if (!app || !app->GetBackend()) {
        QC_LOG_ERROR("no backend: file dialog not shown");
        return IDCANCEL;
    }
    if (ModalAnswers::File answer; ModalAnswers::Get().TakeFile(answer)) {
        if (answer.paths.empty())
            return IDCANCEL;
        ApplyCustomAnswer(*this, answer.check, answer.choice);
        // A filter index of 0 or less in the answer keeps the dialog's current one, as the index
        // counts from 1.
        SetResult(std::move(answer.paths),
                  answer.filterIndex > 0 ? answer.filterIndex : m_nFilterIndex);
        return IDOK;
    }
    return app->GetBackend()->RunFileDialog(*this);
}

INT_PTR FolderDialog::DoModal() {
    m_strPath.clear();
    App* app = App::Get();
    if (!app || !app->GetBackend()) {
        QC_LOG_ERROR("no backend: folder dialog not shown");
        return IDCANCEL;
    }
    // A queued "answer file": its first path is the folder chosen; no path cancels.
    if (ModalAnswers::File answer; ModalAnswers::Get().TakeFile(answer)) {
        if (answer.paths.empty() || answer.paths.front().empty())
            return IDCANCEL;
        SetResult(answer.paths.front());
        return IDOK;
    }
    return app->GetBackend()->RunFolderDialog(*this);
}

// With the default extension "txt", saving "/tmp/a" yields "/tmp/a.txt", while "/tmp/a.b" stays as
// it is. The extension is stored without its dot. Paths for opening are never changed.
void FileDialog::SetResult(std::vector<std::string> paths, int filterIndex) {
    m_Paths = std::move(paths);
    m_nFilterIndex = filterIndex;
    // A typed name without extension gets the default one when saving.
    if (!m_bOpenFileDialog && !m_strDefExt.empty())
        for (auto& p : m_Paths)
            if (std::filesystem::path(p).extension().empty())
                p += "." + m_strDefExt;
}

// Ids are unique across check boxes and choice lists together, so the getters can stop at the
// first match.
bool FileDialog::CanAddCustom(UINT id) const {
    return m_bCustomizable && std::none_of(m_Custom.begin(), m_Custom.end(),
                                           [id](const CustomControl& c) { return c.id == id; });
}

bool FileDialog::AddCheckBox(UINT id, const std::string& text, bool checked) {
    if (!CanAddCustom(id))
        return false;
    CustomControl c;
    c.kind = CustomControl::Kind::Check;
    c.id = id;
    c.text = text;
    c.checked = checked;
    m_Custom.push_back(std::move(c));
    return true;
}

bool FileDialog::AddChoice(UINT id, const std::string& label, std::vector<std::string> items,
                           int selection) {
    if (!CanAddCustom(id))
        return false;
    CustomControl c;
    c.kind = CustomControl::Kind::Choice;
    c.id = id;
    c.text = label;
    c.items = std::move(items);
    c.selection = selection;
    m_Custom.push_back(std::move(c));
    return true;
}

// The kind must match as well: the id of a choice list counts as unknown here. On false, checked
// keeps the caller's value; GetChoice works the same way.
bool FileDialog::GetCheckState(UINT id, bool& checked) const {
    for (const auto& c : m_Custom)
        if (c.id == id && c.kind == CustomControl::Kind::Check) {
            checked = c.checked;
            return true;
        }
    return false;
}

bool FileDialog::GetChoice(UINT id, int& selection) const {
    for (const auto& c : m_Custom)
        if (c.id == id && c.kind == CustomControl::Kind::Choice) {
            selection = c.selection;
            return true;
        }
    return false;
}

void ApplyCustomAnswer(FileDialog& dialog, std::optional<bool> check, std::optional<int> choice) {
    // An answer sets the first check box and the first choice; others keep their state.
    for (auto& c : dialog.CustomControls()) {
        if (check && c.kind == FileDialog::CustomControl::Kind::Check) {
            c.checked = *check;
            // Emptying the optional is what limits the answer to the first check box; the choice
            // below does the same.
            check.reset();
        } else if (choice && c.kind == FileDialog::CustomControl::Kind::Choice) {
            c.selection = *choice;
            choice.reset();
        }
    }
}

// The first path, or an empty text after a cancel. The name, extension and folder getters build on
// it, so with several files chosen they describe the first.
std::string FileDialog::GetPathName() const {
    return m_Paths.empty() ? std::string() : m_Paths.front();
}
std::string FileDialog::GetFileName() const {
    return std::filesystem::path(GetPathName()).filename().string();
}

// Gives the last extension without its dot: "a.tar.gz" gives "gz". The empty case is split off
// because there is no dot to skip.
std::string FileDialog::GetFileExt() const {
    const std::string ext = std::filesystem::path(GetPathName()).extension().string();
    return ext.empty() ? ext : ext.substr(1);
}

std::string FileDialog::GetFolderPath() const {
    return std::filesystem::path(GetPathName()).parent_path().string();
}

INT_PTR ColorDialog::DoModal() {
    App* app = App::Get();
    if (!app || !app->GetBackend()) {
        QC_LOG_ERROR("no backend: colour dialog not shown");
        return IDCANCEL;
    }
    // A queued colour always counts as accepted; unlike a file answer, it has no form that means
    // cancel.
    if (COLORREF color = 0; ModalAnswers::Get().TakeColor(color)) {
        SetCurrentColor(color);
        return IDOK;
    }
    return app->GetBackend()->RunColorDialog(*this);
}

// Without an initial font the description starts value-initialised, and the caller's structure is
// copied, so it need not outlive the call.
FontDialog::FontDialog(const LOGFONTW* initial, DWORD flags, Wnd* parent)
    : m_lf(initial ? *initial : LOGFONTW()), m_dwFlags(flags), m_pParent(parent) {}

// Queued answers are not consulted here; the request goes straight to the backend.
INT_PTR FontDialog::DoModal() {
    App* app = App::Get();
    if (!app || !app->GetBackend()) {
        QC_LOG_ERROR("no backend: font dialog not shown");
        return IDCANCEL;
    }
    return app->GetBackend()->RunFontDialog(*this);
}

} // namespace wk
