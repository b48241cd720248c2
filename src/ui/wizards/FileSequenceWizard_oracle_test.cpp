// The files sequence wizards run headless over pictures and a clip made by ffmpeg: adding (with
// the progress of two files and more), inserting, removing and reordering frames, lengths typed
// in, backgrounds, the object editor's replacement, transitions of both wizards, the transitions
// page with its remembered choice, and the automation answer's result scene.

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "base/langstrings/ProgramStringSource.h"
#include "base/messages/Message.h"
#include "model/container/ObjectsContainer.h"
#include "model/library/MediaResourceRegistration.h"
#include "model/library/ResourceImage.h"
#include "model/objectbase/DrawableObject.h"
#include "model/objectbase/LayersCollection.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/project/PlaybackHosts.h"
#include "model/project/Project.h"
#include "model/project/ProjectResourceLibrary.h"
#include "model/project/Scene.h"
#include "objects/image/ImageObject.h"
#include "objects/video/VideoRegistration.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/headless/Harness.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/catalogue/EffectTemplate.h"
#include "settings/params/AppParams.h"
#include "ui/controls/DialogKit.h"
#include "ui/player/PlayerWindowTestDoubles.h"
#include "ui/templates/TemplatesPane.h"
#include "ui/wizards/FileSequenceWizard.h"

