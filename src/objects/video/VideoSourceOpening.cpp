// Opening a video object's source: the open settings, the proxy file, the decoder type, the HDR
// values, the joined stream, the release requests and the embedded LUT export.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "base/appparams/AppParameters.h"
#include "base/lut/CubeFile.h"
#include "base/messages/Message.h"
#include "base/sysinfo/MemoryStatus.h"
#include "model/library/LibraryStorage.h"
#include "model/library/ResourceAnimation.h"
#include "model/library/ResourceLibrary.h"
#include "objects/mediaedits/MediaGroupEdits.h"
#include "objects/video/AnimationObject.h"
#include "objects/video/VideoObject.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/MediaFile.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/win/Log.h"

namespace {

// The application settings the opening reads, with their defaults.
std::int32_t Setting(const char* name, std::int32_t fallback) {
    return qc::base::GetAppParameterInt(name, fallback);
}

// Types 1 to 3 are the ones for which the opening asks for a single decoder thread; 0, 4 and the
// automatic type fall outside.
bool IsHardwareThreadType(std::int32_t type) {
    return type >= 1 && type <= 3;
}

// Release-request flag words and the decoder commands with their argument in the upper word.
std::uint64_t WithUpperWord(std::uint64_t command, std::int64_t value) {
    // The low 32 bits of the value land above the command, so type 4 adds 0x400000000. The command
    // must fit into the lower word, since the two halves are merged with OR.
    return command | (std::uint64_t(std::uint32_t(value)) << 32);
}

// The largest embedded LUT edge exported, and its entry size (three floats).
constexpr std::int64_t kMaxExportedLutSize = 256;
constexpr std::size_t kLutEntryBytes = 12;

// A file opened as a video has a video stream with a length; a still picture read as a video has
// none and is opened again as an image.
bool HasVideoDuration(const CFileDesc& file) {
    // The list is tested first because front() on an empty one is undefined. The first video
    // stream alone decides.
    const auto& streams = file.m_MediaInfo.VideoStreams;
    return !streams.empty() && streams.front().Duration > 0;
}

// A cached copy goes before the original path, so opening and the failure log work on the copy
// when there is one.
std::string ResourcePath(const CResourceVideo& resource) {
    return resource.m_strCachedFile.empty() ? resource.m_strSourceFile : resource.m_strCachedFile;
}

} // namespace

// Wraps the format object in a child entry under AVFormat and hangs it into the properties, with
// the key chosen by the interface the object answers to. A given inner bag becomes the entry and
// is written to; without one a new bag is made. A null or unknown format returns false before
// anything is changed.
bool AddStreamInfoToProperties(media::IPropertyBag* properties, media::IPropertyBag* inner,
                               media::Object* info, std::uint32_t flag) {
    if (!properties || !info)
        return false;
    const char* key = nullptr;
    if (media::Query<media::IVideoFormat>(info))
        key = "VideoStreamInfo";
    else if (media::Query<media::IAudioFormat>(info))
        key = "AudioStreamInfo";
    else
        return false;
    media::Ref<media::IPropertyBag> entry(inner);
    if (!entry)
        entry = media::CreatePropertyBag();
    entry->Put(media::keys::AVFormat, 0, media::Value(media::Ref<media::Object>(info)));
    properties->SetChild(key, -1, entry.Get(), flag);
    return true;
}

bool CVideoObject::SceneUsesProxies() const {
    const auto& services = GetVideoObjectServices();
    IScene* scene = GetScene();
    // The service is optional, so it is tested before the call. Without a scene or without the
    // service no proxies are used.
    return scene && services.SceneUsesProxies && services.SceneUsesProxies(scene);
}

// Proxies are read while the scene uses them, outside tracking and export.
bool CVideoObject::UseProxyInJoiner() const {
    IObjectsContainer* container = GetContainer();
    return container && SceneUsesProxies() && !container->IsTrackingMode() &&
           container->GetContainerMode() != 2;
}

