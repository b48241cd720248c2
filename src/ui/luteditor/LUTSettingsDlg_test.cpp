// The LUT settings dialog on the headless backend: its stage controls, the title checks, Cancel
// and OK on the resource's record, the coefficients pane's events and the undo history, the
// export of an unchanged file LUT and the refused 1-D import.
#include "ui/luteditor/LUTSettingsDlg.h"

#include <fstream>
#include <iterator>

#include "platform/window/core/WindowPlacement.h"
#include "ui/luteditor/ColorCorrectionCoeffsPane.h"
#include "ui/luteditor/LUTSettingsDlgTestSupport.h"

namespace qc::ui {
namespace {

using luttest::LutDialogTest;
using luttest::LutRef;
namespace fs = std::filesystem;

// Reads the bytes untranslated; a file that cannot be opened gives an empty string.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Enabled(CLUTSettingsDlg& d, UINT id) {
    return d.GetDlgItem(id)->IsWindowEnabled() != FALSE;
}

TEST_F(LutDialogTest, StageControlsFollowTheStageCount) {
    CLUTSettingsDlg& d = Open(Empty());
    auto* combo = static_cast<wk::ComboBox*>(d.GetDlgItem(2507));
    // The rows run in order on one dialog, each starting from the state the row before it left:
    // one stage grows to three, a press at three changes nothing, then two removals lead back to
    // one. A new row has to fit that chain.
    struct Step {
        const char* what;
        UINT press;
        int select; // a stage chosen first, -1 none
        int stages, current;
        bool plus, minus;
    } steps[] = {
        {"one stage at first", 0, -1, 1, 0, true, false},
        {"+", 2505, -1, 2, 1, true, true},
        {"+ again", 2505, -1, 3, 2, false, true},
        {"+ with three does nothing", 2505, -1, 3, 2, false, true},
        {"removing a middle stage keeps the index", 2506, 1, 2, 1, true, true},
        {"removing the last makes the new last current", 2506, -1, 1, 0, true, false},
        {"- with one does nothing", 2506, -1, 1, 0, true, false},
    };
    for (const Step& s : steps) {
        if (s.select >= 0) {
            // SetCurSel alone sends no notification in Win32, so the selection change is sent by
            // hand for the dialog to follow it.
            combo->SetCurSel(s.select);
            d.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(2507, wk::CBN_SELCHANGE),
                          LPARAM(combo->m_hWnd));
        }
        // The question comes only while more than one stage is left. An answer queued for the last
        // row would stay unused and fail the check after the loop.
        if (s.press == 2506 && d.WorkingRecord().m_Stages.size() > 1)
            wk::ModalAnswers::Get().QueueTask(wk::IDYES, false); // "Remove this stage?"
        if (s.press)
            Click(s.press);
        EXPECT_EQ(int(d.WorkingRecord().m_Stages.size()), s.stages) << s.what;
        EXPECT_EQ(d.WorkingRecord().m_CurrentStage, s.current) << s.what;
        EXPECT_EQ(combo->GetCount(), s.stages) << s.what;
        EXPECT_EQ(combo->GetCurSel(), s.current) << s.what;
        EXPECT_EQ(Enabled(d, 2505), s.plus) << s.what;
        EXPECT_EQ(Enabled(d, 2506), s.minus) << s.what;
    }
    EXPECT_TRUE(wk::ModalAnswers::Get().Describe().empty());
    // "No" to the question keeps the stage.
    Click(2505);
    wk::ModalAnswers::Get().QueueTask(wk::IDNO, false);
    Click(2506);
    EXPECT_EQ(d.WorkingRecord().m_Stages.size(), 2u);
    // Each stage change was one undo step; Undo walks back through them.
    EXPECT_TRUE(Enabled(d, 2467));
    // Undo leads from two stages to one, which is the step of the last "+"; the declined removal
    // left no step of its own.
    Click(2467);
    EXPECT_EQ(d.WorkingRecord().m_Stages.size(), 1u);
    EXPECT_TRUE(Enabled(d, 2468));
    Click(2468);
    EXPECT_EQ(d.WorkingRecord().m_Stages.size(), 2u);
}

TEST_F(LutDialogTest, BadTitlesAreRefusedAndCreateNoFile) {
    LutRef lut = Empty();
    const std::string before = lut->m_strFileName;
    const fs::path canary = dir / "canary";
    fs::create_directories(canary);
    // Blank, path separators, a parent folder, a control character, an absolute path, and 300
    // characters, more than the 255 that common file systems take for one name.
    struct Case {
        std::string title;
        const char* message;
    } cases[] = {
        {"   ", "Title can't be empty"},
        {"a/b", "can't be created"},
        {"../../x", "can't be created"},
        {"..", "can't be created"},
        {"a\tb", "can't be created"},
        {std::string(300, 'x'), "can't be created"},
        {(canary / "probe").string(), "can't be created"},
    };
    for (const Case& c : cases) {
        // A new dialog over the same resource for each title, so one refused title does not carry
        // over to the next case. The messages are cleared after opening, so that the count below
        // is of OK alone.
        CLUTSettingsDlg& d = Open(lut);
        messages.clear();
        d.SetDlgItemText(2246, c.title);
        Click(2453);
        ASSERT_EQ(messages.size(), 1u) << c.title;
        EXPECT_NE(messages[0].find(c.message), std::string::npos) << messages[0];
        EXPECT_TRUE(d.IsWindowVisible()) << "the dialog stays open";
        EXPECT_FALSE(d.IsModified());
    }
    // The name is unchanged after the last refusal, and the empty folder shows that the absolute
    // path "canary/probe" was not created on disk.
    EXPECT_EQ(lut->m_strFileName, before);
    EXPECT_TRUE(fs::is_empty(canary));
}

