// The object position wizards run headless: the rules they open with and disable, what OK gives,
// the refused zero length, the movement room and a movement map's length.

#include <gtest/gtest.h>

#include "base/appparams/AppParameters.h"
#include "base/langstrings/ProgramStringSource.h"
#include "base/messages/Message.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "platform/registry/Registry.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/wizards/ObjectPositionWizard.h"

namespace qc::ui {
namespace {

using W = CObjectPositionWizard;

// A bare object with nothing but a class id and a kind, which is enough for the wizard to pick its
// opening rule: in these tests (1500, 1024) opens on WholeParent, (1400, 1024) on FromSceneStart
// and (11, 0) on FromCursor.
class CKindObject : public CBaseObject {
public:
    CKindObject(int classId, std::uint64_t kind) { InitClass(classId, kind, 0); }
};

// The project runs at 25 frames per second, so one frame is 40 ms and the 250-frame scene lasts 10
// s. The expected frame numbers in the wizard tests follow from this.
class PositionWizardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The parameters are shared by the whole process, and the fade test changes
        // DefTransitionDuration, so TearDown puts this copy back.
        saved = settings::GetAppParams();
        base::CLanguageManager::Instance().SetStringSource(&strings);
        project::InstallSceneFactory();
        p = project::CProject::CreateNew(nullptr, false);
        p->GetMetaTagsBlock().frameRate = 25;
        scene = dynamic_cast<project::CSceneSettings*>(p->AddNewScene().Get());
        scene->SetDuration(250, false, nullptr); // 10 s
        msg::SetTaskMessagePresenter([this](const std::string& headline, const std::string& text,
                                            DWORD, wk::Wnd*, int, const std::vector<std::int32_t>&,
                                            auto*) {
            // Headline and text are joined so that a test can search both with one find().
            messages.push_back(headline + "|" + text);
            return INT_PTR(msg::kAnswerOk);
        });
    }
    void TearDown() override {
        // The presenter's lambda holds this fixture's address, so it has to go before the fixture
        // does.
        msg::SetTaskMessagePresenter(nullptr);
        base::CLanguageManager::Instance().SetStringSource(nullptr);
        settings::GetAppParams() = saved;
    }
    // Cursor and work area marks are in frames. Left out, both marks are 0, which is an empty work
    // area.
    PositionWizardArgs Args(CBaseObject& o, int cursor, int w1 = 0, int w2 = 0) {
        PositionWizardArgs a;
        a.project = p.Get();
        a.scene = scene;
        a.object = &o;
        a.cursor = cursor, a.markStart = w1, a.markEnd = w2;
        return a;
    }
    static bool Enabled(W& d, PositionRule r) {
        return d.GetDlgItem(PositionRuleRadio(r))->IsWindowEnabled() != FALSE;
    }
    wk::test::Harness h;
    base::CProgramStringSource strings;
    settings::AppParams saved;
    project::ProjectRef p;
    project::CSceneSettings* scene = nullptr;
    std::vector<std::string> messages;
};

