/*
 * Runs the dialog that sets up a new project: it starts from the stored application defaults, lets
 * the user change them, and on Finish writes them back to the defaults and into the project. The
 * chosen tile decides the path: blank project and slideshow go straight to Finish, an import first
 * adds files and may take title, size, rate and date from a single one, and the two capture kinds
 * run an external program instead. The combo boxes carry their values as item data and depend on
 * the device, so the device has to be set before the values that follow it. m_bInitialising is
 * raised around the code's own writes to the fields, so that the change handlers do not take them
 * for the user's edits.
 */
#include "ui/wizards/WizardProjectSettingsDlg.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <utility>

#include "base/appbase/ApplicationBase.h"
#include "base/appbase/Languages.h"
#include "base/fsutil/Paths.h"
#include "base/langstrings/LanguageManager.h"
#include "base/messages/Message.h"
#include "model/library/MediaResource.h"
#include "model/library/ResourceLibrary.h"
#include "model/project/DeviceTable.h"
#include "model/project/SceneCopies.h"
#include "platform/win/Log.h"
#include "platform/window/core/App.h"
#include "platform/window/core/Menu.h"
#include "settings/params/AppParams.h"
#include "ui/controls/DialogKit.h"
#include "ui/wizards/SiblingTools.h"

namespace qc::ui {

namespace {

namespace fs = std::filesystem;
// Posted from OnInitDialog, so that the import starts from the message queue and not in the middle
// of the dialog's initialisation.
constexpr UINT kMsgShowFirst = wk::WM_USER + 185;
// The devices in the order the chooser offers them.
constexpr int kOfferedDevices[] = {0, 1, 11, 2, 10, 9, 3, 6, 7, 8};
constexpr DWORD kErrorOk = msg::kOk | 0x200;

// Cuts blanks, tabs and line ends from both ends. Text made only of these becomes empty, and that
// is how Finish recognises a title without content.
std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    // Without this return substr would get npos as its start position, which throws.
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// Shows a message by string id and returns the answer, or 0 if Show leaves it unset. A non-empty
// argument goes through ShowFormat to be put into the text; an empty one takes the plain Show.
INT_PTR Message(UINT id, DWORD flags, const std::string& argument = {}) {
    INT_PTR answer = 0;
    msg::CMessage message(std::uint32_t(id), flags, 0);
    if (argument.empty())
        message.Show(answer, nullptr);
    else
        message.ShowFormat(answer, nullptr, argument.c_str());
    return answer;
}

// The search goes on behind the inserted text, so a replacement that contains the searched word,
// such as "pixels" for "pixels", does not loop. The searched text must not be empty, as an empty
// one is found at each position.
std::string Replace(std::string text, const std::string& what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// Builds the dialog in code, in dialog units. The texts here are the English ones; OnInitDialog
// puts the localised captions on the tiles.
wk::DialogTemplate MakeTemplate() {
    using namespace dlg;
    using D = CWizardProjectSettingsDlg;
    wk::DialogTemplate t;
    t.caption = "Project's settings";
    t.size = SIZE{400, 300};
    const DWORD combo = wk::CBS_DROPDOWNLIST | wk::WS_VSCROLL | wk::WS_TABSTOP;
    const char* tiles[] = {"Blank project", "Create slideshow", "Import content", "Video capture",
                           "Screen capture"};
    // Each tile is 76 units wide and starts 78 after the one before, so the last spans 319 to 395.
    // Only the first has WS_GROUP, which makes the five buttons one radio group where checking one
    // clears the others.
    for (int i = 0; i < 5; ++i)
        t.items.push_back(Item(D::kTileFirst + UINT(i), wk::kButtonClass,
                               RECT{7 + i * 78, 7, 83 + i * 78, 21},
                               wk::BS_AUTORADIOBUTTON | (i == 0 ? wk::WS_GROUP : 0u)));
    for (int i = 0; i < 5; ++i)
        t.items[std::size_t(i)].text = tiles[i];
    // Rows of 16 dialog units from y = 30; labels at x 7, fields at x 70.
    auto row = [](int i) { return 30 + i * 16; };
    // The labels share the id 0xFFFF and so cannot be looked up one by one; RemoveTiles reaches
    // them by walking the child windows.
    auto label = [&](const char* text, int i, int x = 7, int w = 60) {
        return Label(0xFFFF, text, RECT{x, row(i) + 2, x + w, row(i) + 12});
    };
    // The description field is 26 units high, from 78 to 104, and so covers the start of row 4 at
    // 94. That is why the device follows in row 5 at 110.
    const std::vector<wk::DialogItem> rest = {
        label("Project title", 0),
        EditBox(D::kTitle, RECT{70, row(0), 393, row(0) + 12}),
        label("Author", 1),
        EditBox(D::kAuthor, RECT{70, row(1), 225, row(1) + 12}),
        label("Publisher", 1, 232, 50),
        EditBox(D::kPublisher, RECT{285, row(1), 393, row(1) + 12}),
        label("Copyright", 2),
        EditBox(D::kCopyright, RECT{70, row(2), 225, row(2) + 12}),
        label("Date", 2, 232, 50),
        EditBox(D::kDate, RECT{285, row(2), 365, row(2) + 12}),
        Button(D::kCalendar, "...", RECT{368, row(2) - 1, 393, row(2) + 13}),
        label("Description", 3),
        EditBox(D::kDescription, RECT{70, row(3), 393, row(3) + 26}, wk::ES_MULTILINE),
        label("Device", 5),
        Item(D::kDevice, wk::kComboBoxClass, RECT{70, row(5), 225, row(5) + 14}, combo),
        Label(D::kWarning, "Warning!!!", RECT{232, row(5) + 2, 393, row(5) + 12}),
        label("Resolution", 6),
        Item(D::kResolution, wk::kComboBoxClass, RECT{70, row(6), 393, row(6) + 14}, combo),
        label("Width", 7),
        EditBox(D::kWidth, RECT{70, row(7), 140, row(7) + 12}),
        label("Height", 7, 232, 50),
        EditBox(D::kHeight, RECT{285, row(7), 355, row(7) + 12}),
        label("Framerate", 8),
        Item(D::kFrameRate, wk::kComboBoxClass, RECT{70, row(8), 225, row(8) + 14}, combo),
        label("Frequency", 9),
        Item(D::kFrequency, wk::kComboBoxClass, RECT{70, row(9), 225, row(9) + 14}, combo),
        label("Channels", 9, 232, 50),
        Item(D::kChannels, wk::kComboBoxClass, RECT{285, row(9), 393, row(9) + 14}, combo),
        label("Color", 10),
        Button(D::kColor, "Color", RECT{70, row(10) - 1, 140, row(10) + 13}),
        label("Opacity", 10, 232, 50),
        EditBox(D::kOpacity, RECT{285, row(10), 355, row(10) + 12}),
        Button(D::kTemplate, "Choose template...", RECT{70, row(11), 225, row(11) + 14}),
        label("Proxy path", 12),
        EditBox(D::kProxy, RECT{70, row(12), 393, row(12) + 12}),
        Button(wk::IDOK, "Finish", RECT{278, 279, 333, 293}, wk::BS_DEFPUSHBUTTON),
        Button(wk::IDCANCEL, "Cancel", RECT{338, 279, 393, 293}),
    };
    t.items.insert(t.items.end(), rest.begin(), rest.end());
    return t;
}

// The tiles' caption strings, in strip order.
constexpr UINT kTileStrings[5] = {24540, 24541, 24547, 24542, 24543};
constexpr const char* kTileEnglish[5] = {"Blank project", "Create slideshow", "Import content",
                                         "Video capture", "Screen capture"};

// Set while a capture program runs. It is shared by all instances of the dialog:
// ShowProjectSettings refuses a second start, and OnCancel puts off closing.
bool g_ToolRunning = false;

// The saveSettings hook comes first, then the application object. With neither of them nothing is
// saved and no error is raised.
void SaveSettings() {
    if (CaptureTools().saveSettings)
        CaptureTools().saveSettings();
    else if (base::CApplicationBase* app = base::CApplicationBase::GetInstance())
        app->SaveRegistrySettings();
}

} // namespace

// One shared set of hooks, built at the first call. Callers get a reference and can fill it in;
// the code here tests each hook before it calls it.
CaptureToolServices& CaptureTools() {
    static CaptureToolServices services;
    return services;
}

// Reads "YYYY-MM-DDTHH:MM:SS" as UTC and returns seconds since 1970, or -1 when the text is not
// usable. Year, month and day are required and missing time parts count as 0, so "1970-01-02"
// gives 86400. Text behind the seconds is ignored.
std::int64_t ParseMediaCreationTime(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &sec) < 3)
        return -1;
    // Before 1970 or far ahead is a camera clock that was never set.
    if (y < 1970 || y > 2999 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 ||
        mi > 59 || sec < 0 || sec > 60)
        return -1;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = sec;
    // timegm takes the fields as UTC, while ReadDate uses mktime because the user types local
    // time.
    const std::time_t t = ::timegm(&tm);
    return t < 0 ? -1 : std::int64_t(t);
}

