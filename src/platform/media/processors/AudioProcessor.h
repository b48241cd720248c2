#pragma once
// Audio processors: a processor is an audio stream that wraps an upstream stream and changes its
// samples inside the time zones of a range list (milliseconds of the upstream stream's time line;
// a zone's own property document carries settings that hold inside that zone only). Its settings
// come as named entries of a property bag. Processors are made by class id (media::CreateClass).

#include <cstdint>

#include "platform/media/core/Object.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/media/core/RangeList.h"

namespace media {

inline constexpr GUID IID_IAudioProcessor{
    0x668A27FE, 0xF2DE, 0x4280, {0x88, 0x0F, 0x33, 0x7F, 0xD9, 0x15, 0xD1, 0x44}};

class IAudioProcessor : public virtual Object {
public:
    static constexpr GUID IID = IID_IAudioProcessor;
    virtual Result SetProperties(IPropertyBag* properties) = 0;
    virtual Result SetZones(IRangeList* zones) = 0;
    // The upstream stream (held by the processor).
    virtual Result SetSource(Object* source) = 0;
    virtual Result Initialize(std::int32_t flags) = 0;
};

// Processor classes.
inline constexpr CLSID CLSID_VolumeProcessor{
    0xA6A9DE8C, 0xF121, 0x4462, {0x86, 0xD3, 0x9C, 0x49, 0xFE, 0x6E, 0x2C, 0xE5}};
inline constexpr CLSID CLSID_SilenceProcessor{
    0x5DC4C167, 0x7ECD, 0x400A, {0xBC, 0x70, 0xFF, 0x86, 0x9D, 0x28, 0x16, 0x5B}};
inline constexpr CLSID CLSID_InvertProcessor{
    0xD848D8D5, 0xCCCB, 0x43D9, {0x89, 0x8B, 0xB8, 0xFA, 0x78, 0x0B, 0x4F, 0x42}};
inline constexpr CLSID CLSID_RemapProcessor{
    0xF2580D5A, 0x8AB5, 0x46C1, {0x9A, 0x73, 0x37, 0xE0, 0xFE, 0x27, 0x22, 0x4D}};
inline constexpr CLSID CLSID_ReverseProcessor{
    0x3D47DA25, 0xCD96, 0x4C22, {0xA2, 0xE3, 0xC3, 0x57, 0x06, 0x47, 0x0C, 0xE2}};
inline constexpr CLSID CLSID_TimePitchProcessor{
    0xFD8A9BDB, 0x93C9, 0x49EC, {0xA3, 0xBF, 0xF2, 0x76, 0xF8, 0xDD, 0x09, 0x0A}};

// The processors of the modulation, echo, gate, median, equalizer and filter effects.
inline constexpr CLSID CLSID_ModulationProcessor{// chorus ("EffectType" 4), flanger (3)
                                                 0x57B0DB77,
                                                 0x6245,
                                                 0x46D5,
                                                 {0xBF, 0x3F, 0xC3, 0xD1, 0x94, 0x9D, 0x6B, 0xAD}};
inline constexpr CLSID CLSID_DelayPhaserProcessor{// delay ("EffectType" 1), phaser (2)
                                                  0xAACCA97F,
                                                  0x1279,
                                                  0x4BA6,
                                                  {0x95, 0x28, 0x16, 0x15, 0xE7, 0xA1, 0x92, 0xAB}};
inline constexpr CLSID CLSID_ReverbProcessor{
    0x2717F035, 0x6186, 0x473F, {0x81, 0xDE, 0xDC, 0x45, 0x02, 0x5C, 0x44, 0x38}};
inline constexpr CLSID CLSID_VibratoProcessor{
    0x8687FB4B, 0xD97A, 0x417C, {0xAB, 0xD7, 0x49, 0x15, 0xB9, 0xD2, 0x3C, 0x07}};
inline constexpr CLSID CLSID_EchoProcessor{
    0xE9965194, 0x7625, 0x40A5, {0xA4, 0x26, 0x05, 0xD3, 0xE1, 0xBD, 0x32, 0x18}};
inline constexpr CLSID CLSID_EqualizerProcessor{// equalizer ("FilterType" 1), gate (2)
                                                0x4B502C05,
                                                0x0838,
                                                0x424E,
                                                {0x8E, 0x91, 0xE1, 0x44, 0x62, 0x32, 0xD3, 0xA8}};
inline constexpr CLSID CLSID_MedianProcessor{
    0xF0E99970, 0x6CB3, 0x4401, {0xAB, 0xB6, 0xBA, 0xC9, 0x40, 0x41, 0xFF, 0x06}};
inline constexpr CLSID CLSID_FilterProcessor{// "FilterType" 1-7
                                             0x7316140E,
                                             0x5EFA,
                                             0x402C,
                                             {0x87, 0x89, 0x4C, 0xE2, 0x41, 0x11, 0x37, 0xE0}};
inline constexpr CLSID CLSID_WahWahProcessor{
    0xF510B8D6, 0xA45B, 0x4721, {0x86, 0xF3, 0xB0, 0xF4, 0x2A, 0x24, 0x81, 0x1A}};

} // namespace media
