/*
 * Runs a conversion job, a single item or a list, by reading pictures and sound from each source
 * and writing them to one or more output files. Control runs from Convert through RunJob, RunItem
 * and RunPass to Step, which writes a small stretch at a time and returns a Flow value saying
 * whether to go on. Run carries the state of the job, item and file, Pass that of one encoder
 * pass. Pass 0 decides where files split and records it; later passes reuse those names and split
 * points. Owner callbacks can raise m_Stop, so Stopped() is tested after the calls that matter.
 */
#include "media/convert/FormatsConverterEx.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "base/fsutil/Paths.h"
#include "base/fsutil/ShellFolders.h"
#include "media/convert/FrameRetimer.h"
#include "media/convert/StabilizeProxy.h"
#include "media/convert/StreamInfo.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/Frames.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/writer/JobList.h"
#include "platform/media/writer/PlanarMatrix.h"
#include "platform/media/writer/WriterFit.h"
#include "platform/win/Log.h"

namespace qc {

using media::Ref;

namespace {

// Times here are in milliseconds; a written length or an overlap up to this size counts as
// nothing.
constexpr double kMarkerEpsilon = 0.0001;
// Duration limits trigger this much early: with a limit of 60000, the split is due once the
// position passes 59750.
constexpr double kLimitLead = 250;
// The last of several items is not split by a limit when less than this much of its source
// remains.
constexpr double kLastItemRemainder = 100;
// Step counts pass 0 records for files it closed at a marker (those splits repeat by themselves).
constexpr std::int32_t kMarkerSplitStep = -1;

// Whole seconds are enough: callers compare the value with the last one seen, so progress is
// reported at most once per second.
std::int64_t WallClockSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool FolderFreeSpace(const std::string& folder, std::uint64_t& bytes) {
    return fsutil::GetDiskFreeBytesForPath(folder, bytes);
}

// Turns NaN and infinity into 0, so one bad duration cannot spoil the sums and comparisons made
// with it.
double Finite(double v) {
    return std::isfinite(v) ? v : 0.0;
}

// Duration of a source: its video when it has video, else its audio, else 0.
double SourceDuration(media::IMediaSource& source, std::int32_t* videos = nullptr,
                      std::int32_t* audios = nullptr) {
    std::int32_t v = 0, a = 0;
    source.GetVideoStreamCount(&v);
    source.GetAudioStreamCount(&a);
    if (videos)
        *videos = v;
    if (audios)
        *audios = a;
    double d = 0;
    // Video alone sets the length when there is any, even if the sound runs longer.
    // WrittenDuration follows the same rule, which keeps progress comparable with the total.
    if (v > 0)
        source.GetVideoDuration(-1, &d);
    else if (a > 0)
        source.GetAudioDuration(-1, &d);
    return Finite(d);
}

// The destination of a job item: the item an asynchronous writer wraps, else the item itself.
Ref<media::ISequence> Destination(media::Object* item) {
    if (auto wrapper = media::Query<media::IAsyncWriter>(item)) {
        Ref<media::Object> inner;
        wrapper->GetItem(inner);
        return media::Query<media::ISequence>(inner);
    }
    return media::Query<media::ISequence>(item);
}

// A destination's video frame rate or size of 0 means "as the source": those take the source's
// (the first video stream's) before the writer is set up. Returns the output frame rate (0 when the
// destination has no video format).
double ResolveSourceFrame(media::IMediaSource& source, media::IPropertyBag* destination) {
    media::VideoFormatInfo from;
    bool known = false;
    Ref<media::Object> object;
    if (SUCCEEDED(source.GetVideoFormat(-1, object)))
        if (auto format = media::Query<media::IVideoFormat>(object)) {
            from = format->GetInfo();
            known = true;
        }
    double rate = 0;
    for (std::int32_t i = 0; i < GetVideoStreamCount(destination); ++i) {
        auto format = GetVideoStreamFormat(destination, i, 1);
        if (!format)
            continue;
        media::VideoFormatInfo info = format->GetInfo();
        // A rate counts as unset when it is zero, negative or not finite, and it is replaced only
        // by a source rate that is itself usable.
        if (known && (info.frameRate <= 0 || !std::isfinite(info.frameRate)) &&
            from.frameRate > 0 && std::isfinite(from.frameRate)) {
            info.frameRate = from.frameRate;
            format->SetInfo(info);
        }
        if (known && (info.width <= 0 || info.height <= 0) && from.width > 0 && from.height > 0) {
            // Both sides are replaced even if only one was unset, so the pair stays consistent.
            // The display size wins over the stored one: a source stored as 1440x1080 but shown as
            // 1920x1080 gives 1920x1080.
            info.width = from.displayWidth > 0 ? from.displayWidth : from.width;
            info.height = from.displayHeight > 0 ? from.displayHeight : from.height;
            format->SetInfo(info);
        }
        // Only the first stream's rate is returned, because one retimer feeds all the pictures.
        if (i == 0)
            rate = info.frameRate;
    }
    return rate;
}

// Result of reading a picture when stabilising it failed (already reported).
constexpr HRESULT kStabiliseFailed = HRESULT(0x80040309u);

// Runs a call of the media library; an exception counts as the failure result -1.
template <class F> HRESULT Guarded(F f) {
    try {
        return f();
    } catch (...) {
        // -1 is negative, so FAILED() is true for it and callers need no separate path for
        // exceptions.
        return HRESULT(-1);
    }
}

} // namespace

// Tries the output profile against the writer without opening anything. The result is the reason
// when it cannot be written, the adjustments when it can be written only with changes, and empty
// when it fits as it is or there is nothing to check.
std::string UnwritableOutputReason(media::Object* item) {
    auto destination = Destination(item);
    if (!destination)
        return {};
    Ref<media::Object> bagObject;
    destination->GetDestinationBag(bagObject);
    auto bag = media::Query<media::IPropertyBag>(bagObject);
    if (!bag)
        return {};
    std::int32_t container = 0;
    destination->GetContainer(&container);
    // A copy: the destination's own settings stay as they are.
    auto copy = media::CreatePropertyBag();
    copy->CopyFrom(*bag);
    // The format is an object held by reference inside the entry, so the first video and first
    // sound entry each get a clone. Fitting may then adjust the formats without touching the
    // destination's own.
    for (const char* key : {media::keys::VideoStreamInfo, media::keys::AudioStreamInfo}) {
        Ref<media::IPropertyBag> entry;
        media::Value value;
        if (copy->GetCount(key) > 0 && SUCCEEDED(copy->GetChild(key, 0, 1, entry)) &&
            SUCCEEDED(entry->Get(media::keys::AVFormat, 0, value)))
            entry->Put(media::keys::AVFormat, 0,
                       media::Value(media::CloneFormat(value.AsObject().Get())));
    }
    const media::WriterFit fit = media::FitProfileToWriter(*copy, container);
    if (!fit.writable)
        return fit.reason;
    std::string changes;
    // Joins the changes with single spaces, with none before the first.
    for (const std::string& change : fit.changes)
        changes += (changes.empty() ? "" : " ") + change;
    return changes;
}

// State of one Convert call, living on its stack. The item fields are set again by RunItem and the
// file fields by OpenNextFile, while the rest lasts for the whole job.
struct CFormatsConverterEx::Run {
    Ref<media::Object> job;
    Ref<media::IJobList> list;
    // Paths removed in EndRun, which is reached after an exception too.
    std::vector<std::string> deleteAtEnd;
    // One entry per split made in pass 0, in file order, so entry n tells later passes how file n
    // ended. {120, -1, 80} means a split at step 120, one at a marker, then one at step 80.
    std::vector<std::int32_t> stepCounts;
    double total = 0;
    // Work finished so far, on the same scale as total; it grows when a file closes and when the
    // analysis ends.
    double done = 0;
    // The clock second last seen, used to limit how often progress is reported.
    std::int64_t clock = 0;
    // Cleared after the first warning and not set again, so the owner hears of low space once per
    // job rather than once per step.
    bool lowSpaceWarning = true;
    // Item.
    Ref<media::IMediaSource> source;
    Ref<media::ISequence> destination;
    Ref<media::IPropertyBag> bag;
    Ref<media::Object> extra;
    double duration = 0;
    // Unlike lastItem, this stays false for a job of one item.
    bool lastOfMany = false;
    bool lastItem = false; // the last or only item of the job
    std::int32_t sourceVideos = 0;
    std::int32_t sourceAudios = 0;
    // End time of the last picture taken from the source; markers are compared with this, not with
    // the writer's position, which restarts with every file.
    double sourceVideoPos = 0;
    double sourceAudioPos = 0;
    std::unique_ptr<CStabilizeProxy> stabilizer;
    bool stabilizerReady = false;
    // The source's pictures retimed to the output's frame rate.
    CFrameRetimer retimer;
    // File.
    double doneBeforeFile = 0;
    bool hasVideo = false;
    // True when both the source and the writer have sound. If only outputAudio is true, a file
    // with video gets silence instead.
    bool copyAudio = false;
    bool outputAudio = false;
    std::string folder;
};

// State of one encoder pass, built afresh in RunPass so that nothing carries over from the pass
// before.
struct CFormatsConverterEx::Pass {
    std::int32_t k = 0;
    // Markers still ahead, in a copy of the pass's own because crossing a marker removes it.
    std::deque<CMarkerRecord> queue;
    bool splitActive = false;
    // Files opened so far in this pass. While a file is open its index is therefore outputs - 1.
    std::int32_t outputs = 0;
    // Steps begun in the current file, counted from 1 and set back to 0 when the next file opens.
    std::int32_t steps = 0;
    bool firstFile = true;
    bool ended = false;
};

// A failed creation is only logged here, since a constructor returns no result. RunItem later
// refuses to work without the audio format object, and Analyse without the second converter.
CFormatsConverterEx::CFormatsConverterEx()
    : m_UserDataFolder(fsutil::GetUserDataFolder()), m_Clock(WallClockSeconds),
      m_FreeSpace(FolderFreeSpace) {
    auto now = std::chrono::system_clock::now().time_since_epoch().count();
    // Folds the upper half of the clock value into the lower, so both halves affect the 32-bit
    // state.
    SetRandomState(std::uint32_t(now) ^ std::uint32_t(std::uint64_t(now) >> 32));
    const char* fail = "Create interface fail: 0x%.8X";
    HRESULT r = media::create(media::CLSID_AudioFormat, m_AudioFormatObj);
    if (FAILED(r))
        QC_LOG_ERROR(fail, unsigned(r));
    r = media::create(media::CLSID_FrameConverter, m_VideoConv1);
    if (FAILED(r))
        QC_LOG_ERROR(fail, unsigned(r));
    r = media::create(media::CLSID_FrameConverter, m_VideoConv2);
    if (FAILED(r))
        QC_LOG_ERROR(fail, unsigned(r));
}

CFormatsConverterEx::~CFormatsConverterEx() {
    m_Writer.Reset();
    m_CurrentItem.Reset();
    m_PendingSample.Reset();
    m_LastVideoFrame.Reset();
    m_VideoConv2.Reset();
    m_VideoConv1.Reset();
    m_AudioFormatObj.Reset();
}

void CFormatsConverterEx::SetRandomState(std::uint32_t state) {
    m_RandomState = state;
    // Clearing the top bit keeps the id non-negative: state 0x80000005 gives id 5.
    m_StatId = std::int32_t(state & 0x7FFFFFFFu);
}

// The id is -1 between items and also for a job that is not a list.
HRESULT CFormatsConverterEx::GetCurrentItemId(std::int32_t* id) {
    if (id)
        *id = m_CurrentItemId;
    return 0;
}

HRESULT CFormatsConverterEx::GetCurrentItem(Ref<media::Object>& item) {
    item = m_CurrentItem;
    return 0;
}

HRESULT CFormatsConverterEx::GetCurrentOutputFileName(std::optional<std::string>& name) {
    name.reset();
    // An unnamed output is reported as no value rather than as an empty string. m_CurrentOutput
    // must always point at a record, which is why it is set to m_EmptyOutput when no file is
    // current.
    if (!m_CurrentOutput->name.empty())
        name = m_CurrentOutput->name;
    return 0;
}

HRESULT CFormatsConverterEx::GetWriter(Ref<media::Object>& writer) {
    writer = Ref<media::Object>(m_Writer.Get());
    return 0;
}

// Builds a new BGRA picture when the last frame is planar; the stored frame, which the writer was
// also given, is not changed.
HRESULT CFormatsConverterEx::GetLastVideoFrame(Ref<media::Object>& frame) {
    frame = m_LastVideoFrame;
    // A planar frame is shown as BGRA, as every other frame.
    auto planar = media::Query<media::IVideoFrame>(frame);
    if (planar && planar->GetPixelFormat() == 0) {
        auto shown = media::CreateVideoFrame();
        media::PlanarView view;
        for (int p = 0; p < 3; ++p)
            view.planes[p] = planar->GetPlane(p, &view.pitches[p]);
        std::int32_t pitch = 0;
        // With a plane missing or no memory for the copy, the caller gets an empty reference and a
        // success result, so the reference itself has to be tested.
        if (!view.planes[0] || !view.planes[1] || !view.planes[2] ||
            FAILED(shown->Allocate(planar->GetWidth(), planar->GetHeight(),
                                   media::kPixelFormatBGRA))) {
            frame.Reset();
            return S_OK;
        }
        std::uint8_t* bgra = shown->GetPlane(0, &pitch);
        media::PlanarToBgra(view, planar->GetWidth(), planar->GetHeight(),
                            media::FrameMatrix(planar->GetFlags()), bgra, pitch);
        auto from = media::Query<media::IMediaSample>(frame);
        auto to = media::Query<media::IMediaSample>(shown);
        // The converted picture is a new object without times, so it takes over those of the
        // original.
        if (from && to)
            to->SetTimes(from->GetStart(), from->GetDuration());
        frame = Ref<media::Object>(static_cast<media::IVideoFrame*>(shown.Get()));
    }
    return 0;
}

// Passes a failure to the owner, who may set m_Stop in the call; callers that would go on
// therefore test Stopped() right afterwards.
void CFormatsConverterEx::Error(std::int32_t code, HRESULT result) {
    // A failure of the item leaves the open file short of its end: it is not given its name.
    if (code >= kErrorNoStabilizerFrame && code <= kErrorWrite)
        m_FileFailed = true;
    if (m_pOwner)
        m_pOwner->OnError(code, result, m_Stop);
}

double CFormatsConverterEx::WrittenDuration() const {
    if (!m_Writer)
        return 0;
    std::int32_t videos = 0, audios = 0;
    m_Writer->GetVideoStreamCount(&videos);
    m_Writer->GetAudioStreamCount(&audios);
    double d = 0;
    if (videos > 0)
        m_Writer->GetVideoDuration(&d);
    else if (audios > 0)
        m_Writer->GetAudioDuration(&d);
    return Finite(d);
}

bool CFormatsConverterEx::SizeLimitReached(const Pass& pass) const {
    media::WrittenSize size;
    // An unknown size counts as below the limit, so the file simply goes on.
    if (FAILED(m_Writer->GetWrittenSize(&size)))
        return false;
    // What the file will hold when closed after one more step: a step adds a frame (at most the
    // largest so far) and its share of the rest (the mean step so far, sound included).
    const std::uint64_t expected = size.Expected();
    // pass.steps already includes the step about to run, hence the - 1, and max() avoids a
    // division by zero on the first one. With 1000000 bytes expected, a largest packet of 50000
    // and steps at 101, the next step is taken as 50000 + 10000, so any limit below 1060000 is
    // reached.
    const std::uint64_t step =
        size.largestVideoPacket + expected / std::uint64_t(std::max(pass.steps - 1, 1));
    return expected + step > std::uint64_t(m_SizeLimit);
}

// The result tells only whether the job was usable. Failures during the run go to the owner
// through Error, and the call still returns 0.
HRESULT CFormatsConverterEx::Convert(media::Object* job) {
    m_CurrentItemId = -1;
    if (!job)
        return kConvertBadJob;
    Run run;
    run.job = Ref<media::Object>(job);
    run.list = media::Query<media::IJobList>(job);
    if (!run.list && !media::Query<media::ISequence>(job))
        return kConvertBadJob;
    // Clears a stop left by an earlier run, which would otherwise end this one before its first
    // item.
    m_Stop = 0;
    run.clock = m_Clock();
    try {
        RunJob(job, run);
    } catch (...) {
        m_CurrentItemId = -1;
        Error(kErrorException, HRESULT(-1));
    }
    // Reached after a normal end and after a caught exception alike, so clean-up has a single
    // place.
    EndRun(run);
    return 0;
}

void CFormatsConverterEx::RunJob(media::Object* job, Run& run) {
    // The statistics and motion files go straight into the user's data folder: keep it private.
    if (!m_UserDataFolder.empty() && !std::filesystem::exists(m_UserDataFolder)) {
        std::error_code ec;
        // Only the parents are made here, with default permissions. The folder itself comes from
        // mkdir with mode 0700, so that no other user can open it.
        std::filesystem::create_directories(std::filesystem::path(m_UserDataFolder).parent_path(),
                                            ec);
        ::mkdir(m_UserDataFolder.c_str(), 0700);
    }
    std::int32_t count = 1;
    if (run.list)
        run.list->GetCount(&count);
    // Lists are addressed by id, so a position is first turned into an id. A job without a list
    // stands for its own single item.
    auto itemAt = [&](std::int32_t index, std::int32_t* id) -> Ref<media::Object> {
        if (!run.list)
            return Ref<media::Object>(job);
        std::int32_t itemId = -1;
        Ref<media::Object> item;
        run.list->GetItemId(index, &itemId);
        run.list->GetItem(itemId, item);
        if (id)
            *id = itemId;
        return item;
    };
    // Total work: every item's duration per pass, once more for the stabiliser's analysis.
    for (std::int32_t i = 0; i < count; ++i) {
        Ref<media::Object> item = itemAt(i, nullptr);
        auto source = media::Query<media::IMediaSource>(item);
        auto destination = Destination(item.Get());
        // An unusable item adds nothing to the total; RunItem reports it when its turn comes.
        if (!source || !destination)
            continue;
        destination->Command(media::kSequenceStart, nullptr, nullptr);
        double d = SourceDuration(*source);
        Ref<media::Object> bagObject;
        destination->GetDestinationBag(bagObject);
        auto bag = media::Query<media::IPropertyBag>(bagObject);
        // An item of 60000 ms with two passes and stabilising adds 120000 + 60000 = 180000.
        run.total += d * (bag ? GetPassCount(bag.Get()) : 1) + (m_bStabilize ? d : 0);
    }
    for (std::int32_t i = 0; i < count && !Stopped(); ++i) {
        // The previous source is told that its pass is over before the next item is fetched and
        // begins its own.
        if (m_CurrentItem) {
            if (auto previous = media::Query<media::IMediaSource>(m_CurrentItem))
                previous->Execute(media::kExecuteEndPass, nullptr, nullptr);
            m_CurrentItem.Reset();
        }
        std::int32_t id = -1;
        m_CurrentItem = itemAt(i, &id);
        m_CurrentItemId = run.list ? id : -1;
        run.lastOfMany = count > 1 && i == count - 1;
        run.lastItem = i == count - 1;
        RunItem(run, i, count);
    }
}

void CFormatsConverterEx::RunItem(Run& run, std::int32_t, std::int32_t) {
    run.source = media::Query<media::IMediaSource>(m_CurrentItem);
    run.destination = Destination(m_CurrentItem.Get());
    if (!run.source || !run.destination) {
        Error(kErrorSetup, E_NOINTERFACE);
        return;
    }
    // The writer takes planar pictures: a source that can give a frame undrawn (a project's frame
    // of one plain clip) does so while this item runs, and only then.
    struct PlanarReads {
        // Holds a reference of its own because run.source is already reset when this object is
        // destroyed at the end of RunItem.
        Ref<media::IMediaSource> source;
        // Being a destructor, this also runs on the early returns and when an exception leaves
        // RunItem.
        ~PlanarReads() { (void)source->PutProperty("PlanarFrames", media::Value(std::int32_t(0))); }
    } planar{run.source};
    (void)run.source->PutProperty("PlanarFrames", media::Value(std::int32_t(1)));
    run.source->Execute(media::kExecuteBeginPass, nullptr, nullptr);
    run.duration = SourceDuration(*run.source, &run.sourceVideos, &run.sourceAudios);

    std::uint32_t options = 0;
    double durationLimit = 0;
    run.destination->GetDestinationOptions(&options);
    run.destination->GetDurationLimit(&durationLimit);
    // From KiB to bytes: 700 becomes 716800. The value 0 means no size limit.
    m_SizeLimit = m_RunSettings.sizeLimitKiB * 1024;
    m_DurationLimit = Finite(durationLimit);
    // The size to split at comes from the run alone (an item's own split flag is not read back).
    m_bSizeLimit = m_SizeLimit > 0;
    m_bMarkerSplit = (options & media::kDestinationSplitAtMarkers) != 0;
    m_bDurationLimit = (options & media::kDestinationDurationLimit) != 0;
    Ref<media::Object> markers;
    run.destination->GetMarkers(markers);
    ReadMarkers(markers.Get(), run.duration, m_bMarkerSplit != 0);

    Ref<media::Object> bagObject;
    run.destination->GetDestinationBag(bagObject);
    run.bag = media::Query<media::IPropertyBag>(bagObject);
    if (!run.bag) {
        Error(kErrorSetup, 0);
        return;
    }
    // Every pass feeds the encoder through the audio-format object: without it no output can be
    // set up.
    if (!m_AudioFormatObj) {
        Error(kErrorSetup, E_OUTOFMEMORY);
        return;
    }
    run.destination->GetExtra(run.extra);
    m_Outputs.clear();
    // m_CurrentOutput may point into m_Outputs, so it has to leave the list as soon as that is
    // cleared.
    m_CurrentOutput = &m_EmptyOutput;
    // Split records belong to one item; left-over entries would make later passes split this item
    // in the wrong places.
    run.stepCounts.clear();
    m_ItemOutputs = 0;
    m_PassCount = GetPassCount(run.bag.Get());

    // A failed analysis skips the passes but still falls through to the clean-up below.
    bool analysed = true;
    if (m_bStabilize)
        analysed = Analyse(run);
    if (analysed && !Stopped()) {
        for (std::int32_t k = 0; k < m_PassCount; ++k) {
            Flow flow = RunPass(run, k);
            // EndItem drops the remaining passes, while EndPass lets the next pass start.
            if (Stopped() || flow == Flow::EndItem)
                break;
        }
    }

    std::int32_t value = 0;
    if (m_pOwner)
        m_pOwner->QueryCancelItem(value, m_Stop);
    m_CurrentItemId = -1;
    // A pass left with EndItem or EndRun does not close its file, so one may still be open here.
    // CloseOutput then decides whether to keep it.
    if (m_Writer && m_Writer->IsOpen())
        FinishFile();

    DeleteStatisticsFiles(m_ItemOutputs);
    // Set to 0 so that EndRun does not delete the same statistics files again.
    m_ItemOutputs = 0;
    // A held picture belongs to this item's source and must not open the next item's file.
    m_PendingSample.Reset();
    run.stabilizer.reset();
    run.bag.Reset();
    run.extra.Reset();
    run.destination.Reset();
    run.source.Reset();
}

HRESULT CFormatsConverterEx::CloseOutput() {
    if (m_pOwner)
        m_pOwner->OnBeforeCloseOutput(m_Stop);
    // A file that did not reach its end (the run stopped, the item failed, the disk filled) is
    // dropped: the file of its name stays as it was.
    const bool complete = (!Stopped() || m_RunSettings.liveSource) && !m_FileFailed;
    if (complete && m_pOwner)
        m_Writer->SetCloseProgress(
            [owner = m_pOwner](std::int32_t percent) { owner->OnCloseProgress(percent); });
    HRESULT r = Guarded([&] {
        return m_Writer->Command(complete ? media::kFileCommandClose : media::kFileCommandDiscard,
                                 nullptr, nullptr);
    });
    // The handler holds a plain pointer to the owner, so it is removed as soon as the close is
    // over.
    m_Writer->SetCloseProgress(nullptr);
    // The flag judges one file only; left set, it would drop the next one as well.
    m_FileFailed = false;
    if (m_pOwner)
        m_pOwner->OnOutputClosed(m_Stop);
    return r;
}

// Closes a file when no other follows it. OpenNextFile calls CloseOutput itself, because there a
// stop has to end the run before a close error is reported.
void CFormatsConverterEx::FinishFile() {
    HRESULT r = CloseOutput();
    if (FAILED(r))
        Error(kErrorClose, r);
}

CFormatsConverterEx::Flow CFormatsConverterEx::RunPass(Run& run, std::int32_t k) {
    Pass pass;
    pass.k = k;
    // Every pass starts with the full set of markers, as the pass before used up its own copy.
    pass.queue.assign(m_Markers.begin(), m_Markers.end());
    pass.splitActive = m_bMarkerSplit && !pass.queue.empty();
    run.sourceVideoPos = run.sourceAudioPos = 0;
    run.stabilizerReady = false;
    if (run.stabilizer) {
        // Each pass reads the source from the start again, so the transforms are restarted to
        // match picture for picture.
        run.stabilizerReady = run.stabilizer->Start2Stabilization();
        if (!run.stabilizerReady) {
            // The frames then go through untouched: a transform without data would move them.
            QC_LOG_ERROR("Stabilisation transforms unavailable: frames of pass %d not stabilised",
                         k);
            Error(kErrorSetup, 0);
            if (Stopped())
                return Flow::EndRun;
        }
    }
    // The first file is opened here; later ones are opened from inside Step, which is why one Flow
    // value serves both.
    Flow flow = OpenNextFile(run, pass);
    while (flow == Flow::Go)
        flow = Step(run, pass);
    if (run.stabilizer)
        run.stabilizer->EndPass();
    // On EndItem or EndRun an open file is left for RunItem to finish.
    if (flow != Flow::EndPass)
        return flow;
    // Read before the file is closed, since the last progress report below still needs it.
    double position = WrittenDuration();
    run.done = run.doneBeforeFile + position;
    if (m_Writer && m_Writer->IsOpen())
        FinishFile();
    if (!Stopped() && m_pOwner) {
        std::int32_t request = 0;
        m_pOwner->OnProgress(position, run.done, run.duration, run.total, 0, 0, request, m_Stop);
    }
    return Flow::EndPass;
}

// Closes the current file, if any, then creates, sets up and opens the writer for the next one.
// The same path serves a pass's first file and each split; only the first file rewinds the source.
CFormatsConverterEx::Flow CFormatsConverterEx::OpenNextFile(Run& run, Pass& pass) {
    if (m_Writer && m_Writer->IsOpen()) {
        // The length is added before the close, while the writer can still report it.
        run.done += WrittenDuration();
        HRESULT r = CloseOutput();
        if (Stopped())
            return Flow::EndRun;
        if (FAILED(r)) {
            Error(kErrorClose, r);
            if (Stopped())
                return Flow::EndRun;
        }
    }
    run.doneBeforeFile = run.done;
    m_FileFailed = false;
    m_Writer.Reset();
    Ref<media::IMediaWriter> writer;
    HRESULT r = media::create(media::CLSID_MediaFile, writer);
    if (FAILED(r)) {
        Error(kErrorSetup, r);
        return Flow::EndItem;
    }
    m_Writer = writer;
    if (m_pOwner)
        m_pOwner->OnWriterCreated(m_Stop);
    if (Stopped())
        return Flow::EndRun;
    std::int32_t container = 0;
    run.destination->GetContainer(&container);
    r = Guarded([&] { return m_Writer->SetContainer(container); });
    if (FAILED(r)) {
        Error(kErrorSetup, r);
        return Flow::EndItem;
    }
    // Has to run before SetProfile, so that the writer sees the real size and rate. The returned
    // rate is used only when the pass's first file starts the retimer.
    const double outputRate = ResolveSourceFrame(*run.source, run.bag.Get());
    // pass.outputs is not yet increased here, so it is the zero-based index of the file being
    // opened.
    PreparePass(run.bag.Get(), pass.k, pass.outputs, run.duration);
    r = Guarded([&] { return m_Writer->SetProfile(run.bag.Get()); });
    if (FAILED(r)) {
        Error(kErrorSetup, r);
        return Flow::EndItem;
    }
    if (run.extra)
        m_Writer->SetExtra(run.extra.Get());
    m_Writer->SetEncodeChoices(m_RunSettings.encode);
    if (m_pOwner)
        m_pOwner->OnWriterConfigured(m_Stop);
    if (Stopped())
        return Flow::EndRun;

    std::int32_t writerVideos = 0, writerAudios = 0;
    m_Writer->GetVideoStreamCount(&writerVideos);
    m_Writer->GetAudioStreamCount(&writerAudios);
    // Pictures are handled only when both sides have video; otherwise the sound alone drives the
    // steps.
    bool hasVideo = run.sourceVideos > 0 && writerVideos > 0;
    if (pass.k == 0) {
        std::optional<std::string> name;
        if (m_pOwner) {
            m_pOwner->GetSplitOutputFileName(m_CurSplit.name, name, m_Stop);
            // The split's own name has priority, and the general output name is asked for only
            // when the owner gives none.
            if (!name)
                m_pOwner->GetOutputFileName(name, m_Stop);
        }
        if (Stopped())
            return Flow::EndRun;
        // Where the file begins on the source's timeline: the video position when pictures lead,
        // else the sound's.
        double S = hasVideo ? run.sourceVideoPos : run.sourceAudioPos;
        StartOutputRecord(name.value_or(std::string()), S, run.duration, pass.queue);
    } else {
        // Later passes write the files pass 0 named; they split where pass 0 did, so a file
        // beyond pass 0's records is a fault of the source, not a new file.
        if (std::size_t(pass.outputs) >= m_Outputs.size()) {
            QC_LOG_ERROR("Pass %d opens output %d of %d", pass.k, pass.outputs,
                         int(m_Outputs.size()));
            Error(kErrorSetup, 0);
            return Flow::EndItem;
        }
        m_CurrentOutput = &m_Outputs[std::size_t(pass.outputs)];
        // Leaves the next split marker at the front, or nothing if splitting is off. A queue of
        // other, other, split is cut down to the split alone, because Step compares positions with
        // the front entry only.
        while (!pass.queue.empty() &&
               !(pass.splitActive && pass.queue.front().type == kSplitMarker))
            pass.queue.pop_front();
    }
    // Step reads the front of the queue whenever splitActive is set, so the flag must be worked
    // out again each time the queue shrinks.
    pass.splitActive = m_bMarkerSplit && !pass.queue.empty();

    std::string folder;
    fsutil::SplitPath(m_CurrentOutput->name, &folder, &folder, nullptr, nullptr);
    // A bare file name has no folder part; the current folder then serves for the free space
    // check.
    if (folder.empty())
        folder = "./";

    Ref<media::IPropertyBag> open;
    if (FAILED(media::create(media::CLSID_PropertyDocument, open)) || !open) {
        Error(kErrorSetup, E_OUTOFMEMORY);
        return Flow::EndItem;
    }
    open->PutInt(media::keys::Operation, 0, 2);
    open->PutInt(media::keys::OperationMode, 0, 1);
    open->PutString(media::keys::FileName, 0, m_CurrentOutput->name);
    if (m_pOwner)
        m_pOwner->OnPrepareOutput(m_Writer.Get(), run.bag.Get(), run.extra.Get(),
                                  m_CurrentOutput->name, m_CurrentOutput->chapters);
    WriteChapters(open.Get(), *m_CurrentOutput);
    if (m_GlobalConfig)
        open->Put(media::keys::GlobalConfig, 0,
                  media::Value(Ref<media::Object>(m_GlobalConfig.Get())));
    if (m_pOwner)
        m_pOwner->OnBeforeOpenOutput(open.Get(), pass.k, pass.outputs, m_Stop);
    r = Guarded([&] { return m_Writer->Command(media::kFileCommandOpen, open.Get(), nullptr); });
    // Called whether or not the open worked, so the owner always gets the counterpart of
    // OnBeforeOpenOutput.
    if (m_pOwner)
        m_pOwner->OnAfterOpenOutput(pass.k, pass.outputs, m_Stop);
    if (FAILED(r)) {
        Error(kErrorOpen, r);
        return Flow::EndItem;
    }
    run.folder = folder;

    pass.outputs += 1;
    pass.steps = 0;
    // Only pass 0 sets the number of files; it tells the clean-up how many outputs may have
    // statistics files.
    if (pass.k == 0)
        m_ItemOutputs = std::max(m_ItemOutputs, pass.outputs);
    run.hasVideo = hasVideo;
    run.copyAudio = run.sourceAudios > 0 && writerAudios > 0;
    run.outputAudio = writerAudios > 0;
    // Later files of the pass go on where the source stands. Rewinding at a split would write the
    // beginning again.
    if (pass.firstFile) {
        if (run.hasVideo) {
            run.source->Seek(-1, media::kSeekShown, 0.0);
            run.sourceVideoPos = 0;
            run.retimer.Start(outputRate);
        }
        if (run.copyAudio) {
            // The source delivers the PCM the encoder is fed (the audio-format object's).
            run.source->SetAudioOutputFormat(m_AudioFormatObj->GetInfo());
            run.source->SeekAudio(0.0);
            run.sourceAudioPos = 0;
        }
        pass.firstFile = false;
    }
    if (m_pOwner)
        m_pOwner->QueryCancel(m_Stop);
    if (Stopped())
        return Flow::EndRun;
    return Flow::Go;
}

CFormatsConverterEx::Flow CFormatsConverterEx::GuardFreeSpace(Run& run) {
    std::uint64_t bytes = 0;
    // If the free space cannot be read, the conversion goes on as though there were enough.
    if (!m_FreeSpace(run.folder, bytes) || bytes >= kLowSpaceBytes)
        return Flow::Go;
    auto mib = [](std::uint64_t b) { return HRESULT(std::int32_t(b / 1024 / 1024)); };
    // A live capture needs room for its next stretch only (the critical 5 MiB when its sound's
    // byte rate is not known).
    std::uint64_t critical = kCriticalSpaceBytes;
    if (m_RunSettings.liveSource && m_AudioFormatObj) {
        // The sound is written as the PCM the encoder is fed, or smaller.
        const media::AudioFormatInfo pcm = m_AudioFormatObj->GetInfo();
        // 48000 Hz with 2 channels of 16 bits gives 48000 * 2 * 2 = 192000 bytes per second.
        // Negative fields are raised to 0 first, as they would turn into huge numbers in the
        // unsigned product.
        const std::uint64_t byteRate = std::uint64_t(std::max(pcm.sampleRate, 0)) *
                                       std::uint64_t(std::max(pcm.channels, 0)) *
                                       std::uint64_t(std::max(pcm.bitsPerSample, 0) / 8);
        // The live reserve can only lower the critical amount, never raise it.
        if (byteRate > 0)
            critical = std::min(critical, byteRate * kLiveReserveSeconds + kLiveReserveMarginBytes);
    }
    if (bytes >= critical) {
        if (run.lowSpaceWarning) {
            run.lowSpaceWarning = false;
            Error(kErrorLowSpace, mib(bytes));
        }
        return Stopped() ? Flow::EndPass : Flow::Go;
    }
    Error(kErrorLowSpace, mib(bytes));
    // Space is measured again because the owner may have freed some while handling the error; if
    // there is enough now, the pass goes on.
    if (Stopped() || !m_FreeSpace(run.folder, bytes) || bytes < critical) {
        // The pass ends short of the source's end: the file is not finished, and a run the owner
        // did not stop fails on the full disk.
        if (!Stopped())
            Error(kErrorWrite, STG_E_MEDIUMFULL);
        // Set directly because a stop skips the write error above, and the short file must be
        // dropped even for a live source.
        m_FileFailed = true;
        return Flow::EndPass;
    }
    return Flow::Go;
}

// One step checks the disk and the limits, writes at most one picture, then the sound that belongs
// to it, and last carries out a marker split and reports progress. A split by a limit ends the
// step before anything is written.
CFormatsConverterEx::Flow CFormatsConverterEx::Step(Run& run, Pass& pass) {
    Flow flow = GuardFreeSpace(run);
    if (flow != Flow::Go)
        return flow;

    // Limits. Later passes split only where pass 0 did.
    pass.steps += 1;
    std::size_t fileIndex = std::size_t(pass.outputs - 1);
    bool due = false;
    if (pass.k > 0) {
        // Replays the recorded split for this file. The -1 stored for marker splits never matches,
        // since steps count from 1.
        due = fileIndex < run.stepCounts.size() && run.stepCounts[fileIndex] == pass.steps;
    } else if (m_bSizeLimit || m_bDurationLimit || m_bEstimatedDuration) {
        double position = 0;
        if (run.hasVideo)
            m_Writer->GetVideoPosition(&position);
        else
            m_Writer->GetAudioPosition(&position);
        due = (m_bSizeLimit && SizeLimitReached(pass)) ||
              (m_bEstimatedDuration && position + kLimitLead > m_EstimatedDurationLimit) ||
              (m_bDurationLimit && position + kLimitLead > m_DurationLimit);
    }
    // A file that holds nothing yet is not split: a limit below one step's bytes would open
    // another empty file at every step, without end.
    if (due && WrittenDuration() <= kMarkerEpsilon)
        due = false;
    // With 50 ms left of the last item the split is called off and the rest stays in the current
    // file.
    if (due && run.lastOfMany) {
        double position = run.hasVideo ? run.sourceVideoPos : run.sourceAudioPos;
        due = run.duration - position >= kLastItemRemainder;
    }
    // No part without a frame: the frame that would open the next part is read first, and at the
    // end of the last item's source the current part is the last. (After an earlier item the next
    // item's frames fill the part.)
    bool sourceEnded = false;
    if (due && run.lastItem && run.hasVideo && !m_PendingSample) {
        Ref<media::Object> next;
        HRESULT r = ReadPicture(run, next);
        if (FAILED(r)) {
            // Stabilise has already reported this failure, so it is not reported a second time.
            if (r != kStabiliseFailed)
                Error(kErrorRead, r);
            return Flow::EndPass;
        }
        if (next) {
            if (auto times = media::Query<media::IMediaSample>(next))
                run.sourceVideoPos = times->GetStart() + times->GetDuration();
            m_PendingSample = next;
        } else {
            // The source has no more pictures: the split is dropped, and sourceEnded keeps the
            // code below from reading past the end.
            due = false;
            sourceEnded = true;
        }
    }
    if (due) {
        // The count includes this step, which has written nothing yet: 120 means the file holds
        // 119 steps. Later passes test at the same point, before writing, and so cut at the same
        // place.
        if (pass.k == 0)
            run.stepCounts.push_back(pass.steps);
        return OpenNextFile(run, pass);
    }

    bool splitDue = false;
    if (run.hasVideo) {
        Ref<media::Object> frame;
        // A held picture is used before anything new is read, which keeps the order across a
        // split. sourceVideoPos already covers it.
        if (m_PendingSample) {
            frame = m_PendingSample;
            m_PendingSample.Reset();
        } else if (!sourceEnded) {
            HRESULT r = ReadPicture(run, frame);
            if (FAILED(r)) {
                if (r != kStabiliseFailed)
                    Error(kErrorRead, r);
                return Flow::EndPass;
            }
            if (auto times = media::Query<media::IMediaSample>(frame))
                run.sourceVideoPos = times->GetStart() + times->GetDuration();
        }
        // No picture means the end of the source. The step still goes on to the sound, so that it
        // can catch up with the last picture.
        if (!frame) {
            pass.ended = true;
        } else {
            bool write = true;
            double P = run.sourceVideoPos;
            if (pass.splitActive && P > pass.queue.front().start) {
                double written = 0;
                m_Writer->GetVideoDuration(&written);
                auto times = media::Query<media::IMediaSample>(frame);
                // With nothing written yet, the marker is only crossed and no split follows, as
                // that would leave an empty file.
                if (written > kMarkerEpsilon && times) {
                    double d = times->GetDuration();
                    double overshoot = P - pass.queue.front().start;
                    // For a marker at 1000 and a picture from 1000 to 1040, the overshoot is the
                    // full 40, so no part of it belongs to this file.
                    if (d - overshoot <= kMarkerEpsilon) {
                        // The frame lies wholly after the marker: it opens the next file.
                        m_PendingSample = frame;
                        write = false;
                    } else {
                        // A picture across the marker is shown in both files, so it needs a second
                        // object with times of its own. For a marker at 1000 and a picture from
                        // 980 to 1020, the original is cut to 980-1000 and the copy gets
                        // 1000-1020.
                        Ref<media::Object> clone =
                            overshoot > kMarkerEpsilon ? CopyVideoFrame(frame.Get()) : nullptr;
                        double start = times->GetStart();
                        times->SetTimes(start, d - overshoot);
                        if (auto rest = media::Query<media::IMediaSample>(clone)) {
                            rest->SetTimes(start + d - overshoot, overshoot);
                            m_PendingSample = clone;
                        }
                    }
                    // The next file is opened only after the sound below is written, so the
                    // closing file gets its sound up to the cut.
                    splitDue = true;
                }
                CrossSplitMarker(P, pass.queue);
                pass.splitActive = m_bMarkerSplit && !pass.queue.empty();
            }
            if (write) {
                m_LastVideoFrame = frame;
                HRESULT r = Guarded([&] { return m_Writer->WriteVideoFrame(-1, frame.Get()); });
                if (FAILED(r)) {
                    Error(kErrorWrite, r);
                    return Flow::EndPass;
                }
            }
        }
    }

    if (run.outputAudio) {
        double span = 0;
        if (run.hasVideo) {
            double videoPos = 0, audioPos = 0;
            m_Writer->GetVideoPosition(&videoPos);
            m_Writer->GetAudioPosition(&audioPos);
            // Sound follows the pictures: each step asks for just the amount by which the writer's
            // sound lags behind its video. A span of zero or less writes nothing.
            span = videoPos - audioPos;
        } else {
            double A = run.sourceAudioPos;
            span = m_AudioOnlyStep;
            // Without video, a marker inside the step shortens it: at 900 with a step of 200 and a
            // marker at 1000, only 100 ms are read before the split.
            if (pass.splitActive && pass.queue.front().start - A <= span) {
                double at = pass.queue.front().start;
                span = at - A;
                CrossSplitMarker(at, pass.queue);
                pass.splitActive = m_bMarkerSplit && !pass.queue.empty();
                splitDue = true;
            } else if (!pass.splitActive && run.duration - A <= span) {
                // The last step is cut to what remains of the source. This is tested only when no
                // split is pending, since the marker has to be dealt with first.
                span = run.duration - A;
                pass.ended = true;
            }
        }
        // Whole samples only, so a block is never torn: 40 ms at 48000 Hz is 1920 samples, or 7680
        // bytes at 4 bytes per block. The small addition keeps a product such as 1919.9999999 from
        // being cut to 1919.
        std::int64_t bytes =
            std::int64_t(double(m_AudioFormat.samplesPerSec) * span / 1000.0 + 0.000001) *
            m_AudioFormat.blockAlign;
        if (bytes > 0) {
            Ref<media::Object> buffer;
            if (run.copyAudio) {
                HRESULT r = Guarded([&] { return run.source->ReadAudio(span, buffer); });
                if (FAILED(r)) {
                    Error(kErrorRead, r);
                    return Flow::EndPass;
                }
                if (auto samples = media::Query<media::IAudioSample>(buffer)) {
                    auto times = media::Query<media::IMediaSample>(buffer);
                    double frameBytes = double(m_AudioFormat.blockAlign);
                    // Without times on the buffer, the position advances by its size: 7680 bytes
                    // at 4 per block and 48000 Hz add 40 ms.
                    run.sourceAudioPos =
                        times ? times->GetStart() + times->GetDuration()
                              : run.sourceAudioPos + double(samples->GetSize()) / frameBytes *
                                                         1000.0 / m_AudioFormat.samplesPerSec;
                } else {
                    // A buffer that is not sound is treated as none at all, which leads to silence
                    // or to the end of the pass below.
                    buffer.Reset();
                }
            }
            if (!buffer) {
                if (run.hasVideo) {
                    // Filler that keeps the audio in step with the video: silence.
                    Ref<media::IAudioSample> filler;
                    // If the filler cannot be made, nothing is written and the lag simply shows up
                    // in the next step's span.
                    if (SUCCEEDED(media::create(media::CLSID_AudioSample, filler)) &&
                        SUCCEEDED(filler->Allocate(std::size_t(bytes)))) {
                        filler->SetFormat(m_AudioFormatObj->GetInfo());
                        filler->SetSize(std::size_t(bytes));
                        std::memset(filler->GetData(), 0, std::size_t(bytes));
                        buffer = Ref<media::Object>(filler.Get());
                    }
                } else {
                    // With no video to follow, missing sound means the source is at its end.
                    pass.ended = true;
                }
            }
            if (buffer) {
                // The monitor gets the same buffer as the writer, filler silence included.
                if (m_bAudioMonitor && m_pOwner)
                    m_pOwner->OnAudioSamples(buffer.Get(), m_Stop);
                HRESULT r = Guarded([&] { return m_Writer->WriteAudio(-1, buffer.Get()); });
                if (FAILED(r)) {
                    Error(kErrorWrite, r);
                    return Flow::EndPass;
                }
            }
        }
    }

    if (splitDue) {
        // Marker splits are recorded too, because stepCounts is indexed by file; without this
        // entry, every later count would apply to the wrong file.
        if (pass.k == 0)
            run.stepCounts.push_back(kMarkerSplitStep);
        flow = OpenNextFile(run, pass);
        if (flow != Flow::Go)
            return flow;
    }

    std::int64_t now = m_Clock();
    // Compared for a change rather than for a later time, so a clock set back still leads to a
    // report.
    if (now != run.clock) {
        run.clock = now;
        double position = WrittenDuration();
        std::int32_t request = 0;
        if (m_pOwner)
            m_pOwner->OnProgress(position, run.doneBeforeFile + position, run.duration, run.total,
                                 0, 0, request, m_Stop);
        if (Stopped())
            return Flow::EndPass;
        // The owner asks for a new file by setting request to 1. Only pass 0 obeys, as later
        // passes must keep to its files.
        if (request == 1 && pass.k == 0) {
            run.stepCounts.push_back(pass.steps);
            return OpenNextFile(run, pass);
        }
    }
    return pass.ended ? Flow::EndPass : Flow::Go;
}

void CFormatsConverterEx::EndRun(Run& run) {
    m_CurrentItemId = -1;
    m_CurrentItem.Reset();
    m_Writer.Reset();
    m_LastVideoFrame.Reset();
    m_PendingSample.Reset();
    // A run ended by an exception skipped the item's own clean-up.
    DeleteStatisticsFiles(m_ItemOutputs);
    m_ItemOutputs = 0;
    // The stabiliser goes before its motion file is removed further down.
    run.stabilizer.reset();
    m_Outputs.clear();
    // m_Outputs has just been cleared, so the pointer must not stay on one of its records.
    m_CurrentOutput = &m_EmptyOutput;
    m_EmptyOutput = COutputRecord();
    m_CurSplit = CMarkerRecord::Fresh(kSplitMarker);
    m_CurChapter = CMarkerRecord::Fresh(kSplitMarker);
    for (const auto& path : run.deleteAtEnd)
        ::unlink(path.c_str());
    run.deleteAtEnd.clear();
    run.list.Reset();
    run.job.Reset();
}

} // namespace qc

