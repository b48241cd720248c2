#include "platform/window/wx/WxBackend.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <memory>
#include <optional>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/scrolbar.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>

#include <filesystem>
#include <utility>

#include "TestEnvironment.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/CopyData.h"
#include "platform/window/core/DataExchange.h"
#include "platform/window/core/Dialog.h"
#include "platform/window/core/ImageManager.h"
#include "platform/window/core/ListHitTest.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/core/OpenModals.h"
#include "platform/window/core/PaintCanvas.h"
#include "platform/window/core/RibbonBar.h"
#include "platform/window/headless/Harness.h"
#include "platform/window/wx/WxPeers.h"

namespace wk {
namespace {

class WxTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(wxb::Initialize()); }
    void TearDown() override { wxb::Shutdown(); }
};

constexpr UINT kInProgress = WM_USER + 9;

// While it lives, boxes are shown as in an attended run (not answered from the environment).
class AttendedRun {
public:
    AttendedRun() {
        if (const char* v = std::getenv("QUILLCUT_UNATTENDED"))
            m_Kept = v;
        ::unsetenv("QUILLCUT_UNATTENDED");
    }
    ~AttendedRun() {
        if (m_Kept)
            ::setenv("QUILLCUT_UNATTENDED", m_Kept->c_str(), 1);
    }
    AttendedRun(const AttendedRun&) = delete;
    AttendedRun& operator=(const AttendedRun&) = delete;

private:
    std::optional<std::string> m_Kept;
};

class Knob : public Wnd {
public:
    int presses = 0;
    int paints = 0;
    POINT last{};

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnLButtonDown(UINT, POINT pt) {
        ++presses;
        last = pt;
        GetParent()->SendMessage(kInProgress, WPARAM(m_hWnd), 0);
    }
    void OnPaint() {
        ++paints;
        PaintCanvas dc(this);
        RECT r;
        GetClientRect(&r);
        dc.FillSolidRect(r, RGB(200, 30, 30));
    }
};

WK_BEGIN_MESSAGE_MAP(Knob, Wnd)
WK_ON_WM_LBUTTONDOWN()
WK_ON_WM_PAINT()
WK_END_MESSAGE_MAP()

class Frame : public test::Recorder {
public:
    std::vector<UINT> commands;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnCommandRange(UINT id) { commands.push_back(id); }
};

WK_BEGIN_MESSAGE_MAP(Frame, test::Recorder)
WK_ON_COMMAND_RANGE(0xE100, 0xE1FF, OnCommandRange)
WK_END_MESSAGE_MAP()

void SendMouse(wxWindow* w, wxEventType type, int x, int y) {
    wxMouseEvent e(type);
    e.SetPosition(wxPoint(x, y));
    e.SetEventObject(w);
    e.m_leftDown = type == wxEVT_LEFT_DOWN;
    w->GetEventHandler()->ProcessEvent(e);
}

TEST_F(WxTest, ClickOnAChildReachesItAndItsParent) {
    Frame frame;
    ASSERT_TRUE(frame.CreateEx(0, "Frame", "Test", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               RECT{50, 50, 450, 350}, nullptr, 0));
    Knob knob;
    ASSERT_TRUE(knob.Create("Knob", "", WS_CHILD | WS_VISIBLE, RECT{20, 20, 120, 60}, &frame, 7));
    wxb::ProcessPending();
    wxWindow* peer = wxb::PeerWindow(knob);
    ASSERT_NE(peer, nullptr);
    SendMouse(peer, wxEVT_LEFT_DOWN, 5, 6);
    SendMouse(peer, wxEVT_LEFT_UP, 5, 6);
    wxb::ProcessPending();
    EXPECT_EQ(knob.presses, 1);
    EXPECT_EQ(knob.last.x, 5);
    EXPECT_EQ(knob.last.y, 6);
    ASSERT_EQ(frame.Count(kInProgress), 1);
    EXPECT_EQ(HWND(frame.Of(kInProgress)[0].wParam), knob.m_hWnd);
}

