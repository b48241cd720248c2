// The text conversion settings dialog answered through queued answers: the record read back from
// its controls with each kind's rules, the caption per kind, "Move to sprite" and Cancel.
#include "ui/templatedialogs/Text2Movement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "model/objectbase/ObjectFactory.h"
#include "model/params/ParamTemplateSettings.h"
#include "model/project/Project.h"
#include "objects/richtext/RichTextTestSupport.h"
#include "objects/shapes/FreeShapeObject.h"
#include "objects/shapes/RectangleObject.h"
#include "objects/text/AdvTextObject.h"
#include "objects/text/TextRegistration.h"
#include "platform/imagekit/ImageKit.h"
#include "platform/window/core/DataExchange.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/core/WindowPlacement.h"
#include "platform/window/headless/Harness.h"
#include "settings/appsettings/TemplateAction.h"
#include "settings/catalogue/EffectTemplate.h"
#include "ui/sourceviewer/SourceViewer.h"
#include "ui/templates/TemplatesPane.h"

namespace qc::ui {
namespace {

// Keeps the caption the dialog showed when the answer came.
class CaptionText2Movement : public CText2Movement {
public:
    std::string caption;
    void OnAutomationAnswer(const std::string& json) override {
        caption = GetWindowText();
        CText2Movement::OnAutomationAnswer(json);
    }
};

struct Text2MovementDialog : ::testing::Test {
    wk::test::Harness h;
    void TearDown() override { wk::ModalAnswers::Get().Clear(); }
    // Runs a dialog of the kind over a source of 3000 ms answered with the result and values.
    CText2MovementSettings Run(int mode, const std::string& json, bool* ok = nullptr,
                               std::string* caption = nullptr,
                               const CText2MovementSettings* preset = nullptr,
                               int result = wk::IDOK) {
        // An answer goes to the dialog's own class.
        wk::ModalAnswers::Get().QueueModal(caption ? "CaptionText2Movement" : "CText2Movement",
                                           result, json);
        CaptionText2Movement captioned;
        CText2Movement plain;
        CText2Movement& d = caption ? captioned : plain;
        d.Prepare({}, mode, 75, 3000, preset);
        const bool accepted = d.Run();
        if (ok)
            *ok = accepted;
        if (caption)
            *caption = captioned.caption;
        return d.GetSettings();
    }
};

TEST_F(Text2MovementDialog, AnsweredRecordsFollowEachKindsRules) {
    struct Case {
        int mode;
        const char* json;
        int split, fadeInType, fadeOutType, firstTime, secondTime, overlap1, effectIn, forwardIn,
            effectId;
        const char* fadeInTemplate;
    };
    const Case cases[] = {
        // Free shapes by words appearing one by one reversed with an overlap and a template.
        {0,
         R"({"TextConvertSplitMode":2,"TextConvertFadeinType":1,"TextConvertFadeinSplitFw":0,
             "TextConvertFadeinSplit":1200,"TextConvertOverlapFadein":-40,
             "TextConvertFadeinEffectDur":300,"TextConvertFadeinUID":"<fade & \"in\">"})",
         2, 1, 0, 1200, 0, -40, 300, 0, -1, "<fade & \"in\">"},
        // No split: the fade lists are off, so no span and no template on parts.
        {0, R"({"TextConvertSplitMode":0,"TextConvertFadeinType":1,"TextConvertFadeinSplit":500,
                "TextConvertFadeinEffectDur":300,"TextConvertFadeinUID":"t"})",
         0, 1, 0, 0, 0, 0, 300, 1, -1, ""},
        // Curve lines: always per character, no templates, the effect length their own.
        {1, R"({"TextConvertLineType":2,"TextConvertFadeinType":2,"TextConvertFadeinSplit":800,
                "TextConvertFadeinEffectDur":250,"TextConvertFadeinUID":"t"})",
         1, 2, 0, 800, 0, 0, 250, 1, -1, ""},
        // Tracking points: a fade-in order disables the fade-out list, so no fade-out is read;
        // the light is kept.
        {2, R"({"TextConvertFadeinType":1,"TextConvertFadeoutType":2,"TextConvertFadeoutSplit":900,
                "TextConvertFadeinSplit":700,"TextConvertEffectID":1701})",
         1, 1, 0, 700, 0, 0, 0, 1, 1701, ""},
        // Text blocks: the split list starts at characters.
        {3, R"({"TextConvertSplitMode":3,"TextConvertFadeoutType":1,"TextConvertFadeoutSplit":600,
                "TextConvertOverlapFadein":100})",
         3, 0, 1, 0, 600, 0, 0, 1, -1, ""},
    };
    for (const Case& c : cases) {
        bool ok = false;
        const CText2MovementSettings s = Run(c.mode, c.json, &ok);
        EXPECT_TRUE(ok) << c.mode;
        EXPECT_EQ(s.Mode, c.mode);
        EXPECT_EQ(s.TextBlocks, c.split) << c.mode;
        EXPECT_EQ(s.OwnFirstTime, c.fadeInType) << c.mode;
        EXPECT_EQ(s.OwnSecondTime, c.fadeOutType) << c.mode;
        EXPECT_EQ(s.FirstTime, c.firstTime) << c.mode;
        EXPECT_EQ(s.SecondTime, c.secondTime) << c.mode;
        EXPECT_EQ(s.StartOffset1, c.overlap1) << c.mode << " (an overlap needs an order)";
        EXPECT_EQ(s.FadeInDuration, c.effectIn) << c.mode;
        EXPECT_EQ(s.Value1, c.forwardIn) << c.mode;
        EXPECT_EQ(s.Value3, c.effectId) << c.mode;
        EXPECT_EQ(s.FadeInTemplate, c.fadeInTemplate) << c.mode;
        EXPECT_EQ(s.AddSprite, 0);
    }
}

