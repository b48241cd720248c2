#include "effects/vdub/VDPlugin.h"

#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "pixel/core/CpuFeatures.h"
#include "platform/win/Log.h"

namespace vdPluginsLib {
namespace {

// The COM error the platform answers for the 32-bit filter wrapper: no such class.
constexpr uint32_t kClassNotRegistered = 0x80040154u;

// The largest instance data block a filter may ask for.
constexpr int32_t kMaxInstanceData = 64 << 20;

uint32_t Features() {
    static const uint32_t features = qc::pixel::DetectCpuFeatures();
    return features;
}

// ---- the callback table ----

VDXFilterDefinition* AddFilterEntry(VDXFilterModule* module, VDXFilterDefinition* definition,
                                    int32_t size) {
    if (!module)
        return definition;
    // The module pointer is the record the host handed over; it leads back to the host.
    auto* handed =
        reinterpret_cast<CVDPlugin**>(reinterpret_cast<uint8_t*>(module) + sizeof(VDXFilterModule));
    if (!*handed)
        return definition;
    return (*handed)->AddFilter(definition, size);
}
void RemoveFilterEntry(VDXFilterDefinition*) {}
bool FpuEnabled() {
    return true; // x86-64 has no emulated floating point
}
bool MmxEnabled() {
    return Features() & qc::pixel::CPU_MMX;
}
void ExceptOutOfMemory() {}
void Except(const char*, ...) {}
int32_t CpuFlags() {
    const uint32_t f = Features();
    int32_t flags = kCpuFlagFpu;
    if (f & qc::pixel::CPU_SSE)
        flags |= kCpuFlagIntegerSse | kCpuFlagSse;
    if (f & qc::pixel::CPU_SSE2)
        flags |= kCpuFlagSse2;
    if (f & qc::pixel::CPU_3DNOW)
        flags |= kCpuFlag3DNow | kCpuFlag3DNowExt;
    return flags;
}
int32_t HostVersionInfo(char* buffer, int32_t length) {
    if (buffer && length > 0)
        std::memset(buffer, 0, std::size_t(length));
    return 0;
}

// ---- the older bitmaps' operation table ----

void AlignTo(VDXBitmapOld* b, int32_t bits) {
    const int64_t rowBits = int64_t(b->width) * b->depth;
    b->pitch = int32_t(((rowBits + bits - 1) / bits) * (bits / 8));
    b->modulo = b->pitch - int32_t((rowBits + 7) / 8);
    b->size = b->pitch * b->height;
}
void OpAlignTo4(VDXBitmapOld* b) {
    AlignTo(b, 32);
}
void OpAlignTo8(VDXBitmapOld* b) {
    AlignTo(b, 64);
}
void OpInitFromHeader(VDXBitmapOld* b, void* pixels, const VDXBitmapHeader* header) {
    b->data = pixels;
    b->palette =
        header ? const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(header) + 40) : nullptr;
    if (header) {
        b->depth = header->bitCount;
        b->width = header->width;
        b->height = header->height;
    }
    b->offset = 0;
    OpAlignTo4(b);
}
void OpInit(VDXBitmapOld* b, void* pixels, int32_t width, int32_t height, int32_t depth) {
    b->data = pixels;
    b->palette = nullptr;
    b->width = width;
    b->height = height;
    b->depth = depth;
    b->offset = 0;
    OpAlignTo8(b);
}
uint32_t OpMakeHeader(const VDXBitmapOld* b, VDXBitmapHeader* h) {
    if (!h)
        return 0;
    const int32_t aligned = int32_t(((int64_t(b->width) * b->depth + 31) / 32) * 4);
    h->size = 40;
    h->width = b->pitch != aligned && b->depth ? b->pitch * 8 / b->depth : b->width;
    h->height = b->height;
    h->planes = 1;
    h->bitCount = uint16_t(b->depth);
    h->compression = 0;
    h->imageSize = uint32_t(b->pitch * b->height);
    h->xPixelsPerMetre = h->yPixelsPerMetre = 0;
    h->coloursUsed = h->coloursImportant = 0;
    return h->imageSize;
}
void OpNothing(VDXBitmapOld*) {}
bool OpFalse(VDXBitmapOld*) {
    return false;
}

const VDXBitmapOps kBitmapOps = {
    OpInitFromHeader,
    OpInit,
    OpMakeHeader,
    OpAlignTo4,
    OpAlignTo8,
    {OpNothing, OpNothing, OpNothing},
    {OpFalse, OpFalse, OpFalse, OpFalse, OpFalse, OpFalse, OpFalse, OpFalse},
    OpNothing,
};

void InitVTables(void* record) {
    if (record)
        *static_cast<const VDXBitmapOps**>(record) = &kBitmapOps;
}

std::string BoundedText(const char* text) {
    return text ? std::string(text, strnlen(text, 4096)) : std::string();
}

// The 32-bit filter wrapper, out of process: not available on this system.
uint32_t CreateFilterWrapper() {
    return kClassNotRegistered;
}

} // namespace