std::int32_t CVideoObject::ResolveDecoderType(const CResourceVideo* resource,
                                              std::int32_t type) const {
    if (!resource)
        return 0;
    // An explicit type of the object wins over all application settings, even when hardware
    // decoding is turned off there.
    if (type != kDecoderTypeAutomatic)
        return type;
    const std::int32_t appType = Setting("HWDecoderType", 4);
    if (!Setting("UseHWInDecoder", 0) || appType == 0)
        return 0;
    // The minimum size is a code. 0 means no minimum, and a code that stands for no line count
    // gives 0 below instead of lifting the limit.
    const std::int32_t minCode = Setting("HWMinResolution", 6);
    if (minCode == 0)
        return appType;
    const std::int32_t lines = qc::formats::ProxyLinesOfCode(minCode);
    if (lines == 0)
        return 0;
    // The minimum is turned into a frame of the picture's own shape, and the picture must reach it
    // in both directions. With a minimum of 1080 lines a 1280x720 source therefore gets 0.
    const auto size = qc::formats::ComputeProxyFrameSize(
        lines, resource->m_nImageSizeCX, resource->m_nImageSizeCY, resource->m_nImageAspectCX,
        resource->m_nImageAspectCY);
    if (size.Width > 0 && resource->m_nImageSizeCX >= size.Width &&
        resource->m_nImageSizeCY >= size.Height)
        return appType;
    return 0;
}

// Returns the frame size for reduced decoding, or an empty size when the source is to be read in
// full. Animations and objects outside a container get none.
qc::formats::ProxyFrameSize CVideoObject::GetProxySize(std::int32_t width, std::int32_t height,
                                                       std::int32_t displayWidth,
                                                       std::int32_t displayHeight) const {
    IObjectsContainer* container = GetContainer();
    if (IsClassId(kClassAnimation) || !container)
        return {};
    std::int32_t code;
    // Export and tracking follow the export setting, 0 by default, so a preview resolution chosen
    // for the object does not lower their quality.
    if (!SceneUsesProxies() || container->IsTrackingMode() || container->GetContainerMode() == 2)
        code = Setting("ExportProxy", 0);
    else
        code = m_PreferredProxyResolution ? m_PreferredProxyResolution : Setting("PreviewProxy", 4);
    const std::int32_t lines = qc::formats::ProxyLinesOfCode(code);
    if (lines == 0)
        return {};
    auto size =
        qc::formats::ComputeProxyFrameSize(lines, width, height, displayWidth, displayHeight);
    // Both sides must really shrink. A 640x480 source at 480 lines keeps its height, so it is read
    // in full.
    if (size.Width < width && size.Height < height)
        return size;
    return {};
}

// Answers kReleaseCloseDecoder or 0 for an object that is not being shown. A type of -1 makes it
// resolve the decoder type itself; a caller that already knows the type passes it in.
std::uint32_t CVideoObject::ShouldCloseDecoderWhenInactive(bool checkMemory,
                                                           std::int32_t type) const {
    std::uint32_t r = 0;
    const bool closeAny = Setting("CloseDecoderDueVideoInactive", 0) != 0;
    const bool closeHardware = Setting("CloseHWDecoderDueVideoInactive", 1) != 0;
    if (closeAny || closeHardware) {
        if (type == -1)
            type = ResolveDecoderType(m_VideoResource.Get(), m_Settings.HWDecoderType);
        std::uint32_t e = 0;
        // A hardware type alone is not enough: the descriptor must also report state 2 for its
        // hardware decoder.
        if (closeHardware && type != 0 && m_FileDesc)
            e = m_FileDesc->GetUsedHWDecoderState() == 2 ? kReleaseCloseDecoder : 0;
        // The general setting covers type 0 only. For a hardware type the result rests on the
        // hardware setting, even if the general one is on.
        r = (type == 0 && closeAny) ? kReleaseCloseDecoder : e;
        // Closing is already decided, so memory need not be read.
        if (r)
            checkMemory = false;
    }
    // This runs even with both settings off, so low memory can still close a decoder they would
    // keep.
    if (checkMemory && qc::sysinfo::IsLowMemory(GetVideoObjectServices().LowMemoryThreshold))
        return kReleaseCloseDecoder;
    return r;
}

// ---- HDR values
// ----------------------------------------------------------------------------------

