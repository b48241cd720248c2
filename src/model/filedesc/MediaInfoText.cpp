/*
 * Turns a descriptor into a neutral view of its streams and prints that view as a text report. The
 * descriptor overload only builds the view and hands it on, so both ways in give the same layout.
 * The report runs in a fixed order: name, size, video streams, audio streams, then tags if the
 * view can look them up. The size is read from disk by path while the report is built, whereas the
 * stream values are those copied into the view earlier. Labels and units come from the string
 * table by number.
 */
#include "model/filedesc/MediaInfoText.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "base/resources/ResourceStore.h"
#include "base/valueformat/ValueFormat.h"
#include "model/filedesc/FileDesc.h"

namespace {

// The text is returned by value, so a c_str() taken from it in a Format call is valid only until
// that full expression ends, which covers both snprintf passes.
std::string Text(std::uint32_t id) {
    return qc::resources::ResourceStore::Program().LoadString(id);
}

// Measures first, then writes: for a result "ab" the first pass returns 2 and the second is given
// 3 bytes, the last being the terminator the string keeps behind its data. A negative result from
// snprintf gives an empty string. The arguments pass through C varargs, so each must match its
// specifier and a string must be given as a char pointer.
template <class... A> std::string Format(const char* format, A... args) {
    const int n = std::snprintf(nullptr, 0, format, args...);
    std::string s(n > 0 ? std::size_t(n) : 0, '\0');
    if (n > 0)
        std::snprintf(s.data(), s.size() + 1, format, args...);
    return s;
}

// Bit rates and sizes from files may be anything: print them within int.
int ClampInt(std::int64_t v) {
    return int(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

// The error_code overload reports failure without throwing, so a missing file becomes 0 and looks
// the same as an empty one.
std::uint64_t GetFileSizeByPath(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

TMediaStreamsView MediaStreamsOf(const CFileDesc& desc) {
    TMediaStreamsView view;
    view.Path = desc.m_FileName;
    view.Video = desc.m_MediaInfo.VideoStreams;
    view.Audio = desc.m_MediaInfo.AudioStreams;
    if (desc.m_bOpened && desc.m_pMediaFile) {
        // The lambda keeps its own reference to the tags, so lookups do not depend on the
        // descriptor staying alive. An open file with no tags document still gets a FindTag, one
        // that answers false, and so keeps a tag section with bare labels.
        media::Ref<media::IPropertyBag> tags = desc.m_pTagsDocument;
        view.FindTag = [tags](const std::string& name, std::string* value) {
            if (!tags || !tags->Exists(name, 0))
                return false;
            *value = tags->GetString(name, 0, "");
            return true;
        };
    }
    return view;
}

std::string BuildMediaInfoText(const CFileDesc& desc) {
    return BuildMediaInfoText(MediaStreamsOf(desc));
}

std::string BuildMediaInfoText(const TMediaStreamsView& view) {
    std::string out;
    out.reserve(1024);
    out += Format("%s%s\r\n", Text(21400).c_str(), view.Path.c_str());

    const std::uint64_t size = GetFileSizeByPath(view.Path);
    // The limits are whole bytes: 1048575 is one short of 1024 * 1024 and still takes the middle
    // unit, while 1048576 is the first size divided twice. Below 1024 the cast to int loses
    // nothing.
    if (size > 1048575)
        out += Format("%s%s %s\r\n", Text(21401).c_str(),
                      FormatDoubleUpTo2(double(size) / 1024 / 1024, 3, true).c_str(),
                      Text(20032).c_str());
    else if (size > 1023)
        out += Format("%s%s %s\r\n", Text(21401).c_str(),
                      FormatDoubleUpTo2(double(size) / 1024, 3, true).c_str(), Text(20033).c_str());
    else
        out += Format("%s%d %s\r\n", Text(21401).c_str(), int(size), Text(20034).c_str());

    const int videoCount = int(view.Video.size());
    for (int i = 0; i < videoCount; ++i) {
        const TVideoStreamInfo& v = view.Video[i];
        out += Format("%s%d / %d\r\n", Text(21402).c_str(), i + 1, videoCount);
        out += Format("\t\t%s%d %s\r\n", Text(21404).c_str(), v.Width, Text(20038).c_str());
        out += Format("\t\t%s%d %s\r\n", Text(21405).c_str(), v.Height, Text(20038).c_str());
        out += Format("\t\t%s%s %s\r\n", Text(21406).c_str(),
                      FormatDoubleUpTo2(v.FrameRate, 2, true).c_str(), Text(20036).c_str());
        // The rate is 64 bits wide but %d takes an int, hence the clamp after the division:
        // 5000000000 prints as 5000000, and 1999 is cut to 1.
        out += Format("\t\t%s%d %s\r\n", Text(21407).c_str(), ClampInt(v.Bitrate / 1000),
                      Text(20035).c_str());
        // One zero side is enough to make the ratio unknown. The line is printed either way, so a
        // stream's block keeps its number of lines.
        if (v.AspectX != 0 && v.AspectY != 0)
            out += Format("\t\t%s%d:%d\r\n", Text(21408).c_str(), v.AspectX, v.AspectY);
        else
            out += Format("\t\t%s-\r\n", Text(21408).c_str());
        out += Format("\t\t%s%s\r\n", Text(21409).c_str(), v.CodecName.c_str());
        out += Format("\t\t%s%s\r\n", Text(21410).c_str(),
                      FormatDurationFromDouble(v.Duration).c_str());
        out += "\r\n";
    }

    const int audioCount = int(view.Audio.size());
    for (int i = 0; i < audioCount; ++i) {
        const TAudioStreamInfo& a = view.Audio[i];
        out += Format("%s%d / %d\r\n", Text(21403).c_str(), i + 1, audioCount);
        out += Format("\t\t%s%s\r\n", Text(21411).c_str(), a.Name.c_str());
        out += Format("\t\t%s%d %s\r\n", Text(21412).c_str(), a.SampleRate, Text(20037).c_str());
        out += Format("\t\t%s%d\r\n", Text(21413).c_str(), a.Channels);
        out +=
            Format("\t\t%s%d %s\r\n", Text(21414).c_str(), a.Bitrate / 1000, Text(20035).c_str());
        out += Format("\t\t%s%s\r\n", Text(21415).c_str(), a.CodecName.c_str());
        out += Format("\t\t%s%s\r\n", Text(21416).c_str(),
                      FormatDurationFromDouble(a.Duration).c_str());
        out += "\r\n";
    }

    if (view.FindTag) {
        // The table order is the order of the report. A tag that is absent and one whose value is
        // empty print the same line, the label alone.
        static const struct {
            const char* name;
            std::uint32_t label;
        } kTags[] = {{"Track", 21421}, {"Title", 21422}, {"Artist", 21423},  {"Album", 21424},
                     {"Genre", 21425}, {"Date", 21426},  {"Comment", 21427}, {"Copyright", 21428}};
        out += Format("%s:\r\n", Text(21420).c_str());
        for (const auto& tag : kTags) {
            std::string value;
            if (view.FindTag(tag.name, &value))
                out += Format("\t\t%s%s\r\n", Text(tag.label).c_str(), value.c_str());
            else
                out += Format("\t\t%s\r\n", Text(tag.label).c_str());
        }
    }
    return out;
}
