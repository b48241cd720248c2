// qcprofiles: the output profiles' option tables and profile files.
//
//   qcprofiles tables --type T --group G
//   qcprofiles copy IN OUT
//
// "tables" prints the option lists the profile editors offer for output format type T in device
// group G as JSON; "copy" loads a profile list file into a profile-system object and saves it.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <cpprest/json.h>

#include "ToolArgs.h"
#include "media/profiles/FormatLimitations.h"
#include "platform/media/classes/Create.h"
#include "platform/media/profiles/ProfileSystem.h"

namespace {

using qctools::Usage;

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
    "Exit status: 0 done, 1 the list did not load or save (the reason on stderr), 2 bad "
    "arguments.\n";

web::json::value ListJson(const qc::profiles::LimitationEntry* entry, bool pairs) {
    if (!entry)
        return web::json::value::null();
    auto list = web::json::value::array();
    for (std::int32_t i = 0; i < entry->count; ++i) {
        if (pairs) {
            auto pair = web::json::value::array(2);
            pair[0] = entry->list[2 * i];
            pair[1] = entry->list[2 * i + 1];
            list[std::size_t(i)] = pair;
        } else {
            list[std::size_t(i)] = entry->list[i];
        }
    }
    return list;
}

int Tables(const std::vector<std::string>& args) {
    long long type = -2, group = -2;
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
    auto out = web::json::value::object(true);
    out["video"] = ListJson(l.VideoCodecLimitations, false);
    out["framerate"] = ListJson(l.FramerateLimitations, false);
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

int Copy(const std::vector<std::string>& args) {
    if (args.size() != 3)
        throw Usage{"copy wants IN and OUT"};
    media::Ref<media::IProfileSystem> system;
    media::Result r = media::create(media::CLSID_ProfileSystem, system);
    if (FAILED(r)) {
        std::fprintf(stderr, "qcprofiles: no profile system: 0x%08X\n", unsigned(r));
        return 1;
    }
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

} // namespace

static int ToolMain(int argc, char** argv) {
    if (argc > 1 && qctools::IsHelp(argv[1]))
        return qctools::PrintHelp(kUsage);
    const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
    try {
        if (args.empty())
            throw Usage{"wants a command: tables or copy"};
        if (args[0] == "tables")
            return Tables(args);
        if (args[0] == "copy")
            return Copy(args);
        throw Usage{"unknown command " + args[0]};
    } catch (const Usage& u) {
        return qctools::Refuse("qcprofiles", u.text);
    }
}

int main(int argc, char** argv) {
    return qctools::RunGuarded("qcprofiles", ToolMain, argc, argv);
}