namespace qc::ui {
namespace {
namespace fs = std::filesystem;

class Progress : public IWizardProgress {
public:
    explicit Progress(std::vector<int>& log) : m_Log(log) { m_Log.push_back(-1); }
    void SetPos(int percent) override { m_Log.push_back(percent); }
    bool IsCancelled() override { return false; }

private:
    std::vector<int>& m_Log;
};

class WizardOracle : public ::testing::Test {
protected:
    void SetUp() override {
        QC_REQUIRE_TOOL("ffmpeg");
        saved = settings::GetAppParams();
        base::CLanguageManager::Instance().SetStringSource(&strings);
        project::InstallSceneFactory();
        project::InstallProjectResourceLibrary();
        RegisterImageResourceKind();
        library::RegisterMediaResourceKinds();
        RegisterImageObjectClass(CObjectFactory::Instance());
        RegisterVideoObjectClasses(CObjectFactory::Instance());
        CObjectFactory::Instance().Register(
            11, [] { return static_cast<CBaseObject*>(new CDrawableObject()); });
        msg::SetTaskMessagePresenter([this](const std::string& headline, const std::string& text,
                                            DWORD, wk::Wnd*, int, const std::vector<std::int32_t>&,
                                            auto*) {
            messages.push_back(headline + "|" + text);
            return msg::kAnswerYes;
        });
        source->SetFrameRate(25);
        source->SetResolution(320, 240);
        const fs::path dir = qc::test::TestRoot() / "media";
        fs::create_directories(dir);
        for (const char* colour : {"red", "green", "blue"}) {
            const std::string file = (dir / (std::string(colour) + ".png")).string();
            ASSERT_EQ(qc::test::RunCommand({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                            std::string("color=") + colour + ":s=64x48",
                                            "-frames:v", "1", file})
                          .exitCode,
                      0);
            pictures.push_back(file);
        }
        clip = (dir / "clip.mp4").string();
        ASSERT_EQ(qc::test::RunCommand({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                        "testsrc=s=64x48:r=25:d=2", "-pix_fmt", "yuv420p", clip})
                      .exitCode,
                  0);
        // Pictures under names that do not say what they are.
        for (auto [colour, name] : {std::pair{"yellow", "noext"}, std::pair{"cyan", "x.JPG"}})
            ASSERT_EQ(
                qc::test::RunCommand({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                      std::string("color=") + colour + ":s=64x48", "-frames:v", "1",
                                      "-f", "image2", "-c:v", "png", (dir / name).string()})
                    .exitCode,
                0);
        std::ofstream(dir / "notes.txt") << "not a picture";
    }
    void TearDown() override {
        project::GetProjectServices() = project::ProjectServices{};
        msg::SetTaskMessagePresenter(nullptr);
        base::CLanguageManager::Instance().SetStringSource(nullptr);
        settings::GetAppParams() = saved;
    }
    std::string Media(const char* name) { return (qc::test::TestRoot() / "media" / name).string(); }
    // Runs the wizard modally; body gets it while shown, then closes it with result.
    template <class W>
    int Run(W& w, const std::function<void(W&)>& body, INT_PTR result = wk::IDOK) {
        w.m_pProject = source.Get();
        h.OnModal<W>([&](W& shown) {
            body(shown);
            if (!shown.IsModalDone())
                wk::user::Click(shown.GetDlgItemHwnd(UINT(result)));
        });
        return int(w.DoModal());
    }
    static std::vector<std::string> Times(CTMFileWizard& t) {
        std::vector<std::string> out;
        for (CBaseObject* o : t.Items())
            out.push_back(std::to_string(o->GetStartTime()) + "+" +
                          std::to_string(o->GetDuration()));
        return out;
    }
    static std::string Names(CTMFileWizard& t) {
        std::string s;
        for (CBaseObject* o : t.Items()) {
            const ResourceRef r = o->GetResource(0);
            const auto* res = dynamic_cast<const CResourceObject*>(r.Get());
            s += (res ? fs::path(res->m_strSourceFile).stem().string() : std::string("?")) + " ";
        }
        return s;
    }
    wk::test::Harness h;
    base::CProgramStringSource strings;
    settings::AppParams saved;
    project::ProjectRef source = project::CProject::CreateNew(nullptr, false);
    std::vector<std::string> pictures;
    std::string clip;
    std::vector<std::string> messages;
};

TEST_F(WizardOracle, AddingInsertingAndRemovingFrames) {
    CFileWizardNew w;
    Run<CFileWizardNew>(w, [&](CFileWizardNew& d) {
        CTMFileWizard& t = *d.GetTimelineWizard();
        std::vector<int> progress;
        t.progress = [&] { return std::make_unique<Progress>(progress); };
        // One file: no progress window; a picture lasts the default 5 s (125 frames).
        t.AddFiles({pictures[0]}, nullptr, true);
        EXPECT_TRUE(progress.empty());
        EXPECT_EQ(Times(t), (std::vector<std::string>{"0+125"}));
        // Two: the window, 50 % per file; a picture without extension and one named .JPG.
        t.AddFiles({Media("noext"), Media("x.JPG")}, nullptr, true);
        EXPECT_EQ(progress, (std::vector<int>{-1, 50, 100}));
        EXPECT_EQ(Names(t), "red noext x ");
        for (CBaseObject* o : t.Items())
            EXPECT_TRUE(o->IsClassId(31));
        // A text file is refused with its question (answered Yes: the next file is added).
        t.AddFiles({Media("notes.txt"), clip}, nullptr, true);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("notes.txt"), std::string::npos);
        EXPECT_TRUE(t.Items().back()->HasKindFlag(kObjVideo));
        EXPECT_EQ(t.Items().back()->GetDuration(), 50);
        // "Insert files": three before the focused frame, in the dialog's order.
        t.GetFrameLine().SelectFrameAt(1);
        t.chooseFiles = [&] { return pictures; };
        t.RunCommand(CTMFileWizard::kInsertFiles);
        EXPECT_EQ(Names(t), "red red green blue noext x clip ");
        EXPECT_EQ(Times(t)[1], "125+125");
        // Removing the last frame selects the new last; removing all leaves none selected.
        CFrameLine& line = t.GetFrameLine();
        line.SelectFrameAt(6);
        t.RunCommand(CTMFileWizard::kRemoveFile);
        ASSERT_EQ(line.m_SelectedFrames.size(), 1u);
        EXPECT_EQ(line.m_SelectedFrames[0], t.Items().back());
        EXPECT_EQ(d.GetWizardContainer()->GetLayersCollection()->GetObjects().size(), 6u);
        t.ask = [](UINT, const std::string&) { return true; };
        t.RunCommand(CTMFileWizard::kRemoveAll);
        EXPECT_TRUE(t.Items().empty());
        EXPECT_TRUE(line.m_SelectedFrames.empty());
        EXPECT_EQ(d.GetWizardContainer()->GetLayersCollection()->GetObjects().size(), 0u);
        EXPECT_EQ(d.GetDlgItemText(CFileWizard::kTotal), "Total duration: 00:00:00.00");
        t.AddFiles({pictures[0]}, nullptr, true);
    });
}

// The newer wizard's preview page above the strip: the chosen frame plays from its start for its
// length (opened paused, to the sequence's end in play-all mode); a rebuild ends the preview.
TEST_F(WizardOracle, TheChosenFramePlaysInThePreviewPage) {
    struct Emulator final : project::IProjectFileEmulator {
        void SetProject(project::CProject*) override {}
        void SetScene(project::CScene*) override {}
        void SetBackgroundDrawingMode(int) override {}
        void SetPreviewQuality(int) override {}
        void SetDropFrames(int) override {}
        void SetFormat(int, int, int, int, double, std::uint32_t) override {}
        media::Ref<media::Object> GetMediaSource() override {
            return media::Ref<media::Object>(
                static_cast<media::IMediaFile*>(media::MakeRef<ui::test::FakeMediaFile>().Get()));
        }
    };
    struct Factory final : project::IFileEmulatorFactory {
        std::unique_ptr<project::IProjectFileEmulator> CreateFileEmulator() override {
            return std::make_unique<Emulator>();
        }
    } factory;
    project::SetFileEmulatorFactory(&factory);
    media::Ref<ui::test::FakePlayer> player;
    CPreviewFileWizard::PlayerFactory() = [&] {
        player = media::MakeRef<ui::test::FakePlayer>();
        return media::Ref<media::IPlayer>(player.Get());
    };
    CFileWizardNew w;
    Run<CFileWizardNew>(w, [&](CFileWizardNew& d) {
        CPreviewFileWizard* page = d.GetPreview();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->GetOwner(), &d);
        EXPECT_TRUE(page->GetDlgItem(CPreviewFileWizard::kPlayAll)->GetStyle() & wk::WS_VISIBLE);
        CTMFileWizard& t = *d.GetTimelineWizard();
        t.AddFiles({pictures[0], pictures[1], pictures[2]}, nullptr, true);
        EXPECT_FALSE(page->HasComposition());
        EXPECT_FALSE(page->GetDlgItem(CPreviewFileWizard::kPlayAll)->IsWindowEnabled());
        t.GetFrameLine().SelectFrameAt(1);
        t.SelectionChanged();
        EXPECT_TRUE(page->GetDlgItem(CPreviewFileWizard::kPlayAll)->IsWindowEnabled());
        ASSERT_TRUE(page->HasComposition());
        EXPECT_DOUBLE_EQ(page->GetDuration(), 5000) << "the frame's own 5 s";
        EXPECT_EQ(page->GetCuts().size(), 2u) << "before and after the frame";
        EXPECT_FALSE(page->IsTransitionMode());
        EXPECT_EQ(player->state, media::kPlayerPaused);
        EXPECT_EQ(d.GetPreviewedItem(), 1);
        EXPECT_EQ(d.GetFrameLineObjects().size(), 3u);
        // Play-all: the sequence to its end, from the frame's start.
        page->OnPlayAll();
        ASSERT_TRUE(page->IsPlayAll());
        EXPECT_TRUE(page->GetCuts().empty());
        EXPECT_DOUBLE_EQ(player->position, 5000);
        // A rebuild ends the preview.
        t.AddFiles({pictures[0]}, nullptr, true);
        EXPECT_FALSE(page->HasComposition());
        // Removing the chosen frame previews the one now in its place (the last frame, 5 s,
        // after the other three); removing all stops.
        t.GetFrameLine().SelectFrameAt(3);
        t.SelectionChanged();
        ASSERT_TRUE(page->HasComposition());
        t.GetFrameLine().SelectFrameAt(1);
        t.RunCommand(CTMFileWizard::kRemoveFile);
        EXPECT_EQ(d.GetFrameLineObjects().size(), 3u);
        ASSERT_TRUE(page->HasComposition()) << "the frame now selected plays";
        EXPECT_EQ(d.GetPreviewedItem(), 1);
        EXPECT_EQ(player->state, media::kPlayerPaused);
        // Rotating the frame the preview shows plays it again (the rebuild stopped it); a
        // stopped preview stays stopped.
        t.RunCommand(CTMFileWizard::kRotateRight);
        EXPECT_TRUE(page->HasComposition());
        EXPECT_EQ(d.GetPreviewedItem(), 1);
        page->StopPreview();
        t.RunCommand(CTMFileWizard::kRotateRight);
        EXPECT_FALSE(page->HasComposition()) << "not shown before the edit";
        t.ask = [](UINT, const std::string&) { return true; };
        t.RunCommand(CTMFileWizard::kRemoveAll);
        EXPECT_FALSE(page->HasComposition());
        EXPECT_FALSE(page->GetDlgItem(CPreviewFileWizard::kPlayAll)->IsWindowEnabled())
            << "play-all needs a chosen frame";
    });
    CPreviewFileWizard::PlayerFactory() = nullptr;
    project::SetFileEmulatorFactory(nullptr);
}

