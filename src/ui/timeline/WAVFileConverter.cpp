/*
 * Turns the audio of a media object's source into a cached WAV file, measures its loudest sample
 * and then has the object's waveform computed. CreateWavAndPeakFile checks the object, sets the
 * output path and resets the counters before RunConversion starts the driver, which reports back
 * through the event methods. Those methods share their results through members: the peak, the
 * first error, the failure flag and m_bIdle. Opened files and their peaks are kept by MD5, so
 * later requests can skip the conversion.
 */
#include "ui/timeline/WAVFileConverter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "audio/reader/WaveformCache.h"
#include "base/resources/ResourceStore.h"
#include "media/convert/FormatsConverterEx.h"
#include "model/editorcontext/MediaEditAccess.h"
#include "model/filedesc/DstFileDesc.h"
#include "model/filedesc/FileDesc.h"
#include "model/library/FileCache.h"
#include "model/library/ResourceObject.h"
#include "model/objectbase/BaseObject.h"
#include "model/project/Project.h"
#include "objects/audio/ObjectWaveform.h"
#include "platform/media/core/Frames.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/win/Log.h"
#include "platform/window/core/App.h"
#include "ui/dialogs/ProgressDialog.h"
#include "ui/taskmessage/TaskMessage.h"

namespace qc::timeline {
namespace {

constexpr int kClassAudio = 32, kClassVideo = 33;
constexpr UINT kCreatingAudioFile = 24065, kConversionFailed = 23030, kErrorCaption = 20004;

// Upper and lower case digits both pass. The lambda takes unsigned char because isxdigit is
// undefined for negative char values.
bool IsMd5Name(const std::string& md5) {
    return md5.size() == 32 &&
           std::all_of(md5.begin(), md5.end(), [](unsigned char c) { return std::isxdigit(c); });
}

// The error_code overload does not throw, and a file that is already gone is no error, so callers
// may remove without checking first.
void RemoveFile(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

std::string Text(UINT id, const char* fallback) {
    std::string text = resources::ResourceStore::Current().LoadString(id);
    return text.empty() ? fallback : text;
}

wk::Wnd* MainWindow() {
    return wk::AfxGetMainWnd();
}

} // namespace

CWAVFileConverter::CWAVFileConverter() = default;
CWAVFileConverter::~CWAVFileConverter() = default;

std::optional<std::string> CWAVFileConverter::WaveformFileFor(const std::string& md5) {
    // The name is checked before any folder or path is derived from it, as the caller deletes and
    // rewrites the file at the returned path.
    if (!IsMd5Name(md5))
        return std::nullopt;
    if (!library::GetMediaCacheFolder(md5, true))
        return std::nullopt;
    return library::GetWaveformPath(md5);
}

std::optional<int> CWAVFileConverter::GetResourcePeak(const std::string& md5) const {
    // An entry may exist without a file, since CreateWavAndPeakFile adds it before converting; the
    // peak counts only together with an open file.
    auto it = m_Waveforms.find(md5);
    if (it == m_Waveforms.end() || !it->second.file)
        return std::nullopt;
    return it->second.peak;
}

HRESULT CWAVFileConverter::QueryCancel(StopFlag& stop) {
    // Only a failure stops the conversion here. A user's cancel and a competing request act
    // through m_bIdle in OnProgress.
    if (m_bFailed)
        stop = kStop;
    return 0;
}

HRESULT CWAVFileConverter::QueryCancelItem(std::int32_t&, StopFlag& stop) {
    return QueryCancel(stop);
}

HRESULT CWAVFileConverter::GetOutputFileName(std::optional<std::string>& fileName, StopFlag&) {
    fileName = m_strOutputPath;
    return 0;
}

HRESULT CWAVFileConverter::OnProgress(double position, double, double, double total, std::int32_t,
                                      std::int32_t, std::int32_t&, StopFlag& stop) {
    if (total > 0) {
        // The 0.05 lifts values just below a whole percent: 74.96 becomes 75.01 and shows 75. The
        // cap holds the bar at 100 when the position runs past the total, and a total of 0 leaves
        // the last percent standing.
        m_nShownPercent = std::min(100, int(position * 100.0 / total + 0.05));
        if (m_pProgress)
            m_pProgress->SetPos(m_nShownPercent);
    }
    // Pumping must come before the two tests below. It can deliver the cancel click, and it can
    // re-enter CreateWavAndPeakFile, which sets m_bIdle to ask for a stop.
    PumpMessages();
    if (ui::CProgressDialog::IsCanceled(m_pProgress))
        m_bIdle = true;
    // A stop value that is already set is passed on unchanged.
    if (stop == 0)
        stop = m_bIdle ? kStop : StopFlag(0);
    return 0;
}

HRESULT CWAVFileConverter::OnError(std::int32_t code, HRESULT, StopFlag& stop) {
    // Codes outside 1 to 7 are ignored. Within the range the first code is kept, so follow-up
    // errors do not hide the cause.
    if (code >= 1 && code <= 7) {
        if (!m_bFailed)
            m_nFirstError = code;
        m_bFailed = true;
        stop = kStop;
    }
    return 0;
}

HRESULT CWAVFileConverter::OnAudioSamples(media::Object* samples, StopFlag&) {
    auto audio = media::Query<media::IAudioSample>(samples);
    if (!audio)
        return 0;
    // Halving the byte count drops an odd last byte.
    const std::size_t n = audio->GetSize() / 2;
    const std::uint8_t* data = audio->GetData();
    for (std::size_t i = 0; data && i < n; ++i) {
        std::int16_t s = 0;
        std::memcpy(&s, data + 2 * i, 2);
        // Magnitudes are compared as int, so -32768 counts as 32768 without overflow. The stored
        // peak keeps its sign: samples 100, -300, 200 leave -300.
        if (std::abs(int(s)) > std::abs(m_nPeakSample))
            m_nPeakSample = s;
    }
    return 0;
}

void CWAVFileConverter::PumpMessages() {
    wk::PumpMessages(0);
}

void CWAVFileConverter::ShowConversionError() {
    ui::TaskMessageBoxSimple(
        Text(kConversionFailed, "Error during conversion. The conversion was not completed!")
            .c_str(),
        Text(kErrorCaption, "Error"), "", 513, MainWindow());
}

HRESULT CWAVFileConverter::RunConversion(CFileDesc* source, media::Object* bag) {
    CDstFileDesc* dst = source ? source->m_pDstFileDesc.get() : nullptr;
    if (!dst)
        return E_FAIL;
    // The settings go in before the joiner is fetched. A missing descriptor or joiner returns
    // E_FAIL, which the caller shows as a conversion error.
    dst->ApplyOutputSettings(1, false, true, false, bag, 1);
    media::ISequence* joiner = dst->GetJoiner();
    if (!joiner)
        return E_FAIL;
    CFormatsConverterEx driver;
    // Makes this object the receiver of the driver's events, which is how progress, errors and
    // samples reach the members.
    driver.m_pOwner = this;
    driver.m_bAudioMonitor = 1;
    return driver.Convert(joiner);
}

qc::TRef<CFileDesc> CWAVFileConverter::OpenWaveformFile(const std::string& path, bool resync) {
    CFileDesc* made = nullptr;
    CreateFileDesc(&made, nullptr);
    // Adopt takes over the reference that CreateFileDesc handed out, so the early returns below
    // release it.
    auto file = qc::TRef<CFileDesc>::Adopt(made);
    if (!file)
        return {};
    auto open = media::CreatePropertyBag();
    open->PutInt("Operation", 0, 1);
    open->PutInt("OperationMode", 0, 1);
    open->PutString("FileName", 0, path);
    open->PutInt("ForcedMediaFile", 0, 2);
    open->PutBool("OnlyAudioOpen", 0, true);
    open->PutBool("UseAudioResync", 0, resync);
    open->PutInt("UseDurationLimit", 0, 0);
    if (file->OpenFile(open.Get(), path, "", 0) < 0)
        return {};
    return file;
}

bool CWAVFileConverter::CreateWavAndPeakFile(bool forDisplay, CBaseObject* object, int mode) {
    if (!object)
        return false;
    auto* project = dynamic_cast<project::CProject*>(object->GetProject());
    if (!project || project->GetChannels() <= 0)
        return false;
    // The media object: up from audio effects to the object that holds the audio.
    CBaseObject* media = object;
    // An audio effect has no source of its own here, so the climb goes through nested effects
    // until a parent without the flag, or none, is found.
    while (media && media->HasKindFlag(kObjAudioEffect))
        media = media->GetParentObject();
    if (!media || !(media->IsClassId(kClassVideo) || media->IsClassId(kClassAudio)))
        return false;
    auto* owner = dynamic_cast<IMediaFileOwner*>(media);
    CFileDesc* source = owner ? owner->GetMediaFileDesc() : nullptr;
    auto* resource = dynamic_cast<CResourceObject*>(media->GetResource(0).Get());
    if (!source || !resource)
        return false;
    // The current stream must be a valid index: with 2 streams 0 and 1 pass, while -1 and 2 are
    // refused.
    if (source->m_nAudioStreams <= 0 || source->m_nCurrentAudioStream < 0 ||
        source->m_nCurrentAudioStream >= source->m_nAudioStreams)
        return false;
    const std::string md5 = resource->m_strMD5;
    const std::optional<std::string> path = WaveformFileFor(md5);
    if (!path) {
        QC_LOG_WARNING("No waveform file for the resource's MD5 \"%s\": the conversion is skipped",
                       md5.c_str());
        return false;
    }
    if (!m_bIdle) {
        // A conversion runs further up the call stack: it stops at its next progress report.
        m_bIdle = true;
        return false;
    }
    // From here on the converter counts as busy. Each way out below must set m_bIdle back to true,
    // or the next request would be taken for a competing one and refused.
    m_bIdle = false;
    m_strOutputPath = *path;
    // References into a std::map survive later insertions, so this one holds across the message
    // pumping.
    Kept& kept = m_Waveforms[md5];
    // A kept waveform file is used again only while its WAV exists.
    if (!std::filesystem::exists(*path))
        kept.file = {};
    // When a file is kept, the conversion is skipped and the peak stored with it stays valid.
    if (!kept.file) {
        RemoveFile(*path);
        m_nPeakSample = 0;
        m_nFirstError = 0;
        m_bFailed = false;
        m_nShownPercent = 0;
        auto bag = media::CreatePropertyBag();
        auto stream = media::CreatePropertyBag();
        if (!bag || !stream) {
            QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(E_OUTOFMEMORY));
            m_bIdle = true;
            return false;
        }
        stream->Put("AVFormat", 0,
                    media::Value(media::Ref<media::Object>(project->GetAudioFormat())));
        bag->Put("AudioStreamInfo", 0, media::Value(media::Ref<media::Object>(stream)));
        std::unique_ptr<ui::CProgressDialog> progress;
        // The main window is disabled while messages are pumped, to keep the user from editing
        // during the conversion. Without a main window the conversion runs with no dialog, which
        // is why m_pProgress may be null.
        if (wk::Wnd* main = MainWindow()) {
            progress = std::make_unique<ui::CProgressDialog>(main, true);
            progress->BeginStep(
                Text(kCreatingAudioFile, "Creating the audio file. Please wait..."));
            progress->SetPos(0);
            main->EnableWindow(FALSE);
        }
        m_pProgress = progress.get();
        const HRESULT result = RunConversion(source, bag.Get());
        // Runs after success, failure and cancel alike, because RunConversion may have changed the
        // output settings of the source's descriptor.
        if (auto* edit = dynamic_cast<editor::IMediaEditAccess*>(media))
            edit->RebuildFileJoiner();
        // Failure is tested before cancel, so an error is still reported if a stop was also
        // requested. A cancel, seen as m_bIdle being true again, removes the partial file without
        // a message.
        if (m_bFailed || FAILED(result)) {
            ShowConversionError();
            kept.file = {};
            RemoveFile(*path);
        } else if (!m_bIdle) {
            kept.file = OpenWaveformFile(*path, false);
            QC_LOG_INFO("Waveform file %s made, peak %d", path->c_str(), m_nPeakSample);
            // The peak is stored only with a file that opened; otherwise the WAV is removed and
            // the next request converts again.
            if (kept.file)
                kept.peak = m_nPeakSample;
            else
                RemoveFile(*path);
        } else {
            kept.file = {};
            RemoveFile(*path);
        }
        // The member only borrows the dialog, so it is cleared before the dialog is destroyed.
        m_pProgress = nullptr;
        if (progress && progress->GetSafeHwnd())
            progress->DestroyWindow();
        progress.reset();
        if (wk::Wnd* main = MainWindow()) {
            main->EnableWindow(TRUE);
            main->SetFocus();
        }
    }
    // This is reached even after a failed or cancelled conversion. The return value comes from the
    // waveform cache alone and is false when the object has none; mode is ignored for display.
    bool computed = false;
    if (auto* cache = dynamic_cast<audio::WaveformCache*>(object->GetWaveformCache()))
        computed = forDisplay ? audio::ComputeObjectWaveform(*cache, object)
                              : audio::ReadObjectPeak(*cache, object, mode);
    m_bIdle = true;
    return computed;
}

CWAVFileConverter& ProgramWaveConverter() {
    // One instance, built on first use, so callers share the kept files and the busy flag.
    static CWAVFileConverter converter;
    return converter;
}

std::optional<int> MeasureObjectPeak(CBaseObject* object, bool withFilters) {
    CBaseObject* media = object;
    while (media && media->HasKindFlag(kObjAudioEffect))
        media = media->GetParentObject();
    auto* resource = media ? dynamic_cast<CResourceObject*>(media->GetResource(0).Get()) : nullptr;
    if (!resource)
        return std::nullopt;
    CWAVFileConverter& converter = ProgramWaveConverter();
    // The result is not checked, since the answer is the resource's kept peak and not the object's
    // waveform. withFilters therefore only selects the mode of the waveform read and does not
    // change the returned number, which may be negative.
    converter.CreateWavAndPeakFile(false, object, withFilters ? 0 : 1);
    return converter.GetResourcePeak(resource->m_strMD5);
}

} // namespace qc::timeline