TEST_F(WxTest, CommandIdsAboveTheToolkitLimitRouteEndToEnd) {
    Frame frame;
    ASSERT_TRUE(frame.CreateEx(0, "Frame", "Test", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               RECT{50, 50, 450, 350}, nullptr, 0));
    Wnd panel;
    ASSERT_TRUE(panel.Create("Panel", "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 200}, &frame, 1));
    Button button;
    ASSERT_TRUE(
        button.Create("Paste", WS_CHILD | WS_VISIBLE, RECT{10, 10, 90, 34}, &frame, 0xE140));
    wxb::ProcessPending();
    wxWindow* peer = wxb::PeerWindow(button);
    ASSERT_NE(peer, nullptr);
    EXPECT_NE(peer->GetId(), 0xE140); // the toolkit never sees the program's id
    wxCommandEvent click(wxEVT_BUTTON, peer->GetId());
    click.SetEventObject(peer);
    peer->GetEventHandler()->ProcessEvent(click);
    // A command posted to a child climbs to the frame through the queue.
    panel.PostMessage(WM_COMMAND, 0xE141, 0);
    wxb::ProcessPending();
    EXPECT_EQ(frame.commands, (std::vector<UINT>{0xE140, 0xE141}));

    const int tk = wxb::ToolkitId(0xE140);
    EXPECT_LT(tk, 0x7FFF);
    EXPECT_EQ(wxb::ToolkitId(0xE140), tk);
    EXPECT_EQ(wxb::CommandIdFromToolkit(tk), 0xE140u);
}

class IdleDialog : public Dialog {
public:
    using Dialog::Dialog;
    int kicks = 0;

protected:
    WK_DECLARE_MESSAGE_MAP()
    LRESULT OnKick(WPARAM, LPARAM) {
        // The first answer asks for more idle time, as a dialog with idle work does.
        if (++kicks == 2)
            EndDialog(IDRETRY);
        return 1;
    }
};

WK_BEGIN_MESSAGE_MAP(IdleDialog, Dialog)
WK_ON_MESSAGE(WM_KICKIDLE, OnKick)
WK_END_MESSAGE_MAP()

TEST_F(WxTest, ModalLoopRunsUntilEndDialogAndGivesIdleTime) {
    Frame owner;
    ASSERT_TRUE(owner.CreateEx(0, "Frame", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               RECT{50, 50, 450, 350}, nullptr, 0));
    DialogTemplate t;
    t.id = 77;
    t.caption = "Idle";
    t.size = SIZE{120, 60};
    t.items = {{IDOK, kButtonClass, "OK", RECT{60, 40, 110, 54}, WS_CHILD | WS_VISIBLE}};
    IdleDialog dlg(t, &owner);
    bool ownerDisabledDuring = false;
    owner.PostMessage(WM_USER + 1); // dispatched inside the nested loop
    EXPECT_EQ(dlg.DoModal(), IDRETRY);
    ownerDisabledDuring = owner.Count(WM_ENABLE) >= 2;
    EXPECT_EQ(dlg.kicks, 2);
    EXPECT_EQ(owner.Count(WM_USER + 1), 1);
    EXPECT_TRUE(ownerDisabledDuring);
    EXPECT_TRUE(owner.IsWindowEnabled());
}

DialogTemplate SmallTemplate(UINT id, const char* caption) {
    DialogTemplate t;
    t.id = id;
    t.caption = caption;
    t.size = SIZE{120, 60};
    return t;
}

// A call waiting for the idle step that shows a dialog runs the toolkit's modal loop: the calls
// queued behind it run in that loop's idle time, and one of them can end the dialog.
TEST_F(WxTest, IdleCallsBehindADialogRunInItsModalLoop) {
    App* app = App::Get();
    ASSERT_TRUE(app);
    Dialog dlg(SmallTemplate(79, "Asked"));
    std::vector<std::string> order;
    INT_PTR result = 0;
    app->CallWhenIdle([&] {
        order.push_back("opens");
        result = dlg.DoModal();
        order.push_back("closed");
    });
    app->CallWhenIdle([&] {
        order.push_back("behind");
        dlg.EndDialog(IDOK);
    });
    app->GetBackend()->RunLoopUntil([&] { return order.size() == 3; });
    EXPECT_EQ(order, (std::vector<std::string>{"opens", "behind", "closed"}));
    EXPECT_EQ(result, IDOK);
}

// The main window runs as a dialog's loop; it cancels whatever box is open when its timer fires,
// so that a box nobody answers ends the test instead of holding it.
class CancellingDialog : public Dialog {
public:
    using Dialog::Dialog;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnTimer(UINT_PTR) {
        KillTimer(1);
        OpenModals::Get().CancelAll();
    }
};

WK_BEGIN_MESSAGE_MAP(CancellingDialog, Dialog)
WK_ON_WM_TIMER()
WK_END_MESSAGE_MAP()

// Boxes shown for real inside a main window run as a dialog's loop, which cancels what is still
// open after 10 s (armed by Guard, from inside its loop).
class WxBoxTest : public WxTest {
protected:
    void SetUp() override {
        WxTest::SetUp();
        ModalAnswers::Get().Clear();
        app = App::Get();
        ASSERT_TRUE(app);
        main.emplace(SmallTemplate(81, "Main"));
    }
    void TearDown() override {
        main.reset();
        WxTest::TearDown();
    }
    static void YesNo(TaskDialog& box, const char* text) {
        box.SetContent(text);
        box.SetCommonButtons(TDCBF_YES_BUTTON | TDCBF_NO_BUTTON);
    }
    void Guard() { main->SetTimer(1, 10000); }

    const AttendedRun attended;
    App* app = nullptr;
    std::optional<CancellingDialog> main;
};

// A call that shows a message box runs the toolkit's own modal loop inside a dialog's loop: a call
// queued behind it in the same idle pass (a request's answer) runs in that loop's idle time and
// can press the box's button, instead of waiting for the box to close.
TEST_F(WxBoxTest, IdleCallsBehindAMessageBoxRunInItsModalLoop) {
    TaskDialog box;
    YesNo(box, "Change the frame rate?");
    std::vector<std::string> order;
    INT_PTR asked = 0;
    app->CallWhenIdle([&] {
        Guard();
        order.push_back("asks");
        asked = box.DoModal();
        order.push_back("answered");
        main->EndDialog(IDOK);
    });
    app->CallWhenIdle([&] {
        order.push_back("behind");
        EXPECT_TRUE(OpenModals::Get().EndInnermost("task", "", IDYES));
    });
    EXPECT_EQ(main->DoModal(), IDOK);
    EXPECT_EQ(order, (std::vector<std::string>{"asks", "behind", "answered"}));
    EXPECT_EQ(asked, IDYES);
}

// A call behind a box may show a box of its own: the calls behind that one run in its loop, and
// each box is answered in turn.
TEST_F(WxBoxTest, IdleCallsBehindNestedMessageBoxesRunInTheInnermostLoop) {
    TaskDialog outer, inner;
    YesNo(outer, "Go on?");
    YesNo(inner, "Go on?");
    std::vector<std::string> order;
    INT_PTR outerAnswer = 0, innerAnswer = 0;
    app->CallWhenIdle([&] {
        Guard();
        order.push_back("outer asks");
        outerAnswer = outer.DoModal();
        order.push_back("outer answered");
        main->EndDialog(IDOK);
    });
    app->CallWhenIdle([&] {
        order.push_back("inner asks");
        innerAnswer = inner.DoModal();
        order.push_back("inner answered");
    });
    app->CallWhenIdle([&] {
        order.push_back("answers inner");
        EXPECT_TRUE(OpenModals::Get().EndInnermost("task", "", IDNO));
    });
    app->CallWhenIdle([&] {
        order.push_back("answers outer");
        EXPECT_TRUE(OpenModals::Get().EndInnermost("task", "", IDYES));
    });
    EXPECT_EQ(main->DoModal(), IDOK);
    EXPECT_EQ(order,
              (std::vector<std::string>{"outer asks", "inner asks", "answers inner",
                                        "inner answered", "answers outer", "outer answered"}));
    EXPECT_EQ(innerAnswer, IDNO);
    EXPECT_EQ(outerAnswer, IDYES);
}

class VanishingDialog : public Dialog {
public:
    using Dialog::Dialog;
    Wnd* doomed = nullptr; // destroyed at the first idle time: the dialog itself or its owner

protected:
    WK_DECLARE_MESSAGE_MAP()
    LRESULT OnKick(WPARAM, LPARAM) {
        if (Wnd* w = std::exchange(doomed, nullptr))
            w->DestroyWindow();
        return 0;
    }
};

WK_BEGIN_MESSAGE_MAP(VanishingDialog, Dialog)
WK_ON_MESSAGE(WM_KICKIDLE, OnKick)
WK_END_MESSAGE_MAP()

TEST_F(WxTest, ModalLoopEndsWhenTheDialogsWindowIsDestroyed) {
    DialogTemplate t;
    t.id = 78;
    t.caption = "Vanishing";
    t.size = SIZE{120, 60};
    for (bool ownerGoes : {false, true}) {
        SCOPED_TRACE(ownerGoes ? "owner destroyed" : "dialog destroyed");
        Frame owner;
        ASSERT_TRUE(owner.CreateEx(0, "Frame", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                   RECT{50, 50, 450, 350}, nullptr, 0));
        VanishingDialog dlg(t, &owner);
        dlg.doomed = ownerGoes ? static_cast<Wnd*>(&owner) : &dlg;
        EXPECT_EQ(dlg.DoModal(), -1);
        EXPECT_FALSE(dlg.GetSafeHwnd());
        EXPECT_EQ(owner.IsWindow(), !ownerGoes);
    }
}

TEST_F(WxTest, NativeControlsReportUserInputAndProgramChanges) {
    Frame frame;
    ASSERT_TRUE(frame.CreateEx(0, "Frame", "Test", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               RECT{50, 50, 450, 350}, nullptr, 0));
    Edit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 110, 34}, &frame, 5));
    SpinButton spin;
    ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_WRAP, RECT{110, 10, 126, 34}, &frame, 6));
    spin.SetRange32(0, 3);
    wxb::ProcessPending();
    auto* text = dynamic_cast<wxTextCtrl*>(wxb::PeerWindow(edit));
    ASSERT_NE(text, nullptr);
    edit.SetWindowText("1.5");
    EXPECT_EQ(text->GetValue(), "1.5");
    text->SetValue("2.5"); // as if typed: the toolkit's event becomes EN_CHANGE
    EXPECT_EQ(edit.GetWindowText(), "2.5");
    EXPECT_EQ(frame.Count(WM_COMMAND, EN_CHANGE), 2);

    ASSERT_TRUE(wxb::PressSpinArrow(spin, false));
    EXPECT_EQ(spin.GetPos32(), 3); // wrapped from the bottom
    EXPECT_EQ(frame.Count(WM_NOTIFY, UDN_DELTAPOS), 1);
    // The arrows keep the narrow place beside the edit: the toolkit's spin button, squeezed into
    // it, drew its buttons broken and complained.
    wxWindow* arrows = wxb::PeerWindow(spin);
    ASSERT_NE(arrows, nullptr);
    EXPECT_EQ(arrows->GetSize(), wxSize(16, 24));
    EXPECT_EQ(dynamic_cast<wxSpinButton*>(arrows), nullptr);
    // A press on the lower half steps down, on the upper half up.
    for (const auto& [y, expected] : {std::pair{18, 2}, std::pair{4, 3}}) {
        wxMouseEvent press(wxEVT_LEFT_DOWN), release(wxEVT_LEFT_UP);
        press.SetPosition(wxPoint(8, y));
        release.SetPosition(wxPoint(8, y));
        press.SetEventObject(arrows);
        release.SetEventObject(arrows);
        arrows->GetEventHandler()->ProcessEvent(press);
        arrows->GetEventHandler()->ProcessEvent(release);
        EXPECT_EQ(spin.GetPos32(), expected) << "pressed at y " << y;
    }
}

