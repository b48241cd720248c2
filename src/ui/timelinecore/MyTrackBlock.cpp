/*
 * Gives a timeline block its place, texts and tooltip, taken from the model object, marker or
 * delete zone it stands for. SyncWithObject sets position and length from the linked object, then
 * places marker and cut marks relative to their owner. UpdateTexts fills caption, description and
 * tooltip in one go, but for video and audio it only sets a flag, and GetTooltipText builds the
 * stream card when asked. BuildTransitionTooltip replaces that tooltip until the next UpdateTexts.
 * Source times are milliseconds and timeline positions are frames; the project's frame rate and
 * the object's playback speed convert between them, and a rate of 0 means there is none to use.
 */
#include "ui/timelinecore/MyTrackBlock.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numeric>

#include "base/langstrings/LanguageManager.h"
#include "base/resources/ResourceStore.h"
#include "base/timecode/TimeCode.h"
#include "base/valueformat/ValueFormat.h"
#include "model/filedesc/FileDesc.h"
#include "model/filedesc/MediaInfoText.h"
#include "model/library/ResourceImage.h"
#include "model/objectbase/ModelInterfaces.h"
#include "objects/audio/AudioObject.h"
#include "objects/image/ImageObject.h"
#include "objects/video/VideoObject.h"
#include "ui/timelinecore/MarkupText.h"
#include "ui/timelinecore/MyTrackMarker.h"

// One flag for all blocks: while it is false, IsShown reports every marker block as not shown,
// whatever its other fields say.
bool IncludeObjectMarkersInHitTest = false;

namespace {

using timeline::EscapeMarkup;
using timeline::ReplaceAll;

std::string Text(std::uint32_t id) {
    return qc::resources::ResourceStore::Program().LoadString(id);
}

// Formats twice: the first pass only measures, the second writes into a string of that size. The
// extra byte in the second call is for the terminator, which lands on the string's own. An empty
// result or a formatting error gives an empty string.
template <class... A> std::string Format(const char* format, A... args) {
    const int n = std::snprintf(nullptr, 0, format, args...);
    std::string s(n > 0 ? std::size_t(n) : 0, '\0');
    if (n > 0)
        std::snprintf(s.data(), s.size() + 1, format, args...);
    return s;
}

// A frame count from a double, clamped into int (results beyond it come from damaged files).
int ClampFrames(double frames) {
    // NaN has to be caught first, because clamp would pass it through and converting it to int is
    // undefined.
    if (std::isnan(frames))
        return 0;
    return int(std::clamp(frames, double(INT32_MIN), double(INT32_MAX)));
}

// ceil(trunc(|ms| × rate + 1e-8) / 1000) with the sign of ms.
int MsToFramesUp(double ms, double rate) {
    // The product is in thousandths of a frame. The small addend lifts a result that floating
    // point left just under a whole number, and trunc then drops the rest. For 2010 ms at 25 fps
    // this is 50250, which becomes 51 frames below; 2000 ms gives 50000 and exactly 50.
    const double scaled = std::trunc(std::fabs(ms) * rate + 1e-8);
    // Checked before the cast, since a double beyond the 64-bit range has no defined conversion.
    // The sign of ms picks which end of int is returned.
    if (!std::isfinite(scaled) || scaled > 9.0e18)
        return ms < 0 ? INT32_MIN : INT32_MAX;
    const std::int64_t t = std::int64_t(scaled);
    const std::int64_t frames = t / 1000 + (t % 1000 != 0 ? 1 : 0);
    // The rounding is away from zero on both sides: -2010 ms at 25 fps gives -51, not -50.
    return ClampFrames(double(ms < 0 ? -frames : frames));
}

// The placeholder is filled with ReplaceAll on a copy. The text must not be used as a format
// string, where the start of %filename would read as a conversion.
const char kNameLine[] = "<TextBlock Margin='10, 0, 0, 4' FontWeight='Bold'>%filename</TextBlock>";

std::string LabelCell(int column, int row, const char* placeholder) {
    // The placeholder is passed as an argument, so its percent sign comes through Format unchanged
    // and can be replaced later. The first column gets the wider indent.
    return Format("<Border Grid.Column='%d' Grid.Row='%d'><TextBlock Margin='%s'>%s:</TextBlock>"
                  "</Border>",
                  column, row, column == 0 ? "20, 0, 0, 0" : "10, 0, 0, 0", placeholder);
}

std::string ValueCell(int column, int row, const char* placeholder) {
    return Format("<Border Grid.Column='%d' Grid.Row='%d'><TextBlock Margin='10, 0, 0, 0' "
                  "FontWeight='Bold'>%s</TextBlock></Border>",
                  column, row, placeholder);
}

// Builds the card of one stream with its placeholders still in it, so that BuildStreamCards can
// make it once per kind and copy it for each stream. The codec has a grid of its own; the other
// values share a grid of three label and value pairs by two rows.
std::string StreamTemplate(bool video) {
    std::string s = "<TextBlock Margin='10, 0, 0, 0' FontWeight='Bold'>%track_str %track:"
                    "</TextBlock>";
    s += "<Grid VerticalAlignment='Top' HorizontalAlignment='Left'><Grid.ColumnDefinitions>"
         "<ColumnDefinition MinWidth='100' Width='Auto'/><ColumnDefinition Width='Auto'/>"
         "</Grid.ColumnDefinitions><Grid.RowDefinitions><RowDefinition/><RowDefinition/>"
         "</Grid.RowDefinitions>";
    s += LabelCell(0, 0, "%codec_str") + ValueCell(1, 0, "%codec") + "</Grid>";
    s += "<Grid VerticalAlignment='Top' HorizontalAlignment='Left' Margin='0, 4, 0, 0'>"
         "<Grid.ColumnDefinitions>";
    // Five columns with a minimum width, then a sixth without one: together the six that the cell
    // tables below fill.
    for (const char* w : {"100", "120", "65", "80", "65"})
        s += Format("<ColumnDefinition MinWidth='%s' Width='Auto'/>", w);
    s += "<ColumnDefinition Width='Auto'/></Grid.ColumnDefinitions><Grid.RowDefinitions>"
         "<RowDefinition/><RowDefinition/></Grid.RowDefinitions>";
    const char* cells[2][6] = {
        {"%resolution_str", "%resolution", "%duration_str", "%duration", "%aspect_str", "%aspect"},
        {"%framerate_str", "%framerate", "%bitrate_str", "%bitrate", "%hdr_str", "%hdr"}};
    const char* audioCells[2][6] = {
        {"%frequncy_str", "%frequncy", "%duration_str", "%duration", "%language_str", "%language"},
        {"%channels_str", "%channels", "%bitrate_str", "%bitrate", nullptr, nullptr}};
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 6; col += 2) {
            const char* label = video ? cells[row][col] : audioCells[row][col];
            const char* value = video ? cells[row][col + 1] : audioCells[row][col + 1];
            // The audio table has only two pairs in its second row; the null entry leaves that
            // place empty.
            if (!label)
                continue;
            s += LabelCell(col, row, label) + ValueCell(col + 1, row, value);
        }
    s += "</Grid>";
    return s;
}