TEST_F(Text2MovementDialog, CaptionSpriteAndCancel) {
    const char* const kinds[] = {"Free shape", "CurveLine", "TrackingPoint", "Text"};
    for (int mode = 0; mode < 4; ++mode) {
        std::string caption;
        Run(mode, "{}", nullptr, &caption);
        EXPECT_EQ(caption, std::string("Text conversion settings: ") + kinds[mode] + " mode");
    }
    // "Move to sprite" accepts with the sprite switch; the hide switch comes from its check box.
    bool ok = false;
    CText2MovementSettings s = Run(0, R"({"MoveToSprite":1,"TextConvertHideText":1})", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(s.AddSprite, 1);
    EXPECT_EQ(s.Switch1, 1);
    // A preset record shows in the controls and comes back unchanged by an empty answer; "None"
    // as the fade-in leaves no fade-in span.
    CText2MovementSettings preset;
    preset.TextBlocks = 1;
    preset.OwnSecondTime = 1;
    preset.SecondTime = 1500;
    preset.StartOffset2 = 60;
    s = Run(0, "{}", &ok, nullptr, &preset);
    EXPECT_EQ(s.TextBlocks, 1);
    EXPECT_EQ(s.OwnFirstTime, 0);
    EXPECT_EQ(s.FirstTime, 0);
    EXPECT_EQ(s.OwnSecondTime, 1);
    EXPECT_EQ(s.SecondTime, 1500);
    EXPECT_EQ(s.StartOffset2, 60);
    // Cancel.
    s = Run(0, R"({"TextConvertSplitMode":2})", &ok, nullptr, &preset, wk::IDCANCEL);
    EXPECT_FALSE(ok);
}

TEST_F(Text2MovementDialog, DefaultSpanIsAThirdOfTheSourceAtMostTheSetting) {
    CText2Movement d;
    d.Prepare({}, 0, 75, 3000, nullptr);
    EXPECT_EQ(d.GetDefaultFirstTime(), 1000);
    d.Prepare({}, 0, 10, 400, nullptr);
    EXPECT_EQ(d.GetDefaultFirstTime(), 133);
    d.Prepare({}, 0, 0, -1, nullptr);
    EXPECT_EQ(d.GetDefaultSecondTime(), 1);
}

// The templates the probe's downloads bring (by node name), and the ones asked for.
std::vector<std::string> g_Fetchable, g_Fetched;

// Runs a probe over the open window once the answer's values are in its page, and counts what
// the page asked of its host.
class ProbeText2Movement : public CText2Movement {
public:
    std::vector<std::string> FetchTemplates(const std::vector<std::string>& nodes,
                                            const std::vector<std::string>&) override {
        std::vector<std::string> arrived;
        for (const std::string& n : nodes) {
            g_Fetched.push_back(n);
            if (std::find(g_Fetchable.begin(), g_Fetchable.end(), n) != g_Fetchable.end())
                arrived.push_back(n);
        }
        return arrived;
    }
    std::function<void(ProbeText2Movement&)> probe;
    int outdated = 0;
    std::vector<CText2MovementSettings> previews;
    void OnAutomationAnswer(const std::string& json) override {
        CText2Movement::OnAutomationAnswer(json);
        if (probe)
            probe(*this);
    }
    void PreviewOutdated() override {
        ++outdated;
        CText2Movement::PreviewOutdated();
    }
    void PreviewFromPage(const CText2MovementSettings& s) override {
        previews.push_back(s);
        CText2Movement::PreviewFromPage(s);
    }
    bool On(UINT id) { return GetPage().GetDlgItem(id)->IsWindowEnabled() != FALSE; }
    int Count(UINT id) {
        return int(wk::SendMessage(GetPage().GetDlgItemHwnd(id), wk::CB_GETCOUNT, 0, 0));
    }
    int Index(UINT id) {
        return int(wk::SendMessage(GetPage().GetDlgItemHwnd(id), wk::CB_GETCURSEL, 0, 0));
    }
};

// A scene of its own holding one text "lol" of 75 frames.
struct TextScene {
    project::ProjectRef project;
    project::SceneRef scene;
    CObjectsContainer* c = nullptr;
    CAdvTextObject* text = nullptr;
    TextScene() {
        CObjectFactory& factory = CObjectFactory::Instance();
        RegisterShapeObjectClasses(factory);
        RegisterTextObjectClasses(factory);
        project = project::CProject::CreateNew(nullptr, false);
        project->SetFrameRate(25);
        scene = project::CScene::CreateEmpty(project.Get(), 0);
        c = dynamic_cast<project::CScene*>(scene.Get())->GetContainer();
        text = static_cast<CAdvTextObject*>(CreateObjectByClassID(kClassRichText));
        text->SetRect(100, 50, 500, 130);
        text->SetStartAndDuration(10, 75);
        c->Add(text);
        text->Release();
        richtext::test::SetUpText(*text, u"lol", richtext::test::Mono40(),
                                  richtext::typeParagraph{}, 400, 80);
    }
};

void Probe(int mode, std::int64_t ms, const std::string& json,
           const std::function<void(ProbeText2Movement&)>& probe,
           const CText2MovementSettings* start = nullptr,
           std::vector<TextConvertPreset> presets = {},
           const std::vector<CBaseObject*>& sources = {},
           std::vector<CText2MovementParams::EffectTemplate> templates = {},
           std::vector<std::string>* messages = nullptr) {
    wk::ModalAnswers::Get().QueueModal("ProbeText2Movement", wk::IDCANCEL, json);
    ProbeText2Movement d;
    d.probe = probe;
    d.Prepare(sources, mode, 25, ms, start);
    d.GetPage().SetPresets(std::move(presets));
    if (!templates.empty())
        d.SetEffectTemplates(std::move(templates));
    d.GetPage().m_ShowMessage = [messages](const std::string& key) {
        if (messages)
            messages->push_back(key);
    };
    d.Run();
}

TEST_F(Text2MovementDialog, EnableRulesOfEachKind) {
    // Text blocks: no "None" in the split list, a saved split by characters shows it, OK stays.
    CText2MovementSettings chars;
    chars.TextBlocks = 1;
    Probe(
        3, 3000, "{}",
        [](ProbeText2Movement& d) {
            EXPECT_EQ(d.Count(2250), 3);
            EXPECT_EQ(d.Index(2250), 0);
            EXPECT_TRUE(d.On(2453));
            EXPECT_EQ(d.GetPage().ReadControls().TextBlocks, 1);
        },
        &chars);
    // Tracking points: the two fade lists exclude each other; a light disables hide and sprite;
    // a preview never hides the text.
    Probe(2, 3000, R"({"TextConvertFadeinType":1,"TextConvertHideText":1})",
          [](ProbeText2Movement& d) {
              EXPECT_TRUE(d.On(2253));
              EXPECT_FALSE(d.On(2254));
              EXPECT_TRUE(d.On(2020));
              d.GetPage().OnPreview();
              ASSERT_EQ(d.previews.size(), 1u);
              EXPECT_EQ(d.previews[0].Switch1, 0);
          });
    Probe(2, 3000, R"({"TextConvertFadeoutType":2,"TextConvertEffectID":1700})",
          [](ProbeText2Movement& d) {
              EXPECT_FALSE(d.On(2253));
              EXPECT_TRUE(d.On(2254));
              EXPECT_FALSE(d.On(2020));
              EXPECT_FALSE(d.On(3));
              EXPECT_EQ(d.GetPage().ReadControls().Switch1, 0);
          });
    // Free shapes: "All at once" keeps the span and overlap off; no split keeps the fades off.
    Probe(0, 3000, R"({"TextConvertSplitMode":1,"TextConvertFadeinSplit":500})",
          [](ProbeText2Movement& d) {
              EXPECT_EQ(d.Index(2253), 1);
              EXPECT_TRUE(d.On(2253));
              EXPECT_FALSE(d.On(2247));
              EXPECT_FALSE(d.On(2246));
              EXPECT_FALSE(d.On(2262)) << "no fade-in effect list";
          });
    Probe(0, 3000, R"({"TextConvertSplitMode":0})", [](ProbeText2Movement& d) {
        EXPECT_FALSE(d.On(2253));
        EXPECT_FALSE(d.On(2254));
        EXPECT_TRUE(d.On(2453));
    });
}

TEST_F(Text2MovementDialog, LeavingAnEditPreviewsWithAutoPreview) {
    Probe(0, 3000, "{}", [](ProbeText2Movement& d) {
        d.GetPage().SendMessage(wk::WM_COMMAND, WPARAM(2247 | (wk::EN_KILLFOCUS << 16)), 0);
        EXPECT_EQ(d.previews.size(), 1u);
    });
}

TEST_F(Text2MovementDialog, ShortSourceBoundsTheDurations) {
    Probe(0, 300, "{}", [](ProbeText2Movement& d) {
        for (UINT id : {2247u, 2258u, 2248u, 2259u})
            EXPECT_EQ(d.GetPage().GetDlgItemInt(id), 100) << id;
    });
}

TEST_F(Text2MovementDialog, OutdatedPreviewAnnouncedOncePerNewValues) {
    QC_REQUIRE_LIBERATION();
    TextScene source;
    CText2MovementSettings manual;
    manual.Switch2 = 0;
    manual.TextBlocks = 1;
    Probe(0, 3000, "{}",
          [](ProbeText2Movement& d) {
              const int atOpen = d.outdated;
              EXPECT_EQ(atOpen, 1) << "shown at opening";
              d.GetPage().OnPreview(); // the picture replaces the message
              CText2MovementSettings s = d.GetPage().ReadControls();
              s.TextBlocks = 2;
              d.GetPage().WriteControls(s);
              d.GetPage().Compare();
              d.GetPage().Compare();
              EXPECT_EQ(d.outdated, atOpen + 1);
              d.GetPage().OnPreview();
              d.GetPage().Compare();
              EXPECT_EQ(d.outdated, atOpen + 1) << "same values: nothing new";
              s.TextBlocks = 1;
              d.GetPage().WriteControls(s);
              d.GetPage().Compare();
              EXPECT_EQ(d.outdated, atOpen + 2) << "changed back: differs from the last announced";
          },
          &manual, {}, {source.text});
}

// The effect templates offered: "glow" in and out, "rise" fade-in only, "drop" a fade-out
// template (no "fin"), "gone" named by uid without its file, "later" by node name without it.
std::vector<CText2MovementParams::EffectTemplate> Effects() {
    std::vector<CText2MovementParams::EffectTemplate> t(5);
    t[0] = {"Fx::glow", "glow"};
    t[1] = {"Fx::rise", "rise"};
    t[1].OutList = false;
    t[2] = {"Fx::drop", "drop", false};
    t[2].InList = false;
    t[3] = {"Fx::gone", "gone"};
    t[3].Present = false;
    t[4] = {"Fx::later", "later"};
    t[4].Present = false;
    t[4].ByNode = true;
    return t;
}

TEST_F(Text2MovementDialog, PresetsKeepThePagesSwitchesAndCheckTheirTemplates) {
    const struct {
        const char* fadeIn;
        std::vector<std::string> messages;
        bool applied;
        const char* kept;
        std::vector<std::string> fetchable, fetched;
    } cases[] = {
        {"", {}, true, "", {}, {}},
        {"glow", {}, true, "glow", {}, {}},
        {"unknown/../x", {"Errors.ErrorFindFadein"}, false, "", {}, {}},
        // Known by uid only, its file missing: refused, nothing fetched.
        {"gone", {"Errors.ErrorFindFadein"}, false, "", {"gone"}, {}},
        // Known by node name: fetched first, then applied with it.
        {"later", {}, true, "later", {"later"}, {"later"}},
        // The download fails: applied without it.
        {"later", {"Errors.ErrorWhenDownload"}, true, "", {}, {"later"}},
    };
    for (const auto& c : cases) {
        g_Fetchable = c.fetchable;
        g_Fetched.clear();
        TextConvertPreset p;
        p.Name = "Letters";
        p.Settings.TextBlocks = 1;
        p.Settings.OwnFirstTime = 1;
        p.Settings.FirstTime = 400;
        p.Settings.FadeInDuration = 200;
        p.Settings.Switch1 = 1;
        p.Settings.Switch2 = 0;
        p.Settings.FadeInTemplate = c.fadeIn;
        CText2MovementSettings start;
        start.Switch1 = 0;
        start.Switch2 = 1;
        std::vector<std::string> messages;
        Probe(
            0, 3000, R"({"preset":1})",
            [&](ProbeText2Movement& d) {
                const CText2MovementSettings s = d.GetPage().ReadControls();
                EXPECT_EQ(s.OwnFirstTime, c.applied ? 1 : 0) << c.fadeIn;
                EXPECT_EQ(s.FirstTime, c.applied ? 400 : 0) << c.fadeIn;
                EXPECT_EQ(s.Switch1, 0) << "hide text is the user's";
                EXPECT_EQ(s.Switch2, 1) << "auto preview is the user's";
                EXPECT_EQ(s.FadeInTemplate, c.kept) << c.fadeIn;
                EXPECT_TRUE(d.On(2260));
            },
            &start, {p}, {}, Effects(), &messages);
        EXPECT_EQ(messages, c.messages) << c.fadeIn;
        EXPECT_EQ(g_Fetched, c.fetched) << c.fadeIn;
    }
    // No presets: the list is disabled.
    Probe(0, 3000, "{}", [](ProbeText2Movement& d) { EXPECT_FALSE(d.On(2260)); });
    EXPECT_TRUE(CText2Movement::LoadPresets("/nonexistent/text_presets.vproj", 0).empty());
}

TEST_F(Text2MovementDialog, EffectListsAndCopyButtons) {
    Probe(
        0, 3000, R"({"TextConvertSplitMode":1,"TextConvertFadeinType":1,
                       "TextConvertFadeoutType":1,"TextConvertFadeinEffectDur":300,
                       "TextConvertFadeoutEffectDur":300,"TextConvertFadeoutUID":"drop",
                       "TextConvertFadeinUID":"glow"})",
        [](ProbeText2Movement& d) {
            EXPECT_EQ(d.Count(2256), 5) << "None glow rise gone later";
            EXPECT_EQ(d.Count(2257), 5) << "None glow drop gone later";
            EXPECT_FALSE(d.On(2261)) << "a fade-out template without fade-in cannot be copied";
            EXPECT_TRUE(d.On(2262));
            d.GetPage().SendMessage(wk::WM_COMMAND, 2262);
            const CText2MovementSettings s = d.GetPage().ReadControls();
            EXPECT_EQ(s.FadeOutTemplate, "glow");
            EXPECT_TRUE(d.On(2261));
            EXPECT_EQ(d.GetPage().GetDlgItemText(2617), "Fx::glow");
        },
        nullptr, {}, {}, Effects());
    // A template not yet listed is appended on its side.
    Probe(
        0, 3000, R"({"TextConvertSplitMode":1,"TextConvertFadeinType":1,
                       "TextConvertFadeinEffectDur":300,"TextConvertFadeinUID":"drop"})",
        [](ProbeText2Movement& d) {
            EXPECT_EQ(d.Count(2256), 6);
            EXPECT_EQ(d.GetPage().ReadControls().FadeInTemplate, "drop");
        },
        nullptr, {}, {}, Effects());
}

