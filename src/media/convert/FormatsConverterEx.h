#pragma once
// The conversion driver: walks a conversion job (a job list, or a single item) and writes every
// item's source into one or more output files, in one or two encoding passes, splitting at markers,
// at size and duration limits or on the owner's request, writing chapters, guarding the free disk
// space and reporting everything to a CConverterEvents owner. Runs on the caller's thread.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/convert/ConverterEvents.h"
#include "platform/media/core/Formats.h"
#include "platform/media/core/MediaFile.h"
#include "platform/media/core/MediaSource.h"
#include "platform/media/core/Sequence.h"
#include "platform/media/writer/Writer.h"

namespace qc {

// Result of Convert for a null job or one that is neither a job list nor an item.
constexpr HRESULT kConvertBadJob = HRESULT(0x80040308u);
// Free-space guard thresholds.
constexpr std::uint64_t kLowSpaceBytes = 0x6400000;     // 100 MiB
constexpr std::uint64_t kCriticalSpaceBytes = 0x500000; // 5 MiB
// What a live capture keeps free below the critical threshold: this many seconds of its sound at
// the rate it is written, and this margin.
constexpr std::uint32_t kLiveReserveSeconds = 1;
constexpr std::uint64_t kLiveReserveMarginBytes = 0x8000; // 32 KiB

// The choices of one run, given by its creator before Convert: the size in KiB past which no
// output of the run grows (0: outputs are not split by size; a new file starts before one would
// pass it) and what every writer of the run is asked for.
struct ConvertRunSettings {
    std::int64_t sizeLimitKiB = 0;
    media::EncodeChoices encode;
    // The source is a live capture (the voice recorder's): a stop is its end, so the file it
    // wrote is kept; its length is not known beforehand, so below the critical free space it goes
    // on for as long as the disk holds its next stretch (kLiveReserveSeconds at its byte rate).
    bool liveSource = false;
};

// The PCM format in which the driver feeds audio to the encoder.
struct CWaveFormat {
    std::uint16_t formatTag = 1;
    std::uint16_t channels = 2;
    std::uint32_t samplesPerSec = 44100;
    std::uint32_t avgBytesPerSec = 44100 * 4;
    std::uint16_t blockAlign = 4;
    std::uint16_t bitsPerSample = 16;
};

// Why the output of a job item cannot be written as its destination asks, in words: the reason the
// writer of this build gives (a missing encoder, a codec its container cannot hold), else what it
// would have to change ("MXF stores PCM sound at 48000 Hz, not 44100 Hz."). Empty when the writer
// finds nothing to object to. For the owners' messages after a failed setup or open.
std::string UnwritableOutputReason(media::Object* item);

class CFormatsConverterEx {
public:
    CFormatsConverterEx();
    virtual ~CFormatsConverterEx();
    CFormatsConverterEx(const CFormatsConverterEx&) = delete;
    CFormatsConverterEx& operator=(const CFormatsConverterEx&) = delete;

    virtual HRESULT GetCurrentItemId(std::int32_t* id);
    virtual HRESULT GetCurrentItem(media::Ref<media::Object>& item);
    // Null (nullopt) when the current output has no name.
    virtual HRESULT GetCurrentOutputFileName(std::optional<std::string>& name);
    virtual HRESULT GetWriter(media::Ref<media::Object>& writer);
    virtual HRESULT GetLastVideoFrame(media::Ref<media::Object>& frame);
    // 0, or kConvertBadJob.
    virtual HRESULT Convert(media::Object* job);

    // ---- Set by the creator before Convert ----
    CConverterEvents* m_pOwner = nullptr;
    int m_bStabilize = 0;
    int m_bAudioMonitor = 0;
    std::int32_t m_AudioOnlyStep = 500;

    // The application's encoder-options object (pass counts) and configuration document (may be
    // null).
    void SetEncoderOptions(media::Ref<media::IEncoderOptions> options) {
        m_EncoderOptions = std::move(options);
    }
    void SetGlobalMediaConfig(media::Ref<media::IPropertyBag> config) {
        m_GlobalConfig = std::move(config);
    }
    void SetRunSettings(const ConvertRunSettings& settings) { m_RunSettings = settings; }
    const ConvertRunSettings& GetRunSettings() const { return m_RunSettings; }
    // The folder of the statistics files, ending in "/" (default: the user data folder).
    void SetUserDataFolder(std::string folder) { m_UserDataFolder = std::move(folder); }
    const std::string& GetUserDataFolder() const { return m_UserDataFolder; }
    // The progress clock (whole seconds) and the free-space query of a folder; tests inject them.
    void SetClock(std::function<std::int64_t()> clock) { m_Clock = std::move(clock); }
    void SetFreeSpaceQuery(std::function<bool(const std::string&, std::uint64_t&)> query) {
        m_FreeSpace = std::move(query);
    }
    void SetRandomState(std::uint32_t state);
    std::int32_t GetStatisticsId() const { return m_StatId; }
    // Replaces the media-library objects made at construction (null: as if creation failed).
    void SetAudioFormatObject(media::Ref<media::IAudioFormat> f) { m_AudioFormatObj = f; }
    void SetVideoConverters(media::Ref<media::IFrameConverter> first,
                            media::Ref<media::IFrameConverter> second) {
        m_VideoConv1 = first;
        m_VideoConv2 = second;
    }

