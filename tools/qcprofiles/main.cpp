// qcprofiles: the output profiles' option tables and profile files.
//
//   qcprofiles tables --type T --group G
//   qcprofiles copy IN OUT
//   qcprofiles list|create|save|restore-defaults|dump --group G --type T [--index I]
//              [--product P] [--install DIR]
//   qcprofiles recorder list|dump --format F [--index I] [--install DIR]
//
// "tables" prints the option lists the profile editors offer for output format type T in device
// group G as JSON; "copy" loads a profile list file into a profile-system object and saves it.
// The manager commands work on the stored profiles of a product's profile manager.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <cpprest/json.h>

#include "ManagerProfile.h"
#include "ToolArgs.h"
#include "ToolFiles.h"
#include "base/fsutil/ShellFolders.h"
#include "media/profiles/FormatLimitations.h"
#include "media/profiles/PirrotProfileManager.h"
#include "media/profiles/ProfileManager.h"
#include "platform/media/classes/Create.h"
#include "platform/media/profiles/ProfileSystem.h"

namespace {

using qctools::Usage;

// The ranges quoted here (type 0 to 28, group -1 to 16, recorder format 0 to 8) are typed again as
// limits in Tables and Recorder. Nothing links the two, so a change to one must be made in the
// other.
const char kUsage[] =
    "usage: qcprofiles tables --type T --group G\n"
    "       qcprofiles copy IN OUT\n"
    "  tables: prints as JSON the option lists the profile editors offer for the output format\n"
    "  type T (0 to 28) in the device group G (0 to 16; -1 = none): \"video\", \"framerate\",\n"
    "  \"resolution\", \"aspect\", \"audio\", \"audioBitrate\", \"ac3Bitrate\", \"amrBitrate\",\n"
    "  \"frequency\", \"pcmFrequency\", \"opusFrequency\" and \"channels\", each a list of "
    "value-table\n"
    "  positions (resolutions as [width, height] pairs, [0, 0] for \"Original\") or null where\n"
    "  the format offers none.\n"
    "  copy: loads the profile list file IN (root \"ProfileList\") and saves it as OUT; prints "
    "the\n"
    "  number of profiles.\n"
    "       qcprofiles list|create|save|restore-defaults|dump --group G --type T [--index I]\n"
    "                  [--product P] [--install DIR]\n"
    "  The stored profiles of device group G and output format type T of product P's profile\n"
    "  manager (Quillcut, Tessalon (default) or Ormbrel; factory profiles below DIR, default the\n"
    "  program's folder): list prints them as JSON (index, group, name, description); create\n"
    "  prints a new default profile and dump profile I (default 0) as a profile document;\n"
    "  save writes the list to the user's profile file and prints its path; restore-defaults\n"
    "  deletes that file, restores the list and prints its number of profiles.\n"
    "       qcprofiles recorder list|dump --format F [--index I] [--install DIR]\n"
    "  The same for the voice recorder's audio profiles of recorder format F (0 to 8).\n"
    "Exit status: 0 done, 1 the list did not load or save (the reason on stderr), 2 bad "
    "arguments.\n";

// A null entry becomes JSON null and an entry with count 0 becomes an empty array, so a reader can
// tell "not offered" from "offered but empty". With pairs set, count is the number of pairs and
// the list must hold twice as many numbers: count 2 over 0, 0, 640, 480 gives [[0,0],[640,480]].
web::json::value ListJson(const qc::profiles::LimitationEntry* entry, bool pairs) {
    if (!entry)
        return web::json::value::null();
    auto list = web::json::value::array();
    for (std::int32_t i = 0; i < entry->count; ++i) {
        if (pairs) {
            auto pair = web::json::value::array(2);
            pair[0] = entry->list[2 * i];
            pair[1] = entry->list[2 * i + 1];
            // Assigning past the end makes a cpprest array grow, so filling from index 0 upwards
            // leaves no null gaps.
            list[std::size_t(i)] = pair;
        } else {
            list[std::size_t(i)] = entry->list[i];
        }
    }
    return list;
}

// Both options are required and may come in either order; a repeated one takes its last value.
int Tables(const std::vector<std::string>& args) {
    // The unset mark is -2 because -1 is a valid group, meaning none.
    long long type = -2, group = -2;
    // args[0] is the command word itself, so options start at 1. ValueAfter has to move i on to
    // the value, or the next turn would refuse that value as an unknown argument.
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--type")
            type = qctools::WholeArgument(qctools::ValueAfter(args, i), 0, 28, "--type");
        else if (args[i] == "--group")
            group = qctools::WholeArgument(qctools::ValueAfter(args, i), -1, 16, "--group");
        else
            throw Usage{"unknown argument " + args[i]};
    }
    if (type == -2 || group == -2)
        throw Usage{"tables wants --type and --group"};
    const auto l = qc::profiles::BuildFormatLimitations(std::int32_t(group), std::int32_t(type));
    // The true asks cpprest to keep insertion order, so the keys print in the order written below
    // rather than sorted.
    auto out = web::json::value::object(true);
    out["video"] = ListJson(l.VideoCodecLimitations, false);
    out["framerate"] = ListJson(l.FramerateLimitations, false);
    // Only the resolutions are stored as width and height pairs; each other list is read as single
    // numbers.
    out["resolution"] = ListJson(l.ResolutionLimitations, true);
    out["aspect"] = ListJson(l.AspectLimitations, false);
    out["audio"] = ListJson(l.AudioCodecLimitations, false);
    out["audioBitrate"] = ListJson(l.AudioBitrateLimitations, false);
    out["ac3Bitrate"] = ListJson(l.AC3BitrateLimitations, false);
    out["amrBitrate"] = ListJson(l.AMRBitrateLimitations, false);
    out["frequency"] = ListJson(l.FrequencyLimitations, false);
    out["pcmFrequency"] = ListJson(l.PCMFrequencyLimitations, false);
    out["opusFrequency"] = ListJson(l.OpusFrequencyLimitations, false);
    out["channels"] = ListJson(l.ChannelsLimitations, false);
    std::printf("%s\n", out.serialize().c_str());
    return 0;
}

