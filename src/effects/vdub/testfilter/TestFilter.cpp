// A filter module for the host's tests, built against the program's record definitions. Variants
// (QC_VDTEST_VARIANT): 0 three filters ("QC Invert" in place, "QC Grow" with its own larger output
// and the previous frame, "QC Idle" without a run procedure); 1 no filter; 2 a first filter
// without a run procedure; 3 no deinit entry; 4 the filters of 0 for API version 11.
//
// "QC Invert" inverts the colours and writes its alpha ("Config(alpha, name)" sets it); "QC Grow"
// copies the source into the top left of an output grown by "Grow(x y)" pixels and fills the rest
// with 0x80402010.

#include <cstdio>
#include <cstring>

#include "effects/vdub/VDFilterRecords.h"
#include "effects/vdub/testfilter/TestFilterControl.h"

using namespace vdPluginsLib;

extern "C" {
// Exported with an unmangled name, so a test can look the object up in a loaded module and both
// set results and read counters.
__attribute__((visibility("default"))) QcVdTestControl qc_vdtest_control;
}

namespace {

QcVdTestControl& C() {
    return qc_vdtest_control;
}

// InitProc tells this record from GrowData by its size alone: 4 + 64 = 68 bytes against 8. A
// change that made the two equal in size would break that test.
struct InvertData {
    int32_t alpha;
    char name[64];
};
struct GrowData {
    int32_t growX, growY;
};

// Decided when the module is built, so one module works with one bitmap layout throughout. Variant
// 4 announces API version 11 and has to read the older records to match.
bool NewBitmaps() {
    return QC_VDTEST_VARIANT != 4;
}

// The pixels, size and pitch of a bitmap of either generation.
struct Plane {
    uint8_t* data;
    int32_t w, h;
    int64_t pitch;
};
// The cast goes by the built variant, not by anything in the record, so the caller must pass a
// bitmap of that same generation. The pitch counts bytes, not pixels.
Plane Of(void* bitmap) {
    if (NewBitmaps()) {
        auto* b = static_cast<VDXBitmap*>(bitmap);
        return {static_cast<uint8_t*>(b->data), b->width, b->height, b->pitch};
    }
    auto* b = static_cast<VDXBitmapOld*>(bitmap);
    return {static_cast<uint8_t*>(b->data), b->width, b->height, b->pitch};
}
// Leaves the data pointer alone: only the wanted geometry is set. Pixels are 32 bits wide, so a
// width of 100 gives a pitch of 400 bytes.
void SetSize(void* bitmap, int32_t w, int32_t h) {
    if (NewBitmaps()) {
        auto* b = static_cast<VDXBitmap*>(bitmap);
        b->width = w;
        b->height = h;
        b->pitch = w * 4;
    } else {
        auto* b = static_cast<VDXBitmapOld*>(bitmap);
        b->width = w;
        b->height = h;
        b->pitch = w * 4;
    }
}

// Keeps the full count but records at most eight values, the size of the control's arrays. Only
// the slot that fits a value's type is written, so the other arrays may still hold results of an
// earlier call; read them by valueTypes. Strings are cut to 127 characters.
void Observe(VDXScriptValue* values, int32_t count) {
    C().valueCount = count;
    for (int32_t i = 0; i < count && i < 8; ++i) {
        C().valueTypes[i] = values[i].type;
        if (values[i].type == kScriptInt)
            C().ints[i] = values[i].value.i;
        else if (values[i].type == kScriptDouble)
            C().doubles[i] = values[i].value.d;
        else if (values[i].type == kScriptString)
            std::snprintf(C().strings[i], sizeof C().strings[i], "%s", values[i].value.s);
    }
}

// Shared by "QC Invert" and "QC Grow". The size check keeps the opaque alpha out of a GrowData,
// where the same bytes are growX and would become 255.
int InitProc(VDXFilterActivation* fa, const VDXFilterFunctions*) {
    if (auto* d = static_cast<InvertData*>(fa->filterData);
        d && fa->filter->instanceDataSize == int32_t(sizeof(InvertData)))
        d->alpha = 0xFF;
    return C().initResult;
}
// The counters belong to the module, not to an instance, so starts and ends of both filters add up
// in the same fields.
int StartProc(VDXFilterActivation*, const VDXFilterFunctions*) {
    ++C().starts;
    return C().startResult;
}
int EndProc(VDXFilterActivation*, const VDXFilterFunctions*) {
    ++C().ends;
    return C().endResult;
}
int ConfigProc(VDXFilterActivation* fa, const VDXFilterFunctions*, void*) {
    ++C().configs;
    // The dialog's preview asks for its frame again.
    if (fa->preview)
        fa->preview->RedoFrame();
    return C().configResult;
}

// The -1 replaces the flags altogether; otherwise the test's value is the whole answer, since this
// filter works in place and adds no flags of its own.
int InvertParam(VDXFilterActivation*, const VDXFilterFunctions*) {
    return C().paramNotSupported ? -1 : C().paramResult;
}
// Reads and writes the source bitmap only, which is what makes the filter an in-place one. With
// alpha 0x80 the pixel 0x12345678 becomes 0x80CBA987: each colour byte is inverted and the old
// alpha byte is dropped.
int InvertRun(VDXFilterActivation* fa, const VDXFilterFunctions*) {
    ++C().runs;
    const Plane s = Of(fa->source);
    const auto* d = static_cast<InvertData*>(fa->filterData);
    C().lastSourceFrame = fa->stateInfo->currentSourceFrame;
    C().lastSourceMs = fa->stateInfo->sourceFrameMs;
    C().lastOutputFrame = fa->stateInfo->currentFrame;
    C().lastOutputMs = fa->stateInfo->outputFrameMs;
    // The frame number is taken from the newer record only; in variant 4 lastBitmapFrame keeps its
    // previous value.
    if (NewBitmaps())
        C().lastBitmapFrame = static_cast<VDXBitmap*>(fa->source)->frameNumber;
    for (int32_t y = 0; y < s.h; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(s.data + y * s.pitch);
        for (int32_t x = 0; x < s.w; ++x)
            row[x] = ((row[x] ^ 0x00FFFFFFu) & 0x00FFFFFFu) | (uint32_t(d->alpha & 0xFF) << 24);
    }
    return C().runResult;
}
// Each argument is checked for presence and type by itself, so an unsuitable one leaves its field
// as it was. Alpha is stored unmasked and cut to a byte in InvertRun: 256 is kept as 256 but
// written as 0.
void InvertConfig(void*, VDXFilterActivation* fa, VDXScriptValue* values, int32_t count) {
    Observe(values, count);
    auto* d = static_cast<InvertData*>(fa->filterData);
    if (count >= 1 && values[0].type == kScriptInt)
        d->alpha = values[0].value.i;
    if (count >= 2 && values[1].type == kScriptString)
        std::snprintf(d->name, sizeof d->name, "%s", values[1].value.s);
}
// Writes the settings as the call that InvertConfig understands, so that they can be restored from
// the text. Alpha 255 with an empty name gives Config(255, "").
uint8_t InvertScript(VDXFilterActivation* fa, const VDXFilterFunctions*, char* buffer,
                     int32_t length) {
    const auto* d = static_cast<InvertData*>(fa->filterData);
    std::snprintf(buffer, size_t(length), "Config(%d, \"%s\")", d->alpha, d->name);
    return 1;
}
// The row of null pointers ends the table. The "i" and "s" stand for the integer and the string
// that InvertConfig looks for, so the two must change together.
VDXScriptFunctionDef g_invertFunctions[] = {
    {InvertConfig, "Config", "0is"},
    {nullptr, nullptr, nullptr},
};
VDXScriptObject g_invertScript = {"invert", g_invertFunctions, nullptr};

// Sets the output geometry that GrowRun later fills. A 640 x 480 source with Grow(16 8) asks for
// 656 x 488 and a pitch of 2624. Flag 1 requests a separate output buffer and flag 2 the previous
// frame; the test's bits are ORed in, so they can add flags but not remove these.
int GrowParam(VDXFilterActivation* fa, const VDXFilterFunctions*) {
    const auto* d = static_cast<GrowData*>(fa->filterData);
    const Plane s = Of(fa->source);
    SetSize(fa->destination, s.w + d->growX, s.h + d->growY);
    return 1 | 2 | C().paramResult;
}
// The whole output is filled first and the source copied over it, so the fill colour survives only
// to the right of and below the picture. The other order would erase the copy.
int GrowRun(VDXFilterActivation* fa, const VDXFilterFunctions*) {
    ++C().runs;
    const Plane s = Of(fa->source), t = Of(fa->destination);
    for (int32_t y = 0; y < t.h; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(t.data + y * t.pitch);
        for (int32_t x = 0; x < t.w; ++x)
            row[x] = 0x80402010u;
    }
    for (int32_t y = 0; y < s.h && y < t.h; ++y)
        std::memcpy(t.data + y * t.pitch, s.data + y * s.pitch, size_t(s.w) * 4);
    return C().runResult;
}
// Takes both sizes or neither. The further arguments of the longer form reach only Observe.
void GrowConfig(void*, VDXFilterActivation* fa, VDXScriptValue* values, int32_t count) {
    Observe(values, count);
    auto* d = static_cast<GrowData*>(fa->filterData);
    if (count >= 2) {
        d->growX = values[0].value.i;
        d->growY = values[1].value.i;
    }
}
// Declares "d" and "l" arguments after the two sizes (observed only).
VDXScriptFunctionDef g_growFunctions[] = {
    {GrowConfig, "Grow", "0ii"},
    {GrowConfig, nullptr, "0iidl"},
    {nullptr, nullptr, nullptr},
};
VDXScriptObject g_growScript = {"grow", g_growFunctions, nullptr};

// The record starts zeroed, so each procedure not set below is null. Variant 2 drops only the run
// procedure and keeps the rest, which leaves a definition that is complete but for that one entry.
VDXFilterDefinition MakeInvert() {
    VDXFilterDefinition d = {};
    d.name = "QC Invert";
    d.description = "Inverts the colours";
    d.maker = "Test maker";
    d.instanceDataSize = sizeof(InvertData);
    d.initProc = InitProc;
    d.runProc = QC_VDTEST_VARIANT == 2 ? nullptr : InvertRun;
    d.paramProc = InvertParam;
    d.configProc = ConfigProc;
    d.startProc = StartProc;
    d.endProc = EndProc;
    d.scriptObject = &g_invertScript;
    d.scriptStringProc = InvertScript;
    return d;
}
// Has neither a configuration nor a script string procedure, so a host meets both as null here.
VDXFilterDefinition MakeGrow() {
    VDXFilterDefinition d = {};
    d.name = "QC Grow";
    d.description = "Grows the frame";
    d.maker = "Test maker";
    d.instanceDataSize = sizeof(GrowData);
    d.initProc = InitProc;
    d.runProc = GrowRun;
    d.paramProc = GrowParam;
    d.startProc = StartProc;
    d.endProc = EndProc;
    d.scriptObject = &g_growScript;
    return d;
}
VDXFilterDefinition MakeIdle() {
    VDXFilterDefinition d = {};
    d.name = "QC Idle";
    return d;
}

// Static objects, since addFilter is handed their addresses; they are built when the module is
// loaded, before the init entry can be called.
VDXFilterDefinition g_invert = MakeInvert();
VDXFilterDefinition g_grow = MakeGrow();
VDXFilterDefinition g_idle = MakeIdle();

} // namespace

extern "C" __attribute__((visibility("default"))) int
VirtualdubFilterModuleInit2(VDXFilterModule* module, const VDXFilterFunctions* ff, int* version,
                            int* compatible) {
    // The version argument goes both ways: the host's number has to be saved before the module's
    // own overwrites it below.
    C().apiVersion = *version;
    // Variant 1 still reports its versions and returns 0, so the host sees a module that loads
    // properly but offers nothing.
    if (QC_VDTEST_VARIANT != 1) {
        ff->addFilter(module, &g_invert, sizeof(g_invert));
        ff->addFilter(module, &g_grow, sizeof(g_grow));
        ff->addFilter(module, &g_idle, sizeof(g_idle));
    }
    *version = QC_VDTEST_VARIANT == 4 ? 11 : 12;
    *compatible = 9;
    return 0;
}

#if QC_VDTEST_VARIANT != 3
// The entry is left out of the build in variant 3, so looking up the symbol fails there; in the
// other variants the counter shows that the host called it.
extern "C" __attribute__((visibility("default"))) void
VirtualdubFilterModuleDeinit(VDXFilterModule*, const VDXFilterFunctions*) {
    ++C().deinits;
}
#endif