bool CVideoObject::WriteHDRSettings(bool createOnly) {
    // The document is made on first need and then kept, so later writes change the same object a
    // caller got from GetDecoderSettings.
    if (!m_DecoderSettings) {
        media::Result hr = media::create(media::CLSID_PropertyDocument, m_DecoderSettings);
        if (FAILED(hr) || !m_DecoderSettings)
            return false;
    }
    if (createOnly)
        return true;
    const Settings& s = m_Settings;
    auto* d = m_DecoderSettings.Get();
    using media::keys::HDRNPL, media::keys::HDRToneMapping, media::keys::HDRToneMappingAlgo;
    using media::keys::HDRToneMappingDesat, media::keys::HDRToneMappingLevel;
    using media::keys::HDRToneMappingPeak, media::keys::HDRUseNPL, media::keys::HDRUseTMDesat;
    using media::keys::HDRUseTMLevel, media::keys::HDRUseTMPeak, media::keys::HDRUsingMode;
    // In one go: the document is made and filled for each opening of the source.
    media::NamedValue values[] = {
        {HDRUsingMode, std::int32_t(s.HDRUsingMode)},
        {HDRUseNPL, bool(s.HDRUseNPL)},
        {HDRNPL, double(s.HDRNPL)},
        {HDRToneMappingAlgo, std::int32_t(s.HDRToneMappingAlgo)},
        {HDRToneMapping, std::int32_t(s.HDRToneMapping)},
        {HDRUseTMLevel, bool(s.HDRUseTMLevel)},
        {HDRToneMappingLevel, double(s.HDRToneMappingLevel / 10.0)},
        {HDRUseTMDesat, bool(s.HDRUseTMDesat)},
        {HDRToneMappingDesat, double(s.HDRToneMappingDesat)},
        {HDRUseTMPeak, bool(s.HDRUseTMPeak)},
        {HDRToneMappingPeak, double(s.HDRToneMappingPeak)},
    };
    // Overwrites all eleven values from m_Settings, including any that a single-value setter had
    // put into the document alone.
    d->PutValues(values);
    return true;
}

// Changes one entry of the document and leaves m_Settings alone, so a value meant to last must be
// stored there too: the next full write, done at each opening, replaces it. A null key asks for
// that full write instead.
bool CVideoObject::SetHDRSettingInt(const char* key, std::int32_t value) {
    if (!WriteHDRSettings(true))
        return false;
    if (!key)
        return WriteHDRSettings(false);
    m_DecoderSettings->PutInt(key, 0, value);
    return true;
}

// Same contract as SetHDRSettingInt. The value goes in as given, so a tone mapping level must
// already be divided by ten here.
bool CVideoObject::SetHDRSettingDouble(const char* key, double value) {
    if (!WriteHDRSettings(true))
        return false;
    if (!key)
        return WriteHDRSettings(false);
    m_DecoderSettings->PutDouble(key, 0, value);
    return true;
}

// Follows SetHDRSettingInt as well; false means that the document could not be created.
bool CVideoObject::SetHDRSettingBool(const char* key, bool value) {
    if (!WriteHDRSettings(true))
        return false;
    if (!key)
        return WriteHDRSettings(false);
    m_DecoderSettings->PutBool(key, 0, value);
    return true;
}

// ---- opening
// -------------------------------------------------------------------------------------