bool IsLoadableModuleFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    char magic[4] = {};
    return file.read(magic, 4) && std::memcmp(magic,
                                              "\x7F"
                                              "ELF",
                                              4) == 0;
}

CVDPlugin::CVDPlugin() : m_Functions(std::make_unique<VDXFilterFunctions>()) {
    m_Handed.host = this;
    *m_Functions = {AddFilterEntry, RemoveFilterEntry, FpuEnabled,
                    MmxEnabled,     InitVTables,       ExceptOutOfMemory,
                    Except,         CpuFlags,          HostVersionInfo};
}

CVDPlugin::~CVDPlugin() {
    if (m_Started)
        (void)StartFilter(0);
    UnloadModule();
}

int CVDPlugin::Load(const std::string& path, int* version, bool enumerateOnly, bool) {
    return LoadModule(path, version, enumerateOnly);
}

void CVDPlugin::ResetModule() {
    m_Init = nullptr;
    m_Deinit = nullptr;
    m_Current = nullptr;
    if (m_Module)
        dlclose(m_Module);
    m_Module = nullptr;
    m_ModuleRecord = {};
}

void CVDPlugin::UnloadModule() {
    if (m_Module && m_Deinit)
        m_Deinit(&m_Handed.record, m_Functions.get());
    if (m_Module)
        dlclose(m_Module);
    m_Module = nullptr;
    for (Entry& e : m_Filters)
        if (e.activation)
            std::free(e.activation->filterData);
    m_Filters.clear();
    m_Current = nullptr;
    m_Started = false;
    FreeBuffers();
}

void CVDPlugin::FreeBuffers() {
    if (m_Output != m_Input)
        std::free(m_Output);
    std::free(m_Input);
    std::free(m_Last);
    m_Input = m_Output = m_Last = nullptr;
    m_OutputSize = 0;
    m_Prepared = false;
}

int CVDPlugin::LoadModule(const std::string& path, int* version, bool listOnly) {
    if (!m_Functions)
        return 1;
    UnloadModule();
    ResetModule();
    m_Native = 0;
    // Only a Linux shared object can load into the process; anything else would need the wrapper.
    void* handle =
        IsLoadableModuleFile(path) ? dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (!handle) {
        const uint32_t hr = CreateFilterWrapper();
        QC_LOG_ERROR("CVDPlugin::LoadModule: %s does not load into the process; the 32-bit filter "
                     "wrapper is not available (0x%08X)",
                     path.c_str(), hr);
        if (version)
            *version = 0;
        return 10;
    }
    m_Module = handle;
    m_Native = 1;
    m_Init = reinterpret_cast<VDXModuleInitProc>(dlsym(handle, "VirtualdubFilterModuleInit2"));
    m_Deinit = reinterpret_cast<VDXModuleDeinitProc>(dlsym(handle, "VirtualdubFilterModuleDeinit"));
    if (!m_Init || !m_Deinit) {
        m_Init = nullptr;
        m_Deinit = nullptr;
        dlclose(m_Module);
        m_Module = nullptr;
        return 3;
    }
    m_ModuleRecord.moduleHandle = m_Module;
    m_ModuleRecord.initProc = reinterpret_cast<void*>(m_Init);
    m_ModuleRecord.deinitProc = reinterpret_cast<void*>(m_Deinit);
    int offered = kFilterApiVersion, compatible = 0;
    (void)m_Init(&m_Handed.record, m_Functions.get(), &offered, &compatible);
    if (m_Filters.empty())
        return 5;
    if (!m_Filters.front().definition->runProc)
        return 6;
    m_Current = &m_Filters.front();
    m_Version = offered;
    m_NewBitmaps = offered > 11 ? 1 : 0;
    if (version)
        *version = offered;
    if (listOnly)
        return 0;
    CreateBitmaps();
    for (Entry& e : m_Filters)
        BindBitmaps(*e.activation);
    m_ButtonCallback = nullptr;
    m_SampleCallback = nullptr;
    return 0;
}

