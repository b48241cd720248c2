/*
 * Exercises dialogs without a real desktop: template-built dialogs, the mapping of dialog units,
 * task dialogs and file dialogs, all driven through the test harness. DoModal blocks until its
 * dialog ends, so a test first installs a responder with OnModal, or queues an answer with
 * AnswerTask or AnswerFile, and then makes the call. The responder runs inside the modal loop on
 * the live dialog and has to end it; results are read from the dialog object once DoModal has
 * returned. The DialogTest fixture registers the settings template beforehand, and SettingsDlg
 * finds it by its id.
 */
#include "platform/window/core/Dialog.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/window/core/CommonDialogs.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/OpenModals.h"
#include "platform/window/core/WindowData.h"
#include "platform/window/headless/Harness.h"

namespace wk {
namespace {

using test::Harness;

// The template, the data exchange and the responders meet through these ids alone, so a changed id
// has to stay unique within the template.
constexpr UINT IDD_SETTINGS = 300;
constexpr UINT IDC_NAME = 1001;
constexpr UINT IDC_COUNT = 1002;
constexpr UINT IDC_LOOP = 1003;
constexpr UINT IDC_MODE = 1004;

// Its two buttons carry IDOK and IDCANCEL; the tests rely on those being the complete set of
// buttons the dialog reports.
DialogTemplate SettingsTemplate() {
    DialogTemplate t;
    t.id = IDD_SETTINGS;
    t.caption = "Settings";
    t.size = SIZE{200, 100};
    // The font decides the base units and so the pixel position of each child. The placement test
    // names the same font and size, so both must change together.
    t.font = gfx::Font{"DejaVu Sans", -11};
    t.items = {
        {IDC_NAME, kEditClass, "", RECT{7, 7, 120, 21}, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
        {IDC_COUNT, kEditClass, "", RECT{7, 25, 60, 39}, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
        {IDC_LOOP, kButtonClass, "Loop", RECT{7, 45, 80, 57},
         WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX},
        {IDC_MODE, kComboBoxClass, "", RECT{7, 60, 80, 120},
         WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST},
        {IDOK, kButtonClass, "OK", RECT{140, 80, 190, 94},
         WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON},
        {IDCANCEL, kButtonClass, "Cancel", RECT{140, 62, 190, 76}, WS_CHILD | WS_VISIBLE},
    };
    return t;
}

// The initial member values are what the tests expect to see on the controls at the start, and to
// find unchanged after a cancelled run.
class SettingsDlg : public Dialog {
public:
    explicit SettingsDlg(Wnd* parent = nullptr) : Dialog(IDD_SETTINGS, parent) {}
    std::string name = "clip";
    int count = 3;
    int loop = 1;
    int mode = 1;
    int kickIdle = 0;
    // Combined with AND over all idle calls, so a single call made while messages were pending
    // leaves it false for the rest of the run.
    bool queueEmptyAtKick = true;
    ComboBox m_Mode;

protected:
    WK_DECLARE_MESSAGE_MAP()
    BOOL OnInitDialog() override {
        // The combo box is bound and filled before the base call, so that mode 1 has an entry
        // ("Best") to select when the members are put on the controls. With an empty list there
        // would be nothing at index 1.
        DDX dx(this, false);
        DDX_Control(&dx, IDC_MODE, m_Mode);
        m_Mode.AddString("Fast");
        m_Mode.AddString("Best");
        return Dialog::OnInitDialog();
    }
    // One function serves both directions; the flag inside dx says whether values go to the
    // controls or come back. The count is the one text field read as an integer, and the one the
    // tests use to provoke a refusal.
    void DoDataExchange(DDX* dx) override {
        DDX_Text(dx, IDC_NAME, name);
        DDX_Text(dx, IDC_COUNT, count);
        DDX_Check(dx, IDC_LOOP, loop);
        DDX_CBIndex(dx, IDC_MODE, mode);
    }
    LRESULT OnKick(WPARAM, LPARAM) {
        ++kickIdle;
        // HasPending is asked inside the handler, because the queue may have filled again by the
        // time DoModal returns.
        queueEmptyAtKick = queueEmptyAtKick && !App::Get()->HasPending();
        return 0;
    }
};

WK_BEGIN_MESSAGE_MAP(SettingsDlg, Dialog)
WK_ON_MESSAGE(WM_KICKIDLE, OnKick)
WK_END_MESSAGE_MAP()

class DialogTest : public ::testing::Test {
protected:
    // Registered without a language, which makes it the fallback entry that a look-up by
    // IDD_SETTINGS can find.
    void SetUp() override { RegisterDialogTemplate(SettingsTemplate()); }
    Harness h;
};

TEST_F(DialogTest, ModalEndedByAResponderReturnsItsCodeAndGetsIdleTime) {
    SettingsDlg dlg;
    bool sawControls = false;
    // Has to be in place before DoModal, which does not come back until the responder has ended
    // the dialog.
    h.OnModal<SettingsDlg>([&](SettingsDlg& d) {
        sawControls = d.GetDlgItemText(IDC_NAME) == "clip" && d.m_Mode.GetCurSel() == 1;
        // No button of the template has the id IDRETRY, so this result can come from EndDialog
        // alone and not from a default path.
        d.EndDialog(IDRETRY);
    });
    EXPECT_EQ(dlg.DoModal(), IDRETRY);
    EXPECT_TRUE(sawControls);
    // A lower bound, since the number of idle calls depends on how often the queue runs empty.
    EXPECT_GE(dlg.kickIdle, 1);
    EXPECT_TRUE(dlg.queueEmptyAtKick);
    EXPECT_EQ(dlg.m_hWnd, 0u); // destroyed on return
    EXPECT_EQ(h.Unanswered(), 0);
}

// While it runs, a dialog is listed among the open modal windows with its title and buttons, and
// ending it from the list takes its OK path (data exchange) or ends it with the button's id.
TEST_F(DialogTest, OpenDialogsAreListedAndEndedFromTheList) {
    // A fresh dialog per round, so that the text typed in the OK round cannot show up in the
    // cancel round.
    for (const INT_PTR pressed : {INT_PTR(IDOK), INT_PTR(IDCANCEL)}) {
        SettingsDlg dlg;
        std::vector<OpenModal> listed;
        h.OnModal<SettingsDlg>([&](SettingsDlg& d) {
            // Copied out while the dialog is open; after DoModal the list is empty, as the last
            // check of the round confirms.
            listed = OpenModals::Get().List();
            user::TypeText(d.GetDlgItemHwnd(IDC_NAME), "typed");
            // A class name that is not open is refused and leaves the dialog running, which lets
            // the next call end it.
            EXPECT_FALSE(OpenModals::Get().EndInnermost("dialog", "OtherDlg", pressed));
            EXPECT_TRUE(OpenModals::Get().EndInnermost("dialog", "SettingsDlg", pressed));
        });
        EXPECT_EQ(dlg.DoModal(), pressed);
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].kind, "dialog");
        // The listed name only has to contain the class name, so decoration around it, such as a
        // namespace, does not matter.
        EXPECT_NE(listed[0].className.find("SettingsDlg"), std::string::npos);
        EXPECT_EQ(listed[0].title, "Settings");
        std::vector<INT_PTR> ids;
        for (const auto& [id, text] : listed[0].buttons)
            ids.push_back(id);
        // The order of the listed buttons is not part of the promise. Sorted by value, IDOK (1)
        // comes before IDCANCEL (2).
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, (std::vector<INT_PTR>{IDOK, IDCANCEL}));
        // Both rounds type the same text; it reaches the member through the OK path and is dropped
        // by the cancel path.
        EXPECT_EQ(dlg.name, pressed == IDOK ? "typed" : "clip");
        EXPECT_TRUE(OpenModals::Get().Empty());
    }
}

// One responder presses OK twice: the first press is refused because of the count, the second ends
// the run.
TEST_F(DialogTest, OkRunsDataExchangeAndRefusesBadInput) {
    SettingsDlg dlg;
    h.OnModal<SettingsDlg>([&](SettingsDlg& d) {
        user::TypeText(d.GetDlgItemHwnd(IDC_COUNT), "x12");
        user::Click(d.GetDlgItemHwnd(IDOK)); // refused: not an integer, the dialog stays
        EXPECT_FALSE(d.IsModalDone());
        // The refused field receives the focus, so the user lands on the input that has to be
        // corrected.
        EXPECT_EQ(GetFocus(), d.GetDlgItemHwnd(IDC_COUNT));
        // Surrounding blanks are accepted: " 12 " is read as 12, while "x12" was refused.
        user::TypeText(d.GetDlgItemHwnd(IDC_COUNT), " 12 ");
        user::TypeText(d.GetDlgItemHwnd(IDC_NAME), "intro");
        // The box starts checked (loop is 1), so a single click leaves it unchecked and loop
        // becomes 0.
        user::Click(d.GetDlgItemHwnd(IDC_LOOP));
        user::Select(d.GetDlgItemHwnd(IDC_MODE), 0);
        user::Click(d.GetDlgItemHwnd(IDOK));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.name, "intro");
    EXPECT_EQ(dlg.count, 12);
    EXPECT_EQ(dlg.loop, 0);
    EXPECT_EQ(dlg.mode, 0);
}

TEST_F(DialogTest, EscapeCancelsAndKeepsTheData) {
    SettingsDlg dlg;
    h.OnModal<SettingsDlg>([&](SettingsDlg& d) {
        user::TypeText(d.GetDlgItemHwnd(IDC_NAME), "changed");
        // The key goes to the edit field rather than to the dialog window, and still ends the
        // dialog with IDCANCEL.
        h.Key(VK_ESCAPE, {}, d.GetDlgItemHwnd(IDC_NAME));
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.name, "clip");
}

// A child that takes every key (a canvas editing text) gets Escape; the dialog stays open.
TEST_F(DialogTest, EscapeGoesToAChildThatTakesEveryKey) {
    // Answers WM_GETDLGCODE with DLGC_WANTALLKEYS, by which a child asks its dialog to leave keys
    // such as Escape to it, and counts the Escapes that arrive.
    struct Greedy : Wnd {
        int escapes = 0;
        LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
            if (msg == WM_GETDLGCODE)
                return DLGC_WANTALLKEYS;
            if (msg == WM_KEYDOWN && w == WPARAM(VK_ESCAPE)) {
                ++escapes;
                return 0;
            }
            return Wnd::WindowProc(msg, w, l);
        }
    };
    SettingsDlg dlg;
    Greedy greedy;
    h.OnModal<SettingsDlg>([&](SettingsDlg& d) {
        ASSERT_TRUE(
            greedy.CreateEx(0, "Greedy", "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 20, 20}, &d, 4321));
        h.Key(VK_ESCAPE, {}, greedy.m_hWnd);
        EXPECT_FALSE(d.IsModalDone());
        EXPECT_EQ(greedy.escapes, 1);
        // The second Escape goes to an ordinary edit field and ends the run, which the first one
        // left open.
        h.Key(VK_ESCAPE, {}, d.GetDlgItemHwnd(IDC_NAME));
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// True for T and for classes derived from it, false for null. The comparison of all pairs below
// therefore also demands that none of the listed control classes derives from another.
template <class T> bool Is(Wnd* w) {
    return dynamic_cast<T*>(w) != nullptr;
}

// A template's standard controls are objects of their control classes: a typed look-up of an
// item finds it as its own class and as no other; a member control bound to the item replaces it.
TEST_F(DialogTest, TemplateItemsAreObjectsOfTheirControlClasses) {
    // Pairs a class name with the test for its object type. The position matters: item i gets the
    // id 2000 + i, so 2003 is the combo box used further down.
    const std::pair<const char*, bool (*)(Wnd*)> cases[] = {
        {kStaticClass, Is<Static>},       {kEditClass, Is<Edit>},
        {kButtonClass, Is<Button>},       {kComboBoxClass, Is<ComboBox>},
        {kListBoxClass, Is<ListBox>},     {kListViewClass, Is<ListCtrl>},
        {kTreeViewClass, Is<TreeCtrl>},   {kUpDownClass, Is<SpinButton>},
        {kTrackBarClass, Is<SliderCtrl>}, {kProgressClass, Is<Progress>},
        {kScrollBarClass, Is<ScrollBar>}, {kHyperLinkClass, Is<HyperLink>},
    };
    DialogTemplate t;
    t.id = 310;
    t.size = SIZE{200, 200};
    for (UINT i = 0; i < std::size(cases); ++i)
        t.items.push_back({2000 + i, cases[i].first, "", RECT{0, 0, 20, 10}});
    // An unregistered class name must still give an item with a window object, just not one of a
    // control class.
    t.items.push_back({2100, "NoSuchClass", "", RECT{0, 0, 20, 10}});
    Dialog d(t);
    ASSERT_TRUE(d.CreateIndirect(t));
    for (UINT i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].first);
        Wnd* item = d.GetDlgItem(2000 + i);
        ASSERT_NE(item, nullptr);
        // Each item is tested against all classes: for the item at index 3 the combo box test must
        // hold and the other eleven must fail.
        for (UINT j = 0; j < std::size(cases); ++j)
            EXPECT_EQ(cases[j].second(item), i == j) << "as " << cases[j].first;
    }
    Wnd* unknown = d.GetDlgItem(2100);
    ASSERT_NE(unknown, nullptr);
    EXPECT_FALSE(Is<ComboBox>(unknown));

    // After the binding, a look-up of 2003 gives the member itself. The string added through the
    // member is then counted through the look-up, which shows that both are one control.
    ComboBox member;
    DDX dx(&d, false);
    DDX_Control(&dx, 2003, member);
    EXPECT_EQ(d.GetDlgItem(2003), &member);
    member.AddString("one");
    EXPECT_EQ(static_cast<ComboBox*>(d.GetDlgItem(2003))->GetCount(), 1);
    // Created modeless, so no loop takes the window down; it is destroyed here while the bound
    // member still exists.
    d.DestroyWindow();
}

class DrawingDlg : public Dialog {
public:
    using Dialog::Dialog;
    int drawn = 0;

protected:
    WK_DECLARE_MESSAGE_MAP()
    LRESULT OnDrawItem(WPARAM, LPARAM) {
        // Counts the requests and returns TRUE, the answer that says the drawing has been handled.
        ++drawn;
        return TRUE;
    }
};

WK_BEGIN_MESSAGE_MAP(DrawingDlg, Dialog)
WK_ON_MESSAGE(WM_DRAWITEM, OnDrawItem)
WK_END_MESSAGE_MAP()

// An owner-drawn template button is drawn by its dialog's WM_DRAWITEM handler.
TEST_F(DialogTest, OwnerDrawnTemplateButtonIsDrawnByItsDialog) {
    DialogTemplate t;
    t.id = 311;
    t.size = SIZE{100, 50};
    t.items = {{2200, kButtonClass, "Colour", RECT{5, 5, 60, 20}, WS_CHILD | BS_OWNERDRAW}};
    DrawingDlg d(t);
    ASSERT_TRUE(d.CreateIndirect(t));
    DRAWITEMSTRUCT dis{};
    dis.CtlID = 2200;
    dis.hwndItem = d.GetDlgItemHwnd(2200);
    // The request is sent by hand with the button's id both as wParam and in the structure, so the
    // count of 1 does not depend on a paint taking place.
    d.SendMessage(WM_DRAWITEM, 2200, LPARAM(&dis));
    EXPECT_EQ(d.drawn, 1);
    d.DestroyWindow();
}

TEST_F(DialogTest, ModalDisablesTheOwnerWhileItRuns) {
    Wnd owner;
    ASSERT_TRUE(
        owner.CreateEx(0, "Main", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 640, 480}, nullptr, 0));
    SettingsDlg dlg(&owner);
    bool ownerDisabled = false;
    h.OnModal<SettingsDlg>([&](SettingsDlg& d) {
        // Sampled inside the run, since the owner is enabled again by the time DoModal returns.
        ownerDisabled = !owner.IsWindowEnabled();
        d.EndDialog(IDOK);
    });
    dlg.DoModal();
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(owner.IsWindowEnabled());
}

// With no responder installed the harness ends the run as IDCANCEL and counts it, so a forgotten
// answer shows up as a number instead of a hanging test.
TEST_F(DialogTest, WithoutAResponderTheRunEndsAndIsCounted) {
    SettingsDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(h.Unanswered(), 1);
    EXPECT_EQ(Dialog(999).DoModal(), -1); // unknown template
}

TEST(DialogUnits, MapDialogRectGivesThePlatformFigures) {
    // Base units 6 x 13 are those of the platform's default dialog font at 96 DPI.
    struct Case {
        RECT dlu;
        SIZE base;
        RECT px;
    } cases[] = {
        {{7, 7, 57, 21}, {6, 13}, {11, 11, 86, 34}},
        {{0, 0, 200, 100}, {6, 13}, {0, 0, 300, 163}},
        {{-3, -5, 1, 1}, {6, 13}, {-5, -8, 2, 2}},
        {{7, 7, 57, 21}, {12, 26}, {21, 23, 171, 68}}, // 192 DPI
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapDialogRect(c.dlu, c.base), c.px);
    EXPECT_EQ(MulDiv(5, 3, 2), 8); // 7.5 rounds away from zero
    EXPECT_EQ(MulDiv(-5, 3, 2), -8);
    // A zero divisor is reported as -1 instead of dividing.
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

TEST_F(DialogTest, TemplateChildrenArePlacedInDialogUnitsOfTheFont) {
    SettingsDlg dlg;
    SIZE base{};
    RECT name{};
    h.OnModal<SettingsDlg>([&](SettingsDlg& d) {
        base = d.GetBaseUnits();
        name = d.GetDlgItem(IDC_NAME)->GetRectInParent();
        d.EndDialog(IDOK);
    });
    dlg.DoModal();
    EXPECT_EQ(base.cx, gfx::GetDialogBaseUnits(gfx::Font{"DejaVu Sans", -11}).cx);
    // The whole rectangle is mapped edge by edge. Mapping the width on its own could differ by a
    // pixel because of the rounding.
    EXPECT_EQ(name, MapDialogRect(RECT{7, 7, 120, 21}, base));
}

// A field anchored to the right edge takes its aligned up-down button with it when the dialog
// grows: the button stays at the field's edge, not where the field was laid out.
TEST_F(DialogTest, AlignedSpinFollowsItsMovedBuddy) {
    SettingsDlg dlg;
    RECT field{}, spin{}, leftSpin{};
    h.OnModal<SettingsDlg>([&](SettingsDlg& d) {
        // Both buttons live only as long as the responder, so the rectangles needed after the run
        // are copied to variables outside it.
        SpinButton right, left;
        ASSERT_TRUE(
            right.Create(WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT, RECT{0, 0, 10, 10}, &d, 0));
        right.SetBuddy(d.GetDlgItemHwnd(IDC_COUNT));
        ASSERT_TRUE(left.Create(WS_CHILD | WS_VISIBLE | UDS_ALIGNLEFT, RECT{0, 0, 10, 10}, &d, 0));
        left.SetBuddy(d.GetDlgItemHwnd(IDC_NAME));
        // With 120 pixels of growth the count field moves by 120 at both edges and keeps its
        // width. The name field moves by 60 on the left and 120 on the right, so it also gets 60
        // wider.
        d.SetResize(IDC_COUNT, 1, 0, 1, 0);
        d.SetResize(IDC_NAME, 0.5, 0, 1, 0);
        RECT frame;
        d.GetWindowRect(&frame);
        frame.right += 120;
        d.MoveWindow(frame);
        field = d.GetDlgItem(IDC_COUNT)->GetRectInParent();
        spin = right.GetRectInParent();
        leftSpin = left.GetRectInParent();
        const RECT name = d.GetDlgItem(IDC_NAME)->GetRectInParent();
        // A left-aligned button sits in front of its field, so its right edge meets the field's
        // left edge.
        EXPECT_EQ(leftSpin.right, name.left);
        d.EndDialog(IDOK);
    });
    dlg.DoModal();
    EXPECT_EQ(spin.left, field.right);
    EXPECT_EQ(spin.top, field.top);
    EXPECT_EQ(spin.bottom, field.bottom);
    EXPECT_GT(spin.right, spin.left);
}

TEST(TaskDialogTest, AnswerWithButtonAndCheckBoxIsReported) {
    Harness h;
    TaskDialog td;
    td.SetWindowTitle("Confirmation");
    td.SetMainInstruction("Save the project?");
    td.SetContent("It has changes.");
    td.SetCommonButtons(TDCBF_YES_BUTTON | TDCBF_NO_BUTTON);
    td.AddButton("Yes to All", 20112);
    td.AddButton("Skip All", 20114);
    td.AddButton("Skip everything", 20114); // same id: relabelled, not added
    td.SetVerificationCheckboxText("Don't ask me again");
    td.SetMainIcon(TD_WARNING_ICON);
    // Queued before DoModal: the button to press and the state of the check box.
    h.AnswerTask(20114, true);
    EXPECT_EQ(td.DoModal(), 20114);
    EXPECT_TRUE(td.IsVerificationChecked());
    ASSERT_EQ(h.ShownTasks().size(), 1u);
    const auto& shown = h.ShownTasks()[0];
    EXPECT_EQ(shown.title, "Confirmation");
    EXPECT_EQ(shown.icon, TD_WARNING_ICON);
    // Added buttons come first, in the order they were added, and the common ones follow: Yes to
    // All, Skip everything, Yes, No. The repeated id adds none, hence 4 and IDYES at index 2.
    ASSERT_EQ(shown.buttons.size(), 4u);
    EXPECT_EQ(shown.buttons[1].text, "Skip everything");
    EXPECT_EQ(shown.buttons[2].id, IDYES);

    // Escape gives IDCANCEL even without a Cancel button; an id the dialog does not show is
    // refused.
    h.AnswerTask(IDCANCEL, false);
    EXPECT_EQ(td.DoModal(), IDCANCEL);
    EXPECT_FALSE(td.IsVerificationChecked());
    h.AnswerTask(IDRETRY);
    EXPECT_EQ(td.DoModal(), IDCANCEL);
    // The two answers that matched were not counted; the refused IDRETRY is the one unanswered
    // run.
    EXPECT_EQ(h.Unanswered(), 1);
}

// A progress box on the task dialog: it counts the buttons pressed and may refuse to close.
class ProgressBox : public TaskDialog {
public:
    std::vector<int> pressed;
    std::vector<std::string> links;
    bool mayClose = true;
    // The return value decides whether the box may close. The press is recorded first, so refused
    // presses are in the list as well.
    BOOL OnButtonClicked(int id) override {
        pressed.push_back(id);
        return mayClose;
    }
    void OnHyperlinkClicked(const std::string& href) override { links.push_back(href); }
};

// Looks at the direct children and gives the first whose text matches exactly, or 0 when there is
// none.
HWND ChildWithText(HWND parent, const std::string& text) {
    for (HWND c : Wnd::FromHandle(parent)->GetChildren())
        if (GetWindowText(c) == text)
            return c;
    return 0;
}

TEST(TaskDialogTest, ModelessDialogWithABarRunsUntilAButtonClosesIt) {
    Harness h;
    test::Recorder frame;
    ASSERT_TRUE(
        frame.CreateEx(0, "Main", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 600}, nullptr, 0));
    ProgressBox box;
    box.SetContent("Opening");
    box.SetFooter("e-mail: <a href=\"mailto:help@example.org\">help@example.org</a>");
    box.SetCommonButtons(TDCBF_CANCEL_BUTTON);
    box.EnableCancellation();
    box.ShowProgressBar(true);
    ASSERT_TRUE(box.Create(&frame));
    ASSERT_TRUE(box.IsWindow());
    ASSERT_NE(box.GetProgressBar(), nullptr);
    EXPECT_NE(box.GetProgressBar()->GetSafeHwnd(), 0u); // the bar is a window of its own
    box.SetProgressBarRange(0, 100);
    // Setting a position gives back the previous one: 0 before 40, then 40 before 55.
    EXPECT_EQ(box.SetProgressBarPos(40), 0);
    EXPECT_EQ(box.SetProgressBarPos(55), 40);
    EXPECT_EQ(box.GetProgressBar()->GetPos(), 55);
    box.SetContent("Saving"); // the running dialog shows it at once
    EXPECT_NE(ChildWithText(box.GetSafeHwnd(), "Saving"), 0u);

    // The footer shows the link's text; a click opens its target.
    const HWND footer = ChildWithText(box.GetSafeHwnd(), "e-mail: help@example.org");
    ASSERT_NE(footer, 0u);
    h.Click(footer, POINT{2, 2});
    EXPECT_EQ(box.links, std::vector<std::string>{"mailto:help@example.org"});

    // A refused close keeps it; Escape cancels it then.
    box.mayClose = false;
    const HWND cancel = GetDlgItem(box.GetSafeHwnd(), IDCANCEL);
    ASSERT_NE(cancel, 0u);
    h.Click(cancel, POINT{3, 3});
    EXPECT_TRUE(box.IsWindow());
    box.mayClose = true;
    h.Key(VK_ESCAPE, {}, cancel);
    // Two entries: the refused click and the Escape, which passes through the same handler as a
    // press of Cancel.
    EXPECT_EQ(box.pressed, (std::vector<int>{IDCANCEL, IDCANCEL}));
    EXPECT_EQ(box.GetClosingButton(), IDCANCEL);
    EXPECT_FALSE(box.IsWindow());
    EXPECT_EQ(box.GetProgressBar(), nullptr);

    // Destroying the object takes its window along.
    {
        TaskDialog second;
        ASSERT_TRUE(second.Create(&frame));
        EXPECT_TRUE(IsWindow(second.GetSafeHwnd()));
    }
    // The frame is the one top-level window left, so neither the closed box nor the destroyed
    // second dialog leaves a window behind.
    EXPECT_EQ(WindowRegistry::Get().TopLevel().size(), 1u);
}

// The first text splits into "Mail ", the link a@b, ", or " and the link x.org. A link without its
// closing tag is not taken apart and stays a single run.
TEST(TaskDialogTest, LinksSplitOutOfTexts) {
    const auto runs =
        TaskDialog::SplitLinks("Mail <a href=\"mailto:a@b\">a@b</a>, or <a>x.org</a>");
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].text, "Mail ");
    EXPECT_EQ(runs[1].text, "a@b");
    EXPECT_EQ(runs[1].href, "mailto:a@b");
    EXPECT_EQ(runs[3].href, "x.org"); // the text is its own target
    EXPECT_EQ(TaskDialog::SplitLinks("broken <a href=\"x\">y").size(), 1u);
}

TEST(FileDialogTest, FilterStringsAndResults) {
    // Descriptions and patterns alternate between the bars, and the empty part made by the double
    // bar ends the list, so "ignored" and its pattern are dropped. A description without a pattern
    // gives no filter.
    const auto filters = FileDialog::ParseFilter(
        "Projects (*.qcp)|*.qcp|Media|*.mp4;*.mov|All files|*.*||ignored|x");
    ASSERT_EQ(filters.size(), 3u);
    EXPECT_EQ(filters[1].description, "Media");
    EXPECT_EQ(filters[1].patterns, "*.mp4;*.mov");
    EXPECT_TRUE(FileDialog::ParseFilter("Broken|").empty());

    Harness h;
    FileDialog save(false, "qcp", "", OFN_OVERWRITEPROMPT, "Projects|*.qcp||");
    h.AnswerFile({"/home/u/show"});
    ASSERT_EQ(save.DoModal(), IDOK);
    // The chosen name had no extension, so the default one given to the constructor was added.
    EXPECT_EQ(save.GetPathName(), "/home/u/show.qcp");
    EXPECT_EQ(save.GetFileExt(), "qcp");
    FileDialog open(true, "", "", 0, "All|*.*||");
    h.AnswerFile({"/a/1.mp4", "/a/2.mp4"}); // no multi-selection flag: one path
    ASSERT_EQ(open.DoModal(), IDOK);
    EXPECT_EQ(open.GetPathNames().size(), 1u);
    FileDialog many(true, "", "", OFN_ALLOWMULTISELECT, "All|*.*||");
    h.AnswerFile({"/a/1.mp4", "/a/2.mp4"});
    ASSERT_EQ(many.DoModal(), IDOK);
    std::vector<std::string> walked;
    // GetNextPathName advances the position it is given, and the position tests false after the
    // last path.
    for (auto pos = many.GetStartPosition(); pos;)
        walked.push_back(many.GetNextPathName(pos));
    EXPECT_EQ(walked, (std::vector<std::string>{"/a/1.mp4", "/a/2.mp4"}));
    h.CancelFile();
    EXPECT_EQ(open.DoModal(), IDCANCEL);
}

} // namespace
} // namespace wk