IAudioReader* CVideoObject::ReOpenSourceFile(std::uint8_t flags) {
    // A pending rebuild takes the place of one reopening. The flag is cleared first so that it
    // counts once, and if no file is open the normal opening below goes on.
    if (m_RebuildJoinerOnReopen) {
        m_RebuildJoinerOnReopen = false;
        if (m_FileDesc && m_FileDesc->m_bOpened) {
            ReCreateFileJoiner();
            return nullptr;
        }
    }
    // Bit 1 opens into a new descriptor and attaches it to the object; without it the present
    // descriptor is opened again. Bit 2 asks for the proxy file alone, which is why an open proxy
    // ends the call just below.
    const bool attach = (flags & 1) != 0;
    const bool proxyOnly = (flags & 2) != 0;
    if (proxyOnly && m_FileDesc && m_FileDesc->m_bProxyOpened)
        return nullptr;
    // What the last opening found out about proxy and decoder no longer holds and is reset before
    // anything can fail.
    m_ProxyInJoiner = false;
    m_ResolvedDecoderType = kDecoderTypeAutomatic;
    // Without the attach bit there must be a descriptor to open again.
    if (!m_VideoResource || (!attach && !m_FileDesc))
        return nullptr;
    CResourceVideo& resource = *m_VideoResource;
    const std::string path = ResourcePath(resource);

    media::Ref<media::IPropertyBag> bag;
    if (FAILED(media::create(media::CLSID_PropertyDocument, bag)) || !bag)
        return nullptr;
    media::NamedValue opening[] = {
        {media::keys::Operation, std::int32_t(1)},
        {media::keys::OperationMode, std::int32_t(1)},
        {media::keys::FileName, path},
        {media::keys::UseAudioResync, m_Settings.ReSynchAudio != 0},
        {media::keys::ApplyEmbeddedLUT, m_Settings.ApplyEmbeddedLUT != 0},
        {media::keys::DeinterlacingMode, std::int32_t(m_Settings.DeinterlacingMode)},
    };
    bag->PutValues(opening);

    // The file is not open yet, so the size comes from what the resource remembers.
    // ReCreateFileJoiner works it out again from the real stream.
    m_ProxySize = GetProxySize(resource.m_nImageSizeCX, resource.m_nImageSizeCY,
                               resource.m_nImageAspectCX, resource.m_nImageAspectCY);
    if (m_ProxySize.Width && m_ProxySize.Height) {
        bag->PutInt(media::keys::ProxyWidth, 0, m_ProxySize.Width);
        bag->PutInt(media::keys::ProxyHeight, 0, m_ProxySize.Height);
        // The decoder's mode is one above the setting, so the default 1 is sent as 2.
        // ReCreateFileJoiner uses the same shift.
        bag->PutInt(media::keys::ProxyResizeMode, 0, Setting("ProxyResizeMode", 1) + 1);
        if (m_PreferredProxyResolution)
            bag->PutInt(media::keys::StaticProxy, 0, -1);
    }
    const std::int32_t decoderType = ResolveDecoderType(&resource, m_Settings.HWDecoderType);
    bag->PutInt(media::keys::HWDecoderType, 0, decoderType);
    if (IsHardwareThreadType(decoderType))
        bag->PutInt(media::keys::NumThreadsInHWDecoder, 0, 1);
    if (m_Settings.Version == 0) {
        // Projects from before the display matrix was applied keep their look.
        if (resource.GetUseDisplayMatrix()) {
            // This changes the resource itself, so the library is marked as modified. It has to
            // come before the test below, which then turns the matrix off for this very opening.
            resource.SetUseDisplayMatrix(0);
            if (auto library = GetResourceLibrary())
                library->SetModifiedFlag(true);
        }
    }
    if (!resource.GetUseDisplayMatrix())
        bag->PutBool(media::keys::ForceUseDisplayMatrix, 0, false);
    // If the settings document cannot be made, the file is still opened, just without HDR values.
    if (WriteHDRSettings(false) && m_DecoderSettings)
        bag->Put(media::keys::VDecoderSettings, 0,
                 media::Value(media::Ref<media::Object>(
                     static_cast<media::Object*>(m_DecoderSettings.Get()))));

    FileDescRef descriptor;
    // A new descriptor is adopted, which takes over the reference from its creation. A present one
    // has its output profile taken away before the file behind it changes.
    if (attach) {
        CFileDesc* made = nullptr;
        CreateFileDesc(&made, nullptr);
        descriptor = FileDescRef::Adopt(made);
    } else {
        descriptor = m_FileDesc;
        descriptor->SetOutputProfile(nullptr);
    }
    if (!descriptor)
        return nullptr;

    // The proxy alone is enough only while the source is open; otherwise the request becomes a
    // full opening.
    if (proxyOnly && descriptor->m_bOpened) {
        OpenProxyFile(bag.Get(), descriptor.Get());
    } else {
        LONG opened = descriptor->OpenFile(bag.Get(), path, resource.m_strMD5, 0);
        // A still picture can open without error and yet have no video length, so success alone is
        // not accepted. The second attempt uses the image flag 256.
        if (FAILED(opened) || !descriptor->m_bOpened || !HasVideoDuration(*descriptor)) {
            QC_LOG_INFO("Try to open as image");
            descriptor->OpenFile(bag.Get(), path, resource.m_strMD5, 256);
        }
        // This must follow both attempts on the source, because it puts the proxy's path into the
        // same bag and removes the size keys.
        OpenProxyFile(bag.Get(), descriptor.Get());
        if (descriptor->m_bOpened) {
            if (attach) {
                SetFileDesc(descriptor.Get());
            } else if (auto control =
                           media::Query<media::IDecoderControl>(descriptor->GetDecoder())) {
                // When a present descriptor is opened again, its decoder is asked whether it can
                // deliver the reduced size. The command comes first and the answer is then read as
                // a property; a failure of either counts as no.
                media::Value canUse;
                if (SUCCEEDED(control->Command(media::kDecoderCanUseProxy, 0, nullptr)) &&
                    SUCCEEDED(control->GetProperty(media::keys::CanUseProxy, canUse)) &&
                    canUse.AsBool().value_or(false))
                    m_ProxyInJoiner = true;
            }
        }
    }
    // A failed opening is logged and does not end the call: the descriptor still gets its release
    // request below.
    if (!descriptor->m_bOpened)
        LogOpenFailure(path, decoderType);

    // Collects what the descriptor can give back right after opening, so that loading a project
    // with many videos need not keep a decoder running for those away from the cursor.
    std::uint32_t release = kReleaseKeepAll;
    IObjectsContainer* container = GetContainer();
    const auto& services = GetVideoObjectServices();
    if (container && services.IsLoadingOrRestoring && services.IsLoadingOrRestoring(container) &&
        !UpdateShownAtCursor())
        release += ShouldCloseDecoderWhenInactive(true, decoderType);
    if (container && services.IsLoadingAuxiliaryProject &&
        services.IsLoadingAuxiliaryProject(container))
        release += kReleaseCloseDecoder;
    // Audio that cannot be played, for instance because of a missing track, need not be kept
    // ready.
    if (!HasPlayableAudio())
        release += kReleaseNoAudio;
    release |= kReleaseRequest;
    descriptor->SendReleaseRequest(-2, release);
    return nullptr;
}