VDXFilterDefinition* CVDPlugin::AddFilter(VDXFilterDefinition* definition, int32_t size) {
    Entry entry;
    entry.definition = std::make_unique<VDXFilterDefinition>();
    *entry.definition = {};
    if (definition && size > 0)
        std::memcpy(entry.definition.get(), definition,
                    std::min<std::size_t>(std::size_t(size), sizeof(VDXFilterDefinition)));
    entry.definition->module = &m_ModuleRecord;
    entry.activation = std::make_unique<VDXFilterActivation>();
    *entry.activation = {};
    VDXFilterActivation& a = *entry.activation;
    a.filter = entry.definition.get();
    const int32_t dataSize = entry.definition->instanceDataSize;
    if (dataSize > 0 && dataSize <= kMaxInstanceData)
        a.filterData = std::calloc(1, std::size_t(dataSize));
    BindBitmaps(a);
    m_Filters.push_back(std::move(entry));
    return definition;
}

void CVDPlugin::CreateBitmaps() {
    for (int i = 0; i < 3; ++i) {
        if (m_NewBitmaps) {
            if (!m_Bitmaps[i]) {
                m_Bitmaps[i] = std::make_unique<VDXBitmap>();
                m_Pixmaps[i] = std::make_unique<VDXPixmap>();
            }
            *m_Bitmaps[i] = {};
            *m_Pixmaps[i] = {};
            m_Bitmaps[i]->pixmap = m_Bitmaps[i]->pixmapLayout = m_Pixmaps[i].get();
        } else {
            if (!m_OldBitmaps[i])
                m_OldBitmaps[i] = std::make_unique<VDXBitmapOld>();
            *m_OldBitmaps[i] = {};
            m_OldBitmaps[i]->ops = &kBitmapOps;
        }
    }
}

void CVDPlugin::BindBitmaps(VDXFilterActivation& a) {
    auto pick = [&](int i) -> void* {
        if (m_NewBitmaps)
            return m_Bitmaps[i].get();
        return m_OldBitmaps[i].get();
    };
    a.last = pick(0);
    a.source = pick(1);
    a.destination = pick(2);
}

int CVDPlugin::GetFilterCount() const {
    return int(m_Filters.size());
}

std::string CVDPlugin::GetFilterText(int kind, int index) const {
    if (index < 0 || index >= int(m_Filters.size()))
        return {};
    const VDXFilterDefinition& d = *m_Filters[std::size_t(index)].definition;
    return BoundedText(kind == 0 ? d.name : kind == 1 ? d.maker : d.description);
}

// ---- preparation ----

