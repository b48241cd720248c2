// The device and account pages over fake device lists and a fake cloud sign-in, and the keyboard
// shortcuts page over fixture "Shortcuts" folders, all in the options dialog on the headless kit.

#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "base/http/ProxySettings.h"
#include "base/langstrings/LanguageManager.h"
#include "base/langstrings/ProgramStringSource.h"
#include "base/messages/Message.h"
#include "base/resources/ResourceStore.h"
#include "media/profiles/PirrotProfileManager.h"
#include "platform/media/core/ClassRegistry.h"
#include "platform/media/core/Ids.h"
#include "platform/media/core/Player.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/HotKeyEdit.h"
#include "platform/window/core/ReportControl.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "settings/params/AppParamsDocument.h"
#include "ui/controls/DialogKit.h"
#include "ui/dialogs/UserCredentialsDlg.h"
#include "ui/options/AppSettingsDlg.h"
#include "ui/options/OptionPages.h"
#include "ui/shortcuts/KeyboardShortcuts.h"

namespace qc::ui {
namespace {

namespace fs = std::filesystem;

// ---- fakes

struct Devices {
    // The fake output reports the list stored under the API number it was last given, so a test
    // fills one list for each renderer it uses.
    std::map<int, std::vector<std::string>> outputs; // by "UseAudioAPI"
    std::vector<std::string> inputs;
    std::map<std::string, std::vector<std::string>> lines; // by device name
    // -1 means no line or volume has been sent to the capture yet, so a test can tell an untouched
    // capture from one set to 0.
    int selectedLine = -1, volume = -1;
    std::string selectedDevice;
};
// Shared by both fakes and the tests. The registered factories make a new fake at every request,
// so a test holds no pointer to the instance a page uses and passes its data through here. SetUp
// clears it.
Devices g_Devices;

// Stands in for the player's audio output. The renderer property picks which list of
// g_Devices.outputs is reported, and the remaining setters just succeed, so the tests check what
// the page stores and not what it sends to the device.
class FakeOutput final : public media::IPlayerAudioOutput {
public:
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(media::IPlayerAudioOutput);
        return Object::Query(iid);
    }
    media::Result SetWindow(media::IVideoPresenter*) override { return S_OK; }
    media::Result SetWindowOption(std::int32_t) override { return S_OK; }
    media::Result SetVolume(std::int32_t) override { return S_OK; }
    media::Result GetVolume(std::int32_t*) override { return S_OK; }
    media::Result SetMute(bool) override { return S_OK; }
    media::Result GetMute(bool*) override { return S_OK; }
    media::Result SetBalance(std::int32_t) override { return S_OK; }
    media::Result GetBalance(std::int32_t*) override { return S_OK; }
    // Other property names are accepted and dropped, so a page may set further options without a
    // failure here.
    media::Result SetInt32Property(std::string_view name, std::int32_t v) override {
        if (name == "UseAudioAPI")
            m_api = v;
        return S_OK;
    }
    // Answers with the API number whatever property is asked for.
    media::Result GetInt32Property(std::string_view, std::int32_t* v) override {
        *v = m_api;
        return S_OK;
    }
    media::Result SetAudioDevice(std::int32_t) override { return S_OK; }
    media::Result GetAudioDevice(std::int32_t*) override { return S_OK; }
    // The map's operator[] adds an empty list for an API number the test did not fill, so such a
    // renderer has 0 devices and is no error.
    media::Result GetAudioDeviceCount(std::int32_t* count) override {
        *count = std::int32_t(g_Devices.outputs[m_api].size());
        return S_OK;
    }
    // at() throws on an index outside the list, so a page that asks for a wrong device fails the
    // test at once.
    media::Result GetAudioDeviceName(std::int32_t i, std::string* name) override {
        *name = g_Devices.outputs[m_api].at(size_t(i));
        return S_OK;
    }

private:
    // Starts on the default driver, the same value the player page gives its renderer member.
    int m_api = 1;
};

// Stands in for the recorder's capture device. What the page selects is written to g_Devices, and
// the line list depends on it: SelectDevice has to come before GetLineCount and GetLineName, or
// they look up the lines of an empty device name.
class FakeCapture final : public media::ICapture {
public:
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(media::ICapture);
        return Object::Query(iid);
    }
    media::Result RefreshDevices() override { return S_OK; }
    media::Result GetDeviceCount(std::int32_t* n) override {
        *n = std::int32_t(g_Devices.inputs.size());
        return S_OK;
    }
    media::Result GetDeviceName(std::int32_t i, std::string* name) override {
        *name = g_Devices.inputs.at(size_t(i));
        return S_OK;
    }
    // Keeps the name and not the index, because the lines are looked up by device name. An index
    // of -1 becomes a huge size_t, and at() throws.
    media::Result SelectDevice(std::int32_t i) override {
        g_Devices.selectedDevice = g_Devices.inputs.at(size_t(i));
        return S_OK;
    }
    media::Result RefreshLines() override { return S_OK; }
    // A device without an entry in lines gets an empty list, so tests that fill inputs alone still
    // run, with 0 lines.
    media::Result GetLineCount(std::int32_t* n) override {
        *n = std::int32_t(g_Devices.lines[g_Devices.selectedDevice].size());
        return S_OK;
    }
    media::Result GetLineName(std::int32_t i, std::string* name) override {
        *name = g_Devices.lines[g_Devices.selectedDevice].at(size_t(i));
        return S_OK;
    }
    // The index is recorded unchecked. A test compares it with the position it expects in the
    // device's line list.
    media::Result SelectLine(std::int32_t i) override {
        g_Devices.selectedLine = i;
        return S_OK;
    }
    media::Result SetVolume(std::int32_t v) override {
        g_Devices.volume = v;
        return S_OK;
    }
    media::Result SetMute(bool) override { return S_OK; }
    media::Result Start(std::int32_t) override { return S_OK; }
    media::Result Pause() override { return S_OK; }
    media::Result Stop() override { return S_OK; }
    media::Result GetState(std::int32_t*) override { return S_OK; }
};

// Keeps cloud passwords in memory by login. The fixture owns it, so what one page saves is still
// there for the next page in the same test.
class FakeStore final : public ICloudCredentialStore {
public:
    // An unknown login returns false and leaves the caller's password as it was.
    bool GetUserPassword(const std::string& login, std::string& password) override {
        auto it = saved.find(login);
        if (it == saved.end())
            return false;
        password = it->second;
        return true;
    }
    bool SetUserPassword(const std::string& login, const std::string& password) override {
        saved[login] = password;
        return true;
    }
    // Drops the passwords of all logins, not just the current one. The counter lets a test prove
    // that no deletion was asked for, which an empty map alone could not show.
    void DeleteCloudCredentials() override {
        ++deletes;
        saved.clear();
    }
    std::map<std::string, std::string> saved;
    int deletes = 0;
};

