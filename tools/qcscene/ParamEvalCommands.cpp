// qcscene param-eval: values of a key-framed parameter frame by frame, for checking the evaluation
// against independent computations.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "Commands.h"
#include "model/params/ParamSettings.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"

namespace {

// Empty parts are kept: "a,,b" gives three parts, "a," gives two and an empty text gives one empty
// part. Handles and runs rely on this, since their place in the list decides which key they belong
// to.
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

// True only if the number fills the whole text. strtod also takes forms such as "inf" and "nan".
// *out may be written even when the result is false, so callers must test the result first.
bool ParseDouble(const std::string& s, double* out) {
    if (s.empty())
        return false;
    char* end = nullptr;
    *out = std::strtod(s.c_str(), &end);
    return end && *end == '\0';
}

// Base 0 lets the prefix choose the notation: "0x10" is 16, "010" is 8 and "10" is 10, which makes
// colours easy to give in hex. The result is a long long, and the narrower limits are the caller's
// to check.
bool ParseInt(const std::string& s, long long* out) {
    if (s.empty())
        return false;
    char* end = nullptr;
    *out = std::strtoll(s.c_str(), &end, 0);
    return end && *end == '\0';
}

// The settings of one evaluation, as EvaluateOnce reads them and Run applies them. The optional
// members tell a switch that was not given from one given with its default value.
struct Options {
    std::string kind;
    int mode = 0;
    int duration = 0;
    bool fullDuration = false;
    // Positions are numbers already, but values stay text: how to read them depends on the kind,
    // and --kind may come after --keys.
    std::vector<std::pair<double, std::string>> keys;
    // Entry i of the handles and of the runs belongs to key i; missing entries leave their keys
    // alone and surplus ones are ignored.
    std::vector<std::string> handles;
    std::vector<std::string> runs;
    std::optional<std::pair<double, double>> range;
    std::optional<int> smoothness;
    // Reaches the evaluation through the shared parameter settings that EvaluateOnce installs, not
    // through the parameter itself.
    bool freeSpline = false;
    // The end before the start makes the range empty, so without --frames no value lines are
    // printed.
    long long from = 0, to = -1;
    std::optional<double> at;
    std::optional<unsigned> shuffle;
    bool trajectories = false;
};

// Returns 2, so that a caller can report and leave in one statement.
int Fail(const std::string& message) {
    std::fprintf(stderr, "param-eval: %s\n", message.c_str());
    return 2;
}

// Applies handles ("dx1:dy1:dx2:dy2", "-" leaves a key's handles unset; an empty half too) and run
// settings ("smooth:type:prev:next") to the keys of a parameter with handles.
template <class P> bool ApplyKeyOptions(P& p, const Options& o, std::string* error) {
    // Decided at compile time: for a kind whose keys have no handles this step drops out, and
    // --handles is then ignored without an error.
    if constexpr (std::is_base_of_v<CParameterCPPoint, typename P::KeyPoint>)
        for (std::size_t i = 0;
             i < o.handles.size() && i < static_cast<std::size_t>(p.GetKeyPointCount()); ++i) {
            const std::string& h = o.handles[i];
            if (h == "-" || h.empty())
                continue;
            const auto parts = Split(h, ':');
            double v[4];
            if (parts.size() != 4 || !ParseDouble(parts[0], &v[0]) ||
                !ParseDouble(parts[1], &v[1]) || !ParseDouble(parts[2], &v[2]) ||
                !ParseDouble(parts[3], &v[3])) {
                *error = "bad handles \"" + h + "\"";
                return false;
            }
            auto* k = p.GetKeyPoint(static_cast<int>(i));
            k->SetHandle1(v[0], v[1]);
            k->SetHandle2(v[2], v[3]);
            // The four numbers are required together, so both handles are marked as set in one go.
            k->SetFlag(kCurveHandle1Set | kCurveHandle2Set, true);
        }
    // The same pattern for kinds with spline keys. Any nonzero first number means smooth; the
    // others are the curve type and the counts towards the previous and the next key.
    if constexpr (std::is_base_of_v<CParameterSplinePoints, typename P::KeyPoint>) {
        for (std::size_t i = 0;
             i < o.runs.size() && i < static_cast<std::size_t>(p.GetKeyPointCount()); ++i) {
            const auto parts = Split(o.runs[i], ':');
            long long v[4];
            if (parts.size() != 4 || !ParseInt(parts[0], &v[0]) || !ParseInt(parts[1], &v[1]) ||
                !ParseInt(parts[2], &v[2]) || !ParseInt(parts[3], &v[3])) {
                *error = "bad run settings \"" + o.runs[i] + "\"";
                return false;
            }
            auto* k = p.GetKeyPoint(static_cast<int>(i));
            k->SetSmooth(v[0] != 0);
            k->SetCurveType(static_cast<std::uint8_t>(v[1]));
            k->SetLowCount(static_cast<int>(v[2]));
            k->SetHighCount(static_cast<int>(v[3]));
        }
    }
    return true;
}

// Prints what the keys hold after Run has recalculated the curves: the points of each trajectory
// for spline keys, both handles and the flags for keys with handles. Every line names its key by
// index, so a checker can sort them apart.
template <class P> void PrintTrajectories(const P& p) {
    if constexpr (std::is_base_of_v<CParameterSplinePoints, typename P::KeyPoint>) {
        for (int i = 0; i < p.GetKeyPointCount(); ++i)
            for (const auto& s : p.GetKeyPoint(i)->GetTrajectory())
                std::printf("trajectory %d %.17g %.17g\n", i, s.first, s.second);
    }
    if constexpr (std::is_base_of_v<CParameterCPPoint, typename P::KeyPoint>) {
        for (int i = 0; i < p.GetKeyPointCount(); ++i) {
            const auto* k = p.GetKeyPoint(i);
            std::printf("handles %d %.17g %.17g %.17g %.17g %d\n", i, k->GetHandle1().dx,
                        k->GetHandle1().dy, k->GetHandle2().dx, k->GetHandle2().dy,
                        k->GetCurveFlags());
        }
    }
}

// Builds the parameter, then prints "t value" for every asked frame (in ascending order, whatever
// order the frames were evaluated in).
template <class P, class Parse, class Eval, class Print>
int Run(const Options& o, Parse parse, Eval eval, Print print) {
    P p(nullptr, typename P::Value{}, "param");
    // Drops whatever keys the new parameter starts with, so that those from --keys are the only
    // ones evaluated.
    p.DeleteAllPoints();
    for (std::size_t i = 0; i < o.keys.size(); ++i) {
        typename P::Value v{};
        if (!parse(o.keys[i].second, &v))
            return Fail("bad key value \"" + o.keys[i].second + "\"");
        // Spline kinds take their keys through AppendKeyPoint, where the first key differs from
        // the rest in one argument; run settings given by --runs replace these starting values in
        // the next step.
        if constexpr (std::is_base_of_v<CParameterSplinePoints, typename P::KeyPoint>)
            p.AppendKeyPoint(o.keys[i].first, v, i == 0 ? 1 : 0, 3, 0, 0);
        else
            p.AddKeyPoint(o.keys[i].first, v);
    }
    std::string error;
    // Needs all keys in place, as it finds them by the parameter's own index, and must come before
    // RecalcCurves, which works from the handles and run settings.
    if (!ApplyKeyOptions(p, o, &error))
        return Fail(error);
    if (o.fullDuration)
        p.SetFlags(kParamFlagFullDuration);
    if (o.range) {
        using V = typename P::Value;
        // The limits are read as doubles and cast to the kind's own value type, so for long a
        // limit of 1.9 becomes 1.
        p.SetRange(static_cast<V>(o.range->first), static_cast<V>(o.range->second));
    }
    if (o.smoothness)
        p.SetCurveSmoothness(*o.smoothness);
    // Mode, range, smoothness and key options are all set by now, so the recalculation below sees
    // the finished parameter.
    p.SetChangingModeQuiet(o.mode);
    p.RecalcCurves();
    if (o.trajectories)
        PrintTrajectories(p);
    // A single position replaces the frame list: its value is printed and the command ends. The
    // test of the kind is a compile-time one because GetDoubleParamAtFraction is called with the
    // double parameter itself.
    if (o.at) {
        if constexpr (std::is_same_v<P, CParameterComplexDouble>) {
            std::printf("%.17g %.17g\n", *o.at, GetDoubleParamAtFraction(&p, *o.at, o.duration));
            return 0;
        } else {
            return Fail("--at needs --kind double");
        }
    }
    std::vector<long long> frames;
    // Both ends are included: 0..3 gives four frames.
    for (long long t = o.from; t <= o.to; ++t)
        frames.push_back(t);
    std::vector<std::size_t> order(frames.size());
    // Holds indices into frames, not frame numbers, so it starts at 0 whatever the first frame is.
    std::iota(order.begin(), order.end(), 0);
    if (o.shuffle) {
        // A seed makes the mixed order repeatable. Comparing such a run with an ordered one shows
        // whether a value depends on the frames evaluated before it.
        std::mt19937 rng(*o.shuffle);
        std::shuffle(order.begin(), order.end(), rng);
    }
    std::vector<std::string> lines(frames.size());
    // Each answer is stored at its frame's own index. With frames 10..12 and the order 2, 0, 1 the
    // evaluation goes 12, 10, 11 and the output still reads 10, 11, 12.
    for (std::size_t i : order)
        lines[i] = std::to_string(frames[i]) + " " +
                   print(eval(p, static_cast<int>(frames[i]), o.duration));
    for (const auto& l : lines)
        std::printf("%s\n", l.c_str());
    return 0;
}

// 17 significant digits bring a double back exactly, at the price of forms like
// 0.10000000000000001 for 0.1. The long kind uses it too, as every 32-bit integer fits a double
// exactly.
std::string Number(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// Declared ahead because RunBatch calls it and stands before its definition.
int EvaluateOnce(const std::vector<std::string>& args);

// --batch: one evaluation a line of standard input (its arguments separated by tabs), each
// answer followed by "end CODE", so that a checker runs thousands of evaluations in one process.
int RunBatch() {
    std::string line;
    int worst = 0;
    // c is an int so that EOF stays distinct from every byte. A line is evaluated when its newline
    // arrives.
    for (int c; (c = std::getchar()) != EOF;) {
        if (c != '\n') {
            line += char(c);
            continue;
        }
        // An empty line splits into one empty argument, which EvaluateOnce refuses, so it too is
        // answered, with "end 2".
        const int code = EvaluateOnce(Split(line, '\t'));
        // A failed evaluation doesn't stop the batch; the highest code becomes the exit status.
        worst = std::max(worst, code);
        std::printf("end %d\n", code);
        // Output to a pipe is buffered; without the flush a checker that waits for an answer
        // before sending its next line would wait forever.
        std::fflush(stdout);
        line.clear();
    }
    return worst;
}

// --batch counts only as the sole argument. Batch lines go straight to EvaluateOnce, so one batch
// can't start another.
int ParamEvalCommand(const std::vector<std::string>& args) {
    if (args.size() == 1 && args[0] == "--batch")
        return RunBatch();
    return EvaluateOnce(args);
}

// Reads the arguments into Options, installs the shared parameter settings, and picks the Run
// instance for the kind with its functions for parsing, evaluating and printing. Errors return 2
// with a message on stderr; in a batch the next line starts again from fresh Options.
int EvaluateOnce(const std::vector<std::string>& args) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves i on through its reference, so the loop steps over the value; with nothing left it
        // returns false and i stays put.
        auto value = [&](std::string* out) {
            if (i + 1 >= args.size())
                return false;
            *out = args[++i];
            return true;
        };
        std::string v;
        long long n = 0;
        // Flags without a value are matched first, because the value() test further down would
        // swallow the next argument.
        if (a == "--full-duration") {
            o.fullDuration = true;
        } else if (a == "--free-spline") {
            o.freeSpline = true;
        } else if (a == "--trajectories") {
            o.trajectories = true;
        } else if (!value(&v)) {
            return Fail("missing value after " + a);
        } else if (a == "--kind") {
            o.kind = v;
        } else if (a == "--mode") {
            if (!ParseInt(v, &n) || n < 0 || n > 4)
                return Fail("--mode is a changing mode 0..4, not \"" + v + "\"");
            o.mode = static_cast<int>(n);
        } else if (a == "--mode-unchecked" && ParseInt(v, &n) && n >= INT32_MIN && n <= INT32_MAX) {
            o.mode = static_cast<int>(n); // how the parameters treat any other mode
        } else if (a == "--duration" && ParseInt(v, &n) && n >= 0 && n <= 0x7FFFFFFF) {
            // The range check is part of the condition: "--duration -5" matches no branch and ends
            // as "bad argument --duration -5".
            o.duration = static_cast<int>(n);
        } else if (a == "--smoothness" && ParseInt(v, &n) && n >= 0 && n <= 100000) {
            o.smoothness = static_cast<int>(n);
        } else if (a == "--shuffle" && ParseInt(v, &n)) {
            o.shuffle = static_cast<unsigned>(n);
        } else if (a == "--keys") {
            // "0:10,0.5:20" gives two keys. A second --keys adds to the list, while a second
            // --handles or --runs replaces the earlier one.
            for (const auto& item : Split(v, ',')) {
                const auto pv = Split(item, ':');
                double pos = 0;
                if (pv.size() != 2 || !ParseDouble(pv[0], &pos))
                    return Fail("bad key \"" + item + "\" (position:value)");
                o.keys.emplace_back(pos, pv[1]);
            }
        } else if (a == "--handles") {
            o.handles = Split(v, ',');
        } else if (a == "--runs") {
            o.runs = Split(v, ',');
        } else if (a == "--range" || a == "--frames") {
            // The first ".." separates the ends, so decimals work: "0.5..1.5" splits at index 3
            // into 0.5 and 1.5.
            const auto dots = v.find("..");
            double lo = 0, hi = 0;
            if (dots == std::string::npos || !ParseDouble(v.substr(0, dots), &lo) ||
                !ParseDouble(v.substr(dots + 2), &hi))
                return Fail("bad " + a + " \"" + v + "\" (a..b)");
            if (a == "--range") {
                o.range = {lo, hi};
            } else {
                // Limits the memory Run needs, since it keeps a number, an index and a line of
                // text for each frame.
                if (hi - lo > 10'000'000)
                    return Fail("too many frames");
                // Frame limits are read as doubles and cut towards zero, so 2.9 means frame 2.
                o.from = static_cast<long long>(lo);
                o.to = static_cast<long long>(hi);
            }
        } else if (a == "--at") {
            double t = 0;
            if (!ParseDouble(v, &t))
                return Fail("bad --at \"" + v + "\"");
            o.at = t;
        } else {
            return Fail("bad argument " + a + " " + v);
        }
    }
    // Checked before the shared settings are changed, so the returns above have nothing to undo.
    if (o.keys.empty())
        return Fail("--keys is required");
    CParamSettingsValues settings;
    settings.FreeSplineControl = o.freeSpline ? 1 : 0;
    SetParamSettings(&settings);
    // Detaches the settings on every way out. It is declared after settings and so destroyed
    // before it; otherwise the shared pointer would outlive the local object, and a batch would
    // carry it into its next line.
    struct Restore {
        ~Restore() { SetParamSettings(nullptr); }
    } restore;