// A report list in the toolkit: a point of a row below the column headers hits that row, and a
// selection the window moves from one row to another (as a key does) is the window's own while the
// toolkit's rows are made again (taking its echo made them again meanwhile and crashed).
TEST_F(WxTest, ReportListRowsAreHitBelowTheHeadersAndTakeTheWindowsSelection) {
    Frame frame;
    ASSERT_TRUE(frame.CreateEx(0, "Frame", "Test", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               RECT{50, 50, 450, 350}, nullptr, 0));
    ListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, RECT{10, 10, 310, 210}, &frame, 8));
    list.InsertColumn(0, "Take", LVCFMT_LEFT, 200);
    for (const char* text : {"one", "two", "three"})
        list.InsertItem(list.GetItemCount(), text);
    wxb::ProcessPending();
    auto* native = dynamic_cast<wxListCtrl*>(wxb::PeerWindow(list));
    ASSERT_NE(native, nullptr);
    for (long row = 0; row < 3; ++row) {
        wxRect r;
        ASSERT_TRUE(native->GetItemRect(row, r));
        EXPECT_EQ(ListItemAtPoint(list, POINT{r.x + 20, r.y + r.height / 2}), int(row)) << row;
    }
    user::Select(list, 1);
    user::Select(list, 0);
    user::Select(list, 2);
    wxb::ProcessPending();
    EXPECT_EQ(list.GetSelectedCount(), 1);
    EXPECT_EQ(list.GetNextSelected(-1), 2);
    EXPECT_EQ(native->GetSelectedItemCount(), 1);
    EXPECT_EQ(native->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 2);
}

// A tree's parent that keeps the label edit's end.
class TreeOwner : public test::Recorder {
public:
    std::vector<std::string> ended; // the typed texts ("<cancel>" for a cancel)
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == TVN_ENDLABELEDIT) {
            const auto* info = reinterpret_cast<NMTVDISPINFO*>(l);
            ended.push_back(info->item.pszText ? info->item.pszText : "<cancel>");
        }
        return test::Recorder::WindowProc(msg, w, l);
    }
};

TEST_F(WxTest, TreeLabelEditsAndHitTestsGoThroughTheToolkitsTree) {
    TreeOwner frame;
    ASSERT_TRUE(frame.CreateEx(0, "Frame", "Test", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               RECT{50, 50, 450, 350}, nullptr, 0));
    TreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 310, 260}, &frame, 7));
    const HTREEITEM root = tree.InsertItem("Disc");
    const HTREEITEM a = tree.InsertItem("alpha", root);
    const HTREEITEM b = tree.InsertItem("beta", root);
    tree.Expand(root, true);
    wxb::ProcessPending();
    auto* native = dynamic_cast<wxTreeCtrl*>(wxb::PeerWindow(tree));
    ASSERT_NE(native, nullptr);
    // The toolkit's layout answers: each item's row centre hits that item.
    for (HTREEITEM item : {root, a, b}) {
        RECT r{};
        ASSERT_TRUE(tree.GetItemRect(item, &r, TRUE));
        UINT flags = 0;
        EXPECT_EQ(tree.HitTest(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, &flags),
                  item);
        EXPECT_TRUE(flags & TVHT_ONITEMLABEL);
    }
    EXPECT_EQ(tree.HitTest(POINT{5, 245}), 0u);
    // The label edit opens the toolkit's edit box; Enter ends it with the typed text, which the
    // item takes only when the parent accepts it.
    ASSERT_TRUE(tree.EditLabel(b));
    wxb::ProcessPending();
    wxTextCtrl* box = native->GetEditControl();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetValue(), "beta");
    box->SetValue("gamma");
    wxKeyEvent enter(wxEVT_CHAR);
    enter.m_keyCode = WXK_RETURN;
    enter.SetEventObject(box);
    box->GetEventHandler()->ProcessEvent(enter);
    wxb::ProcessPending();
    ASSERT_EQ(frame.ended, std::vector<std::string>{"gamma"});
    EXPECT_EQ(tree.GetEditItem(), 0u);
    EXPECT_EQ(tree.GetItemText(b), "beta");
    // An item change during an edit keeps the edit open; ending it from the program closes it.
    tree.EditLabel(a);
    wxb::ProcessPending();
    tree.SetItemText(b, "renamed");
    wxb::ProcessPending();
    EXPECT_EQ(tree.GetEditItem(), a);
    EXPECT_NE(native->GetEditControl(), nullptr);
    EXPECT_EQ(frame.ended.size(), 1u);
    tree.EndEditLabelNow(TRUE);
    wxb::ProcessPending();
    EXPECT_EQ(frame.ended.back(), "<cancel>");
    EXPECT_EQ(native->GetEditControl(), nullptr);
}

