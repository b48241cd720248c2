#pragma once
// Proxy file creation: a lighter copy of a video resource (fewer lines where the source is taller,
// an edit-friendly codec, every frame a key frame) made by the helper program "Fennix" beside the
// program. The helper gets an argument vector, writes "<folder>/<md5>/<n>p[_<preset>].mov.tmp",
// reports its progress to a loopback TCP listener as key=value lines ("out_time_ms=…") and exits
// with 0 on success; the finished file replaces the ".tmp" by a rename and is linked to the video.
// A proxy with the same settings that already exists is linked without encoding.
//
// Runs on the calling (UI) thread: while the helper runs, windows repaint every 50 ms and the
// progress callback may cancel.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/proxy/ProxyFiles.h"

class CResourceVideo;

namespace qc::formats {

// (phase, current, total) → answer. Phase 0 reports current of total seconds (true: cancel);
// phase 1 (0, 0) is asked before a retry without hardware (true: do not retry).
using ProxyProgress = std::function<bool(int phase, std::int64_t current, std::int64_t total)>;

// The link a video resource keeps to its proxy: the path and the quick MD5 of that file.
struct ProxyLink {
    std::string path;
    std::string md5;
};

enum class GpuVendor { None, Nvidia, Intel, Amd };
// The vendor of the graphics adapter's name ("nvidia", else "intel", else "radeon"; any case).
GpuVendor DetectGpuVendor(const std::string& adapterName);
// Index of the first case-insensitive occurrence of pattern in text; -1 when none, for an empty
// pattern or one longer than the text.
int FindNoCase(const std::string& text, const std::string& pattern);

// The encoder settings of a hardware type, a preset id and an adapter.
struct ProxyEncoderChoice {
    std::string decoding;                  // "-hwaccel …" or empty
    std::string encoder;                   // the encoder line after "-c:v"
    std::optional<std::string> presetName; // none for ids outside the preset table
    std::string format;                    // "-f mov", with " -tag:v hvc1" for h265
};
ProxyEncoderChoice ChooseProxyEncoder(int hardwareType, int presetId,
                                      const std::string& adapterName);
// The scaling filter of the resize mode (0 to 6; "bilinear" outside that range).
std::string ProxyScaleFilter(int resizeMode);

// The ten parts of the encoder's arguments, in order.
struct EncoderArguments {
    std::string progress; // "-progress tcp://127.0.0.1:<port>" or empty
    std::string decoding;
    std::string input;
    std::string encoder;
    std::string scaleFilter; // "scale = W:H : flags = F" (given with "-vf") or empty
    std::string gop = "-g 1";
    std::string audio;
    std::string format;
    std::string outputBase;
    std::string helperFlag = "-proxy";

    // The argument vector the helper is started with: options split at spaces, the input and the
    // output each one element whatever they hold, the scale filter one element.
    std::vector<std::string> ToArgv() const;
    // The one-line text form (for the log only).
    std::string ToText() const;
};

// The process side of a run; the program's starts the helper with posix_spawn.
class IProxyHelperRunner {
public:
    virtual ~IProxyHelperRunner() = default;
    // Starts the program with the arguments (argv[0] excluded) in the folder; -1 on failure.
    virtual pid_t Start(const std::string& program, const std::vector<std::string>& arguments,
                        const std::string& folder) = 0;
    // The exit code once the process ended (a killed process gives 1); none while it runs.
    virtual std::optional<int> Poll(pid_t process) = 0;
    virtual void Kill(pid_t process) = 0;
};
std::unique_ptr<IProxyHelperRunner> MakeSpawnRunner();

// What a creation needs of the program around it.
struct ProxyServices {
    std::string helperPath;               // "<program folder>/Fennix"
    std::string adapterName;              // the setting "OpenGLDeviceName"
    int resizeMode = 1;                   // the setting "ProxyResizeMode"
    std::function<void()> pumpPaint;      // lets windows repaint (the window layer's paint pump)
    IProxyHelperRunner* runner = nullptr; // null: posix_spawn
    std::chrono::milliseconds acceptTimeout{10000};
};

// The helper is started only when it is a regular, executable file that neither its group nor
// others may write.
bool IsTrustedHelper(const std::string& path, std::string* reason = nullptr);

class CProxyFile {
public:
    explicit CProxyFile(ProxyServices services);
    ~CProxyFile();

    // Makes (or finds) the proxy and fills the link; true when a proxy is linked. A first
    // hardware attempt for h264 or h265 that fails within 5 s without progress is retried once
    // without hardware unless the callback's phase-1 answer says not to.
    bool CreateProxyFile(ProxyLink& link, const std::string& proxyFolder,
                         const CResourceVideo& video, int hardwareType, int presetId,
                         int resolutionIndex, const ProxyProgress& progress);
    bool CreateProxyFileInternal(ProxyLink& link, const std::string& proxyFolder,
                                 const CResourceVideo& video, int hardwareType, int presetId,
                                 int resolutionIndex, const ProxyProgress& progress,
                                 bool& progressReported);

    // Width and height of a proxy of the target height (see ComputeProxyFrameSize).
    static ProxyFrameSize ComputeProxySize(int targetHeight, int width, int height, int aspectX,
                                           int aspectY);
    // The proxy's lines for the resolution index: the source's own when the index is not in the
    // table or the source is less than 64 lines taller.
    static int ProxyTargetHeight(int resolutionIndex, int sourceHeight);
    // Sets the path and the quick MD5 of the file (empty when there is none).
    static void LinkProxy(ProxyLink& link, const std::string& path);

    // One poll of the progress: 0 keep polling, 1 no more progress data, 2 cancel.
    int ReadProgress(int state);
    // Reads the key=value lines of one received block; true when the callback asked to cancel.
    bool ParseProgressBlock(const std::string& block);

    // Whether the encoder reported any progress in the last attempt.
    bool ProgressReported() const;

private:
    struct Listener;
    bool RunHelper(ProxyLink& link, const std::string& folder, const std::string& base,
                   const EncoderArguments& arguments);
    void ReportRandom(int& state);

    ProxyServices m_Services;
    std::unique_ptr<IProxyHelperRunner> m_OwnRunner;
    std::unique_ptr<Listener> m_Listener;
    ProxyProgress m_Progress;
    std::int64_t m_Position = 0;
    std::int64_t m_Duration = 0;
    bool m_ProgressReported = false;
    std::string m_Pending; // an unfinished line of the last block
};

// The program's services for proxy creation (helper beside the program, the settings, the window
// layer's paint pump), installed at start-up; read at each creation.
void SetProgramProxyServices(std::function<ProxyServices()> provider);
ProxyServices GetProgramProxyServices();

// What the resources pane calls for one selected video: makes (or finds) its proxy with the
// program's services and, on success, links it to the video. True when a proxy is linked.
bool CreateVideoProxy(CResourceVideo& video, const std::string& proxyFolder, int hardwareType,
                      int presetId, int resolutionIndex, const ProxyProgress& progress);

} // namespace qc::formats
