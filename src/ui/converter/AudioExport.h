#pragma once
// The modal "Export audio" dialog: writes the sound of one source (its destination descriptor),
// with or without its deleted zones, as WAV, MP3, M4A, AAC, OGG or AMR. The export runs the
// conversion driver on the UI thread; the progress callback pumps the messages so that Cancel
// arrives.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/convert/ConverterEvents.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"

class CDstFileDesc;
namespace qc {
class CFormatsConverterEx;
namespace profiles {
class CProfileManager;
}
} // namespace qc

namespace qc::ui {

class CJsonWriter;

// One format of the dialog: its extension, container code, codec selector, option lists (indexes
// into the shared tables) and save-dialog filter.
struct AudioExportFormat {
    const char* extension;
    std::int32_t container;
    std::int32_t codec;
    std::vector<int> bitrates;
    std::vector<int> rates;
    std::vector<int> channels;
    const char* filter;
};
struct AudioExportValue {
    const char* text;
    std::int32_t value;
};
const std::vector<AudioExportFormat>& AudioExportFormats();
// Whether this build has the encoder of the format of that index (AMR it has not).
bool AudioExportFormatWritable(int index);
const std::vector<AudioExportValue>& AudioExportBitrates();
const std::vector<AudioExportValue>& AudioExportRates();
const std::vector<AudioExportValue>& AudioExportChannels();

// The path with its extension replaced (a path without one gets it appended).
std::string ReplaceExtension(const std::string& path, const std::string& extension);

class CAudioExport : public wk::Dialog, public CConverterEvents {
public:
    enum : UINT {
        IDD = 438,
        IDC_WAV = 1155,
        IDC_MP3 = 1156,
        IDC_M4A = 1157,
        IDC_AAC = 1158,
        IDC_OGG = 1159,
        IDC_AMR = 1160,
        IDC_FORMAT_GROUP = 1235,
        IDC_BITRATE = 1142,
        IDC_RATE = 1161,
        IDC_CHANNELS = 1162,
        IDC_OUTPUT = 1164,
        IDC_BROWSE = 2008,
        IDC_PROGRESS = 1163,
        IDC_SPLIT = 1169,
        IDC_USE_ZONES = 1170,
        IDC_EXPORT = 1136,
        IDC_CLOSE = 1167,
        IDC_BITRATE_LABEL = 2101,
        IDC_RATE_LABEL = 2102,
        IDC_CHANNELS_LABEL = 2103,
        IDC_OUTPUT_LABEL = 2104,
    };
    explicit CAudioExport(wk::Wnd* parent = nullptr);
    ~CAudioExport() override;
    static const wk::DialogTemplate& Template();

    // ---- set by the opener
    CDstFileDesc* m_pDstFileDesc = nullptr;
    const profiles::CProfileManager* m_pProfileManager = nullptr;
    std::string m_strOutputPath;
    wk::Wnd* m_pTaskbarWindow = nullptr; // the taskbar shows nothing here

    // ---- state
    bool IsIdle() const { return m_bIdle; }
    int GetFormat() const { return m_nFormat; }
    int GetFirstError() const { return m_nFirstError; }
    // What the last export handed the format object (tests and the automation read it).
    std::int32_t m_nLastBitrate = 0, m_nLastRate = 0, m_nLastChannels = 0;
    // The result of the last export: 1 done, 0 stopped, -1 failed.
    int m_nLastResult = 0;

    void SelectFormat(int index);
    void Export();
    void Describe(CJsonWriter& w) const;
    static CAudioExport* GetOpen();

    wk::Button m_Radios[6];
    wk::ComboBox m_Bitrate, m_Rate, m_Channels;
    wk::Edit m_Output;
    wk::Progress m_Progress;
    wk::Button m_UseZones, m_Split, m_ExportButton, m_CloseButton, m_BrowseButton;

    // ---- CConverterEvents
    HRESULT QueryCancel(StopFlag& stop) override;
    HRESULT QueryCancelItem(std::int32_t& value, StopFlag& stop) override;
    HRESULT GetOutputFileName(std::optional<std::string>& fileName, StopFlag& stop) override;
    HRESULT OnProgress(double itemPosition, double done, double itemDuration, double total,
                       std::int32_t reserved1, std::int32_t reserved2, std::int32_t& request,
                       StopFlag& stop) override;
    HRESULT OnError(std::int32_t code, HRESULT result, StopFlag& stop) override;

protected:
    void DoDataExchange(wk::DDX* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override;
    WK_DECLARE_MESSAGE_MAP()
    void OnFormat(UINT id);
    void OnBrowseClicked();
    void OnExportClicked();
    void OnCloseClicked();

private:
    void EnableControls(bool enable);
    bool Browse();
    void ShowPath();
    int Selected(const wk::ComboBox& combo, const std::vector<AudioExportValue>& table) const;

    int m_nFormat = 1;
    bool m_bIdle = true;
    bool m_bOverwriteAll = false;
    bool m_bFailed = false;
    int m_nFirstError = 0;
    std::string m_strExportCaption, m_strCancelCaption;
    std::unique_ptr<CFormatsConverterEx> m_pDriver;
};

} // namespace qc::ui