// Common ground of the page tests: default settings, English texts, fake devices, a fake
// credential store and recorded messages. Most of this is registered process-wide, so TearDown has
// to undo what SetUp installs. A test fills g_Devices and the settings, puts its pages in the list
// and calls Run.
struct Fixture : ::testing::Test {
    void SetUp() override {
        settings::GetAppParameterEntries();
        settings::ResetAppParameters();
        // The language manager is a singleton that outlives a test, so the message settings are
        // built by the first test that finds none and then reused.
        if (base::CLanguageManager::Instance().GetMessageSettingsCount() == 0)
            base::CLanguageManager::Instance().BuildMessageSettings();
        // The English texts of a clean installation.
        base::CLanguageManager::Instance().SetStringSource(&strings);
        // Clears what the previous test left, including the recorded selections, which go back to
        // -1.
        g_Devices = Devices{};
        media::RegisterClass(media::CLSID_AudioOutputDevices, [] {
            return media::Ref<media::Object>::Adopt(
                static_cast<media::IPlayerAudioOutput*>(new FakeOutput));
        });
        media::RegisterClass(media::CLSID_Capture, [] {
            return media::Ref<media::Object>::Adopt(static_cast<media::ICapture*>(new FakeCapture));
        });
        // The store is a member of this fixture and is registered by pointer, so TearDown has to
        // take it out before the fixture goes away.
        SetCredentialStore(&store);
        // Replaces the message box: the headline is recorded and the prepared answer returned at
        // once, so no test waits for a user. The answer is read at each call, so a test can change
        // it between two messages.
        msg::SetTaskMessagePresenter([this](const std::string& headline, const std::string&, DWORD,
                                            wk::Wnd*, int, const std::vector<std::int32_t>&,
                                            base::MessageSettings*) -> INT_PTR {
            asked.push_back(headline);
            return answer;
        });
    }
    // Runs before the fixture's members are destroyed. The string source, the credential store and
    // the presenter's captured pointer all refer to those members, so they are cleared here and
    // cannot dangle into the next test.
    void TearDown() override {
        base::CLanguageManager::Instance().SetStringSource(nullptr);
        msg::SetTaskMessagePresenter(nullptr);
        SetCredentialStore(nullptr);
        // Registering a null factory removes the class. A test also does this in its middle to run
        // a page without a player object.
        media::RegisterClass(media::CLSID_AudioOutputDevices, nullptr);
        media::RegisterClass(media::CLSID_Capture, nullptr);
        settings::ResetAppParameters();
        SetShortcutsProgramFolder("");
    }
    // Runs the dialog over the pages, shown in this order; body acts before the result.
    template <class Body> void Run(std::vector<COptionsPage*> show, Body body, INT_PTR result) {
        CAppSettingsDlg dlg;
        // Pages are added in the order of the list, so a page's position in the list is also its
        // index in the dialog. The search below and the tests' own SelectPage calls rely on that.
        for (COptionsPage* p : pages)
            dlg.AddPage(p);
        dlg.SetActivePage(0, false);
        // The handler is set up before DoModal, which calls it once the dialog is up. It captures
        // locals by reference, which works because DoModal is called before this function returns.
        h.OnModal<CAppSettingsDlg>([&](CAppSettingsDlg& d) {
            // Finds each page by its address and selects it. The body starts on the last page
            // named here, and a page left out stays unshown until the body selects it.
            for (COptionsPage* p : show)
                for (size_t i = 0; i < pages.size(); ++i)
                    if (pages[i] == p)
                        d.SelectPage(int(i));
            body(d);
            // Every result other than IDOK ends the dialog as a cancel.
            if (result == wk::IDOK)
                d.OnOK();
            else
                d.OnCancel();
        });
        dlg.DoModal();
    }
    // Chooses an item as a user would. Setting the selection alone does not tell the page, so the
    // change notification is sent by hand to run the page's handler.
    static void Pick(COptionsPage& page, UINT combo, int index) {
        page.GetCombo(combo)->SetCurSel(index);
        page.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(int(combo), wk::CBN_SELCHANGE),
                         LPARAM(page.GetDlgItemHwnd(combo)));
    }
    // Gives a readable marker for a missing combo or one with no selection, so a failed comparison
    // prints it instead of reading item -1.
    static std::string Selected(COptionsPage& page, UINT combo) {
        wk::ComboBox* c = page.GetCombo(combo);
        return c && c->GetCurSel() >= 0 ? c->GetLBText(c->GetCurSel()) : "<none>";
    }
    // Sets the text and sends the change notification, which matters for edits whose handler keeps
    // state, such as the cloud login and password. Tests that need just the final text call
    // SetDlgItemText directly.
    static void Type(COptionsPage& page, UINT edit, const std::string& text) {
        page.SetDlgItemText(edit, text);
        page.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(int(edit), wk::EN_CHANGE),
                         LPARAM(page.GetDlgItemHwnd(edit)));
    }
    // Sends the click notification and does not toggle a check box, so tests call SetChecked first
    // and then Click.
    static void Click(COptionsPage& page, UINT button) {
        page.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(int(button), wk::BN_CLICKED),
                         LPARAM(page.GetDlgItemHwnd(button)));
    }
    // Has to stay above the string source, which takes its address: members are built in
    // declaration order and destroyed in reverse.
    resources::ResourceStore resourceStore{""};
    base::CProgramStringSource strings{&resourceStore};
    wk::test::Harness h;
    // Plain pointers to pages that live in the test body. A test that builds another page has to
    // assign this list again before the next Run.
    std::vector<COptionsPage*> pages;
    FakeStore store;
    // Headlines in the order shown. They add up over a whole test, so a test with several cases
    // clears the list between them.
    std::vector<std::string> asked;
    INT_PTR answer = wk::IDYES;
};

// ---- player page

TEST_F(Fixture, PlayerRendererSwitchKeepsADeviceOfTheSameName) {
    // Renderer 0 offers Speakers and HDMI, renderer 1 offers HDMI and USB. Device 1 is HDMI, found
    // again at index 0 of the new list, so 0 is stored. Device 0 is Speakers, which the new list
    // lacks, so the page falls back to the default device and stores -1.
    g_Devices.outputs = {{0, {"Speakers", "HDMI"}}, {1, {"HDMI", "USB"}}};
    struct Case {
        int device;        // chosen on renderer 0
        std::string shown; // after switching to renderer 1
        // Index in the list of renderer 1, where -1 stands for the default device. The combo shows
        // that device as an extra first item, so a device's combo position is its index plus one.
        int stored;
    } cases[] = {{1, "HDMI", 0}, {0, "Default device", -1}};
    for (const Case& c : cases) {
        auto& p = settings::GetAppParams();
        p.AudioRender = 0;
        p.AudioPlayerDevice = c.device;
        CPlayerPageDlg page;
        pages = {&page};
        Run(
            {&page},
            [&](CAppSettingsDlg&) {
                Pick(page, 2252, 1);
                EXPECT_EQ(Selected(page, 2251), c.shown);
            },
            wk::IDOK);
        EXPECT_EQ(p.AudioRender, 1);
        EXPECT_EQ(p.AudioPlayerDevice, c.stored);
    }
}

TEST_F(Fixture, PlayerBuffersFirstStartBalanceAndMissingPlayer) {
    auto& p = settings::GetAppParams();
    // -1 means no renderer has been decided yet. The page settles on 1 and writes it while it is
    // open, which is why Cancel does not take it back.
    p.AudioRender = -1;
    p.VolumeBalance = -100;
    {
        CPlayerPageDlg page;
        pages = {&page};
        Run(
            {&page},
            [&](CAppSettingsDlg&) {
                EXPECT_EQ(page.GetCombo(2252)->GetCurSel(), 1);
                EXPECT_EQ(page.GetDlgItemText(1022), "-100 %");
                page.GetNumber(2436)->SetPos(4);
                page.GetNumber(2437)->SetPos(8);
            },
            wk::IDCANCEL);
        EXPECT_EQ(p.AudioRender, 1); // decided even though cancelled
    }
    {
        CPlayerPageDlg page;
        pages = {&page};
        Run(
            {&page},
            [&](CAppSettingsDlg&) {
                // The minimum is set above the buffer size on purpose. With size 4 and minimum 8,
                // OK stores 4 for both, so the minimum cannot exceed the buffer.
                page.GetNumber(2436)->SetPos(4);
                page.GetNumber(2437)->SetPos(8);
            },
            wk::IDOK);
        EXPECT_EQ(p.PlaybackBufferSize, 4);
        EXPECT_EQ(p.PlaybackBufferMinSize, 4);
    }
    // No player object: only the default device; a stored device past the list stores -1.
    media::RegisterClass(media::CLSID_AudioOutputDevices, nullptr);
    // Without a player the list holds the default device alone, so stored device 3 has no item to
    // select.
    p.AudioPlayerDevice = 3;
    CPlayerPageDlg page;
    pages = {&page};
    Run(
        {&page},
        [&](CAppSettingsDlg&) {
            EXPECT_EQ(page.GetCombo(2251)->GetCount(), 1);
            // No item is selected, not even the default device at position 0. OK turns this into
            // -1, the same value that stands for the default device.
            EXPECT_EQ(page.GetCombo(2251)->GetCurSel(), -1);
        },
        wk::IDOK);
    EXPECT_EQ(p.AudioPlayerDevice, -1);
}