TEST_F(WizardOracle, ReorderingAndLockedFiles) {
    CFileWizardNew w;
    w.m_Data.files = pictures;
    Run<CFileWizardNew>(w, [&](CFileWizardNew& d) {
        CTMFileWizard& t = *d.GetTimelineWizard();
        t.AddInitialFiles(true);
        CFrameLine& line = t.GetFrameLine();
        line.SelectFrameAt(0);
        t.RunCommand(CTMFileWizard::kToForward);
        EXPECT_EQ(Names(t), "red green blue ");
        line.m_SelectedFrames = {t.Items()[1], t.Items()[2]};
        t.RunCommand(CTMFileWizard::kToForward);
        EXPECT_EQ(Names(t), "green blue red ");
        EXPECT_EQ(Times(t), (std::vector<std::string>{"0+125", "125+125", "250+125"}));
        // Locked files: the file commands off and shell drops ignored.
        t.m_FilesEditable = false;
        for (UINT id : {CTMFileWizard::kAddFiles, CTMFileWizard::kRemoveFile,
                        CTMFileWizard::kRemoveAll, CTMFileWizard::kInsertFiles})
            EXPECT_FALSE(t.IsCommandEnabled(id)) << id;
        t.OnFilesDropped({pictures[0]});
        EXPECT_EQ(t.Items().size(), 3u);
        t.m_FilesEditable = true;
        t.OnFilesDropped({pictures[0], (qc::test::TestRoot() / "gone.png").string()});
        EXPECT_EQ(t.Items().size(), 4u); // the vanished file is skipped
    });
}

