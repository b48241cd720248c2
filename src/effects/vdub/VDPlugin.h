#pragma once
// The VirtualDub filter host: loads one filter module (a shared object exporting the module entry
// points of VDFilterRecords.h), lists the filters it registers, prepares one for a frame size,
// restores and reads its configuration as a script string, shows its configuration dialog and
// runs it frame by frame on 32-bit pixel buffers (bytes B, G, R, X).
//
// States: empty -> loaded (LoadModule 0, filter 0 current) -> prepared (PrepareFilter 0: buffers
// allocated, activation bound) -> configured -> started -> frames -> ended -> destroyed. A new
// LoadModule unloads first; a new PrepareFilter reallocates the buffers. One host is used from one
// thread at a time.
//
// Loading a module runs its code: callers load only modules the user chose. A file that is not a
// Linux shared object (a Windows ".vdf" module) would need the out-of-process 32-bit filter
// wrapper, which this system does not have: such files answer 10 and stay not loaded (native 0).
//
// Result codes: 0 success; 1 no callback table, or a buffer could not be allocated; 3 entry
// points missing, or the selected entry incomplete; 4 filter index out of range or no current
// filter; 5 no filter registered; 6 the first filter has no run procedure; 7 no configuration
// procedure, or no script support; 8 the filter's init failed; 9 a filter procedure failed, the
// script is too long or malformed, or the output buffer could not be grown; 10 the filter wrapper
// could not be created; 11 its record arrays not; 12, 13 its event sink not made or connected.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/vdub/VirtualDubFilters.h"
#include "effects/vdub/VDFilterRecords.h"

namespace vdPluginsLib {

// The frame format exchanged with callers (72 bytes).
struct VDFrameFormat {
    int32_t inputWidth = 0, inputHeight = 0, inputPitch = 0;
    int32_t outputWidth = 0, outputHeight = 0, outputPitch = 0;
    int32_t outputRate = 0; // frame rate x 1001 of the destination and last-frame bitmaps
    int32_t sourceRate = 0; // frame rate x 1001 of the source bitmap
    int64_t parentWindow = 0;
    uint8_t* input = nullptr;  // abs(input pitch) x (input height + 4) bytes
    uint8_t* last = nullptr;   // abs(input pitch) x input height bytes, or null
    uint8_t* output = nullptr; // the input buffer for a filter that works in place
    uint8_t* output2 = nullptr;
};
static_assert(sizeof(VDFrameFormat) == 72);

// The parameter procedure's flags as masked bits (28 bytes).
struct VDParameterFlags {
    int32_t separateOutput = 0, needsLastFrame = 0, lag = 0, alternativeFormats = 0,
            notSupported = 0, alignedScanlines = 0, pureTransform = 0;
};
static_assert(sizeof(VDParameterFlags) == 28);

// One frame's numbers and times (16 bytes).
struct VDFrameTiming {
    int32_t sourceFrame = 0, sourceMs = 0, outputFrame = 0, outputMs = 0;
};
static_assert(sizeof(VDFrameTiming) == 16);

// The largest frame side the host prepares buffers for.
inline constexpr int32_t kMaxFrameSide = 32768;
// The largest script a filter configuration takes, and the work buffer it is read in.
inline constexpr std::size_t kMaxScriptLength = 512;
inline constexpr std::size_t kScriptBufferSize = 1024;

class CVDPlugin final : public qc::CVDPlugin, public IVDXFilterPreview2 {
public:
    CVDPlugin();
    ~CVDPlugin() override;
    CVDPlugin(const CVDPlugin&) = delete;
    CVDPlugin& operator=(const CVDPlugin&) = delete;

    int LoadModule(const std::string& path, int* version, bool listOnly);
    int GetFilterCount() const override;
    // Kind 0 the name, 1 the maker, any other the description; empty for an index out of range.
    std::string GetFilterText(int kind, int index) const override;
    int PrepareFilter(VDParameterFlags* flags, VDFrameFormat* format, int index);
    int UpdateOutputFormat(VDFrameFormat* format, int* changed);
    int ApplyConfigScript(const char* script);
    bool GetConfigScript(char* buffer, int length);
    bool HasConfigDialog() const;
    int ShowConfigDialog();
    int StartFilter(int start);
    int RunFrame(const VDFrameTiming& timing);
    // The event sink of the filter wrapper; nothing to connect for modules in the process.
    int ConnectEvents();
    int DisconnectEvents();
    using Handler = std::function<void(int32_t window)>;
    void SetRedoHandler(Handler handler) { m_Redo = std::move(handler); }
    void SetInitButtonHandler(Handler handler) { m_InitButton = std::move(handler); }
    void SetToggleHandler(Handler handler) { m_Toggle = std::move(handler); }