TEST_F(Fixture, DeviceNamesAreShownAsValidShortText) {
    // One name is far too long and one holds two bytes that are not valid UTF-8. Names come from
    // drivers, so the page has to cope with both.
    g_Devices.outputs = {{1, {std::string(10000, 'x'), std::string("bad\xff\xfe name")}}};
    settings::GetAppParams().AudioRender = 1;
    CPlayerPageDlg page;
    pages = {&page};
    Run(
        {&page},
        [&](CAppSettingsDlg&) {
            wk::ComboBox* c = page.GetCombo(2251);
            // Two devices plus the default item make 3. The check is an ASSERT because the next
            // lines read items 1 and 2.
            ASSERT_EQ(c->GetCount(), 3);
            // The limit is counted in bytes: 10000 characters are cut to 255.
            EXPECT_EQ(c->GetLBText(1).size(), 255u);
            // Each bad byte is replaced by its own U+FFFD, the three bytes EF BF BD, and the text
            // around them is kept.
            EXPECT_EQ(c->GetLBText(2), "bad\xEF\xBF\xBD\xEF\xBF\xBD name");
        },
        wk::IDCANCEL);
}

// ---- audio recording page

TEST(MicrophoneNames, LowerCasedWordsOfTheList) {
    // The short word counts when text follows it, as in "USB MIC 2", but not at the end of a name,
    // as in "Webcam mic". The Cyrillic name needs Unicode lower-casing, which a plain ASCII
    // conversion would miss. Invalid UTF-8 gives false and not an error.
    const std::pair<const char*, bool> cases[] = {
        {"MICROFONO USB", true},   {"Webcam mic", false}, {"USB MIC 2", true},
        {"МИКРОФОН (USB)", true},  {"Line In", false},    {"Mikrofon", true},
        {"Microfoon array", true}, {"Stereo Mix", false}, {"\xff\xfe", false},
    };
    for (const auto& [name, microphone] : cases)
        EXPECT_EQ(IsMicrophoneName(name), microphone) << name;
}

// Adds a profile manager over temporary folders for the recorder page. The fixture owns the
// manager and hands pages a function that returns it, so a page must not outlive the test.
struct RecorderFixture : Fixture {
    void SetUp() override {
        Fixture::SetUp();
        // The closing slash is needed because the subfolder name is appended to this string
        // directly.
        install = (fs::path(::testing::TempDir()) / "dg8_install").string() + "/";
        fs::create_directories(install + "PirrotProfiles");
        ::setenv("XDG_DATA_HOME", (fs::path(::testing::TempDir()) / "dg8_data").c_str(), 1);
        // The data folder variable is set before the manager is built, so a user data folder
        // looked up through it falls under the test's temporary folder and not in the home of
        // whoever runs the tests.
        profiles::ProfileManagerOptions options;
        options.installFolder = install;
        manager =
            std::make_unique<profiles::CPirrotProfileManager>("Pirrot", "PirrotProfiles", options);
    }
    // Returns a function and not the manager because the page asks for it on demand. The pointer
    // it yields stays owned by the fixture.
    std::function<profiles::CPirrotProfileManager*()> Profiles() {
        return [this] { return manager.get(); };
    }
    std::string install;
    std::unique_ptr<profiles::CPirrotProfileManager> manager;
};

TEST_F(RecorderFixture, DeviceChoiceFollowsSavedNameThenMicrophones) {
    // The saved device wins when it is in the list. Otherwise the last device with a microphone
    // name is taken, so "Rear microphone" at index 2 beats "Front microphone" at 0. With no such
    // name the first device is used, as "Line In" is for the pair with "Headset".
    struct Case {
        std::vector<std::string> devices;
        std::string saved;
        std::string chosen;
    } cases[] = {
        {{"USB microphone", "Line In"}, "", "USB microphone"},
        {{"Line In", "USB microphone"}, "", "USB microphone"},
        {{"Front microphone", "Line In", "Rear microphone"}, "", "Rear microphone"},
        {{"Line In", "Headset"}, "", "Line In"},
        {{"Line In", "USB microphone"}, "Gone device", "USB microphone"},
        {{"Line In", "USB microphone"}, "Line In", "Line In"},
    };
    for (const Case& c : cases) {
        g_Devices.inputs = c.devices;
        settings::GetAppParams().AudioRecorderDevice = c.saved;
        CPirrotPageDlg page(Profiles());
        pages = {&page};
        Run(
            {&page}, [&](CAppSettingsDlg&) { EXPECT_EQ(Selected(page, 2251), c.chosen); },
            wk::IDOK);
        // OK stores the device that was chosen, even when the user touched nothing: the saved
        // "Gone device" is replaced by "USB microphone".
        EXPECT_EQ(settings::GetAppParams().AudioRecorderDevice, c.chosen);
        // The capture itself must have been switched too, not just the combo.
        EXPECT_EQ(g_Devices.selectedDevice, c.chosen);
    }
}

TEST_F(RecorderFixture, PickedDeviceTakesItsMicrophoneLineOverTheSavedLine) {
    g_Devices.inputs = {"Sound card", "USB"};
    // Both devices have a line called "Line" and a microphone line at index 1. So the test can
    // tell a line kept by its saved name from one picked because it is a microphone.
    g_Devices.lines = {{"Sound card", {"Line", "Microphone"}}, {"USB", {"Line", "Mic input"}}};
    auto& p = settings::GetAppParams();
    p.AudioRecorderDevice = "Sound card";
    p.AudioRecorderLine = "Line";
    p.AudioRecorderVolume = 70;
    CPirrotPageDlg page(Profiles());
    pages = {&page};
    Run(
        {&page},
        [&](CAppSettingsDlg&) {
            EXPECT_EQ(Selected(page, 2252), "Line"); // at first the saved line
            // This list has no default item in front, so position 1 is input 1, "USB".
            Pick(page, 2251, 1);
            EXPECT_EQ(Selected(page, 2252), "Mic input");
            // Index 1 in the lines of "USB". The capture has to follow the combo at once, without
            // waiting for OK.
            EXPECT_EQ(g_Devices.selectedLine, 1);
            // The saved volume has reached the capture. It would still be -1 if the page had not
            // sent it.
            EXPECT_EQ(g_Devices.volume, 70);
        },
        wk::IDOK);
    EXPECT_EQ(p.AudioRecorderDevice, "USB");
    EXPECT_EQ(p.AudioRecorderLine, "Mic input");
}

