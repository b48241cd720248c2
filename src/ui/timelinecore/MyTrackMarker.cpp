/*
 * Copies a marker record's texts, flags and colour into a timeline marker and builds the tooltip
 * text for it. UpdateFromRecord pulls the values when called, so the tooltip is built from the
 * marker's own copies and later edits to the record show only after another call. The global time
 * and the position do not come from the record and have to be set separately. The tooltip layout
 * and the record's drawing colour are free functions that need no marker instance.
 */
#include "ui/timelinecore/MyTrackMarker.h"

#include <cmath>
#include <cstdio>

#include "base/langstrings/LanguageManager.h"
#include "base/timecode/TimeCode.h"
#include "model/objectbase/ModelInterfaces.h"

namespace {

// Runs snprintf twice: once to measure, once to write into a string of that size. The arguments go
// through C varargs, so strings must be passed as c_str().
template <class... A> std::string Format(const char* format, A... args) {
    const int n = std::snprintf(nullptr, 0, format, args...);
    std::string s(n > 0 ? std::size_t(n) : 0, '\0');
    if (n > 0)
        std::snprintf(s.data(), s.size() + 1, format, args...);
    return s;
}

std::string Trim(const std::string& s) {
    const char* ws = " \t\r\n";
    const auto first = s.find_first_not_of(ws);
    // For a blank string first is npos, and substr would throw on it.
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(ws) - first + 1);
}

} // namespace

void CMyTrackMarker::UpdateFromRecord(const IProject* project) {
    MarkerRef record = MarkerRecord.lock();
    if (!record)
        return;
    SetCaption(record->m_Name);
    bCaptionVisible = record->m_ShowName != 0;
    bMarkerToolTipVisible = TRUE;
    if (project) {
        const double rate = project->GetFrameRate();
        // A rate that is zero, negative or not finite is passed over and the marker keeps the one
        // it had, 30 at the start.
        if (std::isfinite(rate) && rate > 0)
            FrameRate = rate;
    }
    Comment = record->m_Comment;
    bUseDefaultColor = FALSE;
    // Just -1 copies a colour here; with another index BackColor stays as it was, and turning an
    // index into a palette colour is the work of MarkerRecordColor.
    if (record->m_ColorIndex == -1)
        BackColor = record->m_Color;
}

std::string CMyTrackMarker::GetTooltipText() const {
    if (!bMarkerToolTipVisible)
        return {};
    // GlobalTime is the shown time and the position the local one, so two time lines appear only
    // when they differ.
    return FormatMarkerTooltip(GetCaption(), Comment, true, GlobalTime, GetPosition(), FrameRate);
}

void CMyTrackMarker::ExchangeProperties(wk::PropExchange* px) {
    px->ExchangeBool("bVisibleMarker", bVisibleMarker, TRUE);
    px->ExchangeBool("bCaptionVisible", bCaptionVisible, TRUE);
    px->ExchangeBool("bMarkerToolTipVisible", bMarkerToolTipVisible, FALSE);
    px->ExchangeBool("bUseDefaultColor", bUseDefaultColor, TRUE);
    // The colour passes through a DWORD local and is copied back, so a value written by the
    // exchange reaches the member.
    DWORD color = BackColor;
    px->ExchangeDWord("BackColor", color, 0xFFFFFF);
    BackColor = color;
    px->ExchangeInt("GlobalTime", GlobalTime, 0);
    px->ExchangeDouble("FrameRate", FrameRate, 30.0);
    px->ExchangeText("Comment", Comment);
    wk::TrackMarker::ExchangeProperties(px);
}

std::string FormatMarkerTooltip(const std::string& name, const std::string& comment, bool global,
                                int globalTime, int localTime, double frameRate) {
    const qc::TimeCodeFormat format = qc::MakeTimeCodeFormatForRate(frameRate);
    const int shown = global ? globalTime : localTime;
    const std::string a = Format("%s / %d", qc::FormatTimeCode(format, shown, true).c_str(), shown);
    auto& lm = qc::base::CLanguageManager::Instance();
    const std::string globalLabel = lm.GetStringByKey("Common.GlobalTime", "Global time");
    const std::string localLabel = lm.GetStringByKey("Common.LocalTime", "Local time");
    std::string text;
    // With global false, shown is the local time itself and this branch is always taken; the
    // two-line form needs global true and different times.
    if (localTime == shown) {
        const std::string& label = global ? globalLabel : localLabel;
        const std::string line = Format("%s: %s", label.c_str(), a.c_str());
        if (!name.empty() && !comment.empty())
            text = name + "\n" + line + "\n\n" + comment;
        else if (!comment.empty())
            text = line + "\n\n" + comment;
        else if (!name.empty())
            text = name + "\n" + line;
        else
            text = a;
    } else {
        const std::string b =
            Format("%s / %d", qc::FormatTimeCode(format, localTime, true).c_str(), localTime);
        const std::string lines =
            Format("%s: %s\n%s: %s", globalLabel.c_str(), a.c_str(), localLabel.c_str(), b.c_str());
        text = (name.empty() ? std::string() : name + "\n") + lines +
               (comment.empty() ? std::string() : "\n\n" + comment);
    }
    // Strips blanks that a name brings at the front or a comment at the end; those inside the text
    // stay.
    return Trim(text);
}

COLORREF MarkerRecordColor(const CMarkerObject& record, const IMarkerPalette* palette) {
    // The index comes from a file: only 0..7 address the palette.
    if (record.m_ColorIndex < 0 || record.m_ColorIndex > 7 || !palette)
        return record.m_Color;
    return palette->GetMarkerColor(record.m_ColorIndex);
}
