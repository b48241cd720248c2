#pragma once
// "Project's settings": the wizard through which every new project gets its settings. It shows the
// project's metadata, its target device with the device's resolutions, frame rates and audio
// formats, its background and proxy folder, and the kind of project as a row of tiles (blank,
// slideshow, imported content, video and screen capture). Finish writes every value into the
// project, adds the first scene (and with a background template a second scene holding it) and
// remembers the values as the defaults of the next project. Imported content sets the frame size
// and rate from a single file. The capture tiles start the sibling capture tools instead.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/library/ResourceObject.h"
#include "model/project/Project.h"
#include "platform/window/core/ColorPickerButton.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "ui/controls/SpinEditEx.h"

namespace qc::ui {

constexpr UINT IDD_WIZARD_PROJECT_SETTINGS = 149;

// Frames per second x 1001 as the rate lists show it ("25 fps", "29.970 fps").
std::string FrameRateText(int rateKey);
// A media file's "CreationTime" tag ("2021-05-06T07:08:09.000000Z", UTC) in seconds since 1970;
// -1 when it is no time or lies before 1970 or after 2999.
std::int64_t ParseMediaCreationTime(const std::string& text);
// The settings' background template projects, by category (none: no templates).
std::function<std::vector<project::ProjectRef>()>& BackgroundTemplateProjects();
// A size rounded down to an even number (the frame sizes the encoders take).
inline int EvenDown(int v) {
    return v - (v % 2 + 2) % 2;
}
// The frame size of an imported video shown at its aspect: ReAspectMode non-zero keeps the
// height and widens, 0 keeps the width; an aspect of 0 or equal to the size keeps the size.
void ApplyVideoAspect(int& w, int& h, int aspectX, int aspectY, int reAspectMode);

// What starting a capture tool needs (seams for tests): the program folder with "/", the start
// (an argument vector, no shell; the process id or -1) and the wait for it (true once it ended).
struct CaptureToolServices {
    std::string programFolder;
    std::function<int(const std::vector<std::string>& argv)> spawn;
    std::function<bool(int pid, int waitMs)> waitProgram;
    // The main window steps aside while the tool runs, and comes back.
    std::function<void(bool hide)> hideMainWindow;
    // The registry settings are written.
    std::function<void()> saveSettings;
};
CaptureToolServices& CaptureTools();

class CWizardProjectSettingsDlg : public wk::Dialog {
public:
    CWizardProjectSettingsDlg(project::CProject* project, int mode, wk::Wnd* parent = nullptr);
    project::CProject* GetProject() const { return m_pProject; }

    // Kind 4 starts the video capture tool, 5 the screen capture tool; 1 once the tool ended, 2
    // when it could not be started, 1 at once for any other kind. A second start while a tool
    // runs is ignored (returns 2).
    static int ShowProjectSettings(int ignored, int kind);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // {"mode":1|2|3,"files":[..],"title":..,"device":..,"width":..,"height":..,"rate":..,
    //  "frequency":..,"channels":..,"template":[category,scene]}
    void OnAutomationAnswer(const std::string& json) override;

    // The kind after IDOK: 1 blank, 2 imported content, 3 slideshow.
    int m_nMode;
    // For kind 2: the imported files in order (their resources are in the project's library).
    std::vector<std::string> m_MediaFiles;
    std::vector<ResourceObjectRef> m_Imported;
    // The chosen background template scene, or none.
    project::SceneRef m_Template;

    // The tiles' kinds in strip order.
    static constexpr int kTileKinds[5] = {1, 3, 2, 4, 5};
    int GetSelectedTile() const { return m_nTile; }
    bool TilesHidden() const { return m_bTilesHidden; }
    int GetFrameWidth() const { return m_Width.GetPos(); }
    int GetFrameHeight() const { return m_Height.GetPos(); }
    // Ids of the controls, for tests.
    enum : UINT {
        kTitle = 2003,
        kAuthor = 2246,
        kPublisher = 2247,
        kCopyright = 2248,
        kDate = 2249,
        kCalendar = 2261,
        kDescription = 2250,
        kDevice = 2008,
        kResolution = 2004,
        kFrameRate = 2243,
        kWidth = 2005,
        kHeight = 2006,
        kFrequency = 1161,
        kChannels = 1162,
        kColor = 2253,
        kOpacity = 2007,
        kTemplate = 2259,
        kProxy = 2009,
        kWarning = 1306,
        kTileFirst = 2400,
    };
    // The template menu's commands.
    static constexpr UINT kChooseTemplate = 34980, kNoTemplate = 34981;
    void OnTemplateCommand(UINT command);
    // The date edit's value (seconds since 1970, local time); false for a text that is no date
    // or a date before 1970.
    bool ReadDate(std::int64_t& seconds) const;

    // The file choice of "Import content" (empty: cancelled); a seam for tests.
    std::function<std::vector<std::string>()> chooseFiles;
    // Set: the files are taken as they are, for the caller to make into objects (its own import
    // decides); a seam for tests of the caller.
    std::function<bool(const std::string& path)> acceptFile;
    // The background template dialog (true: chosen; the choice is in UsedBackgroundCat and
    // UsedBackground); a seam for tests.
    std::function<bool()> runTemplateDialog;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnTile(UINT id);
    void OnSizeChanged();
    void OnWidthKillFocus() { EvenField(kWidth); }
    void OnHeightKillFocus() { EvenField(kHeight); }
    void OnDeviceChanged();
    void OnResolutionChanged();
    void OnChannelsChanged();
    void OnFrequencyChanged();
    void OnTitleChanged();
    void OnTemplateButton();
    void OnCalendar();
    LRESULT OnShowFirst(WPARAM, LPARAM);

private:
    void FillDeviceLists(int device);
    void SelectPresetForSize();
    void ApplyChannelRule();
    void EvenField(UINT id);
    int SelectedData(UINT combo, int none) const;
    void SelectData(UINT combo, int value, bool orBelow);
    int Device() const { return SelectedData(kDevice, 0); }
    bool Import();
    void Abandon();
    void RemoveTiles();
    bool Finish();
    void WriteFormatIntoProject();

    project::CProject* m_pProject;
    project::ProjectRef m_Hold;
    CSpinEditEx m_Width, m_Height, m_Opacity;
    wk::ColorPickerButton m_Color;
    int m_nTile = -1;
    bool m_bOpenedWithKind = false;
    bool m_bInitialising = true;
    bool m_bTitleEdited = false;
    bool m_bSizeFromMedia = false;
    bool m_bTilesHidden = false;
    bool m_bAutomation = false;
    int m_nMediaWidth = -1, m_nMediaHeight = -1, m_nMediaRate = -1;
    std::int64_t m_nMediaCreation = -1;
    std::string m_TemplateCaption;
    std::vector<std::string> m_AutoFiles;
    bool m_bAutoFilesGiven = false;
    bool m_bCloseAfterTool = false;
};

} // namespace qc::ui