TEST_F(WizardOracle, LengthsOfFramesAndTransitionsTypedIn) {
    const fs::path tr = qc::test::TestRoot() / "fade.vproj";
    CFileWizardNew w;
    w.m_Data.files = {pictures[0], pictures[1]};
    Run<CFileWizardNew>(w, [&](CFileWizardNew& d) {
        CTMFileWizard& t = *d.GetTimelineWizard();
        t.AddInitialFiles(true);
        CFrameLine& line = t.GetFrameLine();
        CBaseObject* a = t.Items()[0];
        line.SelectFrameAt(0);
        t.ApplyDuration("250", false);
        EXPECT_EQ(a->GetDuration(), 7);
        // A frame with mixes stays long enough for them.
        a->SetMix(10, 20);
        t.ApplyDuration("40", false);
        EXPECT_EQ(a->GetDuration(), 30);
        a->SetMix(0, 20);
        t.ApplyDuration("40", false);
        EXPECT_EQ(a->GetDuration(), 21);
        // Below one frame: refused with 24013.
        messages.clear();
        t.ask = [&](UINT id, const std::string&) {
            messages.push_back(std::to_string(id));
            return true;
        };
        t.ApplyDuration("-1", false);
        EXPECT_EQ(messages, (std::vector<std::string>{"24013"}));
        // A block's transition of 100 on a 60-frame frame with no mix-in becomes 59.
        line.SelectFrameAt(0);
        t.ApplyDuration("2400", false);
        a->SetMix(0, 10);
        a->SetMixTransitions(std::nullopt, TransitionRef(), {}, {});
        line.SelectEffect(a);
        t.ApplyDuration("4000", false);
        EXPECT_EQ(a->GetRightMix(), 59);
        // "Opacity" off keeps the colour and switches the fill off.
        line.SelectFrameAt(1);
        auto* img = dynamic_cast<CImageObject*>(t.Items()[1]);
        ASSERT_NE(img, nullptr);
        const std::uint32_t colour = img->GetSettings().BackgroundColor;
        t.SetOpacity(false);
        EXPECT_EQ(img->GetSettings().FillBackground, 0);
        EXPECT_EQ(img->GetSettings().BackgroundColor, colour);
        t.SetOpacity(true);
        EXPECT_EQ(img->GetSettings().FillBackground, 1);
        t.Rotate(90);
        EXPECT_EQ(img->GetBaseEffectsParams()->GetRotateAngle100(), 9000);
    });
}

TEST_F(WizardOracle, PropertiesReplaceTheFrameByTheEditedCopy) {
    CFileWizardOld w;
    w.m_Data.files = {pictures[0], pictures[1]};
    Run<CFileWizardOld>(w, [&](CFileWizardOld& d) {
        CTMFileWizard& t = *d.GetTimelineWizard();
        t.AddInitialFiles(true);
        CBaseObject* old = t.Items()[1];
        auto record = std::make_unique<sequence::TransitionRecord>();
        record->identifier = "cross";
        t.m_Records[old] = std::move(record);
        t.GetFrameLine().SelectFrameAt(1);
        // Cancel: nothing changes.
        t.objectEditor = [](CBaseObject*, bool) { return ObjectRef(); };
        t.RunCommand(CTMFileWizard::kProperties);
        EXPECT_EQ(t.Items()[1], old);
        // OK with a new crop: a copy at the old start, with the transition record, on a new layer.
        t.objectEditor = [](CBaseObject* o, bool crop) {
            EXPECT_FALSE(crop);
            ObjectRef copy = ObjectRef::Attach(o->Clone(0));
            dynamic_cast<CImageObject*>(copy.Get())->GetSettings().CuttedBorders = RECT{4, 4, 4, 4};
            copy->SetStartTime(999);
            return copy;
        };
        const int start = old->GetStartTime();
        t.RunCommand(CTMFileWizard::kProperties);
        CBaseObject* n = t.Items()[1];
        ASSERT_NE(n, old);
        EXPECT_EQ(n->GetStartTime(), start);
        EXPECT_EQ(dynamic_cast<CImageObject*>(n)->GetSettings().CuttedBorders.left, 4);
        ASSERT_NE(t.RecordOf(n), nullptr);
        EXPECT_EQ(t.RecordOf(n)->identifier, "cross");
        EXPECT_EQ(d.GetWizardContainer()->GetLayersCollection()->GetObjects().size(), 2u);
        EXPECT_EQ(t.GetFrameLine().m_SelectedFrames, (CFrameLine::Items{n}));
        // Moved to the beginning, the frame leaves its transition at the second place.
        t.RunCommand(CTMFileWizard::kToBegin);
        EXPECT_EQ(t.Items()[0], n);
        EXPECT_EQ(t.RecordOf(n), nullptr);
        ASSERT_NE(t.RecordOf(t.Items()[1]), nullptr);
        EXPECT_EQ(t.Items()[1]->GetEffectUID(), "cross");
        EXPECT_EQ(n->GetEffectUID(), "");
    });
}

