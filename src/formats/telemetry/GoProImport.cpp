/*
 * Imports the "gpmd" data stream of a video file as a telemetry resource of the library.
 * AddGoProFromFile has the stream found and copied into memory by ReadGoProData, parses that copy,
 * with looser settings if the user agrees, and then stores the same copy in the new resource. The
 * GoProDataRead value tells it why no bytes came back: a file that did not open is only logged,
 * while a missing stream or a later failure brings up a message. Stream positions matter
 * throughout, as one memory stream is written, parsed, hashed and handed on.
 */
#include "formats/telemetry/GoProImport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "base/digest/Hashes.h"
#include "base/langstrings/LanguageManager.h"
#include "base/messages/Message.h"
#include "base/streams/MemoryStream.h"
#include "base/streams/StreamHelper.h"
#include "formats/telemetry/ResourceTelemetry.h"
#include "model/filedesc/FileDesc.h"
#include "model/library/MediaResource.h"
#include "model/library/ResourceLibrary.h"
#include "platform/media/core/Formats.h"
#include "platform/media/core/Frames.h"
#include "platform/media/core/MediaFile.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/win/Log.h"

namespace qc::formats {

namespace {

// The characters are stored lowest byte first: 0x67 is the g and 0x64 the d.
constexpr std::uint32_t kGpmdTag = 0x646D7067; // "gpmd"

void ShowGoProFail() {
    INT_PTR answer = 0;
    msg::CMessageT<msg::kOk | 0x200, 1>("Errors.GoProFail").Show(answer, nullptr);
}

// The index of the first data stream tagged "gpmd", or -1.
std::int32_t FindTelemetryStream(media::IMediaFile& file, const std::string& path) {
    std::int32_t count = 0;
    if (file.GetDataStreamCount(&count) < 0)
        return -1;
    // A stream whose format or properties cannot be had is logged and passed over, so a later one
    // can still match.
    for (std::int32_t i = 0; i < count; ++i) {
        media::Ref<media::Object> format;
        if (file.GetDataFormat(i, format) < 0 || !format) {
            QC_LOG_ERROR("get_dataFormat failed for data stream %i, file: %s", i, path.c_str());
            continue;
        }
        auto av = media::Query<media::IAVFormat>(format);
        if (!av) {
            QC_LOG_ERROR("Error when get IAVFormat5 interface fo data stream %i, file: %s", i,
                         path.c_str());
            continue;
        }
        auto properties = av->GetProperties();
        if (!properties) {
            QC_LOG_ERROR("Error when get IPropertiesBag5 interface fo data stream %i, file: %s", i,
                         path.c_str());
            continue;
        }
        if (std::uint32_t(properties->GetInt(media::keys::CodecTag, 0, 0)) == kGpmdTag)
            return i;
    }
    return -1;
}

// total is both the write position and the size so far. It grows only once the whole piece is
// written, so after a failure it still marks the end of the last complete piece.
bool AppendPiece(IStream& stream, const media::Ref<media::Object>& piece, std::uint64_t& total) {
    auto chunk = media::Query<media::IDataChunk>(piece);
    if (!chunk)
        return false;
    // Each piece goes after the ones before it (a write of a whole buffer would replace them).
    const media::Bytes& bytes = chunk->GetBytes();
    if (stream.Seek(LONGLONG(total), STREAM_SEEK_SET, nullptr) < 0)
        return false;
    // A write may take fewer bytes than asked, so the loop goes on from done. Requests are capped
    // at 2^30 bytes to fit a ULONG, and a write of zero bytes counts as a failure because it would
    // otherwise repeat forever.
    for (std::size_t done = 0; done < bytes.size();) {
        ULONG written = 0;
        const ULONG want = ULONG(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        if (stream.Write(bytes.data() + done, want, &written) < 0 || written == 0)
            return false;
        done += written;
    }
    total += bytes.size();
    return true;
}

// The stream's bytes in memory; empty on a failure, a cancel or an abort.
IStreamPtr ReadTelemetryStream(CFileDesc& desc, std::int32_t index, const std::string& path,
                               IGoProImportProgress* progress) {
    media::Ref<media::Object> object;
    desc.m_pMediaFile->GetDataDecoder(index, object);
    auto decoder = media::Query<media::IDataDecoder>(object);
    if (!decoder) {
        QC_LOG_ERROR("Error when GetDataStream for data stream %i, file: %s", index, path.c_str());
        return {};
    }
    double duration = 0;
    decoder->GetDuration(&duration);
    media::Ref<media::Object> piece;
    // The first read asks for one second only; the size of its piece is the basis for the memory
    // reserved below. Later reads ask for ten seconds.
    const media::Result first = decoder->Read(media::kDataReadSeconds, 1.0, piece);
    auto firstChunk = media::Query<media::IDataChunk>(piece);
    if (first < 0 || !firstChunk) {
        QC_LOG_ERROR("Error when Get Istream for data stream %i, file: %s", index, path.c_str());
        return {};
    }
    const GoProReadBounds bounds = GetGoProReadBounds(firstChunk->GetBytes().size(), duration);
    const int range = bounds.range;
    auto memory = MemoryStream::Create();
    if (!memory || memory->SetSize(bounds.reserve) < 0) {
        QC_LOG_ERROR("Error when allocate buffer for stream %i, file: %s", index, path.c_str());
        return {};
    }
    if (progress) {
        // The text is a format filled with an empty text.
        std::string text = qc::base::CLanguageManager::Instance().GetStringByKey(
            "ProgressDialog.GoProParse", "%s");
        if (const auto at = text.find("%s"); at != std::string::npos)
            text.erase(at, 2);
        progress->Open(text, range);
        progress->SetPos(0);
    }
    std::uint64_t total = 0;
    // If even the first piece cannot be stored, the loop is skipped and the result is a stream cut
    // to zero length, not a null pointer.
    bool copied = AppendPiece(*memory, piece, total);
    if (!copied)
        total = 0;
    media::Result last = first;
    int read = 1;
    while (copied) {
        if (progress && progress->IsCancelled()) {
            progress->Close();
            return {};
        }
        // Cleared before each read, so a read that delivers nothing ends the loop instead of
        // having the previous piece appended again.
        piece = {};
        last = decoder->Read(media::kDataReadSeconds, 10.0, piece);
        if (last < 0)
            QC_LOG_ERROR("Error when read from data stream, data stream: %i, file: %s", index,
                         path.c_str());
        if (!piece)
            break;
        copied = AppendPiece(*memory, piece, total);
        // read starts at 1 for the piece already stored. The declared duration may be too short,
        // so the position is held at range, or at 1 when range is 0.
        if (progress)
            progress->SetPos(std::min(++read, std::max(range, 1)));
    }
    if (progress)
        progress->Close();
    // An abort discards everything, whereas after another read error the pieces stored so far are
    // kept.
    if (last == media::Result(E_ABORT))
        return {};
    // Cuts off the reserved tail that was never written; otherwise it would be parsed and hashed
    // as data. The rewind then lets the caller read from the start.
    memory->SetSize(total);
    memory->Seek(0, STREAM_SEEK_SET, nullptr);
    return memory;
}

// The test for a usable track: parsing must have found both a first and a last point.
bool HasBothEnds(const CResourceTelemetry& telemetry) {
    const GoProParams& p = telemetry.GetGoProSettings().params;
    return p.firstPointOrig && p.lastPointOrig;
}

// Parses the bytes with the resource's settings; asks to relax them when no good fix is found.
bool ParseWithConsent(CResourceTelemetry& telemetry, IStream* stream, double duration,
                      const std::string& fileName) {
    // Up to three parses of the same stream: with the current settings, with relaxed limits after
    // a yes, and finally with bad points added. A parse that fails outright ends the attempt at
    // once, without a question.
    if (!telemetry.LoadGoProStream(stream, duration))
        return false;
    if (HasBothEnds(telemetry))
        return true;
    INT_PTR answer = 0;
    msg::ShowMessageFormat(
        answer, msg::CMessageT<msg::kYes | msg::kNo | 0x100, 1>("Messages.GoProForceBadGPS"),
        nullptr, fileName.c_str());
    // 6 is IDYES in Windows; with another answer the import is given up.
    if (answer != 6)
        return false;
    // Changes a copy, so the settings not named here survive. The relaxed values stay with the
    // resource after a successful parse.
    GoProPathSettings relaxed = telemetry.GetGoProSettings();
    relaxed.params.maxDop = 1000.0;
    relaxed.params.only3dFix = false;
    relaxed.params.filterJitter = false;
    telemetry.SetGoProSettings(relaxed);
    if (!telemetry.LoadGoProStream(stream, duration))
        return false;
    if (HasBothEnds(telemetry))
        return true;
    telemetry.SetAddBad(true);
    return telemetry.LoadGoProStream(stream, duration) && HasBothEnds(telemetry);
}

// The default duration from the span of good samples, in the mode of good points only.
void SetDurationFromSamples(CResourceTelemetry& telemetry) {
    GoProPathSettings settings = telemetry.GetGoProSettings();
    const GoProParams& p = settings.params;
    if (p.sampleCount == 0 || telemetry.GetDuration() != 0)
        return;
    // The comparison comes before the subtraction so that a last index below the first gives a
    // span of 0, not a negative or wrapped one.
    const double span = p.lastSample < p.firstSample ? 0.0 : double(p.lastSample - p.firstSample);
    // The good samples must span more than half of all: with 1000 samples, 100 to 500 gives 0.4
    // and changes nothing, while 100 to 900 gives 0.8 and goes on.
    if (span / p.sampleCount <= 0.5)
        return;
    // The +1 counts both end samples. At a coefficient of 55, samples 100 to 900 give 801 · 55 ·
    // 0.001 = 44.055 seconds; a missing coefficient gives 0 and leaves the duration alone.
    const double seconds = (span + 1) * telemetry.GetCoeffs().value_or(0.0) * 0.001;
    if (seconds <= 0)
        return;
    telemetry.SetDefaultDuration(seconds);
    settings.durationMode = 3;
    telemetry.SetGoProSettings(settings);
}

} // namespace

GoProReadBounds GetGoProReadBounds(std::uint64_t firstPiece, double duration) {
    // The declared duration is only a hint: a piece per 100 ms and ten more, within a named cap.
    if (!std::isfinite(duration) || duration < 0)
        duration = 0;
    // A first piece of 1000 bytes and a duration of 60000 ms give 1000 · 610 = 610000 bytes and a
    // progress range of 6, before the caps. The caps are applied while the values are still
    // doubles, so the integer conversions stay in range. An unusable duration still reserves ten
    // pieces.
    const double reserve = double(firstPiece) * std::trunc(duration * 0.01 + 10);
    return {
        std::uint64_t(std::min(reserve, double(kGoProMaxPreallocation))),
        int(std::clamp(std::round(duration * 0.001 / 10), 0.0, double(kGoProMaxProgressRange)))};
}

IStreamPtr ReadGoProData(const std::string& file, const std::string& md5, GoProDataRead& read,
                         IGoProImportProgress* progress) {
    // Set first, so each early return up to the stream search reports a file that did not open.
    read = GoProDataRead::NotOpened;
    auto request = media::CreatePropertyBag();
    if (!request) {
        QC_LOG_ERROR("pOpenFileCommand is NULL, file: %s", file.c_str());
        return {};
    }
    request->PutInt(media::keys::Operation, 0, 1);
    request->PutInt(media::keys::OperationMode, 0, 1);
    request->PutString(media::keys::FileName, 0, file);
    request->PutBool(media::keys::OnlyDataOpen, 0, true);
    qc::library::FileDescRef desc = qc::library::CreateResourceFileDesc();
    if (!desc || desc->OpenFile(request.Get(), file, md5, 0) < 0 || !desc->m_bOpened ||
        !desc->m_pMediaFile) {
        QC_LOG_ERROR("File reopen for gopro parsing failed for %s", file.c_str());
        return {};
    }
    const std::int32_t index = FindTelemetryStream(*desc->m_pMediaFile, file);
    if (index < 0) {
        read = GoProDataRead::NoStream;
        return {};
    }
    // Set before the copy, so Found with a null result means that reading failed or was cancelled.
    read = GoProDataRead::Found;
    return ReadTelemetryStream(*desc, index, file, progress);
}

ResourceObjectRef AddGoProFromFile(CResourceLibrary& library, const ResourceObjectRef& video,
                                   const std::string& path, IGoProImportProgress* progress) {
    if (!video)
        return {};
    // A given path wins over the video's cached file.
    const std::string file = path.empty() ? video->m_strCachedFile : path;
    // With an error code the file checks do not throw; a path that cannot be examined counts as
    // missing.
    std::error_code ec;
    if (file.empty() || !std::filesystem::exists(file, ec) ||
        std::filesystem::is_directory(file, ec))
        return {};
    GoProDataRead read;
    IStreamPtr memory = ReadGoProData(file, video->m_strMD5, read, progress);
    if (read == GoProDataRead::NotOpened)
        return {};
    if (read == GoProDataRead::NoStream) {
        ShowGoProFail();
        return {};
    }
    ResourceObjectRef added;
    if (memory) {
        const std::filesystem::path p(file);
        auto telemetry = MyMem::TRefPtr<CResourceTelemetry>::Adopt(new CResourceTelemetry({}));
        if (ParseWithConsent(*telemetry, memory.get(), std::round(video->GetDuration()),
                             p.filename().string())) {
            // "clip.mp4" with a resource count of 3 is named "clip 3" and gets "clip 3.gopro" as
            // its cached file.
            const std::string name = p.stem().string() + " " +
                                     std::to_string(std::uint32_t(library.GetResourceCount(7)));
            telemetry->m_strFileName = name;
            telemetry->m_strCachedFile = name + ".gopro";
            telemetry->SetSourceKind(kTelemetryGoPro);
            std::vector<std::uint8_t> bytes(GetStreamSize(memory.get()));
            // Parsing may have moved the position, so the stream is rewound before the bytes are
            // read, and again afterwards because the resource keeps this very stream.
            memory->Seek(0, STREAM_SEEK_SET, nullptr);
            if (!bytes.empty())
                ReadStreamBytes(memory.get(), bytes.data(), bytes.size());
            memory->Seek(0, STREAM_SEEK_SET, nullptr);
            // A hash that is already set is kept; otherwise it is taken over the extracted bytes,
            // not the video file.
            if (telemetry->m_strMD5.empty())
                telemetry->m_strMD5 = qc::hashes::MD5HexOfBuffer(bytes.data(), bytes.size());
            telemetry->m_nMediaSize = std::int64_t(bytes.size());
            telemetry->m_MediaStream = memory;
            telemetry->SetLinkUid(video->GetResourceUID());
            // Needs the parsed sample range, and runs before AddResource so that the library
            // receives the finished duration.
            SetDurationFromSamples(*telemetry);
            added = library.AddResource(telemetry, true);
        }
    }
    // One message covers a failed or cancelled read, a refused or fruitless parse and a resource
    // the library did not add.
    if (!added)
        ShowGoProFail();
    return added;
}

} // namespace qc::formats