// A rate key is the frame rate times 1001, which keeps the NTSC rates whole numbers. Key 30030 is
// 30 and shows as "30 fps"; key 30000 is 29.97003, too far from a whole number, and shows as
// "29.970 fps".
std::string FrameRateText(int rateKey) {
    const double fps = rateKey / 1001.0;
    char text[64];
    if (std::fabs(fps * 1000 - std::round(fps) * 1000) < 0.5)
        std::snprintf(text, sizeof text, "%0.0f", fps);
    else
        std::snprintf(text, sizeof text, "%0.3f", fps);
    return std::string(text) + " " + dlg::Str(20036, "fps");
}

// Changes one side of the picture so that width to height becomes aspectX to aspectY. For 720x576
// at 16:9 a non-zero mode keeps the height and gives 1024x576; mode 0 keeps the width, and the
// computed height of 405 becomes 406. With an unknown aspect or an empty size both values stay as
// they are.
void ApplyVideoAspect(int& w, int& h, int aspectX, int aspectY, int reAspectMode) {
    if (aspectX == 0 || aspectY == 0 || w <= 0 || h <= 0)
        return;
    // Cross multiplication compares the ratios without rounding, and the 64-bit products cannot
    // overflow: 16 * 1080 equals 9 * 1920, so 1920x1080 is left alone.
    if (std::int64_t(aspectX) * h == std::int64_t(aspectY) * w)
        return;
    // Rounds to the nearest even number, with odd whole numbers going up: 405 gives 2 *
    // floor(203.0) = 406, and 404.9 gives 404.
    auto nearestEven = [](double q) { return 2 * int(std::floor(q / 2 + 0.5)); };
    if (reAspectMode != 0) {
        w = nearestEven(double(aspectX) * h / aspectY);
        h = EvenDown(h);
    } else {
        h = nearestEven(double(aspectY) * w / aspectX);
        w = EvenDown(w);
    }
}

// Starts the capture program of kind 4 or 5 and returns only when it has ended. The result is 1
// after a run and for the kinds that need no program, and 2 when a program is already running or
// could not be started.
int CWizardProjectSettingsDlg::ShowProjectSettings(int, int kind) {
    if (kind != 4 && kind != 5)
        return 1;
    const char* name = kind == 4 ? "Morwen" : "Delvia";
    // The loop below dispatches messages while the program runs, so the user can press Finish
    // again and get back here before the first call has returned.
    if (g_ToolRunning)
        return 2;
    CaptureToolServices& tools = CaptureTools();
    // The folder is joined without a separator, so programFolder has to end with one.
    const std::string path = tools.programFolder + "Tools/" + name;
    struct stat st {};
    // The common way out of each failed start: the user sees one message whatever the cause, and
    // the log line written before it tells the causes apart.
    auto notImplemented = [] {
        Message(24010, kErrorOk);
        return 2;
    };
    // An empty folder is tested first, since the path would then be relative and be looked up in
    // the current directory.
    if (tools.programFolder.empty() || ::stat(path.c_str(), &st) != 0) {
        QC_LOG_ERROR("\t%s.exe not found", name);
        return notImplemented();
    }
    // Only a regular file of root or the user that nobody else may change is run.
    if (std::string why; !IsTrustedProgram(path, &why)) {
        QC_LOG_ERROR("\t%s.exe is not a trusted program (%s): %s", name, why.c_str(), path.c_str());
        return notImplemented();
    }
    settings::GetAppParams().DefProjectType = kind == 4 ? 2 : 3;
    // A missing spawn hook gives -1 and so ends like a failed start.
    const int pid = tools.spawn ? tools.spawn({path}) : -1;
    if (pid <= 0) {
        QC_LOG_ERROR("Launch %s.exe: fail", name);
        return notImplemented();
    }
    QC_LOG_INFO("Launch %s.exe: done", name);
    g_ToolRunning = true;
    if (tools.hideMainWindow)
        tools.hideMainWindow(true);
    wk::App* app = wk::App::Get();
    // Waits in short steps and handles the pending messages between them, so that the windows keep
    // painting. A press on Cancel arrives in this loop too, and OnCancel then only notes the wish
    // to close. Without a waitProgram hook the loop ends after one pass.
    do {
        if (app)
            app->PumpAll(0, true);
    } while (tools.waitProgram && !tools.waitProgram(pid, 50));
    if (tools.hideMainWindow)
        tools.hideMainWindow(false);
    g_ToolRunning = false;
    // The project type set before the start is stored only here, after a run; the failure exits
    // above do not save it.
    SaveSettings();
    return 1;
}