TEST_F(LutDialogTest, CancelKeepsTheRecordAndOkStoresTheWorkingOne) {
    LutRef lut = Empty();
    colorweb::CColorWebData stored;
    lut->GetAdjustments(stored);
    {
        CLUTSettingsDlg& d = Open(lut);
        Click(2505);
        // 2453 is an edit of the pane here, while Click(2453) presses the dialog's own OK button.
        // The 30 is stored as 0.3 in the stage that "+" has just added and made current.
        d.CoefficientsPane()->GetEdit(2453)->SetWindowText("30"); // saturation low
        EXPECT_NEAR(d.WorkingRecord().m_Stages[1].m_Ranges[2], 0.3, 1e-9);
        Click(wk::IDCANCEL);
        EXPECT_FALSE(d.IsModified());
        colorweb::CColorWebData now;
        lut->GetAdjustments(now);
        EXPECT_TRUE(now.IsEqual(stored, true));
    }
    {
        // A recognisable digest, so that the check at the end can tell that OK computed a new one.
        lut->SetLUTMD5("0123");
        CLUTSettingsDlg& d = Open(lut);
        Click(2505);
        d.CoefficientsPane()->GetEdit(2453)->SetWindowText("30");
        // A coefficient event of 900 writes neither saturation nor lightness.
        d.CoefficientsPane()->GetEdit(2454)->SetWindowText("70"); // lightness high: written
        double v = 900;
        d.CoefficientsPane()->GetEdit(2451)->SetWindowText("50"); // saturation high ...
        d.WorkingRecord().m_Stages[1].m_Ranges[3] = 1;            // ... taken back
        // The edit shows 50 while the record holds 1. Had the event copied the edit, 0.5 would be
        // back in the range.
        d.GetEventSignal()(&v, kCoeffsRowChanged);
        EXPECT_DOUBLE_EQ(d.WorkingRecord().m_Stages[1].m_Ranges[3], 1.0);
        d.SetDlgItemText(2246, "Graded look");
        Click(2453);
        EXPECT_TRUE(d.IsModified());
        EXPECT_FALSE(d.IsReplaced());
        EXPECT_EQ(lut->m_strFileName, "Graded look.cube");
        // One stage from the start and one from this dialog; if Cancel had kept its added stage
        // there would be three.
        EXPECT_EQ(lut->GetStageCount(), 2);
        colorweb::CColorWebData now;
        lut->GetAdjustments(now);
        EXPECT_NEAR(now.m_Stages[1].m_Ranges[2], 0.3, 1e-9);
        EXPECT_NEAR(now.m_Stages[1].m_Ranges[5], 0.7, 1e-9);
        EXPECT_NE(lut->GetLUTMD5(), "0123"); // the digest made again
    }
    // The dialog's place is kept under its name.
    wk::WindowPlacement placement;
    EXPECT_TRUE(wk::LoadWindowPlacement("CLUTSettingsDlg_0", placement));
    EXPECT_GT(placement.normal.right - placement.normal.left, 0);
}

TEST_F(LutDialogTest, AnUnchangedFileLutExportsAsACopy) {
    const std::string source = Write("bent.cube", luttest::BentCube());
    LutRef lut = FromFile(source);
    ASSERT_TRUE(lut);
    Open(lut);
    const std::string out = (dir / "out.cube").string();
    wk::ModalAnswers::Get().QueueFile({out});
    Click(2253);
    // Compared as bytes: the source has text, so a missing export fails as well as one written in
    // another form.
    EXPECT_EQ(Slurp(out), Slurp(source));
}

TEST_F(LutDialogTest, ImportingA1DLutChangesNothing) {
    LutRef lut = Empty();
    const std::string curve = Write("curve.cube", "LUT_1D_SIZE 2\n0 0 0\n1 1 1\n");
    CLUTSettingsDlg& d = Open(lut);
    d.SetDlgItemText(2246, "Mine");
    wk::ModalAnswers::Get().QueueFile({curve});
    // These messages take their reply from ModalAnswers and not from the fixture's presenter, so
    // an empty queue afterwards proves that the message came up.
    wk::ModalAnswers::Get().QueueTask(wk::IDOK, false); // the message's answer
    Click(2262);
    EXPECT_TRUE(wk::ModalAnswers::Get().Describe().empty()) << "the message was shown";
    EXPECT_FALSE(d.IsReplaced());
    EXPECT_EQ(d.GetResource().Get(), lut.Get());
    EXPECT_EQ(d.GetDlgItemText(2246), "Mine");
    EXPECT_TRUE(d.IsWindowVisible());
    // A 3-D file replaces the resource and keeps the edited title.
    const std::string bent = Write("bent.cube", luttest::BentCube());
    wk::ModalAnswers::Get().QueueFile({bent});
    wk::ModalAnswers::Get().QueueTask(wk::IDOK, false); // "the LUT was replaced"
    Click(2262);
    EXPECT_TRUE(d.IsReplaced());
    EXPECT_NE(d.GetResource().Get(), lut.Get());
    // The name comes from the edited title with the extension added, not from "bent.cube", and
    // without a press of OK.
    EXPECT_EQ(d.GetResource()->m_strFileName, "Mine.cube");
}

} // namespace
} // namespace qc::ui