// Opens the proxy into a descriptor of its own and hands it over only on success, so a broken
// proxy leaves the source's descriptor as it was. The bag is changed on the way and afterwards
// describes the proxy.
void CVideoObject::OpenProxyFile(media::IPropertyBag* bag, CFileDesc* descriptor) {
    if (!descriptor || !GetContainer() || !SceneUsesProxies() || descriptor->m_bProxyOpened ||
        !m_VideoResource)
        return;
    const std::string proxy = m_VideoResource->GetProxyFile();
    if (!qc::formats::PathExistsNonEmpty(proxy))
        return;
    // Marks the proxy file as just used.
    qc::formats::TouchFileAccessTime(proxy);
    // The proxy file is read at its own size. With these keys left in, the reduction meant for the
    // source would be requested for the proxy as well.
    bag->Remove(media::keys::ProxyWidth, -1);
    bag->Remove(media::keys::ProxyHeight, -1);
    bag->Remove(media::keys::ProxyResizeMode, -1);
    bag->Remove(media::keys::StaticProxy, -1);
    bag->PutString(media::keys::FileName, 0, proxy);
    CFileDesc* made = nullptr;
    CreateFileDesc(&made, nullptr);
    FileDescRef temporary = FileDescRef::Adopt(made);
    if (!temporary)
        return;
    const std::string md5 = m_VideoResource->GetProxyMD5();
    LONG opened = temporary->OpenFile(bag, proxy, md5, 0);
    if (FAILED(opened) || !temporary->m_bOpened || !HasVideoDuration(*temporary)) {
        QC_LOG_INFO("Try to open as image");
        opened = temporary->OpenFile(bag, proxy, md5, 256);
        // After the image attempt a missing video length is accepted, since a still picture has
        // none.
        if (FAILED(opened) || !temporary->m_bOpened)
            return;
    }
    descriptor->TakeOverProxy(*temporary, proxy);
}

// Rebuilds the joined stream when it was made for proxies and they are no longer wanted, as when
// an export begins. The opposite change is not handled here, and -1, no stream built yet, does
// nothing.
void CVideoObject::FollowReadingPurpose() {
    if (m_FileDesc && m_JoinerReadsProxy == 1 && !UseProxyInJoiner()) {
        ReCreateFileJoiner();
        InvalidateFromHere();
    }
}

