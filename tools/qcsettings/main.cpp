// qcsettings: runs the application's registry-settings steps against the current user's and the
// machine's hives (XDG_CONFIG_HOME, XDG_CONFIG_DIRS), for developers and scenario tests. The usage
// text below lists the commands.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "ToolArgs.h"
#include "ToolFiles.h"
#include "app/kinds/ProgramKinds.h"
#include "base/log/Logging.h"
#include "base/sysinfo/MemoryStatus.h"
#include "base/sysinfo/SystemInfo.h"
#include "pixel/core/PixelEngineContext.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/registry/Registry.h"
#include "settings/appregistry/RegistrySettings.h"
#include "settings/appsettings/CustomConfig.h"
#include "settings/params/AppParams.h"

using namespace qc;

namespace {

const char kUsage[] =
    "usage: qcsettings start [--memory BYTES] [--publish FILE] [--save]\n"
    "           the start-up steps: the temporary files killed writes left in the program's\n"
    "           folders removed, load the settings, default folders, first-run defaults (with\n"
    "           BYTES of total memory in place of the machine's); --publish writes the settings\n"
    "           block as XML to FILE; only --save writes the hives (the start's counter too)\n"
    "       qcsettings add-font NAME...   adds recent fonts, saving the settings each time\n"
    "       qcsettings save-current       writes \"current.settings\" in the data folder\n"
    "       qcsettings theme-suffix ICONSET\n"
    "           the icon theme suffix of an icon-set id (35629 to 35632)\n"
    "       qcsettings callbacks ID SIZE  the callback query's result in hexadecimal, for a\n"
    "           record of SIZE bytes (0 to 32)\n"
    "       qcsettings low-memory BYTES [--avail-page-file BYTES] [--avail-virtual BYTES]\n"
    "           1 when BYTES cannot be had, else 0 (the machine's figures unless given)\n"
    "       qcsettings sysinfo LOGFILE    writes the system information lines into a plain log\n"
    "       qcsettings custom-config [FILE]\n"
    "           the publisher configuration that the start-up reads (or FILE, under the same\n"
    "           rules) as JSON, the password as \"***\"; null when there is none\n"
    "Exit status: 0 done, 1 a file could not be written, 2 bad arguments.\n";

int Refuse(const std::string& message) {
    return qctools::Refuse("qcsettings", message);
}

// Parses a byte count, or gives nullopt for text that ParseInteger refuses. The bounds are 0 and
// INT64_MAX, so the cast to unsigned meets no negative number. Zero is accepted here; a command
// that cannot use it has to refuse it itself.
std::optional<std::uint64_t> Bytes(const std::string& text) {
    const auto v = qctools::ParseInteger(text, 0, INT64_MAX);
    return v ? std::optional<std::uint64_t>(std::uint64_t(*v)) : std::nullopt;
}

// A start that was not asked to save writes nothing: loading the settings counts the start in the
// machine hive, so the machine hive is read from a copy in a scratch folder for the run and the
// copy is removed afterwards.
class ScratchMachineHive {
public:
    // Makes the folder, points XDG_CONFIG_DIRS at it and copies the machine hive to where HivePath
    // then finds it. It has to be constructed before the settings are loaded, or the load would
    // work on the real hive.
    ScratchMachineHive() {
        namespace fs = std::filesystem;
        std::error_code error;
        std::string pattern = (fs::temp_directory_path(error) / "qcsettings-XXXXXX").string();
        // mkdtemp fills in the XXXXXX inside the string's own buffer, so pattern holds the real
        // name afterwards. Returning early leaves m_folder empty, which Ready reports and the
        // destructor takes as nothing to remove.
        if (error || !::mkdtemp(pattern.data()))
            return;
        m_folder = pattern;
        // The real path is taken before the variable changes. After setenv the same call gives the
        // path below the scratch folder, and the copy would have itself as its source.
        const std::string real = regstore::HivePath(HKEY_LOCAL_MACHINE);
        ::setenv("XDG_CONFIG_DIRS", m_folder.c_str(), 1);
        const fs::path copy = regstore::HivePath(HKEY_LOCAL_MACHINE);
        fs::create_directories(copy.parent_path(), error);
        // A machine without a hive is a normal case: nothing is copied and the run starts from an
        // empty one.
        if (fs::is_regular_file(real, error))
            fs::copy_file(real, copy, error);
    }
    ~ScratchMachineHive() {
        std::error_code error;
        // The error_code form of remove_all reports a failed removal in error instead of throwing
        // out of a destructor.
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder, error);
    }
    bool Ready() const { return !m_folder.empty(); }

private:
    std::string m_folder;
};

