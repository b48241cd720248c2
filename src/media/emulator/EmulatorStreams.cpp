// The size of the pictures the emulator serves, its video format, and the profile through which it
// describes its streams and takes the consumer's audio format.

#include <cmath>

#include "media/emulator/FileEmulator.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/win/Log.h"

namespace qc {

namespace {

// GetPreviewLimit indexes this with quality - 1, so its range check of 1 to 6 has to change
// together with the number of entries here.
constexpr std::int32_t kPreviewHeights[] = {144, 240, 360, 480, 720, 1080};

// What the video format object is given besides the sizes and the rate.
constexpr std::uint32_t kFourCCBgra = 0x41524742; // "BGRA" in memory order
constexpr std::uint32_t kAttributeBottomUpBgra = 0x8000001C;

// get_Profile writes under these names and put_Profile reads under them, so a profile taken from
// the emulator can be changed and handed back.
const char* const kVideoStreams = "VideoStreamInfo";
const char* const kAudioStreams = "AudioStreamInfo";
const char* const kFormatKey = "AVFormat";

} // namespace

// Only ever shrinks, and looks at the height alone. At quality 3 a 1920x1080 picture gets the
// scale 360/1080 and becomes 640x360; a 320x240 one is returned as it is. When the limit applies,
// the scale passed in is replaced, not multiplied.
PreviewLimit GetPreviewLimit(std::int32_t quality, std::int32_t width, std::int32_t height,
                             double scale) {
    PreviewLimit limit{false, scale, width, height};
    if (quality < 1 || quality > 6)
        return limit;
    const std::int32_t L = kPreviewHeights[quality - 1];
    if (height > L) {
        limit.scale = double(L) / height;
        limit.width = std::int32_t(std::lround(width * limit.scale));
        limit.height = L;
        limit.applied = true;
    }
    return limit;
}

// The rate of uncompressed frames at 4 bytes a pixel. The product is formed in double because it
// outgrows 32 bits: 1920x1080 at 60 frames a second is 3981312000 bits.
std::int64_t EmulatorBitRate(std::int32_t width, std::int32_t height, double frameRate) {
    return std::llround(double(height) * width * frameRate * 4 * 8);
}

// The asked size is kept apart from the size in use, because InitFormat may lower the latter to
// the preview limit. Before a start the values are only stored; on a started emulator the format
// is rebuilt at once.
void CFileEmulator::SetFormat(std::int32_t width, std::int32_t height, std::int32_t x,
                              std::int32_t y, double zoom, std::uint32_t colour) {
    std::lock_guard lock(m_Mutex);
    m_FormatWidth = m_AskedFormatWidth = width;
    m_FormatHeight = m_AskedFormatHeight = height;
    m_OffsetX = x;
    m_OffsetY = y;
    m_Zoom = zoom;
    m_FillColour = colour;
    if (m_bStarted)
        InitFormat();
}

// The offset has no part in the format's sizes, so InitFormat is not run. Outside the canvas modes
// the next InitFormat sets it back to 0.
void CFileEmulator::SetOffsetX(std::int32_t x) {
    std::lock_guard lock(m_Mutex);
    m_OffsetX = x;
}

void CFileEmulator::SetOffsetY(std::int32_t y) {
    std::lock_guard lock(m_Mutex);
    m_OffsetY = y;
}

// Works out three things from the mode, the zoom and the preview limit: the size of the frame
// served, the size the project is drawn at, and the scale between project and drawing. Then it
// rebuilds the video format object. StartEmulator must fill the scene list first, as the first
// scene decides about the shared texture.
void CFileEmulator::InitFormat() {
    std::lock_guard lock(m_Mutex);
    const std::int32_t projectWidth = m_Project->GetFrameWidth();
    const std::int32_t projectHeight = m_Project->GetFrameHeight();
    m_DrawingScale = 1;
    m_SizeScale = 1;
    m_DrawnWidth = projectWidth;
    m_DrawnHeight = projectHeight;
    if (m_BackgroundDrawingMode == kDrawCanvas ||
        m_BackgroundDrawingMode == kDrawCanvasThroughWork) {
        // From the size the canvas asked for: a second start (a started open, then the player's
        // own) would otherwise limit the limited size again, find it small enough and draw the
        // scene at the full zoom into the smaller frame.
        m_FormatWidth = m_AskedFormatWidth;
        m_FormatHeight = m_AskedFormatHeight;
        const PreviewLimit limit =
            GetPreviewLimit(m_PreviewQuality, m_FormatWidth, m_FormatHeight, 1.0);
        if (limit.applied) {
            m_SizeScale = limit.scale;
            m_FormatWidth = limit.width;
            m_FormatHeight = limit.height;
        }
        // The zoom and the limit multiply. For a canvas of 1280x720 at zoom 0.5 and quality 3, the
        // frame becomes 640x360 and the scale 0.25, so a 1920x1080 project is drawn at 480x270
        // inside it.
        m_DrawingScale = m_Zoom * m_SizeScale;
        m_DrawnWidth = std::int32_t(std::lround(projectWidth * m_DrawingScale));
        m_DrawnHeight = std::int32_t(std::lround(projectHeight * m_DrawingScale));
    } else {
        // Here the frame is the project's picture itself, perhaps limited: 1920x1080 at quality 4
        // gives 853x480. The size, offsets and zoom passed to SetFormat are overwritten below,
        // since the picture fills the frame.
        const PreviewLimit limit =
            GetPreviewLimit(m_PreviewQuality, projectWidth, projectHeight, 1.0);
        if (limit.applied) {
            m_DrawnHeight = limit.height;
            m_SizeScale = limit.scale;
            m_DrawnWidth = limit.width;
        }
        m_DrawingScale = m_SizeScale;
        m_FormatWidth = m_DrawnWidth;
        m_FormatHeight = m_DrawnHeight;
        m_OffsetX = m_OffsetY = 0;
        m_Zoom = 1.0;
    }

    m_VideoFormat.Reset();
    // Cached frames were made for the previous sizes, so they go with the old format.
    m_CachedFrames.clear();
    HRESULT hr = media::create(media::CLSID_VideoFormat, m_VideoFormat);
    if (FAILED(hr)) {
        QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(hr));
    } else {
        media::VideoFormatInfo info;
        info.fccHandler = kFourCCBgra;
        // Uncompressed frames: the name the information page and the file list show.
        info.codecName = "rawvideo";
        info.pixelFormat = kAttributeBottomUpBgra;
        info.width = info.displayWidth = m_FormatWidth;
        info.height = info.displayHeight = m_FormatHeight;
        info.frameRate = FrameRate();
        info.bitrate = EmulatorBitRate(m_FormatWidth, m_FormatHeight, info.frameRate);
        m_VideoFormat->SetInfo(info);
    }

