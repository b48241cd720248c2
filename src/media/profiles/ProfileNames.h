#pragma once
// Names and descriptions of output profiles made from what the profile writes, so that a name
// never promises a size, rate or codec the profile does not hold.
//
//   name         "H.264 - original size - high quality - AAC 192 kbps"
//                "H.264 - 1280x720 - 5000 kbps - AAC 160 kbps"
//                "MPEG-2 - 720x576, 25 fps - 6000 kbps - MP2 224 kbps"
//   description  "Original size and rate, constant quality (CRF 18); AAC 192 kbps, 48000 Hz,
//                Stereo"
//                "1280x720, original rate, 5000 kbps; AAC 160 kbps, 48000 Hz, Stereo"
//
// A frame size of 0x0 is "original size", a frame rate of 0 "original rate" (the source's or the
// project's stand when the profile is run). The quality part is the label given, else the video bit
// rate, else "constant quality" when the stream entry asks its encoder for a constant rate factor.

#include <string>

#include "platform/media/core/Formats.h"
#include "platform/media/core/PropertyBag.h"

namespace qc::profiles {

struct ProfileTexts {
    std::string name;
    std::string description;
};

// The constant rate factor of the encoders that have one (H.264 and HEVC: 0 to 51; VP8, VP9 and
// AV1: 0 to 63) and the quality percentage of the profile editors' "Constant rate factor" mode:
// 100 % is factor 0, 0 % the largest. 0 for a codec without one.
std::int32_t ConstantRateFactorRange(std::int32_t videoCodecId);
std::int32_t RateFactorFromQuality(std::int32_t videoCodecId, double quality);
double QualityFromRateFactor(std::int32_t videoCodecId, std::int32_t factor);

// The short name of a video codec as profiles show it ("H.264", "HEVC", "ProRes 422 HQ"); the
// encoder options of the stream entry tell the ProRes and DNxHR flavours apart.
std::string VideoCodecLabel(const media::VideoFormatInfo& info, const std::string& encoderOptions);
std::string AudioCodecLabel(std::int32_t codecId);

// "1280x720" or "original size".
std::string FrameSizeText(const media::VideoFormatInfo& info);
// "25 fps", "29.97 fps" or "original rate".
std::string FrameRateText(double framesPerSecond);

// The texts of a profile document from its first video and audio stream entries. quality, when
// not empty, takes the place of the bit rate in the name ("high quality").
ProfileTexts DescribeProfile(media::IPropertyBag& profile, const std::string& quality = {});

// Which of a profile's texts are the ones DescribeProfile makes from what it writes (a name with
// the quality label it carries, "high quality"), looked at before an edit; the others are the
// user's own and stay as typed.
struct MadeTexts {
    bool name = false;
    bool description = false;
    std::string quality;     // the label the made name carries (empty: none)
    std::string rateControl; // what the label stood for: the video's rate control
};
MadeTexts FindMadeTexts(media::IPropertyBag& profile, const std::string& name,
                        const std::string& description);
// The texts after an edit: the made ones are made again from what the profile writes now (the
// quality label kept while the video's rate control is as it was), the user's are given back.
ProfileTexts TextsAfterEdit(const MadeTexts& made, media::IPropertyBag& profile,
                            const std::string& name, const std::string& description);

} // namespace qc::profiles