// Says that the settings cannot be kept (once a run), with the path and the cause: the first
// error the hive's writer logged, or why the hive's folder takes no file.
bool SayNotKept(const qctools::CFirstLoggedError& errors) {
    static bool told = false;
    // exchange sets the flag and hands back its old value, so only the first call prints, however
    // many saves fail in the run.
    if (!std::exchange(told, true)) {
        std::string why = errors.First();
        if (why.empty())
            why = qctools::WhyCannotWrite(regstore::HivePath(HKEY_CURRENT_USER));
        std::fprintf(stderr, "qcsettings: the settings cannot be kept: %s\n", why.c_str());
    }
    // The constant false lets callers write "save || SayNotKept(errors)": the message is printed
    // only after a failed save, and the whole expression is then false.
    return false;
}

} // namespace

// Help is answered before any settings object exists. After that the shared setup runs once and
// one branch per command does the work and returns, so a new command needs its own return or it
// falls through to the refusal at the end.
static int ToolMain(int argc, char** argv) {
    if (argc < 2)
        return Refuse("give a command");
    const std::string cmd = argv[1];
    if (qctools::IsHelp(cmd))
        return qctools::PrintHelp(kUsage);
    settings::GetAppParams();
    // The kinds, as the program registers them before its settings load: the settings read and
    // write every kind's timeline colours.
    qc::app::RegisterProgramKinds();
    settings::CRegistrySettings s;
    if (cmd == "start") {
        std::uint64_t memory = 0;
        std::string publish;
        bool save = false;
        for (int i = 2; i < argc; ++i) {
            // The i + 1 test keeps the ++i below within argv. A trailing --memory with no value
            // fails the test and ends in the "unexpected" refusal.
            if (!std::strcmp(argv[i], "--memory") && i + 1 < argc) {
                // Zero is refused because memory == 0 already means that the option was not given
                // and the machine's own figure applies.
                const auto bytes = Bytes(argv[++i]);
                if (!bytes || *bytes == 0)
                    return Refuse(std::string("start: --memory is a number of bytes, not \"") +
                                  argv[i] + "\"");
                memory = *bytes;
            } else if (!std::strcmp(argv[i], "--publish") && i + 1 < argc && *argv[i + 1]) {
                // An empty FILE does not reach this line, since an empty publish string stands for
                // "do not publish" further down.
                publish = argv[++i];
            } else if (!std::strcmp(argv[i], "--save")) {
                save = true;
            } else {
                return Refuse(std::string("start: unexpected \"") + argv[i] + "\"");
            }
        }
        // The guard is built only when --save is absent; with --save the optional stays empty and
        // the real machine hive is used. It is declared at this level so that the scratch copy
        // lasts through load, defaults and report, and goes when the branch returns.
        std::optional<ScratchMachineHive> scratch;
        if (!save && !scratch.emplace().Ready()) {
            std::fprintf(stderr, "qcsettings: cannot make a scratch folder: %s\n",
                         std::strerror(errno));
            return 1;
        }
        const int removed = settings::CRegistrySettings::RemoveLeftTemporaries();
        s.LoadRegistrySettings();
        s.SetDefaultFolders(false);
        // The first-run flag is read from s, so this has to follow the load. A counter of 1 still
        // counts as a first run, 2 does not.
        s.ApplyFirstRunDefaults(s.m_nCounterAtStart < 2, memory);
        if (!publish.empty()) {
            media::Ref<media::IPropertyBag> doc = media::CreatePropertyBag();
            settings::CRegistrySettings::PublishCoreSettings(doc.Get(), "", "/opt/quillcut/");
            // A negative result is a failure. The return comes before the save below, so a start
            // that cannot publish leaves its settings unsaved even with --save.
            if (doc->SaveToFile(publish) < 0) {
                std::fprintf(stderr, "qcsettings: cannot write %s\n", publish.c_str());
                return 1;
            }
        }
        bool kept = true;
        if (save) {
            // Declared before the save so that it is already listening when the hive's writer logs
            // its error; SayNotKept then reads the cause from it.
            const qctools::CFirstLoggedError errors;
            kept = s.TrySaveRegistrySettings() || SayNotKept(errors);
        }
        // The report is printed after a failed save as well; only the exit status tells the two
        // apart.
        const auto& p = settings::GetAppParams();
        std::printf("RunningCounter=%d LangID=%d Version=%u\n", p.RunningCounter, p.LangID,
                    unsigned(s.m_dwVersion));
        if (removed > 0)
            std::printf("left temporary files removed: %d\n", removed);
        return kept ? 0 : 1;
    }
    if (cmd == "add-font") {
        if (argc < 3)
            return Refuse("add-font: give one NAME or more");
        // Loading first makes the new names join the stored list; each save would otherwise write
        // a list that lacks the user's earlier fonts.
        s.LoadRegistrySettings();
        bool kept = true;
        {
            const qctools::CFirstLoggedError errors;
            // The call stands to the left of "&& kept" on purpose: the other way round, one failed
            // save would short-circuit the rest and the remaining names would not be added.
            for (int i = 2; i < argc; ++i)
                kept = (s.AddRecentFont(argv[i]) || SayNotKept(errors)) && kept;
        }
        for (const auto& f : s.m_RecentFonts)
            std::printf("%s\n", f.c_str());
        return kept ? 0 : 1;
    }
    if (cmd == "save-current") {
        if (argc != 2)
            return Refuse("save-current takes no arguments");
        if (s.SaveParamsToXML())
            return 0;
        std::fprintf(stderr, "qcsettings: cannot write current.settings\n");
        return 1;
    }
    if (cmd == "theme-suffix") {
        // A wrong number of arguments gives nullopt just as a bad number does, so one refusal
        // covers both. The INT32 bounds make the later cast to int lossless.
        const auto id =
            argc == 3 ? qctools::ParseInteger(argv[2], INT32_MIN, INT32_MAX) : std::nullopt;
        if (!id)
            return Refuse("theme-suffix: give one ICONSET number");
        std::printf("%s\n", settings::GetThemeSuffix(int(*id)).c_str());
        return 0;
    }
    if (cmd == "callbacks") {
        const auto id =
            argc == 4 ? qctools::ParseInteger(argv[2], INT32_MIN, INT32_MAX) : std::nullopt;
        const auto size = argc == 4 ? qctools::ParseInteger(argv[3], 0, 32) : std::nullopt;
        if (!id || !size)
            return Refuse("callbacks: give an ID number and a SIZE of 0 to 32 bytes");
        // The record has its own size in the first 4 bytes and the function pointer at offset 8.
        // SIZE is capped at 32, the length of this buffer, so a size the query believes does not
        // reach past it. With 16 the pointer slot, bytes 8 to 15, lies inside the record; with 8
        // it does not.
        unsigned char record[32] = {};
        const std::uint32_t bytes = std::uint32_t(*size);
        std::memcpy(record, &bytes, 4);
        const HRESULT hr = settings::QueryAppCallback(int(*id), 0, record);
        // The record started as zeros, so a slot the query left alone reads as "none". Only
        // presence is printed, because an address can differ between runs.
        std::uint64_t fn = 0;
        std::memcpy(&fn, record + 8, 8);
        std::printf("0x%.8X %s\n", unsigned(hr), fn ? "function" : "none");
        return 0;
    }
    if (cmd == "low-memory") {
        const auto wanted = argc >= 3 ? Bytes(argv[2]) : std::nullopt;
        if (!wanted)
            return Refuse("low-memory: give a number of BYTES");
        // When the machine's figures cannot be read, a default record takes their place, so the
        // options below have something to write into.
        auto status = sysinfo::ReadMemoryStatus();
        if (!status)
            status = sysinfo::MemoryStatus{};
        for (int i = 3; i < argc; ++i) {
            // A false page means either the other option or an unknown word; the condition below
            // refuses the unknown word and an option without a value.
            const bool page = !std::strcmp(argv[i], "--avail-page-file");
            if ((!page && std::strcmp(argv[i], "--avail-virtual")) || i + 1 >= argc)
                return Refuse(std::string("low-memory: unexpected \"") + argv[i] + "\"");
            const auto bytes = Bytes(argv[++i]);
            // The ++i above has moved on to the value, so argv[i - 1] is the option's name in this
            // message.
            if (!bytes)
                return Refuse(std::string("low-memory: ") + argv[i - 1] +
                              " is a number of bytes, not \"" + argv[i] + "\"");
            (page ? status->ullAvailPageFile : status->ullAvailVirtual) = *bytes;
        }
        // More than three arguments means that an option was given, and only then is the source
        // replaced. The lambda holds its own copy of status, in which a figure not named on the
        // command line keeps the machine's value.
        if (argc > 3)
            sysinfo::SetMemoryStatusSource([status] { return status; });
        std::printf("%d\n", sysinfo::IsLowMemory(*wanted) ? 1 : 0);
        return 0;
    }
    if (cmd == "sysinfo") {
        if (argc != 3 || !*argv[2])
            return Refuse("sysinfo: give one LOGFILE");
        std::error_code error;
        // Made absolute first because a bare name such as x.log has an empty parent path, which
        // would fail the folder check below.
        const std::filesystem::path folder =
            std::filesystem::absolute(argv[2], error).parent_path();
        if (!std::filesystem::is_directory(folder, error))
            return Refuse("sysinfo: the folder " + folder.string() + " does not exist");
        std::string refused;
        // Either sign stops the run: a false result or a reason in refused. A reason is printed as
        // it stands, and without one the file name is used. The string built inside the call lives
        // until fprintf returns, so its c_str stays valid.
        if (!logging::StartPlainLog(argv[2], &refused) || !refused.empty()) {
            std::fprintf(stderr, "qcsettings: %s\n",
                         refused.empty() ? (std::string(argv[2]) + ": cannot write").c_str()
                                         : refused.c_str());
            logging::CloseLogging();
            return 1;
        }
        // This reference keeps the log object alive past CloseLogging, so its write error can
        // still be asked for once logging has ended.
        const std::shared_ptr<logging::CPlainLog> log = logging::GetPlainLog();
        pixel::PixelEngineContext* ctx = pixel::GetPixelEngineContext();
        const pixel::CpuIdentity id = pixel::ReadCpuIdentity();
        sysinfo::CpuFigures cpu;
        cpu.vendor = ctx->vendor;
        cpu.brand = ctx->brand;
        cpu.leaf1Ecx = ctx->cpuidLeaf1Ecx;
        cpu.leaf1Edx = ctx->cpuidLeaf1Edx;
        cpu.leaf7Ebx = ctx->cpuidLeaf7Ebx;
        // The registers of extended leaf 0x80000001 mean something only if the processor reports
        // that leaf or a higher one as its maximum.
        cpu.hasExtendedLeaves = id.maxExtendedLeaf >= 0x80000001u;
        cpu.extLeaf1Ecx = ctx->cpuidExtLeaf1Ecx;
        cpu.extLeaf1Edx = ctx->cpuidExtLeaf1Edx;
        // A CPUID bit tells what the processor has, but AVX also needs the operating system to
        // save the wider registers, so these answers are recorded beside the raw bits.
        cpu.osAvx = pixel::OsSupportsAvx(ctx);
        cpu.osAes = pixel::OsSupportsAes(ctx);
        cpu.osAvx512 = pixel::OsSupportsAvx512(ctx);
        cpu.osFma3 = pixel::OsSupportsFma3(ctx);
        sysinfo::LogSystemInfo(1, &cpu, base::ReadOsVersionRecord());
        logging::CloseLogging();
        // A line that did not reach the file (a full disc) fails the run.
        if (const std::string failed = log->GetWriteError(); !failed.empty()) {
            std::fprintf(stderr, "qcsettings: %s: cannot write: %s\n", argv[2], failed.c_str());
            return 1;
        }
        return 0;
    }
    if (cmd == "custom-config") {
        if (argc > 3 || (argc == 3 && !*argv[2]))
            return Refuse("custom-config: give at most one FILE");
        settings::CustomConfigFile file;
        // The read's result is dropped in both branches: a file that the rules reject shows as
        // null in the output, not as a failed exit status.
        if (argc == 3) {
            (void)settings::ReadCustomConfigFile(argv[2], file);
        } else {
            for (const std::string& path : settings::CustomConfigPaths()) {
                std::error_code error;
                // symlink_status does not follow links, so a dangling link counts as present. The
                // first path present ends the search, even if its file is then rejected, and later
                // paths are not tried.
                if (!std::filesystem::exists(std::filesystem::symlink_status(path, error)))
                    continue;
                (void)settings::ReadCustomConfigFile(path, file);
                break;
            }
        }
        std::printf("%s\n", settings::CustomConfigToJson(file.config).c_str());
        return 0;
    }
    return Refuse("unknown command \"" + cmd + "\"");
}

int main(int argc, char** argv) {
    return qctools::RunGuarded("qcsettings", ToolMain, argc, argv);
}