// Transition templates: a project file whose first object holds children.
class TransitionOracle : public WizardOracle {
protected:
    std::string MakeTemplate(const std::string& name) {
        project::ProjectRef p = project::CProject::CreateNew(nullptr, false);
        p->SetFrameRate(25);
        auto* s = dynamic_cast<project::CScene*>(p->AddNewScene().Get());
        for (int i = 0; i < 2; ++i) {
            ObjectRef o = ObjectRef::Attach(CObjectFactory::Instance().Create(31));
            o->SetStartAndDuration(i * 10, 20, false);
            s->GetContainer()->Add(o.Get(), -1);
        }
        const std::string file = (qc::test::TestRoot() / (name + ".vproj")).string();
        project::ProjectSaveContext context;
        EXPECT_TRUE(p->SaveProject(file, context));
        return file;
    }
};

TEST_F(TransitionOracle, InsertEffectSpreadsTheCandidatesAndFetchesMissingFiles) {
    const std::string a = MakeTemplate("a"), b = MakeTemplate("b"), c = MakeTemplate("c");
    CFileWizardNew w;
    w.m_Data.files = {pictures[0], pictures[1], pictures[2], pictures[0], pictures[1]};
    w.templates = [&] {
        return std::vector<WizardTransition>{
            {"ta", "A", a},
            {"tb", "B", b},
            {"tm", "Missing", (qc::test::TestRoot() / "m.vproj").string()},
            {"tc", "C", c}};
    };
    Run<CFileWizardNew>(w, [&](CFileWizardNew& d) {
        CTMFileWizard& t = *d.GetTimelineWizard();
        t.AddInitialFiles(true);
        std::vector<WizardTransition> two = {d.GetTransitionTemplates(false)[0],
                                             d.GetTransitionTemplates(false)[1]};
        t.GetFrameLine().m_SelectedEffects = {t.Items()[0], t.Items()[1], t.Items()[2],
                                              t.Items()[3]};
        t.InsertEffect(false, &two);
        std::string names;
        for (CBaseObject* f : t.Items())
            names += f->GetMixSettings()->RightName + ",";
        EXPECT_EQ(names, "ta,tb,tb,tb,,");
        // Mix-out of the default second (25 frames), overlapping the next frame.
        EXPECT_EQ(t.Items()[0]->GetRightMix(), 25);
        EXPECT_EQ(t.Items()[1]->GetStartTime(), 100);
        EXPECT_EQ(t.Items()[1]->GetLeftMix(), 25);
        // Dropped on the strip with no block selected: frames without transitions, in order.
        t.GetFrameLine().ClearSelection();
        t.RunCommand(CTMFileWizard::kRemoveAllEffects); // answered Yes
        t.DropTemplates({two[0], two[1], d.GetTransitionTemplates(false)[3]}, nullptr);
        names.clear();
        for (CBaseObject* f : t.Items())
            names += f->GetMixSettings()->RightName + ",";
        EXPECT_EQ(names, "ta,tb,tc,tc,tc,");
        // Dropped on a block: that frame only, with the first template.
        t.DropTemplates({two[1], two[0]}, t.Items()[3]);
        EXPECT_EQ(t.Items()[3]->GetMixSettings()->RightName, "tb");
        EXPECT_EQ(t.Items()[4]->GetMixSettings()->RightName, "tc");
        // A missing file with downloading on: fetched (the service's copy written), then applied.
        std::vector<std::string> fetched;
        d.fetchTemplates = [&](const std::vector<WizardTransition>& missing) {
            for (const WizardTransition& m : missing) {
                fetched.push_back(m.uid);
                fs::copy_file(a, m.file);
            }
            return true;
        };
        std::vector<WizardTransition> one = {d.GetTransitionTemplates(false)[2]};
        t.GetFrameLine().m_SelectedEffects = {t.Items()[0]};
        t.InsertEffect(false, &one);
        EXPECT_EQ(fetched, (std::vector<std::string>{"tm"}));
        EXPECT_EQ(t.Items()[0]->GetMixSettings()->RightName, "tm");
        // Without downloading, a missing file is not fetched and nothing is applied.
        fs::remove(one[0].file);
        dlg::SetChecked(d, CFileWizard::kDownload, false);
        fetched.clear();
        t.GetFrameLine().m_SelectedEffects = {t.Items()[1]};
        t.InsertEffect(false, &one);
        EXPECT_TRUE(fetched.empty());
        EXPECT_EQ(t.Items()[1]->GetMixSettings()->RightName, "tb");
    });
}