// Builds the joined stream anew from the open descriptor: choose proxy or full size, tell the
// decoders, collect the formats in a bag, create the stream and read its durations. The result is
// 0 in every case, so callers learn the outcome from the fields.
int CVideoObject::ReCreateFileJoiner() {
    // A read still under way uses the stream and reader replaced below, so it must finish first.
    WaitPendingRead();
    m_ProxyInJoiner = false;
    m_ResolvedDecoderType = kDecoderTypeAutomatic;
    // -1 means that no joined stream has been built; it stays so when there is no descriptor.
    m_JoinerReadsProxy = -1;
    // The joined stream built here is asked for its picture layout again (a new one may take the
    // address of the one it replaces).
    m_PlanarJoiner = nullptr;
    if (!m_FileDesc)
        return 0;
    CFileDesc& file = *m_FileDesc;
    file.SetOutputProfile(nullptr);
    // The trims must be in the descriptor before the new stream is created from it.
    CopyCutsIntoDescriptor();
    // The audio reader and the interpolator belong to the old stream and are dropped before it is
    // replaced.
    m_AudioReader.Close();
    m_FrameInterpolator = {};
    // Records the purpose the stream was built for, even if no proxy file is open. Whether the
    // proxy file is really read is a separate question, answered on the next line.
    m_JoinerReadsProxy = UseProxyInJoiner() ? 1 : 0;
    const bool useProxy = m_JoinerReadsProxy && file.m_bProxyOpened && bool(file.m_pProxyMediaFile);

    media::Ref<media::IPropertyBag> bag;
    media::Result hr = media::create(media::CLSID_PropertyDocument, bag);
    // Not fatal: without a bag no new stream is made, but decoder, audio track and output settings
    // are still brought up to date.
    if (FAILED(hr) || !bag) {
        QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(hr));
        bag = {};
    }

    media::Ref<media::Object> videoFormat;
    if (file.m_pMediaFile && SUCCEEDED(file.m_pMediaFile->GetVideoFormat(-1, videoFormat)) &&
        videoFormat) {
        auto control = media::Query<media::IDecoderControl>(file.GetDecoder());
        if (auto format = media::Query<media::IVideoFormat>(videoFormat)) {
            media::VideoFormatInfo info = format->GetInfo();
            // Now measured on the opened stream, whose size can differ from the one stored in the
            // resource.
            m_ProxySize =
                GetProxySize(info.width, info.height, info.displayWidth, info.displayHeight);
            media::Value canUse;
            if (m_ProxySize.Width > 0 && m_ProxySize.Height > 0 && control &&
                SUCCEEDED(control->Command(media::kDecoderCanUseProxy, 0, nullptr)) &&
                SUCCEEDED(control->GetProperty(media::keys::CanUseProxy, canUse)) &&
                canUse.AsBool().value_or(false)) {
                // The decoder gets a copy of the source format with only size and resize mode
                // changed, so the other properties stay those of the source.
                info.width = info.displayWidth = m_ProxySize.Width;
                info.height = info.displayHeight = m_ProxySize.Height;
                const auto mode = std::uint32_t(Setting("ProxyResizeMode", 1) + 1);
                // The resize mode sits in the top four bits and the lower 28 are kept. The default
                // setting 1 becomes mode 2, which is 0x20000000.
                info.flags = (mode << 28) | (info.flags & 0x0FFFFFFFu);
                auto proxyFormat = media::CreateVideoFormat(info);
                control->Command(media::kDecoderProxySize, 0, &proxyFormat);
                m_ProxyInJoiner = true;
            }
        }
        const std::int32_t type =
            ResolveDecoderType(m_VideoResource.Get(), m_Settings.HWDecoderType);
        // Null is accepted because the proxy decoder need not exist.
        auto selectDecoder = [&](media::IDecoderControl* c) {
            if (!c)
                return;
            // 0 is written for the other types as well, which takes back a 1 left from an earlier
            // choice.
            c->PutProperty(media::keys::NumThreadsInHWDecoder,
                           media::Value(std::int32_t(IsHardwareThreadType(type) ? 1 : 0)));
            c->Command(WithUpperWord(media::kDecoderSelectType, type), 0, nullptr);
        };
        if (control) {
            // The decoder lives on between rebuilds and may still have a proxy size from the last
            // one, so full size has to be requested explicitly.
            if (!m_ProxyInJoiner)
                control->Command(media::kDecoderFullSize, 0, nullptr);
            selectDecoder(control.Get());
            selectDecoder(media::Query<media::IDecoderControl>(file.GetProxyDecoder()).Get());
        }
        // When the proxy file is read, its format describes the joined stream; if it cannot be
        // had, the source's format stays.
        if (useProxy) {
            media::Ref<media::Object> proxyFormat;
            if (SUCCEEDED(file.m_pProxyMediaFile->GetVideoFormat(-1, proxyFormat)) && proxyFormat)
                videoFormat = proxyFormat;
        }
        if (bag)
            AddStreamInfoToProperties(bag.Get(), nullptr, videoFormat.Get(), media::kChildElement);
    }
    file.SetAudioTrack(m_AudioTrack);
    // Track -1 means no audio. The audio format comes from the source file even while the picture
    // is read from the proxy.
    if (m_AudioTrack != -1 && bag && file.m_pMediaFile) {
        media::Ref<media::Object> audioFormat;
        if (SUCCEEDED(file.m_pMediaFile->GetAudioFormat(-1, audioFormat)) && audioFormat)
            AddStreamInfoToProperties(bag.Get(), nullptr, audioFormat.Get(), media::kChildElement);
    }

    CDstFileDesc* dst = file.m_pDstFileDesc.get();
    if (dst) {
        dst->AddSource(&file);
        if (bag) {
            media::Ref<media::Object> joined;
            // The old joined stream is replaced only once a new one exists.
            if (SUCCEEDED(bag->CreateObject(media::kCreateJoinedStream, joined)) && joined)
                dst->ReplaceJoiner(joined);
            // Kept for ApplyOutputSettings below; if no bag could be made this time, the one from
            // the last build is used.
            m_JoinerBag = bag;
        }
        IObjectsContainer* container = GetContainer();
        // An object under the cursor counts as shown if it has no container or if the container's
        // mode is not 0.
        const bool shownNow = IsShownAtCursor() && (!container || container->GetContainerMode());
        dst->ApplyOutputSettings(shownNow ? 1 : 0, useProxy, false, true, true, m_JoinerBag.Get(),
                                 -1);
    }
    // Zeroed first, so that without a joined stream no old lengths remain. The audio source and
    // waveforms are renewed after this, once the new lengths are known.
    m_SourceDuration = m_AudioDuration = 0;
    if (media::IMediaSource* joined = JoinedStream()) {
        joined->GetVideoDuration(-1, &m_SourceDuration);
        joined->GetAudioDuration(-1, &m_AudioDuration);
    }
    ReplaceAudioSource();
    InvalidateWaveforms(2);
    return 0;
}

