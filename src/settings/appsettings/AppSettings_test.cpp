#include "settings/appsettings/AppSettings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "base/fonts/FontFamilyDesc.h"
#include "base/langstrings/LanguageManager.h"
#include "base/langstrings/ProgramStringSource.h"
#include "base/resources/ResourceStore.h"
#include "media/profiles/PirrotProfileManager.h"
#include "model/objectbase/BaseObject.h"
#include "model/project/ProjectServices.h"
#include "platform/imagekit/ImageKit.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/ClassRegistry.h"
#include "settings/appsettings/AppSettingsTestDoubles.h"
#include "settings/appsettings/AppSignals.h"
#include "settings/params/AppParams.h"

namespace qc::settings {
namespace {

namespace fs = std::filesystem;
using test::EventLog;
using test::RecordingAppWindows;
using test::RecordingProfileStore;

// The settings object with a recording window side and recording profile stores.
struct Fixture {
    opengl::AdapterList adapters;
    AppParams params;
    EventLog log;
    RecordingAppWindows windows{log};
    std::unique_ptr<CAppSettings> settings;
    std::int32_t storesReady = 1;

    void Make() {
        settings = std::make_unique<CAppSettings>(&adapters, params, &windows);
        settings->SetProfileStoreFactory([this](const ProfileStoreSpec& spec) {
            log.push_back("make store " + spec.product + " " + spec.folder);
            return std::make_unique<RecordingProfileStore>(log, spec.product, spec.folder,
                                                           spec.flags, storesReady);
        });
    }
};

// The program's own strings for the language manager while a test runs.
class StringsInstalled {
public:
    StringsInstalled() { base::CLanguageManager::Instance().SetStringSource(&m_source); }
    ~StringsInstalled() { base::CLanguageManager::Instance().SetStringSource(nullptr); }

private:
    base::CProgramStringSource m_source;
};

void UseLocale(const char* lang) {
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_TIME");
    ::setenv("LANG", lang, 1);
}

// A PNG of one colour.
std::string SolidPng(int width, int height, std::uint32_t argb) {
    gfx::Image image(width, height);
    image.Fill(argb);
    std::vector<std::uint8_t> png;
    EXPECT_TRUE(imgkit::EncodePng(image.Bits(), width, height, image.Stride(), png));
    return std::string(png.begin(), png.end());
}

TEST(AppSettings, ConstructionTakesColoursAndRegistersTheClipboardFormats) {
    Fixture f;
    f.Make();
    CAppSettings& s = *f.settings;
    EXPECT_EQ(s.GetPaintTheme(), 6);
    EXPECT_EQ(s.m_ThemeCode, 0);
    EXPECT_FALSE(s.m_UseThemeColors);
    EXPECT_EQ(s.m_QuickAccessMaxId, 100);
    EXPECT_EQ(s.m_NextTemplateNameId, 1);
    EXPECT_EQ(s.GetGLStatus(), 0);
    EXPECT_EQ(s.m_DecimalPoint, ".");
    EXPECT_EQ(s.m_PngEncoderClsid, GUID_NULL);
    EXPECT_EQ(s.m_TextColor, RGB(1, 2, 3));
    EXPECT_EQ(s.m_GrayTextColor, RGB(4, 5, 6));
    EXPECT_EQ(s.m_BackColor, RGB(7, 8, 9));
    EXPECT_EQ(s.m_AccentColor, RGB(7, 8, 9));
    EXPECT_EQ(s.m_BackBrush.color, gfx::Color::FromCOLORREF(RGB(7, 8, 9)));
    EXPECT_EQ(f.log, (EventLog{"clipboard ZarnikEditContainer", "clipboard ZarnikQuillcut"}));
    EXPECT_NE(s.m_TextClipboardFormat, 0u);
    EXPECT_NE(s.m_ObjectsClipboardFormat, 0u);
    EXPECT_NE(s.m_TextClipboardFormat, s.m_ObjectsClipboardFormat);
}

TEST(AppSettings, ClipboardFormatsThatCannotBeRegisteredAreLoggedAndLeftZero) {
    Fixture f;
    f.windows.failClipboard = true;
    qc::test::LogCapture capture;
    f.Make();
    EXPECT_EQ(f.settings->m_TextClipboardFormat, 0u);
    EXPECT_EQ(f.settings->m_ObjectsClipboardFormat, 0u);
    const qc::test::LogEntry failure{log::Error, "CAppSettings::CAppSettings",
                                     "RegisterClipboardFormat fail: GetLastError=1400"};
    EXPECT_EQ(capture.Entries(), (std::vector<qc::test::LogEntry>{failure, failure}));
    // Construction went on to the end: the object works.
    EXPECT_TRUE(f.settings->InitProjectManager());
}

// The projects manager of the program, recording when it is told to end.
class RecordingProjectsManager : public CProjectsManager {
public:
    explicit RecordingProjectsManager(EventLog& log) : m_log(log) {}
    void Done() override {
        m_log.push_back("projects manager done");
        CProjectsManager::Done();
    }

private:
    EventLog& m_log;
};

TEST(AppSettings, DoneReleasesInItsOrderAndASecondDoneReleasesNothing) {
    UseLocale("en_US.UTF-8");
    Fixture f;
    f.Make();
    CAppSettings& s = *f.settings;
    s.SetProjectsManagerFactory([&f] { return std::make_unique<RecordingProjectsManager>(f.log); });
    ASSERT_TRUE(s.InitProjectManager());
    ASSERT_TRUE(s.InitGDIObjects());
    ASSERT_TRUE(s.InitGlobalCache());
    ASSERT_TRUE(s.InitWindows());
    EXPECT_EQ(s.InitMainWindowServices(), 1);
    EXPECT_EQ(s.GetConverterProfiles(nullptr, false), 1);
    EXPECT_EQ(s.GetConverterProfiles(nullptr, true), 1);
    EXPECT_EQ(s.GetRecorderProfiles(5), 1);
    s.m_MoveMapEditor = std::make_unique<RecordingAppWindows::Window>(f.log, "move-map editor");
    s.m_SkinLoaded = true;
    ASSERT_TRUE(s.GetApplySettings());
    ASSERT_NE(s.GetCLocale(), nullptr);

    f.log.clear();
    qc::test::LogCapture capture;
    s.Done();
    EXPECT_EQ(f.log,
              (EventLog{"destroy move-map editor", "destroy popup handler", "destroy mouse host",
                        "destroy converter window", "destroy timeline", "destroy key editor",
                        "destroy scene window", "destroy editor page", "destroy main window",
                        "projects manager done", "destroy store Quillcut", "destroy store Tessalon",
                        "destroy store Ormbrel", "destroy store Pirrot", "unload skin",
                        "reset kit theme"}));
    EXPECT_EQ(s.GetProjectsManager(), nullptr);
    EXPECT_EQ(project::GetProjectsManager(), nullptr);
    EXPECT_FALSE(s.GetAuxiliaryProject());
    EXPECT_EQ(s.GetFonts(), nullptr);
    EXPECT_EQ(s.GetCLocale(), nullptr);
    EXPECT_FALSE(s.GetApplySettings());
    EXPECT_EQ(GetMainWindow(), nullptr);
    EXPECT_EQ(s.GetPaintTheme(), -1);
    EXPECT_TRUE(s.IsKitThemeReleased());
    EXPECT_FALSE(s.m_SkinLoaded);

    f.log.clear();
    s.Done();
    EXPECT_TRUE(f.log.empty());
    std::size_t starts = 0, dones = 0;
    for (const auto& e : capture.Entries()) {
        starts += e.message == "CAppSettings::Done: start";
        dones += e.message == "CAppSettings::Done: done";
    }
    EXPECT_EQ(starts, 2u);
    EXPECT_EQ(dones, 2u);
}

TEST(AppSettings, MainWindowServicesMakeTheEditorStoreOnceAndHandItToTheConverter) {
    UseLocale("en_US.UTF-8");
    Fixture f;
    f.storesReady = 0; // a store whose profile system could not be made
    f.Make();
    CAppSettings& s = *f.settings;
    ASSERT_TRUE(s.InitWindows());
    f.log.clear();
    EXPECT_EQ(s.InitMainWindowServices(), 0);
    EXPECT_EQ(s.InitMainWindowServices(), 0);
    EXPECT_EQ(f.log, (EventLog{"make store Quillcut Profiles",
                               "converter converter window gets Quillcut"}));
    EXPECT_EQ(s.GetEditorProfiles()->GetDefaultColorSpace(), 0x8000001Cu);
    ASSERT_TRUE(s.GetApplySettings());
    EXPECT_EQ(s.GetApplySettings()->GetNames(),
              std::vector<std::string>{"WithoutSeekApplySettings"});
    EXPECT_FALSE(s.GetApplySettings()->GetBool("WithoutSeekApplySettings", 0, true));
    ASSERT_NE(s.GetTaskbarList(), nullptr);

    f.log.clear();
    EXPECT_EQ(s.GetConverterProfiles(nullptr, true), 0);
    EXPECT_EQ(s.GetConverterProfiles(nullptr, true), 0);
    EXPECT_EQ(s.GetRecorderProfiles(7), 0);
    EXPECT_EQ(f.log,
              (EventLog{"make store Ormbrel OrmbrelProfiles", "make store Pirrot PirrotProfiles"}));
    EXPECT_EQ(s.GetRecorderProfileStore()->GetDefaultColorSpace(), 7u);

    // Without a factory the stores are the program's own, ready at once.
    Fixture plain;
    plain.settings = std::make_unique<CAppSettings>(&plain.adapters, plain.params, &plain.windows);
    EXPECT_EQ(plain.settings->InitMainWindowServices(), 1);
    EXPECT_EQ(plain.settings->GetConverterProfiles(nullptr, false), 1);
    EXPECT_EQ(plain.settings->GetConverterProfileStore(false)->GetProductName(), "Tessalon");
    // They are the profile managers, with the remembered selection and the program's folder.
    auto* converter = profiles::AsProfileManager(plain.settings->GetConverterProfileStore(false));
    ASSERT_TRUE(converter);
    EXPECT_EQ(converter->m_nGroup, -1);
    auto* editor = profiles::AsProfileManager(plain.settings->GetEditorProfiles());
    ASSERT_TRUE(editor);
    // The editor's export makes its defaults at the project's frame, the converter at fixed ones.
    media::Ref<media::IProfileConfig> config;
    ASSERT_EQ(media::create(media::CLSID_ProfileConfig, config), S_OK);
    profiles::SetProfileConfig(config.Get());
    editor->m_nGroup = converter->m_nGroup = 0;
    EXPECT_EQ(editor->CreateProfile(nullptr)->GetString("ProfileName", 0, ""),
              "MPEG-4 - original size - 600 kbps - AAC 128 kbps");
    EXPECT_EQ(converter->CreateProfile(nullptr)->GetString("ProfileName", 0, ""),
              "MPEG-4 - 320x240, 24 fps - 600 kbps - AAC 128 kbps");
    editor->m_nGroup = converter->m_nGroup = -1;
    profiles::SetProfileConfig(nullptr);
    EXPECT_EQ(plain.settings->GetRecorderProfiles(0), 1);
    EXPECT_TRUE(profiles::AsPirrotProfileManager(plain.settings->GetRecorderProfileStore()));

    struct Remembered final : profiles::IProfileSelectionStore {
        std::int32_t GetUsedFormat(std::int32_t g) const override { return g == 15 ? 5 : 0; }
        void SetUsedFormat(std::int32_t, std::int32_t) override {}
        std::int32_t GetUsedProfile(std::int32_t, std::int32_t) const override { return 0; }
        void SetUsedProfile(std::int32_t, std::int32_t, std::int32_t) override {}
        std::int32_t GetUsedPirrotProfile(std::int32_t) const override { return 0; }
        void SetUsedPirrotProfile(std::int32_t, std::int32_t) override {}
        void SaveRegistrySettings() override {}
    } remembered;
    plain.settings->SetProfileSelectionStore(&remembered);
    EXPECT_EQ(plain.settings->GetConverterProfiles(nullptr, true), 1);
    auto* stabiliser = profiles::AsProfileManager(plain.settings->GetConverterProfileStore(true));
    ASSERT_TRUE(stabiliser);
    EXPECT_EQ(stabiliser->m_nFormatPos[15], 5);
    EXPECT_EQ(stabiliser->GetFactoryProfilePath(false), "");
    stabiliser->m_nGroup = 0;
    EXPECT_EQ(stabiliser->GetFactoryProfilePath(false),
              plain.settings->GetProgramFolder() + "OrmbrelProfiles/PC_MP4Profile.prop");
    stabiliser->m_nGroup = -1;
}

TEST(AppSettings, TheExportManagerShowsItsProgressOnTheStartPicture) {
    Fixture f;
    f.settings = std::make_unique<CAppSettings>(&f.adapters, f.params, &f.windows);
    std::vector<std::string> texts;
    f.settings->SetSplashTextHandler(
        [&](IAppWindow*, const std::string& text) { texts.push_back(text); });
    EXPECT_EQ(f.settings->InitMainWindowServices(), 1);
    ASSERT_EQ(texts.size(), 12u);
    EXPECT_EQ(texts[0], "Initialize DivX codec");
    EXPECT_EQ(texts[1], "Initialize WMV codecs");
    EXPECT_EQ(texts[2], "Initialize Real Media codecs");
    EXPECT_EQ(texts[3], "Restore N-0 profile");
    EXPECT_EQ(texts[10], "Restore N-7 profile");
    EXPECT_EQ(texts[11], "Create destination profile");
}

TEST(AppSettings, InitWindowsMakesTheWindowsInOrderWithTheirLinksThenLocalesAndFonts) {
    UseLocale("en_US.UTF-8");
    StringsInstalled strings;
    Fixture f;
    f.Make();
    CAppSettings& s = *f.settings;
    SetAppSettings(&s);
    f.log.clear();
    qc::test::LogCapture capture;
    ASSERT_TRUE(s.InitWindows());
    EXPECT_EQ(f.log,
              (EventLog{"init skin", "init theme", "make main window", "record 0 main window",
                        "make editor page", "record 1 editor page", "make scene window",
                        "record 2 scene window", "make timeline", "record 3 timeline",
                        "make key editor", "record 4 key editor", "link timeline / key editor",
                        "make converter window", "converter owner main window, profiles none",
                        "record 5 converter window", "make popup handler", "make mouse host"}));
    std::vector<std::string> steps;
    for (const auto& e : capture.Entries())
        if (e.message.find("enumerating") == 0)
            steps.push_back(e.message);
    EXPECT_EQ(steps,
              (std::vector<std::string>{"enumerating locales: start", "enumerating locales: done",
                                        "enumerating fonts: start", "enumerating fonts: done"}));
    EXPECT_EQ(RecordingAppWindows::NameOf(GetMainWindow()), "main window");
    EXPECT_EQ(RecordingAppWindows::NameOf(GetQuillcutDlg()), "editor page");
    EXPECT_EQ(RecordingAppWindows::NameOf(GetSceneDlg()), "scene window");
    EXPECT_EQ(RecordingAppWindows::NameOf(GetTimeLineManager()), "timeline");
    EXPECT_EQ(s.m_YesText, "Yes");
    EXPECT_EQ(s.m_NoText, "No");
    EXPECT_EQ(s.m_DateFormat, "%m/%d/%Y");
    EXPECT_EQ(s.m_DecimalPoint, ".");
    ASSERT_FALSE(s.m_LocaleIds.empty());
    EXPECT_EQ(s.m_LocaleIds[0], 1033u);
    EXPECT_EQ(s.m_LocaleIds.size(), s.m_LanguageNames.size());
    ASSERT_NE(s.GetCLocale(), nullptr);
    SetAppSettings(nullptr);
}

TEST(AppSettings, AWindowThatCannotBeMadeStopsInitWindowsAndDoneReleasesTheOthers) {
    UseLocale("en_US.UTF-8");
    Fixture f;
    f.windows.failWindow = "scene window";
    f.Make();
    f.log.clear();
    qc::test::LogCapture capture;
    EXPECT_FALSE(f.settings->InitWindows());
    EXPECT_EQ(f.log,
              (EventLog{"init skin", "init theme", "make main window", "record 0 main window",
                        "make editor page", "record 1 editor page", "refuse scene window"}));
    EXPECT_FALSE(capture.Has("enumerating"));
    f.log.clear();
    f.settings->Done();
    EXPECT_EQ(f.log, (EventLog{"destroy editor page", "destroy main window", "reset kit theme"}));
}

TEST(AppSettings, GlobalCacheIsAnAuxiliaryProjectReplacedByASecondCall) {
    Fixture f;
    f.Make();
    CAppSettings& s = *f.settings;
    ASSERT_TRUE(s.InitProjectManager());
    ASSERT_TRUE(s.InitGlobalCache());
    project::ProjectRef first = s.GetAuxiliaryProject();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->IsAuxiliary());
    EXPECT_EQ(first->GetRefCount(), 2u); // the settings object's and ours
    ASSERT_TRUE(s.InitGlobalCache());
    EXPECT_EQ(first->GetRefCount(), 1u); // the settings object let it go
    EXPECT_NE(s.GetAuxiliaryProject().Get(), first.Get());
    EXPECT_TRUE(s.GetAuxiliaryProject()->IsAuxiliary());
}

// Pictures of the program's resources, written by the test into a store of its own.
class PictureResources {
public:
    PictureResources()
        : m_folder(qc::test::TestRoot() / "install"), m_store(m_folder.string() + "/") {
        resources::ResourceStore::SetCurrent(&m_store);
    }
    ~PictureResources() { resources::ResourceStore::SetCurrent(nullptr); }
    void Put(const std::string& type, const std::string& name, const std::string& bytes) {
        fs::create_directories(m_folder / "Resources" / type);
        qc::test::WriteFileBytes(m_folder / "Resources" / type / name, bytes);
    }

private:
    fs::path m_folder;
    resources::ResourceStore m_store;
};

constexpr std::uint32_t kSquareColors[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                            0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};

std::string StripPng(int width, int height) {
    gfx::Image strip(width, height);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            strip.SetPixel(x, y, kSquareColors[std::min(x / 16, 5)]);
    std::vector<std::uint8_t> png;
    EXPECT_TRUE(imgkit::EncodePng(strip.Bits(), width, height, strip.Stride(), png));
    return std::string(png.begin(), png.end());
}

TEST(AppSettings, SmallIconsAreScaledToTheScreenInTheirOrder) {
    PictureResources resources;
    resources.Put("BITMAP", "232", StripPng(96, 16));
    struct Case {
        int dpi;
        int side;
        int room;
    };
    // clang-format off
    const Case cases[] = {
        {96,    16, 5},  // unscaled: the strip as it is
        {144,   24, 6},
        {120,   20, 6},
        {192,   32, 6},
        {0,     16, 5},  // unknown density: taken as 96
        {10000, 80, 6},  // clamped to 480
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        Fixture f;
        f.windows.dpi = c.dpi;
        f.Make();
        ASSERT_TRUE(f.settings->InitGDIObjects());
        auto* list = dynamic_cast<RecordingAppWindows::ImageList*>(f.settings->GetSmallImages());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->side, c.side);
        EXPECT_EQ(list->count, c.room);
        EXPECT_EQ(list->grow, 1);
        ASSERT_TRUE(list->hasStrip);
        ASSERT_EQ(list->strip.Width(), 6 * c.side);
        ASSERT_EQ(list->strip.Height(), c.side);
        EXPECT_EQ(f.settings->m_SmallIconSide, c.side);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(list->strip.GetPixel(i * c.side + c.side / 2, c.side / 2), kSquareColors[i])
                << "icon " << i;
    }
}

