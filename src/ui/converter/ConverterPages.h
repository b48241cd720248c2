#pragma once
// The pages of the conversion panel: the preview pane over the panel's preview slot (a player
// shaped like the output), and the three tabs of its information area — the file information
// (input against output), the additional settings (joining, splitting, metadata and the tags) and
// the 360 and 3D settings. The settings pages keep their choices in the run's record of choices
// (exporting::ExportSettings), which the run reads, and the tags and the 360/3D values in the
// current output's documents, which the run hands to the writer.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "media/export/ProjectExport.h"
#include "platform/media/core/Player.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "platform/window/core/ReportControl.h"
#include "ui/controls/SliderEx3.h"
#include "ui/controls/SpinEditEx.h"
#include "ui/controls/Volume.h"
#include "ui/uihelpers/EventsHelper.h"

class CFileDesc;
namespace qc::profiles {
class CProfileManager;
}
namespace qc::project {
class CProject;
}

namespace qc::ui {

class CTessalonPanel;
class IConverterPanelOwner;
class IConverterProfiles;
class CCanvasPresenter;
class CJsonWriter;

constexpr UINT IDD_FILE_PREVIEW = 406, IDD_FILE_INFO = 407, IDD_ADDITIONAL_SETTINGS = 450,
               IDD_360_SETTINGS = 452;
// Posted to the preview by the player's position event (on the player's thread).
constexpr UINT WM_PREVIEW_POSITION = 1204;
constexpr UINT WM_PREVIEW_RESIZED = 1201;

// What every page is given by the panel.
struct PageContext {
    CTessalonPanel* panel = nullptr;
    IConverterPanelOwner* owner = nullptr;
    IConverterProfiles* profiles = nullptr;
    // The output profile manager behind the port (null: the in-memory one of tests).
    profiles::CProfileManager* manager = nullptr;
    // The current source and output descriptors (null: none).
    CFileDesc* CurrentSource() const;
    CFileDesc* CurrentOutput() const;
    int FormatType() const;
    // The run's record of the choices (null without a run).
    exporting::ExportSettings* Choices() const;
    // The attached project of the export window (null: none) and its scene, if one.
    project::CProject* Project() const;
    bool SingleScene() const;
};

// "Date" texts: day.month.year first, then the user's locale; nothing when neither reads.
std::optional<std::string> ParseShownDate(const std::string& text, const std::string& format);
// The application's date format ("%d/%m/%Y" or "%m/%d/%Y" by the user's locale).
std::string AppDateFormat();

// The preview pane (406) over the panel's control 1312.
class CFilePreview : public wk::Dialog {
public:
    CFilePreview();
    ~CFilePreview() override;
    BOOL Attach(const PageContext& context, wk::Wnd* over);
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    void SetFile(int index);
    void ApplyOutputFormat(bool restore);
    void PlayPause();
    void Pause();
    void Stop();
    void Reset();
    void ShowFullScreen();
    // A frame of the conversion under way, fitted into the video window (BGRA frames only).
    bool ShowConversionFrame(media::Object* frame);
    void ReleasePlayer();
    // The player the pane plays through (null: none was made).
    media::IPlayer* GetPlayer() const { return m_pPlayer.Get(); }
    // A player in place of the media layer's (tests), before Attach.
    void UsePlayer(media::Ref<media::IPlayer> player);
    CCanvasPresenter* GetPresenter() const;
    int GetPreviewedIndex() const { return m_nPreviewed; }
    CSliderEx3& GetSlider() { return m_Slider; }
    CVolume& GetVolume() { return m_Volume; }
    wk::ComboBox& GetAspectBox() { return m_cmbAspect; }
    CSpinEditEx& GetCrop() { return m_Crop; }
    bool IsPlayIconShown() const { return m_bPlayIcon; }
    void Describe(CJsonWriter& w) const;
    // The handlers (public for the tests and the automation).
    void OnAspectChanged();
    void OnCropChanged();
    LRESULT OnPositionMessage(WPARAM, LPARAM);
    LRESULT OnSliderChanging(WPARAM, LPARAM);
    LRESULT OnSliderFinal(WPARAM, LPARAM);

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnPlayButton() { PlayPause(); }
    void OnStopButton() { Stop(); }
    void OnFullScreenButton() { ShowFullScreen(); }
    LRESULT OnPresented(WPARAM, LPARAM);
    LRESULT OnResized(WPARAM, LPARAM);
    void OnSize(UINT type, int cx, int cy);

private:
    class CView;
    void SetPlayIcon(bool play);
    void ApplyAudio();
    void SetCropOnPlayer(int crop);
    double Duration() const;
    std::string TimeText(double position) const;
    int PlayerState() const;
    PageContext m_Context;
    bool m_bInitializing = true, m_bDragging = false, m_bPlayIcon = true;
    int m_nPreviewed = -1;
    media::Ref<media::IPlayer> m_pPlayer;
    media::Ref<media::IPlayerAudioOutput> m_pAudio;
    // The player's event sink (its handlers run on player threads).
    media::Ref<CEventsHelper<CFilePreview>> m_pEvents;
    std::uint32_t m_nCookie = 0;
    std::unique_ptr<CView> m_pView;
    CSliderEx3 m_Slider;
    CVolume m_Volume;
    wk::ComboBox m_cmbAspect;
    CSpinEditEx m_Crop;
    int m_nWidth = 0, m_nHeight = 0;
    int m_nCropShown = 0;
};

// The file information page (407): two tables, video and audio, input against output.
class CFileInfoView : public wk::Dialog {
public:
    CFileInfoView();
    BOOL Attach(const PageContext& context, wk::Wnd* parent);
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void UpdateInputInfo();
    void UpdateInfo();
    // The panel's audio-track (1140) and title-set (1047) boxes changed.
    void OnAudioTrackChanged();
    void OnTitlesetChanged();
    // The cells: video rows 0..6, audio rows 0..4; column 1 input, 2 output.
    std::string VideoCell(int row, int column) const;
    std::string AudioCell(int row, int column) const;
    // The tooltip pieces: head + grid, and input + output + tail.
    std::string MarkupStart() const { return m_strHead + m_strGrid; }
    std::string MarkupEnd() const { return m_strInput + m_strOutput + m_strTail; }
    wk::ReportControl& GetVideoTable() { return m_wndVideo; }
    wk::ReportControl& GetAudioTable() { return m_wndAudio; }
    void Describe(CJsonWriter& w) const;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnSize(UINT type, int cx, int cy);
    void OnTableDoubleClick(wk::NMHDR* nm, LRESULT* result);

private:
    void Layout();
    PageContext m_Context;
    wk::ReportControl m_wndVideo, m_wndAudio;
    wk::ReportItemText* m_pVideo[7][2] = {};
    wk::ReportItemText* m_pAudio[5][2] = {};
    std::string m_strHead, m_strGrid, m_strInput, m_strOutput, m_strTail;
};

// The 360 and 3D settings page (452).
class C360VideoSettings : public wk::Dialog {
public:
    C360VideoSettings();
    BOOL Attach(const PageContext& context, wk::Wnd* parent);
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void EnableControls(bool enable);
    void UpdateInfo();
    void SaveInfo();
    // Both embed choices into the run's record.
    void StoreChoices(exporting::ExportSettings& choices) const;
    void Describe(CJsonWriter& w) const;
    // The spin edits by their control ids, in the order of the key table.
    static constexpr UINT kSpinIds[8] = {2246, 2247, 2252, 2248, 2250, 2253, 2254, 2258};
    CSpinEditEx& Spin(int index) { return m_Spins[index]; }

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnChoice();
    void OnSpinLeft(UINT id);
    LRESULT OnShowWindowMessage(WPARAM show, LPARAM);

private:
    PageContext m_Context;
    CSpinEditEx m_Spins[8];
    wk::ComboBox m_cmbProjection, m_cmbStereo;
    bool m_bEnabled = true;
};

// Writes the defaults of a new output's documents.
void SetDefaultSphericalProperties(media::IPropertyBag& document);
void SetDefaultStereoProperties(media::IPropertyBag& document);

// The additional settings page (450).
class CAdditionalSettings : public wk::Dialog {
public:
    CAdditionalSettings();
    BOOL Attach(const PageContext& context, wk::Wnd* parent);
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void EnableControls(bool enable);
    void UpdateInfo();
    void SaveInfo();
    // The check boxes and boxes into the run's record.
    void StoreChoices(exporting::ExportSettings& choices) const;
    void Describe(CJsonWriter& w) const;
    // The size box's item data of a row (KiB).
    static std::int64_t SizeOfItem(int item);
    bool TagsEditable() const { return m_bTagsEditable; }

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnJoinClicked();
    void OnBySizeClicked();
    void OnChoiceChanged();
    void OnTagLeft(UINT id);
    void OnCalendar();
    void OnEnable3D();
    LRESULT OnShowWindowMessage(WPARAM show, LPARAM);

private:
    bool ProjectAllowsTags() const;
    void TakeProjectChoices();
    PageContext m_Context;
    wk::ComboBox m_cmbSize, m_cmbOptions;
    bool m_bTagsEditable = false, m_bEnabled = true;
    const project::CProject* m_pSeenProject = nullptr;
};

} // namespace qc::ui