// The tiles are mapped as one range, and OnTile gets its index by subtracting kTileFirst, so the
// five tile ids have to stay consecutive.
WK_BEGIN_MESSAGE_MAP(CWizardProjectSettingsDlg, wk::Dialog)
WK_ON_CONTROL_RANGE(wk::BN_CLICKED, CWizardProjectSettingsDlg::kTileFirst,
                    CWizardProjectSettingsDlg::kTileFirst + 4, OnTile)
WK_ON_EN_CHANGE(CWizardProjectSettingsDlg::kWidth, OnSizeChanged)
WK_ON_EN_CHANGE(CWizardProjectSettingsDlg::kHeight, OnSizeChanged)
WK_ON_EN_KILLFOCUS(CWizardProjectSettingsDlg::kWidth, OnWidthKillFocus)
WK_ON_EN_KILLFOCUS(CWizardProjectSettingsDlg::kHeight, OnHeightKillFocus)
WK_ON_EN_CHANGE(CWizardProjectSettingsDlg::kTitle, OnTitleChanged)
WK_ON_CBN_SELCHANGE(CWizardProjectSettingsDlg::kDevice, OnDeviceChanged)
WK_ON_CBN_SELCHANGE(CWizardProjectSettingsDlg::kResolution, OnResolutionChanged)
WK_ON_CBN_SELCHANGE(CWizardProjectSettingsDlg::kChannels, OnChannelsChanged)
WK_ON_CBN_SELCHANGE(CWizardProjectSettingsDlg::kFrequency, OnFrequencyChanged)
WK_ON_BN_CLICKED(CWizardProjectSettingsDlg::kTemplate, OnTemplateButton)
WK_ON_BN_CLICKED(CWizardProjectSettingsDlg::kCalendar, OnCalendar)
WK_ON_MESSAGE(kMsgShowFirst, OnShowFirst)
WK_END_MESSAGE_MAP()

CWizardProjectSettingsDlg::CWizardProjectSettingsDlg(project::CProject* project, int mode,
                                                     wk::Wnd* parent)
    : wk::Dialog(IDD_WIZARD_PROJECT_SETTINGS, parent), m_nMode(mode), m_pProject(project),
      m_Hold(project::ProjectRef::Assign(project)) {
    // The base class has been given only the dialog id; the template that belongs to it has to be
    // registered before the dialog is created.
    dlg::EnsureTemplate(IDD_WIZARD_PROJECT_SETTINGS, MakeTemplate);
}

// Returns the value stored with the selected entry, not its position. Without a combo box or a
// selection the caller's fallback is returned, so callers pass a value they can use directly.
int CWizardProjectSettingsDlg::SelectedData(UINT id, int none) const {
    auto* combo = static_cast<wk::ComboBox*>(GetDlgItem(id));
    const int sel = combo ? combo->GetCurSel() : -1;
    return sel < 0 ? none : int(combo->GetItemData(sel));
}

// Selects the entry whose item data equals value. Without orBelow a miss clears the selection, and
// SelectedData then reports its fallback.
void CWizardProjectSettingsDlg::SelectData(UINT id, int value, bool orBelow) {
    auto* combo = static_cast<wk::ComboBox*>(GetDlgItem(id));
    if (!combo)
        return;
    int pick = -1, below = -1;
    for (int i = 0; i < combo->GetCount(); ++i) {
        const int v = int(combo->GetItemData(i));
        if (v == value) {
            pick = i;
            break;
        }
        if (v <= value && (below < 0 || v > int(combo->GetItemData(below))))
            below = i;
    }
    // With orBelow the largest entry under the value is taken, and if there is none, the first
    // entry. Asking for 48000 in a list of 32000 and 44100 selects 44100; asking for 8000 selects
    // the first entry.
    if (pick < 0 && orBelow)
        pick = below >= 0 ? below : (combo->GetCount() > 0 ? 0 : -1);
    combo->SetCurSel(pick);
}

// Fills the fields from the project and the stored defaults. The order matters: the device is
// selected first, its lists are filled next, and only then can rate, frequency and channels be
// selected in them.
BOOL CWizardProjectSettingsDlg::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    const settings::AppParams& params = settings::GetAppParams();
    SetWindowText(dlg::Str(0, "Project's settings") == "" ? "Project's settings" : GetWindowText());
    // Kept so that the button can get its own text back when the template is dropped or has no
    // title.
    m_TemplateCaption = GetDlgItemText(kTemplate);
    for (int i = 0; i < 5; ++i)
        SetDlgItemText(kTileFirst + UINT(i), dlg::Str(kTileStrings[i], kTileEnglish[i]));
    // The preselected tile.
    int kind = m_nMode;
    // A mode given by the caller fixes the kind of project, so the tiles are taken away at the
    // end. Otherwise the stored type decides: 0 gives the blank project, 1 the import and other
    // values the slideshow.
    if (kind != 0) {
        m_bOpenedWithKind = true;
    } else {
        kind = params.DefProjectType == 0 ? 1 : params.DefProjectType == 1 ? 2 : 3;
    }
    // Only the kinds 1 to 3 are preselected; for the capture kinds m_nTile keeps the value it had.
    for (int i = 0; i < 5; ++i)
        if (kTileKinds[i] == kind && kind <= 3) {
            m_nTile = i;
            CheckDlgButton(kTileFirst + UINT(i), 1);
        }
    if (m_pProject) {
        SetDlgItemText(kTitle, m_pProject->GetTitle());
        SetDlgItemText(kDescription, m_pProject->GetMetaTagsBlock().description);
    }
    SetDlgItemText(kAuthor, params.DefAuthor);
    SetDlgItemText(kPublisher, params.DefPublisher);
    SetDlgItemText(kCopyright, params.DefCopyright);
    std::string proxy = m_pProject ? m_pProject->GetProxyPath() : std::string();
    // The project's own proxy path has priority. Otherwise a folder under the application data is
    // offered and created at once; the error_code overload keeps a failure from throwing out of
    // the initialisation.
    if (proxy.empty() && !params.AppDataPath.empty()) {
        proxy = qc::fsutil::PathInFolder(params.AppDataPath, "FileCache/ProxyMedia/");
        std::error_code ec;
        fs::create_directories(proxy, ec);
    }
    SetDlgItemText(kProxy, proxy);
    {
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        char text[32];
        // The same form that ReadDate parses, in local time, so an untouched field can be read
        // back.
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &tm);
        SetDlgItemText(kDate, text);
    }
    m_Width.SubclassWithSpin(GetDlgItemHwnd(kWidth), wk::UDS_ALIGNRIGHT);
    m_Height.SubclassWithSpin(GetDlgItemHwnd(kHeight), wk::UDS_ALIGNRIGHT);
    m_Opacity.SubclassWithSpin(GetDlgItemHwnd(kOpacity), wk::UDS_ALIGNRIGHT);
    // Import tests a medium's size against the same limits, 32 to 8400, before it writes it into
    // these fields; the two places have to change together.
    m_Width.SetRange(32, 8400);
    m_Height.SetRange(32, 8400);
    m_Opacity.SetRange(0, 100);
    m_Width.SetSuffix(" " + dlg::Str(20064, "px"));
    m_Height.SetSuffix(" " + dlg::Str(20064, "px"));
    m_Opacity.SetSuffix(" %");
    auto* devices = static_cast<wk::ComboBox*>(GetDlgItem(kDevice));
    // The list order differs from the device numbers, for example device 11 stands at index 2, so
    // the number is kept as item data and the index is not used as one.
    for (int d : kOfferedDevices) {
        const int at = devices->AddString(dlg::Str(UINT(project::DeviceNameStringId(d))));
        devices->SetItemData(at, d);
    }
    // Device() reads this selection in the next line. The later selections ask for an exact match,
    // so a stored value that the device does not offer leaves its list without a selection.
    SelectData(kDevice, params.DefDevice, false);
    FillDeviceLists(Device());
    m_Width.SetPos(params.DefWidth);
    m_Height.SetPos(params.DefHeight);
    SelectData(kFrameRate, params.DefFrameRate, false);
    SelectData(kFrequency, params.DefFrequncy, false);
    SelectData(kChannels, params.DefChannels, false);
    m_Color.SubclassWindow(GetDlgItemHwnd(kColor));
    // Only the low 24 bits are the colour; the opacity has a field and a setting of its own.
    m_Color.SetColor(params.DefBackColor & 0xFFFFFF);
    m_Opacity.SetPos(params.DefBackTransperency);
    // From here on the change handlers react. The two calls that follow do once what the handlers
    // skipped while the fields were being filled.
    m_bInitialising = false;
    SelectPresetForSize();
    ApplyChannelRule();
    // The anchors have to be set before RemoveTiles, which makes the dialog lower and leaves
    // moving these two buttons to them.
    SetResize(wk::IDOK, 1, 1, 1, 1);
    SetResize(wk::IDCANCEL, 1, 1, 1, 1);
    if (m_bOpenedWithKind)
        RemoveTiles();
    // Opened for an import, the dialog goes to the file choice without waiting for Finish.
    if (m_nMode == 2)
        PostMessage(kMsgShowFirst);
    dlg::CenterOnOwner(*this);
    return TRUE;
}