TEST_F(TransitionOracle, TheAnsweredWizardLeavesTheSequenceInItsScene) {
    const std::string a = MakeTemplate("a");
    CFileWizardNew w;
    w.m_pProject = source.Get();
    w.templates = [&] { return std::vector<WizardTransition>{{"ta", "A", a}}; };
    wk::ModalAnswers::Get().QueueModal(
        "qc::ui::CFileWizardNew", wk::IDOK,
        "{\"files\": [\"" + pictures[0] + "\", \"" + pictures[1] + "\", \"" + pictures[2] +
            "\"], \"duration\": 4000, \"transitions\": 1, \"transition\": \"ta\"}");
    ASSERT_EQ(w.DoModal(), wk::IDOK);
    std::vector<std::string> got;
    for (CBaseObject* o : w.GetWizardContainer()->GetLayersCollection()->GetObjects())
        got.push_back(std::to_string(o->GetStartTime()) + "+" + std::to_string(o->GetDuration()) +
                      " " + std::to_string(o->GetLeftMix()) + "/" +
                      std::to_string(o->GetRightMix()));
    std::sort(got.begin(), got.end());
    // 100-frame pictures with 25-frame transitions on every block, then the closing rectangle.
    EXPECT_EQ(got, (std::vector<std::string>{"0+100 0/25", "150+100 25/25", "225+26 25/0",
                                             "75+100 25/25"}));
    EXPECT_EQ(w.GetWizardScene()->GetDuration(), 251);
    wk::ModalAnswers::Get().Clear();
}

TEST_F(WizardOracle, TheTransitionsPageRemembersItsChoice) {
    std::vector<project::ProjectRef> categories;
    for (int c = 0; c < 2; ++c) {
        project::ProjectRef p = project::CProject::CreateNew(nullptr, false);
        p->GetMetaTagsBlock().title = c == 0 ? "Wipes" : "Fades";
        for (int s = 0; s < 3; ++s)
            p->AddNewScene()->SetTitle("S" + std::to_string(c) + std::to_string(s));
        categories.push_back(p);
    }
    wk::Wnd parent;
    ASSERT_TRUE(parent.CreateEx(0, "wkDrawn", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                RECT{0, 0, 800, 600}, nullptr, 0));
    {
        // No categories: empty tree and list, nothing previewed.
        CEffectsFileWizard page;
        int previews = 0;
        page.categories = [] { return std::vector<project::ProjectRef>{}; };
        page.onPreview = [&](project::CScene*) { ++previews; };
        ASSERT_TRUE(page.Create(IDD_EFFECTS_FILE_WIZARD, &parent));
        EXPECT_EQ(page.List()->GetCount(), 0);
        EXPECT_EQ(page.GetCurrentScene(), nullptr);
        EXPECT_EQ(previews, 0);
        page.DestroyWindow();
    }
    settings::GetAppParams().UsedTransitionCat = 1;
    settings::GetAppParams().UsedTransition = 2;
    CEffectsFileWizard page;
    int previews = 0;
    page.categories = [&] { return categories; };
    page.onPreview = [&](project::CScene*) { ++previews; };
    ASSERT_TRUE(page.Create(IDD_EFFECTS_FILE_WIZARD, &parent));
    EXPECT_EQ(page.GetCategory(), 1);
    EXPECT_EQ(page.GetCurrentScene()->GetTitle(), "S12");
    // Clicking the selected one previews it again; a double click confirms nothing.
    const int before = previews;
    wk::user::Select(page.List()->GetSafeHwnd(), 2);
    EXPECT_EQ(previews, before + 1);
    wk::user::Activate(page.List()->GetSafeHwnd(), 0);
    EXPECT_TRUE(page.IsWindow());
    page.ShowCategory(0);
    page.SelectTransition(1);
    EXPECT_EQ(settings::GetAppParams().UsedTransitionCat, 0);
    EXPECT_EQ(settings::GetAppParams().UsedTransition, 1);
    page.ShowCategory(1);
    EXPECT_EQ(page.GetTransition(), 2); // each category keeps its own choice
    page.DestroyWindow();
}

} // namespace
} // namespace qc::ui

