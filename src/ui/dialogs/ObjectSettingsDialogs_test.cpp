// The equalizer, colour twist and gradient settings dialogs run headless, and the gradient preset
// files they keep, including files that are not what they claim to be.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "TestEnvironment.h"

#include "base/langstrings/LanguageManager.h"
#include "effects/color/ToneEffects.h"
#include "objects/shapes/RectangleObject.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/headless/Harness.h"
#include "storage/keyed/StorageWriter.h"
#include "ui/dialogs/AudioEqualizerSettingsDlg.h"
#include "ui/dialogs/GradientPresetFile.h"
#include "ui/dialogs/GradientSettings.h"
#include "ui/dialogs/TwistSettings.h"
#include "ui/taskmessage/TaskMessage.h"

namespace qc::ui {
namespace {

namespace fs = std::filesystem;
using Stop = qc::pixel::agg_ext::GradientStop;

void Click(wk::Dialog& d, UINT id) {
    wk::user::Click(d.GetDlgItemHwnd(id));
}
// The control is dereferenced unchecked, so the id must exist in the dialog.
bool Enabled(wk::Dialog& d, UINT id) {
    return d.GetDlgItem(id)->IsWindowEnabled() != FALSE;
}
// The cast is unchecked: the id must belong to a combo box.
wk::ComboBox* Combo(wk::Dialog& d, UINT id) {
    return static_cast<wk::ComboBox*>(d.GetDlgItem(id));
}

// A scratch folder that lives as long as the object. Process id and object address keep the names
// of folders in use at the same time apart. The operator returns a string and keeps a trailing
// slash, so "user/" can serve as a folder prefix and a suffix such as ".tmp" can be appended to a
// file's name.
struct TempFolder {
    fs::path path;
    TempFolder() {
        path = fs::temp_directory_path() / ("qc_objdlg_" + std::to_string(::getpid()) + "_" +
                                            std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        fs::create_directories(path);
    }
    ~TempFolder() {
        // With an error code, remove_all reports a failure there instead of throwing out of the
        // destructor, which would end the process.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
};

// ---- equalizer ----------------------------------------------------------------------------------

TEST(AudioEqualizerSettings, PresetsCustomItemAndCancel) {
    wk::test::Harness h;
    CAudioEqualizerSettingsDlg d;
    // None of these values equals what the handler leaves in the controls for the bands, so values
    // leaking out through Cancel would show in the checks at the end.
    d.m_dPreamp = 3.5;
    d.m_nType = 2;
    d.m_Bands = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    h.OnModal<CAudioEqualizerSettingsDlg>([](CAudioEqualizerSettingsDlg& dlg) {
        wk::ComboBox* presets = Combo(dlg, CAudioEqualizerSettingsDlg::kPresets);
        EXPECT_EQ(presets->GetCount(), 20);
        EXPECT_EQ(presets->GetCurSel(), 19); // the custom item, whatever the bands
        EXPECT_EQ(presets->GetLBText(19), "Custom...");
        for (const char* name : {"Flat", "Normal"}) {
            // One band is moved before each preset, so the zeros below prove that choosing the
            // preset rewrote the curve and not that it was flat already.
            dlg.GetCurve().m_dValues[3] = 7;
            presets->SetCurSel(presets->FindStringExact(-1, name));
            // As in Win32, setting the selection from code sends no notification, so the one a
            // user's choice would cause is sent by hand.
            dlg.SendMessage(wk::WM_COMMAND,
                            wk::MAKEWPARAM(CAudioEqualizerSettingsDlg::kPresets, wk::CBN_SELCHANGE),
                            LPARAM(presets->m_hWnd));
            // The curve counts its bands from 1, while m_Bands counts from 0.
            for (int i = 1; i <= 10; ++i)
                EXPECT_EQ(dlg.GetCurve().m_dValues[i], 0.0) << name << " band " << i;
            // The preamp edit counts in tenths, so 3.5 reads as 35. A preset changes the bands and
            // leaves preamp and type alone.
            EXPECT_EQ(dlg.GetPreampEdit().GetPos(), 35);
            EXPECT_EQ(Combo(dlg, CAudioEqualizerSettingsDlg::kType)->GetCurSel(), 2);
        }
        // A band dragged after a preset: back to the custom item.
        dlg.OnBandGainChanged(4, 2.0);
        EXPECT_EQ(presets->GetCurSel(), 19);
        dlg.SelectPreset(14); // Rock, then Cancel
        Click(dlg, wk::IDCANCEL);
    });
    ASSERT_EQ(d.DoModal(), wk::IDCANCEL);
    // The dialog showed another preset when it was cancelled; the members still hold what the
    // caller put in.
    EXPECT_EQ(d.m_Bands[0], 1.0);
    EXPECT_EQ(d.m_dPreamp, 3.5);
    EXPECT_EQ(d.m_nType, 2);
}

// OK copies the controls into the members. The typed preamp of 25 comes back as 20, the upper
// limit; the next test reaches the lower one with -30, which comes back as -20.
TEST(AudioEqualizerSettings, OkTakesCurvePreampClampedAndType) {
    wk::test::Harness h;
    CAudioEqualizerSettingsDlg d;
    h.OnModal<CAudioEqualizerSettingsDlg>([](CAudioEqualizerSettingsDlg& dlg) {
        dlg.SelectPreset(14);
        dlg.GetPreampEdit().SetWindowText("25");
        Combo(dlg, CAudioEqualizerSettingsDlg::kType)->SetCurSel(1);
        Click(dlg, wk::IDOK);
    });
    ASSERT_EQ(d.DoModal(), wk::IDOK);
    EXPECT_EQ(d.m_Bands, EqualizerPresets()[14].gains);
    EXPECT_EQ(d.m_dPreamp, 20.0);
    EXPECT_EQ(d.m_nType, 1);
}

// A queued answer takes the place of a handler, so it has to be queued before DoModal. The preset
// is given by name, and the gains expected are those at index 14, the same entry the tests above
// select by number.
TEST(AudioEqualizerSettings, AutomationAnswerByPresetName) {
    wk::test::Harness h;
    CAudioEqualizerSettingsDlg d;
    wk::ModalAnswers::Get().QueueModal("CAudioEqualizerSettingsDlg", wk::IDOK,
                                       "{\"preset\":\"Rock\",\"preamp\":-30}");
    ASSERT_EQ(d.DoModal(), wk::IDOK);
    EXPECT_EQ(d.m_Bands, EqualizerPresets()[14].gains);
    EXPECT_EQ(d.m_dPreamp, -20.0);
}

// ---- colour twist -------------------------------------------------------------------------------

struct TwistFixture : ::testing::Test {
    TempFolder folder;
    CColorTwistEffect effect;
    std::vector<settings::structTwistTemplate> templates;
    // Counts the calls of the save callback, so a test can tell how often the list was written.
    int saves = 0;
    void SetUp() override {
        InstallTaskMessagePresenter();
        auto& language = base::CLanguageManager::Instance();
        language.SetStringById(24078, "Template with the same name already exist.");
        language.SetStringById(24079, "Name field can't be empty.\nInvalid template name");
        language.SetStringById(24080, "Are you sure you want to delete '%s' template?");
        // Twelve templates give both sorts: the first ten are fixed, the last two can be deleted.
        // The first matrix entry differs in each, so an effect value of 1003 shows that T3 was
        // applied.
        for (int i = 0; i < 12; ++i) {
            settings::structTwistTemplate t;
            t.name = "T" + std::to_string(i);
            t.matrix[0][0] = 1000 + i;
            templates.push_back(t);
        }
    }
    // The dialog gets pointers to the fixture's effect and list, so its edits can be seen here
    // while it is still open. The callback's count is at least 1 after the increment, so it
    // reports success each time.
    void Prepare(CTwistSettings& d) {
        d.m_pEffect = &effect;
        d.m_pTemplates = &templates;
        d.m_Save = [this] { return ++saves > 0; };
    }
};

TEST_F(TwistFixture, TypedValueMovesSliderAndReachesEffectCancelRestores) {
    wk::test::Harness h;
    CTwistSettings d;
    Prepare(d);
    const std::array<int, 12> before = d.m_pEffect ? std::array<int, 12>{} : std::array<int, 12>{};
    (void)before;
    std::array<int, 12> initial{};
    h.OnModal<CTwistSettings>([&](CTwistSettings& dlg) {
        // Taken before the first edit, as the state that Cancel has to bring back.
        initial = dlg.EffectValues();
        // Values are kept in thousandths: a typed 1.5 becomes 1500 in both the slider and the
        // effect.
        dlg.Spin(0).SetWindowText("1.5");
        EXPECT_EQ(dlg.Slider(0).GetPos(), 1500);
        EXPECT_EQ(dlg.EffectValues()[0], 1500);
        // The reset of the red row: identity.
        Click(dlg, CTwistSettings::kResets[2]);
        // The twelve values are the matrix row by row, four to a row. The third row takes 8 to 11,
        // and its diagonal entry is 2 * 4 + 2 = 10, which identity sets to 1000.
        EXPECT_EQ(dlg.EffectValues()[10], 1000);
        EXPECT_EQ(dlg.EffectValues()[8], 0);
        Click(dlg, wk::IDCANCEL);
    });
    ASSERT_EQ(d.DoModal(), wk::IDCANCEL);
    // A second dialog object, never shown, reads the values through the same effect. This proves
    // that the effect itself was restored and not just the closed dialog's controls.
    CTwistSettings probe;
    probe.m_pEffect = &effect;
    EXPECT_EQ(probe.EffectValues(), initial);
}

TEST_F(TwistFixture, TemplateRulesNamesAndSaving) {
    wk::test::Harness h;
    CTwistSettings d;
    Prepare(d);
    h.OnModal<CTwistSettings>([&](CTwistSettings& dlg) {
        wk::ComboBox* names = Combo(dlg, CTwistSettings::kName);
        // Nothing is selected yet, so there is nothing to delete.
        EXPECT_FALSE(Enabled(dlg, CTwistSettings::kDelete));
        names->SetCurSel(3);
        dlg.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(CTwistSettings::kName, wk::CBN_SELCHANGE),
                        LPARAM(names->m_hWnd));
        // Choosing a template applies it to the effect at once, without OK.
        EXPECT_EQ(dlg.EffectValues()[0], 1003);
        EXPECT_FALSE(Enabled(dlg, CTwistSettings::kDelete)); // one of the first ten
        EXPECT_FALSE(Enabled(dlg, CTwistSettings::kReplace));
        names->SetCurSel(11);
        dlg.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(CTwistSettings::kName, wk::CBN_SELCHANGE),
                        LPARAM(names->m_hWnd));
        // Index 11 lies past the ten fixed templates.
        EXPECT_TRUE(Enabled(dlg, CTwistSettings::kDelete));
        // An empty name is refused with its message.
        names->SetCurSel(-1);
        // A name of blanks alone counts as empty. The answer has to be set before the click,
        // because the message box opens and waits inside it.
        names->SetWindowText("   ");
        h.AnswerTask([](wk::TaskDialog&) { return INT_PTR(wk::IDOK); });
        Click(dlg, CTwistSettings::kNew);
        EXPECT_EQ(templates.size(), 12u);
        // The name of a fixed template, answered Yes: that template takes the values.
        dlg.Spin(5).SetWindowText("2");
        // Index 5 is row 1, column 1 of the matrix, the entry looked up in the template below.
        EXPECT_EQ(dlg.Spin(5).GetPos(), 2000);
        EXPECT_EQ(dlg.EffectValues()[5], 2000);
        names->SetCurSel(-1);
        names->SetWindowText("T2");
        h.AnswerTask([](wk::TaskDialog&) { return INT_PTR(wk::IDYES); });
        Click(dlg, CTwistSettings::kNew);
        // The count stays at 12 because the existing T2 is overwritten in place. This way is open
        // even for a fixed template, whose Replace button is disabled.
        EXPECT_EQ(templates.size(), 12u);
        EXPECT_EQ(templates[2].matrix[1][1], 2000);
        // A new name is appended and saved.
        names->SetCurSel(-1);
        // The blanks around the name are trimmed before it is stored. The new template goes to the
        // end, index 12, and becomes the selected one.
        names->SetWindowText(" Mine ");
        Click(dlg, CTwistSettings::kNew);
        EXPECT_EQ(templates.size(), 13u);
        EXPECT_EQ(templates.back().name, "Mine");
        EXPECT_EQ(dlg.GetSelectedTemplate(), 12);
        // Delete asks, Yes removes.
        h.AnswerTask([](wk::TaskDialog&) { return INT_PTR(wk::IDYES); });
        Click(dlg, CTwistSettings::kDelete);
        EXPECT_EQ(templates.size(), 12u);
        // After a deletion no template is selected, rather than the neighbour of the removed one.
        EXPECT_EQ(dlg.GetSelectedTemplate(), -1);
        Click(dlg, wk::IDOK);
    });
    ASSERT_EQ(d.DoModal(), wk::IDOK);
    // One save for each change of the list: T2 overwritten, Mine appended, Mine deleted. The
    // refused name and OK add none.
    EXPECT_EQ(saves, 3);
}

TEST_F(TwistFixture, EmptyTemplateListAndMatrixAnswer) {
    // The dialog must also open and take an answer when there is no template to list.
    templates.clear();
    wk::test::Harness h;
    CTwistSettings d;
    Prepare(d);
    // Red and blue swapped.
    wk::ModalAnswers::Get().QueueModal("CTwistSettings", wk::IDOK,
                                       "{\"matrix\":[0,0,1,0, 0,1,0,0, 1,0,0,0]}");
    ASSERT_EQ(d.DoModal(), wk::IDOK);
    // The answer gives plain factors and the effect holds thousandths, so each 1 arrives as 1000.
    // The ones sit at index 2, 5 and 8, which exchanges the first and third components and keeps
    // the second.
    const std::array<int, 12> expected{0, 0, 1000, 0, 0, 1000, 0, 0, 1000, 0, 0, 0};
    EXPECT_EQ(d.EffectValues(), expected);
}

// ---- gradient settings --------------------------------------------------------------------------

TEST(GradientVector, AngleAndLength) {
    struct Case {
        double dx, dy, angle, length;
    };
    // Angles run from 0 up to 360, from positive x towards positive y: (0, 5) is 90 and (1, -1) is
    // 315, not -45. A vector of no length has no direction and gives 270. Lengths are rounded to
    // two decimals, so the root of 2 is 1.41.
    for (const Case& c : {Case{0, 0, 270.0, 0}, Case{1, 1, 45.0, 1.41}, Case{0, 5, 90.0, 5},
                          Case{-1, 0, 180.0, 1}, Case{1, -1, 315.0, 1.41}}) {
        const GradientVectorText t = MeasureGradientVector(c.dx, c.dy);
        EXPECT_DOUBLE_EQ(t.angle, c.angle) << c.dx << "," << c.dy;
        EXPECT_DOUBLE_EQ(t.length, c.length) << c.dx << "," << c.dy;
    }
}

struct GradientFixture : ::testing::Test {
    TempFolder folder;
    // Positions run from 0 to 10000, hundredths of a percent.
    std::vector<Stop> colours{{0, 0xFF0000FF, 0}, {10000, 0xFFFF0000, 0}};
    // An opacity stop repeats its level in all four bytes, so full opacity is 0xFFFFFFFF.
    std::vector<Stop> alphas{{0, 0xFFFFFFFF, 0}, {10000, 0xFFFFFFFF, 0}};
    // The stops are passed by pointer and edited in place, so the tests can watch them while the
    // dialog is open. Neither folder exists yet; a test that needs one filled makes it itself.
    void Prepare(CGradientSettings& d) {
        d.m_strUserFolder = folder / "user/";
        d.m_strTemplatesFolder = folder / "program/";
        d.m_pColorStops = &colours;
        d.m_pAlphaStops = &alphas;
    }
};

TEST_F(GradientFixture, TypedOpacityAndLocationsCancelWritesDefaultPresets) {
    wk::test::Harness h;
    CGradientSettings d;
    Prepare(d);
    h.OnModal<CGradientSettings>([&](CGradientSettings& dlg) {
        EXPECT_FALSE(Enabled(dlg, CGradientSettings::kOpacity)); // nothing selected
        EXPECT_FALSE(Enabled(dlg, CGradientSettings::kType));    // no object
        // The sign of the selection picks the list and its size the stop, counted from 1: -1 is
        // the first opacity stop, 2 the second colour stop, 0 none. Setting the field does not
        // refresh the controls, hence the call that follows.
        dlg.GetEditor().m_nSelectedStop = -1;
        dlg.FillStopControls();
        EXPECT_TRUE(Enabled(dlg, CGradientSettings::kOpacity));
        EXPECT_FALSE(Enabled(dlg, CGradientSettings::kOpacityDelete)); // only two stops
        dlg.GetDlgItem(CGradientSettings::kOpacity)->SetWindowText("37.5");
        // 37.5 percent of 255 is 95.6, rounded to 96 or 0x60, and repeated in each byte.
        EXPECT_EQ(alphas[0].value, 0x60606060u);
        dlg.GetDlgItem(CGradientSettings::kOpacityLocation)->SetWindowText("150");
        // A location of 150 percent is clamped to 100, so this stop now shares its position with
        // the last one.
        EXPECT_EQ(alphas[0].position, 10000);
        dlg.GetEditor().m_nSelectedStop = 2;
        dlg.FillStopControls();
        dlg.GetDlgItem(CGradientSettings::kColorLocation)->SetWindowText("25");
        EXPECT_EQ(colours[1].position, 2500);
        // Both presets are made after the edits above, so they store the moved colour stop and the
        // changed opacity.
        dlg.SetDlgItemText(CGradientSettings::kName, "First");
        dlg.NewPreset();
        dlg.SetDlgItemText(CGradientSettings::kName, "Second");
        dlg.NewPreset();
        Click(dlg, wk::IDCANCEL);
    });
    ASSERT_EQ(d.DoModal(), wk::IDCANCEL);
    // Cancel still keeps the presets: the file is written, and the user folder, which the test did
    // not create, is made for it.
    ASSERT_TRUE(fs::exists(folder / "user/default.grd"));

    // A second showing reads the same presets back.
    CGradientSettings again;
    Prepare(again);
    h.OnModal<CGradientSettings>([&](CGradientSettings& dlg) {
        ASSERT_EQ(dlg.GetPresets().size(), 2u);
        // The presets are held as general objects; the stops are reached through the shape class.
        auto* second = dynamic_cast<CBaseShapeObject*>(dlg.GetPresets()[1].Get());
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->GetName(), "Second");
        ASSERT_EQ(second->GetColorStops().size(), 2u);
        EXPECT_EQ(second->GetColorStops()[1].position, 2500);
        EXPECT_EQ(second->GetColorStops()[1].value, 0xFFFF0000u);
        EXPECT_EQ(second->GetAlphaStops()[0].value, 0x60606060u);
        EXPECT_EQ(second->GetShapeSettings().FillBackground, kBrushGradient);
        // Applying the first preset replaces the caller's stops.
        colours.clear();
        // The list was emptied just before, so the two stops found afterwards can only come from
        // the preset.
        dlg.GetPresetStrip().SelectFrameAt(0);
        dlg.ApplySelectedPreset();
        EXPECT_EQ(colours.size(), 2u);
        Click(dlg, CGradientSettings::kOk);
    });
    EXPECT_EQ(again.DoModal(), wk::IDOK);
}

// Presets that cannot be kept (the user's folder cannot be made) were dropped without a word: the
// first close of a run says so with the path and the cause, later ones only log it.
TEST_F(GradientFixture, PresetsThatCannotBeKeptAreSaidOnce) {
    // This fixture does not install the presenter in its set-up as the twist fixture does, so the
    // test does it before a message is due.
    InstallTaskMessagePresenter();
    base::CLanguageManager::Instance().SetStringById(
        24076, "Gradient file '%s' is not saved. Check free disk space or try to save again to "
               "another place.\nError during writing gradient file!");
    // A plain file stands where a parent folder would have to be, so making the folder fails with
    // "Not a directory". Unlike a folder without write permission, this also stops a process run
    // as root.
    std::ofstream(folder / "blocked") << "a file where the folder would be";
    wk::test::Harness h;
    std::vector<std::string> said;
    // Each run uses a new dialog object, so the memory of having shown the message must outlive
    // the dialog.
    for (int run = 0; run < 2; ++run) {
        CGradientSettings d;
        Prepare(d);
        d.m_strUserFolder = folder / "blocked/user/";
        h.OnModal<CGradientSettings>([&](CGradientSettings& dlg) {
            // An answer is ready in both runs, so a second message would be recorded and break the
            // count below instead of going unnoticed.
            h.AnswerTask([&](wk::TaskDialog& box) {
                said.push_back(box.m_strMainInstruction + "\n" + box.m_strContent);
                return INT_PTR(wk::IDOK);
            });
            Click(dlg, wk::IDCANCEL);
        });
        ASSERT_EQ(d.DoModal(), wk::IDCANCEL);
    }
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find(folder / "blocked/user"), std::string::npos) << said[0];
    EXPECT_NE(said[0].find("Not a directory"), std::string::npos) << said[0];
}