// The state is tested again because time passes between posting and arrival: the dialog may have
// ended or files may already be there. OnOK then takes the import path, as the import tile was
// preselected.
LRESULT CWizardProjectSettingsDlg::OnShowFirst(WPARAM, LPARAM) {
    if (!IsModalDone() && m_nMode == 2 && m_Imported.empty())
        OnOK();
    return 0;
}

// Refills the lists that depend on the device. Emptying them loses their selections, so a caller
// has to read the old values before and select them again afterwards, as OnDeviceChanged does.
void CWizardProjectSettingsDlg::FillDeviceLists(int device) {
    const char* warning = project::DeviceWarningKey(device);
    dlg::Show(*this, kWarning, warning != nullptr);
    if (warning)
        SetDlgItemText(kWarning, dlg::Key(warning, ""));
    auto* res = static_cast<wk::ComboBox*>(GetDlgItem(kResolution));
    res->ResetContent();
    const auto presets = project::DevicePresets(device);
    for (std::size_t i = 0; i < presets.size(); ++i) {
        std::string name = presets[i].name;
        // The custom entry is translated as a whole; in the other names only the word "pixels" is
        // replaced, and the numbers stay.
        name = name == "Custom resolution" ? dlg::Str(24531, "Custom resolution")
                                           : Replace(name, "pixels", dlg::Str(20038, "pixels"));
        // The item data is the index into the presets of this device, and OnResolutionChanged uses
        // it to find the size again.
        res->SetItemData(res->AddString(name), LPARAM(i));
    }
    auto* rates = static_cast<wk::ComboBox*>(GetDlgItem(kFrameRate));
    rates->ResetContent();
    const auto keys = project::DeviceFrameRates(device);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        std::string text = FrameRateText(keys[i]);
        // For this device the first rate is labelled PAL and the rest NTSC, so the labels depend
        // on the order that DeviceFrameRates returns.
        if (device == 8)
            text = (i == 0 ? "DVD PAL " : "DVD NTSC ") + text;
        rates->SetItemData(rates->AddString(text), keys[i]);
    }
    auto* freq = static_cast<wk::ComboBox*>(GetDlgItem(kFrequency));
    freq->ResetContent();
    for (const project::FrequencyEntry& f : project::DeviceFrequencies(device))
        freq->SetItemData(freq->AddString(std::to_string(f.value) + " " + dlg::Str(20037, "Hz")),
                          f.value);
    auto* channels = static_cast<wk::ComboBox*>(GetDlgItem(kChannels));
    channels->ResetContent();
    const char* english[] = {"No Audio", "Mono", "Stereo"};
    // The string ids follow the channel count: 0 is 24510 and 2 is 24512. The remainder keeps the
    // index inside the three English texts.
    for (int c : project::DeviceChannels(device))
        channels->SetItemData(channels->AddString(dlg::Str(UINT(24510 + c), english[c % 3])), c);
}

// Shows the preset that has exactly the size in the fields, the first one if several match. A size
// that matches none selects the last entry, and an empty preset list clears the selection.
void CWizardProjectSettingsDlg::SelectPresetForSize() {
    auto* res = static_cast<wk::ComboBox*>(GetDlgItem(kResolution));
    const auto presets = project::DevicePresets(Device());
    const int w = m_Width.GetPos(), h = m_Height.GetPos();
    int pick = int(presets.size()) - 1;
    for (std::size_t i = 0; i < presets.size(); ++i)
        if (presets[i].width == w && presets[i].height == h) {
            pick = int(i);
            break;
        }
    res->SetCurSel(pick);
}

// Typing only updates the shown preset. Making the number even is left to EvenField, as changing
// it between two digits would disturb the input.
void CWizardProjectSettingsDlg::OnSizeChanged() {
    if (!m_bInitialising)
        SelectPresetForSize();
}

void CWizardProjectSettingsDlg::EvenField(UINT id) {
    if (m_bInitialising)
        return;
    CSpinEditEx& spin = id == kWidth ? m_Width : m_Height;
    const int v = spin.GetPos();
    if (v % 2)
        spin.SetPos(EvenDown(v));
    SelectPresetForSize();
}

// Copies the chosen preset's size into the fields. An index outside the presets, or no selection,
// changes nothing.
void CWizardProjectSettingsDlg::OnResolutionChanged() {
    if (m_bInitialising)
        return;
    const auto presets = project::DevicePresets(Device());
    const int i = SelectedData(kResolution, -1);
    if (i < 0 || i >= int(presets.size()))
        return;
    // Without the flag the new width would be compared together with the old height, and
    // SelectPresetForSize would move the list away from the entry just chosen.
    m_bInitialising = true;
    m_Width.SetPos(presets[std::size_t(i)].width);
    m_Height.SetPos(presets[std::size_t(i)].height);
    m_bInitialising = false;
}