TEST_F(RecorderFixture, OutputFolderIsSharedWithTheDirectoriesPage) {
    settings::GetAppParams().AudioRecorderFolder = "/rec/start/";
    CDirectoriesPageDlg dirs;
    CPirrotPageDlg recorder(Profiles());
    pages = {&dirs, &recorder};
    // Just the directories page is shown at first, so the recorder page's first showing has to
    // pick up the folder already typed there.
    Run(
        {&dirs},
        [&](CAppSettingsDlg& d) {
            Type(dirs, 2253, "/rec/from-dirs/");
            d.SelectPage(1);
            EXPECT_EQ(recorder.GetDlgItemText(2253), "/rec/from-dirs/");
            Type(recorder, 2253, "/rec/from-recorder/");
            // The directories page was shown before, so this checks that a page reads the shared
            // folder again at every showing and not just the first time.
            d.SelectPage(0);
            EXPECT_EQ(dirs.GetDlgItemText(2253), "/rec/from-recorder/");
        },
        wk::IDOK);
    // Both pages edit one pending text, so the last edit wins whichever page made it, and the
    // setting is written when the dialog ends with OK.
    EXPECT_EQ(settings::GetAppParams().AudioRecorderFolder, "/rec/from-recorder/");
}

TEST_F(RecorderFixture, WithoutProfilesTheErrorShowsAndOnlyFolderAndFormatAreStored) {
    // A usable device is offered, so a stored name that stays "Old" shows that the page did not
    // choose devices at all.
    g_Devices.inputs = {"USB microphone"};
    auto& p = settings::GetAppParams();
    p.AudioRecorderDevice = "Old";
    CPirrotPageDlg page([]() -> profiles::CPirrotProfileManager* { return nullptr; });
    pages = {&page};
    Run(
        {&page},
        [&](CAppSettingsDlg&) {
            EXPECT_EQ(page.GetCapture(), nullptr);
            // The format list does not come from the profile manager, so its 9 entries are there
            // without one, while the profile list below stays empty.
            EXPECT_EQ(page.GetCombo(2249)->GetCount(), 9);
            EXPECT_EQ(page.GetCombo(2250)->GetCount(), 0);
            Pick(page, 2249, 2); // M4A
        },
        wk::IDOK);
    // One message for the whole showing. Changing the format afterwards must not bring up a second
    // one.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("Try to reinstall the application"), std::string::npos) << asked[0];
    // The stored value is the recorder's format id and not the list position: position 2 is id 3.
    EXPECT_EQ(p.CurrentPirrotFormat, 3);
    // Without a capture there is no selection to store, so the old name must survive OK and not be
    // overwritten with an empty one.
    EXPECT_EQ(p.AudioRecorderDevice, "Old");
}

TEST_F(RecorderFixture, FormatListFollowsTheRecorderOrderAndListsProfiles) {
    settings::GetAppParams().CurrentPirrotFormat = 8; // AU: index 7 of the list
    CPirrotPageDlg page(Profiles());
    pages = {&page};
    Run(
        {&page},
        [&](CAppSettingsDlg&) {
            EXPECT_EQ(page.GetCombo(2249)->GetCurSel(), 7);
            EXPECT_EQ(Selected(page, 2249), "Sun AU Audio (*.au)");
            // The stored format is passed to the manager when the page opens, as the profile list
            // depends on it.
            EXPECT_EQ(manager->GetFormat(), 8);
            EXPECT_GE(page.GetCombo(2250)->GetCount(), 1);
            // Position 0 holds id 4, another case where position and id differ. The manager
            // switches at once, before OK.
            Pick(page, 2249, 0);
            EXPECT_EQ(manager->GetFormat(), 4);
        },
        wk::IDOK);
    EXPECT_EQ(settings::GetAppParams().CurrentPirrotFormat, 4);
}

// ---- acceleration and proxy pages

TEST_F(Fixture, AccelerationEnablingAdapterAndDeinterlacing) {
    auto& p = settings::GetAppParams();
    // Both uses of hardware are off, so the page opens with the dependent combos disabled. The
    // stored 5 and 4 below belong to those combos and have to survive that.
    p.UseHWInDecoder = 0;
    p.UseHWForStoryboard = 0;
    p.HWDecoderType = 5;
    p.HWMinResolution = 4;
    // A card that is no longer in the list cannot be selected. The combo stays at -1, and OK keeps
    // the stored name, so the choice returns if the card does.
    p.OpenGLDeviceName = "Removed card";
    // -1 is a real choice here: it is shown as "Don't use deinterlacing" and must come back from
    // OK as -1.
    p.CoreDeinterlacingMode = -1;
    COptimizationPage page([] {
        return std::vector<GraphicsAdapter>{{"Card A", true}, {"Card B", false}};
    });
    pages = {&page};
    Run(
        {&page},
        [&](CAppSettingsDlg&) {
            // An adapter no context could be made on is listed, in its place, as not usable.
            ASSERT_EQ(page.GetCombo(2416)->GetCount(), 2);
            EXPECT_EQ(page.GetCombo(2416)->GetLBText(0), "Card A");
            EXPECT_EQ(page.GetCombo(2416)->GetLBText(1), "Card B (not usable)");
            EXPECT_FALSE(page.GetCombo(2323)->IsWindowEnabled());
            EXPECT_FALSE(page.GetCombo(2322)->IsWindowEnabled());
            EXPECT_EQ(page.GetCombo(2416)->GetCurSel(), -1);
            EXPECT_EQ(Selected(page, 2318), "Don't use deinterlacing");
            // The state is set first and the notification sent after it, because the page's
            // handler reads the check box to decide what to enable.
            page.SetChecked(2032, true);
            Click(page, 2032);
            EXPECT_TRUE(page.GetCombo(2323)->IsWindowEnabled());
            // Check box 2032 controls combo 2323 alone, so 2322 stays disabled.
            EXPECT_FALSE(page.GetCombo(2322)->IsWindowEnabled());
            // Switched off again so that OK runs with the combos disabled, the state in which
            // their stored values could be lost.
            page.SetChecked(2032, false);
            Click(page, 2032);
        },
        wk::IDOK);
    EXPECT_EQ(p.HWDecoderType, 5);
    EXPECT_EQ(p.HWMinResolution, 4);
    EXPECT_EQ(p.OpenGLDeviceName, "Removed card");
    EXPECT_EQ(p.CoreDeinterlacingMode, -1);
}

TEST_F(Fixture, ProxyExportResolutionWithoutAPreviewEntry) {
    auto& p = settings::GetAppParams();
    // The same value 7 is given to both settings: the export list has an entry for it, "2160P",
    // and the preview list has none.
    p.ExportProxy = 7;
    p.PreviewProxy = 7;
    CProxyPageDlg page;
    pages = {&page};
    Run(
        {&page},
        [&](CAppSettingsDlg&) {
            EXPECT_EQ(Selected(page, 2321), "2160P");
            EXPECT_EQ(page.GetCombo(2320)->GetCurSel(), -1);
        },
        wk::IDOK);
    EXPECT_EQ(p.ExportProxy, 7);
    EXPECT_EQ(p.PreviewProxy, 7); // nothing selected: left as it was
}

// The proxy media resolution is kept by a combo that is never shown and takes no room.
TEST_F(Fixture, HiddenProxyResolutionFollowsItsParameter) {
    auto& p = settings::GetAppParams();
    // The starting value is a known entry, so the check below shows that the combo is filled and
    // set although nobody can see it.
    p.ProxyResolution = 3;
    CProxyPageDlg page;
    pages = {&page};
    Run(
        {&page},
        [&](CAppSettingsDlg&) {
            wk::ComboBox* hidden = page.GetCombo(2322);
            ASSERT_NE(hidden, nullptr);
            EXPECT_FALSE(hidden->IsWindowVisible());
            EXPECT_EQ(hidden->GetCount(), 6);
            EXPECT_EQ(Selected(page, 2322), "1/8 of the source");
            // Compares the tops of the rows around the hidden combo. With combos 20 high, the tops
            // have to be less than 48 apart, and a row kept free for the hidden one would push
            // them further.
            RECT shown{}, kept{};
            page.GetCombo(2321)->GetWindowRect(&shown);
            page.GetCombo(2317)->GetWindowRect(&kept);
            EXPECT_LT(kept.top - shown.top, 2 * (shown.bottom - shown.top) + 8); // no gap for it
            // No notification is sent, so the value has to be read from the combo itself when OK
            // is applied.
            hidden->SetCurSel(5);
        },
        wk::IDOK);
    EXPECT_EQ(p.ProxyResolution, 5);
}