TEST(AppSettings, SmallIconsWithoutAUsableStrip) {
    PictureResources resources;
    struct Case {
        const char* what;
        std::string strip; // empty: none
        int dpi;
        bool hasStrip;
        int width;
    };
    const Case cases[] = {
        {"no strip at 96", "", 96, false, 0},
        {"no strip at 144", "", 144, false, 0},
        {"a strip of the wrong size is used as it is", StripPng(80, 16), 144, true, 80},
        {"bytes that are no picture", "not a bitmap", 144, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resources.Put("BITMAP", "232", c.strip);
        Fixture f;
        f.windows.dpi = c.dpi;
        f.Make();
        ASSERT_TRUE(f.settings->InitGDIObjects());
        auto* list = dynamic_cast<RecordingAppWindows::ImageList*>(f.settings->GetSmallImages());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->side, 16);
        EXPECT_EQ(list->count, 5);
        EXPECT_EQ(list->hasStrip, c.hasStrip);
        EXPECT_EQ(list->strip.Width(), c.width);
    }
}

TEST(AppSettings, PicturesMarkersAndBusyFramesComeFromTheResources) {
    PictureResources resources;
    const char* markers[] = {"duplicatemes_obj", "videomes_obj", "animationmes_obj",
                             "RESOURCEMES_OBJ"};
    for (int i = 0; i < 4; ++i)
        resources.Put("PNG", markers[i], SolidPng(10 + i, 20 + i, 0xFF102030));
    resources.Put("PNG", "EMPTYTHUMBNAIL_OBJ", SolidPng(64, 36, 0xFF808080));
    for (int i = 0; i < 12; ++i)
        if (i != 5)
            resources.Put("PNG", "IDR_PNG_LOADING_" + std::to_string(i),
                          SolidPng(30 + i, 20, 0xFF000000u + i));
    resources.Put("SVG", "SVG_RES_LOCK_ICON", "<svg/>");

    Fixture f;
    f.Make();
    CAppSettings& s = *f.settings;
    ASSERT_TRUE(s.InitGDIObjects());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.m_MarkerImages[std::size_t(i)].Width(), 10 + i);
        EXPECT_EQ(s.m_MarkerImages[std::size_t(i)].Height(), 20 + i);
    }
    EXPECT_EQ(s.m_DefaultTemplatePicture.Width(), 64);
    EXPECT_EQ(s.m_DefaultTemplatePicture.MemoryKind(), pixel::kMemoryDib);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        const BusyFrame& frame = s.m_BusyAnimation[std::size_t(i)];
        if (i == 5) {
            EXPECT_TRUE(frame.bitmap.IsNull());
            EXPECT_EQ(frame.topRow, nullptr);
            continue;
        }
        EXPECT_EQ(frame.width, 30 + i);
        EXPECT_EQ(frame.height, 20);
        EXPECT_EQ(frame.bitsPerPixel, 32);
        EXPECT_EQ(frame.rowStep, -(30 + i) * 4);
        EXPECT_EQ(frame.topRow, frame.bitmap.Row(0));
        EXPECT_EQ(frame.bitmap.GetPixel(0, 0), 0xFF000000u + std::uint32_t(i));
    }
    EXPECT_EQ(s.m_Pictures[3], "<svg/>");
    // A picture the resources do not override is the program's own picture of that name.
    EXPECT_NE(s.m_Pictures[0].find("<svg"), std::string::npos);
    EXPECT_TRUE(s.m_HasPngEncoder);
    EXPECT_NE(s.m_PngEncoderClsid, GUID_NULL);
}