TEST_F(PositionWizardTest, OpeningRulesAndTheRulesDisabled) {
    CKindObject effect(1500, 1024);
    // The marks are equal, so the work area is empty. An effect takes its whole parent, which
    // gives 0 and 250 and leaves nothing to type in the two fields.
    W atZero(Args(effect, 0, 40, 40));
    // The handler is set before DoModal() because it runs inside that call, while the dialog is
    // open; it has to press a button for the dialog to end.
    h.OnModal<W>([](W& d) {
        EXPECT_EQ(d.GetRule(), PositionRule::WholeParent);
        EXPECT_FALSE(Enabled(d, PositionRule::ByWorkArea)); // W1 = W2
        EXPECT_FALSE(Enabled(d, PositionRule::ToCursor));   // cursor 0
        EXPECT_TRUE(Enabled(d, PositionRule::FromCursor));
        EXPECT_FALSE(d.GetDlgItem(W::kPosition)->IsWindowEnabled());
        EXPECT_FALSE(d.GetDlgItem(W::kDuration)->IsWindowEnabled());
        wk::user::Click(d.GetDlgItemHwnd(wk::IDOK));
    });
    ASSERT_EQ(atZero.DoModal(), wk::IDOK);
    EXPECT_EQ(atZero.m_Result.start, 0);
    EXPECT_EQ(atZero.m_Result.duration, 250);

    CKindObject shape(11, 0);
    // Frame 300 lies past the scene's 250, so the radio of FromCursor is disabled, though the
    // dialog still holds that rule as its choice.
    W later(Args(shape, 300, 10, 20)); // the cursor after the scene's end
    h.OnModal<W>([](W& d) {
        EXPECT_EQ(d.GetRule(), PositionRule::FromCursor);
        EXPECT_FALSE(Enabled(d, PositionRule::FromCursor));
        EXPECT_TRUE(Enabled(d, PositionRule::ByWorkArea));
        wk::user::Click(d.GetDlgItemHwnd(wk::IDCANCEL));
    });
    EXPECT_EQ(later.DoModal(), wk::IDCANCEL);
    EXPECT_FALSE(later.m_Result.ok);
}

TEST_F(PositionWizardTest, AFadeInTakesTheDefaultLengthAndRemembersTheTypedOne) {
    settings::GetAppParams().DefTransitionDuration = 1000;
    CKindObject fade(1400, 1024);
    W d(Args(fade, 0));
    h.OnModal<W>([](W& w) {
        EXPECT_EQ(w.GetRule(), PositionRule::FromSceneStart);
        EXPECT_EQ(w.DurationFrames(), 25); // min(10 s, 1 s)
        // 2000 ms at 25 frames per second gives the 50 frames expected below, while the parameter
        // is remembered in milliseconds.
        w.SetFieldMs(W::kDuration, 2000);
        wk::user::Click(w.GetDlgItemHwnd(wk::IDOK));
    });
    ASSERT_EQ(d.DoModal(), wk::IDOK);
    EXPECT_EQ(d.m_Result.start, 0);
    EXPECT_EQ(d.m_Result.duration, 50);
    EXPECT_EQ(settings::GetAppParams().DefTransitionDuration, 2000);
    // Written to the registry at once.
    HKEY key = nullptr;
    // Read from the key itself, since GetAppParams() would show the new value even if it were held
    // in memory only.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, base::kAppRegistryKey, 0, KEY_READ, &key),
              ERROR_SUCCESS);
    std::int32_t stored = 0;
    EXPECT_TRUE(base::ReadRegistryDword(key, "DefTransitionDuration", 0, &stored));
    EXPECT_EQ(stored, 2000);
    RegCloseKey(key);
}

TEST_F(PositionWizardTest, ManualRulesAndTheRefusedZeroLength) {
    CKindObject shape(11, 0);
    W manual(Args(shape, 10));
    manual.m_Result.ok = false;
    h.OnModal<W>([&](W& w) {
        wk::user::Click(w.GetDlgItemHwnd(PositionRuleRadio(PositionRule::ToManual)));
        EXPECT_TRUE(w.GetDlgItem(W::kPosition)->IsWindowEnabled());
        // With ToManual the position is where the object ends: 3000 ms is frame 75. The 5000 ms
        // typed later are 125 frames and would start at -50, so the start becomes 0 and the length
        // 75.
        w.SetFieldMs(W::kPosition, 3000);
        w.SetFieldMs(W::kDuration, 0);
        wk::user::Click(w.GetDlgItemHwnd(wk::IDOK));
        // A refused length keeps the dialog open with one message shown, so the same handler can
        // correct the field and press OK again.
        EXPECT_FALSE(w.IsModalDone());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("zero length"), std::string::npos) << messages[0];
        w.SetFieldMs(W::kDuration, 5000);
        wk::user::Click(w.GetDlgItemHwnd(wk::IDOK));
    });
    ASSERT_EQ(manual.DoModal(), wk::IDOK);
    EXPECT_EQ(manual.m_Result.start, 0);
    EXPECT_EQ(manual.m_Result.duration, 75);

    // The automation answer names the rule by its caption and gives milliseconds.
    W answered(Args(shape, 10));
    // With "From manual position" the position is the start: 2000 ms is frame 50, and 1000 ms is
    // 25 frames.
    wk::ModalAnswers::Get().QueueModal(
        "CObjectPositionWizard", wk::IDOK,
        R"({"rule":"From manual position","position":2000,"duration":1000})");
    ASSERT_EQ(answered.DoModal(), wk::IDOK);
    EXPECT_EQ(answered.m_Result.start, 50);
    EXPECT_EQ(answered.m_Result.duration, 25);
}