// Rebuilds the stream and also drops what was derived from its frames, since format and converter
// may no longer fit the new pictures. The redraw is requested before the release requests go out.
void CVideoObject::ResetAndRecreateJoiner() {
    WaitPendingRead();
    // Set here too because the next line can leave before ReCreateFileJoiner, which also resets
    // it.
    m_ResolvedDecoderType = kDecoderTypeAutomatic;
    if (!m_FileDesc)
        return;
    ReCreateFileJoiner();
    InvalidateFromHere();
    m_FrameFormat = {};
    m_FrameConverter = {};
    if (media::IMediaSource* joined = JoinedStream())
        joined->ReleaseResources(-2, 0x10001);
    // The joined stream and the descriptor hold resources of their own, so both get the same
    // request.
    m_FileDesc->SendReleaseRequest(-2, 0x10001);
}

// ---- the source item and the embedded LUT
// --------------------------------------------------------

namespace {
// "Video format is not recognized. File '%s' can not be opened."
constexpr int kUnknownVideoFormatText = 24001;
} // namespace

// Returns 1 if the object got another source and 0 if nothing changed, including a cancelled
// dialog. An id below 1 or the browse command asks for a new source: a fresh animation for an
// animation object, a file dialog for a video.
int CVideoObject::ChangeSourceResource(int itemId, int chosenId) {
    const int current = m_VideoResource ? m_VideoResource->GetObjectID() : -1;
    // Choosing the present source again does nothing, but browsing must go on whatever id comes
    // with it.
    if (chosenId == current && itemId != kVideoBrowseCommand)
        return 0;
    // The project's library, or a plain resource library standing for one.
    const std::shared_ptr<IResourceLibrary> reachable = GetResourceLibrary();
    CResourceLibrary* store = reachable ? reachable->GetResourceStore() : nullptr;
    if (!store)
        return 0;
    // A shared reference keeps the library alive through the file dialog and the message box.
    const std::shared_ptr<CResourceLibrary> library = store->shared_from_this();
    // Puts the row back to the present source after a cancelled or failed choice; it would
    // otherwise go on showing the browse entry.
    const auto showCurrent = [&] {
        if (auto* row = dynamic_cast<IGridEnumItem*>(m_Rows.video.Get()))
            row->SetEnum(current);
    };
    bool changed = false;
    if (chosenId < 1 || itemId == kVideoBrowseCommand) {
        if (IsClassId(kClassAnimation)) {
            // A new animation of its own.
            ResourceObjectRef fresh = CreateResourceObject(IResource::kAnimation, library);
            auto* animation = dynamic_cast<CResourceAnimation*>(fresh.Get());
            if (!animation)
                return 0;
            animation->InitNewAnimation(FrameRate());
            // The library's answer is used from here on, not the object passed in, because the two
            // need not be the same.
            ResourceObjectRef added = library->AddResource(fresh, true);
            if (!added || !SetResource(0, ResourceRef(added.Get())))
                return 0;
            // Opens into a new descriptor and attaches it. This has to come before the length is
            // worked out from m_SourceDuration.
            ReOpenSourceFile(1);
            const int frames =
                qc::objects::FramesOfSourceTime(m_SourceDuration, GetPlaybackSpeed(), FrameRate());
            // A source without a length gives no frames, and the object then keeps its present
            // duration.
            if (frames > 0)
                SetDurationKeepingMixes(frames, true);
            InvalidateWaveforms(0);
            changed = true;
        } else {
            // With no chooser installed the path stays empty, just as if the user had cancelled.
            const auto chooser = qc::library::GetResourceFileChooser();
            const std::optional<std::string> path =
                chooser ? chooser->ChooseFile(std::string(),
                                              qc::library::GetResourceFilter(kResourceVideo),
                                              qc::library::kFindFileFlags)
                        : std::nullopt;
            if (!path) {
                showCurrent();
                return 0;
            }
            ResourceObjectRef added = library->GetOrAddVideo(*path);
            // The library may know the path as another kind of resource, so the type is checked as
            // well. A refused file leaves the object's source unchanged.
            if (!added || !added->IsType(kResourceVideo)) {
                INT_PTR answer = 0;
                msg::ShowMessageFormat(answer, msg::CMessage(kUnknownVideoFormatText, 0x201, 0),
                                       nullptr, path->c_str());
                showCurrent();
                return 0;
            }
            // Applied through the row, so the change can reach the whole edited group and not just
            // this object.
            changed = ApplyGroupSourceResource(m_Rows.video.Get(), ResourceRef(added.Get()));
        }
    } else if (ResourceObjectRef found = library->FindResourceByID(chosenId, -1)) {
        changed = ApplyGroupSourceResource(m_Rows.video.Get(), ResourceRef(found.Get()));
    }
    if (!changed)
        return 0;
    qc::objects::RefreshSceneTimeline(this);
    return 1;
}