    IPlaybackScene* first = m_SingleScene      ? m_SingleScene.Get()
                            : m_Scenes.empty() ? nullptr
                                               : m_Scenes.front().Get();
    if (first && first->HasContainer() && first->GetProcessingMode() == kPlaybackOpenGL) {
        // InitFormat can run again on a started emulator, so an earlier binding is undone before
        // the new one is made.
        UnbindSharedTexture();
        BindSharedTexture();
    }
    m_bFormatChanged = true;
}

// Both lists get an entry even when the project has no sound; the audio entry then holds an empty
// format, so a reader must look at the object and not only at the count. The audio format is the
// project's own, not the one resampled to.
HRESULT CFileEmulator::get_Profile(media::Ref<media::Object>& out) {
    std::lock_guard lock(m_Mutex);
    out.Reset();
    media::Ref<media::IPropertyBag> profile;
    HRESULT hr = media::create(media::CLSID_PropertyDocument, profile);
    if (FAILED(hr)) {
        QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(hr));
        return hr;
    }
    auto addStream = [&](const char* list, media::Object* format) {
        media::Ref<media::IPropertyBag> entry;
        if (SUCCEEDED(profile->AddChild(list, -1, media::kChildElement, entry)))
            entry->Put(kFormatKey, 0, media::Value(media::Ref<media::Object>(format)));
    };
    addStream(kVideoStreams, m_VideoFormat.Get());
    addStream(kAudioStreams, m_InputAudioFormat.Get());
    out = media::Ref<media::Object>(profile.Get());
    return S_OK;
}

// Takes only the audio entries. Those without a readable audio format are skipped, and with
// several usable ones the last is in force. The first refused format ends the walk with its error,
// while formats accepted before it stay. A profile with no audio entry succeeds and changes
// nothing.
HRESULT CFileEmulator::put_Profile(media::Object* profile) {
    std::lock_guard lock(m_Mutex);
    auto bag = media::Query<media::IPropertyBag>(profile);
    if (!bag)
        return E_FAIL;
    const std::int32_t count = bag->GetCount(kAudioStreams);
    for (std::int32_t i = 0; i < count; ++i) {
        media::Ref<media::IPropertyBag> entry;
        if (FAILED(bag->GetChild(kAudioStreams, i, media::kChildElement, entry)))
            continue;
        media::Value value;
        if (FAILED(entry->Get(kFormatKey, 0, value)))
            continue;
        media::Ref<media::Object> format = value.AsObject();
        if (!media::Query<media::IAudioFormat>(format.Get()))
            continue;
        if (HRESULT hr = put_audioFormat(format.Get()); FAILED(hr))
            return hr;
    }
    return S_OK;
}

} // namespace qc