// ---- internet connection page

TEST(InternetPorts, LeadingDigitsAndRefusedRanges) {
    // Reading stops at the first other character, so "8080a" is 8080. No digits at all give 0, for
    // "" and "abc" alike. 65535 is the highest port accepted, and 99999 is refused. A minus sign
    // is refused too and is not treated as text without digits.
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"8080a", 8080},      {"", 0},    {"65535", 65535}, {"99999", std::nullopt},
        {"-1", std::nullopt}, {"abc", 0},
    };
    for (const auto& [text, port] : cases)
        EXPECT_EQ(CInternetPageDlg::ParsePort(text), port) << text;
}

TEST_F(Fixture, InternetPortsAndMapKeys) {
    auto& p = settings::GetAppParams();
    p.ProxyPort = 3128;
    p.GPXMapLanguage = 5;
    {
        CInternetPageDlg page;
        pages = {&page};
        Run(
            {&page},
            [&](CAppSettingsDlg& d) {
                page.SetDlgItemText(1004, "99999");
                // One edit serves the keys of both map providers, and provider 0 is active now.
                // Picking provider 1 has to put this key aside and show that provider's own key,
                // which is still empty.
                page.SetDlgItemText(1010, "osm-key");
                Pick(page, 2625, 1);
                EXPECT_EQ(page.GetDlgItemText(1010), "");
                page.SetDlgItemText(1010, "google\x01key");
                // The pages are loaded again from the settings, so the keys typed above are gone
                // and the provider is back to the stored one. That is why both keys are typed
                // again below.
                d.RefreshPages(1); // as import or reset do
                // The language is looked up by the number attached to the item, not by its
                // position.
                EXPECT_EQ(page.GetComboData(2626), 5);
                page.SetDlgItemText(1010, "osm-key");
                Pick(page, 2625, 1);
                // The control character in the middle is dropped when the key is stored, leaving
                // "googlekey".
                page.SetDlgItemText(1010, "google\x01key");
            },
            wk::IDOK);
        EXPECT_EQ(p.ProxyPort, 3128); // refused, kept
        // This key was not in the edit when OK was pressed. It is stored all the same, because the
        // page remembers the key of the provider left behind.
        EXPECT_EQ(p.APIKeyOSM, "osm-key");
        EXPECT_EQ(p.APIKeyGoogle, "googlekey");
        EXPECT_EQ(p.GPXMapProvider, 1);
    }
    {
        CInternetPageDlg page;
        pages = {&page};
        Run(
            {&page},
            [&](CAppSettingsDlg&) {
                // This would be a valid port, 8080, so finding 3128 afterwards is due to Cancel
                // alone.
                page.SetDlgItemText(1004, "8080a");
                page.SetDlgItemText(1010, "other");
            },
            wk::IDCANCEL);
        EXPECT_EQ(p.ProxyPort, 3128);
        EXPECT_EQ(p.APIKeyGoogle, "googlekey");
    }
    CInternetPageDlg page;
    pages = {&page};
    // An empty port is not refused but read as 0, unlike a number that is too high, which keeps
    // the stored value.
    Run(
        {&page}, [&](CAppSettingsDlg&) { page.SetDlgItemText(1004, ""); }, wk::IDOK);
    EXPECT_EQ(p.ProxyPort, 0);
}

TEST_F(Fixture, ProxyRowsEnableAndTheSignInTakesThePagesProxy) {
    auto& p = settings::GetAppParams();
    // Authentication is stored as wanted but the proxy is off, so its rows have to start disabled:
    // both switches must be on.
    p.UseProxy = 0;
    p.NeedAuth = 1;
    std::optional<http::ProxySettings> used;
    const CloudSignIn signIn = [&](const std::string&, const std::string&,
                                   const http::ProxySettings* proxy) {
        // Copied because the checks run after the dialog has closed, and the settings behind the
        // pointer need not live longer than the call.
        if (proxy)
            used = *proxy;
        return 0;
    };
    CInternetPageDlg page(signIn);
    pages = {&page};
    Run(
        {&page},
        [&](CAppSettingsDlg&) {
            auto enabled = [&](UINT id) { return page.GetDlgItem(id)->IsWindowEnabled() != FALSE; };
            EXPECT_FALSE(enabled(1006));
            EXPECT_FALSE(enabled(1007));
            page.SetChecked(2246, true);
            Click(page, 2246);
            // Switching the proxy on also enables the login row 1007 at once, since authentication
            // was already stored as wanted.
            EXPECT_TRUE(enabled(1006) && enabled(1004) && enabled(1223) && enabled(1007));
            page.SetChecked(1223, false);
            Click(page, 1223);
            EXPECT_FALSE(enabled(1007) || enabled(1005));
            // Switched on again so that the sign-in below has to hand over the authentication and
            // its login.
            page.SetChecked(1223, true);
            Click(page, 1223);
            // The sign-in takes the proxy as the page shows it, not as stored.
            page.SetDlgItemText(1006, "127.0.0.1");
            // The port goes through the same reading of leading digits as on OK, so "3128x" has to
            // arrive as 3128.
            page.SetDlgItemText(1004, "3128x");
            page.SetDlgItemText(1007, "proxy-user");
            // Login and password are typed with notifications, since the page follows edits to
            // them to decide whether button 2253 can be used and whether the password is new.
            Type(page, 1008, "user");
            Type(page, 1009, "secret");
            Click(page, 2253);
        },
        wk::IDCANCEL);
    // An ASSERT, because reading an empty optional in the lines below would be undefined. It is
    // empty if the sign-in was not called or got no proxy.
    ASSERT_TRUE(used.has_value());
    EXPECT_EQ(used->host, "127.0.0.1");
    EXPECT_EQ(used->port, 3128);
    EXPECT_TRUE(used->needAuth);
    EXPECT_EQ(used->login, "proxy-user");
    EXPECT_EQ(p.UseProxy, 0); // the page was cancelled
}