TEST(AppSettings, PresetValuesNumberKeysForTheRun) {
    Fixture f;
    f.Make();
    CAppSettings& s = *f.settings;
    EXPECT_EQ(s.GetPresetValue("a"), 1);
    EXPECT_EQ(s.GetPresetValue("b"), 2);
    EXPECT_EQ(s.GetPresetValue("a"), 1);
    EXPECT_EQ(s.GetPresetValue("A"), 3); // names are exact texts
    EXPECT_EQ(s.GetPresetKey(2), "b");
    EXPECT_EQ(s.GetPresetKey(9), "");
    EXPECT_EQ(s.GetTemplateNameById(1), "a");
}

TEST(AppSettings, FontsAreTheInstalledFamilies) {
    UseLocale("en_US.UTF-8");
    Fixture f;
    f.Make();
    ASSERT_TRUE(f.settings->InitWindows());
    ASSERT_NE(f.settings->GetFonts(), nullptr);
    fonts::CFontFamilyDesc expected;
    expected.EnumFontFamiliesW(*fonts::CreateSystemFontEnumerator());
    std::vector<std::string> got, want;
    for (const auto& family : f.settings->GetFonts()->Families())
        got.push_back(family->m_Name);
    for (const auto& family : expected.Families())
        want.push_back(family->m_Name);
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(got, want);
}

