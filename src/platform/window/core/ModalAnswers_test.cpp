#include "platform/window/core/ModalAnswers.h"

#include <gtest/gtest.h>

#include "platform/window/core/CommonDialogs.h"
#include "platform/window/core/Dialog.h"
#include "platform/window/core/Menu.h"
#include "platform/window/headless/Harness.h"

namespace wk {
namespace {

TEST(ModalAnswers, ClassNamesMatchWholeOrInnerNames) {
    struct Case {
        const char* demangled;
        const char* asked;
        bool match;
    };
    const Case cases[] = {
        {"qc::ui::CSwitchOff", "qc::ui::CSwitchOff", true},
        {"qc::ui::CSwitchOff", "CSwitchOff", true},
        {"qc::ui::CThemedDialog<qc::ui::CSwitchOff>", "CSwitchOff", true},
        {"qc::ui::CThemedDialog<qc::ui::CSwitchOff>", "CThemedDialog", true},
        {"qc::ui::CSwitchOffer", "CSwitchOff", false},
        {"qc::ui::CSwitchOff", "", false},
        {"qc::ui::CSwitchOff", "Switch", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TypeNameMatches(c.demangled, c.asked), c.match) << c.demangled << " " << c.asked;
}

class AskDlg : public Dialog {
public:
    AskDlg() : Dialog(Template()) {}
    static DialogTemplate Template() {
        DialogTemplate t;
        t.caption = "Ask";
        t.size = SIZE{100, 50};
        return t;
    }
    void OnAutomationAnswer(const std::string& json) override { values = json; }
    void OnOK() override {
        oked = true;
        Dialog::OnOK();
    }
    std::string values;
    bool oked = false;
};

TEST(ModalAnswers, QueuedAnswersComeFirstInOrderPerKind) {
    test::Harness harness;
    auto& answers = ModalAnswers::Get();
    answers.Clear();
    answers.QueueTask(IDNO, true);
    answers.QueueTask(IDYES, false);
    answers.QueueModal("AskDlg", IDOK, "{\"a\":1}");
    answers.QueueFile({"/a.vproj", "/b.vproj"});
    answers.QueueFile({});
    answers.QueueColor(0x0000FF);
    answers.QueueMenu(12);
    EXPECT_EQ(answers.Describe().size(), 7u);

    TaskDialog first;
    first.SetCommonButtons(2 | 4);
    EXPECT_EQ(first.DoModal(), IDNO);
    EXPECT_TRUE(first.IsVerificationChecked());
    TaskDialog second;
    second.SetCommonButtons(2 | 4);
    EXPECT_EQ(second.DoModal(), IDYES);
    EXPECT_TRUE(harness.ShownTasks().empty());

    AskDlg ask;
    EXPECT_EQ(ask.DoModal(), IDOK);
    EXPECT_TRUE(ask.oked);
    EXPECT_EQ(ask.values, "{\"a\":1}");
    EXPECT_EQ(harness.Unanswered(), 0);

    FileDialog open(true);
    EXPECT_EQ(open.DoModal(), IDOK);
    EXPECT_EQ(open.GetPathName(), "/a.vproj");
    FileDialog cancelled(true);
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);

    ColorDialog color;
    EXPECT_EQ(color.DoModal(), IDOK);
    EXPECT_EQ(color.GetColor(), COLORREF(0x0000FF));

    Dialog owner(AskDlg::Template());
    ASSERT_TRUE(owner.CreateIndirect(AskDlg::Template(), nullptr));
    Menu menu;
    menu.AppendMenu(MF_STRING, 11, "Eleven");
    menu.AppendMenu(MF_STRING | MF_GRAYED, 12, "Twelve");
    // A queued answer naming a greyed item chooses nothing.
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, &owner), 0);
    EXPECT_TRUE(answers.Describe().empty());
    // With nothing queued the backend's own answer counts again.
    harness.AnswerTask(IDCANCEL);
    TaskDialog third;
    EXPECT_EQ(third.DoModal(), IDCANCEL);
    EXPECT_EQ(harness.ShownTasks().size(), 1u);
    owner.DestroyWindow();
}

