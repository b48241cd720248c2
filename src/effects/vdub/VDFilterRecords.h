#pragma once
// The records a VirtualDub video-filter module and its host exchange (filter API version 12, laid
// out for 64-bit code), as this program defines them: the host's callback table, the module and
// filter records, the activation a filter runs in, the bitmap records of the two API generations,
// the preview interface and the script values. Filter modules for this program are Linux shared
// objects built against this header; they export
//   int VirtualdubFilterModuleInit2(VDXFilterModule*, const VDXFilterFunctions*, int* version,
//                                   int* compatibleVersion);
//   void VirtualdubFilterModuleDeinit(VDXFilterModule*, const VDXFilterFunctions*);
// Plain C layouts only: a module may be built by another compiler.

#include <cstddef>
#include <cstdint>

namespace vdPluginsLib {

inline constexpr int kFilterApiVersion = 12;

struct VDXFilterDefinition;
struct VDXFilterActivation;
struct VDXFilterFunctions;

// The module record (40 bytes): the host's own, handed to every filter definition.
struct VDXFilterModule {
    VDXFilterModule* next;
    VDXFilterModule* prev;
    void* moduleHandle;
    void* initProc;
    void* deinitProc;
};

using VDXFilterInitProc = int (*)(VDXFilterActivation*, const VDXFilterFunctions*);
using VDXFilterConfigProc = int (*)(VDXFilterActivation*, const VDXFilterFunctions*, void* parent);
using VDXFilterScriptStringProc = std::uint8_t (*)(VDXFilterActivation*, const VDXFilterFunctions*,
                                                   char* buffer, int32_t length);
using VDXModuleInitProc = int (*)(VDXFilterModule*, const VDXFilterFunctions*, int* version,
                                  int* compatibleVersion);
using VDXModuleDeinitProc = void (*)(VDXFilterModule*, const VDXFilterFunctions*);

// The host's callback table (72 bytes), in this order.
struct VDXFilterFunctions {
    VDXFilterDefinition* (*addFilter)(VDXFilterModule*, VDXFilterDefinition*, int32_t size);
    void (*removeFilter)(VDXFilterDefinition*);
    bool (*isFPUEnabled)();
    bool (*isMMXEnabled)();
    void (*initVTables)(void* record);
    void (*exceptOutOfMemory)();
    void (*except)(const char* format, ...);
    int32_t (*getCPUFlags)();
    int32_t (*getHostVersionInfo)(char* buffer, int32_t length);
};

// The processor flags of getCPUFlags.
enum : int32_t {
    kCpuFlagFpu = 0x02,
    kCpuFlagIntegerSse = 0x08,
    kCpuFlagSse = 0x10,
    kCpuFlagSse2 = 0x20,
    kCpuFlag3DNow = 0x40,
    kCpuFlag3DNowExt = 0x80,
};

// Script values: type 1 a 32-bit integer, 3 a text, 10 a double; 0 none.
enum : int32_t { kScriptVoid = 0, kScriptInt = 1, kScriptString = 3, kScriptDouble = 10 };
struct VDXScriptValue {
    int32_t type;
    union {
        int32_t i;
        char* s;
        double d;
        int64_t l;
    } value;
};
using VDXScriptFunction = void (*)(void* interpreter, VDXFilterActivation* activation,
                                   VDXScriptValue* values, int32_t count);
// One entry of a script object's function list; a list ends with an entry whose argument types
// are null. A null name means the name of the first entry.
struct VDXScriptFunctionDef {
    VDXScriptFunction function;
    const char* name;
    const char* argumentTypes; // the return type letter "0" first, then one letter per argument
};
struct VDXScriptObject {
    const char* className;
    VDXScriptFunctionDef* functions;
    void* reserved;
};

// The filter's record, as the module registers it.
struct VDXFilterDefinition {
    VDXFilterDefinition* next;
    VDXFilterDefinition* prev;
    VDXFilterModule* module;
    const char* name;
    const char* description;
    const char* maker;
    void* privateData;
    int32_t instanceDataSize;
    VDXFilterInitProc initProc;
    VDXFilterInitProc deinitProc;
    VDXFilterInitProc runProc;
    // The parameter procedure: bit 1 separate output, 2 needs the last frame, 4 alternative
    // formats, 8 aligned scan lines, 0x10 pure transform, lag in the high 16 bits; -1 not
    // supported.
    VDXFilterInitProc paramProc;
    VDXFilterConfigProc configProc;
    void* stringProc;
    VDXFilterInitProc startProc;
    VDXFilterInitProc endProc;
    VDXScriptObject* scriptObject;
    VDXFilterScriptStringProc scriptStringProc;
};

// Bitmap records of filters below API version 12 (64 bytes): the first field points at the host's
// operation table.
struct VDXBitmapOps;
struct VDXBitmapOld {
    const VDXBitmapOps* ops;
    void* data;
    void* palette;
    int32_t depth;
    int32_t width, height;
    int32_t pitch;
    int32_t modulo;
    int32_t size;
    int32_t offset;
    uint32_t flags;
    void* deviceContext;
};

// A bitmap header as the operation table reads and writes it (40 bytes).
struct VDXBitmapHeader {
    uint32_t size;
    int32_t width, height;
    uint16_t planes, bitCount;
    uint32_t compression, imageSize;
    int32_t xPixelsPerMetre, yPixelsPerMetre;
    uint32_t coloursUsed, coloursImportant;
};

// The operation table of the older bitmap records (17 entries).
struct VDXBitmapOps {
    void (*initFromHeader)(VDXBitmapOld*, void* pixels, const VDXBitmapHeader* header);
    void (*init)(VDXBitmapOld*, void* pixels, int32_t width, int32_t height, int32_t depth);
    uint32_t (*makeHeader)(const VDXBitmapOld*, VDXBitmapHeader* header);
    void (*alignTo4)(VDXBitmapOld*);
    void (*alignTo8)(VDXBitmapOld*);
    void (*blit[3])(VDXBitmapOld*);
    bool (*unsupported[8])(VDXBitmapOld*);
    void (*last)(VDXBitmapOld*);
};

// The pixmap of a version-12 bitmap (72 bytes); format 8 is 32-bit XRGB (bytes B, G, R, X).
inline constexpr int32_t kPixmapXrgb32 = 8;
struct VDXPixmap {
    void* data;
    const uint32_t* palette;
    int32_t width, height;
    std::ptrdiff_t pitch;
    int32_t format;
    void* data2;
    std::ptrdiff_t pitch2;
    void* data3;
    std::ptrdiff_t pitch3;
};

// The bitmap record of API version 12 and later (160 bytes).
struct VDXBitmap {
    const void* ops; // null
    void* data;
    void* palette;
    int32_t depth;
    int32_t width, height;
    std::ptrdiff_t pitch;
    std::ptrdiff_t modulo;
    std::ptrdiff_t size;
    int32_t offset;
    uint32_t flags;
    void* deviceContext;
    uint32_t frameRateNumerator, frameRateDenominator;
    int64_t frameCount;
    VDXPixmap* pixmapLayout;
    VDXPixmap* pixmap;
    uint32_t aspectNumerator, aspectDenominator;
    int64_t frameNumber;
    int64_t frameTimeStart, frameTimeEnd;
    int64_t cookie;
    int64_t reserved;
};

// The frame state the host keeps for the running filter (32 bytes).
struct VDXFilterStateInfo {
    int32_t currentFrame;
    int32_t microsecondsPerFrame;
    int32_t currentSourceFrame;
    int32_t microsecondsPerSourceFrame;
    int32_t sourceFrameMs;
    int32_t outputFrameMs;
    uint32_t flags;
    int32_t outputFrame;
};

// The preview interface the host offers a filter (and its second form), as C++ interfaces with
// virtual functions in this slot order.
using VDXPreviewButtonCallback = void (*)(bool enabled, void* data);
using VDXPreviewSampleCallback = void (*)(VDXBitmapOld* bitmap, int32_t frame, int32_t count,
                                          void* data);
class IVDXFilterPreview {
public:
    virtual void SetButtonCallback(VDXPreviewButtonCallback callback, void* data) = 0;
    virtual void SetSampleCallback(VDXPreviewSampleCallback callback, void* data) = 0;
    virtual bool IsPreviewEnabled() = 0;
    virtual void Toggle(void* window) = 0;
    virtual void Display(void* window, bool show) = 0;
    virtual void RedoFrame() = 0;
    virtual void RedoSystem() = 0;
    virtual void UndoSystem() = 0;
    virtual void InitButton(void* window) = 0;
    virtual void Close() = 0;
    virtual bool SampleCurrentFrame() = 0;
    virtual int32_t SampleFrames() = 0;

protected:
    ~IVDXFilterPreview() = default;
};
class IVDXFilterPreview2 : public IVDXFilterPreview {
public:
    virtual bool IsPreviewDisplayed() = 0;

protected:
    ~IVDXFilterPreview2() = default;
};

// What a filter runs in: one per listed filter.
struct VDXFilterActivation {
    VDXFilterDefinition* filter;
    void* filterData;
    void* destination; // VDXBitmap* from version 12, else VDXBitmapOld*
    void* source;
    void* reserved;
    void* last;
    int32_t x1, y1, x2, y2;
    VDXFilterStateInfo* stateInfo;
    IVDXFilterPreview* preview;
    IVDXFilterPreview2* preview2;
    uint32_t sourceFrameCount;
    VDXBitmap* const* sourceFrames;
    VDXBitmap* const* outputFrames;
    void* acceleration;
    uint32_t sourceStreamCount;
    void* sourceStreams;
};

static_assert(sizeof(VDXFilterModule) == 40);
static_assert(sizeof(VDXFilterFunctions) == 72);
static_assert(sizeof(VDXFilterStateInfo) == 32);
static_assert(sizeof(VDXBitmapOld) == 64);
static_assert(sizeof(VDXPixmap) == 72);
static_assert(sizeof(VDXBitmap) == 160);
static_assert(sizeof(VDXBitmapHeader) == 40);
static_assert(sizeof(VDXBitmapOps) == 17 * sizeof(void*));

} // namespace vdPluginsLib
