#pragma once
// The timeline's waveform file converter: the audio of a video or audio object's source becomes
// "waveform.wav" in the file cache folder of the resource's MD5 (converted through the conversion
// driver at the project's audio format, behind a progress dialog), the loudest 16-bit sample is
// kept as the resource's peak, the WAV is opened as the resource's waveform file and the object's
// waveform cache computes its peaks. A request that arrives while a conversion runs (through the
// message pumping of its progress reports) only stops the running one.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "media/convert/ConverterEvents.h"
#include "platform/win/RefCounted.h"

class CBaseObject;
class CFileDesc;

namespace qc::ui {
class CProgressDialog;
}

namespace qc::timeline {

class CWAVFileConverter : public CConverterEvents {
public:
    CWAVFileConverter();
    ~CWAVFileConverter() override;

    // forDisplay: the peaks with the object's own "WaveformMode", else with mode. True when the
    // object's waveform was computed.
    bool CreateWavAndPeakFile(bool forDisplay, CBaseObject* object, int mode);
    // The peak of the resource's waveform file (the last conversion's), when one is kept.
    std::optional<int> GetResourcePeak(const std::string& md5) const;
    // The WAV file a resource's waveform is made in; nothing for a name that is not 32 hex
    // digits (the file is deleted and written: no other name reaches the file system).
    static std::optional<std::string> WaveformFileFor(const std::string& md5);

    // ---- CConverterEvents ----
    HRESULT QueryCancel(StopFlag& stop) override;
    HRESULT QueryCancelItem(std::int32_t& value, StopFlag& stop) override;
    HRESULT GetOutputFileName(std::optional<std::string>& fileName, StopFlag& stop) override;
    HRESULT OnProgress(double itemPosition, double done, double itemDuration, double total,
                       std::int32_t reserved1, std::int32_t reserved2, std::int32_t& request,
                       StopFlag& stop) override;
    HRESULT OnError(std::int32_t code, HRESULT result, StopFlag& stop) override;
    HRESULT OnAudioSamples(media::Object* samples, StopFlag& stop) override;

    // ---- state ----
    int GetPeakSample() const { return m_nPeakSample; }
    int GetFirstError() const { return m_nFirstError; }
    bool IsFailed() const { return m_bFailed; }
    bool IsIdle() const { return m_bIdle; }
    const std::string& GetOutputPath() const { return m_strOutputPath; }
    int GetShownPercent() const { return m_nShownPercent; }

protected:
    // The conversion of the source's audio into the output path: the driver over the source's
    // destination descriptor with the bag's audio stream; S_OK when it ran through.
    virtual HRESULT RunConversion(CFileDesc* source, media::Object* bag);
    // The WAV file opened as a waveform file (null when it cannot be opened).
    virtual qc::TRef<CFileDesc> OpenWaveformFile(const std::string& path, bool audioResync);
    // Pending messages while converting (the progress dialog's and the program's).
    virtual void PumpMessages();
    // The error box of a failed conversion.
    virtual void ShowConversionError();

private:
    struct Kept {
        qc::TRef<CFileDesc> file;
        int peak = 0;
    };
    std::map<std::string, Kept> m_Waveforms;
    ui::CProgressDialog* m_pProgress = nullptr;
    int m_nPeakSample = 0;
    int m_nFirstError = 0;
    bool m_bFailed = false;
    bool m_bIdle = true;
    std::string m_strOutputPath;
    int m_nShownPercent = 0;
};

// The program's converter (the timeline manager's).
CWAVFileConverter& ProgramWaveConverter();
// The audio peak of an object's source on the 16-bit scale through the program's converter (the
// WAV made when missing); none when no waveform file could be made.
std::optional<int> MeasureObjectPeak(CBaseObject* object, bool withFilters);

} // namespace qc::timeline