// Moves the current format to the new device. The choices are read first, because FillDeviceLists
// empties the lists they come from.
void CWizardProjectSettingsDlg::OnDeviceChanged() {
    if (m_bInitialising)
        return;
    int w = m_Width.GetPos(), h = m_Height.GetPos();
    int rate = SelectedData(kFrameRate, 30030);
    const int frequency = SelectedData(kFrequency, 44100);
    const int channels = SelectedData(kChannels, 0);
    const int device = Device();
    FillDeviceLists(device);
    // With a size kept from an import, each device change starts from that size again and not from
    // the fields, which the previous device may already have snapped to another preset.
    if (m_bSizeFromMedia && m_nMediaWidth > 0 && m_nMediaHeight > 0) {
        w = m_nMediaWidth;
        h = m_nMediaHeight;
    }
    project::SnapToDevicePreset(device, w, h);
    m_bInitialising = true;
    m_Width.SetPos(w);
    m_Height.SetPos(h);
    m_bInitialising = false;
    if (m_bSizeFromMedia && m_nMediaRate > 0)
        rate = m_nMediaRate;
    // Here the next lower value will do, so a list with entries always ends with a selection,
    // unlike the exact match at the start.
    SelectData(kFrameRate, rate, true);
    SelectData(kFrequency, frequency, true);
    SelectData(kChannels, channels, true);
    SelectPresetForSize();
    ApplyChannelRule();
}

// Channel value 0 means no audio, and a frequency has no use then. Selecting an entry from code
// sends no change notification, so code that sets the channels has to call this itself.
void CWizardProjectSettingsDlg::ApplyChannelRule() {
    dlg::Enable(*this, kFrequency, SelectedData(kChannels, 0) != 0);
}

void CWizardProjectSettingsDlg::OnChannelsChanged() {
    if (!m_bInitialising)
        ApplyChannelRule();
}

// Only warns about rates above 48000 and leaves the choice as it is. The message is skipped when
// it has been disabled.
void CWizardProjectSettingsDlg::OnFrequencyChanged() {
    if (m_bInitialising || SelectedData(kFrequency, 44100) <= 48000)
        return;
    msg::CMessage warning("Messages.HighFrequencyWarning", msg::kOk | 0x100, 0);
    if (warning.IsEnabled()) {
        INT_PTR answer = 0;
        warning.Show(answer, this);
    }
}

// Once the user has typed a title, Import no longer replaces it with the file's name.
void CWizardProjectSettingsDlg::OnTitleChanged() {
    if (!m_bInitialising)
        m_bTitleEdited = true;
}

// Stores the tile's position; OnOK translates it into a kind through kTileKinds.
void CWizardProjectSettingsDlg::OnTile(UINT id) {
    m_nTile = int(id - kTileFirst);
}

void CWizardProjectSettingsDlg::OnCalendar() {
    // The date is typed as "YYYY-MM-DD HH:MM"; a date picked by hand is the user's, not the file's.
    m_nMediaCreation = -1;
    GotoDlgCtrl(GetDlgItem(kDate));
}

// Reads the field as local time. The time of day may be missing and counts as midnight, so
// "2024-05-06" is accepted. On failure the result is false and seconds is not touched.
bool CWizardProjectSettingsDlg::ReadDate(std::int64_t& seconds) const {
    const std::string text = Trim(GetDlgItemText(kDate));
    std::tm tm{};
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    const int n = std::sscanf(text.c_str(), "%d-%d-%d %d:%d", &y, &mo, &d, &h, &mi);
    if (n < 3 || y < 1970 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 ||
        mi < 0 || mi > 59)
        return false;
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    // With -1 mktime works out itself whether daylight saving time applies on that day; 0 would
    // shift summer times by an hour.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t < 0)
        return false;
    seconds = std::int64_t(t);
    return true;
}

// Brings only the format into the project, without title or other texts. OnTemplateButton's path
// needs this before the template dialog opens, so that the project already has the size and rate
// now shown; Finish writes the same values again.
void CWizardProjectSettingsDlg::WriteFormatIntoProject() {
    if (!m_pProject)
        return;
    m_pProject->SetResolution(m_Width.GetPos(), m_Height.GetPos());
    m_pProject->SetFrameRate(SelectedData(kFrameRate, 30030) / 1001.0);
    m_pProject->SetFrequency(SelectedData(kFrequency, 44100));
    m_pProject->SetChannels(SelectedData(kChannels, 0));
    m_pProject->SetBackgroundColor(m_Color.GetColor() & 0xFFFFFF);
    m_pProject->SetTransparentLevel(m_Opacity.GetPos());
}

void CWizardProjectSettingsDlg::OnTemplateButton() {
    wk::Menu menu;
    menu.AppendMenu(wk::MF_STRING, kChooseTemplate, dlg::Str(34980, "Choose template..."));
    menu.AppendMenu(wk::MF_STRING, kNoTemplate, dlg::Str(34981, "Do not use the template"));
    POINT at{};
    // TPM_RETURNCMD makes the menu return the chosen id instead of sending a command. Closing the
    // menu gives 0, which OnTemplateCommand ignores.
    wk::GetCursorPos(&at);
    OnTemplateCommand(
        UINT(menu.TrackPopupMenu(wk::TPM_RETURNCMD | wk::TPM_NONOTIFY, at.x, at.y, this)));
}

// Declared here because OnTemplateCommand uses it before its definition at the end.
std::function<std::vector<project::ProjectRef>()>& BackgroundTemplateProjects();

// Chooses or drops the background template. The template dialog hands over its choice through the
// settings: UsedBackgroundCat is the index of the template project and UsedBackground selects the
// scene in it.
void CWizardProjectSettingsDlg::OnTemplateCommand(UINT command) {
    if (command == kNoTemplate) {
        m_Template = nullptr;
        SetDlgItemText(kTemplate, m_TemplateCaption);
        return;
    }
    if (command != kChooseTemplate)
        return;
    WriteFormatIntoProject();
    if (!runTemplateDialog || !runTemplateDialog())
        return;
    // The old template is dropped only after the dialog was accepted, so cancelling keeps it. If
    // the stored indexes then lead to no scene, no template is set.
    m_Template = nullptr;
    const std::vector<project::ProjectRef> projects = BackgroundTemplateProjects()
                                                          ? BackgroundTemplateProjects()()
                                                          : std::vector<project::ProjectRef>{};
    const settings::AppParams& params = settings::GetAppParams();
    if (params.UsedBackgroundCat < 0 || params.UsedBackgroundCat >= int(projects.size()) ||
        !projects[std::size_t(params.UsedBackgroundCat)])
        return;
    m_Template = projects[std::size_t(params.UsedBackgroundCat)]->GetScene(params.UsedBackground);
    if (!m_Template)
        return;
    std::string caption;
    if (auto* scene = dynamic_cast<project::CSceneSettings*>(m_Template.Get()))
        caption = base::PickLocalizedText("en", scene->GetTitleTranslation());
    // The button shows the localised title first, then the scene's plain title, and at last its
    // own original text.
    if (caption.empty())
        caption = m_Template->GetTitle();
    SetDlgItemText(kTemplate, caption.empty() ? m_TemplateCaption : caption);
}