namespace qc::ui {
namespace {

// While files are added the progress window pumps messages: a close asked for then (here from
// its first step) waits until the add has ended, and the file commands are off meanwhile.
class ClosingProgress : public IWizardProgress {
public:
    ClosingProgress(CFileWizard& wizard, std::vector<std::string>& log) : w(wizard), log(log) {}
    void SetPos(int percent) override {
        CTMFileWizard& t = *w.GetTimelineWizard();
        log.push_back(std::to_string(percent) + (w.IsModalDone() ? " closed" : " open") +
                      (t.IsCommandEnabled(CTMFileWizard::kAddFiles) ? " add" : ""));
        if (percent < 100)
            w.OnCancel();
    }
    bool IsCancelled() override { return false; }
    CFileWizard& w;
    std::vector<std::string>& log;
};

TEST_F(WizardOracle, ClosingWaitsForTheFilesBeingAdded) {
    CFileWizardNew w;
    std::vector<std::string> log;
    std::size_t frames = 0;
    const int result = Run<CFileWizardNew>(w, [&](CFileWizardNew& d) {
        CTMFileWizard& t = *d.GetTimelineWizard();
        t.progress = [&] { return std::make_unique<ClosingProgress>(d, log); };
        t.AddFiles(pictures, nullptr, true);
        frames = t.Items().size();
        EXPECT_TRUE(d.IsModalDone());
    });
    EXPECT_EQ(log, (std::vector<std::string>{"33 open", "66 open", "100 open"}));
    EXPECT_EQ(frames, 3u);
    EXPECT_EQ(result, wk::IDCANCEL);
}

} // namespace
} // namespace qc::ui

namespace qc::ui {
namespace {

// Ten thousand dropped paths (one picture, and names that vanished before the add) make one
// frame per existing path, end to end.
TEST_F(WizardOracle, TenThousandDroppedFiles) {
    CFileWizardNew w;
    Run<CFileWizardNew>(w, [&](CFileWizardNew& d) {
        CTMFileWizard& t = *d.GetTimelineWizard();
        std::vector<int> progress;
        t.progress = [&] { return std::make_unique<Progress>(progress); };
        std::vector<std::string> dropped;
        for (int i = 0; i < 10000; ++i)
            dropped.push_back(i % 2 == 0 ? pictures[0] : Media("gone.png"));
        t.OnFilesDropped(dropped);
        ASSERT_EQ(t.Items().size(), 5000u);
        EXPECT_EQ(t.Items().back()->GetStartTime(), 4999 * 125);
        EXPECT_EQ(progress.back(), 100);
    });
}

} // namespace
} // namespace qc::ui

namespace qc::ui {
namespace {

// The templates pane in the wizard's mode shows the catalogue's transition; selected there (and
// nothing chosen in the list) it is what "Insert effect" puts on the blocks.
class PaneOracle : public TransitionOracle {
protected:
    void SetUp() override {
        TransitionOracle::SetUp();
        appSettings = std::make_unique<settings::CAppSettings>(&adapters, params);
        appSettings->SetUserTemplateFolder((qc::test::TestRoot() / "ut").string() + "/");
        settings::SetAppSettings(appSettings.get());
    }
    void TearDown() override {
        settings::SetAppSettings(nullptr);
        TransitionOracle::TearDown();
    }
    opengl::AdapterList adapters;
    settings::AppParams params;
    std::unique_ptr<settings::CAppSettings> appSettings;
};

TEST_F(PaneOracle, TheTransitionSelectedInThePaneIsInserted) {
    const std::string a = MakeTemplate("a");
    catalogue::TemplateRef root = catalogue::CEffectTemplate::Create();
    catalogue::TemplateRef folder = catalogue::CEffectTemplate::Create();
    folder->m_NodeUid = "tr";
    folder->m_Type = 0;
    catalogue::TemplateRef cross = catalogue::CEffectTemplate::Create();
    cross->m_NodeUid = "tr-cross";
    cross->m_Type = 2;
    cross->m_Transition = true;
    cross->m_Path = a;
    folder->AddChild(cross);
    root->AddChild(folder);
    appSettings->m_TemplateCatalogue = root;
    CFileWizardNew w;
    w.m_Data.files = {pictures[0], pictures[1]};
    w.templates = [&] { return std::vector<WizardTransition>{{"tr-cross", "Cross", a}}; };
    Run<CFileWizardNew>(w, [&](CFileWizardNew& d) {
        CTMFileWizard& t = *d.GetTimelineWizard();
        t.AddInitialFiles(true);
        static_cast<wk::ListBox*>(d.GetDlgItem(CFileWizard::kTemplateList))->SetCurSel(-1);
        t.GetFrameLine().m_SelectedEffects = {t.Items()[0]};
        t.RunCommand(CTMFileWizard::kInsertEffect);
        EXPECT_EQ(t.Items()[0]->GetRightMix(), 0); // nothing chosen anywhere
        CTemplatesPane* pane = d.GetTemplatesPane();
        ASSERT_NE(pane, nullptr);
        catalogue::TemplateRef shown = pane->FindTemplate("tr-cross");
        ASSERT_TRUE(shown);
        pane->SelectTemplates({shown});
        t.RunCommand(CTMFileWizard::kInsertEffect);
        EXPECT_EQ(t.Items()[0]->GetMixSettings()->RightName, "tr-cross");
        EXPECT_EQ(t.Items()[0]->GetRightMix(), 25);
        // Dragged from the pane onto the strip with no block selected: every frame without a
        // transition gets it; without a drag from the pane the strip takes nothing.
        t.GetFrameLine().ClearSelection();
        EXPECT_FALSE(t.OnDataDropped(POINT{5, 5}));
        pane->SetGalleryDrag({shown});
        EXPECT_TRUE(t.OnDataDropped(POINT{5000, 5000}));
        EXPECT_EQ(t.Items()[1]->GetMixSettings()->RightName, "tr-cross");
    });
}

} // namespace
} // namespace qc::ui