namespace {

// A bitmap's fields for a buffer of the given size.
template <class Bitmap, class Pitch>
void FillBitmap(Bitmap& b, uint8_t* pixels, int32_t width, int32_t height, Pitch pitch) {
    b.data = pixels;
    b.palette = nullptr;
    b.depth = 32;
    b.width = width;
    b.height = height;
    b.pitch = pitch;
    b.modulo = 0;
    b.size = decltype(b.size)(std::abs(int64_t(pitch)) * height);
    b.offset = 0;
    b.flags = 0;
    b.deviceContext = nullptr;
}

void FillNewBitmap(VDXBitmap& b, VDXPixmap& p, uint8_t* pixels, int32_t width, int32_t height,
                   int32_t pitch, int32_t rate) {
    FillBitmap(b, pixels, width, height, std::ptrdiff_t(pitch));
    b.frameCount = -1;
    b.cookie = 0;
    b.frameNumber = 0;
    b.frameTimeStart = b.frameTimeEnd = 0;
    b.frameRateNumerator = uint32_t(rate);
    b.frameRateDenominator = 1001;
    b.aspectNumerator = b.aspectDenominator = 0;
    p = {};
    p.data = pixels;
    p.width = width;
    p.height = height;
    p.pitch = pitch;
    p.format = kPixmapXrgb32;
    b.pixmap = b.pixmapLayout = &p;
}

bool SaneFormat(int32_t width, int32_t height, int32_t pitch) {
    return width > 0 && height > 0 && width <= kMaxFrameSide && height <= kMaxFrameSide &&
           std::abs(int64_t(pitch)) >= int64_t(width) * 4 &&
           std::abs(int64_t(pitch)) <= int64_t(kMaxFrameSide) * 16;
}

} // namespace

void CVDPlugin::SetDestination(const VDFrameFormat& f) {
    if (m_NewBitmaps) {
        FillNewBitmap(*m_Bitmaps[2], *m_Pixmaps[2], m_Output, f.outputWidth, f.outputHeight,
                      f.outputPitch, f.outputRate);
        m_OutputFrames[0] = m_Bitmaps[2].get();
        if (m_Current)
            m_Current->activation->outputFrames = m_OutputFrames;
    } else if (m_OldBitmaps[2]) {
        FillBitmap(*m_OldBitmaps[2], m_Output, f.outputWidth, f.outputHeight, f.outputPitch);
    }
}

void CVDPlugin::SetSource(const VDFrameFormat& f) {
    SetDestination(f);
    VDXFilterActivation& a = *m_Current->activation;
    if (m_NewBitmaps) {
        FillNewBitmap(*m_Bitmaps[1], *m_Pixmaps[1], m_Input, f.inputWidth, f.inputHeight,
                      f.inputPitch, f.sourceRate);
        FillNewBitmap(*m_Bitmaps[0], *m_Pixmaps[0], m_Last, f.inputWidth, f.inputHeight,
                      f.inputPitch, f.outputRate);
        m_SourceFrames[0] = m_Bitmaps[1].get();
        m_SourceFrames[1] = m_Last ? m_Bitmaps[0].get() : m_Bitmaps[1].get();
        a.sourceFrames = m_SourceFrames;
    } else {
        FillBitmap(*m_OldBitmaps[1], m_Input, f.inputWidth, f.inputHeight, f.inputPitch);
        FillBitmap(*m_OldBitmaps[0], m_Last, f.inputWidth, f.inputHeight, f.inputPitch);
        a.sourceFrames = nullptr;
        a.outputFrames = nullptr;
    }
    a.x1 = a.y1 = 0;
    a.x2 = f.inputWidth;
    a.y2 = f.inputHeight;
    a.preview = this;
    a.preview2 = this;
    m_StateInfo = {};
    a.stateInfo = &m_StateInfo;
    m_ParentWindow = f.parentWindow;
    m_ModuleRecord.moduleHandle = m_Module;
}

void CVDPlugin::ReadOutputFormat(bool fromDestination, VDFrameFormat* f) const {
    const int i = fromDestination ? 2 : 1;
    if (m_NewBitmaps) {
        const VDXBitmap& b = *m_Bitmaps[i];
        f->outputWidth = b.width;
        f->outputHeight = b.height;
        f->outputPitch = int32_t(std::clamp<std::ptrdiff_t>(b.pitch, INT32_MIN, INT32_MAX));
    } else {
        const VDXBitmapOld& b = *m_OldBitmaps[i];
        f->outputWidth = b.width;
        f->outputHeight = b.height;
        f->outputPitch = b.pitch;
    }
}

