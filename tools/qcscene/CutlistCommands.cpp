// qcscene commands over the cut list:
//   cutlist --clip SECONDS [--clip ...] [--zone FROM,TO ...] [--marker T ...] [--d2s T ...]
//           [--s2d T ...]
//       lays the clips end to end, adds each delete zone (displayed time, in the order given) and
//       each marker, and prints the displayed duration, the zones in source time, the zone marks
//       in effect, each clip's deleted time, the markers, and the asked mappings:
//         displayed duration 8
//         zone 0 start 2 length 2
//         mark 0 zone 0 displayed 2 start 2 length 2
//         clip 0 duration 10 deleted 2
//         marker 0 displayed 1 source 1
//         DisplayToSource(2) = 4
//         SourceToDisplay(3) = 2
//       A zone or marker the cut list refuses is named on stderr (exit 1).
#include <cstdio>
#include <string>
#include <vector>

#include "Commands.h"
#include "ToolArgs.h"
#include "model/cutlist/TimeLineModel.h"

namespace {

constexpr const char* kUsage =
    "--clip SECONDS [--clip ...] [--zone FROM,TO ...] [--marker T ...] [--d2s T ...] [--s2d T ...]";

int Cutlist(const std::vector<std::string>& args) {
    CTimeLineModel model;
    struct Mapping {
        bool toSource;
        double time;
    };
    std::vector<Mapping> mappings;
    int rc = 0;
    bool haveClip = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& opt = args[i];
        if (i + 1 >= args.size())
            return qctools::Refuse("qcscene", "cutlist: " + opt + " needs a value; " + kUsage);
        const std::string& value = args[++i];
        if (opt == "--zone") {
            const size_t comma = value.find(',');
            const auto from = comma == std::string::npos
                                  ? std::nullopt
                                  : qctools::ParseFinite(std::string_view(value).substr(0, comma));
            const auto to = comma == std::string::npos
                                ? std::nullopt
                                : qctools::ParseFinite(std::string_view(value).substr(comma + 1));
            if (!from || !to)
                return qctools::Refuse("qcscene", "cutlist: bad zone \"" + value + "\"");
            if (model.AddDelZone(*from, *to) < 0) {
                std::fprintf(stderr, "qcscene: cutlist: zone %s refused\n", value.c_str());
                rc = 1;
            }
            continue;
        }
        const auto number =
            opt == "--clip" ? qctools::ParseFinite(value, 0, 1e15) : qctools::ParseFinite(value);
        if (!number)
            return qctools::Refuse("qcscene", "cutlist: bad value \"" + value + "\" for " + opt);
        if (opt == "--clip") {
            model.AddClip(1, *number);
            haveClip = true;
        } else if (opt == "--marker") {
            if (model.AddMarker(*number, 0) < 0) {
                std::fprintf(stderr, "qcscene: cutlist: marker %s refused\n", value.c_str());
                rc = 1;
            }
        } else if (opt == "--d2s" || opt == "--s2d") {
            mappings.push_back({opt == "--d2s", *number});
        } else {
            return qctools::Refuse("qcscene", "cutlist: unknown option " + opt + "; " + kUsage);
        }
    }
    if (!haveClip)
        return qctools::Refuse("qcscene", std::string("cutlist: give a clip; ") + kUsage);

    std::printf("displayed duration %.10g\n", model.GetDisplayedDuration());
    for (const auto& z : model.GetDelZones())
        std::printf("zone %d start %.10g length %.10g\n", z.m_nId, z.m_dStart, z.m_dLength);
    int index = 0;
    for (const auto& m : model.GetZoneMarks())
        std::printf("mark %d zone %d displayed %.10g start %.10g length %.10g\n", index++,
                    m.m_nZoneId, m.m_dDisplayedPos, m.m_dStart, m.m_dLength);
    for (const auto& c : model.GetClips())
        std::printf("clip %d duration %.10g deleted %.10g\n", c.m_nId, c.m_dDuration,
                    c.m_dDeletedTime);
    for (const auto& m : model.GetMarkers())
        std::printf("marker %d displayed %.10g source %.10g%s\n", m.m_nId, m.m_dPosition,
                    m.m_dSourcePosition, m.m_bVisible ? "" : " hidden");
    for (const Mapping& m : mappings) {
        if (m.toSource)
            std::printf("DisplayToSource(%.10g) = %.10g\n", m.time, model.DisplayToSource(m.time));
        else
            std::printf("SourceToDisplay(%.10g) = %.10g\n", m.time, model.SourceToDisplay(m.time));
    }
    return rc;
}

} // namespace

QCSCENE_COMMAND("cutlist", kUsage, Cutlist);