std::string Bitrate(std::int64_t bitsPerSecond) {
    if (bitsPerSecond <= 0)
        return "-";
    // Whole thousands, rounded down: 1500999 gives 1500. The limit is applied while the value is
    // still 64 bits wide, before it is narrowed to int.
    return Format("%d %s", int(std::min<std::int64_t>(bitsPerSecond / 1000, INT32_MAX)),
                  Text(20035).c_str());
}

// The reader keeps the display aspect of a stream (16:9); the card shows the pixels' own aspect
// (1:1 for 16:9 on 1920 x 1080). "-" when unknown or when the pair is just the frame size.
std::string SampleAspectText(const TVideoStreamInfo& v) {
    if (v.AspectX <= 0 || v.AspectY <= 0 || v.Width <= 0 || v.Height <= 0 ||
        (v.AspectX == v.Width && v.AspectY == v.Height))
        return "-";
    // Pixel aspect is display aspect times height over width, kept as a whole-number ratio. For
    // 16:9 on 720 x 576 this is 9216:6480, and dividing by the common divisor 144 gives 64:45. The
    // products are 64 bits wide because large frame sizes would overflow int.
    std::int64_t x = std::int64_t(v.AspectX) * v.Height, y = std::int64_t(v.AspectY) * v.Width;
    const std::int64_t g = std::gcd(x, y);
    x /= g;
    y /= g;
    if (x > INT32_MAX || y > INT32_MAX)
        return "-";
    return Format("%d:%d", int(x), int(y));
}

} // namespace

// False for null, so callers may go on to use the object after a true result without a null test
// of their own.
bool IsMediaObject(const CBaseObject* object) {
    return object && (object->HasKindFlag(kObjVideo) || object->IsClassId(kClassAudio) ||
                      object->HasKindFlag(kObjAudioVisualisation));
}