TEST(ModalAnswers, IdleCallsRunOnceTheQueueIsEmpty) {
    test::Harness harness;
    App& app = harness.GetApp();
    std::vector<std::string> order;
    Dialog window(AskDlg::Template());
    ASSERT_TRUE(window.CreateIndirect(AskDlg::Template(), nullptr));
    app.CallWhenIdle([&] {
        order.push_back("idle");
        app.CallWhenIdle([&] { order.push_back("next pass"); });
    });
    window.PostMessage(WM_NULL);
    EXPECT_TRUE(app.OnIdle(0)); // a message is waiting: not yet
    EXPECT_TRUE(order.empty());
    harness.Pump();
    EXPECT_TRUE(app.OnIdle(0));
    EXPECT_EQ(order, (std::vector<std::string>{"idle"}));
    EXPECT_FALSE(app.OnIdle(0));
    EXPECT_EQ(order, (std::vector<std::string>{"idle", "next pass"}));
    window.DestroyWindow();
}

// A call that shows a dialog runs its modal loop inside the idle step: the calls queued behind it
// run in that loop's idle steps, in order, before the dialog closes.
TEST(ModalAnswers, IdleCallsBehindAModalCallRunInsideItsLoop) {
    test::Harness harness;
    App& app = harness.GetApp();
    ModalAnswers::Get().Clear();
    std::vector<std::string> order;
    AskDlg ask;
    INT_PTR result = 0;
    app.CallWhenIdle([&] {
        order.push_back("opens");
        result = ask.DoModal();
        order.push_back("closed");
    });
    app.CallWhenIdle([&] {
        order.push_back("behind");
        ask.EndDialog(IDOK);
    });
    app.CallWhenIdle([&] { order.push_back("after"); });
    EXPECT_FALSE(app.OnIdle(0));
    EXPECT_EQ(order, (std::vector<std::string>{"opens", "behind", "after", "closed"}));
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(harness.Unanswered(), 0);
}

// Only the modal loop takes them: a call's own message pump (given idle time, as the toolkit's
// nested loops give it, with or without a dialog open) leaves the calls behind it queued until
// it has finished.
TEST(ModalAnswers, IdleCallsBehindACallWaitForItsOwnMessagePump) {
    test::Harness harness;
    App& app = harness.GetApp();
    ModalAnswers::Get().Clear();
    std::vector<std::string> order;
    app.CallWhenIdle([&] {
        order.push_back("command");
        harness.Pump();
        app.OnIdle(0);
        app.OnIdle(1);
        order.push_back("command done");
    });
    app.CallWhenIdle([&] { order.push_back("dump"); });
    EXPECT_FALSE(app.OnIdle(0));
    EXPECT_EQ(order, (std::vector<std::string>{"command", "command done", "dump"}));

    order.clear();
    AskDlg ask;
    app.CallWhenIdle([&] {
        order.push_back("opens");
        ask.DoModal();
        order.push_back("closed");
    });
    app.CallWhenIdle([&] {
        order.push_back("command");
        app.ModalIdle(ask, 0); // its pump's idle step, the dialog still modal
        app.ModalIdle(ask, 1);
        order.push_back("command done");
    });
    app.CallWhenIdle([&] {
        order.push_back("dump");
        ask.EndDialog(IDCANCEL);
    });
    EXPECT_FALSE(app.OnIdle(0));
    EXPECT_EQ(order,
              (std::vector<std::string>{"opens", "command", "command done", "dump", "closed"}));
    EXPECT_EQ(harness.Unanswered(), 0);
}

// A call whose own message pump runs a call that shows a dialog (a request handled inside a window
// capture's pump) waits on that dialog's loop: the calls queued behind it, one of them the reply
// that ends the dialog, run in the loop instead of waiting for the dialog to close.
TEST(ModalAnswers, CallsBehindACallWhosePumpShowsADialogRunInItsLoop) {
    test::Harness harness;
    App& app = harness.GetApp();
    ModalAnswers::Get().Clear();
    std::vector<std::string> order;
    AskDlg ask;
    INT_PTR result = 0;
    app.CallWhenIdle([&] {
        order.push_back("capture");
        app.CallWhenIdle([&] {
            order.push_back("opens");
            result = ask.DoModal();
            order.push_back("closed");
        });
        app.OnIdle(0); // the capture's pump gives idle time
        order.push_back("capture done");
    });
    app.CallWhenIdle([&] {
        order.push_back("behind");
        ask.EndDialog(IDOK);
    });
    EXPECT_FALSE(app.OnIdle(0));
    EXPECT_EQ(order,
              (std::vector<std::string>{"capture", "opens", "behind", "closed", "capture done"}));
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(harness.Unanswered(), 0);
}

} // namespace
} // namespace wk
