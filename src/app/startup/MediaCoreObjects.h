#pragma once
// The media libraries' objects that the start-up creates by class id: the IO core and the
// configuration object (which takes the core property document). Both are minimal here; the start
// only proves they are registered.

#include "platform/media/core/Object.h"

namespace media {
class IPropertyBag;

// IO core {324AF2E8-D9A2-4AEA-8FC9-A9310944F795}, interface {C1FEF829-294D-483B-B3A3-0909F36F869E}.
inline constexpr GUID CLSID_IOCore{
    0x324AF2E8, 0xD9A2, 0x4AEA, {0x8F, 0xC9, 0xA9, 0x31, 0x09, 0x44, 0xF7, 0x95}};
inline constexpr GUID IID_IIOCore{
    0xC1FEF829, 0x294D, 0x483B, {0xB3, 0xA3, 0x09, 0x09, 0xF3, 0x6F, 0x86, 0x9E}};
// Configuration object {CAFF7B6F-E64A-4F94-BA39-3AC027834D8E}, interface
// {3413EEC7-3124-451D-8A4D-4625D2A6A693}.
inline constexpr GUID CLSID_MediaConfiguration{
    0xCAFF7B6F, 0xE64A, 0x4F94, {0xBA, 0x39, 0x3A, 0xC0, 0x27, 0x83, 0x4D, 0x8E}};
inline constexpr GUID IID_IMediaConfiguration{
    0x3413EEC7, 0x3124, 0x451D, {0x8A, 0x4D, 0x46, 0x25, 0xD2, 0xA6, 0xA6, 0x93}};

class IIOCore : public virtual Object {
public:
    static constexpr GUID IID = IID_IIOCore;
};

class IMediaConfiguration : public virtual Object {
public:
    static constexpr GUID IID = IID_IMediaConfiguration;
    // Takes the core property document (may be null).
    virtual Result SetDocument(IPropertyBag* document) = 0;
};

// Registers both classes (again, after a test removed them).
void RegisterMediaCoreObjects();

} // namespace media