// Does what the chosen tile stands for. The capture kinds leave the dialog open after the program
// has ended; the others record the type as the new default and close the dialog if Finish accepts
// the input.
void CWizardProjectSettingsDlg::OnOK() {
    settings::AppParams& params = settings::GetAppParams();
    // Without a chosen tile the kind is 0, which takes the default branch and finishes with the
    // mode unchanged.
    const int kind = m_nTile >= 0 ? kTileKinds[m_nTile] : 0;
    switch (kind) {
    case 4:
    case 5:
        QC_LOG_INFO(kind == 4 ? "New project: capture video" : "New project: capture screen");
        m_nMode = kind;
        ShowProjectSettings(0, kind);
        // A close asked for while the tool ran comes now.
        if (std::exchange(m_bCloseAfterTool, false))
            EndDialog(wk::IDCANCEL);
        return;
    case 1:
        QC_LOG_INFO("New project: blank project");
        m_nMode = 1;
        params.DefProjectType = 0;
        break;
    case 2:
        QC_LOG_INFO("New project: import content");
        m_nMode = 2;
        params.DefProjectType = 1;
        // The first press imports and returns, so that the user can look over the fields filled
        // from the file. With m_Imported filled, the next press goes on to Finish. An automation
        // answer has nobody to press again and goes on at once.
        if (m_Imported.empty()) {
            if (!Import() || !m_bAutomation)
                return;
        }
        break;
    case 3:
        QC_LOG_INFO("New project: slideshow");
        m_nMode = 3;
        params.DefProjectType = 2;
        break;
    default:
        break;
    }
    if (Finish())
        EndDialog(wk::IDOK);
}

// While a capture program runs, this is called from the message loop inside ShowProjectSettings,
// so the dialog must not end yet. OnOK closes it when that call has returned.
void CWizardProjectSettingsDlg::OnCancel() {
    if (g_ToolRunning) {
        m_bCloseAfterTool = true;
        return;
    }
    EndDialog(wk::IDCANCEL);
}

// Gives up an import: both lists and the project's resource store are emptied. The dialog closes
// only if it was opened for a given kind; otherwise the user is back at the tiles.
void CWizardProjectSettingsDlg::Abandon() {
    m_Imported.clear();
    m_MediaFiles.clear();
    if (m_pProject && m_pProject->GetLibrary() && m_pProject->GetLibrary()->GetResourceStore())
        m_pProject->GetLibrary()->GetResourceStore()->RemoveAllResources();
    if (m_bOpenedWithKind)
        EndDialog(wk::IDCANCEL);
}

// Gets the files, adds them to the project's library and, for a single file, offers its properties
// as the project's. True means that at least one file was taken; each false return has gone
// through Abandon first.
bool CWizardProjectSettingsDlg::Import() {
    std::vector<std::string> paths;
    // A flag of its own tells an empty automation list from a missing one: an empty list counts as
    // no files and does not open the file choice.
    if (m_bAutoFilesGiven)
        paths = m_AutoFiles;
    else if (chooseFiles)
        paths = chooseFiles();
    if (paths.empty()) {
        Abandon();
        return false;
    }
    m_Imported.clear();
    m_MediaFiles.clear();
    CResourceLibrary* store = m_pProject && m_pProject->GetLibrary()
                                  ? m_pProject->GetLibrary()->GetResourceStore()
                                  : nullptr;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        std::string ext = fs::path(path).extension().string();
        for (char& c : ext)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        static const std::string images =
            ".bmp;.dib;.jpg;.jpeg;.jpe;.jfi;.jfif;.gif;.png;.ico;.cur;.tiff;.tif;.tga;.pcx;.wbm;"
            ".wmf;.emf;.jp2;.j2k;.jpc;.j2c;.pgx;.ras;.pnm;.pgm;.ppm;.jbg;.ska;.psd;.svg;.webp;"
            ".heic;.heif;.dng;.crw;.cr2;.cr3;.raf;.nef;.nrw;.orf;.raw;.rw2;.arw;.srf;.sr2;.dcr;"
            ".kdc;.rwl;.3fr;.mrw;.ari;.dpx;.bay;.erf;.srw;.mef;.ptx;.pef;.r3d;.x3f";
        // An empty extension has to be excluded, because find reports an empty text as found at
        // position 0.
        const bool image = !ext.empty() && images.find(ext) != std::string::npos;
        // With this hook set the caller decides about the files and the library is not used.
        // Rejected files are skipped without a question, and m_Imported stays empty.
        if (acceptFile) {
            if (acceptFile(path))
                m_MediaFiles.push_back(path);
            continue;
        }
        ResourceObjectRef resource;
        if (store) {
            // The extension only decides which kind is tried first. If that fails the other kind
            // is tried, so a file with a misleading extension can still be added.
            resource = image ? store->GetOrAddImage(path) : store->GetOrAddVideo(path);
            if (!resource)
                resource = image ? store->GetOrAddVideo(path) : store->GetOrAddImage(path);
        }
        if (resource) {
            m_Imported.push_back(resource);
            m_MediaFiles.push_back(path);
            continue;
        }
        // Behind the last file there is nothing to go on with, so the message offers only OK, plus
        // Cancel if something was already imported. For earlier files Yes continues with the next,
        // No stops and keeps what has been added, and Cancel discards the whole import.
        const bool last = i + 1 == paths.size();
        const INT_PTR answer =
            last ? Message(24007, m_Imported.empty() ? kErrorOk : (kErrorOk | msg::kCancel), path)
                 : Message(24008, msg::kYes | msg::kNo | msg::kCancel | 0x200, path);
        if (answer == msg::kAnswerCancel) {
            Abandon();
            return false;
        }
        if (answer == msg::kAnswerNo)
            break;
    }
    // Files taken by the hook have no resource to read from, so this returns before title, size,
    // rate and date could be filled in.
    if (acceptFile && !m_MediaFiles.empty()) {
        RemoveTiles();
        return true;
    }
    if (m_Imported.empty()) {
        Abandon();
        return false;
    }
    const settings::AppParams& params = settings::GetAppParams();
    // Only a single file can set the format; several files may differ, and the fields then keep
    // their values.
    if (m_Imported.size() == 1) {
        const CResourceObject& resource = *m_Imported.front();
        const auto* holder =
            dynamic_cast<const library::MediaInfoHolder*>(&resource.GetMediaInfo());
        const bool video = resource.GetObjectType() == kResourceVideo;
        if (video) {
            msg::CMessage ask("Messages.ChangeProjectSettings",
                              msg::kYes | msg::kNo | msg::kCancel | 0x100, 0);
            // Only Cancel is handled here. Whether the file's format is used depends on
            // params.UseChangeProjectSettings below; params is a reference, so a change made
            // during the question is seen there.
            if (ask.IsEnabled() && !m_bAutomation) {
                INT_PTR answer = 0;
                ask.Show(answer, this);
                if (answer == msg::kAnswerCancel) {
                    Abandon();
                    return false;
                }
            }
        }
        if (!m_bTitleEdited) {
            // The flag keeps OnTitleChanged from counting this as typed by the user, which would
            // stop a later import from setting its own title.
            m_bInitialising = true;
            SetDlgItemText(kTitle, fs::path(m_MediaFiles.front()).stem().string());
            m_bInitialising = false;
        }
        if (params.UseChangeProjectSettings && holder && !holder->Info.VideoStreams.empty()) {
            const TVideoStreamInfo& stream = holder->Info.VideoStreams.front();
            int w = stream.Width, h = stream.Height;
            if (video) {
                // Rates of 0 or less and from 1000 up are not believed. Others become a key: 29.97
                // * 1001 = 29999.97, rounded to 30000. The list then selects that key or the next
                // lower one.
                if (stream.FrameRate > 0 && stream.FrameRate < 1000) {
                    m_nMediaRate = int(std::lround(stream.FrameRate * 1001));
                    SelectData(kFrameRate, m_nMediaRate, true);
                }
                ApplyVideoAspect(w, h, stream.AspectX, stream.AspectY, params.ReAspectMode);
                m_nMediaCreation = ParseMediaCreationTime(holder->Info.CreationTime);
            } else {
                // A still picture gives only its size, made even; there is no rate, aspect or
                // creation time to take from it.
                w = EvenDown(w);
                h = EvenDown(h);
            }
            // A size outside the fields' limits is left out, while a creation time found above is
            // still used.
            if (w >= 32 && h >= 32 && w <= 8400 && h <= 8400) {
                project::SnapToDevicePreset(Device(), w, h);
                m_bSizeFromMedia = true;
                // Kept after snapping to the current device; OnDeviceChanged starts from these
                // values when another device is chosen.
                m_nMediaWidth = w;
                m_nMediaHeight = h;
                m_bInitialising = true;
                m_Width.SetPos(w);
                m_Height.SetPos(h);
                m_bInitialising = false;
                SelectPresetForSize();
            }
            // Shown in local time, as ReadDate will read it. Finish compares the two to find out
            // whether the user picked another day.
            if (m_nMediaCreation >= 0) {
                const std::time_t t = std::time_t(m_nMediaCreation);
                std::tm tm{};
                localtime_r(&t, &tm);
                char text[32];
                std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &tm);
                SetDlgItemText(kDate, text);
            }
        }
    }
    RemoveTiles();
    return true;
}

