// A profile list of many sibling elements read as the profile system reads it (the document
// loaded from its XML text, then every "Profile" child by its index and a value of each), and the
// same document built by appends: the time per element should stay flat from 12,500 to 100,000
// elements (the complexity line printed at the end is N, the per-element time a counter).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/media/core/PropertyBag.h"

namespace {

std::string ProfileList(int count) {
    std::string text = "<ProfileList>";
    for (int i = 0; i < count; ++i)
        text += "<bag n=\"Profile\"><v n=\"Name\">Profile " + std::to_string(i) +
                "</v><v n=\"Width\" t=\"i32\">1920</v></bag>";
    text += "</ProfileList>";
    return text;
}

void BM_LoadAndReadSiblings(benchmark::State& state) {
    const int count = int(state.range(0));
    const std::string text = ProfileList(count);
    for (auto _ : state) {
        auto list = media::CreatePropertyBag();
        if (FAILED(list->LoadFromText("", text)))
            state.SkipWithError("not loaded");
        const int n = list->GetCount("Profile");
        std::size_t names = 0;
        for (int i = 0; i < n; ++i) {
            media::Ref<media::IPropertyBag> profile;
            if (SUCCEEDED(list->GetChild("Profile", i, media::kChildElement, profile)))
                names += profile->GetString("Name", 0, "").size();
        }
        benchmark::DoNotOptimize(names);
    }
    state.SetComplexityN(count);
    state.counters["per_element"] = benchmark::Counter(
        double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadAndReadSiblings)
    ->Arg(12500)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_AppendSiblings(benchmark::State& state) {
    const int count = int(state.range(0));
    for (auto _ : state) {
        auto bag = media::CreatePropertyBag();
        for (int i = 0; i < count; ++i)
            bag->PutInt("Item", -1, i);
        benchmark::DoNotOptimize(bag->GetInt("Item", count - 1, 0));
    }
    state.SetComplexityN(count);
    state.counters["per_element"] = benchmark::Counter(
        double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AppendSiblings)
    ->Arg(12500)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace
