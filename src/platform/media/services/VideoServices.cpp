/*
 * Finds the media address, title and thumbnail of a web page without rules for any particular
 * site. ParsePage takes the address itself as the media when its content type or extension says
 * so; otherwise it scans the HTML for video, source and meta tags and resolves what they name
 * against the page. While a page is watched, OnResourceRequest keeps the first media resource
 * reported, which fills in when the text names none. The getters only read the stored result, so
 * ParsePage or a watched request has to come first.
 */
#include "platform/media/services/VideoServices.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "platform/media/services/VideoServiceTable.h"

namespace qc::media::services {
namespace {

// Works byte by byte and keeps the length, so a position found in the lowered copy is valid in the
// original. The cast is needed because tolower is undefined for negative char values.
std::string Lower(std::string s) {
    for (auto& c : s)
        c = char(std::tolower((unsigned char)c));
    return s;
}

std::string Trim(const std::string& s) {
    const std::size_t a = s.find_first_not_of(" \t\r\n");
    // For a blank string the substr below would get npos as its start and throw.
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// &amp; &lt; &gt; &quot; &apos; &#39; &#NN; &#xNN; (ASCII only for numeric ones).
std::string DecodeEntities(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        const std::size_t semi = s.find(';', i);
        // A semicolon this far off does not belong to an entity, so the ampersand is plain text,
        // as in a query string.
        if (semi == std::string::npos || semi - i > 10) {
            out += '&';
            continue;
        }
        const std::string name = Lower(s.substr(i + 1, semi - i - 1));
        char c = 0;
        if (name == "amp")
            c = '&';
        else if (name == "lt")
            c = '<';
        else if (name == "gt")
            c = '>';
        else if (name == "quot")
            c = '"';
        else if (name == "apos")
            c = '\'';
        else if (name.size() > 1 && name[0] == '#') {
            // The name is already lower case, so a capital X is recognised as well.
            const bool hex = name[1] == 'x';
            const std::string digits = name.substr(hex ? 2 : 1);
            // The length limit keeps stol within the range of long, and the digit checks keep it
            // from throwing.
            if (!digits.empty() && digits.size() <= 6 &&
                digits.find_first_not_of(hex ? "0123456789abcdef" : "0123456789") ==
                    std::string::npos) {
                const long v = std::stol(digits, nullptr, hex ? 16 : 10);
                // Only printable ASCII is decoded: &#65; becomes A, while &#233; stays as written.
                if (v >= 0x20 && v < 0x7F)
                    c = char(v);
            }
        }
        // Decoded text is not looked at again, so &amp;lt; gives &lt; and no further. For an
        // unknown entity only the ampersand is written here and the loop copies the rest, which
        // leaves &nbsp; unchanged.
        if (c) {
            out += c;
            i = semi;
        } else {
            out += '&';
        }
    }
    return out;
}

struct Tag {
    std::string name;                                            // lower case, "/x" for an end tag
    std::vector<std::pair<std::string, std::string>> attributes; // names lower case, values decoded
    std::size_t end = 0;                                         // position after '>'
    // The first of several attributes with the same name wins; a missing attribute and an empty
    // one both give an empty string.
    std::string Attribute(const char* n) const {
        for (const auto& [k, v] : attributes)
            if (k == n)
                return v;
        return {};
    }
};

// The tag starting at html[at] == '<'; false at the text's end.
bool ReadTag(const std::string& html, std::size_t at, Tag& tag) {
    // The caller reuses one Tag for the whole page, so the attributes of the previous tag have to
    // go.
    tag = {};
    std::size_t i = at + 1;
    // A comment is skipped as one tag, so markup inside it is not seen; one that is never closed
    // swallows the rest of the text.
    if (html.compare(at, 4, "<!--") == 0) {
        const std::size_t close = html.find("-->", at + 4);
        tag.name = "!--";
        tag.end = close == std::string::npos ? html.size() : close + 3;
        return true;
    }
    // A slash belongs to the name only as its first character, which gives "/video" for an end tag
    // but "br" for a self-closing one.
    while (i < html.size() && !std::isspace((unsigned char)html[i]) && html[i] != '>' &&
           !(html[i] == '/' && i > at + 1))
        tag.name += char(std::tolower((unsigned char)html[i++]));
    while (i < html.size() && html[i] != '>') {
        while (i < html.size() && (std::isspace((unsigned char)html[i]) || html[i] == '/'))
            ++i;
        std::string name;
        while (i < html.size() && !std::isspace((unsigned char)html[i]) && html[i] != '=' &&
               html[i] != '>' && html[i] != '/')
            name += char(std::tolower((unsigned char)html[i++]));
        while (i < html.size() && std::isspace((unsigned char)html[i]))
            ++i;
        std::string value;
        if (i < html.size() && html[i] == '=') {
            ++i;
            while (i < html.size() && std::isspace((unsigned char)html[i]))
                ++i;
            if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
                const char q = html[i++];
                const std::size_t close = html.find(q, i);
                // A quote that is never closed takes the rest of the text as its value. The index
                // then ends up past the text, which the minimum at the end of the function
                // corrects.
                const std::size_t stop = close == std::string::npos ? html.size() : close;
                value = html.substr(i, stop - i);
                i = stop + 1;
            } else {
                while (i < html.size() && !std::isspace((unsigned char)html[i]) && html[i] != '>')
                    value += html[i++];
            }
        }
        if (!name.empty())
            tag.attributes.emplace_back(name, DecodeEntities(value));
        else if (i < html.size() && html[i] != '>')
            ++i;
    }
    tag.end = std::min(html.size(), i + 1);
    // The name is empty when the bracket is followed by a space, its closing partner or nothing,
    // as in "a < b". The caller then moves on by one character.
    return !tag.name.empty();
}

bool EndsWith(const std::string& s, const char* tail) {
    const std::size_t n = std::char_traits<char>::length(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Lower case, without scheme, host, query and fragment: "Host/A/b.MP4?x=1" gives "/a/b.mp4". An
// address without a slash after the host gives an empty path.
std::string PathOf(const std::string& address) {
    std::string path = Lower(address);
    const std::size_t scheme = path.find("://");
    path.erase(0, scheme == std::string::npos ? 0 : scheme + 3);
    const std::size_t slash = path.find('/');
    path = slash == std::string::npos ? std::string() : path.substr(slash);
    path = path.substr(0, path.find_first_of("?#"));
    return path;
}

// Each method that touches the members holds m_Mutex, so requests may be reported on another
// thread than the one that parses. The mutex is not recursive, so these methods must not call one
// another.
class GenericVideoServices final : public IVideoServices {
public:
    void SetModule(void*) override {}
    void WatchPage(const std::string& address) override {
        std::lock_guard lock(m_Mutex);
        m_Watched = address;
        // Without this the media noted for the previous page would block the new one, because
        // OnResourceRequest keeps only the first.
        m_WatchedMedia.clear();
        m_WatchedType.clear();
    }
    void StopWatch() override {
        std::lock_guard lock(m_Mutex);
        // Only the address is cleared: further requests are ignored, while a result already in
        // m_Media stays readable.
        m_Watched.clear();
    }
    void OnResourceRequest(const std::string& address, const std::string& contentType) override {
        std::lock_guard lock(m_Mutex);
        if (m_Watched.empty() || !m_WatchedMedia.empty() || !IsMediaResource(address, contentType))
            return;
        const std::string absolute = ResolveAddress(m_Watched, address);
        // An address that is not http or https is passed over and leaves the slot free for a later
        // request.
        if (absolute.empty())
            return;
        m_WatchedMedia = absolute;
        m_WatchedType = contentType;
        // A page whose text named no media now has the one its browser asked for.
        if (m_Media.media.empty()) {
            m_Media.media = absolute;
            m_Media.type = contentType;
            // The stream type is derived from the address and content type, so it has to be worked
            // out again with them.
            m_StreamType = StreamTypeOf(m_Media.media, m_Media.type);
        }
    }
    bool GetServiceName(int service, std::string& name) override {
        // Id 0 is answered without the table; an id the table lacks gives an empty name and false.
        const char* found = service == 0 ? "Unknown" : FindServiceName(service);
        name = found ? found : "";
        return found != nullptr;
    }
    bool GetSignUpUrl(int, std::string& address) override {
        address.clear();
        return false;
    }
    bool ResolveUrl(const std::string& address, std::string& page, int& service) override {
        // Used as its own base, an address passes only if it is already absolute http or https;
        // anything else comes back empty and counts as unresolved.
        page = ResolveAddress(address, address);
        service = 0;
        return !page.empty();
    }
    bool ParsePage(const std::string& address, const std::string& text, bool& understood,
                   const std::string& contentType) override {
        std::lock_guard lock(m_Mutex);
        // Cleared first, so that title and thumbnail of the previous page cannot show up for this
        // one.
        m_Media = {};
        if (IsMediaResource(address, contentType)) {
            m_Media.media = ResolveAddress(address, address);
            m_Media.type = contentType;
            // The title of a direct media address is its last path segment up to the last dot, in
            // lower case: "/a/My.Clip.mp4" gives "my.clip".
            std::string name = PathOf(address);
            name = name.substr(name.rfind('/') + 1);
            m_Media.title = name.substr(0, name.rfind('.'));
        } else {
            m_Media = FindPageMedia(address, text);
            // The watched media counts only for exactly the watched address. Title and thumbnail
            // found in the text are kept.
            if (m_Media.media.empty() && !m_WatchedMedia.empty() && address == m_Watched) {
                m_Media.media = m_WatchedMedia;
                m_Media.type = m_WatchedType;
            }
        }
        m_StreamType = StreamTypeOf(m_Media.media, m_Media.type);
        // The return value is true even when nothing was found; only this flag tells the
        // difference.
        understood = !m_Media.media.empty();
        return true;
    }
    int GetLinkCount() override { return 0; }
    std::string GetLink(int) override { return {}; }
    std::string GetTitle() override {
        std::lock_guard lock(m_Mutex);
        return m_Media.title;
    }
    void GetMediaUrl(std::string* media, bool* more, bool* found) override {
        std::lock_guard lock(m_Mutex);
        // Each output pointer may be null. There is never a further address, so the second result
        // is false.
        if (media)
            *media = m_Media.media;
        if (more)
            *more = false;
        if (found)
            *found = !m_Media.media.empty();
    }
    std::string GetThumbnailUrl() override {
        std::lock_guard lock(m_Mutex);
        return m_Media.thumbnail;
    }
    bool NeedsLogin() override { return false; }
    void SetCredentials(const std::string&, const std::string&) override {}
    bool GetProperty(int property, int& value) override {
        std::lock_guard lock(m_Mutex);
        // Property 0, the stream type of the current media, is the only one that can be read.
        if (property != 0)
            return false;
        value = m_StreamType;
        return true;
    }
    bool SetProperty(int property, int value) override {
        std::lock_guard lock(m_Mutex);
        if (property != 1)
            return false;
        m_HD = value != 0;
        return true;
    }

private:
    std::mutex m_Mutex;
    PageMedia m_Media;
    // Goes with m_Media and is recomputed wherever that changes.
    int m_StreamType = 0;
    bool m_HD = false;
    // An empty m_Watched means that no page is watched; m_WatchedMedia holds an absolute address
    // or nothing.
    std::string m_Watched, m_WatchedMedia, m_WatchedType;
};

} // namespace

// Returns an absolute http or https address, or an empty string, which callers take as "not
// usable".
std::string ResolveAddress(const std::string& base, const std::string& relativeIn) {
    const std::string relative = Trim(relativeIn);
    // Trim has removed line breaks at the ends, so one found here lies inside the address.
    if (relative.empty() || relative.find_first_of("\r\n") != std::string::npos)
        return {};
    const std::string lower = Lower(relative);
    auto schemeOf = [](const std::string& s) {
        const std::size_t colon = s.find(':');
        // A colon after a slash, question mark or hash is part of the path or query: "a/b:c" has
        // no scheme and is relative.
        if (colon == std::string::npos || s.find_first_of("/?#") < colon)
            return std::string();
        return s.substr(0, colon);
    };
    const std::string scheme = schemeOf(lower);
    // An address with its own scheme is never joined to the base; schemes such as data: or
    // javascript: give an empty result.
    if (!scheme.empty())
        return (scheme == "http" || scheme == "https") &&
                       lower.compare(scheme.size(), 3, "://") == 0
                   ? relative
                   : std::string();
    const std::string baseScheme = schemeOf(Lower(base));
    if (baseScheme != "http" && baseScheme != "https")
        return {};
    // Two leading slashes name a host and borrow only the scheme of the base.
    if (relative.compare(0, 2, "//") == 0)
        return baseScheme + ":" + relative;
    const std::size_t hostStart = baseScheme.size() + 3;
    // The minimum turns npos into the full length when the base ends with its host.
    const std::size_t pathStart = std::min(base.find_first_of("/?#", hostStart), base.size());
    const std::string origin = base.substr(0, pathStart);
    if (relative[0] == '/')
        return origin + relative;
    std::string path = base.substr(pathStart);
    path = path.substr(0, path.find_first_of("?#"));
    // A bare query keeps the whole path of the page and replaces only its query.
    if (relative[0] == '?')
        return origin + (path.empty() ? "/" : path) + relative;
    // Keeps the directory of the page: from "/a/b.html" the address "c.mp4" becomes "/a/c.mp4".
    path = path.substr(0, path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    if (path.empty())
        path = "/";
    return origin + path + relative;
}

// Either sign is enough, so a stream without an extension counts by its content type. Since only
// the path is checked, "/clip.mp4?x=1" counts and "/play?f=clip.mp4" does not.
bool IsMediaResource(const std::string& address, const std::string& contentType) {
    const std::string type = Lower(contentType);
    if (type.rfind("video/", 0) == 0 || type.rfind("audio/", 0) == 0 ||
        type.find("x-flv") != std::string::npos || type.find("x-ms-asf") != std::string::npos ||
        type.find("vnd.ms-asf") != std::string::npos)
        return true;
    const std::string path = PathOf(address);
    for (const char* ext :
         {".mp4", ".m4v", ".flv", ".f4v", ".webm", ".ogv", ".mov", ".wmv", ".asf", ".mkv", ".3gp"})
        if (EndsWith(path, ext))
            return true;
    return false;
}

// Gives 0 for FLV, 1 for ASF and WMV and 2 for the rest, including an empty address. FLV is tested
// first, so a .flv path gives 0 even with an ASF content type.
int StreamTypeOf(const std::string& address, const std::string& contentType) {
    const std::string type = Lower(contentType);
    const std::string path = PathOf(address);
    if (type.find("flv") != std::string::npos || EndsWith(path, ".flv"))
        return 0;
    if (type.find("asf") != std::string::npos || type.find("x-ms-wmv") != std::string::npos ||
        EndsWith(path, ".wmv") || EndsWith(path, ".asf"))
        return 1;
    return 2;
}

PageMedia FindPageMedia(const std::string& page, const std::string& html) {
    PageMedia found;
    std::string videoSrc, videoType, sourceSrc, sourceType, poster, ogVideo, ogVideoUrl, ogSecure,
        ogType, ogTitle, ogImage, title;
    // Used only to find end tags regardless of case; values are taken from the original text.
    const std::string lowerHtml = Lower(html);
    bool inVideo = false, inTitle = false;
    std::size_t titleStart = 0;
    Tag tag;
    for (std::size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at)) {
        if (!ReadTag(html, at, tag)) {
            ++at;
            continue;
        }
        if (tag.name == "video") {
            inVideo = true;
            // Address and type are read from the same tag, so the pair stays together; the first
            // video tag with an address wins.
            if (videoSrc.empty())
                videoSrc = tag.Attribute("src"), videoType = tag.Attribute("type");
            if (poster.empty())
                poster = tag.Attribute("poster");
        } else if (tag.name == "/video") {
            inVideo = false;
        } else if (tag.name == "source" && inVideo && sourceSrc.empty()) {
            sourceSrc = tag.Attribute("src");
            sourceType = tag.Attribute("type");
        } else if (tag.name == "meta") {
            std::string key = Lower(tag.Attribute("property"));
            // Some pages put the key in "name" instead of "property".
            if (key.empty())
                key = Lower(tag.Attribute("name"));
            const std::string content = tag.Attribute("content");
            auto take = [&](std::string& slot) {
                // The first non-empty content for a key wins.
                if (slot.empty())
                    slot = content;
            };
            if (key == "og:video")
                take(ogVideo);
            else if (key == "og:video:url")
                take(ogVideoUrl);
            else if (key == "og:video:secure_url")
                take(ogSecure);
            else if (key == "og:video:type")
                take(ogType);
            else if (key == "og:title")
                take(ogTitle);
            else if (key == "og:image")
                take(ogImage);
        } else if (tag.name == "title" && title.empty()) {
            inTitle = true;
            titleStart = tag.end;
        } else if (tag.name == "/title" && inTitle) {
            inTitle = false;
            // The raw text between the two tags is taken here, so its entities still need
            // decoding; attribute values were decoded by ReadTag.
            title = Trim(DecodeEntities(html.substr(titleStart, at - titleStart)));
        } else if (tag.name == "script" || tag.name == "style") {
            // Script and style text can contain brackets that look like tags, so the scan resumes
            // at the end tag, or ends when there is none.
            const std::size_t close = lowerHtml.find("</" + tag.name, tag.end);
            at = close == std::string::npos ? html.size() : close;
            continue;
        }
        at = tag.end;
    }
    // Listed by preference: elements of the page come before meta tags. The three meta addresses
    // share one declared type.
    const std::pair<std::string, std::string> candidates[] = {{videoSrc, videoType},
                                                              {sourceSrc, sourceType},
                                                              {ogVideo, ogType},
                                                              {ogVideoUrl, ogType},
                                                              {ogSecure, ogType}};
    for (const auto& [address, type] : candidates) {
        const std::string absolute = ResolveAddress(page, address);
        // The first candidate that resolves wins, so a video tag with a blob: address gives way to
        // its source tag.
        if (!absolute.empty()) {
            found.media = absolute;
            found.type = type;
            break;
        }
    }
    // Meta values are preferred to the title element and the poster; with neither image the
    // thumbnail is empty.
    found.title = !ogTitle.empty() ? Trim(ogTitle) : title;
    found.thumbnail = ResolveAddress(page, !ogImage.empty() ? ogImage : poster);
    return found;
}

std::shared_ptr<IVideoServices> CreateVideoServices() {
    return std::make_shared<GenericVideoServices>();
}

} // namespace qc::media::services