    // 1 when the module loaded into the process (0 before a load and for files that would need
    // the wrapper).
    int GetNativeSwitch() const { return m_Native; }
    int GetApiVersion() const { return m_Version; }
    bool IsInPlace() const { return m_InPlace != 0; }
    bool IsStarted() const { return m_Started; }

    // The scan's view of the host.
    int Load(const std::string& path, int* version, bool enumerateOnly, bool flag) override;
    int GetInProcess() const override { return m_Native; }

    // The preview interface as the filter calls it.
    void SetButtonCallback(VDXPreviewButtonCallback callback, void* data) override;
    void SetSampleCallback(VDXPreviewSampleCallback callback, void* data) override;
    bool IsPreviewEnabled() override { return true; }
    void Toggle(void* window) override;
    void Display(void*, bool) override {}
    void RedoFrame() override;
    void RedoSystem() override;
    void UndoSystem() override {}
    void InitButton(void* window) override;
    void Close() override {}
    bool SampleCurrentFrame() override { return true; }
    int32_t SampleFrames() override { return 0; }
    bool IsPreviewDisplayed() override { return false; }

    // The callback table's add-filter entry (called by the module during its init).
    VDXFilterDefinition* AddFilter(VDXFilterDefinition* definition, int32_t size);

private:
    struct Entry {
        std::unique_ptr<VDXFilterActivation> activation;
        std::unique_ptr<VDXFilterDefinition> definition;
    };
    // The record handed to the module's init as the module pointer: it leads back to the host.
    struct HandedModule {
        VDXFilterModule record{};
        CVDPlugin* host = nullptr;
    };

    void UnloadModule();
    void ResetModule();
    void CreateBitmaps();
    void BindBitmaps(VDXFilterActivation& activation);
    void FreeBuffers();
    void SetDestination(const VDFrameFormat& format);
    void SetSource(const VDFrameFormat& format);
    // The output size and pitch of a bitmap of the current set (destination or source).
    void ReadOutputFormat(bool fromDestination, VDFrameFormat* format) const;
    Entry* Current() const { return m_Current; }

    void* m_Module = nullptr;
    Entry* m_Current = nullptr;
    int64_t m_ParentWindow = 0;
    int m_Version = 0;
    int m_NewBitmaps = 0;
    VDXBitmap* m_SourceFrames[2] = {nullptr, nullptr};
    VDXBitmap* m_OutputFrames[1] = {nullptr};
    VDXPreviewButtonCallback m_ButtonCallback = nullptr;
    VDXPreviewSampleCallback m_SampleCallback = nullptr;
    Handler m_Redo, m_InitButton, m_Toggle;
    // The bitmap set: last frame, source, destination (only the generation of the module's
    // version exists).
    std::unique_ptr<VDXBitmap> m_Bitmaps[3];
    std::unique_ptr<VDXPixmap> m_Pixmaps[3];
    std::unique_ptr<VDXBitmapOld> m_OldBitmaps[3];
    VDXFilterStateInfo m_StateInfo{};
    VDXFilterModule m_ModuleRecord{};
    HandedModule m_Handed;
    std::unique_ptr<VDXFilterFunctions> m_Functions;
    std::vector<Entry> m_Filters;
    VDXModuleInitProc m_Init = nullptr;
    VDXModuleDeinitProc m_Deinit = nullptr;
    int m_Native = 0;
    int m_InPlace = 1;
    std::size_t m_OutputSize = 0;
    uint8_t* m_Input = nullptr;
    uint8_t* m_Output = nullptr;
    uint8_t* m_Last = nullptr;
    bool m_Prepared = false;
    bool m_Started = false;
};

// Whether the file begins as a Linux shared object (an ELF image).
bool IsLoadableModuleFile(const std::string& path);

// Installs this host as the one the filter scan creates.
void InstallVDPluginHost();

} // namespace vdPluginsLib