int CVDPlugin::PrepareFilter(VDParameterFlags* flags, VDFrameFormat* format, int index) {
    if (!format || index < 0 || index >= int(m_Filters.size()))
        return 4;
    m_Current = &m_Filters[std::size_t(index)];
    if (!m_Current->activation || !m_Current->definition)
        return 3;
    // The bitmaps exist after a full load only.
    if (m_NewBitmaps ? !m_Bitmaps[0] : !m_OldBitmaps[0])
        return 3;
    if (!SaneFormat(format->inputWidth, format->inputHeight, format->inputPitch))
        return 1;
    m_Started = false;
    FreeBuffers();
    SetSource(*format);
    VDXFilterActivation& a = *m_Current->activation;
    const VDXFilterDefinition& d = *m_Current->definition;
    if (d.initProc && d.initProc(&a, m_Functions.get()) != 0)
        return 8;
    VDParameterFlags p;
    if (d.paramProc) {
        const int32_t r = d.paramProc(&a, m_Functions.get());
        if (r == -1) {
            p.notSupported = 1;
        } else {
            p.separateOutput = r & 1;
            p.needsLastFrame = r & 2;
            p.lag = int32_t(uint32_t(r) / 65536);
            p.alternativeFormats = r & 4;
            p.alignedScanlines = r & 8;
            p.pureTransform = r & 0x10;
        }
        ReadOutputFormat(p.separateOutput != 0, format);
    }
    if (flags)
        *flags = p;
    // The buffers: the input with four spare rows, the output (or the input again), the last
    // frame.
    const std::size_t inPitch = std::size_t(std::abs(int64_t(format->inputPitch)));
    const std::size_t S = inPitch * std::size_t(format->inputHeight);
    m_Input = static_cast<uint8_t*>(std::calloc(1, S + inPitch * 4));
    if (p.separateOutput) {
        if (!SaneFormat(format->outputWidth, format->outputHeight, format->outputPitch)) {
            FreeBuffers();
            return 1;
        }
        m_InPlace = 0;
        m_OutputSize =
            std::size_t(std::abs(int64_t(format->outputPitch))) * std::size_t(format->outputHeight);
        m_Output = static_cast<uint8_t*>(std::calloc(1, m_OutputSize));
    } else {
        m_InPlace = 1;
        m_OutputSize = S;
        m_Output = m_Input;
        // In place the output is the input's format.
        format->outputWidth = format->inputWidth;
        format->outputHeight = format->inputHeight;
        format->outputPitch = format->inputPitch;
    }
    if (p.needsLastFrame)
        m_Last = static_cast<uint8_t*>(std::calloc(1, S));
    if (!m_Input || !m_Output || (p.needsLastFrame && !m_Last)) {
        FreeBuffers();
        return 1;
    }
    format->input = m_Input;
    format->last = m_Last;
    format->output = format->output2 = m_Output;
    SetSource(*format);
    m_Prepared = true;
    return 0;
}

int CVDPlugin::UpdateOutputFormat(VDFrameFormat* format, int* changed) {
    if (changed)
        *changed = 0;
    if (!m_Current || !format)
        return 4;
    const VDXFilterDefinition& d = *m_Current->definition;
    if (!d.paramProc || !m_Prepared)
        return 0;
    int64_t before = 0;
    if (m_NewBitmaps)
        before = int64_t(m_Bitmaps[2]->width) * m_Bitmaps[2]->height;
    else
        before = int64_t(m_OldBitmaps[2]->width) * m_OldBitmaps[2]->height;
    (void)d.paramProc(m_Current->activation.get(), m_Functions.get());
    ReadOutputFormat(!m_InPlace, format);
    const int64_t after = int64_t(format->outputWidth) * format->outputHeight;
    if (!m_InPlace) {
        if (!SaneFormat(format->outputWidth, format->outputHeight, format->outputPitch))
            return 9;
        // Grown (in pixels or in bytes): a new output buffer.
        const std::size_t need =
            std::size_t(std::abs(int64_t(format->outputPitch))) * std::size_t(format->outputHeight);
        if (need > m_OutputSize) {
            auto* grown = static_cast<uint8_t*>(std::calloc(1, need));
            if (!grown)
                return 9;
            std::free(m_Output);
            m_Output = grown;
            m_OutputSize = need;
        }
        format->output = format->output2 = m_Output;
        SetDestination(*format);
    } else {
        format->outputWidth = format->inputWidth;
        format->outputHeight = format->inputHeight;
        format->outputPitch = format->inputPitch;
    }
    if (changed)
        *changed = after != before ? 1 : 0;
    return 0;
}

