// Markers and chapters of the conversion driver: which markers of a destination are kept, where
// split markers start files, and the chapter list each output file gets.
#include <algorithm>

#include "base/fsutil/Paths.h"
#include "media/convert/FormatsConverterEx.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/RangeList.h"

namespace qc {

namespace {
// Slack for marker times: a marker this close to 0, to the end or to a split position counts as
// being exactly there.
constexpr double kMarkerEpsilon = 0.0001;
constexpr std::uint32_t kChildList = 0x21;

// A marker's times in a file that starts at S. The marker that opened the file may lie a hair
// before its first frame (a time in milliseconds against frame times at 29.97 frames a second, or
// a frame that started before it): its chapter starts at the file's 0, never before.
CMarkerRecord Relative(CMarkerRecord marker, double S) {
    // With S = 10, a marker at 12 moves to 2, while one at 9.99 would give -0.01 and is held at 0.
    // The end is held at the new start, so a length never turns negative.
    marker.start = std::max(0.0, marker.start - S);
    marker.end = std::max(marker.start, marker.end - S);
    return marker;
}
} // namespace

// Fills m_Markers with the enabled markers that matter here, sorted by time, then takes those at
// the very start out into m_CurSplit and m_CurChapter for the first StartOutputRecord. A null or
// empty list leaves m_Markers empty.
void CFormatsConverterEx::ReadMarkers(media::Object* markers, double duration, bool split) {
    m_Markers.clear();
    auto list = media::Query<media::IRangeList>(markers);
    if (!list || list->GetCount() <= 0)
        return;
    std::int32_t count = list->GetCount();
    m_Markers.reserve(std::size_t(count));
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t id = 0;
        bool enabled = false;
        list->GetId(i, &id);
        if (FAILED(list->GetEnabled(i, &enabled)) || !enabled)
            continue;
        double time = 0, length = 0;
        // Drops a marker at or past the end, where no picture would follow it. The negated test
        // also drops a time that is not a number.
        if (FAILED(list->GetTime(i, &time, &length)) || !(time < duration - kMarkerEpsilon))
            continue;
        // A marker without a property bag keeps this split type, so it still counts when splitting
        // is on.
        CMarkerRecord marker = CMarkerRecord::Fresh(kSplitMarker);
        marker.start = marker.end = time;
        media::Ref<media::IPropertyBag> bag;
        list->GetProperties(i, bag);
        if (bag) {
            bag->ReadInt("MarkerType", 0, marker.type);
            bag->ReadBool("MarkerChapterType", 0, marker.chapter);
            bag->ReadString("MarkerName", 0, marker.name);
            bag->ReadString("MarkerComment", 0, marker.comment);
            if (SUCCEEDED(bag->ReadUInt("MarkerColor", 0, marker.color)))
                marker.hasColor = 1;
        }
        // Split markers matter only when splitting is on; chapter markers are kept either way.
        if ((split && marker.type == kSplitMarker) || marker.chapter)
            m_Markers.push_back(std::move(marker));
    }
    // The queue loops below look only at the front, so they need ascending times. A stable sort
    // keeps list order among equal times, which decides the first-come choices.
    std::stable_sort(
        m_Markers.begin(), m_Markers.end(),
        [](const CMarkerRecord& a, const CMarkerRecord& b) { return a.start < b.start; });
    if (m_Markers.empty())
        return;
    m_CurSplit = CMarkerRecord::Fresh(0);
    m_CurChapter = CMarkerRecord::Fresh(kSplitMarker);
    // Markers at the very start are no split points: they only name and open the first file.
    while (!m_Markers.empty() && m_Markers.front().start <= kMarkerEpsilon) {
        const CMarkerRecord& front = m_Markers.front();
        if (front.type == kSplitMarker && m_CurSplit.type != kSplitMarker)
            m_CurSplit = front;
        if (front.chapter && !m_CurChapter.chapter)
            m_CurChapter = front;
        // Erased even when neither slot took it: the first of each kind wins. The copies above
        // must come first, as erasing ends the life of the reference.
        m_Markers.erase(m_Markers.begin());
    }
}