namespace qc {

// Reads the whole source once through the stabiliser, which gathers the motion data that Stabilise
// applies in the real passes. Returning false means the item's passes are not run.
bool CFormatsConverterEx::Analyse(Run& run) {
    Ref<media::Object> frame;
    run.source->Seek(-1, media::kSeekShown, 0.0);
    // The first picture is read ahead of the loop because its size sets up both the converter and
    // the stabiliser.
    HRESULT r = Guarded([&] { return run.source->ReadFrame(-1, 0, frame); });
    if (FAILED(r) || !frame) {
        Error(kErrorRead, 0);
        return false;
    }
    auto video = media::Query<media::IVideoFrame>(frame);
    if (!video) {
        Error(kErrorNoStabilizerFrame, 0);
        return false;
    }
    // The stabiliser reads frames through the second converter: without it nothing can be
    // analysed.
    if (!m_VideoConv2) {
        Error(kErrorSetup, E_OUTOFMEMORY);
        return false;
    }
    media::VideoFormatInfo planar;
    planar.width = video->GetWidth();
    planar.height = video->GetHeight();
    planar.pixelFormat = 0;
    // The output format set here stays in force: Stabilise uses the same converter, so the
    // pictures it transforms have the same layout as those analysed.
    m_VideoConv2->Command(media::kConverterSetOutput, media::CreateVideoFormat(planar).Get(),
                          nullptr);
    run.stabilizer = std::make_unique<CStabilizeProxy>();
    run.stabilizer->ApplyAppParameters();
    run.stabilizer->m_Width = planar.width;
    run.stabilizer->m_Height = planar.height;
    bool started = run.stabilizer->Start1Stabilization(m_UserDataFolder);
    // Noted before the start result is looked at, so a file left by a failed start is removed as
    // well.
    if (!run.stabilizer->GetStatFilePath().empty())
        run.deleteAtEnd.push_back(run.stabilizer->GetStatFilePath());
    if (!started) {
        run.stabilizer.reset();
        Error(kErrorSetup, 0);
        return false;
    }
    double position = 0;
    while (frame) {
        Ref<media::Object> converted;
        m_VideoConv2->Command(media::kConverterConvert, frame.Get(), &converted);
        // When the converter hands nothing back, the picture is analysed as it came.
        if (!converted)
            converted = frame;
        if (auto times = media::Query<media::IMediaSample>(frame))
            position = times->GetStart() + times->GetDuration();
        frame.Reset();
        run.stabilizer->ProcessStep1Video(converted.Get());
        converted.Reset();
        r = Guarded([&] { return run.source->ReadFrame(-1, 0, frame); });
        // Ends the analysis early. The result below depends only on Stopped(), so the passes still
        // run unless the owner stops.
        if (FAILED(r)) {
            Error(kErrorRead, r);
            break;
        }
        std::int64_t now = m_Clock();
        if (now != run.clock) {
            run.clock = now;
            std::int32_t request = 0;
            if (m_pOwner)
                m_pOwner->OnProgress(position, run.done + position, run.duration, run.total, 0, 0,
                                     request, m_Stop);
            if (Stopped())
                break;
        }
    }
    // Adds the full duration whatever position was reached, matching the extra share that RunJob
    // put into the total.
    run.done += run.duration;
    run.stabilizer->EndAnalysis();
    return !Stopped();
}

// The retimer calls back for source pictures as it needs them and hands out one at the output
// rate. Step takes success without a picture as the end of the source.
HRESULT CFormatsConverterEx::ReadPicture(Run& run, Ref<media::Object>& picture) {
    // Every source picture is stabilised once, in source order, before it is retimed: the
    // stabiliser's transforms follow the pictures it analysed.
    return run.retimer.Next(
        [&](Ref<media::Object>& frame) -> HRESULT {
            HRESULT r = Guarded([&] { return run.source->ReadFrame(-1, 0, frame); });
            // A failure, the end of the source and an item without stabilising all pass through
            // unchanged.
            if (FAILED(r) || !frame || !run.stabilizer)
                return r;
            auto times = media::Query<media::IMediaSample>(frame);
            Ref<media::Object> stabilised = Stabilise(run, frame);
            if (!stabilised)
                return kStabiliseFailed;
            auto stabilisedTimes = media::Query<media::IMediaSample>(stabilised);
            // A converted picture is a separate object, so it gets the source's times; the retimer
            // and the marker split depend on them.
            if (times && stabilisedTimes && stabilised.Get() != frame.Get())
                stabilisedTimes->SetTimes(times->GetStart(), times->GetDuration());
            frame = stabilised;
            return r;
        },
        picture);
}

// Needs the converter as Analyse left it, which holds because run.stabilizer exists only after
// Analyse has checked and set it up. An empty result means the conversion failed and was reported.
Ref<media::Object> CFormatsConverterEx::Stabilise(Run& run, const Ref<media::Object>& frame) {
    Ref<media::Object> converted;
    HRESULT r = m_VideoConv2->Command(media::kConverterConvert, frame.Get(), &converted);
    if (FAILED(r)) {
        Error(kErrorSetup, r);
        return {};
    }
    if (!converted)
        converted = frame;
    // Without usable transforms, the picture is still returned converted, only not moved.
    if (run.stabilizerReady)
        run.stabilizer->TransformFrame(converted.Get());
    return converted;
}

} // namespace qc
