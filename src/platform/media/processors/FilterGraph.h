#pragma once
// A small libavfilter graph: interleaved 16-bit blocks in, one filter chain, interleaved floats
// (on the 16-bit scale, not clipped) out, the same number of frames as went in. The graph keeps
// its state from block to block, so consecutive blocks filter as one stream.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace media {

class CFilterGraph {
public:
    CFilterGraph();
    ~CFilterGraph();
    CFilterGraph(const CFilterGraph&) = delete;
    CFilterGraph& operator=(const CFilterGraph&) = delete;

    // Builds abuffer -> filters -> abuffersink for the rate and channels and runs 200 ms of
    // silence through it (so no delay line starts with what memory held); false (with a log line)
    // when the description does not build.
    bool Open(const std::string& filters, int rate, int channels);
    void Close();
    bool IsOpen() const;
    // Filters frames of in into out (frames x channels values). A filter that holds samples back
    // gives the dry input for the frames it has not produced yet.
    bool Run(const std::int16_t* in, std::size_t frames, std::vector<double>& out);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace media
