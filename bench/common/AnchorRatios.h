#pragma once
// A console reporter that, after the runs, prints for every anchor run (a benchmark named with
// OpenCv, Ffmpeg or Pixman) the ratio of its time to the time of each own run of the same name
// and leading arguments: "ratio Gaussian/4/8 : GaussianOpenCv/4 = 0.24" (anchor time / own
// time; above 1 ours is faster), from the medians when the runs repeat. Timing-only arguments
// (iterations, manual or real time) are left out of the match.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace qc::bench {

class AnchorRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // One time per benchmark: the median of its repetitions when it repeats, else its run.
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations <= 0)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!median && run.run_type != Run::RT_Iteration)
                continue;
            Timed* known = nullptr;
            for (Timed& t : m_Times)
                if (t.name == run.run_name.str())
                    known = &t;
            if (!known) {
                m_Times.push_back({run.run_name.str(), 0, false});
                known = &m_Times.back();
            }
            if (median || !known->median)
                known->time = run.GetAdjustedRealTime(), known->median = median;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const Timed& anchor : m_Times) {
            const std::string base = WithoutAnchorWord(anchor.name);
            if (base == anchor.name)
                continue;
            const std::vector<std::string> want = Parts(base);
            for (const Timed& own : m_Times) {
                if (WithoutAnchorWord(own.name) != own.name || own.time <= 0)
                    continue;
                const std::vector<std::string> have = Parts(own.name);
                if (have.size() < want.size() || want.empty())
                    continue;
                bool same = true;
                for (size_t i = 0; i < want.size() && same; ++i)
                    same = have[i] == want[i];
                if (same)
                    std::printf("ratio %s : %s = %.2f\n", own.name.c_str(), anchor.name.c_str(),
                                anchor.time / own.time);
            }
        }
        std::fflush(stdout);
    }

private:
    struct Timed {
        std::string name;
        double time;
        bool median;
    };
    static std::string WithoutAnchorWord(const std::string& name) {
        for (const char* word : {"OpenCv", "Ffmpeg", "Pixman"}) {
            const size_t at = name.find(word);
            if (at != std::string::npos)
                return name.substr(0, at) + name.substr(at + std::string(word).size());
        }
        return name;
    }
    // The name and its arguments, without the timing-only ones.
    static std::vector<std::string> Parts(const std::string& name) {
        std::vector<std::string> parts;
        size_t from = 0;
        while (from <= name.size()) {
            const size_t to = std::min(name.find('/', from), name.size());
            const std::string part = name.substr(from, to - from);
            if (part.rfind("iterations:", 0) != 0 && part.rfind("min_time:", 0) != 0 &&
                part.rfind("repeats:", 0) != 0 && part != "manual_time" && part != "real_time")
                parts.push_back(part);
            from = to + 1;
        }
        return parts;
    }
    std::vector<Timed> m_Times;
};

} // namespace qc::bench

// The benchmark program's main with the ratios printed at the end; `first` runs before the runs.
#define QC_BENCHMARK_MAIN_WITH_RATIOS(first)                                                       \
    int main(int argc, char** argv) {                                                              \
        first;                                                                                     \
        benchmark::Initialize(&argc, argv);                                                        \
        if (benchmark::ReportUnrecognizedArguments(argc, argv))                                    \
            return 1;                                                                              \
        qc::bench::AnchorRatioReporter reporter;                                                   \
        benchmark::RunSpecifiedBenchmarks(&reporter);                                              \
        benchmark::Shutdown();                                                                     \
        return 0;                                                                                  \
    }