TEST_F(GradientFixture, AppendKeepsCurrentPresetsAndStopsAnswer) {
    std::vector<ObjectRef> two{MakeGradientPreset("A", colours, alphas, {}),
                               MakeGradientPreset("B", colours, alphas, {})};
    // The folder is made first because writing presets does not create missing folders.
    fs::create_directories(folder / "program");
    ASSERT_EQ(WriteGradientPresets(folder / "program/Standard.grd", two), GradientFileError::None);
    wk::test::Harness h;
    CGradientSettings d;
    Prepare(d);
    h.OnModal<CGradientSettings>([&](CGradientSettings& dlg) {
        EXPECT_EQ(dlg.GetPresets().size(), 2u); // no user file: the program's presets
        // The file's presets go behind the current ones: 2 and 2 make 4, and index 2 is the file's
        // A.
        EXPECT_TRUE(dlg.LoadPresetFile(folder / "program/Standard.grd", false, true));
        EXPECT_EQ(dlg.GetPresets().size(), 4u);
        EXPECT_EQ(dlg.GetPresets()[2]->GetName(), "A");
        // The colours are given as decimal numbers without the top byte, which is filled in as
        // 0xFF: 255 becomes 0xFF0000FF, and 16711680, which is 0xFF0000, becomes 0xFFFF0000.
        dlg.OnAutomationAnswer("{\"stops\":[[0,255],[10000,16711680]]}");
        Click(dlg, CGradientSettings::kOk);
    });
    ASSERT_EQ(d.DoModal(), wk::IDOK);
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours[0].value, 0xFF0000FFu);
    EXPECT_EQ(colours[1].value, 0xFFFF0000u);
}