// The result points into the object itself: it lives no longer than the object, and edits made
// through it change the object's zones. Null for an object that is neither of the two classes.
std::vector<TDeleteZone>* GetMediaDeleteZones(CBaseObject* object) {
    if (auto* video = dynamic_cast<CVideoObject*>(object))
        return &video->GetDeleteZones();
    if (auto* audio = dynamic_cast<CAudioObject*>(object))
        return &audio->m_DeleteZones;
    return nullptr;
}

// Starts from the general cut offset and replaces it with the class's own value for video and
// audio. A value that is not finite counts as no trim, so it cannot spread into the mark
// positions.
double MediaStartTrim(const CBaseObject* object) {
    double trim = CBaseObject::GetCutOffsets(object);
    if (auto* video = dynamic_cast<const CVideoObject*>(object))
        trim = video->GetCuttedOffset();
    else if (auto* audio = dynamic_cast<const CAudioObject*>(object))
        trim = audio->m_CuttedOffset;
    return std::isfinite(trim) ? trim : 0.0;
}

// The result is always finite and above zero, which lets callers divide by it. A missing object or
// an unusable speed counts as normal speed.
double SafePlaybackSpeed(const CBaseObject* object) {
    const double speed = object ? object->GetPlaybackSpeed() : 1.0;
    return std::isfinite(speed) && speed > 0 ? speed : 1.0;
}

// Returns 0 for no object, no project or an unusable rate. Callers must test for that before
// dividing; the texts fall back to 30, while the conversions and the mark placing take a separate
// path.
double ProjectFrameRate(const CBaseObject* object) {
    IProject* project = object ? object->GetProject() : nullptr;
    const double rate = project ? project->GetFrameRate() : 0.0;
    return std::isfinite(rate) && rate > 0 ? rate : 0.0;
}

BOOL CMyTrackBlock::AllowsOverlap() const {
    if (LinkedObject && LinkedObject->GetLeftMix() + LinkedObject->GetRightMix() > 0)
        return TRUE;
    return MixByOverlap;
}

// Markers depend on the global flag as well, keys on KeyVisibility being exactly 1, and other
// blocks are shown without a condition.
BOOL CMyTrackBlock::IsShown() const {
    if (MarkerType == kBlockKindMarker && !IncludeObjectMarkersInHitTest)
        return FALSE;
    return !BlockIsKey || KeyVisibility == 1;
}

// Keys are ruled out first, because a key block may be linked to an object too but has no playing
// direction of its own.
int CMyTrackBlock::GetMediaDirection() const {
    if (IsKeyBlock() || !IsMediaObject(LinkedObject.Get()))
        return wk::kTrackMediaNone;
    return LinkedObject->IsPlayingBackwards() ? wk::kTrackMediaReverse : wk::kTrackMediaForward;
}

// Without a rate the number is taken as frames already and only rounded. Otherwise speed shortens
// the time first: 2000 ms at speed 2 and 25 fps is 1000 ms on the timeline, so 25 frames.
int CMyTrackBlock::SourceTimeToFrames(double ms) const {
    const double rate = ProjectFrameRate(LinkedObject.Get());
    if (rate <= 0)
        return ClampFrames(std::round(ms));
    return MsToFramesUp(ms / SafePlaybackSpeed(LinkedObject.Get()), rate);
}

// Goes the other way from SourceTimeToFrames, but a round trip need not return the same time,
// since that method rounds up: 2010 ms at 25 fps and normal speed becomes 51 frames, and those
// become 2040 ms.
double CMyTrackBlock::FramesToSourceTime(int frames) const {
    const double rate = ProjectFrameRate(LinkedObject.Get());
    if (rate <= 0)
        return double(frames);
    return frames * 1000.0 / rate * SafePlaybackSpeed(LinkedObject.Get());
}

// Moves a source time by a number of timeline frames: 50 frames at 25 fps and speed 2 cover 4000
// ms, so a base of 500 gives 4500. Without a rate the base class decides.
double CMyTrackBlock::OffsetSourceTime(double baseMs, int frames) const {
    const double rate = ProjectFrameRate(LinkedObject.Get());
    if (rate <= 0)
        return wk::TrackBlock::OffsetSourceTime(baseMs, frames);
    return frames * 1000.0 / rate * SafePlaybackSpeed(LinkedObject.Get()) + baseMs;
}

