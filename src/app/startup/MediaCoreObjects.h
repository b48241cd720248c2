#pragma once
// The media libraries' object that the start-up creates by class id to prove it is registered: the
// IO core (minimal here). The start-up's profile configuration (platform/media/profiles) is a class
// of the media layer.

#include "platform/media/core/Object.h"

namespace media {

// IO core {324AF2E8-D9A2-4AEA-8FC9-A9310944F795}, interface {C1FEF829-294D-483B-B3A3-0909F36F869E}.
inline constexpr GUID CLSID_IOCore{
    0x324AF2E8, 0xD9A2, 0x4AEA, {0x8F, 0xC9, 0xA9, 0x31, 0x09, 0x44, 0xF7, 0x95}};
inline constexpr GUID IID_IIOCore{
    0xC1FEF829, 0x294D, 0x483B, {0xB3, 0xA3, 0x09, 0x09, 0xF3, 0x6F, 0x86, 0x9E}};

class IIOCore : public virtual Object {
public:
    static constexpr GUID IID = IID_IIOCore;
};

// Registers the IO core (again, after a test removed it).
void RegisterMediaCoreObjects();

} // namespace media