TEST_F(PositionWizardTest, StandingAnswersComeAfterTheQueuedOnesUntilCleared) {
    CKindObject shape(11, 0);
    auto& answers = wk::ModalAnswers::Get();
    // The last argument makes this a standing answer. It is queued first, yet the one-time cancel
    // below is used before it, and it then serves both the second and the third dialog.
    answers.QueueModal("CObjectPositionWizard", wk::IDOK, "", true);
    answers.QueueModal("CObjectPositionWizard", wk::IDCANCEL, "");
    W first(Args(shape, 10)), second(Args(shape, 10)), third(Args(shape, 10));
    EXPECT_EQ(first.DoModal(), wk::IDCANCEL);
    EXPECT_EQ(second.DoModal(), wk::IDOK);
    EXPECT_EQ(second.m_Result.start, 10);
    EXPECT_EQ(third.DoModal(), wk::IDOK);
    // A standing answer doesn't count as one left over, so the description is empty although it
    // would still be given.
    EXPECT_TRUE(answers.Describe().empty());
    answers.Clear();
    wk::ModalAnswers::Modal none;
    EXPECT_FALSE(answers.TakeModal("qc::ui::CObjectPositionWizard", none));
}

TEST_F(PositionWizardTest, MovementRoomAndMapLength) {
    struct Case {
        int s0, d0;
        std::vector<std::pair<int, int>> siblings;
        int P, start, duration;
    } cases[] = {
        {0, 50, {}, 250, 0, 50},                     // free
        {10, 50, {{0, 30}}, 250, 30, 30},            // starts after the one it fell in
        {0, 100, {{60, 20}}, 250, 0, 60},            // ends where the next one starts
        {50, 10, {{0, 40}, {40, 30}}, 250, 70, 180}, // after both: the room to the end
        {100, 10, {{0, 300}}, 250, 300, -50},        // pushed past the parent: refused
    };
    // A start inside a neighbour moves to that neighbour's end while the asked end stays: 10 to 60
    // becomes 30 to 60. In the fourth case the asked end, 60, lies before the new start, 70, so
    // the room runs to the parent's end: 250 - 70 = 180. The last case shows that a negative
    // length is returned as it is.
    for (const Case& c : cases) {
        const MovementRoom r = FitMovementRoom(c.s0, c.d0, c.siblings, c.P);
        EXPECT_EQ(r.start, c.start) << c.s0;
        EXPECT_EQ(r.duration, c.duration) << c.s0;
    }
    // 300 points x 30 / 25 = 360 frames. In the next line the map's rate is below 0.1, so the
    // project's rate divides instead: 300 x 30 / 30 = 300.
    EXPECT_EQ(CMoveMapPositionWizard::MapLength(300, 25.0, 30.0), 360);
    EXPECT_EQ(CMoveMapPositionWizard::MapLength(300, 0.0, 30.0), 300); // no rate of its own
}

} // namespace
} // namespace qc::ui
