#pragma once
// Retimes a stream of pictures to an output frame rate by their presentation times, dropping and
// repeating pictures as ffmpeg's fps filter does: each picture's start is rounded to the nearest
// output slot (slot n is the time n / rate; half-way rounds up), and slot n shows the last picture
// whose slot is at most n. A picture whose slot a later picture takes is dropped; one whose slot
// range spans several slots repeats. The output ends at the slot of the source's end (the latest
// picture end, rounded the same way). Duration is kept whatever the two rates, so the sound
// written beside the pictures stays in step with them, and a piece of a frame cut short (at a
// zone edge) is shown whole or not at all.

#include <cstdint>
#include <functional>

#include "platform/media/core/MediaFile.h"

namespace qc {

class CFrameRetimer {
public:
    // Gives the next source picture (a video frame that is a media sample with its times in ms),
    // or a null picture at the end of the source; a failed result stops the retimer.
    using Reader = std::function<HRESULT(media::Ref<media::Object>&)>;

    // Starts over at output slot 0 for the given output rate (frames per second; anything not
    // above 0 counts as 25).
    void Start(double rate);
    double Rate() const { return m_Rate; }
    // The next output picture, with the times of its slot (n * period, period); a picture shown in
    // two slots is a copy the second time. Null after the last slot. A failed read is returned.
    HRESULT Next(const Reader& read, media::Ref<media::Object>& picture);
    // Slot of a time in ms (the nearest; half-way rounds up).
    std::int64_t SlotOf(double ms) const;

private:
    HRESULT ReadAhead(const Reader& read);

    double m_Rate = 0;
    std::int64_t m_Next = 0;
    media::Ref<media::Object> m_Current;
    bool m_CurrentShown = false;
    media::Ref<media::Object> m_Ahead;
    std::int64_t m_AheadSlot = 0;
    bool m_Ended = false;
    double m_LatestEnd = 0;
};

// A new frame with the same picture, flags and times; null when the input is no video frame.
media::Ref<media::Object> CopyVideoFrame(media::Object* input);

} // namespace qc
