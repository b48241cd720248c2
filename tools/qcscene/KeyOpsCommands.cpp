// qcscene commands over the key-point operations at a frame:
//   keyops find --keys P,P,... --duration N --frame F
//       a double parameter with keys at the relative positions given (in order, 0 to 1) over an
//       owner of N frames; prints the index the search at frame F returns, followed by " exact"
//       when a key stands on that frame ("-1" when every key lies before it).
#include <cstdio>
#include <string>
#include <vector>

#include "Commands.h"
#include "ToolArgs.h"
#include "model/objectbase/KeyPointOps.h"
#include "model/params/ParameterComplexDouble.h"

namespace {

constexpr const char* kUsage = "find --keys P,P,... --duration N --frame F";

std::optional<std::vector<double>> ParsePositions(const std::string& text) {
    std::vector<double> positions;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const size_t end = comma == std::string::npos ? text.size() : comma;
        const auto p =
            qctools::ParseFinite(std::string_view(text).substr(start, end - start), 0, 1);
        if (!p || (!positions.empty() && *p < positions.back()))
            return std::nullopt;
        positions.push_back(*p);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return positions;
}

int KeyOps(const std::vector<std::string>& args) {
    if (args.empty() || args[0] != "find")
        return qctools::Refuse("qcscene", std::string("keyops: ") + kUsage);
    std::optional<std::vector<double>> keys;
    std::optional<long long> duration, frame;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& opt = args[i];
        if (i + 1 >= args.size())
            return qctools::Refuse("qcscene", "keyops: " + opt + " needs a value; " + kUsage);
        const std::string& value = args[++i];
        if (opt == "--keys")
            keys = ParsePositions(value);
        else if (opt == "--duration")
            duration = qctools::ParseInteger(value, 0, 1LL << 30);
        else if (opt == "--frame")
            frame = qctools::ParseInteger(value, -(1LL << 30), 1LL << 30);
        else
            return qctools::Refuse("qcscene", "keyops: unknown option \"" + opt + "\"");
        if ((opt == "--keys" && !keys) || (opt == "--duration" && !duration) ||
            (opt == "--frame" && !frame))
            return qctools::Refuse("qcscene", "keyops: bad value \"" + value + "\" for " + opt);
    }
    if (!keys || !duration || !frame)
        return qctools::Refuse("qcscene", std::string("keyops: ") + kUsage);
    CParameterComplexDouble parameter(nullptr, std::pair{0.0, 1.0}, "Value", "Value");
    parameter.DeleteAllPoints();
    for (double p : *keys)
        parameter.AppendKeyPoint(p, 0.0, 0, 3, 0, 0);
    parameter.SetChangingModeQuiet(2);
    bool exact = false;
    const int index = FindKeyPointAtFrame(int(*frame), int(*duration), &parameter, &exact);
    std::printf("%d%s\n", index, exact ? " exact" : "");
    return 0;
}

} // namespace

QCSCENE_COMMAND("keyops", kUsage, KeyOps);