    // Narrows to the 32 bits of the long kind and refuses larger values instead of cutting them.
    auto parseInt = [](const std::string& s, std::int32_t* out) {
        long long n = 0;
        if (!ParseInt(s, &n) || n < INT32_MIN || n > INT32_MAX)
            return false;
        *out = static_cast<std::int32_t>(n);
        return true;
    };
    if (o.kind == "long")
        return Run<CParameterComplexLong>(
            o, parseInt, [](const auto& p, int t, int n) { return GetLongParamValueAt(&p, t, n); },
            Number);
    if (o.kind == "double")
        return Run<CParameterComplexDouble>(
            o, [](const std::string& s, double* out) { return ParseDouble(s, out); },
            [](const auto& p, int t, int n) { return GetDoubleParamValueAt(&p, t, n); }, Number);
    if (o.kind == "color")
        return Run<CParameterComplexColor>(
            o,
            [](const std::string& s, std::uint32_t* out) {
                // Takes colours as unsigned 32-bit numbers: "0xFF000000" is accepted and would
                // print as 4278190080, since the output is decimal.
                long long n = 0;
                if (!ParseInt(s, &n) || n < 0 || n > 0xFFFFFFFFLL)
                    return false;
                *out = static_cast<std::uint32_t>(n);
                return true;
            },
            [](const auto& p, int t, int n) { return GetColorParamValueAt(&p, t, n); },
            [](std::uint32_t c) { return std::to_string(c); });
    if (o.kind == "bool")
        return Run<CParameterComplexBool>(
            o,
            [](const std::string& s, bool* out) {
                // Just these two texts count; "01" or "true" make Run fail with a bad key value.
                if (s != "0" && s != "1")
                    return false;
                *out = s == "1";
                return true;
            },
            [](const auto& p, int t, int n) { return GetIntParamValueAt(&p, t, n); },
            [](int b) { return std::to_string(b); });
    return Fail("--kind must be long, double, color or bool");
}

} // namespace

// The limits named in this text, such as modes 0..4, are enforced in EvaluateOnce, so the two have
// to be kept in step.
QCSCENE_COMMAND(
    "param-eval",
    "--kind long|double|color|bool --mode 0..4 --duration FRAMES [--full-duration]\n"
    "      --keys 'p:v,...' (p: position 0..1 of the duration) "
    "[--handles 'dx1:dy1:dx2:dy2|-,...'] [--runs 'smooth:type:prev:next,...'] [--range lo..hi] "
    "[--smoothness S] [--free-spline] [--trajectories] [--shuffle SEED] --frames a..b | --at t\n"
    "      (--mode-unchecked M in place of --mode passes any mode on, to check how the\n"
    "      parameters treat modes outside 0..4)\n"
    "  param-eval --batch: one evaluation a line of standard input, its arguments separated\n"
    "      by tabs; each answer ends with a line \"end CODE\" (CODE: the exit status)",
    ParamEvalCommand);
