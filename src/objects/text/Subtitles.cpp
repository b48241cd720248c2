/*
 * Reads SubRip text into timed items and finds the item that belongs to a frame. The text is cut
 * into line views, the lines are grouped into blocks, and each block's times go through
 * ParseSubtitleTime and its body through RemoveSubtitleTags. The views point into the caller's
 * text, which must stay alive during the call; the finished items own their strings. The list is
 * sorted last, and FindSubtitleAt depends on that order because it stops at the first item that
 * starts later.
 */
#include "objects/text/Subtitles.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "objects/text/TextObjectCommon.h"

namespace textobj {
namespace {

// Plain comparisons work for every char value. std::isspace would need a cast first, because a
// UTF-8 byte above 0x7F can be a negative char, which it doesn't accept.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Moves only the ends of the view, so nothing is copied and the result still points into the
// original text. A view of nothing but white space comes back empty.
std::string_view TrimView(std::string_view s) {
    while (!s.empty() && IsSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// A decimal integer as the C library reads one: leading white space, a sign, digits up to the first
// other character, no digits giving 0. Values are kept in 64 bits and saturate far beyond 32 bits,
// so a caller can refuse what does not fit.
std::int64_t ReadInteger(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsSpace(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    std::int64_t value = 0;
    // Once the limit is reached the value stays there, as min picks it again for each further
    // digit. One step computes at most 2^40 * 10 + 9, which fits in 64 bits, and 2^40 is still far
    // above INT_MAX, so a number with twenty digits is refused by the callers' range checks
    // instead of wrapping round to a small one.
    constexpr std::int64_t kLimit = std::int64_t(1) << 40;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        value = std::min(kLimit, value * 10 + (s[i] - '0'));
    return negative ? -value : value;
}

int ClampToInt(std::int64_t v) {
    return int(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

// The search goes on at the place of the cut, where the following text has moved up, so two tags
// in a row are both removed.
void EraseAll(std::string& text, std::string_view tag) {
    for (size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at))
        text.erase(at, tag.size());
}

} // namespace

// Writes ms only when it returns true; on failure the caller's value is left alone. Example:
// "1:2:3,4" gives ((1 * 60 + 2) * 60 + 3) * 1000 + 4 = 3723004.
bool ParseSubtitleTime(std::string_view text, int& ms) {
    std::string_view rest = TrimView(text);
    // An empty time has to succeed, because ParseSubtitleText passes an empty end when the time
    // line has none.
    if (rest.empty()) {
        ms = 0;
        return true;
    }
    size_t colon = rest.find(':');
    if (colon == std::string_view::npos)
        return false;
    const std::int64_t h = ReadInteger(rest.substr(0, colon));
    rest = TrimView(rest.substr(colon + 1));
    // Two colons are required. "01:02,500" has one, so it fails here, while fields without digits,
    // as in "a:b:c", merely read as 0.
    colon = rest.find(':');
    if (colon == std::string_view::npos)
        return false;
    const std::int64_t m = ReadInteger(rest.substr(0, colon));
    rest = TrimView(rest.substr(colon + 1));
    std::int64_t result;
    const size_t comma = rest.find(',');
    if (comma == std::string_view::npos) {
        result = (h * 60 + m) * 60000 + ReadInteger(rest) * 1000;
    } else {
        const std::int64_t s = ReadInteger(rest.substr(0, comma));
        const std::int64_t f = ReadInteger(TrimView(rest.substr(comma + 1)));
        result = ((h * 60 + m) * 60 + s) * 1000 + f;
    }
    // Each field is at most 2^40, so the sums above stay far inside 64 bits.
    if (result > INT_MAX || result < INT_MIN)
        return false;
    ms = int(result);
    return true;
}

std::string RemoveSubtitleTags(std::string text) {
    static constexpr std::string_view kTags[] = {"<b>",  "</b>", "{b}",    "{/b}",   "<i>",
                                                 "</i>", "{i}",  "{/i}",   "<u>",    "</u>",
                                                 "{u}",  "{/u}", "<font>", "</font>"};
    // The fixed tags are matched exactly, so "<B>" stays in the text. Font tags with attributes
    // vary in length and are left to the loop below.
    for (std::string_view tag : kTags)
        EraseAll(text, tag);
    for (;;) {
        const size_t open = text.find("<font");
        if (open == std::string::npos)
            break;
        const size_t close = text.find('>', open);
        // An opening "<font" without a later ">" stays in the text. Leaving the loop is needed,
        // since the next search would find the same place again.
        if (close == std::string::npos)
            break;
        text.erase(open, close - open + 1);
    }
    return text;
}

SubtitleList ParseSubtitleText(std::string_view text, double frameRate) {
    // Lines at every LF; the piece after the last LF only when it is not empty.
    std::vector<std::string_view> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, lf - start));
        start = lf + 1;
    }
    for (std::string_view& line : lines) {
        // Drops one CR at each end, which covers CR LF files. A line holding just a CR becomes
        // empty and so counts as the end of a block.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty() && line.front() == '\r')
            line.remove_prefix(1);
    }

    SubtitleList items;
    // Start and duration are each rounded up on their own: at 25 frames per second 1500 ms is 37.5
    // frames and becomes 38.
    const auto frames = [frameRate](std::int64_t ms) {
        return ClampToInt(FramesUp(double(ms), frameRate));
    };
    size_t i = 0;
    while (i < lines.size()) {
        if (lines[i].empty()) {
            ++i;
            continue;
        }
        const std::int64_t index = ReadInteger(lines[i]);
        if (i + 1 >= lines.size())
            break;
        size_t current = i + 1;
        // A line that doesn't begin with a number reads as 0, so it fails this test like a written
        // 0, and the whole block is passed over by the skip below.
        if (index > 0 && index <= INT_MAX) {
            const std::string_view timeLine = lines[i + 1];
            std::string_view startPart = timeLine, endPart;
            if (const size_t arrow = timeLine.find("-->"); arrow != std::string_view::npos) {
                startPart = timeLine.substr(0, arrow);
                endPart = timeLine.substr(arrow + 3);
            }
            startPart = TrimView(startPart);
            endPart = TrimView(endPart);
            // Cuts off whatever follows the end time, such as "X1:10 X2:20". The trim above must
            // come first, or the space after the arrow would be taken for the end of the time.
            if (const size_t space = endPart.find(' '); space != std::string_view::npos)
                endPart = TrimView(endPart.substr(0, space));
            current = i + 2;
            int start = 0, end = 0;
            // The start is tested for being empty because ParseSubtitleTime would read it as 0. A
            // missing start drops the block, a missing end does not.
            if (!startPart.empty() && ParseSubtitleTime(startPart, start) &&
                ParseSubtitleTime(endPart, end)) {
                // An end that can't be right is treated like a missing one. The duration then
                // becomes 0 minus the start, for example -5000 for a start of 5000, and
                // FindSubtitleAt takes a duration below one frame as open.
                if (end < 0 || (end > 0 && end < start))
                    end = 0;
                auto item = std::make_unique<CSubtitle>();
                item->Index = int(index);
                item->StartMs = start;
                const std::int64_t duration = std::int64_t(end) - start;
                item->DurationMs = ClampToInt(duration);
                item->StartFrame = frames(start);
                item->DurationFrames = frames(duration);
                std::string body;
                for (; current < lines.size() && !lines[current].empty(); ++current) {
                    if (!body.empty())
                        body += "\r\n";
                    body += lines[current];
                }
                // Tags are removed after the lines are joined, so a font tag that runs over a line
                // end is still found whole.
                item->Text = RemoveSubtitleTags(std::move(body));
                items.push_back(std::move(item));
            }
        }
        // Skip to the line after the block's empty line.
        if (current >= lines.size())
            break;
        // After an accepted block current is already on the empty line and this does nothing;
        // after a rejected one it passes over the remaining lines.
        while (current < lines.size() && !lines[current].empty())
            ++current;
        i = current + 1;
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return a->StartMs < b->StartMs; });
    return items;
}

// The returned pointer belongs to the list and is valid as long as the item is in it. Where
// several items have started, the last one wins, and an earlier item that lasts longer does not
// come back when the later one ends.
const CSubtitle* FindSubtitleAt(const SubtitleList& items, std::int64_t frame) {
    const CSubtitle* candidate = nullptr;
    for (const auto& item : items) {
        if (item->StartFrame > frame)
            break;
        candidate = item.get();
    }
    if (!candidate || frame < candidate->StartFrame)
        return nullptr;
    // The end frame is exclusive: start 25 with duration 25 covers 25 to 49. The sum is made in 64
    // bits because both parts may be near INT_MAX.
    if (candidate->DurationFrames < 1 ||
        frame < std::int64_t(candidate->StartFrame) + candidate->DurationFrames)
        return candidate;
    return nullptr;
}

} // namespace textobj
