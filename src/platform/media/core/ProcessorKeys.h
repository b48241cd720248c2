/*
 * Holds nothing but string constants: the names under which settings are put into and looked up in
 * property documents. There is no logic here and no order of calls; a writer of a setting and its
 * reader meet only because both use the same constant. The property bag compares names byte by
 * byte, so letter case and spelling are part of each key. Each identifier is spelled exactly like
 * its string, which lets a search for a name seen in a document lead straight to the code that
 * uses it.
 */
#pragma once
// The names of the settings the media layer's processors, writers and sources take from their
// property documents beside the media layer's own vocabulary (MediaKeys.h): the audio processors'
// parameters, the preset zones, the encoder tuning, chapters and the animation source's drawing.
// Spelled here alone; the names are passed exactly as written.

#include "platform/media/core/MediaKeys.h"

namespace media::keys {

// Being inline, each array is one object shared by the translation units that include it. A char
// array converts to the std::string_view the bag's methods take, so no std::string is built for a
// lookup.
inline constexpr const char Antialiasing[] = "Antialiasing";
inline constexpr const char AudioOffset[] = "AudioOffset";
inline constexpr const char ChannelsMask[] = "ChannelsMask";
inline constexpr const char Chapter[] = "Chapter";
inline constexpr const char ChapterDesc[] = "ChapterDesc";
inline constexpr const char ChapterEndTime[] = "ChapterEndTime";
inline constexpr const char ChapterName[] = "ChapterName";
// Differs from ChapterDesc by one letter and is a separate key. Using one for the other compiles
// and merely finds no entry, so a reader falls back to its default without an error.
inline constexpr const char ChaptersDesc[] = "ChaptersDesc";
inline constexpr const char ChapterTime[] = "ChapterTime";
inline constexpr const char ClippingData[] = "ClippingData";
// Spelled with a capital B, while dbGain and dbGainArray have a small one. A lookup of "dBGain"
// would not find an entry stored as "dbGain".
inline constexpr const char dBEndLevel[] = "dBEndLevel";
inline constexpr const char dbGain[] = "dbGain";
inline constexpr const char dbGainArray[] = "dbGainArray";
inline constexpr const char dBStartLevel[] = "dBStartLevel";
inline constexpr const char dBVolumeLevel[] = "dBVolumeLevel";
inline constexpr const char Depth[] = "Depth";
// Starts with a small letter, as link and timecode do; "Detection" would be another key.
inline constexpr const char detection[] = "detection";
inline constexpr const char DrawPosX[] = "DrawPosX";
inline constexpr const char DrawPosY[] = "DrawPosY";
inline constexpr const char DrawSizeCX[] = "DrawSizeCX";
inline constexpr const char DrawSizeCY[] = "DrawSizeCY";
inline constexpr const char Duration[] = "Duration";
inline constexpr const char EffectDuration[] = "EffectDuration";
inline constexpr const char EffectStart[] = "EffectStart";
inline constexpr const char EffectType[] = "EffectType";
inline constexpr const char EncoderName[] = "EncoderName";
inline constexpr const char EncoderOptions[] = "EncoderOptions";
inline constexpr const char EndBin[] = "EndBin";
inline constexpr const char EqualizerType[] = "EqualizerType";
inline constexpr const char FFTBlockSize[] = "FFTBlockSize";
inline constexpr const char FillBackground[] = "FillBackground";
inline constexpr const char FilterType[] = "FilterType";
inline constexpr const char Frame[] = "Frame";
inline constexpr const char FramesCount[] = "FramesCount";
inline constexpr const char FrameType[] = "FrameType";
inline constexpr const char Frequency[] = "Frequency";
inline constexpr const char FrequencyArray[] = "FrequencyArray";
inline constexpr const char GopSize[] = "GopSize";
inline constexpr const char HandlerName[] = "HandlerName";
// The spelling is the key itself. Changing the string would leave the entry in documents already
// saved unread.
inline constexpr const char HasAlfaChannel[] = "HasAlfaChannel";
inline constexpr const char Hash[] = "Hash";
inline constexpr const char LFOFrequency[] = "LFOFrequency";
inline constexpr const char LFOStartPhase[] = "LFOStartPhase";
// POSIX has a function of the same name in unistd.h, so write this one qualified, as keys::link,
// where both are visible.
inline constexpr const char link[] = "link";
inline constexpr const char LSmoothTime[] = "LSmoothTime";
inline constexpr const char MapArray[] = "MapArray";
inline constexpr const char MaskSize[] = "MaskSize";
inline constexpr const char Mode[] = "Mode";
inline constexpr const char ModeFrame[] = "ModeFrame";
inline constexpr const char nChannels[] = "nChannels";
inline constexpr const char nSamplesPerSec[] = "nSamplesPerSec";
inline constexpr const char nTapDelay[] = "nTapDelay";
inline constexpr const char ObjectInStream[] = "ObjectInStream";
inline constexpr const char OverlapMode[] = "OverlapMode";
inline constexpr const char OverlapSize[] = "OverlapSize";
inline constexpr const char Path[] = "Path";
inline constexpr const char PitchShift[] = "PitchShift";
inline constexpr const char PixelFormat[] = "PixelFormat";
inline constexpr const char PresetProperties[] = "PresetProperties";
inline constexpr const char PresetsGroup[] = "PresetsGroup";
inline constexpr const char Rate[] = "Rate";
inline constexpr const char RateRate[] = "RateRate";
inline constexpr const char ReelName[] = "ReelName";
inline constexpr const char ReflectionsNumber[] = "ReflectionsNumber";
inline constexpr const char Resonance[] = "Resonance";
// As with HasAlfaChannel, the string has to stay letter for letter, here and in ReverbrationGain,
// for stored settings to be found.
inline constexpr const char ReverbrationFrequency[] = "ReverbrationFrequency";
inline constexpr const char ReverbrationGain[] = "ReverbrationGain";
inline constexpr const char RSmoothTime[] = "RSmoothTime";
inline constexpr const char SceneBackgroundColor[] = "SceneBackgroundColor";
inline constexpr const char SceneFillBackground[] = "SceneFillBackground";
inline constexpr const char SmoothEnabled[] = "SmoothEnabled";
inline constexpr const char StartBin[] = "StartBin";
inline constexpr const char Steepness[] = "Steepness";
inline constexpr const char StrengthZone[] = "StrengthZone";
inline constexpr const char Stretched[] = "Stretched";
inline constexpr const char TempoRate[] = "TempoRate";
inline constexpr const char timecode[] = "timecode";
inline constexpr const char Title[] = "Title";
inline constexpr const char UseStrengthPerCh[] = "UseStrengthPerCh";
inline constexpr const char UseZoneProperties[] = "UseZoneProperties";
inline constexpr const char Visible[] = "Visible";
inline constexpr const char VolumeScale[] = "VolumeScale";
inline constexpr const char WahFreqOffset[] = "WahFreqOffset";
inline constexpr const char WidthArray[] = "WidthArray";
inline constexpr const char WindowType[] = "WindowType";

} // namespace media::keys