TEST_F(WxTest, FrameWithDrawnChildAndControlsCanBeCaptured) {
    Frame frame;
    ASSERT_TRUE(frame.CreateEx(0, "Frame", "Shot", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               RECT{40, 40, 360, 260}, nullptr, 0));
    Knob knob;
    ASSERT_TRUE(knob.Create("Knob", "", WS_CHILD | WS_VISIBLE, RECT{10, 10, 150, 110}, &frame, 7));
    Button ok;
    ASSERT_TRUE(ok.Create("OK", WS_CHILD | WS_VISIBLE, RECT{170, 10, 250, 40}, &frame, IDOK));
    ComboBox combo;
    ASSERT_TRUE(
        combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, RECT{170, 50, 300, 80}, &frame, 9));
    combo.AddString("Fast");
    combo.SetCurSel(0);
    Progress progress;
    ASSERT_TRUE(progress.Create(WS_CHILD | WS_VISIBLE, RECT{10, 130, 300, 150}, &frame, 10));
    progress.SetPos(40);
    wxb::ProcessPending();
    const std::string path = (qc::test::TestRoot() / "frame.png").string();
    ASSERT_TRUE(wxb::CaptureWindowPng(frame, path));
    const std::string png = qc::test::ReadFileBytes(path);
    ASSERT_GT(png.size(), 100u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_FALSE(knob.GetSafeHwnd() == 0);
}

// A drop-down list laid out wide and then narrower takes the narrower place: the width it was
// given once is no minimum for later layouts, so it does not run under its neighbour.
TEST_F(WxTest, DropDownListsGetNarrowerAgain) {
    Frame frame;
    ASSERT_TRUE(frame.CreateEx(0, "Frame", "Lists", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               RECT{40, 40, 940, 240}, nullptr, 0));
    ComboBox combo;
    ASSERT_TRUE(
        combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, RECT{10, 10, 310, 40}, &frame, 9));
    combo.AddString("H.264 - original size - standard quality");
    combo.SetCurSel(0);
    wxb::ProcessPending();
    combo.MoveWindow(10, 10, 800, 30, TRUE);
    wxb::ProcessPending();
    ASSERT_EQ(wxb::PeerWindow(combo)->GetSize().x, 800);
    combo.MoveWindow(10, 10, 420, 30, TRUE);
    wxb::ProcessPending();
    EXPECT_EQ(wxb::PeerWindow(combo)->GetSize().x, 420);
}

// A ribbon button whose command is checked (a chosen format) is drawn pressed; the others are
// drawn plain.
TEST_F(WxTest, CheckedRibbonButtonsAreDrawnPressed) {
    CommandBars bars;
    RibbonBar* ribbon = bars.AddRibbonBar("Ribbon");
    RibbonGroup* group = ribbon->AddTab(1, "Formats")->AddGroup(10, "Output");
    BarControl* mp4 = group->Add(ControlButton, 11, "To MP4");
    group->Add(ControlButton, 12, "To MKV");
    mp4->SetChecked(true);
    Frame frame;
    ASSERT_TRUE(frame.CreateEx(0, "Frame", "Ribbon", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               RECT{40, 40, 640, 340}, nullptr, 0));
    RibbonWindow window;
    ASSERT_TRUE(window.Create(ribbon, &frame));
    wxb::ProcessPending();
    wxRibbonButtonBar* buttons = nullptr;
    std::vector<wxWindow*> open{wxb::PeerWindow(window)};
    while (!open.empty() && !buttons) {
        wxWindow* w = open.back();
        open.pop_back();
        buttons = dynamic_cast<wxRibbonButtonBar*>(w);
        for (wxWindow* c : w->GetChildren())
            open.push_back(c);
    }
    ASSERT_NE(buttons, nullptr);
    // The face of a button: the mean grey of a few pixels in its top left corner, inside its frame.
    const auto face = [&](UINT id) {
        const wxRect r = buttons->GetItemRect(wxb::ToolkitId(id));
        buttons->Update();
        wxb::ProcessPending();
        const wxPoint at = buttons->ClientToScreen(r.GetTopLeft());
        GdkPixbuf* pixels =
            gdk_pixbuf_get_from_window(gdk_get_default_root_window(), at.x + 3, at.y + 3, 2, 3);
        if (!pixels)
            return -1.0;
        const int stride = gdk_pixbuf_get_rowstride(pixels), n = gdk_pixbuf_get_n_channels(pixels);
        const guchar* data = gdk_pixbuf_get_pixels(pixels);
        double sum = 0;
        const int rows = gdk_pixbuf_get_height(pixels);
        for (int y = 0; y < rows; ++y)
            for (int c = 0; c < 3; ++c)
                sum += data[y * stride + c] + data[y * stride + n + c];
        g_object_unref(pixels);
        return sum / (rows * 6);
    };
    const double checked = face(11), plain = face(12);
    ASSERT_GE(plain, 0);
    EXPECT_GT(std::abs(checked - plain), 30) << checked << " against " << plain;
}

TEST_F(WxTest, DrawnWindowScrollBarsSendScrollMessages) {
    Frame frame;
    ASSERT_TRUE(frame.CreateEx(0, "Frame", "Test", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               RECT{50, 50, 450, 350}, nullptr, 0));
    test::Recorder canvas;
    ASSERT_TRUE(canvas.Create("Canvas", "", WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL,
                              RECT{0, 0, 300, 200}, &frame, 3));
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMax = 999, si.nPage = 100, si.nPos = 10;
    canvas.SetScrollInfo(SB_VERT, &si);
    wxb::ProcessPending();
    RECT client;
    canvas.GetClientRect(&client);
    wxWindow* peer = wxb::PeerWindow(canvas);
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(peer->GetSize().x,
              client.right); // the painted area is the client area the layer computes
    auto* bar = dynamic_cast<wxScrollBar*>(peer->GetParent()->GetChildren()[2]);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetThumbPosition(), 10);
    wxScrollEvent e(wxEVT_SCROLL_LINEDOWN, bar->GetId(), 11, wxVERTICAL);
    e.SetEventObject(bar);
    bar->GetEventHandler()->ProcessEvent(e);
    const auto got = canvas.Of(WM_VSCROLL);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(LOWORD(got[0].wParam), SB_LINEDOWN);
}