TEST_F(Fixture, SecretsAreNotExportedAndANulEndsThePassword) {
    auto& p = settings::GetAppParams();
    p.ProxyPassword = "proxy-secret-1";
    p.APIKeyGoogle = "google-secret-2";
    std::string signedWith;
    const CloudSignIn signIn = [&](const std::string&, const std::string& password,
                                   const http::ProxySettings*) {
        signedWith = password;
        return 0;
    };
    const fs::path file = fs::path(::testing::TempDir()) / "dg8_export.settings";
    CInternetPageDlg page(signIn);
    pages = {&page};
    Run(
        {&page},
        [&](CAppSettingsDlg& d) {
            // This key is just typed and not stored, so the export is checked for values on the
            // page as well as for the two in the settings.
            page.SetDlgItemText(1010, "osm-secret-3");
            ASSERT_TRUE(d.ExportTo(file.string()));
            Type(page, 1008, "user");
            // The length is given because a string built from the literal alone would already stop
            // at the NUL. This way all five characters reach the page, which has to cut them to
            // "ab".
            Type(page, 1009, std::string("ab\0cd", 5));
            Click(page, 2253);
        },
        wk::IDCANCEL);
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // Shows that the file really holds this page's parameters. Without it the search for secrets
    // would also pass on an empty file.
    EXPECT_NE(text.find("UpdatePeriod"), std::string::npos);
    for (const char* secret : {"proxy-secret-1", "google-secret-2", "osm-secret-3"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    EXPECT_EQ(signedWith, "ab");
}

TEST_F(Fixture, CloudAccountSaveLogoutAndFailedSignIn) {
    auto& p = settings::GetAppParams();
    std::vector<std::pair<std::string, std::string>> signIns;
    // Captured by reference, so the test changes what the sign-in returns while the page is open:
    // 0 accepts, anything else refuses.
    int result = 0;
    std::string kept;
    const CloudSignIn signIn = [&](const std::string& login, const std::string& password,
                                   const http::ProxySettings* proxy) {
        signIns.emplace_back(login, password);
        // The settings were reset and no proxy was switched on, so the page has to pass null and
        // not a filled but unused proxy.
        EXPECT_EQ(proxy, nullptr);
        return result;
    };
    store.saved = {{"old@example.org", "stored-secret"}};
    p.CloudUserLogin = "old@example.org";
    {
        CInternetPageDlg page(signIn, &kept);
        pages = {&page};
        Run(
            {&page},
            [&](CAppSettingsDlg&) {
                // A stored password shows as the placeholder, never itself.
                EXPECT_EQ(page.GetDlgItemText(1009), CInternetPageDlg::PasswordPlaceholder());
                // Nothing has been edited yet, so there is nothing to save.
                EXPECT_FALSE(page.GetDlgItem(2253)->IsWindowEnabled());
                // Only the login changed, no password for it: the login is stored, nothing deleted.
                Type(page, 1008, "new@example.org");
                EXPECT_TRUE(page.GetDlgItem(2253)->IsWindowEnabled());
                Click(page, 2253);
                // The stored password belongs to the old login and must not be sent along with the
                // new one, so no sign-in happens.
                EXPECT_TRUE(signIns.empty());
                EXPECT_EQ(store.deletes, 0);
                // The save button writes the login straight to the settings, without waiting for
                // the dialog's OK.
                EXPECT_EQ(p.CloudUserLogin, "new@example.org");
                // A new password signs in; the account stays saved after Cancel.
                Type(page, 1009, "fresh-secret");
                Click(page, 2253);
                ASSERT_EQ(signIns.size(), 1u);
                EXPECT_EQ(signIns[0].second, "fresh-secret");
                EXPECT_EQ(store.saved["new@example.org"], "fresh-secret");
                // An accepted password is also copied to the caller's string, where it stands for
                // the current sign-in.
                EXPECT_EQ(kept, "fresh-secret");
                // A refused sign-in shows its key and keeps what is stored.
                result = 3;
                Type(page, 1009, "wrong");
                Click(page, 2253);
                // The store is written after a successful sign-in, so the refused "wrong" has not
                // replaced the good password.
                EXPECT_EQ(store.saved["new@example.org"], "fresh-secret");
                ASSERT_FALSE(asked.empty());
                // The button stays usable so the user can correct the password and try again.
                EXPECT_TRUE(page.GetDlgItem(2253)->IsWindowEnabled());
            },
            wk::IDCANCEL);
        EXPECT_EQ(p.CloudUserLogin, "new@example.org");
        EXPECT_EQ(store.saved["new@example.org"], "fresh-secret");
    }
    {
        // Save without touching the password signs in with the stored one, not the placeholder.
        result = 0;
        CInternetPageDlg page(signIn, &kept);
        pages = {&page};
        Run(
            {&page},
            [&](CAppSettingsDlg&) {
                // The same login is typed again just to send the change notification that enables
                // the button. The password edit is left alone and still shows the placeholder.
                Type(page, 1008, "new@example.org");
                Click(page, 2253);
                // The third call in all: the accepted and the refused one came from the page
                // before.
                ASSERT_EQ(signIns.size(), 3u);
                EXPECT_EQ(signIns[2].second, "fresh-secret");
                // Logging out empties the store, the caller's string and the password edit at
                // once. The Cancel that follows does not bring them back.
                Click(page, 2254); // logout
                EXPECT_EQ(page.GetDlgItemText(1009), "");
                EXPECT_FALSE(page.GetDlgItem(2253)->IsWindowEnabled());
            },
            wk::IDCANCEL);
        EXPECT_TRUE(store.saved.empty());
        EXPECT_TRUE(kept.empty());
    }
    CInternetPageDlg page(signIn, &kept);
    pages = {&page};
    Run(
        {&page},
        [&](CAppSettingsDlg&) {
            // Logging out forgets the password but not the login, so the next page still offers
            // it. With no stored password there is no placeholder either.
            EXPECT_EQ(page.GetDlgItemText(1008), "new@example.org");
            EXPECT_EQ(page.GetDlgItemText(1009), "");
        },
        wk::IDCANCEL);
}

// ---- keyboard shortcuts page

struct HotkeysFixture : Fixture {
    void SetUp() override {
        // Has to come first, because it resets the settings and would wipe the data path set
        // below.
        Fixture::SetUp();
        root = fs::path(::testing::TempDir()) / "dg8_shortcuts";
        // The folder has a fixed name, so files left by an earlier test would otherwise count as
        // the user's own.
        fs::remove_all(root);
        fs::create_directories(root / "program" / "Shortcuts");
        fs::create_directories(root / "data" / "Shortcuts");
        SetShortcutsProgramFolder((root / "program").string());
        settings::GetAppParams().AppDataPath = (root / "data").string() + "/";
        // The program's default scheme has the extension dxml, while the user's copy of it is
        // Default.xml. Group 221 of the page is Main in the file, and group 223 is Timeline.
        Write(root / "program" / "Shortcuts" / "Default.dxml",
              "<Main><Shortcut Id=\"22032\" Key=\"Ctrl+Shift+N\"/>"
              "<Shortcut Id=\"22012\" Key=\"Ctrl+N\"/></Main>"
              "<Timeline><Shortcut Id=\"7006\" Key=\"Ctrl+Q\"/></Timeline>");
        Write(root / "program" / "Shortcuts" / "Alt.xml",
              "<Main><Shortcut Id=\"22032\" Key=\"F7\"/></Main>");
        services.ribbonSections = [] {
            return std::vector<ShortcutSection>{
                {"Project", 221, {{22012, "New project", "", {}}, {22032, "Add scene", "", {}}}}};
        };
    }
    static void Write(const fs::path& path, const std::string& groups) {
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete when the function returns. An existing file is replaced.
        std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                            << "<Shortcuts CompactMode=\"1\">" << groups << "</Shortcuts>\n";
    }
    // A file that cannot be opened gives an empty text, so a comparison against expected content
    // still fails.
    static std::string Read(const fs::path& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path User(const char* name) const { return root / "data" / "Shortcuts" / name; }
    fs::path root;
    // A test may change these before it builds its page, as the one for typed keys does.
    HotkeysServices services;
};

TEST_F(HotkeysFixture, NothingIsReadBeforeTheFirstShowing) {
    Write(User("Default.xml"), "<Main><Shortcut Id=\"22032\" Key=\"Ctrl+Alt+N\"/></Main>");
    CGeneralPageDlg general;
    CHotkeysPageDlg page(services);
    pages = {&general, &page};
    Run(
        {&general},
        [&](CAppSettingsDlg& d) {
            // Adding the page to the dialog must not read any file. The missing twin in the next
            // line proves it, because loading makes one.
            EXPECT_FALSE(page.IsLoaded());
            EXPECT_FALSE(fs::exists(User("Default.xml.orig")));
            d.SelectPage(1);
            EXPECT_TRUE(page.IsLoaded());
            EXPECT_TRUE(fs::exists(User("Default.xml.orig")));
            EXPECT_EQ(page.GetShortcutText(221, 22032), "Ctrl+Alt+N"); // the user's file
        },
        wk::IDOK);
    // The twin is there for undoing on Cancel, so OK removes it once the edits are final.
    EXPECT_FALSE(fs::exists(User("Default.xml.orig")));
}

TEST_F(HotkeysFixture, ResetMovesTheUserFileAsideAndReadsTheProgramsAgain) {
    Write(User("Default.xml"), "<Main><Shortcut Id=\"22032\" Key=\"Ctrl+Alt+N\"/></Main>");
    // An older backup is already there, and the reset has to replace it instead of failing on the
    // existing name.
    Write(User("Default.xml.bak"), "<Main/>");
    CHotkeysPageDlg page(services);
    pages = {&page};
    Run(
        {&page},
        [&](CAppSettingsDlg&) {
            page.ResetScheme();
            EXPECT_FALSE(fs::exists(User("Default.xml")));
            EXPECT_NE(Read(User("Default.xml.bak")).find("Ctrl+Alt+N"), std::string::npos);
            // With the user's file out of the way, the keys come from the program's scheme:
            // Ctrl+Shift+N and no longer Ctrl+Alt+N.
            EXPECT_EQ(page.GetShortcutText(221, 22032), "Ctrl+Shift+N");
        },
        wk::IDOK);
}

TEST_F(HotkeysFixture, AssigningATakenCombination) {
    // Command 22032 holds Ctrl+Shift+N at the start. Giving it the same keys again asks nothing
    // and adds nothing. Giving them to 22012 asks first: No leaves both commands alone, while Yes
    // takes them from 22032 and puts them after Ctrl+N. Command 7006 is in another group, so both
    // may hold them without a question.
    struct Case {
        unsigned group;
        UINT command;
        const char* keys;
        INT_PTR answer;
        bool asks;
        std::string after22032; // the text of command 22032 afterwards
        std::string afterCommand;
    } cases[] = {
        {221, 22032, "Ctrl+Shift+N", wk::IDYES, false, "Ctrl+Shift+N", "Ctrl+Shift+N"},
        {221, 22012, "Ctrl+Shift+N", wk::IDNO, true, "Ctrl+Shift+N", "Ctrl+N"},
        {221, 22012, "Ctrl+Shift+N", wk::IDYES, true, "", "Ctrl+N; Ctrl+Shift+N"},
        {223, 7006, "Ctrl+Shift+N", wk::IDYES, false, "Ctrl+Shift+N", "Ctrl+Q; Ctrl+Shift+N"},
    };
    for (const Case& c : cases) {
        // A new page for every case, closed with Cancel, so the assignment of one case does not
        // reach the next.
        CHotkeysPageDlg page(services);
        pages = {&page};
        asked.clear();
        answer = c.answer;
        Run(
            {&page},
            [&](CAppSettingsDlg&) {
                ASSERT_TRUE(page.SelectCommand(c.group, c.command)) << c.command;
                ASSERT_TRUE(page.CaptureKeys(c.keys));
                page.OnAssign();
                EXPECT_EQ(!asked.empty(), c.asks) << c.command;
                EXPECT_EQ(page.GetShortcutText(221, 22032), c.after22032) << c.command;
                EXPECT_EQ(page.GetShortcutText(c.group, c.command), c.afterCommand) << c.command;
            },
            wk::IDCANCEL);
    }
}

TEST_F(HotkeysFixture, ConflictTextIgnoresFlagTwoAndFindsHiddenRows) {
    CHotkeysPageDlg page(services);
    pages = {&page};
    Run(
        {&page},
        [&](CAppSettingsDlg&) {
            // Built by hand because captured keys do not carry the extra flag. A comparison of the
            // raw flags would see two different shortcuts, although the user presses the same
            // Ctrl+J.
            wk::Shortcut odd;
            odd.command = 22012;
            odd.first.key = 'J';
            odd.first.fVirt = wk::FVIRTKEY | wk::FCONTROL | wk::FNOINVERT;
            page.GetGroupManager(221)->Add(odd);
            ASSERT_TRUE(page.SelectCommand(221, 22032));
            page.CaptureKeys("Ctrl+J");
            EXPECT_EQ(page.GetConflictText(), "[Project] New project");
            // With a filter hiding the holder's row the text still names it.
            page.SetFilterText("Add scene");
            // The filter keeps the row of 22032 and hides that of 22012, so the holder has to be
            // found in the command data and not among the visible rows.
            ASSERT_TRUE(page.SelectCommand(221, 22032));
            page.CaptureKeys("Ctrl+J");
            EXPECT_EQ(page.GetConflictText(), "[Project] New project");
        },
        wk::IDCANCEL);
}

TEST_F(HotkeysFixture, RowsCarryTheirSectionTitleSoAFilterShowsTheSection) {
    CHotkeysPageDlg page(services);
    pages = {&page};
    Run(
        {&page},
        [&](CAppSettingsDlg&) {
            const auto captions = page.GetCommandCaptions();
            // The fixture supplies two commands, so a count this high can only come with the
            // built-in tables included.
            ASSERT_GT(captions.size(), 60u); // the built-in tables too
            for (const std::string& caption : captions)
                EXPECT_EQ(caption[0], '[') << caption;
            // Taken from the language texts, so the test follows a change of the wording.
            const std::string title = "[" + dlg::Key("HotkeySettings.PlayerToolbar") + "]";
            page.SetFilterText(title);
            int commands = 0;
            wk::ReportRows* rows = page.GetList().GetRows();
            for (int i = 0; i < rows->GetCount(); ++i) {
                wk::ReportRecord* r = rows->GetAt(i)->GetRecord();
                // Heading rows carry no command number, so they are left out of the count. A row
                // may also have no record at all.
                if (r && r->GetItem(0)->GetItemData() > 0) {
                    ++commands;
                    // Searching backwards from position 0 can match at the start alone, so this is
                    // a test for a prefix.
                    EXPECT_EQ(r->GetItem(0)->GetCaption(nullptr).rfind(title, 0), 0u);
                }
            }
            EXPECT_EQ(commands, 21);
        },
        wk::IDCANCEL);
}

TEST_F(HotkeysFixture, CancelRestoresUserFilesAndRemovesNewOnes) {
    Write(User("Default.xml"), "<Main><Shortcut Id=\"22032\" Key=\"Ctrl+Alt+N\"/></Main>");
    // Both schemes have a user file now, so Cancel has two files to restore and not just the one
    // of the scheme shown last.
    fs::copy_file(root / "program" / "Shortcuts" / "Alt.xml", User("Alt.xml"));
    const std::string defaultBefore = Read(User("Default.xml"));
    const std::string altBefore = Read(User("Alt.xml"));
    {
        CHotkeysPageDlg page(services);
        pages = {&page};
        Run(
            {&page},
            [&](CAppSettingsDlg&) {
                // Edits one scheme after the other. Changing from scheme 0 to 1 writes the edits
                // of scheme 0, and those of scheme 1 are still unsaved when the loop ends.
                for (int scheme : {0, 1}) {
                    page.ChooseScheme(scheme);
                    ASSERT_TRUE(page.SelectCommand(221, 22012));
                    page.CaptureKeys("Ctrl+Shift+F12");
                    page.OnAssign();
                }
                page.ChooseScheme(0); // writes the second scheme's edits
                EXPECT_NE(Read(User("Alt.xml")), altBefore);
                EXPECT_NE(Read(User("Default.xml")), defaultBefore);
            },
            wk::IDCANCEL);
    }
    // Compared as whole text, so the file has to come back exactly and not merely with the same
    // shortcuts.
    EXPECT_EQ(Read(User("Default.xml")), defaultBefore);
    EXPECT_EQ(Read(User("Alt.xml")), altBefore);
    EXPECT_FALSE(fs::exists(User("Default.xml.orig")));
    // A scheme without a user file, written by a scheme change: Cancel leaves no file for it.
    fs::remove(User("Alt.xml"));
    CHotkeysPageDlg page(services);
    pages = {&page};
    Run(
        {&page},
        [&](CAppSettingsDlg&) {
            page.ChooseScheme(1);
            ASSERT_TRUE(page.SelectCommand(221, 22012));
            page.CaptureKeys("Ctrl+Shift+F12");
            page.OnAssign();
            page.ChooseScheme(0);
            // The file has to exist at this point, or the check after Cancel would pass without
            // anything having been removed.
            EXPECT_TRUE(fs::exists(User("Alt.xml")));
        },
        wk::IDCANCEL);
    EXPECT_FALSE(fs::exists(User("Alt.xml")));
}

TEST_F(HotkeysFixture, BadSchemeFilesLoadWhatTheyCan) {
    // Four kinds of entry: a good one, the same one again, one with an unknown key name and one
    // whose id is no number. The bad ones must not stop the rest from loading.
    std::string entries = "<Shortcut Id=\"22032\" Key=\"Ctrl+Alt+N\"/>"
                          "<Shortcut Id=\"22032\" Key=\"Ctrl+Alt+N\"/>" // a duplicate
                          "<Shortcut Id=\"22012\" Key=\"Ctrl+NoSuchKey\"/>"
                          "<Shortcut Id=\"../x\" Key=\"F9\"/>";
    for (int i = 0; i < 100000; ++i)
        entries += "<Shortcut Id=\"59999\" Key=\"F11\"/>"; // an unknown command, 10^5 times
    Write(User("Default.xml"), "<Main>" + entries + "</Main>");
    // Cut off in the middle of a tag, to check that a scheme file that cannot be parsed does not
    // disturb the page.
    Write(User("Broken.xml"), "<Main><Shortcut");
    CHotkeysPageDlg page(services);
    pages = {&page};
    Run(
        {&page},
        [&](CAppSettingsDlg&) {
            // Duplicates in a file are not merged: both are kept and shown, joined by a semicolon.
            EXPECT_EQ(page.GetShortcutText(221, 22032), "Ctrl+Alt+N; Ctrl+Alt+N");
            // The entry for this command had an unknown key and was dropped. The program's Ctrl+N
            // does not step in, because the user's file does contain the Main group.
            EXPECT_EQ(page.GetShortcutText(221, 22012), "");
            // A group the file lacks takes the built-in table, not the program's file.
            EXPECT_EQ(page.GetShortcutText(223, 7006), "Num /, Num /; /, /; \\, \\");
        },
        wk::IDCANCEL);
    // A file named by no listed scheme builds no path: only the listed files got twins.
    EXPECT_FALSE(fs::exists(User("Default.xml.orig")));
    // This is where "../x" would lead if the id were used as a name inside the Shortcuts folder.
    EXPECT_FALSE(fs::exists(root / "data" / "x.orig"));
}

TEST_F(HotkeysFixture, TypedKeysReachTheCaptureBeforeTheDialog) {
    // Declared outside the page's block because the page still changes it while being destroyed,
    // as the last check of the test shows.
    wk::ShortcutManager main;
    services.mainShortcuts = &main;
    {
        CHotkeysPageDlg page(services);
        EXPECT_TRUE(main.AcceptsPlainEscape()); // while the page lives
        pages = {&page};
        Run(
            {&page},
            [&](CAppSettingsDlg& d) {
                ASSERT_TRUE(page.SelectCommand(221, 22012));
                const wk::HWND capture = page.GetDlgItemHwnd(2246);
                h.Key('K', {wk::VK_CONTROL, wk::VK_SHIFT}, capture);
                EXPECT_EQ(page.GetDlgItemText(2246), "Ctrl+Shift+K");
                // Escape would normally cancel the dialog. The capture has to get the key first,
                // and the next line checks that the dialog is still open.
                h.Key(wk::VK_ESCAPE, {}, capture); // captured, the dialog stays
                EXPECT_FALSE(d.IsModalDone());
                // Plain Escape counts as a usable shortcut here because the page made the main
                // manager accept it.
                EXPECT_TRUE(page.GetDlgItem(2262)->IsWindowEnabled());
                page.OnAssign();
                EXPECT_EQ(page.GetShortcutText(221, 22012),
                          "Ctrl+N; " + wk::GetKeyName(wk::VK_ESCAPE));
            },
            wk::IDCANCEL);
    }
    // The page's destructor takes the permission back, so Escape alone is accepted no longer than
    // the page exists.
    EXPECT_FALSE(main.AcceptsPlainEscape());
}

TEST_F(HotkeysFixture, AutomationAssignsAndOkWritesTheUsersScheme) {
    settings::GetAppParams().UsedShortcuts = "../../etc/passwd"; // no path out of the folders
    CGeneralPageDlg general;
    CHotkeysPageDlg page(services);
    pages = {&general, &page};
    Run(
        {&general},
        [&](CAppSettingsDlg& d) {
            // One good entry and two bad ones, an unknown command and keys that cannot be read.
            // The good one is added after the existing keys, and the others are skipped without an
            // error. The page has not been shown, so the answer also has to get it loaded.
            d.OnAutomationAnswer(R"({"page":"Keyboard shortcuts","shortcuts":[)"
                                 R"({"group":"Main","command":22032,"keys":"Ctrl+Shift+K"},)"
                                 R"({"group":"Main","command":99999,"keys":"Ctrl+Shift+L"},)"
                                 R"({"group":"Main","command":22012,"keys":"NoSuchKey+"}]})");
            EXPECT_EQ(page.GetShortcutText(221, 22032), "Ctrl+Shift+N; Ctrl+Shift+K");
            EXPECT_EQ(page.GetShortcutText(221, 22012), "Ctrl+N");
        },
        wk::IDOK);
    EXPECT_EQ(settings::GetAppParams().UsedShortcuts, "");
    // The edit goes to the user's folder under the default scheme, although no user file existed
    // before.
    const std::string written = Read(User("Default.xml"));
    EXPECT_NE(written.find("Ctrl+Shift+K"), std::string::npos);
    EXPECT_TRUE(fs::exists(User("Default.xml")));
}

TEST(HotKeyEdit, KeysAndThePlainEscapeSwitch) {
    wk::test::Harness h;
    wk::Dialog parent;
    wk::ShortcutManager manager;
    wk::HotKeyEdit edit;
    edit.SetManager(&manager);
    // Keys are given directly with their modifier flags, so the capture is tested without a window
    // or key messages.
    edit.TakeKey('K', wk::FCONTROL | wk::FSHIFT);
    EXPECT_EQ(wk::FormatShortcutKeys(edit.GetCapture()), "Ctrl+Shift+K");
    EXPECT_TRUE(edit.IsValidCapture());
    edit.TakeKey(wk::VK_SHIFT, wk::FSHIFT); // a modifier alone changes nothing
    EXPECT_EQ(wk::FormatShortcutKeys(edit.GetCapture()), "Ctrl+Shift+K");
    // Replaces the earlier capture. The key is taken in either case, and whether it is valid is a
    // separate question for the manager.
    edit.TakeKey(wk::VK_ESCAPE, 0);
    EXPECT_FALSE(edit.IsValidCapture());
    manager.SetAcceptPlainEscape(true);
    // The capture is the same as before. The manager is asked at the time of the check, so its new
    // setting counts at once.
    EXPECT_TRUE(edit.IsValidCapture());
    // Keys that cannot be read are refused as a whole, and the valid Escape captured before does
    // not remain in place.
    EXPECT_FALSE(edit.SetKeys("Ctrl+NoSuchKey"));
    EXPECT_FALSE(edit.IsValidCapture());
}

} // namespace
} // namespace qc::ui