// Opens the record of a file starting at S and moves its chapters out of the queue. S, duration
// and the queued times share one time axis; the stored chapters count from the file's start.
void CFormatsConverterEx::StartOutputRecord(const std::string& name, double S, double duration,
                                            std::deque<CMarkerRecord>& queue) {
    m_Outputs.push_back(COutputRecord{name, {}});
    m_CurrentOutput = &m_Outputs.back();
    auto& chapters = m_CurrentOutput->chapters;
    if (m_CurChapter.chapter)
        chapters.push_back(Relative(m_CurChapter, S));
    // With splitting on, the next split marker stays queued for CrossSplitMarker; otherwise the
    // whole queue is drained into this file.
    while (!queue.empty() && !(m_bMarkerSplit && queue.front().type == kSplitMarker)) {
        CMarkerRecord marker = queue.front();
        queue.pop_front();
        if (!marker.chapter)
            continue;
        // No chapter covers the file's start yet, so a filler goes in first. With S = 10 and a
        // marker at 25, it runs from 0 to 15.
        if (chapters.empty() && marker.start > kMarkerEpsilon) {
            std::optional<std::string> title, description;
            if (m_pOwner)
                m_pOwner->GetDefaultChapterInfo(title, description);
            CMarkerRecord first = CMarkerRecord::Fresh(0);
            first.start = 0;
            first.end = marker.start - S;
            first.comment = description.value_or(std::string());
            if (title) {
                first.name = *title;
            } else {
                fsutil::SplitPath(name, nullptr, nullptr, &first.name, nullptr);
            }
            chapters.push_back(std::move(first));
        }
        chapters.push_back(Relative(marker, S));
    }
    // Chapters leave no gaps: each ends where the next one starts.
    for (std::size_t i = 0; i + 1 < chapters.size(); ++i)
        chapters[i].end = chapters[i + 1].start;
    if (!chapters.empty()) {
        double end =
            !queue.empty() && queue.front().type == kSplitMarker ? queue.front().start : duration;
        // With S = 10 and the next split at 25, the last chapter ends at 15.
        chapters.back().end = std::max(chapters.back().start, end - S);
    }
    // The opening markers serve one file only; CrossSplitMarker sets them again for the next.
    m_CurSplit = CMarkerRecord::Fresh(kSplitMarker);
    m_CurChapter = CMarkerRecord::Fresh(kSplitMarker);
}

// Takes the split marker at the front as the opener of the next file, then removes the markers up
// to position. If the opener is no chapter, the first chapter marker among those removed names the
// file. Call it before the next StartOutputRecord.
void CFormatsConverterEx::CrossSplitMarker(double position, std::deque<CMarkerRecord>& queue) {
    if (queue.empty())
        return;
    m_CurSplit = queue.front();
    m_CurChapter = m_CurSplit.chapter ? m_CurSplit : CMarkerRecord::Fresh(kSplitMarker);
    while (!queue.empty() && queue.front().start < position + kMarkerEpsilon) {
        if (queue.front().chapter && !m_CurChapter.chapter)
            m_CurChapter = queue.front();
        queue.pop_front();
    }
}

void CFormatsConverterEx::WriteChapters(media::IPropertyBag* open,
                                        const COutputRecord& record) const {
    const auto& chapters = record.chapters;
    // A lone entry without the chapter flag is not worth a list.
    if (!open || chapters.empty() || (chapters.size() == 1 && !chapters.front().chapter))
        return;
    media::Ref<media::IPropertyBag> list;
    if (FAILED(media::create(media::CLSID_PropertyDocument, list)) || !list)
        return;
    int added = 0;
    for (const auto& c : chapters) {
        media::Ref<media::IPropertyBag> chapter;
        if (FAILED(media::create(media::CLSID_PropertyDocument, chapter)) || !chapter)
            continue;
        chapter->PutDouble("ChapterTime", 0, c.start);
        chapter->PutDouble("ChapterEndTime", 0, c.end);
        chapter->PutString("ChapterName", 0, c.name);
        if (!c.comment.empty())
            chapter->PutString("ChapterDesc", 0, c.comment);
        if (SUCCEEDED(list->SetChild("Chapter", -1, chapter.Get(), kChildList)))
            ++added;
    }
    // Attached only once a chapter was accepted, so no empty list reaches the output settings.
    if (added > 0)
        open->SetChild("ChaptersDesc", -1, list.Get(), kChildList);
}

} // namespace qc
