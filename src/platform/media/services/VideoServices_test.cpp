/*
 * Pins what callers of the component may rely on, from plain text in to addresses out. The first
 * two tests call the free functions directly with tables of inputs, where an empty string means
 * nothing usable was found. The last one drives a single component object through a direct link, a
 * watched page and an empty page in turn, so the order of its calls matters: each step also shows
 * that results of the step before do not carry over.
 */
#include <gtest/gtest.h>

#include "platform/media/services/VideoServices.h"

namespace qc::media::services {
namespace {

TEST(VideoServices, AddressesResolveOnlyToHttpAndHttps) {
    // The port must survive and the query must go: clip.mp4 replaces "v?id=1" after the last slash
    // of the path.
    const char* page = "https://site.example:8443/watch/v?id=1";
    // Outer blanks are trimmed, but a line break inside an address makes the whole address fail.
    const std::pair<const char*, const char*> cases[] = {
        {"clip.mp4", "https://site.example:8443/watch/clip.mp4"},
        {"/media/clip.mp4", "https://site.example:8443/media/clip.mp4"},
        {"//cdn.example/a.flv", "https://cdn.example/a.flv"},
        {"http://other.example/b.mp4", "http://other.example/b.mp4"},
        {"  clip.webm ", "https://site.example:8443/watch/clip.webm"},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"data:video/mp4;base64,AAAA", ""},
        {"ftp://host/x.flv", ""},
        {"a\r\nb.mp4", ""},
        {"", ""},
    };
    for (const auto& [relative, absolute] : cases)
        EXPECT_EQ(ResolveAddress(page, relative), absolute) << relative;
    // The base is held to the same rule, so even a plain file name gives nothing under a file:
    // page.
    EXPECT_EQ(ResolveAddress("file:///tmp/page.html", "clip.mp4"), "");
}

TEST(VideoServices, PagesGiveMediaTitleAndThumbnail) {
    struct Case {
        const char* html;
        const char* media;
        const char* title;
        const char* thumbnail;
    };
    // Expected values are media, title, thumbnail. A refused javascript: source does not end the
    // search, since og:video is still taken, and a tag cut off mid-attribute gives empty fields.
    const Case cases[] = {
        {"<video src='a.mp4' poster='p.jpg'></video><title>T</title>", "http://h/a.mp4", "T",
         "http://h/p.jpg"},
        {"<VIDEO><SOURCE SRC=\"b.webm\" TYPE=\"video/webm\"></VIDEO>", "http://h/b.webm", "", ""},
        {"<meta property=\"og:video:secure_url\" content=\"https://h/s.mp4\">"
         "<meta property=\"og:title\" content=\"A &amp; B\"><meta property=\"og:image\" "
         "content=\"i.png\">",
         "https://h/s.mp4", "A & B", "http://h/i.png"},
        // Media named only inside scripts, comments or outside a video element is not media.
        {"<script>x='<video src=\"s.mp4\">'</script><!-- <video src=c.mp4> --><source src=d.mp4>",
         "", "", ""},
        {"<video src=\"javascript:alert(1)\"></video><meta property=og:video content=/ok.flv>",
         "http://h/ok.flv", "", ""},
        {"<video src=", "", "", ""},
    };
    for (const auto& c : cases) {
        const PageMedia m = FindPageMedia("http://h/page.html", c.html);
        EXPECT_EQ(m.media, c.media) << c.html;
        EXPECT_EQ(m.title, c.title) << c.html;
        EXPECT_EQ(m.thumbnail, c.thumbnail) << c.html;
    }
}

TEST(VideoServices, ComponentAnswersDirectLinksAndWatchedRequests) {
    auto s = CreateVideoServices();
    bool understood = false;
    // The path has no media extension, so only the content type marks this as media.
    ASSERT_TRUE(s->ParsePage("http://h/get?id=4", "binary", understood, "video/x-flv"));
    EXPECT_TRUE(understood);
    std::string media;
    // Preset to the opposite of what is expected, so the checks prove that both were written.
    bool more = true, found = false;
    s->GetMediaUrl(&media, &more, &found);
    EXPECT_EQ(media, "http://h/get?id=4");
    EXPECT_FALSE(more);
    EXPECT_TRUE(found);
    int type = -1;
    ASSERT_TRUE(s->GetProperty(0, type));
    EXPECT_EQ(type, 0);
    EXPECT_EQ(s->GetLinkCount(), 0);
    EXPECT_FALSE(s->NeedsLogin());
    std::string name;
    EXPECT_TRUE(s->GetServiceName(0, name));
    EXPECT_EQ(name, "Unknown");
    EXPECT_TRUE(s->GetServiceName(180, name));
    EXPECT_EQ(name, "YouTube");
    // A service can have a name and still no sign-up page.
    EXPECT_FALSE(s->GetSignUpUrl(180, name));

    // A page that names no media itself: the request the browser reported while watching it.
    s->WatchPage("http://h/player.html");
    // Relative request addresses resolve against the watched page. The style sheet is passed over,
    // and the first media request wins over the later one.
    s->OnResourceRequest("/style.css", "text/css");
    s->OnResourceRequest("/stream/seg.mp4", "video/mp4");
    s->OnResourceRequest("/stream/other.mp4", "video/mp4");
    ASSERT_TRUE(s->ParsePage("http://h/player.html", "<html></html>", understood));
    EXPECT_TRUE(understood);
    s->GetMediaUrl(&media, nullptr, &found);
    EXPECT_EQ(media, "http://h/stream/seg.mp4");
    s->StopWatch();
    // The call succeeds although nothing was found; only understood tells the two apart.
    ASSERT_TRUE(s->ParsePage("http://h/empty.html", "<html></html>", understood));
    EXPECT_FALSE(understood);
}

} // namespace
} // namespace qc::media::services