TEST_F(WxTest, MaskedEditTypesOverItsPlacesAtTheWidgetsCaret) {
    Frame frame;
    ASSERT_TRUE(frame.CreateEx(0, "Frame", "Test", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               RECT{50, 50, 450, 350}, nullptr, 0));
    MaskEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 150, 34}, &frame, 5));
    edit.SetEditMask("00:00", "__:__", "00:00");
    wxb::ProcessPending();
    auto* text = dynamic_cast<wxTextCtrl*>(wxb::PeerWindow(edit));
    ASSERT_NE(text, nullptr);
    text->SetInsertionPoint(1); // the user put the caret there
    frame.entries.clear();
    for (wxChar c : {wxChar('7'), wxChar('x'), wxChar('5')}) {
        wxKeyEvent key(wxEVT_CHAR);
        key.m_uniChar = c;
        key.m_keyCode = int(c);
        key.SetEventObject(text);
        text->GetEventHandler()->ProcessEvent(key);
    }
    EXPECT_EQ(edit.GetWindowText(), "07:50"); // 'x' refused, ':' skipped
    EXPECT_EQ(text->GetValue().utf8_string(), "07:50");
    EXPECT_EQ(text->GetInsertionPoint(), 4);
    EXPECT_EQ(frame.Count(WM_COMMAND, EN_CHANGE), 2);
}

TEST_F(WxTest, KeyMessagesCarryTheSetOneScanCode) {
    Frame frame;
    ASSERT_TRUE(frame.CreateEx(0, "Frame", "Test", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               RECT{50, 50, 450, 350}, nullptr, 0));
    test::Recorder canvas;
    ASSERT_TRUE(
        canvas.Create("Canvas", "", WS_CHILD | WS_VISIBLE, RECT{10, 10, 200, 150}, &frame, 8));
    wxb::ProcessPending();
    wxWindow* peer = wxb::PeerWindow(canvas);
    ASSERT_NE(peer, nullptr);
    // F5 is X key code 71 and scan code 63; A is 38 and 30.
    for (auto [code, raw, scan] : {std::tuple{int(WXK_F5), 71u, 63}, {int('A'), 38u, 30}}) {
        canvas.entries.clear();
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = code;
        key.m_rawFlags = raw;
        key.SetEventObject(peer);
        peer->GetEventHandler()->ProcessEvent(key);
        const auto got = canvas.Of(WM_KEYDOWN);
        ASSERT_EQ(got.size(), 1u) << code;
        EXPECT_EQ((got[0].lParam >> 16) & 0xFF, scan) << code;
    }
}

TEST_F(WxTest, InputMethodTextReachesDrawnWindowsAsImeCharacters) {
    Frame frame;
    ASSERT_TRUE(frame.CreateEx(0, "Frame", "Test", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               RECT{50, 50, 450, 350}, nullptr, 0));
    test::Recorder canvas;
    ASSERT_TRUE(
        canvas.Create("Canvas", "", WS_CHILD | WS_VISIBLE, RECT{10, 10, 200, 150}, &frame, 8));
    canvas.answers[WM_IME_CHAR] = 0; // takes the input method's characters itself
    wxb::ProcessPending();
    wxWindow* peer = wxb::PeerWindow(canvas);
    ASSERT_NE(peer, nullptr);
    // The toolkit's input-method commit, as its input context reports it: outside a key press
    // (a conversion the input method finished), then while the e key is pressed (a dead key
    // composed with it, and the key's own character).
    peer->GTKDoInsertTextFromIM("\u00E9\U0001F600");
    GdkEventKey press{};
    press.type = GDK_KEY_PRESS;
    press.keyval = GDK_KEY_e;
    peer->m_imKeyEvent = &press;
    peer->GTKDoInsertTextFromIM("\u00E9");
    peer->GTKDoInsertTextFromIM("e");
    peer->m_imKeyEvent = nullptr;
    // A key the input method lets through.
    wxKeyEvent enter(wxEVT_CHAR);
    enter.m_keyCode = WXK_RETURN;
    enter.m_uniChar = WXK_RETURN;
    enter.m_rawCode = GDK_KEY_Return;
    enter.SetEventObject(peer);
    peer->GetEventHandler()->ProcessEvent(enter);
    wxb::ProcessPending();

    std::vector<std::pair<UINT, WPARAM>> typed;
    for (const auto& e : canvas.entries)
        if (e.msg == WM_IME_CHAR || e.msg == WM_CHAR) {
            typed.emplace_back(e.msg, e.wParam);
            EXPECT_EQ(e.lParam, 1);
        }
    EXPECT_EQ(typed, (std::vector<std::pair<UINT, WPARAM>>{{WM_IME_CHAR, 0xE9},
                                                           {WM_IME_CHAR, 0xD83D},
                                                           {WM_IME_CHAR, 0xDE00},
                                                           {WM_IME_CHAR, 0xE9},
                                                           {WM_CHAR, 'e'},
                                                           {WM_CHAR, '\r'}}));
}

TEST_F(WxTest, ModelessTaskDialogShowsItsBarAndClosesOnCancel) {
    Frame frame;
    ASSERT_TRUE(frame.CreateEx(0, "Frame", "Test", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               RECT{50, 50, 650, 450}, nullptr, 0));
    TaskDialog box;
    box.SetContent("Opening");
    box.SetCommonButtons(TDCBF_CANCEL_BUTTON);
    box.EnableCancellation();
    box.ShowProgressBar(true);
    ASSERT_TRUE(box.Create(&frame));
    wxb::ProcessPending();
    box.SetProgressBarRange(0, 100);
    box.SetProgressBarPos(30);
    auto* gauge = dynamic_cast<wxGauge*>(wxb::PeerWindow(*box.GetProgressBar()));
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->GetValue(), 30);
    wxWindow* cancel = wxb::PeerWindow(GetDlgItem(box.GetSafeHwnd(), IDCANCEL));
    ASSERT_NE(cancel, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, cancel->GetId());
    click.SetEventObject(cancel);
    cancel->GetEventHandler()->ProcessEvent(click);
    wxb::ProcessPending();
    EXPECT_EQ(box.GetClosingButton(), IDCANCEL);
    EXPECT_FALSE(box.IsWindow());
}