TEST_F(GradientFixture, BadUserFileIsKeptAsideBeforeProgramPresets) {
    fs::create_directories(folder / "user");
    // The file exists but cannot be read as presets. It has to survive under another name, because
    // closing the dialog may write default.grd anew.
    std::ofstream(folder / "user/default.grd") << "not a compound file";
    wk::test::Harness h;
    CGradientSettings d;
    Prepare(d);
    h.OnModal<CGradientSettings>([](CGradientSettings& dlg) {
        // This test makes no program folder either, so there are no presets to fall back on.
        EXPECT_TRUE(dlg.GetPresets().empty());
        Click(dlg, wk::IDCANCEL);
    });
    ASSERT_EQ(d.DoModal(), wk::IDCANCEL);
    EXPECT_TRUE(fs::exists(folder / "user/default.grd.bad"));
}

// Files that claim to hold gradient presets and do not.
TEST(GradientPresetFile, HostileFilesGiveClearErrors) {
    TempFolder folder;
    const std::vector<Stop> colours{{0, 0xFF0000FF, 0}, {10000, 0xFFFF0000, 0}};
    std::vector<ObjectRef> one{MakeGradientPreset("A", colours, colours, {})};
    const std::string good = folder / "good.grd";
    ASSERT_EQ(WriteGradientPresets(good, one), GradientFileError::None);
    // After a successful save no temporary file is left under this name.
    EXPECT_FALSE(fs::exists(good + ".tmp"));

    // Builds a real compound file whose signature, claimed count and actual number of storages are
    // chosen freely, so that a case can break one thing and leave the rest valid.
    auto withSection = [&](const std::string& name, std::int32_t signature, std::int32_t count,
                           int storages) {
        const std::string path = folder / name;
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        {
            CPropertiesWriter s = root.CreateProperties(kGradientPresetsSection);
            s.WriteInt("signature", signature);
            s.WriteInt("ProfilesCount", count);
        }
        for (int i = 0; i < storages; ++i) {
            CStorageWriter sub = root.CreateStorage("ProfileSettings" + std::to_string(i));
            // For this one name the storage stays empty: signature and count pass, and the failure
            // has to come from reading the preset itself.
            if (name != "empty_storage.grd")
                one[0]->Save(sub, nullptr);
            // Children are committed before the root, the order nested compound file transactions
            // need for their content to be part of the root's commit.
            sub.Commit();
        }
        root.Commit();
        return path;
    };
    // The unnamed stream is closed at the end of the statement, so the text is on disk before the
    // file is read.
    std::ofstream(folder / "text.grd") << "hello";
    std::ofstream(folder / "empty.grd");
    {
        // The good file cut in half.
        std::ifstream in(good, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::ofstream(folder / "half.grd", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    struct Case {
        std::string path;
        GradientFileError error;
    };
    // Missing, plain text and empty files fail alike, before a signature can be read. The count is
    // checked against the storages present: with one storage, 3 is refused just as -1 and
    // 1000000000 are.
    const Case cases[] = {
        {folder / "missing.grd", GradientFileError::NotCompound},
        {folder / "text.grd", GradientFileError::NotCompound},
        {folder / "empty.grd", GradientFileError::NotCompound},
        {withSection("signature.grd", 1234, 1, 1), GradientFileError::BadSignature},
        {withSection("huge.grd", kGradientPresetsSignature, 1000000000, 1),
         GradientFileError::BadCount},
        {withSection("negative.grd", kGradientPresetsSignature, -1, 1),
         GradientFileError::BadCount},
        {withSection("above.grd", kGradientPresetsSignature, 3, 1), GradientFileError::BadCount},
        {withSection("empty_storage.grd", kGradientPresetsSignature, 1, 1),
         GradientFileError::BadPreset},
    };
    for (const Case& c : cases) {
        std::vector<ObjectRef> out;
        EXPECT_EQ(ReadGradientPresets(c.path, out), c.error) << c.path;
        // A refused file must leave no presets behind in the caller's list.
        EXPECT_TRUE(out.empty()) << c.path;
    }
    std::vector<ObjectRef> out;
    // Any error will do, since the check that fails depends on where the cut falls. The list is
    // cleared afterwards because this call is not held to leaving it empty.
    EXPECT_NE(ReadGradientPresets(folder / "half.grd", out), GradientFileError::None);
    out.clear();
    ASSERT_EQ(ReadGradientPresets(good, out), GradientFileError::None);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->GetName(), "A");
    // An unwritable place: failure, and the old file is not touched.
    EXPECT_EQ(WriteGradientPresets(folder / "no/such/folder/x.grd", one),
              GradientFileError::WriteFailed);
}

// The presets are saved as every other file the user names: through a link the file it names is
// replaced (the link kept), another user's file keeps its owner, group and mode (the dialog's own
// temporary file and rename made it root's 0644), and nothing is left beside it.
TEST(GradientPresetFile, ASaveKeepsTheLinkTheOwnerAndTheMode) {
    TempFolder folder;
    const std::vector<Stop> colours{{0, 0xFF0000FF, 0}, {10000, 0xFFFF0000, 0}};
    const std::vector<ObjectRef> one{MakeGradientPreset("A", colours, colours, {})};
    // The real file gets a folder of its own, so leftovers beside it and leftovers beside the link
    // can be counted apart.
    fs::create_directories(folder / "real");
    const std::string real = folder / "real/default.grd";
    ASSERT_EQ(WriteGradientPresets(real, one), GradientFileError::None);
    const std::string link = folder / "default.grd";
    fs::create_symlink(real, link);
    constexpr uid_t kUser = 65534;
    constexpr gid_t kGroup = 65534;
    // Only root may give a file to another user, so the owner and group are checked only then;
    // link and mode are checked for everyone.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(real.c_str(), kUser, kGroup), 0);
    }
    // The mode is set after the first save and differs from the usual 0644, so a file made anew
    // with default rights would show.
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    ASSERT_EQ(WriteGradientPresets(link, one), GradientFileError::None);
    EXPECT_TRUE(fs::is_symlink(link));
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    // The mask drops the file type bits, which stat returns in the same field.
    EXPECT_EQ(st.st_mode & 07777, mode_t(0640));
    if (root) {
        EXPECT_EQ(st.st_uid, kUser);
        EXPECT_EQ(st.st_gid, kGroup);
    }
    std::vector<ObjectRef> out;
    EXPECT_EQ(ReadGradientPresets(link, out), GradientFileError::None);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "real"), fs::directory_iterator()), 1);
    // The two entries are the folder "real" and the link.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 2);
    // A refused place says where and why.
    std::string reason;
    // The reason is an optional last argument, left out in the calls above. It holds the path and
    // the system's text for the error.
    EXPECT_EQ(WriteGradientPresets(folder / "no/such/x.grd", one, &reason),
              GradientFileError::WriteFailed);
    EXPECT_NE(reason.find("no/such/x.grd: cannot be written: No such file or directory"),
              std::string::npos)
        << reason;
}

} // namespace
} // namespace qc::ui
