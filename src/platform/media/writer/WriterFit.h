#pragma once
// What the writer can write with this FFmpeg build: an output's video and audio settings checked
// against the encoders (whether there is one, the sample rates, channel counts and frame rates it
// takes) and the container's muxer (whether it stores the codec, and whether it accepts the
// stream settings, found by writing a header into memory: MXF takes PCM at 48 kHz only and the
// frame rates of its content packages). A setting the writer does not take moves to the nearest
// one it does; what no setting can mend (a missing encoder, a codec the container does not store)
// makes the output not writable, with the reason in words.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/core/Formats.h"
#include "platform/media/core/Object.h"
#include "platform/media/core/Tables.h"

namespace media {

class IPropertyBag;

struct WriterFit {
    bool writable = true;
    // Why the output cannot be written (empty when it can).
    std::string reason;
    // What was moved, one sentence each ("MXF stores PCM sound at 48000 Hz, not 44100 Hz.").
    std::vector<std::string> changes;
};

// The value of one "key=value" item of an encoder option list ("crf=18;profile=high"), empty when
// the list has none.
std::string EncoderOptionValue(const std::string& options, const std::string& key);

// Whether this build has an encoder for the codec (a program codec id, Tables.h).
bool HasEncoderFor(std::int32_t codecId, MediaKind kind);
// The codec's name for messages: the encoder's long name, else the codec's, else its number.
std::string CodecDisplayName(std::int32_t codecId, MediaKind kind);
// Whether the container (a container code) can be written and stores the codec with this build's
// encoder for it (true as well when the muxer does not say).
bool ContainerTakes(std::int32_t container, std::int32_t codecId, MediaKind kind);

// Why the video encoder cannot take a picture of the format's size, in words that say what it
// needs and what the picture is ("DNxHR needs a picture of at least 256x120; this picture is
// 160x120."); empty when it can or the size is not known yet (0: as the source). The options are
// the stream entry's encoder options ("profile=dnxhr_hq"), which tell DNxHR from DNxHD.
std::string PictureSizeRefusal(const VideoFormatInfo& video, const std::string& encoderOptions);

// Checks the formats for the container (a container code of Tables.h; 0: none known yet, only
// the encoders are checked) and moves what needs moving, in place. A null format is no stream.
WriterFit FitToWriter(std::int32_t container, VideoFormatInfo* video, AudioFormatInfo* audio,
                      const std::string& videoEncoderOptions = {});

// The same for the first video and audio entries of a profile document ("VideoStreamInfo" and
// "AudioStreamInfo" with their "AVFormat" objects, changed in place); the container is the
// document's "ContainerType" when the given one is 0. A rate or size of 0 ("as the source") is
// left for the conversion to settle.
WriterFit FitProfileToWriter(IPropertyBag& profile, std::int32_t container = 0);

} // namespace media