std::string CMyTrackBlock::GetTooltipText() const {
    if (MarkerType == kBlockKindMarker && OwnerObject) {
        // The block holds the marker weakly. If the marker is gone, the code falls through to the
        // stored tooltip instead of showing old data.
        if (MarkerRef marker = LinkedMarker.lock()) {
            const double rate = ProjectFrameRate(OwnerObject.Get());
            // The block's position counts in the same terms as the owner's start time, so the
            // difference between the owner's absolute and own start turns it into a global frame.
            // Position 120 with start 100 and absolute start 600 gives 620.
            const std::int64_t global = std::int64_t(GetPosition()) +
                                        OwnerObject->GetAbsoluteStartTime() -
                                        OwnerObject->GetStartTime();
            return FormatMarkerTooltip(marker->m_Name, marker->m_Comment, true,
                                       ClampFrames(double(global)), marker->m_StartTime,
                                       rate > 0 ? rate : 30.0);
        }
    }
    // The card is built on each request rather than stored. If the media description has gone
    // since UpdateTexts set the flag, the card is empty and the plain tooltip is used.
    if (m_bMediaCard)
        if (std::string card = MediaCard(); !card.empty())
            return card;
    return GetTooltip();
}

void CMyTrackBlock::ExchangeProperties(wk::PropExchange* px) {
    int heightFixed = GetHeightFixed();
    // The link is exchanged as an id, not as a pointer, so the id is refreshed from the linked
    // object first; -1 stands for no link.
    ObjectID = LinkedObject ? LinkedObject->GetObjectId() : -1;
    px->ExchangeInt("SelExtraWidth", SelExtraWidth, 1);
    px->ExchangeBool("NativeDraw", NativeDraw, TRUE);
    px->ExchangeBool("BlockIsKey", BlockIsKey, FALSE);
    px->ExchangeInt("MarkerType", MarkerType, 0);
    px->ExchangeBool("IsCanDragThroughRows", IsCanDragThroughRows, TRUE);
    px->ExchangeInt("HeightFixed", heightFixed, 0);
    px->ExchangeInt("ObjectID", ObjectID, -1);
    px->ExchangeInt("ImageID", ImageID, -1);
    px->ExchangeBool("IsVideoImage", IsVideoImage, FALSE);
    // The fixed height is reached through a getter and setter, so it passes through a local and is
    // put back after the exchange.
    SetHeightFixed(heightFixed);
    wk::TrackBlock::ExchangeProperties(px);
}

// The zone is found by its index in the owner's list, so ZoneIndex has to be kept in step when
// zones are inserted, removed or sorted. The pointer is valid only until the list changes. An
// index out of range gives null.
const TDeleteZone* CMyTrackBlock::FindOwnZone() const {
    if (MarkerType != kBlockKindCutFragment || !IsMediaObject(OwnerObject.Get()))
        return nullptr;
    std::vector<TDeleteZone>* zones = GetMediaDeleteZones(OwnerObject.Get());
    if (!zones || ZoneIndex < 0 || ZoneIndex >= int(zones->size()))
        return nullptr;
    return &(*zones)[ZoneIndex];
}

// The name must arrive already escaped; codec, language and the other texts read from the streams
// are escaped here.
std::string BuildStreamCards(const TMediaStreamsView& view, const std::string& escapedName) {
    std::string body = kNameLine;
    ReplaceAll(body, "%filename", escapedName);
    const std::string videoTemplate = StreamTemplate(true), audioTemplate = StreamTemplate(false);
    int number = 0;
    for (const TVideoStreamInfo& v : view.Video) {
        std::string card = videoTemplate;
        // The labels are replaced before the values, because each value's placeholder is the
        // beginning of its label's. Replacing %codec first would also hit %codec_str and leave a
        // stray _str in the card.
        ReplaceAll(card, "%track_str", Text(20200));
        ReplaceAll(card, "%codec_str", Text(20201));
        ReplaceAll(card, "%bitrate_str", Text(20202));
        ReplaceAll(card, "%duration_str", Text(20203));
        ReplaceAll(card, "%resolution_str", Text(20204));
        ReplaceAll(card, "%framerate_str", Text(20205));
        ReplaceAll(card, "%aspect_str", Text(20206));
        ReplaceAll(card, "%hdr_str", IsHdrStream(v) ? "HDR" : "SDR");
        ReplaceAll(card, "%track", std::to_string(++number));
        ReplaceAll(card, "%codec", EscapeMarkup(v.CodecName));
        ReplaceAll(card, "%bitrate", Bitrate(v.Bitrate));
        ReplaceAll(card, "%duration", FormatDurationFromDouble(v.Duration));
        ReplaceAll(card, "%resolution", Format("%dx%d %s", v.Width, v.Height, Text(20038).c_str()));
        ReplaceAll(card, "%framerate", FormatDoubleUpTo2(v.FrameRate, 3, true) + " " + Text(20036));
        ReplaceAll(card, "%aspect", SampleAspectText(v));
        ReplaceAll(card, "%hdr", EscapeMarkup(GetColorPrimariesName(v.ColorPrimaries, false)));
        // Each card is joined on only after its own placeholders are filled, so a percent word in
        // the file name is not mistaken for one of them.
        body += card;
    }
    // Audio tracks are numbered from 1 again, apart from the video tracks.
    number = 0;
    for (const TAudioStreamInfo& a : view.Audio) {
        std::string card = audioTemplate;
        ReplaceAll(card, "%track_str", Text(20220));
        ReplaceAll(card, "%codec_str", Text(20221));
        ReplaceAll(card, "%bitrate_str", Text(20222));
        ReplaceAll(card, "%duration_str", Text(20223));
        ReplaceAll(card, "%frequncy_str", Text(20224));
        ReplaceAll(card, "%channels_str", Text(20225));
        ReplaceAll(card, "%language_str", Text(20226));
        ReplaceAll(card, "%track", std::to_string(++number));
        ReplaceAll(card, "%codec", EscapeMarkup(a.CodecName));
        ReplaceAll(card, "%bitrate", Bitrate(a.Bitrate));
        ReplaceAll(card, "%duration", FormatDurationFromDouble(a.Duration));
        ReplaceAll(card, "%frequncy", FormatFrequency(a.SampleRate));
        ReplaceAll(card, "%channels", EscapeMarkup(FormatChannelLayout(a.Channels, a.ChannelMask)));
        ReplaceAll(card, "%language", EscapeMarkup(a.Name));
        body += card;
    }
    return body;
}

