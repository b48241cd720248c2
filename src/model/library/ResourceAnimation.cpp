/*
 * Builds, stores and restores an animation made of pictures, each a linked file or an embedded
 * stream. Loading reads the frame sub-storages, finds or downloads each picture, then lets the
 * video base read its part; saving runs the base first, then writes one section and a sub-storage
 * per frame. The same field lists serve both directions, which keeps them in step. For opening,
 * AssignStream hands the media layer a property tree built from the frames and takes the video
 * facts back. Frame edits reach that layer only through a new AssignStream, which the grid's Apply
 * makes itself.
 */
#include "model/library/ResourceAnimation.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <set>

#include "base/digest/Hashes.h"
#include "base/langstrings/LanguageManager.h"
#include "base/streams/MemoryStream.h"
#include "base/streams/StreamHelper.h"
#include "model/library/FileCache.h"
#include "model/library/ResourceLibrary.h"
#include "platform/imagekit/ImageKit.h"
#include "platform/media/core/Formats.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"
#include "storage/keyed/FieldTable.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

using namespace qc::library;
using qc::text::EqualsNoCase;

namespace {

// These two ids are how the stored sections are found again: saving creates and loading opens them
// by the same value, so a changed id would make existing records unreadable. The result of parsing
// is dereferenced unchecked, so the text must stay a valid GUID.
const FMTID kAnimationSectionFmtid = *GuidFromString("{EB0687D6-398E-45A7-9F91-6D246A9506C8}");
const FMTID kFrameSectionFmtid = *GuidFromString("{F09E6898-7342-438A-AA05-8023A91F9436}");

// The program's picture for a frame whose own is lost.
constexpr const char* kPlaceholderPicture = "animationframe_obj";

// The stream's bytes from its start (empty when it is missing, unreadable or too large).
media::Bytes StreamBytes(IStream* stream) {
    // The result is all or nothing: callers see either the complete content or an empty buffer,
    // and can't tell an empty stream from a failed one.
    media::Bytes bytes;
    if (!stream)
        return bytes;
    const ULONGLONG size = GetStreamSize(stream);
    // The size limit is checked before the resize and before the cast to ULONG, so a huge claimed
    // size neither allocates memory nor gets cut down.
    if (size == 0 || size > kMaxWholeStreamBytes || stream->Seek(0, STREAM_SEEK_SET, nullptr) < 0)
        return bytes;
    bytes.resize(std::size_t(size));
    ULONG read = 0;
    // A short read counts as a failure, because a partly filled buffer would carry zero bytes at
    // its end into decoding or hashing.
    if (stream->Read(bytes.data(), ULONG(size), &read) < 0 || read != size)
        bytes.clear();
    // Rewinds so that the next user of the shared stream starts at its beginning.
    stream->Seek(0, STREAM_SEEK_SET, nullptr);
    return bytes;
}

// The picture of a file, decoded by the image kit.
std::optional<imgkit::Picture> DecodeFile(const std::string& path) {
    // The whole file goes through memory, so the size limit of StreamBytes applies to linked
    // pictures too. A missing file, a failed load and an unknown format all give the same empty
    // result.
    IStreamPtr stream;
    if (!PathFileExists(path) || LoadFileToStream(path, stream) < 0)
        return std::nullopt;
    const media::Bytes bytes = StreamBytes(stream.get());
    imgkit::Picture picture;
    if (bytes.empty() ||
        !imgkit::Decode(bytes.data(), bytes.size(), imgkit::kFormatUnknown, picture))
        return std::nullopt;
    return picture;
}

bool HasTransparentPixel(const imgkit::Picture& picture) {
    // Pixels are four bytes, blue, green, red, alpha, so the alpha values sit at 3, 7, 11 and so
    // on. A single value below 255 is enough; an empty picture counts as opaque.
    for (std::size_t i = 3; i < picture.bgra.size(); i += 4)
        if (picture.bgra[i] < 255)
            return true;
    return false;
}

// A name for an embedded picture in the cloud store, by its signature.
std::string EmbeddedPictureName(IStream* stream, std::size_t index) {
    // The type comes from the content, since an embedded picture may have no file name to take an
    // extension from. Unknown or unreadable content keeps ".bin".
    const media::Bytes bytes = StreamBytes(stream);
    const char* extension = ".bin";
    switch (imgkit::DetectFormat(bytes.data(), bytes.size())) {
    case imgkit::kFormatPng:
        extension = ".png";
        break;
    case imgkit::kFormatJpeg:
        extension = ".jpg";
        break;
    case imgkit::kFormatBmp:
        extension = ".bmp";
        break;
    case imgkit::kFormatGif:
        extension = ".gif";
        break;
    case imgkit::kFormatWebP:
        extension = ".webp";
        break;
    default:
        break;
    }
    // The index keeps the names of one animation apart: a PNG in the third frame becomes
    // "Frame2.png".
    return "Frame" + std::to_string(index) + extension;
}

// The frame section's keys, in the order they are written ("CloudID" last, and only outside
// cloud saves); the in-stream flag is the one given.
std::vector<qc::keyed::Field> FrameFields(CAnimationFrameInfo& f, int& inStream) {
    using qc::keyed::Field;
    // The fields hold addresses into the frame and the caller's flag, so both must outlive the
    // returned list. "CloudID" has to stay last, because SaveFrame cuts off the final entry by
    // position and writes it separately; a new key belongs above it.
    return {
        Field("Visible", &f.m_bVisible),
        Field("FileName", &f.m_strFileName),
        Field("ObjectSourceFile", &f.m_strSourceFile),
        Field("MD5Hash", &f.m_strMD5, "").Keep(),
        Field("VolumeNumber", &f.m_nVolumeNumber, 0).Keep(),
        Field("ObjectInStream", &inStream),
        Field("HasAlfaChannel", &f.m_bHasAlfaChannel),
        Field("FrameType", &f.m_nFrameType),
        Field("Duration", &f.m_nDuration),
        Field("DrawPosX", &f.m_nDrawPosX),
        Field("DrawPosY", &f.m_nDrawPosY),
        Field("DrawSizeCX", &f.m_nDrawSizeCX),
        Field("DrawSizeCY", &f.m_nDrawSizeCY),
        Field("ImageSizeCX", &f.m_nImageSizeCX),
        Field("ImageSizeCY", &f.m_nImageSizeCY),
        Field("Mode", &f.m_nMode),
        Field("Stretched", &f.m_bStretched),
        Field("FillBackground", &f.m_bFillBackground),
        Field("BackgroundColor", &f.m_nBackgroundColor),
        Field("SceneFillBackground", &f.m_bSceneFillBackground),
        Field("SceneBackgroundColor", &f.m_nSceneBackgroundColor),
        Field("CloudID", &f.m_nCloudID, 0).Keep(),
    };
}

// The indices of the "Frame<i>" sub-storages present below the count, in order.
std::vector<std::int32_t> PresentFrames(CStorageReader& storage, std::uint32_t count) {
    std::vector<STATSTG> elements;
    if (storage.GetStorage())
        storage.GetStorage()->EnumElements(&elements);
    // The set sorts by number and drops duplicates, so Frame10 comes after Frame2 whatever order
    // the storage lists them in.
    std::set<std::int32_t> present;
    for (const STATSTG& element : elements) {
        if (element.type != STGTY_STORAGE || element.name.rfind("Frame", 0) != 0)
            continue;
        const std::string digits = element.name.substr(5);
        // Accepts only the spelling the save writes: "Frame0" and "Frame12" pass, "Frame",
        // "Frame01" and "Frame1a" don't. The limit of ten digits also keeps std::stoll from
        // overflowing and throwing.
        if (digits.empty() || digits.size() > 10 || (digits.size() > 1 && digits[0] == '0') ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const long long index = std::stoll(digits);
        // Storages numbered at or above the stored count are ignored: with a count of 3, Frame3
        // isn't loaded.
        if (index < std::int64_t(count))
            present.insert(std::int32_t(index));
    }
    return {present.begin(), present.end()};
}

} // namespace

AnimationFrameRef CAnimationFrameInfo::Copy() const {
    // Adopt takes over the reference that comes with the new object, so it is released with the
    // last holder.
    auto copy = AnimationFrameRef::Adopt(new CAnimationFrameInfo());
    CAnimationFrameInfo& c = *copy;
    c.m_nScratch = m_nScratch;
    c.m_bVisible = m_bVisible;
    c.m_strFileName = m_strFileName;
    c.m_strSourceFile = m_strSourceFile;
    c.m_nVolumeNumber = m_nVolumeNumber;
    c.m_nCloudID = m_nCloudID;
    c.m_bHasAlfaChannel = m_bHasAlfaChannel;
    c.m_nFrameType = m_nFrameType;
    c.m_nDuration = m_nDuration;
    c.m_nDrawPosX = m_nDrawPosX;
    c.m_nDrawPosY = m_nDrawPosY;
    c.m_nDrawSizeCX = m_nDrawSizeCX;
    c.m_nDrawSizeCY = m_nDrawSizeCY;
    c.m_nImageSizeCX = m_nImageSizeCX;
    c.m_nImageSizeCY = m_nImageSizeCY;
    c.m_nMode = m_nMode;
    c.m_bStretched = m_bStretched;
    c.m_bFillBackground = m_bFillBackground;
    c.m_nBackgroundColor = m_nBackgroundColor;
    c.m_bSceneFillBackground = m_bSceneFillBackground;
    c.m_nSceneBackgroundColor = m_nSceneBackgroundColor;
    c.m_bObjectInStream = m_bObjectInStream;
    // An embedded picture gets a stream of its own. Sharing one would also share its read
    // position, which StreamBytes moves. For a linked picture the copied file name is enough.
    if (m_bObjectInStream && m_Stream)
        CloneStreamToMemory(m_Stream.get(), &c.m_Stream);
    c.m_Handles = m_Handles;
    return copy;
}

CResourceAnimation::CResourceAnimation(const std::shared_ptr<CResourceLibrary>& library)
    : CResourceVideo(library) {
    // Set after the base constructor has run, so that the object reports itself as an animation
    // and not as a plain video. The size matches the one InitNewAnimation uses.
    m_nObjectType = kResourceAnimation;
    m_nImageSizeCX = 640;
    m_nImageSizeCY = 360;
}

CResourceAnimation::~CResourceAnimation() {
    ReleaseFrames();
}

// ---- Description and opening ----------------------------------------------------------------

media::Ref<media::IPropertyBag> CResourceAnimation::GetFileDescription() const {
    auto root = media::CreatePropertyBag();
    root->PutInt(media::keys::Operation, 0, 1);
    root->PutInt(media::keys::OperationMode, 0, 12);
    root->PutInt(media::keys::ForcedMediaFile, 0, 1);

    auto profile = media::CreatePropertyBag();
    profile->PutInt(media::keys::ContainerType, 0, 151);
    // The animation's own size and frame rate describe the output video; the pictures may have
    // other sizes, which each frame's entry carries separately.
    media::VideoFormatInfo info;
    info.width = m_nImageSizeCX;
    info.height = m_nImageSizeCY;
    info.frameRate = m_dFrameRate;
    auto stream = media::CreatePropertyBag();
    stream->Put(media::keys::AVFormat, 0, media::Value(media::CreateVideoFormat(info)));
    profile->SetChild(media::keys::VideoStreamInfo, -1, stream.Get(), media::kChildElement);

    auto images = media::CreatePropertyBag();
    images->SetChild(media::keys::Profile, 0, profile.Get(), media::kChildElement);
    // The count goes with children named "Frame0" up to count - 1, numbered by position in
    // m_Frames, so hidden frames are included and marked by "Visible".
    images->PutInt("FramesCount", 0, std::int32_t(m_Frames.size()));
    for (std::size_t i = 0; i < m_Frames.size(); ++i) {
        const CAnimationFrameInfo& f = *m_Frames[i];
        auto doc = media::CreatePropertyBag();
        doc->PutBool("Visible", 0, f.m_bVisible != 0);
        doc->PutString(media::keys::FileName, 0, f.m_strFileName);
        doc->PutBool("HasAlfaChannel", 0, f.m_bHasAlfaChannel != 0);
        doc->PutInt("FrameType", 0, f.m_nFrameType);
        doc->PutInt("Duration", 0, f.m_nDuration);
        doc->PutInt("DrawPosX", 0, f.m_nDrawPosX);
        doc->PutInt("DrawPosY", 0, f.m_nDrawPosY);
        doc->PutInt("DrawSizeCX", 0, f.m_nDrawSizeCX);
        doc->PutInt("DrawSizeCY", 0, f.m_nDrawSizeCY);
        doc->PutInt("ImageSizeCX", 0, f.m_nImageSizeCX);
        doc->PutInt("ImageSizeCY", 0, f.m_nImageSizeCY);
        doc->PutInt("ModeFrame", 0, f.m_nMode);
        doc->PutBool("Stretched", 0, f.m_bStretched != 0);
        doc->PutBool("FillBackground", 0, f.m_bFillBackground != 0);
        doc->PutUInt(media::keys::BackgroundColor, 0, f.m_nBackgroundColor);
        doc->PutBool("SceneFillBackground", 0, f.m_bSceneFillBackground != 0);
        doc->PutUInt("SceneBackgroundColor", 0, f.m_nSceneBackgroundColor);
        doc->PutBool("ObjectInStream", 0, f.m_bObjectInStream != 0);
        // The media layer takes the picture's bytes (it has no stream objects).
        if (f.m_bObjectInStream)
            doc->PutBytes(media::keys::Stream, 0, StreamBytes(f.m_Stream.get()));
        images->SetChild("Frame" + std::to_string(i), 0, doc.Get(), media::kChildElement);
    }
    // The finished tree is attached to the root here; AssignStream passes that root on when it
    // opens the animation.
    root->SetChild(media::keys::ImagesSettings, 0, images.Get(), media::kChildElement);
    return root;
}

bool CResourceAnimation::AssignStream(bool close, bool /*readThumbnail*/) {
    QC_LOG_INFO("Assign animation stream (bClose=%i): start", close ? 1 : 0);
    // Any earlier description is replaced first, so the opening starts from the current frames.
    m_FileDesc = CreateResourceFileDesc();
    if (!m_FileDesc)
        return false;
    const auto description = GetFileDescription();
    // The path is empty because there is no single media file: the property tree tells the media
    // layer everything it opens.
    const LONG opened = m_FileDesc->OpenFile(description.Get(), "", m_strMD5, 0x1000000);
    if (opened < 0) {
        QC_LOG_WARNING("File opening error: 0x%.8X", unsigned(opened));
        m_FileDesc = {};
        return false;
    }
    const TVideoStreamInfo* record = CurrentVideoRecord();
    if (!record)
        return false;
    // The facts must be taken over before the description is dropped below, since the record is
    // only a borrowed pointer.
    TakeVideoRecord(*record);
    // With close set, the caller wants just the refreshed facts; otherwise the description stays
    // open in m_FileDesc for further use.
    if (close)
        m_FileDesc = {};
    return true;
}

// ---- Record -------------------------------------------------------------------------------------

bool CResourceAnimation::OpenObject(CStorageReader& storage, const ResourceLoadOptions& options) {
    if (!GetLibrary())
        return false;
    // Remembers a failed frame without stopping, so that one lost picture doesn't cost the rest of
    // the animation.
    bool framesOk = true;
    CPropertiesReader section = storage.OpenProperties(kAnimationSectionFmtid);
    if (!section.IsPropertiesFailed()) {
        // The old frames go only once the section has opened; a record without it leaves them as
        // they are.
        ReleaseFrames();
        std::int32_t count = 0;
        qc::keyed::LoadFields(section, SectionFields(count));
        // The count is outside data: only the frame storages present are read.
        for (std::int32_t i : PresentFrames(storage, std::uint32_t(count))) {
            CStorageReader sub = storage.OpenStorage("Frame" + std::to_string(i));
            // An unreadable frame is skipped and the later ones move up: if Frame1 of three can't
            // be opened, Frame2 ends at index 1. Skipping doesn't make the load fail.
            if (sub.IsFailed())
                continue;
            CPropertiesReader frameSection = sub.OpenProperties(kFrameSectionFmtid);
            if (frameSection.IsPropertiesFailed())
                continue;
            auto frame = AnimationFrameRef::Adopt(new CAnimationFrameInfo());
            if (!OpenFrame(sub, frameSection, *frame, options))
                framesOk = false;
            // The frame is kept even when its picture wasn't found, so its timing and position
            // survive and RelocateFrame can point it to another file.
            m_Frames.push_back(frame);
            if (options.progress)
                options.progress->StepIt();
        }
    }
    // The base call stands on the left of the && so that it runs even after a frame failed;
    // swapped, a lost picture would also keep the base's part from being read.
    return CResourceVideo::OpenObject(storage, options) && framesOk;
}

bool CResourceAnimation::OpenFrame(CStorageReader& frameStorage, CPropertiesReader& section,
                                   CAnimationFrameInfo& frame, const ResourceLoadOptions& options) {
    // On loading, the flag goes straight into the frame, whereas SaveFrame passes a separate
    // value.
    qc::keyed::LoadFields(section, FrameFields(frame, frame.m_bObjectInStream));
    frame.m_bVisible = 1; // every frame comes back visible
    // The source path is filled in first because the volume number below is derived from it, and
    // the later search for a moved file needs both.
    if (frame.m_strSourceFile.empty())
        frame.m_strSourceFile = frame.m_strFileName;
    if (frame.m_nVolumeNumber == 0 && !frame.m_strSourceFile.empty())
        frame.m_nVolumeNumber = GetPathVolumeSerial(frame.m_strSourceFile);

    bool ok = true;
    // A frame without a file name can only be embedded, whatever its flag says. The sources are
    // tried in order: the stored stream, the cloud copy, then the placeholder.
    if (frame.m_bObjectInStream || frame.m_strFileName.empty()) {
        CStorageStream stream = frameStorage.OpenStream("Stream");
        frame.m_Stream.reset();
        // An oversized stream is treated like a missing one and falls through to the next source.
        if (!stream.IsFailed() && stream.GetHeldStreamSize() <= kMaxWholeStreamBytes)
            stream.CloneHeldStream(&frame.m_Stream);
        if (!frame.m_Stream && frame.m_nCloudID > 0 && options.cloud && options.cloudClient &&
            options.cloudClient->HasCellNode(frame.m_nCloudID)) {
            // An embedded picture a cloud save uploaded.
            const std::string folder =
                GetMediaCacheFolder(frame.m_strMD5, true).value_or(GetFileCacheFolder(true));
            const auto got =
                folder.empty()
                    ? std::nullopt
                    : DownloadCloudMedia(
                          ProgressTextWithName(GetNameWithID(), "Net.DownloadingProgress",
                                               "Downloading %.0f%%"),
                          "frame" + std::to_string(frame.m_nCloudID), frame.m_nCloudID, folder,
                          [&frame](const std::string& file) {
                              // Without a stored hash there is nothing to compare, so any
                              // downloaded file is accepted; otherwise its content must match.
                              return frame.m_strMD5.empty() ||
                                     qc::hashes::GetFileMD5(file, false) == frame.m_strMD5;
                          },
                          options);
            if (got)
                LoadFileToStream(*got, frame.m_Stream);
        }
        // Reached when neither the storage nor the cloud gave a picture. The flag is set so that
        // the placeholder is treated as embedded from here on, and the load isn't reported as
        // failed.
        if (!frame.m_Stream) {
            frame.m_bObjectInStream = 1;
            LoadResourceStream(kPlaceholderPicture, "PNG", &frame.m_Stream);
        }
        // Done last, when the stream is final, so the hash covers whichever picture was obtained.
        // A hash read from the record is left alone.
        if (frame.m_strMD5.empty() && frame.m_Stream)
            frame.m_strMD5 = [&] {
                const media::Bytes bytes = StreamBytes(frame.m_Stream.get());
                return qc::hashes::MD5HexOfBuffer(bytes.data(), bytes.size());
            }();
    } else {
        if (frame.m_strMD5.empty())
            frame.m_strMD5 = qc::hashes::GetFileMD5(frame.m_strFileName, false);
        // A file still at its stored path is used as it is. Only when it is gone does the search
        // begin: first the local places, then the cloud.
        if (!PathFileExists(frame.m_strFileName)) {
            const IResourceProject* project = nullptr;
            if (auto library = GetLibrary())
                project = library->GetProject();
            auto found = LocateCachedFile(project, frame.m_strSourceFile, frame.m_nVolumeNumber,
                                          frame.m_strFileName, frame.m_strMD5, m_nObjectID);
            // A file of the right name may hold another picture, so a candidate whose hash differs
            // is dropped and the cloud gets its turn.
            if (found && qc::hashes::GetFileMD5(*found, false) != frame.m_strMD5)
                found.reset();
            if (found) {
                frame.m_strFileName = *found;
            } else if (!options.cloud || frame.m_nCloudID < 1 || !options.cloudClient ||
                       !options.cloudClient->HasCellNode(frame.m_nCloudID)) {
                // No local match and no usable cloud entry: the frame keeps its old path and the
                // failure is passed up to OpenObject.
                ok = false;
            } else {
                const auto folder = GetMediaCacheFolder(frame.m_strMD5, true);
                std::optional<std::string> downloaded;
                if (folder)
                    downloaded = DownloadCloudMedia(
                        ProgressTextWithName(GetNameWithID(), "Net.DownloadingProgress",
                                             "Downloading %.0f%%"),
                        frame.m_strFileName, frame.m_nCloudID, *folder,
                        [&frame](const std::string& path) {
                            return qc::hashes::GetFileMD5(path, false) == frame.m_strMD5;
                        },
                        options);
                // The frame switches to the cached file only after the download succeeded; a
                // missing cache folder ends in the same failure as a failed download.
                if (downloaded)
                    frame.m_strFileName = *downloaded;
                else
                    ok = false;
            }
        }
    }
    // Runs for linked and embedded frames alike, but only where the named file exists, including
    // one just found or downloaded.
    if (!frame.m_strFileName.empty() && PathFileExists(frame.m_strFileName))
        SetPathFileTime(frame.m_strFileName, 2, std::time(nullptr));
    return ok;
}

bool CResourceAnimation::SaveObject(CStorageWriter& storage, const ResourceSaveOptions& options) {
    if (!CResourceVideo::SaveObject(storage, options))
        return false;
    CPropertiesWriter section = storage.CreateProperties(kAnimationSectionFmtid);
    if (section.IsPropertiesFailed())
        return false;
    // The count and the numbering both come from m_Frames, so a saved record has no gaps even if
    // the loaded one had.
    std::int32_t count = std::int32_t(m_Frames.size());
    qc::keyed::SaveFields(section, SectionFields(count));
    for (std::size_t i = 0; i < m_Frames.size(); ++i) {
        CStorageWriter sub = storage.CreateStorage("Frame" + std::to_string(i));
        if (sub.IsFailed() || !SaveFrame(sub, *m_Frames[i], i, options))
            return false;
        if (options.progress) {
            options.progress->StepIt();
            // Cancelling counts as a failed save: frames written so far stay in the storage, and
            // the caller must not treat the record as complete.
            if (options.progress->IsCancelled())
                return false;
        }
    }
    return section.GetResult();
}

bool CResourceAnimation::SaveFrame(CStorageWriter& sub, CAnimationFrameInfo& frame,
                                   std::size_t index, const ResourceSaveOptions& options) {
    CPropertiesWriter section = sub.CreateProperties(kFrameSectionFmtid);
    if (section.IsPropertiesFailed())
        return false;
    // The stored flag describes the record being written, not the frame in memory, hence the
    // local. A linked frame with its flag at 0 is stored as 1 in a packed save, because its file
    // is written into "Stream" below, and as 0 in a cloud save.
    int inStream = options.cloud ? 0 : options.pack ? 1 : frame.m_bObjectInStream;
    const std::vector<qc::keyed::Field> fields = FrameFields(frame, inStream);
    // Everything except the last field, "CloudID". In a cloud save that key is left to the upload
    // branch, so it isn't written here with the old value.
    qc::keyed::SaveFields(section, std::span(fields).first(fields.size() - 1));
    if (options.cloud) {
        // Embedded pictures go to the cloud store too, or the save would lose them.
        const bool embedded = frame.m_bObjectInStream || frame.m_strFileName.empty();
        // With no bytes to upload the frame is still saved with its settings, and the outcome
        // depends on the section alone.
        if (embedded && !frame.m_Stream)
            return section.GetResult();
        // A linked picture keeps its file name; an embedded one gets a generated name, since its
        // own may be empty.
        const std::string name =
            embedded ? EmbeddedPictureName(frame.m_Stream.get(), index) : frame.m_strFileName;
        return SaveMediumToCloud(section, options, embedded, name, frame.m_Stream.get(),
                                 frame.m_nCloudID);
    }
    fields.back().Save(section);
    // An embedded picture is written from memory in both plain and packed saves. If its stream is
    // missing the save fails.
    if (frame.m_bObjectInStream) {
        CStorageStream stream = sub.CreateStream("Stream");
        if (stream.IsFailed() || !frame.m_Stream ||
            stream.CopyIntoHeldStream(frame.m_Stream.get()) < 0)
            return false;
    } else if (options.pack) {
        CStorageStream stream = sub.CreateStream("Stream");
        if (stream.IsFailed() || stream.LoadHeldStreamFromFile(frame.m_strFileName) < 0)
            return false;
    }
    return section.GetResult();
}

ResourceObjectRef CResourceAnimation::CreateCopy() const {
    // The copy belongs to the same library, and its concrete type is the animation, so CopyFrom
    // below takes the frames as well.
    auto copy = MyMem::TRefPtr<CResourceAnimation>::Adopt(new CResourceAnimation(GetLibrary()));
    copy->CopyFrom(*this);
    return copy;
}

void CResourceAnimation::CopyFrom(const CResourceObject& other) {
    // Frames are taken only from another animation, and each is duplicated, so editing one
    // resource doesn't change the other. A source of a different kind skips this block and gives
    // only what the base copies.
    if (const auto* animation = dynamic_cast<const CResourceAnimation*>(&other)) {
        m_dFrameRate = animation->m_dFrameRate;
        ReleaseFrames();
        for (const AnimationFrameRef& frame : animation->m_Frames)
            m_Frames.push_back(frame->Copy());
    }
    CResourceVideo::CopyFrom(other);
}

std::vector<qc::keyed::Field> CResourceAnimation::SectionFields(std::int32_t& frameCount) {
    using qc::keyed::Field;
    // The count is passed by address because it is no member: loading writes into the caller's
    // variable and saving reads from it, so it must outlive the list.
    return {Field("ImageSizeCX", &m_nImageSizeCX), Field("ImageSizeCY", &m_nImageSizeCY),
            Field("FrameRate", &m_dFrameRate), Field("FramesCount", &frameCount)};
}

// ---- Frames -------------------------------------------------------------------------------------

std::vector<std::string> CResourceAnimation::GetFramePaths() const {
    std::vector<std::string> paths;
    // Embedded frames give an empty string instead of being left out, so that position i in the
    // result still belongs to frame i.
    for (const AnimationFrameRef& frame : m_Frames)
        paths.push_back(frame->m_bObjectInStream ? std::string() : frame->m_strFileName);
    return paths;
}

AnimationFrameRef CResourceAnimation::MakeFrameFromFile(const std::string& path) const {
    // The picture is decoded before a frame is made, so a path that can't be decoded gives an
    // empty reference, which callers must check.
    const auto picture = DecodeFile(path);
    if (!picture)
        return {};
    auto frame = AnimationFrameRef::Adopt(new CAnimationFrameInfo());
    frame->m_strFileName = frame->m_strSourceFile = path;
    frame->m_nVolumeNumber = GetPathVolumeSerial(path);
    frame->m_bHasAlfaChannel = HasTransparentPixel(*picture) ? 1 : 0;
    frame->m_nImageSizeCX = picture->width;
    frame->m_nImageSizeCY = picture->height;
    // The picture is drawn at the size of the animation, not at its own: a 1920 by 1080 file in a
    // 640 by 360 animation keeps 1920 by 1080 as image size and gets 640 by 360 as draw size.
    frame->m_nDrawSizeCX = m_nImageSizeCX;
    frame->m_nDrawSizeCY = m_nImageSizeCY;
    return frame;
}

bool CResourceAnimation::RelocateFrame(std::size_t index, const std::string& path) {
    if (index >= m_Frames.size())
        return false;
    // Decoding comes before any change, so a bad index or an unreadable file leaves the frame
    // untouched.
    const auto picture = DecodeFile(path);
    if (!picture)
        return false;
    CAnimationFrameInfo& frame = *m_Frames[index];
    frame.m_strFileName = path;
    frame.m_bHasAlfaChannel = HasTransparentPixel(*picture) ? 1 : 0;
    frame.m_nImageSizeCX = picture->width;
    frame.m_nImageSizeCY = picture->height;
    // The draw rectangle goes back to the full animation area, so an earlier placement is lost.
    // Duration, frame type and background settings stay.
    frame.m_nDrawPosX = frame.m_nDrawPosY = 0;
    frame.m_nDrawSizeCX = m_nImageSizeCX;
    frame.m_nDrawSizeCY = m_nImageSizeCY;
    return true;
}

void CResourceAnimation::InitNewAnimation(double frameRate) {
    m_dFrameRate = frameRate;
    m_nImageSizeCX = 640;
    m_nImageSizeCY = 360;
    ReleaseFrames();
    auto frame = AnimationFrameRef::Adopt(new CAnimationFrameInfo());
    frame->m_nFrameType = 1;
    // The length is five times the rate, rounded to the nearest whole number: 25 gives 125, and
    // 29.97 gives 149.85 and so 150.
    frame->m_nDuration = int(std::lround(frameRate * 5));
    frame->m_nDrawSizeCX = frame->m_nImageSizeCX = 640;
    frame->m_nDrawSizeCY = frame->m_nImageSizeCY = 360;
    // The first frame has no file, so it is marked as embedded and carries the placeholder
    // picture.
    frame->m_bObjectInStream = 1;
    LoadResourceStream(kPlaceholderPicture, "PNG", &frame->m_Stream);
    m_Frames.push_back(frame);
}

// ---- Settings -----------------------------------------------------------------------------------

const std::vector<int>& CResourceAnimation::GetFrameRateChoices() {
    // Each entry is a frame rate multiplied by 1001, which lets whole and fractional rates be
    // exact integers: 30030 is 30 and 30000 is 29.970.
    static const std::vector<int> kChoices = {4004,   5005,   8008,   10010, 12012, 15015,  20020,
                                              24000,  24024,  25025,  30000, 30030, 48048,  50050,
                                              60000,  60060,  90090,  96000, 96096, 100100, 120000,
                                              120120, 144144, 240240, 300300};
    return kChoices;
}

std::string CResourceAnimation::GetFrameRateCaption(int choice) {
    const double rate = choice / 1001.0;
    // Whole rates are shown without decimals: 24024 gives "24", while 24000 leaves a remainder and
    // gives "23.976".
    const std::string number = std::fmod(choice, 1001) == 0 ? std::to_string(choice / 1001)
                                                            : qc::text::Format("%.3f", rate);
    return number + " " + qc::base::CLanguageManager::Instance().GetStringById(20036, "fps");
}

int CResourceAnimation::GetFrameRateChoice() const {
    // Rounding absorbs the small error of the stored double: 29.97 * 1001 is 29999.97 and becomes
    // the choice 30000.
    return int(std::lround(m_dFrameRate * 1001));
}

bool CResourceAnimation::ApplyAnimationSettings(int width, int height, int frameRateChoice) {
    m_nImageSizeCX = width;
    m_nImageSizeCY = height;
    // The rate is replaced only when the choice really changed. A stored 29.97 already maps to
    // 30000, so confirming that choice keeps 29.97 instead of turning it into 29.97003.
    if (frameRateChoice != GetFrameRateChoice())
        m_dFrameRate = frameRateChoice / 1001.0;
    return false;
}

bool AnimationFrameGrid::Apply(Item item, std::int64_t value, CResourceAnimation& resource) {
    // The narrowed value serves sizes, flags and modes. Colours use the full value below, since
    // one such as 0xFF000000 doesn't fit in a signed int.
    const int v = int(value);
    // The grid holds references, so the edit changes the frame objects themselves, and all its
    // frames get the same value.
    for (const AnimationFrameRef& ref : m_Frames) {
        CAnimationFrameInfo& f = *ref;
        switch (item) {
        case Item::Left:
            f.m_nDrawPosX = v;
            break;
        case Item::Top:
            f.m_nDrawPosY = v;
            break;
        case Item::Width:
            f.m_nDrawSizeCX = v;
            break;
        case Item::Height:
            f.m_nDrawSizeCY = v;
            break;
        case Item::SameSizeAsParent:
            f.m_nDrawPosX = f.m_nDrawPosY = 0;
            // The size is read from the animation at this moment; a later change of the
            // animation's size doesn't move the frame along.
            f.m_nDrawSizeCX = resource.m_nImageSizeCX;
            f.m_nDrawSizeCY = resource.m_nImageSizeCY;
            break;
        case Item::OriginalSize:
            // The rectangle keeps its centre (divisions round toward zero).
            f.m_nDrawPosX = (f.m_nDrawSizeCX + 2 * f.m_nDrawPosX) / 2 - f.m_nImageSizeCX / 2;
            f.m_nDrawPosY = (f.m_nDrawSizeCY + 2 * f.m_nDrawPosY) / 2 - f.m_nImageSizeCY / 2;
            f.m_nDrawSizeCX = f.m_nImageSizeCX;
            f.m_nDrawSizeCY = f.m_nImageSizeCY;
            break;
        case Item::FrameType:
            f.m_nFrameType = v;
            break;
        case Item::Duration:
            f.m_nDuration = v;
            break;
        case Item::Stretched:
            f.m_bStretched = v;
            break;
        case Item::ResizeMode:
            f.m_nMode = v;
            break;
        case Item::FillBackground:
            f.m_bFillBackground = v;
            break;
        case Item::BackgroundColor:
            f.m_nBackgroundColor = std::uint32_t(value);
            break;
        case Item::SceneFillBackground:
            f.m_bSceneFillBackground = v;
            break;
        case Item::SceneBackgroundColor:
            f.m_nSceneBackgroundColor = std::uint32_t(value);
            break;
        }
    }
    // Reopens the animation once, after all frames are changed, so that the media layer sees them
    // together. The description is closed again, and the result isn't passed to the caller.
    resource.AssignStream(true, false);
    // True only for a frame type change with at most one frame in the grid; other edits give
    // false.
    return item == Item::FrameType && m_Frames.size() <= 1;
}

namespace qc::library {
void RegisterAnimationResourceKind() {
    // Must run before an animation can be created by its type number. The factory hands its new
    // object over through Adopt, so no extra reference is left behind.
    RegisterResourceKind(kResourceAnimation, [](const std::shared_ptr<CResourceLibrary>& library) {
        return ResourceObjectRef::Adopt(new CResourceAnimation(library));
    });
}
} // namespace qc::library