// The drop boxes show the chosen templates' thumbnails: the cached picture of the uid, the
// built-in picture for a missing, folder or non-picture file; none without a template; dimmed
// while the side's list is off.
TEST_F(Text2MovementDialog, DropBoxesShowTheChosenTemplatesThumbnails) {
    namespace fs = std::filesystem;
    const fs::path data =
        fs::temp_directory_path() / ("qc_t2m_thumbs_" + std::to_string(::getpid()));
    catalogue::CatalogueEnvironment& env = catalogue::Environment();
    const std::string savedData = env.userDataFolder;
    env.userDataFolder = data.string() + "/";
    const gfx::Image builtIn = LoadTemplateThumbnail("");
    ASSERT_FALSE(builtIn.IsNull());
    struct Case {
        const char* name;
        int file; // 0 red PNG, 1 none, 2 folder, 3 text
        bool builtIn;
    } cases[] = {{"red picture", 0, false},
                 {"no file", 1, true},
                 {"a folder", 2, true},
                 {"not a picture", 3, true}};
    for (const Case& c : cases) {
        fs::remove_all(data);
        const fs::path thumb = catalogue::GetThumbnailCachePath("glow");
        fs::create_directories(thumb.parent_path());
        if (c.file == 0) {
            std::vector<std::uint8_t> px(8 * 6 * 4), png;
            for (std::size_t i = 0; i < px.size(); i += 4)
                px[i] = 0, px[i + 1] = 0, px[i + 2] = 0xFF, px[i + 3] = 0xFF;
            ASSERT_TRUE(imgkit::EncodePng(px.data(), 8, 6, 32, png));
            std::ofstream(thumb, std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        } else if (c.file == 2) {
            fs::create_directories(thumb);
        } else if (c.file == 3) {
            std::ofstream(thumb) << "not a picture";
        }
        Probe(
            0, 3000, R"({"TextConvertSplitMode":1,"TextConvertFadeinType":1,
                           "TextConvertFadeinEffectDur":300,"TextConvertFadeinUID":"glow"})",
            [&](ProbeText2Movement& d) {
                CTemplateThumbnailBox* in = d.GetPage().GetThumbnailBox(2256);
                CTemplateThumbnailBox* out = d.GetPage().GetThumbnailBox(2257);
                ASSERT_NE(in, nullptr) << c.name;
                ASSERT_NE(out, nullptr);
                EXPECT_TRUE(in->IsWindowVisible()) << c.name;
                EXPECT_FALSE(d.GetPage().GetDlgItem(2617)->IsWindowVisible()) << c.name;
                EXPECT_FALSE(out->HasPicture()) << "no fade-out template";
                EXPECT_TRUE(d.GetPage().GetDlgItem(2618)->IsWindowVisible());
                const gfx::Image& picture = in->GetPicture();
                ASSERT_FALSE(picture.IsNull()) << c.name;
                if (c.builtIn) {
                    EXPECT_EQ(picture.Width(), builtIn.Width()) << c.name;
                } else {
                    EXPECT_EQ(picture.Width(), 8);
                    const gfx::Image shot = h.Render(in->m_hWnd);
                    EXPECT_EQ(shot.GetPixel(shot.Width() / 2, shot.Height() / 2) & 0xFFFFFF,
                              0xFF0000u)
                        << "stretched over the box";
                    // Split "None" switches the lists off: the thumbnail dims.
                    wk::SendMessage(d.GetPage().GetDlgItemHwnd(2250), wk::CB_SETCURSEL, 0, 0);
                    d.GetPage().UpdateEnabling();
                    const gfx::Image dim = h.Render(in->m_hWnd);
                    const std::uint32_t p = dim.GetPixel(dim.Width() / 2, dim.Height() / 2);
                    EXPECT_LT((p >> 16) & 0xFF, 0xFFu) << "blended with the background";
                    EXPECT_GT(p & 0xFF, 0u);
                }
            },
            nullptr, {}, {}, Effects());
        if (c.file != 0)
            continue;
        // A template identified by its node name: its thumbnail is cached under its uid.
        std::vector<CText2MovementParams::EffectTemplate> byNode = Effects();
        byNode[0].Uid = "G";
        byNode[0].ByNode = true;
        byNode[0].SourceUid = "glow";
        Probe(
            0, 3000, R"({"TextConvertSplitMode":1,"TextConvertFadeinType":1,
                           "TextConvertFadeinEffectDur":300,"TextConvertFadeinUID":"G"})",
            [&](ProbeText2Movement& d) {
                EXPECT_EQ(d.GetPage().GetThumbnailBox(2256)->GetPicture().Width(), 8)
                    << "the picture cached under the uid";
            },
            nullptr, {}, {}, byNode);
    }
    fs::remove_all(data);
    env.userDataFolder = savedData;
}

