// Saving and loading a project-like tree of 2,000 objects, in both section encodings, and opening
// every element of a wide storage.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

// Writes a scene section and one storage per object to a file, then reads them back by the same
// ids and element names, so SaveTree and LoadTree must change together. The load benchmarks write
// their file before the timed loop and check how much came back. All benchmarks share one path and
// remove it at their end, so they rely on running one after another.
const FMTID kScene = *GuidFromString("{BB419701-82F8-419C-BD16-C3873FD951E0}");
const FMTID kObject = *GuidFromString("{6558119A-8911-44F0-A43F-AADE0AEDDE8E}");
constexpr int kObjects = 2000;

// An empty TMPDIR counts as unset, and both fall back to /tmp.
std::string BenchFile() {
    const char* tmp = std::getenv("TMPDIR");
    return (std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / "qc-storebench.vscn").string();
}

// The first failed write clears ok, which ends the loop and skips the commit.
bool SaveTree(const std::string& path, bool recordStreams) {
    CStorageWriter root = CStorageWriter::CreateFileStorage(path, true, recordStreams);
    auto scene = root.CreateProperties(kScene);
    bool ok = scene.WriteInt("ObjectsCount", kObjects);
    for (int i = 0; ok && i < kObjects; ++i) {
        // Class ids cycle through 100 to 106, so object 8 gets 101; LoadTree does not read them.
        ok = scene.WriteInt("ClassID" + std::to_string(i), 100 + i % 7);
        CStorageWriter object = root.CreateStorage("Object" + std::to_string(i));
        auto values = object.CreateProperties(kObject);
        const double points[] = {double(i), 0.5};
        ok = ok && values.WriteString("Name", "Object " + std::to_string(i)) &&
             values.WriteDouble("Opacity", i / double(kObjects)) &&
             values.WriteDoubleArray("Points", points, 2);
    }
    // The section stays open through the loop because each pass adds a ClassID to it, and is
    // closed before the commit.
    scene.CloseProperties();
    return ok && root.Commit();
}

// Returns -1 when the count cannot be read, otherwise the number of names read, so one unreadable
// name gives 1999 and fails the caller's check.
int LoadTree(const std::string& path) {
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    auto scene = root.OpenProperties(kScene);
    std::int32_t count = 0;
    if (!scene.ReadInt("ObjectsCount", &count))
        return -1;
    int names = 0;
    for (int i = 0; i < count; ++i) {
        // The object's storage reader is a temporary gone after this statement, while its
        // properties are still read below.
        auto values = root.OpenStorage("Object" + std::to_string(i)).OpenProperties(kObject);
        std::string name;
        names += values.ReadString("Name", &name) ? 1 : 0;
    }
    return names;
}

void BM_SaveTree(benchmark::State& state) {
    const std::string path = BenchFile();
    for (auto _ : state) {
        if (!SaveTree(path, state.range(0) != 0))
            state.SkipWithError("save failed");
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_SaveTree)->Arg(0)->Arg(1)->ArgName("recordStreams")->Unit(benchmark::kMillisecond);

void BM_LoadTree(benchmark::State& state) {
    const std::string path = BenchFile();
    if (!SaveTree(path, state.range(0) != 0))
        state.SkipWithError("save failed");
    for (auto _ : state) {
        if (LoadTree(path) != kObjects)
            state.SkipWithError("load failed");
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_LoadTree)->Arg(0)->Arg(1)->ArgName("recordStreams")->Unit(benchmark::kMillisecond);

// Opening every element of one wide storage by name, as a loader does with "Object%i": the cost of
// a look-up must not grow with the number of elements beside it.
void BM_OpenEveryElementOfAWideStorage(benchmark::State& state) {
    const std::string path = BenchFile();
    const int count = int(state.range(0));
    {
        // The block ends the writer's life before a reader opens the file.
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, true, false);
        for (int i = 0; i < count; ++i)
            root.CreateStream("Stream" + std::to_string(i));
        if (!root.Commit())
            state.SkipWithError("save failed");
    }
    for (auto _ : state) {
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        int opened = 0;
        // Written as "Stream" but asked for as "STREAM", so the count matches only if look-up
        // ignores case.
        for (int i = 0; i < count; ++i)
            opened += root.OpenStream("STREAM" + std::to_string(i)).IsFailed() ? 0 : 1;
        if (opened != count)
            state.SkipWithError("open failed");
    }
    // Items per second can be compared between 2,000 and 20,000 streams: steady look-up cost keeps
    // them close.
    state.SetItemsProcessed(state.iterations() * count);
    std::filesystem::remove(path);
}
BENCHMARK(BM_OpenEveryElementOfAWideStorage)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
