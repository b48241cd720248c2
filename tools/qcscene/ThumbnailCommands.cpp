// qcscene thumbnails: one read request of a clip's timeline thumbnails through the caching threads.
//   qcscene thumbnails --clip FILE --times T1,T2,... [--tolerance MS] [--stream N] --cache DIR
// Prints per item the requested time, the found time, where the picture came from (disk, decode,
// blank) and the file read or written, then the number of media files opened.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Commands.h"
#include "model/library/ResourceVideo.h"
#include "model/renderingthreads/RenderingThreads.h"

namespace {

using Args = std::vector<std::string>;

// Takes text only when strtol reads all of it and the value lies within lo..hi; on failure out
// keeps its old value. "12x" fails because end stops at the x. Empty text needs its own test,
// since strtol would give 0 with end already at the terminator.
bool ParseInt(const std::string& text, long lo, long hi, long& out) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || !end || *end || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

int Usage() {
    std::fprintf(stderr, "qcscene: thumbnails --clip FILE --times T1,T2,... [--tolerance MS] "
                         "[--stream N] --cache DIR\n");
    return 2;
}

// Exits with 2 for bad arguments and 1 when the clip cannot be opened. Once the request is queued
// the result is 0, even if some times come back blank or without a trace.
int Thumbnails(const Args& args) {
    std::string clip, cache;
    std::vector<std::int32_t> times;
    long tolerance = 0, stream = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The known options all take a value, so a name in last place is an error whatever it is.
        if (i + 1 >= args.size())
            return Usage();
        const std::string& value = args[++i];
        if (a == "--clip") {
            clip = value;
        } else if (a == "--cache") {
            cache = value;
        } else if (a == "--tolerance") {
            if (!ParseInt(value, 0, 1 << 30, tolerance))
                return Usage();
        } else if (a == "--stream") {
            if (!ParseInt(value, 0, 1000, stream))
                return Usage();
        } else if (a == "--times") {
            std::size_t at = 0;
            // "0,1000" gives "0", then at = 2, then "1000", then at = 7, which ends the loop. The
            // <= lets a trailing comma or an empty value yield one empty piece, which ParseInt
            // turns down.
            while (at <= value.size()) {
                const std::size_t comma = std::min(value.find(',', at), value.size());
                long t = 0;
                if (!ParseInt(value.substr(at, comma - at), 0, 0x7FFFFFFF, t))
                    return Usage();
                times.push_back(std::int32_t(t));
                at = comma + 1;
            }
        } else {
            return Usage();
        }
    }
    if (clip.empty() || cache.empty() || times.empty())
        return Usage();
    if (cache.back() != '/')
        cache += '/';

    MyMem::TRefPtr<CResourceVideo> video =
        MyMem::TRefPtr<CResourceVideo>::Attach(new CResourceVideo(nullptr));
    if (!video->LoadFromFile(clip, false)) {
        std::fprintf(stderr, "qcscene: thumbnails: cannot open \"%s\"\n", clip.c_str());
        return 1;
    }
    // Hashes the file only when loading left the field empty, and before the video goes into the
    // request.
    if (video->m_strMD5.empty())
        video->m_strMD5 = video->GetFileMD5(clip);

    qc::CRenderingThreads threads;
    std::mutex lock;
    // Keyed by requested time: a time listed twice has one entry here but is still printed twice.
    std::map<std::int32_t, qc::ThumbnailReadTrace> traces;
    // The callback refers to locals of this function, so it must not run once they are gone.
    threads.SetReadTrace([&](const qc::ThumbnailReadTrace& t) {
        std::lock_guard guard(lock);
        traces[t.requested] = t;
    });
    std::vector<std::pair<std::int32_t, std::int32_t>> items;
    for (std::int32_t t : times)
        items.emplace_back(t, std::int32_t(tolerance));
    auto requester = std::make_shared<qc::CThumbnailRequester>();
    // Queued before the polling loop begins, so the loop does not start waiting before there is
    // work.
    threads.QueueReadThumbnails(cache, video.Get(), requester, std::int32_t(stream), items, nullptr,
                                0, false);
    threads.StartCachingThreads(1);
    // After 60 seconds the wait gives up without an error; times with no trace are then printed as
    // "none".
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!threads.IsIdle() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The traces are read below without the lock, so the threads have to be stopped first.
    threads.StopCachingThreads();

    // Indexed by the number of r.origin, so the order must follow that enumeration.
    static const char* const kOrigins[] = {"disk", "decode", "blank"};
    // Goes through times and not the map, to keep the order of --times. The "-" fills an empty
    // column so that a line keeps its four words.
    for (std::int32_t t : times) {
        auto it = traces.find(t);
        if (it == traces.end()) {
            std::printf("%d - none -\n", t);
            continue;
        }
        const qc::ThumbnailReadTrace& r = it->second;
        std::printf("%d %d %s %s\n", r.requested, r.found, kOrigins[int(r.origin)],
                    r.file.empty() ? "-" : r.file.c_str());
    }
    std::printf("opened: %d\n", threads.GetOpenCount());
    return 0;
}

} // namespace

// The option list stands here and in Usage(); a new option needs both, and a branch in Thumbnails.
QCSCENE_COMMAND("thumbnails",
                "--clip FILE --times T1,T2,... [--tolerance MS] [--stream N] --cache DIR",
                Thumbnails);