TEST_F(WxTest, PaintPumpDropsTheUsersInput) {
    Frame frame;
    ASSERT_TRUE(frame.CreateEx(0, "Frame", "Test", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               RECT{50, 50, 450, 350}, nullptr, 0));
    Knob knob;
    ASSERT_TRUE(knob.Create("Knob", "", WS_CHILD | WS_VISIBLE, RECT{20, 20, 120, 60}, &frame, 7));
    wxb::ProcessPending();
    wxWindow* peer = wxb::PeerWindow(knob);
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetPosition(wxPoint(5, 5));
    down.SetEventObject(peer);
    peer->GetEventHandler()->QueueEvent(down.Clone()); // a click waiting in the toolkit's queue
    knob.Invalidate();
    PumpPaintMessages(0);
    wxb::ProcessPending();
    EXPECT_EQ(knob.presses, 0);
    // Outside the paint pump input goes through again.
    peer->GetEventHandler()->QueueEvent(down.Clone());
    wxb::ProcessPending();
    EXPECT_EQ(knob.presses, 1);
}

// A task dialog's input box with the password style: the toolkit's field masks the text, and what
// was typed comes back to the caller.
class PasswordPrompt : public TaskDialog {
public:
    void OnInputBoxCreated() override { SetInputBoxPassword(true); }
};

TEST_F(WxTest, TaskDialogInputBoxMasksAPasswordAndGivesItBack) {
    const AttendedRun attended;
    PasswordPrompt prompt;
    prompt.SetContent("Enter password:");
    prompt.SetCommonButtons(TDCBF_OK_BUTTON | TDCBF_CANCEL_BUTTON);
    prompt.ShowInputBox(true);
    bool masked = false, found = false;
    wxTheApp->CallAfter([&] {
        for (wxWindow* top : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<wxDialog*>(top);
            if (!dialog || !dialog->IsModal())
                continue;
            for (wxWindow* child : dialog->GetChildren())
                if (auto* text = dynamic_cast<wxTextCtrl*>(child)) {
                    found = true;
                    masked = text->HasFlag(wxTE_PASSWORD);
                    text->SetValue("s3cret word");
                }
            dialog->EndModal(IDOK);
        }
    });
    EXPECT_EQ(prompt.DoModal(), IDOK);
    EXPECT_TRUE(found);
    EXPECT_TRUE(masked);
    EXPECT_EQ(prompt.GetInputBoxText(), "s3cret word");
    prompt.WipeInputBoxText();
    EXPECT_EQ(prompt.GetInputBoxText(), "");
}

TEST_F(WxTest, OwnMouseLoopRunsUntilTheButtonGoesUp) {
    Frame frame;
    ASSERT_TRUE(frame.CreateEx(0, "Frame", "Test", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               RECT{50, 50, 450, 350}, nullptr, 0));
    Knob knob;
    ASSERT_TRUE(knob.Create("Knob", "", WS_CHILD | WS_VISIBLE, RECT{20, 20, 120, 60}, &frame, 7));
    wxb::ProcessPending();
    wxWindow* peer = wxb::PeerWindow(knob);
    ASSERT_NE(peer, nullptr);
    wxTheApp->CallAfter([peer] {
        SendMouse(peer, wxEVT_MOTION, 30, 4);
        SendMouse(peer, wxEVT_LEFT_UP, 31, 5);
    });
    int moves = 0;
    EXPECT_EQ(RunMouseLoop(knob, [&](const MSG&) { ++moves; }), MouseLoopEnd::ButtonUp);
    EXPECT_EQ(moves, 2);
    EXPECT_EQ(GetCapture(), 0u);
}

TEST_F(WxTest, CaptureOfAWindowNotYetShownTakesNoToolkitGrab) {
    Frame frame;
    ASSERT_TRUE(frame.CreateEx(0, "Frame", "Test", WS_OVERLAPPEDWINDOW, RECT{50, 50, 450, 350},
                               nullptr, 0));
    Knob knob;
    ASSERT_TRUE(knob.Create("Knob", "", WS_CHILD | WS_VISIBLE, RECT{20, 20, 120, 60}, &frame, 7));
    // Never shown: the toolkit would assert on a grab; the kit's capture still holds.
    SetCapture(knob);
    EXPECT_EQ(GetCapture(), knob.m_hWnd);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), 0u);
}

TEST_F(WxTest, ReparentedControlsOverlaysAndTopmostReachTheToolkit) {
    Frame frame;
    ASSERT_TRUE(frame.CreateEx(0, "Frame", "Test", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               RECT{50, 50, 450, 350}, nullptr, 0));
    Knob area;
    ASSERT_TRUE(area.Create("Knob", "", WS_CHILD | WS_VISIBLE, RECT{100, 50, 300, 200}, &frame, 7));
    Button pane;
    ASSERT_TRUE(pane.Create("Go", WS_CHILD | WS_VISIBLE, RECT{10, 10, 80, 40}, &frame, 21));
    wxb::ProcessPending();
    pane.SetParent(&area);
    wxb::ProcessPending();
    ASSERT_NE(wxb::PeerWindow(pane), nullptr);
    EXPECT_EQ(wxb::PeerWindow(pane)->GetParent(), wxb::PeerWindow(area));
    wxCommandEvent click(wxEVT_BUTTON, wxb::PeerWindow(pane)->GetId());
    click.SetEventObject(wxb::PeerWindow(pane));
    wxb::PeerWindow(pane)->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(frame.Count(WM_COMMAND, BN_CLICKED), 1); // still to the dialog

    // Exposes of the reparenting can arrive late on a loaded display: count once they stop.
    int paints = -1;
    for (int round = 0; round < 20 && paints != area.paints; ++round) {
        paints = area.paints;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        wxb::ProcessPending();
    }

    {
        ClientCanvas dc(&area);
        dc.PatInvert(RECT{20, 0, 23, 150});
    }
    wxb::PeerWindow(area)->Update();
    wxb::ProcessPending();
    EXPECT_EQ(area.paints, paints); // shown as drawn, not painted over

    // The screen shows the drawn window's colour.
    wxb::PeerWindow(area)->Refresh();
    wxb::PeerWindow(area)->Update();
    wxb::ProcessPending();
    const wxPoint at = wxb::PeerWindow(area)->ClientToScreen(wxPoint(100, 100));
    EXPECT_EQ(GetScreenPixel(POINT{at.x, at.y}), RGB(200, 30, 30));
    EXPECT_EQ(GetScreenPixel(POINT{-5, 0}), 0xFFFFFFFFu);

    // Without a window manager the desktop never reports the frame minimised; the layer's state
    // and the frame's size still follow.
    frame.ShowWindow(SW_MAXIMIZE);
    wxb::ProcessPending();
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), wxGetDisplaySize().x); // the display's
    EXPECT_EQ(wxb::PeerFrame(frame)->GetClientSize().x, wxGetDisplaySize().x);
    frame.ShowWindow(SW_MINIMIZE);
    EXPECT_TRUE(frame.IsIconic());
    frame.ShowWindow(SW_RESTORE);
    wxb::ProcessPending();
    EXPECT_EQ(wxb::PeerFrame(frame)->GetClientSize().x, 400);

    ::wk::SetWindowPos(frame, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_TRUE(wxb::PeerFrame(frame)->GetWindowStyleFlag() & wxSTAY_ON_TOP);
}