// The three arguments are the command word, IN and OUT. Each step returns at its first failure, so
// a list that did not load never reaches Save.
int Copy(const std::vector<std::string>& args) {
    if (args.size() != 3)
        throw Usage{"copy wants IN and OUT"};
    media::Ref<media::IProfileSystem> system;
    media::Result r = media::create(media::CLSID_ProfileSystem, system);
    if (FAILED(r)) {
        std::fprintf(stderr, "qcprofiles: no profile system: 0x%08X\n", unsigned(r));
        return 1;
    }
    // The outer r is reused here, so the message prints the code of the call that has just failed.
    // The cast to unsigned shows it as plain hexadecimal digits.
    if (r = system->Load(args[1]); FAILED(r)) {
        std::fprintf(stderr, "qcprofiles: %s did not load: 0x%08X\n", args[1].c_str(), unsigned(r));
        return 1;
    }
    if (r = system->Save(args[2]); FAILED(r)) {
        std::fprintf(stderr, "qcprofiles: %s was not saved: 0x%08X\n", args[2].c_str(),
                     unsigned(r));
        return 1;
    }
    std::printf("%d\n", int(system->GetCount()));
    return 0;
}

// Shared by Manager and Recorder, whose manager types differ: the callback hides which one the
// profiles come from. It is called once per index, in rising order, before this function returns,
// so callers may capture locals by reference.
web::json::value ProfileListJson(std::int32_t count,
                                 const std::function<media::Ref<media::IPropertyBag>(int)>& get) {
    auto list = web::json::value::array();
    for (std::int32_t i = 0; i < count; ++i) {
        media::Ref<media::IPropertyBag> p = get(i);
        auto row = web::json::value::object(true);
        row["index"] = i;
        // A null profile still gets its row, with empty strings, so that a row's index stays the
        // number to pass to --index.
        row["group"] = web::json::value::string(p ? p->GetString("ProfileGroup", 0, "") : "");
        row["name"] = web::json::value::string(p ? p->GetString("ProfileName", 0, "") : "");
        row["description"] =
            web::json::value::string(p ? p->GetString("ProfileDescription", 0, "") : "");
        list[std::size_t(i)] = row;
    }
    return list;
}

