/*
 * Fills the media tag record with its defaults and dates and copies it onto a conversion's output
 * object. Dates come in either as seconds since 1970, which give local date texts and a UTC
 * creation time, or as an OLE day number, which gives the date texts only. Both paths format
 * through FormatTm, so the texts have the same shape whichever source was used. ApplyTagsToOutput
 * then passes on whatever texts the record holds at that moment, so the dates must be set before
 * it is called.
 */
#include "base/xmp/ProjectMetaTags.h"

#include <cmath>
#include <ctime>

#include "platform/win/Text.h"

namespace qc::xmp {

const char* const kProgramDisplayName = "Quillcut";

std::string DefaultEncoderText() {
    return text::Format("%s v%d.%d.%d.%d", kProgramDisplayName, kProgramVersionMajor,
                        kProgramVersionMinor, kProgramVersionRelease, kProgramVersionBuild);
}

ProjectMetaTags::ProjectMetaTags(bool mediaDefaults) : encoder(DefaultEncoderText()) {
    // Only these five fields differ between the two kinds of record; the others keep the
    // initialisers of the struct, and the encoder text is set in both.
    if (mediaDefaults) {
        width = 640;
        height = 480;
        frameRate = 30.0;
        sampleRate = 44100;
        channels = 2;
    }
}

namespace {

// strftime into a text; a failure (or an empty result) gives "".
std::string FormatTm(const char* format, const std::tm& tm) {
    char buffer[128];
    // strftime returns 0 when the text does not fit and leaves the buffer contents unspecified, so
    // the string is built from the returned length and not from a terminator.
    size_t n = std::strftime(buffer, sizeof buffer, format, &tm);
    return std::string(buffer, n);
}

// White space at both ends of a tag value goes (ASCII white space, as the tag fields are typed).
std::string TrimWhite(const std::string& s) {
    return std::string(text::Trim(s));
}

} // namespace

HRESULT ProjectMetaTags::SetDatesFromTime(std::int64_t t) {
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm local{};
    // The conversion fails when the year does not fit a tm. It runs before the first assignment,
    // so a refused time leaves the texts as they were.
    if (!localtime_r(&tt, &local))
        return E_INVALIDARG;
    dateText = FormatTm("%m/%d/%Y", local);
    if (!localtime_r(&tt, &local))
        return E_INVALIDARG;
    date = FormatTm("%Y-%m-%d", local);
    std::tm utc{};
    // A time without a UTC form falls back to the current time for the text.
    if (!gmtime_r(&tt, &utc)) {
        std::time_t now = std::time(nullptr);
        if (!gmtime_r(&now, &utc))
            return E_INVALIDARG;
    }
    creationTimeText = FormatTm("%FT%T.000000Z", utc);
    creationTime = t;
    return S_OK;
}

void ProjectMetaTags::SetDatesFromDate(double oleDate, OleDateStatus status) {
    // Tested first, because the number that comes with a null date carries no meaning. The
    // creation time fields are not touched on any path here.
    if (status == OleDateStatus::Null) {
        dateText.clear();
        date.clear();
        return;
    }
    // OLE dates run from year 100 to 9999; the whole part counts days from 1899-12-30.
    constexpr double kMinOleDate = -657434.0, kMaxOleDate = 2958465.99999999;
    if (status == OleDateStatus::Invalid || !std::isfinite(oleDate) || oleDate < kMinOleDate ||
        oleDate > kMaxOleDate) {
        dateText = date = "Invalid DateTime";
        return;
    }
    // Days since 1970-01-01 of the calendar day (the fraction is the time of day, also for negative
    // dates).
    std::int64_t days = static_cast<std::int64_t>(std::trunc(oleDate)) - 25569;
    // For 45413.75 the whole part 45413 less 25569 gives 19844 days, or 1714521600 seconds, which
    // is 2024-05-01. gmtime_r is used because the day is already a calendar day; a local
    // conversion could shift it by one.
    std::time_t tt = static_cast<std::time_t>(days * 86400);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    dateText = FormatTm("%m/%d/%Y", tm);
    date = FormatTm("%Y-%m-%d", tm);
}

void ProjectMetaTags::ApplyTagsToOutput(IOutputTags* output) const {
    if (!output)
        return;
    // These seven texts are set even when they are empty after trimming, while the optional ones
    // further down are skipped when empty.
    output->SetStringProperty("Title", 0, TrimWhite(title));
    output->SetStringProperty("Artist", 0, TrimWhite(author));
    output->SetStringProperty("Publisher", 0, TrimWhite(publisher));
    output->SetStringProperty("Copyright", 0, TrimWhite(copyright));
    output->SetStringProperty("Comment", 0, TrimWhite(description));
    output->SetStringProperty("Keywords", 0, TrimWhite(keywords));
    output->SetStringProperty("Encoder", 0, TrimWhite(encoder));
    // The size and the stream go out together or not at all, so the output never gets a thumbnail
    // without its dimensions.
    if (HasThumbnail()) {
        if (!thumbnailTitle.empty())
            output->SetStringProperty("ThumbnailTitle", 0, TrimWhite(thumbnailTitle));
        output->SetIntProperty("ThumbnailWidth", 0, thumbnailWidth);
        output->SetIntProperty("ThumbnailHeight", 0, thumbnailHeight);
        output->SetStreamProperty("Thumbnail", 0, 1, thumbnailStream);
    }
    // The date, creation time and ISRC are passed on untrimmed.
    if (!date.empty())
        output->SetStringProperty("Date", 0, date);
    if (!creationTimeText.empty())
        output->SetStringProperty("CreationTime", 0, creationTimeText);
    if (!isrc.empty())
        output->SetStringProperty("ISRC", 0, isrc);
}

} // namespace qc::xmp