// Hides the tiles and closes the gap they leave. It runs at most once for a dialog, either at the
// start when the kind was given or after a successful import.
void CWizardProjectSettingsDlg::RemoveTiles() {
    if (m_bTilesHidden)
        return;
    m_bTilesHidden = true;
    RECT tile{}, title{};
    GetDlgItem(kTileFirst)->GetWindowRect(&tile);
    GetDlgItem(kTitle)->GetWindowRect(&title);
    // The distance from the strip to the first row, 30 - 7 = 23 units in the template, is measured
    // on the real windows and is therefore in pixels.
    const int delta = int(title.top - tile.top);
    std::vector<wk::HWND> tiles;
    for (int i = 0; i < 5; ++i) {
        tiles.push_back(GetDlgItemHwnd(kTileFirst + UINT(i)));
        dlg::Show(*this, kTileFirst + UINT(i), false);
    }
    if (delta <= 0)
        return;
    // The rows below the strip move up into its place and the dialog loses its height; the
    // bottom-anchored buttons follow the new size.
    const wk::HWND ok = GetDlgItemHwnd(wk::IDOK), cancel = GetDlgItemHwnd(wk::IDCANCEL);
    for (wk::HWND child : GetChildren()) {
        // The two buttons are left out because their anchors move them when the dialog shrinks;
        // moving them here as well would shift them twice.
        if (child == ok || child == cancel ||
            std::find(tiles.begin(), tiles.end(), child) != tiles.end())
            continue;
        RECT r{};
        wk::GetWindowRect(child, &r);
        // GetWindowRect gives screen coordinates, but a child window is moved in its parent's
        // client coordinates.
        ScreenToClient(&r);
        if (wk::Wnd* w = wk::Wnd::FromHandle(child))
            w->MoveWindow(r.left, r.top - delta, r.right - r.left, r.bottom - r.top);
    }
    RECT frame{};
    GetWindowRect(&frame);
    MoveWindow(frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top - delta);
}