// ---- running ----

int CVDPlugin::StartFilter(int start) {
    if (!m_Current)
        return 4;
    const VDXFilterDefinition& d = *m_Current->definition;
    const VDXFilterInitProc proc = start ? d.startProc : d.endProc;
    const int result = proc ? proc(m_Current->activation.get(), m_Functions.get()) : 0;
    if (result != 0)
        return 9;
    m_Started = start != 0;
    return 0;
}

int CVDPlugin::RunFrame(const VDFrameTiming& t) {
    if (!m_Current || !m_Prepared)
        return 4;
    const VDXFilterDefinition& d = *m_Current->definition;
    if (m_NewBitmaps) {
        m_Bitmaps[1]->frameNumber = t.sourceFrame;
        m_Bitmaps[1]->frameTimeStart = t.sourceMs;
        m_Bitmaps[2]->frameNumber = t.outputFrame;
        m_Bitmaps[2]->frameTimeStart = t.outputMs;
    }
    m_StateInfo.currentSourceFrame = t.sourceFrame;
    m_StateInfo.sourceFrameMs = t.sourceMs;
    m_StateInfo.currentFrame = t.outputFrame;
    m_StateInfo.outputFrame = t.outputFrame;
    m_StateInfo.outputFrameMs = t.outputMs;
    if (!d.runProc)
        return 9;
    return d.runProc(m_Current->activation.get(), m_Functions.get()) != 0 ? 9 : 0;
}

bool CVDPlugin::HasConfigDialog() const {
    return m_Current && m_Current->definition->configProc;
}

int CVDPlugin::ShowConfigDialog() {
    if (!m_Current || !m_Current->definition->configProc)
        return 7;
    const int r = m_Current->definition->configProc(
        m_Current->activation.get(), m_Functions.get(),
        reinterpret_cast<void*>(static_cast<intptr_t>(m_ParentWindow)));
    return r == -1 ? 9 : 0;
}

bool CVDPlugin::GetConfigScript(char* buffer, int length) {
    if (!buffer || length <= 0 || !m_Current || !m_Current->definition->scriptStringProc)
        return false;
    const bool wrote =
        m_Current->definition->scriptStringProc(m_Current->activation.get(), m_Functions.get(),
                                                buffer, int32_t(length)) != 0;
    buffer[length - 1] = 0;
    return wrote;
}

int CVDPlugin::ConnectEvents() {
    return 0;
}
int CVDPlugin::DisconnectEvents() {
    return 0;
}

// ---- the preview interface ----

void CVDPlugin::SetButtonCallback(VDXPreviewButtonCallback callback, void*) {
    m_ButtonCallback = callback;
}
void CVDPlugin::SetSampleCallback(VDXPreviewSampleCallback callback, void*) {
    m_SampleCallback = callback;
}
void CVDPlugin::Toggle(void* window) {
    if (m_Toggle)
        m_Toggle(int32_t(reinterpret_cast<intptr_t>(window)));
}
void CVDPlugin::RedoFrame() {
    if (m_Redo)
        m_Redo(0);
}
void CVDPlugin::RedoSystem() {
    if (m_Redo)
        m_Redo(0);
}
void CVDPlugin::InitButton(void* window) {
    if (m_InitButton)
        m_InitButton(int32_t(reinterpret_cast<intptr_t>(window)));
}

void InstallVDPluginHost() {
    qc::SetVDPluginFactory([] { return std::make_unique<CVDPlugin>(); });
}

} // namespace vdPluginsLib