// The files of fontconfig's application fonts.
std::vector<std::string> ApplicationFontFiles() {
    std::vector<std::string> files;
    FcFontSet* set = FcConfigGetFonts(nullptr, FcSetApplication);
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
            files.push_back(reinterpret_cast<const char*>(file));
    }
    return files;
}

TEST(AppSettings, TheProgramsFontsAreRegisteredForTheProcessOnce) {
    const fs::path system = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!fs::exists(system))
        GTEST_SKIP() << "no DejaVu Sans to copy";
    const fs::path program = qc::test::TestRoot() / "program";
    fs::create_directories(program / "Fonts" / "a");
    const fs::path first = program / "Fonts" / "a" / "One.ttf";
    const fs::path second = program / "Fonts" / "a" / "Two.ttf";
    fs::copy_file(system, first);
    fs::copy_file(system, second);
    fs::create_directory_symlink(program / "Fonts", program / "Fonts" / "a" / "loop");

    Fixture f;
    f.Make();
    CAppSettings& s = *f.settings;
    s.SetProgramFolder(program.string());
    s.LoadFonts();
    EXPECT_EQ(s.m_PrivateFonts, (std::vector<std::string>{first.string(), second.string()}));
    const std::vector<std::string> registered = ApplicationFontFiles();
    for (const fs::path& font : {first, second})
        EXPECT_NE(std::find(registered.begin(), registered.end(), font.string()), registered.end())
            << font;
    // The same file in other letter case: answered true, not registered again.
    std::string upper = first.string();
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(s.AddPrivateFont(upper));
    EXPECT_EQ(s.m_PrivateFonts.size(), 2u);
    EXPECT_EQ(ApplicationFontFiles().size(), registered.size());
    EXPECT_FALSE(s.AddPrivateFont((program / "Fonts" / "missing.ttf").string()));
    EXPECT_FALSE(s.AddPrivateFont((program / "Fonts").string()));
    EXPECT_EQ(s.m_PrivateFonts.size(), 2u);

    // Fonts a project recovers at opening go through the same list.
    ASSERT_TRUE(s.InitProjectManager());
    const fs::path recovered = qc::test::TestRoot() / "Cache" / "77.font";
    fs::create_directories(recovered.parent_path());
    fs::copy_file(system, recovered);
    EXPECT_TRUE(project::GetProjectHost().InstallPrivateFont(recovered.string()));
    EXPECT_EQ(s.m_PrivateFonts.back(), recovered.string());
    s.Done();
    EXPECT_EQ(project::GetProjectServices().host, nullptr);
}

