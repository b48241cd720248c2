/*
 * Makes a proxy, a .mov copy of a video, by running an external encoder program, and links the
 * result to the video. CreateVideoProxy goes through CreateProxyFile, which may try twice, to
 * CreateProxyFileInternal, which picks names and options, and on to RunHelper, which starts the
 * program and waits for it. While it runs, ReadProgress takes reports from a loopback socket and
 * passes them to the caller's callback, whose true result means cancel. Callback, position,
 * pending text and listener are members set up anew for each attempt, so one object can serve only
 * one attempt at a time.
 */
#include "formats/proxy/ProxyFile.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <utility> // before the network layer, which needs std::exchange

#include <boost/asio.hpp>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <random>
#include <sstream>
#include <thread>

#include "base/digest/Hashes.h"
#include "model/library/ResourceLibrary.h"
#include "model/library/ResourceVideo.h"
#include "platform/win/Log.h"

extern char** environ;

namespace qc::formats {

namespace fs = std::filesystem;
namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// One row per preset id. The gpu entries are indexed by ChooseProxyEncoder in the order given
// here, so the two must change together.
struct Preset {
    int id;
    const char* name;
    const char* cpu;
    const char* gpu[3]; // NVIDIA, Intel, AMD; null when none
};

// Searched in this order.
constexpr Preset kPresets[] = {
    {0,
     "h264",
     "libx264 -preset fast -crf 23",
     {"h264_nvenc -preset fast -rc:v vbr -cq 23 -b:v 0 -maxrate 0 -bf 0",
      "h264_qsv -preset veryfast -global_quality 23",
      "h264_amf -quality quality -rc:v cqp -qp_i 23 -qp_p 23 -qp_b 23"}},
    {1,
     "h265",
     "libx265 -preset fast -crf 28",
     {"hevc_nvenc -preset fast -rc:v vbr -cq 28 -b:v 0 -maxrate 0 -bf 0",
      "hevc_qsv -preset veryfast -global_quality 28",
      "hevc_amf -quality quality -rc:v cqp -qp_i 28 -qp_p 28 -qp_b 28"}},
    {8, "prores_4444xq", "prores_ks -profile:v 5 -pix_fmt yuva444p10le", {}},
    {9, "prores_4444", "prores_ks -profile:v 4 -pix_fmt yuva444p10le", {}},
    {10, "prores_422hq", "prores_ks -profile:v 3 -pix_fmt yuv422p10le", {}},
    {11, "prores_422", "prores_ks -profile:v 2 -pix_fmt yuv422p10le", {}},
    {12, "prores_422lt", "prores_ks -profile:v 1 -pix_fmt yuv422p10le", {}},
    {13, "prores_422proxy", "prores_ks -profile:v 0 -pix_fmt yuv422p10le", {}},
    {2, "dnxhr_444", "dnxhd -profile:v dnxhr_444 -pix_fmt yuv444p10le", {}},
    {3, "dnxhr_hqx", "dnxhd -profile:v dnxhr_hqx -pix_fmt yuv422p10le", {}},
    {4, "dnxhr_hq", "dnxhd -profile:v dnxhr_hq -pix_fmt yuv422p", {}},
    {5, "dnxhr_sq", "dnxhd -profile:v dnxhr_sq -pix_fmt yuv422p", {}},
    {6, "dnxhr_lb", "dnxhd -profile:v dnxhr_lb -pix_fmt yuv422p", {}},
};
// Used for an id that is not in the table; such a proxy also gets no preset name in its file name.
constexpr const char* kDefaultEncoder = "libx264 -preset fast -crf 23";

// Splits at white space and knows no quotes, so it suits option lists only. Paths and the scale
// filter may contain spaces and are added whole by ToArgv.
std::vector<std::string> SplitOptions(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The digest becomes a folder name, and 32 hex digits cannot contain a separator or a dot. The
// unsigned char parameter matters because isxdigit is undefined for negative values.
bool IsDigest(const std::string& text) {
    return text.size() == 32 && std::all_of(text.begin(), text.end(),
                                            [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// The error code overload keeps a missing file or a failed removal from throwing; callers go on
// either way.
void RemoveQuietly(const fs::path& path) {
    std::error_code error;
    fs::remove(path, error);
}

// A helper ended before its writer closed leaves the writer's "quillcut_<random>.tmp" in the
// proxy's folder (the helper's own, which nothing else writes to).
void RemoveWriterLeftovers(const std::string& folder) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // rfind with position 0 only tests the start of the name. Links and anything but regular
        // files are left alone.
        if (name.rfind("quillcut_", 0) == 0 && entry.path().extension() == ".tmp" &&
            entry.is_regular_file(error) && !entry.is_symlink(error))
            RemoveQuietly(entry.path());
    }
}

// Runs the program directly, without a shell, so arguments need no quoting. Each started process
// has to be polled until it yields a code, or it stays behind as a zombie.
class CSpawnRunner : public IProxyHelperRunner {
public:
    // The argument array points into the caller's strings, which have to live only until
    // posix_spawn returns. The casts are there because the interface wants char* for text it does
    // not change.
    pid_t Start(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& folder) override {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        // With its input on /dev/null the program reads end of file at once instead of waiting for
        // the terminal.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        pid_t pid = -1;
        const int result =
            posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return result == 0 ? pid : -1;
    }
    // Returns nothing while the process runs. A death by signal and a failed waitpid both count as
    // exit code 1. Once a code is returned the process is reaped and its id may be given to
    // another one, so it must not be polled or killed again.
    std::optional<int> Poll(pid_t process) override {
        int status = 0;
        const pid_t done = waitpid(process, &status, WNOHANG);
        if (done == 0)
            return std::nullopt;
        if (done < 0)
            return 1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    }
    // Only sends the signal; the end still has to be collected with Poll.
    void Kill(pid_t process) override { kill(process, SIGKILL); }
};

} // namespace

std::unique_ptr<IProxyHelperRunner> MakeSpawnRunner() {
    return std::make_unique<CSpawnRunner>();
}

// Gives the index of the first match, or -1, also for an empty pattern. It compares byte by byte;
// the unsigned char parameters keep tolower defined for bytes above 127.
int FindNoCase(const std::string& text, const std::string& pattern) {
    if (pattern.empty() || pattern.size() > text.size())
        return -1;
    const auto found = std::search(
        text.begin(), text.end(), pattern.begin(), pattern.end(),
        [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
    return found == text.end() ? -1 : int(found - text.begin());
}

// The first match wins, in the order nvidia, intel, radeon. A name with none of them gives None,
// and ChooseProxyEncoder then stays with the CPU encoder.
GpuVendor DetectGpuVendor(const std::string& adapterName) {
    if (adapterName.empty())
        return GpuVendor::None;
    if (FindNoCase(adapterName, "nvidia") >= 0)
        return GpuVendor::Nvidia;
    if (FindNoCase(adapterName, "intel") >= 0)
        return GpuVendor::Intel;
    if (FindNoCase(adapterName, "radeon") >= 0)
        return GpuVendor::Amd;
    return GpuVendor::None;
}

// The hardware type decides the decoding option and the vendor, the preset decides the encoder,
// and the GPU variant is taken only if the preset has one and the vendor is known. Type 4 with a
// Radeon adapter and preset 1 gives "-hwaccel dxva2" and hevc_amf; type 0 with the same preset
// gives no decoding option and libx265.
ProxyEncoderChoice ChooseProxyEncoder(int hardwareType, int presetId,
                                      const std::string& adapterName) {
    ProxyEncoderChoice choice;
    GpuVendor vendor = GpuVendor::None;
    switch (hardwareType) {
    case 0:
        break;
    case 1:
        choice.decoding = "-hwaccel nvdec";
        vendor = GpuVendor::Nvidia;
        break;
    case 3:
    case 7:
        choice.decoding = "-hwaccel qsv";
        vendor = GpuVendor::Intel;
        break;
    case 4:
        choice.decoding = "-hwaccel dxva2";
        vendor = DetectGpuVendor(adapterName);
        break;
    case 5:
        choice.decoding = "-hwaccel d3d11va";
        vendor = DetectGpuVendor(adapterName);
        break;
    case 6:
        choice.decoding = "-hwaccel cuda";
        vendor = GpuVendor::Nvidia;
        break;
    case 8:
        choice.decoding = "-hwaccel opencl";
        vendor = DetectGpuVendor(adapterName);
        break;
    case 256:
        // Here the vendor must be known first, because the decoding option follows from it.
        vendor = DetectGpuVendor(adapterName);
        choice.decoding = vendor == GpuVendor::Nvidia  ? "-hwaccel cuda"
                          : vendor == GpuVendor::Intel ? "-hwaccel qsv"
                          : vendor == GpuVendor::Amd   ? "-hwaccel d3d11va"
                                                       : "-hwaccel dxva2";
        break;
    default: // 2 and any other value
        // No decoding option is set, but a recognised adapter still gets its GPU encoder.
        vendor = DetectGpuVendor(adapterName);
        break;
    }
    choice.encoder = kDefaultEncoder;
    for (const Preset& preset : kPresets)
        if (preset.id == presetId) {
            choice.presetName = preset.name;
            choice.encoder = preset.cpu;
            // Testing the first entry is enough because a row has either all three GPU encoders or
            // none.
            if (preset.gpu[0] && vendor != GpuVendor::None)
                choice.encoder = preset.gpu[vendor == GpuVendor::Nvidia  ? 0
                                            : vendor == GpuVendor::Intel ? 1
                                                                         : 2];
            break;
        }
    choice.format = "-f mov";
    // Apple's players expect HEVC in a MOV file to carry the tag hvc1.
    if (choice.presetName && *choice.presetName == "h265")
        choice.format += " -tag:v hvc1";
    return choice;
}

std::string ProxyScaleFilter(int resizeMode) {
    static constexpr const char* kNames[] = {"neighbor", "bilinear", "bicubic", "spline",
                                             "lanczos",  "bilinear", "bilinear"};
    // The range test has to match the table's seven entries; a mode outside 0 to 6 is treated as
    // bilinear.
    return resizeMode >= 0 && resizeMode <= 6 ? kNames[resizeMode] : "bilinear";
}

// The order carries meaning: the decoding options stand before -i and so apply to the input, while
// encoder, filter, audio and format come after it and apply to the output. As the output name ends
// in .tmp, the container cannot be told from it and must come from the format option.
std::vector<std::string> EncoderArguments::ToArgv() const {
    std::vector<std::string> argv;
    const auto add = [&](const std::string& options) {
        for (std::string& word : SplitOptions(options))
            argv.push_back(std::move(word));
    };
    add(progress);
    add(decoding);
    argv.push_back("-i");
    argv.push_back(input);
    argv.push_back("-c:v");
    add(encoder);
    if (!scaleFilter.empty()) {
        argv.push_back("-vf");
        argv.push_back(scaleFilter);
    }
    add(gop);
    add(audio);
    add(format);
    argv.push_back(outputBase + ".tmp");
    argv.push_back("-y");
    add(helperFlag);
    return argv;
}

// Used for the log line only; the program gets the words from ToArgv. The quotes are for the
// reader, and a change to the order in ToArgv needs the same change here.
std::string EncoderArguments::ToText() const {
    const std::string scale = scaleFilter.empty() ? std::string() : "-vf \"" + scaleFilter + "\"";
    return progress + " " + decoding + " -i \"" + input + "\" -c:v " + encoder + " " + scale + " " +
           gop + " " + audio + " " + format + " \"" + outputBase + ".tmp\" -y " + helperFlag;
}

// Checks in turn that the path exists, is a regular file, is not writable by group or others and
// can be executed by this process. The first failed check ends it and gives the reason, which
// stays untouched on success and may be null. stat follows links, so a link is judged by its
// target.
bool IsTrustedHelper(const std::string& path, std::string* reason) {
    struct stat st {};
    const auto fail = [&](const char* why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (path.empty() || stat(path.c_str(), &st) != 0)
        return fail("missing");
    if (!S_ISREG(st.st_mode))
        return fail("not a regular file");
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return fail("writable by group or others");
    if (access(path.c_str(), X_OK) != 0)
        return fail("not executable");
    return true;
}

// --- the progress listener

struct CProxyFile::Listener {
    enum class Accept { Pending, Done, Failed };
    // Must stay the first of the three: acceptor and socket are built on it and have to be
    // destroyed before it.
    asio::io_context io;
    tcp::acceptor acceptor{io};
    tcp::socket socket{io};
    Accept accept = Accept::Pending;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    unsigned short port = 0;

    // Opens the port and starts one accept, which completes only when ReadProgress polls the io
    // context. The handler keeps this pointer, so the object must not move. The set-up calls throw
    // on failure, and CreateProxyFileInternal then goes on without real progress.
    Listener() {
        acceptor.open(tcp::v4());
        acceptor.set_option(tcp::acceptor::reuse_address(true));
        // Port 0 lets the system choose a free one, read back below for the helper's arguments;
        // the loopback address accepts connections from this machine only.
        acceptor.bind(tcp::endpoint(asio::ip::address_v4::loopback(), 0));
        acceptor.listen(asio::socket_base::max_listen_connections);
        acceptor.set_option(tcp::no_delay(true));
        port = acceptor.local_endpoint().port();
        acceptor.async_accept(socket, [this](const boost::system::error_code& error) {
            accept = error ? Accept::Failed : Accept::Done;
            if (!error) {
                boost::system::error_code ignored;
                socket.set_option(tcp::no_delay(true), ignored);
                // Makes read_some return would_block when nothing is there, instead of holding up
                // the loop in RunHelper.
                socket.non_blocking(true, ignored);
            }
        });
    }
    // The error code forms are used so that closing cannot throw out of a destructor.
    ~Listener() {
        boost::system::error_code ignored;
        socket.close(ignored);
        acceptor.close(ignored);
    }
};

// A runner passed in is not owned and must outlive this object; only one made here is kept in
// m_OwnRunner.
CProxyFile::CProxyFile(ProxyServices services) : m_Services(std::move(services)) {
    if (!m_Services.runner) {
        m_OwnRunner = MakeSpawnRunner();
        m_Services.runner = m_OwnRunner.get();
    }
}

// Defined here because destroying the listener needs its full type, which only this file has.
CProxyFile::~CProxyFile() = default;

bool CProxyFile::ProgressReported() const {
    return m_ProgressReported;
}

ProxyFrameSize CProxyFile::ComputeProxySize(int targetHeight, int width, int height, int aspectX,
                                            int aspectY) {
    return ComputeProxyFrameSize(targetHeight, width, height, aspectX, aspectY);
}

// A proxy less than 64 lines lower than the source is not worth scaling, so the source height is
// kept. A target of 720 holds for 1080 lines (360 fewer), but 768 lines stay 768 (48 fewer), as
// does any source lower than the target.
int CProxyFile::ProxyTargetHeight(int resolutionIndex, int sourceHeight) {
    const int target = ProxyLinesOfCode(resolutionIndex);
    if (target == 0 || sourceHeight - target < 64)
        return sourceHeight;
    return target;
}

// The path is set in any case; an empty digest marks a file that is missing or empty.
void CProxyFile::LinkProxy(ProxyLink& link, const std::string& path) {
    link.path = path;
    link.md5 = PathExistsNonEmpty(path) ? qc::hashes::GetFileMD5(path, true) : std::string();
}

// Without real reports the callback still has to be called, since it is the only way to cancel. It
// gets a random position between 0 and the duration, and a true result turns the state into 2.
void CProxyFile::ReportRandom(int& state) {
    if (!m_Progress)
        return;
    static thread_local std::mt19937 random{std::random_device{}()};
    // The distribution requires its upper bound not to be below the lower one, so a negative
    // duration is raised to 0.
    std::uniform_int_distribution<std::int64_t> pick(0, std::max<std::int64_t>(m_Duration, 0));
    if (m_Progress(0, pick(random), m_Duration)) {
        QC_LOG_WARNING("Proxy creation canceled");
        state = 2;
    }
}

// Returns true only when the callback cancels. Socket data can break anywhere, so an unfinished
// line waits in m_Pending: "out_time_ms=25" followed by "00000\n" is read as 2500000, which is
// position 2.
bool CProxyFile::ParseProgressBlock(const std::string& block) {
    std::string text = m_Pending + block;
    m_Pending.clear();
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            // An unfinished line waits for the next block; an endless one is dropped.
            if (text.size() - at <= 256)
                m_Pending = text.substr(at);
            break;
        }
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t equals = line.find('=');
        // The whole key before the equals sign is compared, so a longer or shorter name does not
        // match.
        if (equals == std::string::npos || line.compare(0, equals, "out_time_ms") != 0)
            continue;
        const std::string value = line.substr(equals + 1);
        // An encoder may send "N/A" before its first frame: that report is ignored.
        std::size_t used = 0;
        long long micro = 0;
        try {
            micro = std::stoll(value, &used, 10);
        } catch (const std::exception&) {
            continue;
        }
        // stoll stops at the first character that is no digit; a value such as "12x" is dropped
        // here instead of counting as 12.
        if (used != value.size())
            continue;
        m_ProgressReported = true;
        // Despite the key's name the value is in microseconds. Whole seconds are kept, to match
        // m_Duration.
        m_Position = micro / 1000000;
        if (m_Progress && m_Progress(0, m_Position, m_Duration)) {
            QC_LOG_WARNING("Proxy creation canceled");
            return true;
        }
        break; // only the first report of a block counts
    }
    return false;
}

// State 0 means real progress is expected, 1 that it is lost and positions are made up, 2 that the
// user cancelled. A state other than 0 never goes back to 0, and 1 is no failure: the helper keeps
// running.
int CProxyFile::ReadProgress(int state) {
    if (state != 0) {
        ReportRandom(state);
        return state;
    }
    if (!m_Listener)
        return 1;
    Listener& listener = *m_Listener;
    if (listener.accept != Listener::Accept::Done) {
        // The callback is also asked while no connection exists, so the user can cancel a helper
        // that never connects.
        if (m_Progress && m_Progress(0, m_Position, m_Duration)) {
            QC_LOG_WARNING("Proxy creation canceled");
            return 2;
        }
        // A helper that does not connect in time is not stopped; the loop merely changes to
        // made-up progress.
        if (std::chrono::steady_clock::now() - listener.start > m_Services.acceptTimeout) {
            boost::system::error_code ignored;
            listener.acceptor.cancel(ignored);
            return 1;
        }
        // poll runs only handlers that are ready and does not wait. An io context that has run out
        // of work stops, and restart lets a later poll run handlers again.
        listener.io.poll();
        listener.io.restart();
        if (listener.accept == Listener::Accept::Failed)
            return 1;
        if (listener.accept == Listener::Accept::Pending)
            return 0;
    }
    // Connected: read what has come, waiting briefly so the paint pump and cancel keep working.
    pollfd wait{listener.socket.native_handle(), POLLIN, 0};
    // Waits at most 10 ms; a timeout leaves the state at 0 and the next round tries again.
    if (::poll(&wait, 1, 10) <= 0)
        return 0;
    char buffer[1024];
    boost::system::error_code error;
    const std::size_t read = listener.socket.read_some(asio::buffer(buffer), error);
    if (error == asio::error::would_block || error == asio::error::try_again)
        return 0;
    // The helper closed its end. This does not say whether it succeeded; RunHelper decides that by
    // the exit code.
    if (error == asio::error::eof) {
        QC_LOG_ERROR("boost::asio::error::eof");
        return 1;
    }
    if (error) {
        QC_LOG_ERROR("Boost error: %s", error.message().c_str());
        return 1;
    }
    return ParseProgressBlock(std::string(buffer, read)) ? 2 : 0;
}

// The helper writes base.tmp, the same name ToArgv builds from outputBase, and only exit code 0
// turns it into base.mov. A cancelled or failed run thus leaves no partial .mov, returns false and
// does not touch the link.
bool CProxyFile::RunHelper(ProxyLink& link, const std::string& folder, const std::string& base,
                           const EncoderArguments& arguments) {
    const fs::path temp = base + ".tmp", final = base + ".mov",
                   log = fs::path(folder) / "progress.log";
    // Files left by an earlier run are removed first, so that a .tmp found later comes from this
    // run.
    RemoveQuietly(temp);
    RemoveQuietly(log);
    std::string reason;
    if (!IsTrustedHelper(m_Services.helperPath, &reason)) {
        QC_LOG_ERROR("Proxy helper %s not started: %s", m_Services.helperPath.c_str(),
                     reason.c_str());
        return false;
    }
    QC_LOG_INFO("Proxy helper: %s", arguments.ToText().c_str());
    const pid_t process =
        m_Services.runner->Start(m_Services.helperPath, arguments.ToArgv(), folder);
    if (process < 0) {
        QC_LOG_ERROR("Proxy helper %s could not be started", m_Services.helperPath.c_str());
        return false;
    }
    // Without a listener there is nothing to read, so the loop starts with made-up progress.
    int state = m_Listener ? 0 : 1;
    bool killed = false;
    int exitCode = 1;
    for (;;) {
        try {
            state = ReadProgress(state);
        } catch (const std::exception& e) {
            // The encoder keeps running; only its progress is lost.
            QC_LOG_ERROR("Exception: %s", e.what());
            state = 1;
        }
        // The kill is sent once, and the loop goes on until Poll sees the end, so the process is
        // reaped before its files are removed. It comes before Poll because the process id is no
        // longer valid after that.
        if (state == 2 && !killed) {
            m_Services.runner->Kill(process);
            killed = true;
        }
        if (m_Services.pumpPaint)
            m_Services.pumpPaint();
        if (const std::optional<int> done = m_Services.runner->Poll(process)) {
            exitCode = *done;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    bool ok = exitCode == 0;
    if (!ok) {
        QC_LOG_WARNING("Proxy dwExitCode: %d", exitCode);
    } else {
        // The finished file takes the old one's place in one step.
        std::error_code error;
        fs::rename(temp, final, error);
        if (error) {
            QC_LOG_ERROR("Proxy %s not renamed: %s", final.c_str(), error.message().c_str());
            ok = false;
        } else {
            LinkProxy(link, final.string());
            QC_LOG_INFO("New proxy linked: %s", final.c_str());
        }
    }
    // After a successful rename this name is gone and the call does nothing; otherwise it deletes
    // the unfinished output.
    RemoveQuietly(temp);
    RemoveQuietly(log);
    if (!ok)
        RemoveWriterLeftovers(folder);
    return ok;
}

// Makes one attempt: checks the digest, creates the folder, returns an existing proxy if there is
// one, and otherwise builds the arguments and runs the helper. progressReported tells the caller
// whether a real position arrived.
bool CProxyFile::CreateProxyFileInternal(ProxyLink& link, const std::string& proxyFolder,
                                         const CResourceVideo& video, int hardwareType,
                                         int presetId, int resolutionIndex,
                                         const ProxyProgress& progress, bool& progressReported) {
    m_Progress = progress;
    m_Position = 0;
    m_ProgressReported = false;
    m_Pending.clear();
    // Runs on every way out, early returns included. It hands the progress flag to the caller,
    // closes the port and lets go of the callback, which may refer to objects of the caller.
    struct Reset {
        CProxyFile& self;
        bool& reported;
        ~Reset() {
            reported = self.m_ProgressReported;
            self.m_Listener.reset();
            self.m_Progress = nullptr;
        }
    } reset{*this, progressReported};

    const int target = ProxyTargetHeight(resolutionIndex, video.m_nImageSizeCY);
    const ProxyFrameSize size = ComputeProxySize(target, video.m_nImageSizeCX, video.m_nImageSizeCY,
                                                 video.m_nImageAspectCX, video.m_nImageAspectCY);
    if (!IsDigest(video.m_strMD5) || proxyFolder.empty()) {
        QC_LOG_ERROR("Can't create folder for proxy: %s (no digest)", proxyFolder.c_str());
        return false;
    }
    const std::string folder = (fs::path(proxyFolder) / video.m_strMD5).string();
    std::error_code error;
    fs::create_directories(folder, error);
    // The folder itself is tested, not the error of the call before, since a folder that already
    // exists is fine.
    if (!fs::is_directory(folder, error)) {
        QC_LOG_ERROR("Can't create folder for proxy: %s", folder.c_str());
        return false;
    }
    if (IProxyManager* manager = GetApplicationProxyManager())
        manager->AddProxyFolder(proxyFolder);
    const ProxyEncoderChoice choice =
        ChooseProxyEncoder(hardwareType, presetId, m_Services.adapterName);
    // Height 720 with the h264 preset gives "720p_h264", and an unknown preset just "720p".
    const std::string name = choice.presetName ? std::to_string(target) + "p_" + *choice.presetName
                                               : std::to_string(target) + "p";
    const std::string base = (fs::path(folder) / name).string();
    // The name holds only height and preset, so a proxy is reused whatever hardware type is asked
    // for now.
    if (fs::is_regular_file(base + ".mov", error)) {
        LinkProxy(link, base + ".mov");
        QC_LOG_INFO("New proxy linked: %s", (base + ".mov").c_str());
        return true;
    }

    EncoderArguments arguments;
    // A resource that keeps its frames as stored has its proxy made so.
    arguments.decoding =
        video.GetUseDisplayMatrix() ? choice.decoding : "-noautorotate " + choice.decoding;
    arguments.input = video.m_strCachedFile;
    arguments.encoder = choice.encoder;
    // One matching stream is enough to have all audio encoded as AAC, because the option applies
    // to every audio stream; otherwise the audio is copied unchanged.
    bool reencode = false;
    for (const TAudioStreamInfo& stream : video.GetMediaInfoBlock().AudioStreams)
        if (stream.CodecId == 86031 || stream.CodecId == 86080 ||
            FindNoCase(stream.CodecName, "opus") >= 0 || FindNoCase(stream.CodecName, "flac") >= 0)
            reencode = true;
    arguments.audio = reencode ? "-c:a aac" : "-c:a copy";
    arguments.format = choice.format;
    // Index 0 gets no filter at all. For a size of 1280 by 720 and resize mode 2 the text is
    // "scale = 1280:720 : flags = bicubic", whose spaces are why ToArgv adds it as one word.
    if (resolutionIndex != 0)
        arguments.scaleFilter = "scale = " + std::to_string(size.Width) + ":" +
                                std::to_string(size.Height) +
                                " : flags = " + ProxyScaleFilter(m_Services.resizeMode);
    arguments.outputBase = base;
    // Divided by 1000 and rounded to the nearest whole number, halves upward: 2500 becomes 3.
    // Positions are reported in the same unit.
    m_Duration = std::llround(video.GetDuration() / 1000.0);
    // The callback is asked once before anything starts, so an early cancel opens no port and runs
    // no program.
    if (m_Progress && m_Progress(0, 0, m_Duration)) {
        QC_LOG_WARNING("Proxy creation canceled");
        return false;
    }
    try {
        // The listener has to exist before the helper starts, because its port goes into the
        // arguments. If this fails, the progress option stays empty and the proxy is still made.
        m_Listener = std::make_unique<Listener>();
        arguments.progress = "-progress tcp://127.0.0.1:" + std::to_string(m_Listener->port);
    } catch (const std::exception& e) {
        QC_LOG_ERROR("Exception: %s", e.what());
        m_Listener.reset();
    }
    return RunHelper(link, folder, base, arguments);
}

namespace {
// A static inside the function is built on first use, so a provider can be set during program
// start in any order.
std::function<ProxyServices()>& ProgramServices() {
    static std::function<ProxyServices()> provider;
    return provider;
}
} // namespace

void SetProgramProxyServices(std::function<ProxyServices()> provider) {
    ProgramServices() = std::move(provider);
}

// The provider is called anew each time, so changed settings reach the next proxy; without one the
// default services are used.
ProxyServices GetProgramProxyServices() {
    return ProgramServices() ? ProgramServices()() : ProxyServices{};
}

// Works on a link of its own and changes the video only after success, so a failed or cancelled
// run keeps the old proxy link.
bool CreateVideoProxy(CResourceVideo& video, const std::string& proxyFolder, int hardwareType,
                      int presetId, int resolutionIndex, const ProxyProgress& progress) {
    CProxyFile file(GetProgramProxyServices());
    ProxyLink link;
    if (!file.CreateProxyFile(link, proxyFolder, video, hardwareType, presetId, resolutionIndex,
                              progress))
        return false;
    video.SetProxyLink(link.path, link.md5);
    return true;
}

// Tries the chosen hardware and, for presets 0 and 1, the ones with GPU encoders, may try once
// more with hardware type 0. The second try needs a first one that failed without a real position
// and within 5 seconds, which points to a GPU encoder that did not start. A failure after 2
// seconds without a report is retried, one after 8 seconds is not.
bool CProxyFile::CreateProxyFile(ProxyLink& link, const std::string& proxyFolder,
                                 const CResourceVideo& video, int hardwareType, int presetId,
                                 int resolutionIndex, const ProxyProgress& progress) {
    bool reported = false;
    if (hardwareType == 0 || presetId < 0 || presetId > 1)
        return CreateProxyFileInternal(link, proxyFolder, video, hardwareType, presetId,
                                       resolutionIndex, progress, reported);
    const auto start = std::chrono::steady_clock::now();
    const bool ok = CreateProxyFileInternal(link, proxyFolder, video, hardwareType, presetId,
                                            resolutionIndex, progress, reported);
    // Measured before the callback is asked, so the time a user takes to answer does not count
    // towards the 5 seconds.
    const auto took = std::chrono::steady_clock::now() - start;
    if (ok || reported)
        return ok;
    // The first argument 1 sets this call apart from ordinary progress, which passes 0; a true
    // result prevents the second try.
    if ((progress && progress(1, 0, 0)) || took > std::chrono::seconds(5))
        return false;
    return CreateProxyFileInternal(link, proxyFolder, video, 0, presetId, resolutionIndex, progress,
                                   reported);
}

} // namespace qc::formats