// Borrows the pointer for the call only. Callers pass Get() of a temporary Ref, which lives until
// the whole call expression ends. A null profile and one that fails to turn into text are reported
// alike, with status 1.
int PrintDocument(media::IPropertyBag* profile, const std::string& what) {
    std::string text;
    if (!profile || FAILED(profile->SaveToText(text))) {
        std::fprintf(stderr, "qcprofiles: no %s\n", what.c_str());
        return 1;
    }
    // Written by length, not as a format string, so a percent sign in a profile comes out
    // unchanged.
    std::fwrite(text.data(), 1, text.size(), stdout);
    // The empty test must come first, since back() on an empty string is undefined. The newline is
    // added only where the text lacks one.
    if (text.empty() || text.back() != '\n')
        std::printf("\n");
    return 0;
}

// Runs the five stored-profile commands. The options are read and the manager opened before the
// command is looked at, so all five share the same checks and messages.
int Manager(const std::vector<std::string>& args) {
    qctools::ManagerChoice choice;
    for (std::size_t i = 1; i < args.size(); ++i)
        if (!qctools::TakeManagerOption(args, i, choice))
            throw Usage{"unknown argument " + args[i]};
    // Unlike tables, which takes group -1, these commands need a real group.
    if (choice.group < 0 || choice.type < 0)
        throw Usage{args[0] + " wants --group and --type"};
    std::string error;
    auto m = qctools::OpenManager(choice, error);
    if (!m) {
        std::fprintf(stderr, "qcprofiles: %s\n", error.c_str());
        return 1;
    }
    // A negative index stands for "not given" and means the first profile.
    const std::int32_t index = choice.index < 0 ? 0 : std::int32_t(choice.index);
    const std::string& command = args[0];
    if (command == "list") {
        auto json = ProfileListJson(m->GetProfileCount(), [&](int i) { return m->GetProfile(i); });
        std::printf("%s\n", json.serialize().c_str());
        return 0;
    }
    // A printed profile names its format's container, so that it converts on its own.
    const std::int32_t container = m->GetFormatContainer(m->GetOutputFormatType());
    // Works on a copy, so the added container never gets into the manager's own profile. A
    // ContainerType above 0 is kept; a missing one reads as 0 and is filled in. With a format
    // container of 5, a profile without one prints 5, while a profile holding 7 still prints 7.
    // Null passes through for PrintDocument to report.
    auto standalone = [&](media::Ref<media::IPropertyBag> p) {
        if (!p)
            return p;
        auto copy = media::CreatePropertyBag();
        copy->CopyFrom(*p);
        if (copy->GetInt("ContainerType", 0, 0) <= 0)
            copy->PutInt("ContainerType", 0, container);
        return copy;
    };
    if (command == "create")
        return PrintDocument(standalone(m->CreateProfile(nullptr)).Get(), "profile");
    if (command == "dump")
        return PrintDocument(standalone(m->GetProfile(index)).Get(),
                             "profile " + std::to_string(index) + " of " +
                                 std::to_string(m->GetProfileCount()));
    if (command == "save") {
        // The user's profiles are kept in the user's data folder only: where it cannot be made
        // (a read-only or missing home), that is said, and nothing is written into the program's
        // own folder.
        const std::string data = qc::fsutil::GetShellFolder(qc::fsutil::CSIDL_APPDATA, false);
        const std::string path = m->GetUserProfilePath(false);
        std::error_code made;
        // rfind with position 0 can match only at the start, so this tests whether path begins
        // with data. Folders are made only then; elsewhere nothing is created.
        if (!data.empty() && path.rfind(data, 0) == 0)
            std::filesystem::create_directories(std::filesystem::path(path).parent_path(), made);
        // The prefix test is repeated because a skipped creation leaves the error code clear,
        // which alone would look like success.
        if (data.empty() || path.rfind(data, 0) != 0 || made) {
            std::fprintf(stderr, "qcprofiles: the profiles cannot be kept: %s\n",
                         qctools::WhyCannotWrite(
                             (data.empty() ? qc::fsutil::GetHomeFolder() : data) + "Tolvane/")
                             .c_str());
            return 1;
        }
        m->SaveProfiles();
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) {
            std::fprintf(stderr, "qcprofiles: %s was not saved: %s\n", path.c_str(),
                         qctools::WhyCannotWrite(path).c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
        return 0;
    }
    // Reached by elimination: ToolMain lets five commands in and four have returned above. A new
    // command added there needs its own branch before this line, or it would restore the defaults.
    m->RestoreDefaultProfiles();
    std::printf("%d\n", int(m->GetProfileCount()));
    return 0;
}

int Recorder(const std::vector<std::string>& args) {
    // The size test guards the reads of args[1]. As only list and dump pass, whatever is not list
    // further down is dump.
    if (args.size() < 2 || (args[1] != "list" && args[1] != "dump"))
        throw Usage{"recorder wants list or dump"};
    // Format 0 is valid, so -1 marks it as not given; index simply defaults to the first profile.
    long long format = -1, index = 0;
    std::string install;
    for (std::size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--format")
            format = qctools::WholeArgument(qctools::ValueAfter(args, i), 0, 8, "--format");
        else if (args[i] == "--index")
            index = qctools::WholeArgument(qctools::ValueAfter(args, i), 0, 1 << 20, "--index");
        else if (args[i] == "--install")
            install = qctools::ValueAfter(args, i);
        else
            throw Usage{"unknown argument " + args[i]};
    }
    if (format < 0)
        throw Usage{"recorder wants --format"};
    // The options are handed to the constructor, so they must be complete before the manager is
    // made.
    qc::profiles::ProfileManagerOptions options;
    options.installFolder =
        install.empty() ? qctools::DefaultInstallFolder("PirrotProfiles") : install;
    // A listing writes nothing: a list without a profile file shows its default in memory only.
    options.saveRestoredDefaults = false;
    qc::profiles::CPirrotProfileManager m("Pirrot", "PirrotProfiles", options);
    // The format must be set before the count or a profile is asked for, as both branches below
    // do.
    m.SetFormat(std::int32_t(format));
    if (args[1] == "list") {
        auto json = ProfileListJson(m.GetProfileCount(), [&](int i) { return m.GetProfile(i); });
        std::printf("%s\n", json.serialize().c_str());
        return 0;
    }
    // The document is printed as the manager returns it, without the container that Manager's dump
    // fills in.
    return PrintDocument(m.GetProfile(std::int32_t(index)).Get(),
                         "profile " + std::to_string(index) + " of " +
                             std::to_string(m.GetProfileCount()));
}

} // namespace

static int ToolMain(int argc, char** argv) {
    if (argc > 1 && qctools::IsHelp(argv[1]))
        return qctools::PrintHelp(kUsage);
    // The min keeps the range valid when argc is 0: it is then empty, while argc 3 gives the two
    // arguments after the program name.
    const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
    try {
        if (args.empty())
            throw Usage{
                "wants a command: tables, copy, list, create, save, restore-defaults, dump or "
                "recorder"};
        if (args[0] == "tables")
            return Tables(args);
        if (args[0] == "copy")
            return Copy(args);
        if (args[0] == "list" || args[0] == "create" || args[0] == "save" ||
            args[0] == "restore-defaults" || args[0] == "dump")
            return Manager(args);
        if (args[0] == "recorder")
            return Recorder(args);
        throw Usage{"unknown command " + args[0]};
    } catch (const Usage& u) {
        // Usage errors thrown at any depth in the commands end here. Exceptions of other types
        // pass on to RunGuarded.
        return qctools::Refuse("qcprofiles", u.text);
    }
}

int main(int argc, char** argv) {
    return qctools::RunGuarded("qcprofiles", ToolMain, argc, argv);
}
