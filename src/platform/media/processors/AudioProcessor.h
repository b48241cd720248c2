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

} // namespace media
