#pragma once
// Presenters of the media layer itself: a null one (takes frames at their own size and shows
// nothing) for tools, and a recording one for tests that keeps every presented frame with its
// media time and the clock time, and composes what a window of its size would show.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/media/core/Player.h"

namespace media {

struct PresentedFrame {
    Ref<IVideoFrame> frame;
    double mediaMs = 0;
    double clockMs = 0;
    RECT dest{};
};

class CRecordingPresenter final : public IVideoPresenter {
public:
    // width x height: the target (0 x 0: frames at their own size, nothing composed).
    CRecordingPresenter(std::int32_t width, std::int32_t height);
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IVideoPresenter);
        return Object::Query(iid);
    }
    Result GetTargetSize(std::int32_t* width, std::int32_t* height) override;
    Result Clear(std::uint32_t rgb) override;
    Result Present(IVideoFrame* frame, double mediaMs, const RECT& dest) override;
    void OnWindowNotice(std::int32_t notice, std::int64_t, std::int64_t) override;

    // The clock read at each present (the test's virtual clock).
    void SetClock(std::function<double()> clock);
    std::vector<PresentedFrame> Frames() const;
    std::size_t Count() const;
    // Waits until `count` frames were presented or `timeoutMs` passed; true when they were.
    bool WaitForCount(std::size_t count, int timeoutMs) const;
    // The composed target, BGRA rows top-down.
    std::vector<std::uint32_t> Target() const;
    std::vector<std::int32_t> Notices() const;

private:
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::int32_t m_width, m_height;
    std::function<double()> m_clock;
    std::vector<PresentedFrame> m_frames;
    std::vector<std::uint32_t> m_target;
    std::vector<std::int32_t> m_notices;
};

Ref<IVideoPresenter> CreateNullPresenter();

// A new top-down BGRA copy of a BGRA frame (either row order); null for other frames.
Ref<IVideoFrame> CopyBgraFrame(IVideoFrame* frame);
// A frame as BGRA (28) or YUV420P (0, BT.601 limited range), with kPixelFormatBottomUp for rows
// stored bottom-up; null for another format.
Ref<IVideoFrame> ConvertGrabbedFrame(IVideoFrame* frame, std::uint32_t pixelFormat);

} // namespace media