// Returns 1 when the file was written, 0 when there is no table or no path was chosen, and -1 for
// a refused table or a failed write. The path comes from the callback, which gets a suggested
// name.
int CVideoObject::ExportEmbeddedLUT(
    const std::function<std::string(const std::string&)>& choosePath) {
    if (!m_FileDesc)
        return 0;
    auto control = media::Query<media::IDecoderControl>(m_FileDesc->GetDecoder());
    if (!control)
        return 0;
    media::Ref<media::Object> viewObject;
    if (FAILED(control->Command(
            WithUpperWord(media::kDecoderCameraMetadata, media::kDecoderLutViewFlag), 0,
            &viewObject)))
        return 0;
    auto view = media::Query<media::IPropertyBag>(viewObject);
    std::int32_t size = 0;
    // A missing or non-positive size means that the file has no embedded table, which is not an
    // error.
    if (!view || FAILED(view->ReadInt("LutSize", 0, size)) || size <= 0)
        return 0;
    media::Bytes data;
    view->ReadBytes("LutData", 0, data);
    const std::string name = view->GetString("LutName", 0, "");
    std::string title = view->GetString("LutTitle", 0, "");
    // The size and the name come from the media file: the size is bounded and must match the
    // data, and only a plain file name is offered.
    if (size > kMaxExportedLutSize) {
        QC_LOG_ERROR("Embedded LUT size %d refused", size);
        return -1;
    }
    // Size cubed entries of 12 bytes: an edge of 33 needs 35937 * 12 = 431244 bytes. The limit of
    // 256 checked above keeps this at 201326592, so the product cannot overflow.
    const std::size_t bytes =
        std::size_t(size) * std::size_t(size) * std::size_t(size) * kLutEntryBytes;
    // Longer data is accepted, but only the computed part is copied.
    if (data.size() < bytes) {
        QC_LOG_ERROR("Embedded LUT data holds %zu bytes of %zu", data.size(), bytes);
        return -1;
    }
    // Folders are cut off, so "a/b.cube" becomes "b.cube". Empty and dot names are replaced, as
    // they name no file.
    std::string suggested = std::filesystem::path(name).filename().string();
    if (suggested.empty() || suggested == "." || suggested == "..")
        suggested = "LUT";
    std::string lower = suggested;
    // The character goes through unsigned char because tolower is undefined for negative values,
    // which bytes above 127 would give where char is signed.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // Searched in the lowercase copy, so "Look.CUBE" gets no second extension while the suggestion
    // keeps its own spelling.
    if (lower.find(".cube") == std::string::npos)
        suggested += ".cube";
    const std::string path = choosePath ? choosePath(suggested) : std::string();
    if (path.empty())
        return 0;
    std::vector<float> table(bytes / sizeof(float));
    // Copied into a float vector instead of cast in place, because the byte buffer need not be
    // aligned for floats.
    std::memcpy(table.data(), data.data(), bytes);
    title.erase(0, title.find_first_not_of(" \t\r\n"));
    // For a blank title the line above has already emptied the string; here npos + 1 wraps to 0,
    // and erasing from 0 is valid on an empty string.
    title.erase(title.find_last_not_of(" \t\r\n") + 1);
    if (!qc::WriteCubeFile(path, size, table, title, "%.10f %.10f %.10f")) {
        QC_LOG_ERROR("Failed to export LUT.");
        return -1;
    }
    return 1;
}