namespace qc::ui {
namespace {

// The older wizard over the application's transition projects: answered with a scene of the page,
// each frame gets a record and the next frame starts earlier by the scene's overlap; a frame that
// comes back for editing finds its record again by its "EffectUID".
TEST_F(PaneOracle, TheOlderWizardJoinsFramesByThePagesScene) {
    project::ProjectRef pool = project::CProject::CreateNew(nullptr, false);
    pool->SetFrameRate(25);
    pool->GetMetaTagsBlock().title = "Pool";
    auto* scene = dynamic_cast<project::CScene*>(pool->AddNewScene().Get());
    scene->SetTitle("Cross");
    for (int i = 0; i < 2; ++i) {
        ObjectRef o = ObjectRef::Attach(CObjectFactory::Instance().Create(31));
        o->SetStartAndDuration(i * 20, 40, false);
        scene->GetContainer()->Add(o.Get(), -1);
    }
    appSettings->m_TransitionTemplates = {pool};
    appSettings->m_TransitionTemplatesLoaded = true;
    std::unique_ptr<editor::IFileWizard> port = MakeFileWizard(true, nullptr);
    port->SetProject(source.Get());
    wk::ModalAnswers::Get().QueueModal("qc::ui::CThemedDialog<qc::ui::CFileWizardOld>", wk::IDOK,
                                       "{\"files\": [\"" + pictures[0] + "\", \"" + pictures[1] +
                                           "\"], \"transitions\": 1, \"transition\": [0, 0]}");
    ASSERT_EQ(port->DoModal(), 1);
    auto* result = dynamic_cast<project::CSceneSettings*>(port->GetResultScene());
    ASSERT_NE(result, nullptr);
    std::vector<CBaseObject*> frames = result->GetContainer()->GetLayersCollection()->GetObjects();
    ASSERT_EQ(frames.size(), 2u);
    std::sort(frames.begin(), frames.end(),
              [](CBaseObject* x, CBaseObject* y) { return x->GetStartTime() < y->GetStartTime(); });
    EXPECT_EQ(frames[1]->GetStartTime(), 125 - 20);
    EXPECT_TRUE(port->HasTransitionRecord(frames[0]));
    EXPECT_EQ(frames[0]->GetEffectUID(), "Cross");
    EXPECT_EQ(result->GetDuration(), 250 - 20);

    // Edited again: the copies find "Cross" in the page and keep the join.
    std::unique_ptr<editor::IFileWizard> again = MakeFileWizard(true, nullptr);
    again->SetProject(source.Get());
    for (CBaseObject* f : frames)
        again->GetData().edits.push_back({ObjectRef::Assign(f), {}});
    wk::ModalAnswers::Get().QueueModal("qc::ui::CThemedDialog<qc::ui::CFileWizardOld>", wk::IDOK,
                                       "{}");
    ASSERT_EQ(again->DoModal(), 1);
    auto* second = dynamic_cast<project::CSceneSettings*>(again->GetResultScene());
    std::vector<CBaseObject*> copies = second->GetContainer()->GetLayersCollection()->GetObjects();
    ASSERT_EQ(copies.size(), 2u);
    std::sort(copies.begin(), copies.end(),
              [](CBaseObject* x, CBaseObject* y) { return x->GetStartTime() < y->GetStartTime(); });
    EXPECT_EQ(copies[1]->GetStartTime(), 105);
    EXPECT_TRUE(again->HasTransitionRecord(copies[0]));
    wk::ModalAnswers::Get().Clear();
}

} // namespace
} // namespace qc::ui
