#pragma once
// The animation frames editor's reordering of frames, on any list of items with a selection:
// runs of selected items moved one run up or down, to the top or to the bottom, a drop before a
// row, and the time arithmetic of frames (the start of a frame, the frame at a time).

#include <algorithm>
#include <set>
#include <vector>

namespace qc::ui {

// Runs: each maximal run of consecutive selected items is one run, each unselected item a run of
// its own.
template <class T>
std::vector<std::vector<T>> FrameRuns(const std::vector<T>& items, const std::set<T>& selected) {
    std::vector<std::vector<T>> runs;
    bool lastSelected = false;
    for (const T& item : items) {
        const bool s = selected.count(item) != 0;
        if (s && lastSelected)
            runs.back().push_back(item);
        else
            runs.push_back({item});
        lastSelected = s;
    }
    return runs;
}

template <class T> std::vector<T> JoinRuns(const std::vector<std::vector<T>>& runs) {
    std::vector<T> out;
    for (const auto& r : runs)
        out.insert(out.end(), r.begin(), r.end());
    return out;
}

// "Up": from the second run to the last, a selected run changes places with the run before it.
template <class T>
std::vector<T> MoveFramesUp(const std::vector<T>& items, const std::set<T>& selected) {
    auto runs = FrameRuns(items, selected);
    for (std::size_t i = 1; i < runs.size(); ++i)
        if (selected.count(runs[i].front()) && !selected.count(runs[i - 1].front()))
            std::swap(runs[i], runs[i - 1]);
    return JoinRuns(runs);
}

// "Down": from the second-to-last run back to the first, a selected run changes places with the
// run after it.
template <class T>
std::vector<T> MoveFramesDown(const std::vector<T>& items, const std::set<T>& selected) {
    auto runs = FrameRuns(items, selected);
    for (std::size_t i = runs.size() >= 2 ? runs.size() - 1 : 0; i-- > 0;)
        if (selected.count(runs[i].front()) && !selected.count(runs[i + 1].front()))
            std::swap(runs[i], runs[i + 1]);
    return JoinRuns(runs);
}

// "Top" / "Bottom": the selected items (in their order) before / after the others.
template <class T>
std::vector<T> MoveFramesToEdge(const std::vector<T>& items, const std::set<T>& selected,
                                bool top) {
    std::vector<T> chosen, others;
    for (const T& item : items)
        (selected.count(item) ? chosen : others).push_back(item);
    std::vector<T>& first = top ? chosen : others;
    std::vector<T>& second = top ? others : chosen;
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// A drop on list row r (row 0 stands for the animation, row k for item k − 1): the items up to
// and including item r − 1 are the head, the rest the tail; the dragged items leave both and come
// between them in their drag order.
template <class T>
std::vector<T> DropFrames(const std::vector<T>& items, const std::vector<T>& dragged, int row) {
    const std::size_t split = std::size_t(std::clamp(row, 0, int(items.size())));
    auto keep = [&](const T& item) {
        return std::find(dragged.begin(), dragged.end(), item) == dragged.end();
    };
    std::vector<T> out;
    for (std::size_t i = 0; i < split; ++i)
        if (keep(items[i]))
            out.push_back(items[i]);
    out.insert(out.end(), dragged.begin(), dragged.end());
    for (std::size_t i = split; i < items.size(); ++i)
        if (keep(items[i]))
            out.push_back(items[i]);
    return out;
}

// The start (in video frames) of frame index, from the durations before it.
inline int FrameStart(const std::vector<int>& durations, int index) {
    int start = 0;
    for (int i = 0; i < index && i < int(durations.size()); ++i)
        start += std::max(0, durations[std::size_t(i)]);
    return start;
}

// The frame under a time: each duration is taken from the time until one exceeds what is left;
// the last frame when the time is past the end, −1 without frames.
inline int FrameAtTime(const std::vector<int>& durations, int time) {
    if (durations.empty())
        return -1;
    for (std::size_t i = 0; i < durations.size(); ++i) {
        if (durations[i] > time)
            return int(i);
        time -= std::max(0, durations[i]);
    }
    return int(durations.size()) - 1;
}

} // namespace qc::ui