std::string BuildImageCard(int imageIndex, const std::string& escapedName,
                           const std::string& extension, int width, int height) {
    std::string body = kNameLine;
    ReplaceAll(body, "%filename", escapedName);
    std::string grid =
        "<Grid VerticalAlignment='Top' HorizontalAlignment='Left'>"
        "<Grid.ColumnDefinitions><ColumnDefinition MinWidth='100' Width='Auto'/>"
        "<ColumnDefinition MinWidth='120' Width='Auto'/></Grid.ColumnDefinitions>"
        "<Grid.RowDefinitions><RowDefinition/><RowDefinition/></Grid.RowDefinitions>";
    grid += LabelCell(0, 0, "%codec_str") + ValueCell(1, 0, "%codec");
    grid += LabelCell(0, 1, "%resolution_str") + ValueCell(1, 1, "%resolution") + "</Grid>";
    ReplaceAll(grid, "%codec_str", Text(20201));
    ReplaceAll(grid, "%resolution_str", Text(20204));
    // Drops a leading dot only: ".jpg" becomes "jpg" and then JPG, while an extension given
    // without a dot is kept whole.
    std::string codec = extension.rfind('.', 0) == 0 ? extension.substr(1) : extension;
    // The characters pass as unsigned char because toupper is undefined for negative values, which
    // bytes above 127 can be where char is signed.
    std::transform(codec.begin(), codec.end(), codec.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    ReplaceAll(grid, "%codec", EscapeMarkup(codec));
    ReplaceAll(grid, "%resolution", Format("%dx%d %s", width, height, Text(20038).c_str()));
    return timeline::MarkupPageHeader() +
           Format("<StackPanel Orientation='Horizontal'><Image Stretch='Fill' Width='128' "
                  "Height='96' Source='%i'/><StackPanel Orientation='Vertical'>%s</StackPanel>"
                  "</StackPanel>",
                  imageIndex, (body + grid).c_str()) +
           timeline::MarkupPageFooter();
}

// The path is escaped here, but the name has to come in escaped; escaping it twice would show the
// entities as text.
std::string BuildMediaCard(const TMediaStreamsView& view, const std::string& escapedName) {
    std::string fileLine = kNameLine;
    ReplaceAll(fileLine, "%filename", EscapeMarkup(view.Path));
    return timeline::MarkupPageHeader() + fileLine + BuildStreamCards(view, escapedName) +
           timeline::MarkupPageFooter();
}

// Collects the texts in locals and sets them all at the end, so a block whose zone or object is
// missing ends up with empty texts rather than keeping earlier ones.
void CMyTrackBlock::UpdateTexts() {
    ImageID = -1;
    IsVideoImage = FALSE;
    bool mediaCard = false;
    std::string caption, description, tooltip;
    const std::string& header = timeline::MarkupPageHeader();
    const std::string& footer = timeline::MarkupPageFooter();
    if (MarkerType == kBlockKindCutFragment) {
        if (const TDeleteZone* zone = FindOwnZone()) {
            caption = Text(21191);
            const qc::TimeCodeFormat format = qc::MakeTimeCodeFormatForRate(
                ProjectFrameRate(OwnerObject.Get()) > 0 ? ProjectFrameRate(OwnerObject.Get())
                                                        : 30.0);
            const std::string p = qc::FormatTimeCodeMs(format, zone->Start, true);
            const std::string d = qc::FormatTimeCodeMs(format, zone->Length, true);
            // The second part is the length, not the end: a zone that starts at 2000 ms and is 400
            // ms long shows 2 seconds and 0.4 seconds.
            description = p + " - " + d;
            tooltip = header +
                      Format("<StackPanel Orientation='Vertical'><TextBlock Margin='10, 0, 10, 4' "
                             "FontWeight='Bold'>%s</TextBlock><TextBlock Margin='10, 0, 10, 0'>%s: "
                             "%s</TextBlock><TextBlock Margin='10, 0, 10, 0'>%s: %s</TextBlock>"
                             "</StackPanel>",
                             EscapeMarkup(caption).c_str(), Text(21150).c_str(), p.c_str(),
                             Text(21226).c_str(), d.c_str()) +
                      footer;
        }
    } else if (MarkerType == kBlockKindObject && LinkedObject) {
        CBaseObject* object = LinkedObject.Get();
        caption = EscapeMarkup(object->GetTitle());
        description = object->GetTypeAndName();
        tooltip = description;
        // The description itself stays plain text; only this copy, which goes into markup, is
        // escaped.
        const std::string name = EscapeMarkup(description);
        if (object->IsClassId(kClassVideo) || object->IsClassId(kClassAudio))
            if (auto* owner = dynamic_cast<IMediaFileOwner*>(object))
                mediaCard = owner->GetMediaFileDesc() != nullptr;
        if (object->IsClassId(kClassImage)) {
            ResourceRef slot = object->GetResource(0);
            // A null resource or one of another class gives null here, and a picture without a
            // thumbnail has the id -1. In both cases the tooltip stays the plain description.
            const auto* picture = dynamic_cast<const CResourceImage*>(slot.Get());
            if (picture && picture->m_nThumbnailImageID != -1)
                tooltip = BuildImageCard(picture->m_nThumbnailImageID, name,
                                         picture->GetFileExtension(-1), picture->m_nImageSizeCX,
                                         picture->m_nImageSizeCY);
        }
    }
    SetCaption(caption);
    SetDescription(description);
    SetTooltip(tooltip);
    m_bMediaCard = mediaCard;
    // The tooltip set above has replaced a transition card, so the flag that says one is shown
    // must fall with it.
    TransitionCardShown = FALSE;
}

std::string CMyTrackBlock::MediaCard() const {
    CBaseObject* object = LinkedObject.Get();
    auto* owner = object ? dynamic_cast<IMediaFileOwner*>(object) : nullptr;
    CFileDesc* desc = owner ? owner->GetMediaFileDesc() : nullptr;
    if (!desc)
        return {};
    return BuildMediaCard(MediaStreamsOf(*desc), EscapeMarkup(object->GetTypeAndName()));
}

namespace {

// A single provider shared by all blocks, created empty on first use. While it is null,
// TransitionPicture returns the fallback picture.
std::shared_ptr<ITransitionThumbnails>& Thumbnails() {
    static std::shared_ptr<ITransitionThumbnails> thumbnails;
    return thumbnails;
}

std::string LanguageText(const char* key, const char* fallback) {
    return qc::base::CLanguageManager::Instance().GetStringByKey(key, fallback);
}

// The picture of a transition: its template's thumbnail when that file is there, else the
// built-in picture.
std::string TransitionPicture(ITransitionProject* transition, const char* fallback) {
    if (const auto& thumbnails = Thumbnails()) {
        const std::string path = TemplateThumbnailPath(thumbnails->GetDataFolder(),
                                                       thumbnails->GetTemplateId(transition));
        // With an error code the file test reports failure instead of throwing, so an unreadable
        // folder simply leads to the built-in picture.
        std::error_code ec;
        if (!path.empty() && std::filesystem::is_regular_file(path, ec))
            return "file://" + path;
    }
    return fallback;
}

// Takes the picture and the name as plain text and escapes both itself, so callers must not escape
// them first.
std::string TransitionItem(const std::string& picture, const std::string& name) {
    return "<TextBlock Margin='10,0,10,0' TextAlignment='Center' TextWrapping='Wrap' "
           "Width='130'><Image Margin = '0,10,0,0' Stretch='Fill' Width='112' Height='64' "
           "Source='" +
           EscapeMarkup(picture) + "'/><LineBreak></LineBreak>" + EscapeMarkup(name) +
           "</TextBlock>";
}

} // namespace

void SetTransitionThumbnails(std::shared_ptr<ITransitionThumbnails> thumbnails) {
    Thumbnails() = std::move(thumbnails);
}

// The id becomes part of a file path, so one that IsCatalogueId does not accept gives an empty
// path. No separator is added after dataFolder; it has to end with one.
std::string TemplateThumbnailPath(const std::string& dataFolder, const std::string& id) {
    if (id.empty() || !timeline::IsCatalogueId(id))
        return {};
    return dataFolder + "FileCache/Templates/Thumbnails/" + id + ".jpg";
}

void CMyTrackBlock::BuildTransitionTooltip(bool start) {
    CBaseObject* object = LinkedObject.Get();
    if (!object || !object->GetMixSettings() || !object->GetOwnerList())
        return;
    MixNeighbours neighbours;
    object->FindMixNeighbours(&neighbours);
    // The mix lies between two clips. At the block's start the object is the right one and its
    // predecessor the left; at its end the object is the left one. If either side is missing, the
    // method returns and the earlier tooltip stays.
    CBaseObject* left = start ? neighbours.Previous : object;
    CBaseObject* right = start ? object : neighbours.Next;
    if (!left || !right || !left->GetMixSettings() || !right->GetMixSettings())
        return;
    ITransitionProject* out = left->GetMixSettings()->RightTransition.Get();
    ITransitionProject* in = right->GetMixSettings()->LeftTransition.Get();
    const std::string outName = out ? out->GetFirstSceneName() : std::string();
    const std::string inName = in ? in->GetFirstSceneName() : std::string();
    const std::string first =
        out ? TransitionItem(TransitionPicture(out, "res://IDR_PNG_DEF_TRANSITION"), outName)
            : TransitionItem("res://IDR_PNG_DEF_FADEOUT",
                             LanguageText("Transitions.DefFadeoutName", "Fade out"));
    bool withSecond = true;
    if (start)
        withSecond = in && inName != outName;
    else
        withSecond = out || (!inName.empty() && inName != outName);
    std::string second;
    // The "No transition" picture can appear only for the end of a block, since at the start
    // withSecond already requires an incoming transition.
    if (withSecond)
        second = in ? TransitionItem(TransitionPicture(in, "res://IDR_PNG_DEF_TRANSITION"), inName)
                    : TransitionItem("res://IDR_PNG_DEF_NOIMAGE",
                                     LanguageText("Transitions.DefNoTransition", "No transition"));
    const int frames = left->GetRightMix();
    const double rate = ProjectFrameRate(object);
    const qc::TimeCodeFormat format = qc::MakeTimeCodeFormatForRate(rate > 0 ? rate : 30.0);
    const std::string duration = Format("<TextBlock><Run FontWeight='Bold'>%s:</Run> %s / %i"
                                        "</TextBlock>",
                                        EscapeMarkup(Text(24526)).c_str(),
                                        qc::FormatTimeCode(format, frames, false).c_str(), frames);
    SetTooltip(timeline::MarkupPageHeader() + duration +
               "<StackPanel Orientation='Horizontal' HorizontalAlignment='Center'>" + first +
               second + "</StackPanel>" + timeline::MarkupPageFooter());
    // GetTooltipText prefers the media card while this flag is set, so it is cleared to let the
    // transition card through.
    m_bMediaCard = false;
    TransitionCardShown = TRUE;
}

bool CMyTrackBlock::SyncWithObject(const ITrackBlockFinder* finder, bool useOwnerBlock,
                                   int previousEnd) {
    bool changed = false;
    if (CBaseObject* o = LinkedObject.Get()) {
        // The part covered by the previous clip is cut off the front. An object at 50 with
        // duration 100 after a previous end of 100 gets position 100 and length 50. One at 20 with
        // duration 40 is covered whole and gets length 0, for which the minimum length must drop
        // to 0 as well. The sums are 64 bits wide so that start plus duration cannot overflow.
        const std::int64_t start = std::max<std::int64_t>(previousEnd, o->GetStartTime());
        const std::int64_t end = std::int64_t(o->GetStartTime()) + o->GetDuration();
        std::int64_t length = 0;
        if (start < end)
            length = end - start;
        else
            SetMinLength(0);
        if (start != GetPosition() || length != GetLength()) {
            SetPosition(wk::ClampTrackPosition(start));
            // Keys mark a moment, so they are moved but keep the length they have.
            if (!BlockIsKey && !o->IsClassId(kClassMovePointEffect))
                SetLength(int(std::min<std::int64_t>(length, INT32_MAX)));
            changed = true;
        }
    }
    if (OwnerObject) {
        // The call stands before changed on purpose: the other way round, a block that had already
        // changed would skip the call and its mark would not move.
        changed = SyncObjectMarker(finder, useOwnerBlock) || changed;
        changed = SyncCutFragment(finder, useOwnerBlock) || changed;
    }
    return changed;
}

bool CMyTrackBlock::SyncObjectMarker(const ITrackBlockFinder* finder, bool useOwnerBlock) {
    if (MarkerType != kBlockKindMarker || !OwnerObject || !OwnerObject->GetProject())
        return false;
    MarkerRef marker = LinkedMarker.lock();
    if (!marker)
        return false;
    // The marker's time is in frames from its owner's start: owner at 100 and marker at 20 give
    // 120. With useOwnerBlock the owner's block supplies the base when the finder has one, so if
    // that block stands at 140 the mark goes to 160.
    std::int64_t base = OwnerObject->GetStartTime();
    if (useOwnerBlock && finder)
        if (wk::TrackBlock* ownerBlock = finder->FindTrackBlock(OwnerObject.Get()))
            base = ownerBlock->GetPosition();
    const int position = wk::ClampTrackPosition(base + marker->m_StartTime);
    if (position == GetPosition())
        return false;
    SetPosition(position);
    return true;
}

// Places the mark where the cut falls on the timeline, and returns true only if it moved. Without
// a usable frame rate, or for a zone with a start or length that is not finite, it stays where it
// is.
bool CMyTrackBlock::SyncCutFragment(const ITrackBlockFinder* finder, bool useOwnerBlock) {
    CBaseObject* owner = OwnerObject.Get();
    const double rate = ProjectFrameRate(owner);
    if (MarkerType != kBlockKindCutFragment || !IsMediaObject(owner) || rate <= 0)
        return false;
    const TDeleteZone* zone = FindOwnZone();
    if (!zone || !std::isfinite(zone->Start) || !std::isfinite(zone->Length))
        return false;
    // A zone was found above, so the list exists and can be dereferenced.
    const std::vector<TDeleteZone>& zones = *GetMediaDeleteZones(owner);
    double before = 0;
    // Material cut earlier in the source takes no room on the timeline, so its length is
    // subtracted. Zones with the same start do not count against each other: two at 2000 ms share
    // one position.
    for (const TDeleteZone& other : zones)
        if (&other != zone && std::isfinite(other.Start) && std::isfinite(other.Length) &&
            other.Start < zone->Start)
            before += other.Length;
    const double speed = SafePlaybackSpeed(owner);
    // Cuts and trim are source times and come off before the division by speed. For a zone at 2000
    // ms with 400 ms cut before it, no trim, normal speed and 25 fps, 1600 ms remain, which is 40
    // frames. A trim beyond the zone makes the result negative and puts the mark before the
    // owner's start.
    const double c = (zone->Start - before - MediaStartTrim(owner)) / speed;
    const int frames = MsToFramesUp(c, rate);
    std::int64_t base = owner->GetStartTime();
    std::int64_t baseEnd = base + owner->GetDuration();
    if (useOwnerBlock && finder)
        if (wk::TrackBlock* ownerBlock = finder->FindTrackBlock(owner)) {
            // Both ends are taken from the block, because a clip playing backwards is measured
            // from its end.
            base = ownerBlock->GetPosition();
            baseEnd = ownerBlock->GetEnd();
        }
    // With the owner at 100 to 300 and 50 frames, the mark is at 150 forwards and at 250
    // backwards.
    const std::int64_t position = owner->IsPlayingBackwards() ? baseEnd - frames : base + frames;
    const int clamped = wk::ClampTrackPosition(position);
    if (clamped == GetPosition())
        return false;
    SetPosition(clamped);
    return true;
}

// For mixes of zero or more this is the exact opposite of AllowsOverlap; a change to one has to be
// carried into the other.
bool CMyTrackBlock::HasNoMix() const {
    if (MixByOverlap)
        return false;
    return !LinkedObject || (LinkedObject->GetLeftMix() == 0 && LinkedObject->GetRightMix() == 0);
}

// Compares the objects' own starts, since a block covered by its predecessor is pushed to a later
// position: an object at 20 shown at 100 still sorts by 20. Blocks without an object use their
// position. Equal starts compare as not less, as sorting requires, and neither pointer may be
// null.
bool CMyTrackBlock::CompareBlocksByStart(const CMyTrackBlock* a, const CMyTrackBlock* b) {
    const int sa = a->LinkedObject ? a->LinkedObject->GetStartTime() : a->GetPosition();
    const int sb = b->LinkedObject ? b->LinkedObject->GetStartTime() : b->GetPosition();
    return sa < sb;
}