TEST_F(WxTest, StatusBarButtonAndSliderPanesReachTheOwner) {
    Frame frame;
    ASSERT_TRUE(frame.CreateEx(0, "Frame", "Test", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               RECT{50, 50, 650, 350}, nullptr, 0));
    StatusBar bar;
    ASSERT_TRUE(bar.Create(&frame));
    const UINT ids[] = {ID_SEPARATOR};
    bar.SetIndicators(ids, 1);
    bar.AddButtonPane(0xE150, "100%");
    bar.AddSliderPane(22112, 0, 1000, 500, 130);
    wxb::ProcessPending();
    wxToggleButton* toggle = nullptr;
    wxSlider* slider = nullptr;
    for (wxWindow* c : wxb::PeerWindow(bar)->GetChildren()) {
        toggle = toggle ? toggle : dynamic_cast<wxToggleButton*>(c);
        slider = slider ? slider : dynamic_cast<wxSlider*>(c);
    }
    ASSERT_NE(toggle, nullptr);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetValue(), 500);
    wxCommandEvent click(wxEVT_TOGGLEBUTTON, toggle->GetId());
    click.SetEventObject(toggle);
    toggle->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(frame.commands, std::vector<UINT>{0xE150});
    wxScrollEvent track(wxEVT_SCROLL_THUMBTRACK, slider->GetId(), 700);
    track.SetEventObject(slider);
    slider->GetEventHandler()->ProcessEvent(track);
    EXPECT_EQ(frame.Count(WM_NOTIFY, NM_SLIDERSCROLL), 1);
    EXPECT_EQ(bar.GetSliderPos(2), 700);

    // A picture pane shows the image manager's picture of its id, whatever size it has.
    gfx::Image red(22, 22); // a theme picture at its own size
    red.Fill(0xFFFF0000u);
    ASSERT_TRUE(ImageManager::Global().SetIcons(red, std::array<UINT, 1>{34865}.data(), 1));
    const int picture = bar.AddButtonPane(22113, "");
    bar.SetPaneIcon(picture, 34865);
    wxb::ProcessPending();
    std::vector<wxToggleButton*> toggles;
    for (wxWindow* c : wxb::PeerWindow(bar)->GetChildren())
        if (auto* t = dynamic_cast<wxToggleButton*>(c))
            toggles.push_back(t);
    ASSERT_EQ(toggles.size(), 2u);
    EXPECT_FALSE(toggles[0]->GetBitmap().IsOk()) << "a text pane has no picture";
    EXPECT_TRUE(toggles[1]->GetBitmap().IsOk());
    ImageManager::Global().RemoveIcon(34865, 22);
}

// A static that paints itself, bound to a template's plain static.
class PaintedText : public Static {
protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnPaint() {
        PaintCanvas dc(this);
        RECT r;
        GetClientRect(&r);
        dc.FillSolidRect(r, RGB(0, 0, 0));
    }
};

WK_BEGIN_MESSAGE_MAP(PaintedText, Static)
WK_ON_WM_PAINT()
WK_END_MESSAGE_MAP()

TEST_F(WxTest, StaticsThatPaintOrTakeClicksGetDrawnPeers) {
    Frame frame;
    ASSERT_TRUE(frame.CreateEx(0, "Frame", "Test", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               RECT{50, 50, 450, 350}, nullptr, 0));
    Static plain, clickable;
    ASSERT_TRUE(plain.Create("Text", WS_CHILD | WS_VISIBLE, RECT{10, 10, 200, 30}, &frame, 1015));
    ASSERT_TRUE(clickable.Create("Click", WS_CHILD | WS_VISIBLE | SS_NOTIFY, RECT{10, 40, 200, 60},
                                 &frame, 1016));
    wxb::ProcessPending();
    EXPECT_NE(dynamic_cast<wxStaticText*>(wxb::PeerWindow(plain)), nullptr);
    EXPECT_EQ(dynamic_cast<wxStaticText*>(wxb::PeerWindow(clickable)), nullptr);
    SendMouse(wxb::PeerWindow(clickable), wxEVT_LEFT_DOWN, 5, 5);
    SendMouse(wxb::PeerWindow(clickable), wxEVT_LEFT_UP, 5, 5);
    EXPECT_EQ(frame.Count(WM_COMMAND, STN_CLICKED), 1);

    PaintedText painted;
    ASSERT_TRUE(painted.SubclassWindow(plain.UnsubclassWindow()));
    wxb::ProcessPending();
    wxWindow* peer = wxb::PeerWindow(painted);
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(dynamic_cast<wxStaticText*>(peer), nullptr); // a drawn window now

    // A plain static that gets a child becomes a drawn window holding it.
    Static holder;
    ASSERT_TRUE(holder.Create("", WS_CHILD | WS_VISIBLE, RECT{10, 70, 200, 150}, &frame, 1017));
    Button inside;
    ASSERT_TRUE(inside.Create("Go", WS_CHILD | WS_VISIBLE, RECT{5, 5, 60, 30}, &holder, 21));
    wxb::ProcessPending();
    EXPECT_EQ(dynamic_cast<wxStaticText*>(wxb::PeerWindow(holder)), nullptr);
    EXPECT_EQ(wxb::PeerWindow(inside)->GetParent(), wxb::PeerWindow(holder));
}

