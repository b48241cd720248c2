#pragma once
// Timed subtitle items read from numbered-block (SubRip) text: an index line, a time line
// "start --> end", text lines and an empty line per block. Formatting tags are removed, malformed
// blocks skipped; the items come out ordered by their start.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace textobj {

class CSubtitle {
public:
    virtual ~CSubtitle() = default;
    virtual std::unique_ptr<CSubtitle> Clone() const { return std::make_unique<CSubtitle>(*this); }
    virtual void CopyFrom(const CSubtitle& other) { *this = other; }

    std::string Text; // lines joined with CR LF, tags removed (UTF-8)
    int Index = 0;    // the block's number, always above 0
    int StartFrame = 0;
    int StartMs = 0;
    int DurationFrames = 0; // below 1: the item has no end
    int DurationMs = 0;     // 0 or negative: no valid end
};

using SubtitleList = std::vector<std::unique_ptr<CSubtitle>>;

// A time "h:m:s" or "h:m:s,f" in milliseconds (f taken as milliseconds as written); an empty string
// reads as 0. False for a malformed time or one outside the 32-bit range.
bool ParseSubtitleTime(std::string_view text, int& ms);

// The items of a subtitle text at a frame rate, ordered by StartMs (equal starts keep their order).
SubtitleList ParseSubtitleText(std::string_view text, double frameRate);

// Deletes the formatting tags the format knows ("<b>", "{i}", "<font ...>", ...).
std::string RemoveSubtitleTags(std::string text);

// The item shown at a frame (relative to the object's start): the last item starting at or before
// it, while it lasts (an item without an end lasts until the next one starts). Null for none.
const CSubtitle* FindSubtitleAt(const SubtitleList& items, std::int64_t frame);

} // namespace textobj