    // ---- Pass settings ----
    // 1 without video entries or without a format for the first one; else the encoder options'
    // count.
    std::int32_t GetPassCount(media::IPropertyBag* destination);
    // Adjusts the destination's streams and the audio input format for pass k, output n.
    void PreparePass(media::IPropertyBag* destination, std::int32_t k, std::int32_t n, double D);
    std::string StatisticsFileName(std::int32_t n) const;
    void DeleteStatisticsFiles(std::int32_t outputs) const;
    const CWaveFormat& GetAudioFormat() const { return m_AudioFormat; }
    bool m_bEstimatedDuration = false;
    double m_EstimatedDurationLimit = 0;
    int m_bSizeLimit = 0;
    int m_bDurationLimit = 0;
    int m_bMarkerSplit = 0;
    std::int64_t m_SizeLimit = 0;
    double m_DurationLimit = 0;

    // ---- Markers and chapters ----
    void ReadMarkers(media::Object* markers, double duration, bool split);
    const std::vector<CMarkerRecord>& GetMarkers() const { return m_Markers; }
    const CMarkerRecord& GetCurrentSplitMarker() const { return m_CurSplit; }
    const CMarkerRecord& GetCurrentChapterMarker() const { return m_CurChapter; }
    // Pass 0: appends an output record for the file starting at S and takes its markers from the
    // queue.
    void StartOutputRecord(const std::string& name, double S, double duration,
                           std::deque<CMarkerRecord>& queue);
    void CrossSplitMarker(double position, std::deque<CMarkerRecord>& queue);
    void WriteChapters(media::IPropertyBag* open, const COutputRecord& record) const;
    const std::vector<COutputRecord>& GetOutputRecords() const { return m_Outputs; }

private:
    struct Run;
    struct Pass;
    enum class Flow { Go, EndPass, EndItem, EndRun };

    void RunJob(media::Object* job, Run& run);
    void RunItem(Run& run, std::int32_t index, std::int32_t count);
    Flow RunPass(Run& run, std::int32_t k);
    Flow OpenNextFile(Run& run, Pass& pass);
    Flow Step(Run& run, Pass& pass);
    Flow GuardFreeSpace(Run& run);
    // Finalises the open file between the owner's two close calls (drops it when it did not reach
    // its end); the writer's result.
    HRESULT CloseOutput();
    // The same, reporting a failure (code 5).
    void FinishFile();
    void EndRun(Run& run);
    // The stabiliser's analysis of the item; false when the item is skipped.
    bool Analyse(Run& run);
    // The next picture at the output's frame rate (stabilised first when the run stabilises);
    // null at the end.
    HRESULT ReadPicture(Run& run, media::Ref<media::Object>& picture);
    // The frame converted for the stabiliser and transformed; null after a failure (reported).
    media::Ref<media::Object> Stabilise(Run& run, const media::Ref<media::Object>& frame);
    bool Stopped() const { return m_Stop != 0; }
    void Error(std::int32_t code, HRESULT result);
    double WrittenDuration() const;
    // Whether the open file would grow past the size limit in the next step.
    bool SizeLimitReached(const Pass& pass) const;

    // Item and output state.
    std::vector<CMarkerRecord> m_Markers;
    std::int32_t m_CurrentItemId = -1;
    CWaveFormat m_AudioFormat;
    COutputRecord m_EmptyOutput;
    COutputRecord* m_CurrentOutput = &m_EmptyOutput;
    std::vector<COutputRecord> m_Outputs;
    CMarkerRecord m_CurSplit = CMarkerRecord::Fresh(kSplitMarker);
    CMarkerRecord m_CurChapter = CMarkerRecord::Fresh(kSplitMarker);
    std::uint32_t m_RandomState = 0;
    std::int32_t m_StatId = 0;

    media::Ref<media::IAudioFormat> m_AudioFormatObj;
    media::Ref<media::IFrameConverter> m_VideoConv1;
    media::Ref<media::IFrameConverter> m_VideoConv2;
    media::Ref<media::Object> m_LastVideoFrame;
    media::Ref<media::Object> m_PendingSample;
    media::Ref<media::Object> m_CurrentItem;
    media::Ref<media::IMediaWriter> m_Writer;

    media::Ref<media::IEncoderOptions> m_EncoderOptions;
    media::Ref<media::IPropertyBag> m_GlobalConfig;
    ConvertRunSettings m_RunSettings;
    std::string m_UserDataFolder;
    std::function<std::int64_t()> m_Clock;
    std::function<bool(const std::string&, std::uint64_t&)> m_FreeSpace;
    std::int32_t m_PassCount = 1;

    // Run state.
    StopFlag m_Stop = 0;
    std::int32_t m_ItemOutputs = 0; // statistics files the current item may have left
    bool m_FileFailed = false;      // the open file will not reach its end
};

} // namespace qc