// A static's alignment is a value of its style's type field: right-aligned and centred labels
// reach the toolkit as such (a right-aligned label drew left-aligned).
TEST_F(WxTest, StaticsKeepTheirAlignment) {
    Frame frame;
    ASSERT_TRUE(frame.CreateEx(0, "Frame", "Test", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               RECT{50, 50, 450, 350}, nullptr, 0));
    struct Case {
        DWORD style;
        long align;
    } cases[] = {{SS_LEFT, 0}, {SS_CENTER, wxALIGN_CENTRE_HORIZONTAL}, {SS_RIGHT, wxALIGN_RIGHT}};
    std::vector<std::unique_ptr<Static>> labels;
    UINT id = 1030;
    for (const Case& c : cases) {
        labels.push_back(std::make_unique<Static>());
        ASSERT_TRUE(labels.back()->Create("100", WS_CHILD | WS_VISIBLE | c.style,
                                          RECT{10, LONG(id - 1020) * 20, 200, LONG(id - 1019) * 20},
                                          &frame, id));
        ++id;
    }
    wxb::ProcessPending();
    for (size_t i = 0; i < labels.size(); ++i) {
        auto* text = dynamic_cast<wxStaticText*>(wxb::PeerWindow(*labels[i]));
        ASSERT_NE(text, nullptr) << i;
        EXPECT_EQ(text->GetWindowStyle() & (wxALIGN_CENTRE_HORIZONTAL | wxALIGN_RIGHT),
                  cases[i].align)
            << i;
    }
}

TEST_F(WxTest, ClipboardCarriesTextAndBitmapsThroughTheDesktop) {
    ASSERT_TRUE(Clipboard::SetText("Title"));
    std::string text;
    ASSERT_TRUE(Clipboard::GetText(text));
    EXPECT_EQ(text, "Title");

    gfx::Image picture(2, 2);
    picture.Fill(0xFF102030u);
    picture.SetPixel(1, 1, 0xFFFF0000u);
    ASSERT_TRUE(Clipboard::SetData(CF_DIB, BuildDib(picture)));
    EXPECT_TRUE(Clipboard::IsFormatAvailable(CF_DIB));
    std::string dib;
    ASSERT_TRUE(Clipboard::GetData(CF_DIB, dib));
    gfx::Image back;
    ASSERT_TRUE(ParseDib(dib, back));
    EXPECT_EQ(back.Width(), 2);
    EXPECT_EQ(back.GetPixel(0, 0), 0xFF102030u);
    EXPECT_EQ(back.GetPixel(1, 1), 0xFFFF0000u);
}

// The program's own messages, timers and idle calls wait while the clipboard waits for another
// program's answer: a key that pastes must not run inside the paste-button check that reads the
// clipboard (the check holds it open). The other program here is xclip, stopped so that it never
// answers.
class Recorder : public Wnd {
public:
    bool waiting = false;
    std::vector<std::string> during, after;
    void Note(const std::string& what) { (waiting ? during : after).push_back(what); }

protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_USER + 10)
            Note("posted");
        if (msg == WM_TIMER) {
            KillTimer(1);
            Note("timer");
        }
        return Wnd::WindowProc(msg, w, l);
    }
};

TEST_F(WxTest, ClipboardWaitsRunNoneOfTheProgramsOwnMessages) {
    int to[2];
    ASSERT_EQ(::pipe(to), 0);
    const pid_t owner = ::fork();
    ASSERT_GE(owner, 0);
    if (owner == 0) {
        ::dup2(to[0], 0);
        ::close(to[0]);
        ::close(to[1]);
        ::execlp("xclip", "xclip", "-quiet", "-selection", "clipboard", "-t", "text/plain",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(to[0]);
    ASSERT_EQ(::write(to[1], "other", 5), 5);
    ::close(to[1]);
    std::string text;
    for (int i = 0; i < 300 && text != "other"; ++i)
        Clipboard::GetText(text);
    ASSERT_EQ(text, "other");
    ASSERT_EQ(::kill(owner, SIGSTOP), 0);

    Recorder window;
    ASSERT_TRUE(window.CreateEx(0, "Recorder", "Recorder", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                RECT{0, 0, 100, 100}, nullptr, 0));
    wxb::ProcessPending();
    App& app = *App::Get();
    window.waiting = true;
    window.PostMessage(WM_USER + 10, 0, 0);
    window.SetTimer(1, 1);
    app.CallWhenIdle([&] { window.Note("idle"); });
    EXPECT_FALSE(Clipboard::GetText(text)); // no answer within the clipboard's time
    window.waiting = false;
    for (int i = 0; i < 200 && window.after.size() < 3; ++i) {
        wxb::ProcessPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(owner, SIGKILL);
    ::waitpid(owner, nullptr, 0);
    EXPECT_TRUE(window.during.empty()) << window.during.front();
    std::sort(window.after.begin(), window.after.end());
    EXPECT_EQ(window.after, (std::vector<std::string>{"idle", "posted", "timer"}));
    window.DestroyWindow();
}

class MainWindow : public Wnd {
public:
    std::string received;

protected:
    WK_DECLARE_MESSAGE_MAP()
    BOOL OnCopyData(Wnd*, COPYDATASTRUCT* cds) {
        received.assign(static_cast<const char*>(cds->lpData), cds->cbData);
        return 1;
    }
};

WK_BEGIN_MESSAGE_MAP(MainWindow, Wnd)
WK_ON_WM_COPYDATA()
WK_END_MESSAGE_MAP()

TEST_F(WxTest, HandOverFromASecondProcessReachesTheMainWindow) {
    MainWindow main;
    ASSERT_TRUE(main.CreateEx(0, "Main", "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                              RECT{0, 0, 200, 100}, nullptr, 0));
    const std::string path = CopyDataSocketPath("x11-test");
    CopyDataServer server;
    ASSERT_TRUE(server.Start(path, main));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The second instance: only the socket, then out without running any of the parent's
        // cleanup.
        const int reply = SendCopyData(path, 7, "/media/clip.mp4");
        _exit(reply);
    }
    int status = 0;
    for (int i = 0; i < 20000; ++i) {
        wxb::ProcessPending();
        if (waitpid(child, &status, WNOHANG) == child)
            break;
        usleep(500);
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(main.received, "/media/clip.mp4");
}

TEST_F(WxTest, ToolkitAssertionsEndTheRunInsteadOfOpeningADialog) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(wxFAIL_MSG("deliberate"), "toolkit assertion failed.*deliberate");
}

} // namespace
} // namespace wk

namespace wk {
namespace {

TEST(WxFileTypeIcons, TheIconThemeGivesAFileTypeItsPicture) {
    ASSERT_TRUE(wxb::Initialize());
    Backend* backend = App::Get() ? App::Get()->GetBackend() : nullptr;
    ASSERT_NE(backend, nullptr);
    gfx::Image icon;
    EXPECT_FALSE(backend->GetFileTypeIcon("", 16, icon));
    if (!backend->GetFileTypeIcon(".txt", 16, icon))
        GTEST_SKIP() << "no icon theme gives text files a picture here";
    ASSERT_EQ(icon.Width(), 16);
    ASSERT_EQ(icon.Height(), 16);
    int opaque = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            opaque += (icon.GetPixel(x, y) >> 24) > 128;
    EXPECT_GT(opaque, 16) << "a picture, not an empty square";
}

} // namespace
} // namespace wk
