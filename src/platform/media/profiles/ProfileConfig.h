#pragma once
// The profile configuration: the application's one object (made at start-up) that gives the
// default stream format of a codec for a new output profile, the encoder presets of a format's
// codec, and the codec settings dialogs (which belong to no codec here: the dialog is never shown
// and answers "not accepted").
//
// Default formats (GetDefaultStreamFormat with 1, the output format type, the codec id, 1 for video
// or 2 for audio, and 0) are new video or audio formats of that codec with the figures the
// program's default profile names state: MPEG-4, H.264, VP9 and the other video codecs 600 kbps,
// 320x240 at 24 fps; MPEG-1 1150 kbps, 352x288 at 25 fps; MPEG-2 6200 kbps, 720x480 at 29.970 fps;
// H.263 200 kbps, 176x144 at 15 fps; MP3, AAC, Vorbis and most audio codecs 128 kbps, 44100 Hz
// stereo; MP2 224 kbps; AMR NB 12.2 kbps, 8000 Hz mono; RealAudio 8 kbps, 8000 Hz mono. Video
// formats are in average-bitrate mode. Presets: the libx264 preset names for H.264 (28) and the
// libx265 ones for HEVC (179), none for other codecs; a format's preset is kept in its properties
// (kPresetProperty), and one without a preset stands at "medium".

#include <cstdint>
#include <string>

#include "platform/media/core/PropertyBag.h"

namespace media {

// profile-config object
inline constexpr GUID CLSID_ProfileConfig{
    0xCAFF7B6F, 0xE64A, 0x4F94, {0xBA, 0x39, 0x3A, 0xC0, 0x27, 0x83, 0x4D, 0x8E}};
inline constexpr GUID IID_IProfileConfig{
    0x3413EEC7, 0x3124, 0x451D, {0x8A, 0x4D, 0x46, 0x25, 0xD2, 0xA6, 0xA6, 0x93}};

// Stream kinds of GetDefaultStreamFormat.
constexpr std::int32_t kDefaultVideoStream = 1;
constexpr std::int32_t kDefaultAudioStream = 2;

class IProfileConfig : public virtual Object {
public:
    static constexpr GUID IID = IID_IProfileConfig;

    // Takes the application's core property document (may be null).
    virtual Result SetDocument(IPropertyBag* document) = 0;
    // A new format (IVideoFormat or IAudioFormat); E_INVALIDARG for arguments other than those
    // above, E_POINTER without an out handle.
    virtual Result GetDefaultStreamFormat(std::int32_t what, std::int32_t outputFormatType,
                                          std::int32_t codecId, std::int32_t streamKind,
                                          std::int32_t flags, Ref<Object>& format) = 0;
    // The codec settings dialog of a video or audio format: *accepted = 1 when the user accepted a
    // change. No codec has one here: S_FALSE and 0.
    virtual Result ShowSettingsDialog(Object* format, std::int32_t reserved, void* parent,
                                      std::int32_t* accepted) = 0;
    virtual Result GetPresetCount(Object* format, std::int32_t* count) = 0;
    // E_INVALIDARG for an index outside 0 to count - 1.
    virtual Result GetPresetName(Object* format, std::int32_t index, std::string& name) = 0;
    // The index of the format's preset; -1 for a preset name the codec does not have.
    virtual Result GetCurrentPreset(Object* format, std::int32_t* index) = 0;
    // Index -1 removes the preset (the encoder's default).
    virtual Result SetPreset(Object* format, std::int32_t index) = 0;
};

Ref<Object> CreateProfileConfig();

} // namespace media