TEST(AppSettings, ObjectTimingChangesReachItsSignals) {
    Fixture f;
    f.Make();
    CAppSettings& settings = *f.settings;
    SetAppSettings(&settings);
    std::vector<std::tuple<char, int, int>> seen;
    settings.Signals().m_StartTimeChanged.connect(
        [&](CBaseObject*, std::int32_t a, std::int32_t b) { seen.emplace_back('s', a, b); });
    settings.Signals().m_DurationChanged.connect(
        [&](CBaseObject*, std::int32_t a, std::int32_t b) { seen.emplace_back('d', a, b); });
    CBaseObject object;
    object.SetObjectId(7);
    object.SetStartAndDuration(5, 10);
    SetAppSettings(nullptr);
    object.SetStartTime(6); // no receiver any more
    EXPECT_EQ(seen, (std::vector<std::tuple<char, int, int>>{{'s', 0, 5}, {'d', 0, 10}}));
}

TEST(AppSettings, WithoutAWindowSideNoWindowIsMade) {
    opengl::AdapterList adapters;
    AppParams params;
    CAppSettings settings(&adapters, params);
    EXPECT_EQ(settings.m_TextClipboardFormat, 0u);
    EXPECT_FALSE(settings.InitWindows());
    EXPECT_TRUE(settings.InitGDIObjects());
    EXPECT_EQ(settings.GetSmallImages(), nullptr);
    EXPECT_EQ(settings.InitMainWindowServices(), 1); // the store exists; there is no converter
}

TEST(AppSettings, FailingProjectsManagerReportsFailure) {
    Fixture f;
    f.Make();
    f.settings->SetProjectsManagerFactory([] { return std::unique_ptr<CProjectsManager>(); });
    EXPECT_FALSE(f.settings->InitProjectManager());
}

} // namespace
} // namespace qc::settings