// Checks the title, stores the fields as the new defaults and then fills the project from them. An
// empty title is the only reason for false, and it is tested before anything is written. Without a
// project only the defaults in memory change.
bool CWizardProjectSettingsDlg::Finish() {
    const std::string title = Trim(GetDlgItemText(kTitle));
    if (title.empty()) {
        Message(24009, kErrorOk);
        return false;
    }
    settings::AppParams& params = settings::GetAppParams();
    params.DefAuthor = Trim(GetDlgItemText(kAuthor));
    params.DefPublisher = Trim(GetDlgItemText(kPublisher));
    params.DefCopyright = Trim(GetDlgItemText(kCopyright));
    params.DefWidth = m_Width.GetPos();
    params.DefHeight = m_Height.GetPos();
    params.DefDevice = Device();
    // A list without a selection stores its fallback here: key 30030 for 30 frames per second,
    // 44100 Hz and no audio.
    params.DefFrameRate = SelectedData(kFrameRate, 30030);
    params.DefFrequncy = SelectedData(kFrequency, 44100);
    params.DefChannels = SelectedData(kChannels, 0);
    params.DefBackColor = m_Color.GetColor() & 0xFFFFFF;
    params.DefBackTransperency = m_Opacity.GetPos();
    if (!m_pProject)
        return true;
    project::CProject& p = *m_pProject;
    const std::string proxy = GetDlgItemText(kProxy);
    if (proxy != p.GetProxyPath())
        p.SetProxyPath(proxy);
    // The title becomes the file name: no folder part may come with it.
    std::string fileName = title;
    for (char& c : fileName)
        if (c == '/' || c == '\\')
            c = '_';
    // Only the file name is altered: the title "Trip 1/2" is stored in "Trip 1_2.vproj", while
    // SetTitle gets it with the slash.
    p.SetFilePath(qc::fsutil::PathInFolder(params.ProjectPath, fileName + ".vproj"));
    p.SetTitle(title);
    p.SetAuthor(params.DefAuthor);
    p.SetPublisher(params.DefPublisher);
    p.SetCopyright(params.DefCopyright);
    p.SetDescription(Trim(GetDlgItemText(kDescription)));
    std::int64_t date = 0;
    const bool dateRead = ReadDate(date);
    // The field shows whole minutes, so it cannot be compared with the file's seconds. Only the
    // calendar day counts: another day means the user chose a date and the file's is dropped,
    // while the same day keeps the file's exact time. An unreadable field also keeps it.
    if (m_nMediaCreation >= 0 && dateRead) {
        std::tm a{}, b{};
        const std::time_t ta = std::time_t(m_nMediaCreation), tb = std::time_t(date);
        localtime_r(&ta, &a);
        localtime_r(&tb, &b);
        if (a.tm_year != b.tm_year || a.tm_mon != b.tm_mon || a.tm_mday != b.tm_mday)
            m_nMediaCreation = -1;
    }
    // SetSaveDate is true only for a date that came from the file. A typed date is stored without
    // it, and an unreadable one becomes 0.
    if (m_nMediaCreation >= 0) {
        p.SetCreationDate(m_nMediaCreation);
        p.SetSaveDate(true);
    } else {
        p.SetCreationDate(dateRead ? date : 0);
        p.SetSaveDate(false);
    }
    p.SetDevice(params.DefDevice);
    p.SetResolution(params.DefWidth, params.DefHeight);
    p.SetPreviewQuality(params.DefaultPreviewQuality);
    p.SetFrameRate(params.DefFrameRate / 1001.0);
    p.SetFrequency(params.DefFrequncy);
    p.SetChannels(params.DefChannels);
    p.SetBackgroundColor(params.DefBackColor);
    p.SetTransparentLevel(params.DefBackTransperency);
    // Starts empty so that the log line has a valid text even if localtime_r fails.
    char when[32] = "";
    const std::time_t shown = std::time_t(p.GetMetaTagsBlock().creationTime);
    std::tm tm{};
    if (localtime_r(&shown, &tm))
        std::strftime(when, sizeof when, "%F %T", &tm);
    QC_LOG_INFO("\tTitle=%s, Author=%s, Publisher=%s, Copyright=%s, CreationDate=%s, "
                "Description=%s",
                title.c_str(), params.DefAuthor.c_str(), params.DefPublisher.c_str(),
                params.DefCopyright.c_str(), when, p.GetMetaTagsBlock().description.c_str());
    QC_LOG_INFO("\tResolution=%ix%i, FrameRate=%f, BackColor=%u, BackTransperency=%i",
                params.DefWidth, params.DefHeight, params.DefFrameRate / 1001.0,
                unsigned(params.DefBackColor), params.DefBackTransperency);
    QC_LOG_INFO("\tFrequncy=%i, Channels=%i", params.DefFrequncy, params.DefChannels);
    // Added with or without a template, so a blank project also gets its scene.
    project::SceneRef first = p.AddNewScene();
    auto* templ = dynamic_cast<project::CScene*>(m_Template.Get());
    const project::CProjectSettings* templateProject =
        templ ? templ->GetProjectSettings() : nullptr;
    // Written as a negated comparison so that a rate that is not a number is refused too, not just
    // 0 and negative ones.
    if (templ && (!templateProject || !(templateProject->GetFrameRate() > 0))) {
        // A template without a frame rate cannot be converted: refused, the project stays blank.
        QC_LOG_WARNING("The background template has no frame rate: not applied");
        Message(24007, kErrorOk, templ->GetTitle());
    } else if (templ && first) {
        // A second scene is added only when a template is applied, which needs both a target and a
        // receiver.
        project::SceneRef second = p.AddNewScene();
        auto* target = dynamic_cast<project::CScene*>(first.Get());
        auto* receiver = dynamic_cast<project::CScene*>(second.Get());
        project::ApplySceneTemplate(target, receiver, templ, true);
    }
    SaveSettings();
    return true;
}

// Fills the dialog from a JSON answer in place of the user. Keys that are missing leave their
// fields alone. It does not finish the dialog; m_bAutomation makes a later OnOK run without the
// second press and without the question about the format.
void CWizardProjectSettingsDlg::OnAutomationAnswer(const std::string& json) {
    m_bAutomation = true;
    double v = 0;
    // Without a kind the answer finishes a blank project.
    const int kind = dlg::JsonNumber(json, "mode", v) ? int(v) : 1;
    for (int i = 0; i < 5; ++i)
        if (kTileKinds[i] == kind) {
            m_nTile = i;
            m_nMode = kind;
        }
    // The presence of the key is noted apart from its content, so an empty list is passed on as a
    // choice of no files.
    if (json.find("\"files\"") != std::string::npos) {
        m_AutoFiles = dlg::JsonStrings(json, "files");
        m_bAutoFilesGiven = true;
    }
    std::string text;
    if (dlg::JsonString(json, "title", text))
        SetDlgItemText(kTitle, text);
    // The device comes before the other format values, because OnDeviceChanged refills the lists
    // and snaps the size and would overwrite what was set earlier. It is called directly, since
    // selecting from code sends no notification.
    if (dlg::JsonNumber(json, "device", v)) {
        SelectData(kDevice, int(v), false);
        OnDeviceChanged();
    }
    if (dlg::JsonNumber(json, "width", v))
        m_Width.SetPos(EvenDown(int(v)));
    if (dlg::JsonNumber(json, "height", v))
        m_Height.SetPos(EvenDown(int(v)));
    // The rate is given as a key, so 25 frames per second is 25025. A key that the device does not
    // offer selects the next lower one.
    if (dlg::JsonNumber(json, "rate", v))
        SelectData(kFrameRate, int(v), true);
    if (dlg::JsonNumber(json, "frequency", v))
        SelectData(kFrequency, int(v), true);
    if (dlg::JsonNumber(json, "channels", v)) {
        SelectData(kChannels, int(v), true);
        ApplyChannelRule();
    }
    const std::vector<std::string> chosen = dlg::JsonStrings(json, "template");
    std::vector<double> numbers;
    // The template is a pair such as [0, 3]: template project 0, scene 3. Anything that does not
    // start with two numbers is ignored and no template is chosen.
    if (const std::size_t at = json.find("\"template\""); at != std::string::npos) {
        const std::size_t open = json.find('[', at), close = json.find(']', at);
        if (open != std::string::npos && close != std::string::npos && open < close) {
            const std::string inner = json.substr(open + 1, close - open - 1);
            int a = 0, b = 0;
            if (std::sscanf(inner.c_str(), "%d , %d", &a, &b) == 2) {
                settings::GetAppParams().UsedBackgroundCat = a;
                settings::GetAppParams().UsedBackground = b;
                // The dialog hook is replaced for one call by one that accepts at once, so
                // OnTemplateCommand takes the indexes just stored without showing a window. The
                // real hook is put back afterwards.
                auto saved = runTemplateDialog;
                runTemplateDialog = [] { return true; };
                OnTemplateCommand(kChooseTemplate);
                runTemplateDialog = saved;
            }
        }
    }
    (void)chosen;
}

// Holds the source of the template projects, shared by its users. It is empty until somebody sets
// it, so it has to be tested before it is called, as OnTemplateCommand does.
std::function<std::vector<project::ProjectRef>()>& BackgroundTemplateProjects() {
    static std::function<std::vector<project::ProjectRef>()> source;
    return source;
}

} // namespace qc::ui
