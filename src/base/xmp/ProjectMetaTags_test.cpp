/*
 * Checks the tag record's defaults, its date conversions and the calls it makes on an output
 * object. RecordingOutput stands in for the media layer and keeps every property call in one list,
 * so the tests can compare order, index and value. TimeZone switches the process time zone for the
 * length of a scope, which the local date texts depend on. Because the zone is process-wide state,
 * tests that use it must not run in parallel threads with other time conversions.
 */
#include "base/xmp/ProjectMetaTags.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <variant>

#include "base/thumbnail/ThumbnailImage.h"

namespace qc::xmp {
namespace {

// One recorded property call. The variant tells text properties from integer ones, so std::get
// throws if a property arrived through the wrong setter.
struct Call {
    std::string name;
    int index;
    std::variant<std::string, std::int64_t> value;
    bool stream = false;
};

// A single list for all three setters keeps the order across property kinds, which separate lists
// would lose.
class RecordingOutput : public IOutputTags {
public:
    std::vector<Call> calls;
    HRESULT SetStringProperty(const std::string& name, int index,
                              const std::string& value) override {
        calls.push_back({name, index, value});
        return S_OK;
    }
    HRESULT SetIntProperty(const std::string& name, int index, std::int64_t value) override {
        calls.push_back({name, index, value});
        return S_OK;
    }
    HRESULT SetStreamProperty(const std::string& name, int index, std::int64_t value,
                              const IStreamPtr& s) override {
        // Only the presence of the stream is recorded, not the stream itself, so the recorder does
        // not add a reference.
        calls.push_back({name, index, value, s != nullptr});
        return S_OK;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> n;
        for (const auto& c : calls)
            n.push_back(c.name);
        return n;
    }
};

TEST(ProjectMetaTags, TwoSetsOfDefaults) {
    ProjectMetaTags empty;
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.frameRate, 0.0);
    EXPECT_TRUE(empty.includeMarkers);
    EXPECT_EQ(empty.fieldOrder, "Progressive");
    EXPECT_EQ(empty.encoder, "Quillcut v1.0.0.1");
    // The media defaults cover size, rates and channels; the aspect ratio stays 0 in them, as the
    // last check shows.
    ProjectMetaTags media(true);
    EXPECT_EQ(media.width, 640);
    EXPECT_EQ(media.height, 480);
    EXPECT_EQ(media.frameRate, 30.0);
    EXPECT_EQ(media.sampleRate, 44100u);
    EXPECT_EQ(media.channels, 2);
    EXPECT_EQ(media.aspectNumerator, 0);
}

TEST(ProjectMetaTags, CopySharesTheThumbnailStream) {
    ProjectMetaTags a;
    a.thumbnailStream = thumbnail::CreateThumbnailStream("x");
    {
        // Copying the record copies the shared pointer, so the count goes from 1 to 2 and falls
        // back to 1 when b leaves the scope.
        ProjectMetaTags b = a;
        EXPECT_EQ(b.thumbnailStream, a.thumbnailStream);
        EXPECT_EQ(a.thumbnailStream.use_count(), 2);
    }
    EXPECT_EQ(a.thumbnailStream.use_count(), 1);
}

TEST(ProjectMetaTags, ApplyTagsToOutputOrderAndTrimming) {
    ProjectMetaTags tags;
    tags.title = "   "; // spaces only: an empty title is still set
    tags.author = "  Ann ";
    tags.publisher = "\tPub\r\n";
    tags.copyright = "(c)";
    tags.description = " d ";
    tags.keywords = "a, b ";
    tags.encoder = " Enc v1 ";
    tags.thumbnailTitle = " Thumb ";
    tags.thumbnailWidth = 32;
    tags.thumbnailHeight = 24;
    tags.thumbnailStream = thumbnail::CreateThumbnailStream("jpeg");
    tags.date = "2024-05-01";
    tags.creationTimeText = "2024-05-01T13:45:00.000000Z";
    tags.isrc = "X";
    RecordingOutput out;
    tags.ApplyTagsToOutput(&out);
    // The sequence is part of what is tested: comparing whole vectors fails on a missing, extra or
    // moved call alike.
    std::vector<std::string> expected = {"Title",          "Artist",
                                         "Publisher",      "Copyright",
                                         "Comment",        "Keywords",
                                         "Encoder",        "ThumbnailTitle",
                                         "ThumbnailWidth", "ThumbnailHeight",
                                         "Thumbnail",      "Date",
                                         "CreationTime",   "ISRC"};
    EXPECT_EQ(out.Names(), expected);
    for (const auto& c : out.calls)
        EXPECT_EQ(c.index, 0) << c.name;
    // The indexes follow the expected list above: 0 is Title, 6 Encoder, 7 ThumbnailTitle, 8 and 9
    // the size, and 10 the stream property with its value 1.
    EXPECT_EQ(std::get<std::string>(out.calls[0].value), "");
    EXPECT_EQ(std::get<std::string>(out.calls[1].value), "Ann");
    EXPECT_EQ(std::get<std::string>(out.calls[2].value), "Pub");
    EXPECT_EQ(std::get<std::string>(out.calls[6].value), "Enc v1");
    EXPECT_EQ(std::get<std::string>(out.calls[7].value), "Thumb");
    EXPECT_EQ(std::get<std::int64_t>(out.calls[8].value), 32);
    EXPECT_EQ(std::get<std::int64_t>(out.calls[9].value), 24);
    EXPECT_EQ(std::get<std::int64_t>(out.calls[10].value), 1);
    EXPECT_TRUE(out.calls[10].stream);
}

TEST(ProjectMetaTags, ThumbnailRowsNeedAPositiveSize) {
    ProjectMetaTags tags;
    tags.thumbnailTitle = "T";
    tags.thumbnailWidth = 32;
    // A height of 0 is enough to drop all four thumbnail properties, the title included, even
    // though a stream and a width are set. With the date, creation time and ISRC empty too, only
    // the seven unconditional texts remain.
    tags.thumbnailHeight = 0;
    tags.thumbnailStream = thumbnail::CreateThumbnailStream("jpeg");
    tags.includeThumbnail = true;
    RecordingOutput out;
    tags.ApplyTagsToOutput(&out);
    std::vector<std::string> expected = {"Title",   "Artist",   "Publisher", "Copyright",
                                         "Comment", "Keywords", "Encoder"};
    EXPECT_EQ(out.Names(), expected);
    tags.ApplyTagsToOutput(nullptr); // no output object: nothing happens
}

// Sets TZ for the lifetime of the object and puts the old state back afterwards, so that a failing
// check in the scope does not leave the zone changed for later tests.
class TimeZone {
public:
    explicit TimeZone(const char* tz) {
        // The old value is copied before setenv runs, because changing the environment may
        // invalidate the pointer that getenv returned. The separate flag tells a variable that was
        // unset from one that was set to an empty text.
        const char* old = std::getenv("TZ");
        if (old)
            m_old = old;
        m_had = old != nullptr;
        ::setenv("TZ", tz, 1);
        // localtime_r is not required to look at TZ by itself, so the new zone has to be loaded
        // explicitly.
        tzset();
    }
    ~TimeZone() {
        if (m_had)
            ::setenv("TZ", m_old.c_str(), 1);
        else
            ::unsetenv("TZ");
        tzset();
    }

private:
    std::string m_old;
    bool m_had = false;
};

TEST(ProjectMetaTags, SetDatesFromTimeLocalAndUtc) {
    struct Case {
        const char* tz;
        std::int64_t t;
        const char* dateText;
        const char* date;
        const char* utc;
    };
    // Time 0 is 09:00 on the same day in Tokyo but 19:00 on the day before in New York, so only
    // the New York row has a local date that differs from the UTC one. 1714571100 is 19844 days
    // and 49500 seconds, that is 13:45 on 2024-05-01.
    const Case cases[] = {
        {"UTC", 0, "01/01/1970", "1970-01-01", "1970-01-01T00:00:00.000000Z"},
        {"Asia/Tokyo", 0, "01/01/1970", "1970-01-01", "1970-01-01T00:00:00.000000Z"},
        {"America/New_York", 0, "12/31/1969", "1969-12-31", "1970-01-01T00:00:00.000000Z"},
        {"UTC", 1714571100, "05/01/2024", "2024-05-01", "2024-05-01T13:45:00.000000Z"},
    };
    for (const auto& c : cases) {
        // Built anew in each turn, so the zone of one case is undone before the next one starts.
        TimeZone zone(c.tz);
        ProjectMetaTags tags;
        EXPECT_EQ(tags.SetDatesFromTime(c.t), S_OK);
        EXPECT_EQ(tags.dateText, c.dateText) << c.tz;
        EXPECT_EQ(tags.date, c.date) << c.tz;
        EXPECT_EQ(tags.creationTimeText, c.utc) << c.tz;
        EXPECT_EQ(tags.creationTime, c.t);
    }
}

TEST(ProjectMetaTags, SetDatesFromTimeRefusesTimesWithoutALocalForm) {
    ProjectMetaTags tags;
    tags.dateText = "keep";
    // The largest 64-bit time lies in a year that does not fit a tm, so the local conversion fails
    // before anything is assigned.
    EXPECT_EQ(tags.SetDatesFromTime(INT64_MAX), E_INVALIDARG);
    EXPECT_EQ(tags.dateText, "keep");
    EXPECT_EQ(tags.creationTime, 0);
}

TEST(ProjectMetaTags, SetDatesFromDate) {
    ProjectMetaTags tags;
    tags.SetDatesFromDate(45413.75); // 2024-05-01 18:00
    EXPECT_EQ(tags.dateText, "05/01/2024");
    EXPECT_EQ(tags.date, "2024-05-01");
    // The fraction is the time of day even for negative dates, so the whole part must be cut
    // towards zero: -1.25 is day -1. Rounding down would give day -2 and 1899-12-28.
    tags.SetDatesFromDate(-1.25); // 1899-12-29 06:00
    EXPECT_EQ(tags.date, "1899-12-29");
    tags.SetDatesFromDate(0, ProjectMetaTags::OleDateStatus::Null);
    EXPECT_EQ(tags.dateText, "");
    EXPECT_EQ(tags.date, "");
    // Beyond the last OLE day, 2958465, so the range check answers and no conversion is tried.
    tags.SetDatesFromDate(1e9);
    EXPECT_EQ(tags.date, "Invalid DateTime");
}

} // namespace
} // namespace qc::xmp