TEST_F(Text2MovementDialog, DroppedTemplatesFitTheirBoxes) {
    const auto centre = [](ProbeText2Movement& d, UINT box) {
        RECT r{};
        d.GetPage().GetDlgItem(box)->GetWindowRect(&r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    catalogue::TemplateRef rise = catalogue::CEffectTemplate::Create();
    rise->m_NodeUid = "rise-node";
    rise->m_SourceUid = "rise";
    rise->m_Names = {{0, "Rise"}};
    rise->m_Type = 2;
    rise->m_FadeIn = 1;
    rise->m_FadeOut = 0;
    // Free shapes, no split: a drop turns on characters and the side's first fade.
    Probe(0, 3000, R"({"TextConvertSplitMode":0})", [&](ProbeText2Movement& d) {
        EXPECT_EQ(d.GetPage().DropTemplate(rise, centre(d, 2616), false), wk::DROPEFFECT_NONE)
            << "a fade-in-only template does not fit the fade-out box";
        EXPECT_EQ(d.GetPage().DropTemplate(rise, centre(d, 2615), false), wk::DROPEFFECT_COPY);
        EXPECT_EQ(d.GetPage().DropTemplate(rise, POINT{-5, -5}, true), wk::DROPEFFECT_NONE);
        const int listed = d.Count(2256);
        EXPECT_EQ(d.GetPage().DropTemplate(rise, centre(d, 2615), true), wk::DROPEFFECT_COPY);
        EXPECT_EQ(d.Count(2256), listed + 1) << "appended";
        EXPECT_EQ(d.Index(2250), 1) << "Characters";
        EXPECT_EQ(d.Index(2253), 1) << "the first fade";
        const CText2MovementSettings s = d.GetPage().ReadControls();
        EXPECT_EQ(s.TextBlocks, 1);
        EXPECT_EQ(s.FadeInTemplate, "rise") << "a uid for a template of path type 0";
        EXPECT_EQ(d.GetPage().GetDlgItemText(2617), "Rise");
    });
    // Text blocks: a split already on stays.
    Probe(3, 3000, R"({"TextConvertSplitMode":2})", [&](ProbeText2Movement& d) {
        d.GetPage().DropTemplate(rise, centre(d, 2615), true);
        EXPECT_EQ(d.GetPage().ReadControls().TextBlocks, 2);
    });
    // Tracking points take no drops.
    Probe(2, 3000, "{}", [&](ProbeText2Movement& d) {
        EXPECT_EQ(d.GetPage().DropTemplate(rise, POINT{100, 100}, true), wk::DROPEFFECT_NONE);
    });
}

// A presets project: scenes for free shapes and text blocks, one for curve lines, one whose first
// object is not a text and an empty one; each kind lists only its own, under its translated title.
TEST_F(Text2MovementDialog, PresetsReadFromTheirProject) {
    CObjectFactory& factory = CObjectFactory::Instance();
    RegisterShapeObjectClasses(factory);
    RegisterTextObjectClasses(factory);
    project::InstallSceneFactory();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("text_presets_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    project::ProjectRef p = project::CProject::CreateNew(nullptr, false);
    const auto scene = [&](const char* title, const char* translation, const char* group,
                           int classId, std::vector<int> kinds) {
        auto* s = dynamic_cast<project::CScene*>(p->AddNewScene().Get());
        ASSERT_NE(s, nullptr);
        s->SetTitle(title);
        s->SetTitleTranslation(translation);
        s->SetTemplateGroup(group);
        if (classId < 0)
            return;
        CBaseObject* o = CreateObjectByClassID(classId);
        o->SetRect(0, 0, 200, 50);
        o->SetStartAndDuration(0, 50);
        if (auto* text = dynamic_cast<CAdvTextObject*>(o))
            for (int kind : kinds) {
                CText2MovementSettings r;
                r.Mode = std::uint8_t(kind);
                r.TextBlocks = 2;
                r.OwnFirstTime = 1;
                r.FirstTime = 700 + kind;
                text->ConvertSettings(kind) = ToStoredTextRecord(r);
            }
        s->GetContainer()->Add(o);
        o->Release();
    };
    scene("Words", "", "03", kClassRichText, {0, 3});
    scene("Lines", "Curves", "1", kClassRichText, {1});
    scene("Boxes", "", "0", kClassFreeShape, {});
    scene("Empty", "", "0", -1, {});
    scene("Wrong kind", "", "0", kClassRichText, {3});
    project::ProjectSaveContext c;
    c.withProjectData = true;
    const std::string path = (folder / "text_presets.vproj").string();
    ASSERT_TRUE(p->SaveProject(path, c));
    const auto names = [&](int kind) {
        std::string out;
        for (const TextConvertPreset& preset : CText2Movement::LoadPresets(path, kind))
            out += preset.Name + ":" + std::to_string(preset.Settings.FirstTime) + " ";
        return out;
    };
    EXPECT_EQ(names(0), "Words:700 ");
    EXPECT_EQ(names(1), "Curves:701 ");
    EXPECT_EQ(names(3), "Words:703 ");
    EXPECT_EQ(names(2), "");
    std::ofstream(folder / "junk.vproj") << "not a project";
    EXPECT_TRUE(CText2Movement::LoadPresets((folder / "junk.vproj").string(), 0).empty());
    std::filesystem::remove_all(folder);
}

TEST(TextConversionTemplates, CollectedFromTheCatalogue) {
    using catalogue::CEffectTemplate;
    const auto node = [](const std::string& uid, int type, int fin, int fout, bool transition) {
        catalogue::TemplateRef n = CEffectTemplate::Create();
        n->m_NodeUid = uid;
        n->m_SourceUid = "u-" + uid;
        n->m_PathType = 1;
        n->m_Names = {{0, uid}};
        n->m_Type = type;
        n->m_FadeIn = std::uint16_t(fin);
        n->m_FadeOut = std::uint16_t(fout);
        n->m_Transition = transition;
        n->m_State = 1;
        return n;
    };
    catalogue::TemplateRef root = CEffectTemplate::Create();
    catalogue::TemplateRef group = node("Fx", 0, 0, 0, false);
    group->AddChild(node("both", 2, 1, 1, false));
    group->AddChild(node("inonly", 2, 1, 0, false));
    group->AddChild(node("outonly", 2, 0, 1, false));
    group->AddChild(node("cross", 3, 0, 0, true));
    catalogue::TemplateRef off = node("off", 2, 1, 1, false);
    off->m_TextOff = true;
    group->AddChild(off);
    catalogue::TemplateRef absent = node("absent", 2, 1, 1, false);
    absent->m_State = 0;
    group->AddChild(absent);
    root->AddChild(group);
    std::string lists;
    for (const auto& t : CText2MovementParams::CollectEffectTemplates(*root))
        lists += t.Name + (t.InList ? "+in" : "") + (t.OutList ? "+out" : "") + " ";
    EXPECT_EQ(lists, "Fx::both+in+out Fx::inonly+in Fx::outonly+out Fx::cross+in+out ");
}

TEST_F(Text2MovementDialog, StoredPlacementOffEveryScreenIsBroughtBack) {
    h.SetWorkArea(RECT{0, 0, 1920, 1040});
    wk::WindowPlacement far;
    far.normal = RECT{5000, 4000, 5600, 4400};
    ASSERT_TRUE(wk::SaveWindowPlacement(CText2Movement::PlacementKey(2), far));
    RECT shown{};
    Probe(2, 3000, "{}", [&](ProbeText2Movement& d) { d.GetWindowRect(&shown); });
    EXPECT_GE(shown.left, 0);
    EXPECT_GE(shown.top, 0);
    EXPECT_LE(shown.right, 1920);
    EXPECT_LE(shown.bottom, 1040);
}

TEST_F(Text2MovementDialog, PlacementKeptPerKind) {
    Probe(1, 3000, "{}", [](ProbeText2Movement&) {});
    wk::WindowPlacement stored;
    EXPECT_TRUE(wk::LoadWindowPlacement(CText2Movement::PlacementKey(1), stored));
    EXPECT_NE(CText2Movement::PlacementKey(1), CText2Movement::PlacementKey(2));
    EXPECT_EQ(CText2Movement::PlacementKey(1).rfind("CText2MovementDlg_1", 0), 0u);
}

// A preview converts copies in a scene of its own: the user's scene keeps its objects and its
// undo steps, and the preview scene holds the parts.
TEST_F(Text2MovementDialog, PreviewWorksOnCopiesInItsOwnScene) {
    QC_REQUIRE_LIBERATION();
    TextScene source;
    CObjectsContainer* c = source.c;
    CAdvTextObject* text = source.text;
    const int size = c->GetSize();
    const std::size_t undo = c->GetUndoStack().size();
    wk::ModalAnswers::Get().QueueModal("ProbeText2Movement", wk::IDCANCEL,
                                       R"({"TextConvertSplitMode":1})");
    ProbeText2Movement d;
    int parts = 0;
    d.probe = [&](ProbeText2Movement& w) {
        w.GetPage().OnPreview();
        auto* preview = dynamic_cast<project::CScene*>(w.GetPreviewScene().Get());
        ASSERT_NE(preview, nullptr);
        for (int i = 0; i < preview->GetContainer()->GetSize(); ++i)
            if (auto* o = preview->GetContainer()->GetObjectAt(i);
                o && o->IsClassId(kClassFreeShape))
                ++parts;
        EXPECT_FALSE(w.IsPreviewMessageShown());
        // The fresh preview plays from its first frame where a play graph builds (the x11
        // scenario watches its cursor move).
        CSourcePane& pane = w.GetPreviewPane()->GetSourcePage();
        EXPECT_FALSE(pane.IsOpened());
        if (pane.GetPlayer() && pane.GetPlayer()->HasSource()) {
            EXPECT_TRUE(pane.IsPlaying());
        }
    };
    d.Prepare({text}, 0, 75, 3000, nullptr);
    d.Run();
    EXPECT_EQ(parts, 3) << "one free shape per letter in the preview";
    EXPECT_EQ(c->GetSize(), size);
    EXPECT_EQ(c->GetUndoStack().size(), undo);
    EXPECT_NE(text->IsVisible(), 0);
}

} // namespace
} // namespace qc::ui

namespace qc::ui {
namespace {

// The panes: the first opening centres the window with its floating preview; the layout is kept
// per kind; curve lines take no templates pane even from a saved layout; closing the panes
// shrinks the window to its page without a sizing border; a layout that does not read is ignored.
TEST_F(Text2MovementDialog, PanesFollowTheKindAndTheSavedLayout) {
    h.SetWorkArea(RECT{0, 0, 1920, 1040});
    RECT window{}, floating{};
    wk::DockingState templatesState = wk::DockingState::Closed;
    Probe(0, 3000, "{}", [&](ProbeText2Movement& d) {
        wk::DockingPaneManager& m = d.GetPaneManager();
        ASSERT_NE(m.FindPane(CText2Movement::kTemplatesPaneId), nullptr);
        ASSERT_NE(m.FindPane(CText2Movement::kPreviewPaneId), nullptr);
        templatesState = m.FindPane(CText2Movement::kTemplatesPaneId)->GetState();
        EXPECT_EQ(m.FindPane(CText2Movement::kPreviewPaneId)->GetState(),
                  wk::DockingState::Floating);
        d.GetWindowRect(&window);
        floating = m.GetFloatingFrame(m.FindPane(CText2Movement::kPreviewPaneId));
        EXPECT_TRUE(d.GetStyle() & wk::WS_THICKFRAME);
        // The templates pane may not be closed.
        EXPECT_FALSE(m.ClosePane(m.FindPane(CText2Movement::kTemplatesPaneId)));
    });
    EXPECT_EQ(templatesState, wk::DockingState::Docked);
    EXPECT_EQ(floating.left, window.right) << "the preview floats beside the window";
    EXPECT_EQ(floating.bottom - floating.top, window.bottom - window.top);
    EXPECT_NEAR((window.left + floating.right) / 2, 960, 2) << "centred together";
    wk::App* app = wk::App::Get();
    const std::string saved = app->GetProfileString(CText2Movement::LayoutKey(0), "Layout");
    ASSERT_NE(saved.find("110"), std::string::npos) << saved;
    EXPECT_TRUE(app->GetProfileString(CText2Movement::LayoutKey(1), "Layout").empty());

    // Curve lines given a layout that holds the templates pane: only the preview.
    app->WriteProfileString(CText2Movement::LayoutKey(1), "Layout", saved);
    Probe(1, 3000, "{}", [&](ProbeText2Movement& d) {
        wk::DockingPaneManager& m = d.GetPaneManager();
        EXPECT_EQ(m.FindPane(CText2Movement::kTemplatesPaneId), nullptr);
        ASSERT_NE(m.FindPane(CText2Movement::kPreviewPaneId), nullptr);
        EXPECT_EQ(m.FindPane(CText2Movement::kPreviewPaneId)->GetState(),
                  wk::DockingState::Floating)
            << "restored from the layout";
        // Closing the last pane: the page alone, without a sizing border.
        EXPECT_TRUE(m.ClosePane(m.FindPane(CText2Movement::kPreviewPaneId)));
        RECT r{};
        d.GetWindowRect(&r);
        EXPECT_EQ(r.right - r.left, d.GetBaseSize().cx);
        EXPECT_EQ(r.bottom - r.top, d.GetBaseSize().cy);
        EXPECT_FALSE(d.GetStyle() & wk::WS_THICKFRAME);
        // Shown again and docked: the border comes back and the window grows for it.
        m.ShowPane(m.FindPane(CText2Movement::kPreviewPaneId), false);
        m.DockPane(m.FindPane(CText2Movement::kPreviewPaneId), wk::DockSide::Right);
        d.GetWindowRect(&r);
        EXPECT_TRUE(d.GetStyle() & wk::WS_THICKFRAME);
        EXPECT_GT(r.right - r.left, d.GetBaseSize().cx);
        EXPECT_LE(r.right - r.left, 1920 * 9 / 10);
    });
    // Layouts that do not read, or name panes the window does not have.
    for (const char* bad : {"<not xml", "<Layout><Pane id=\"999\"/></Layout>"}) {
        app->WriteProfileString(CText2Movement::LayoutKey(3), "Layout", bad);
        Probe(3, 3000, "{}", [&](ProbeText2Movement& d) {
            EXPECT_NE(d.GetPaneManager().FindPane(CText2Movement::kTemplatesPaneId), nullptr);
            EXPECT_NE(d.GetPaneManager().FindPane(CText2Movement::kPreviewPaneId), nullptr);
            EXPECT_EQ(d.GetPaneManager().FindPane(999), nullptr);
        });
    }
}

} // namespace
} // namespace qc::ui

namespace qc::ui {
namespace {

// A drag from the window's templates pane marks the boxes the template does not fit; its end
// clears them; other senders are not heard.
// Once up, and again when the window is active after its floating preview took the keyboard and
// let it go nowhere, Escape cancels the window of every kind; the control that had the keyboard
// gets it back.
TEST_F(Text2MovementDialog, EscapeCancelsAfterThePreviewHadTheKeyboard) {
    h.SetWorkArea(RECT{0, 0, 1920, 1040});
    for (int mode = 0; mode < 4; ++mode) {
        bool cancelled = false, heldAtFirst = false;
        wk::HWND chosen = 0, back = 0;
        h.OnModal<CText2Movement>([&](CText2Movement& d) {
            const wk::HWND focus = wk::GetFocus();
            heldAtFirst = focus && d.IsChild(wk::Wnd::FromHandle(focus));
            // The last enabled combo box on the page (after the one given at first).
            for (UINT id : {2260u, 2250u, 2249u, 2252u, 2253u, 2254u})
                if (wk::Wnd* c = d.GetPage().GetDlgItem(id);
                    c && c->IsWindowVisible() && c->IsWindowEnabled())
                    chosen = c->m_hWnd;
            wk::SetFocus(chosen);
            d.SendMessage(wk::WM_ACTIVATE, 0, 0);
            wk::App::Get()->SetFocus(0);
            d.SendMessage(wk::WM_ACTIVATE, 1, 0);
            back = wk::GetFocus();
            h.Key(wk::VK_ESCAPE);
            cancelled = d.IsModalDone();
        });
        CText2Movement d;
        d.Prepare({}, mode, 75, 3000, nullptr);
        EXPECT_FALSE(d.Run()) << mode;
        EXPECT_TRUE(heldAtFirst) << mode;
        EXPECT_NE(chosen, wk::HWND(0)) << mode;
        EXPECT_EQ(back, chosen) << mode;
        EXPECT_TRUE(cancelled) << mode;
    }
}

TEST_F(Text2MovementDialog, DraggedTemplatesMarkTheBoxesTheyDoNotFit) {
    const auto make = [](int type, bool transition, int fin, int fout) {
        catalogue::TemplateRef t = catalogue::CEffectTemplate::Create();
        t->m_Type = type;
        t->m_Transition = transition;
        t->m_FadeIn = std::uint16_t(fin);
        t->m_FadeOut = std::uint16_t(fout);
        return t;
    };
    struct Case {
        const char* name;
        catalogue::TemplateRef t;
        bool in, out;
    };
    const Case cases[] = {
        {"fade-in only", make(2, false, 1, 0), false, true},
        {"fade-out only", make(2, false, 0, 1), true, false},
        {"both ways", make(2, false, 1, 1), false, false},
        {"a transition", make(3, true, 0, 0), false, false},
        {"none", {}, true, true},
    };
    Probe(0, 3000, R"({"TextConvertSplitMode":1,"TextConvertFadeinType":1})",
          [&](ProbeText2Movement& d) {
              ASSERT_NE(d.GetTemplatesPane(), nullptr);
              CText2MovementParams& page = d.GetPage();
              for (const Case& c : cases) {
                  d.OnTemplateAction(d.GetTemplatesPane(), settings::kTemplateActionDragStart, c.t);
                  EXPECT_EQ(page.IsUnfit(2256), c.in) << c.name;
                  EXPECT_EQ(page.IsUnfit(2257), c.out) << c.name;
                  EXPECT_EQ(page.GetDlgItem(2617)->IsWindowEnabled() != FALSE, !c.in) << c.name;
                  d.OnTemplateAction(d.GetTemplatesPane(), settings::kTemplateActionDragEnd, c.t);
                  EXPECT_FALSE(page.IsUnfit(2256) || page.IsUnfit(2257)) << c.name;
              }
              int other = 0;
              d.OnTemplateAction(&other, settings::kTemplateActionDragStart, {});
              EXPECT_FALSE(page.IsUnfit(2256)) << "another pane's drag";
          });
}

// While the templates pane synchronises, the window's idle time moves its indicator on; once the
// run has ended, idle time leaves it alone.
TEST_F(Text2MovementDialog, IdleTimeRefreshesTheTemplatesSyncIndicator) {
    CTemplatesPane::SetSyncStarter([](CTemplatesPane&, bool) {});
    Probe(0, 3000, R"({"TextConvertSplitMode":1})", [&](ProbeText2Movement& d) {
        CTemplatesPane* pane = d.GetTemplatesPane();
        ASSERT_NE(pane, nullptr);
        std::int64_t now = 0;
        pane->m_Now = [&] { return now; };
        d.SendMessage(wk::WM_KICKIDLE, 0, 0);
        EXPECT_EQ(pane->GetSyncFrame(), -1) << "no run: nothing";
        pane->QueueDownload("fade"); // a preset's template: the worker starts
        EXPECT_EQ(pane->GetSyncFrame(), 1);
        now += 200'000'000;
        d.SendMessage(wk::WM_KICKIDLE, 0, 0);
        EXPECT_EQ(pane->GetSyncFrame(), 2) << "the next frame without the timer";
        pane->SetSyncStopped();
        now += 200'000'000;
        d.SendMessage(wk::WM_KICKIDLE, 0, 0);
        EXPECT_EQ(pane->GetSyncFrame(), 2) << "the run's end is the timer's to show";
        pane->m_Now = nullptr;
    });
    CTemplatesPane::SetSyncStarter(nullptr);
}

} // namespace
} // namespace qc::ui
