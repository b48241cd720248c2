#pragma once
// The video-services component the downloader asks about online video pages: it names the page to
// fetch, reads a fetched page and says where its media, title and thumbnail are.
//
// The generic component ships no site-specific extraction. It recognises direct media links (by
// the path's extension, or by a media content type passed with the page) and HTML5 pages:
// <video src>, <video><source src type>, og:video, og:video:url and og:video:secure_url for the
// media; og:title or <title> for the title; og:image or the video's poster for the thumbnail. It
// finds no further pages, needs no sign-in, reports service id 0 ("Unknown") and knows no sign-up
// pages; GetServiceName answers from the service table. Every operation is thread-safe.
//
// WatchPage/StopWatch with OnResourceRequest: while a page is watched, a browser that loads it
// reports each resource request (address and content type); a media request is kept as the
// page's media when the page text itself names none.

#include <memory>
#include <string>
#include <vector>

namespace qc::media::services {

class IVideoServices {
public:
    virtual ~IVideoServices() = default;
    virtual void SetModule(void* module) = 0;
    virtual void WatchPage(const std::string& address) = 0;
    virtual void StopWatch() = 0;
    virtual void OnResourceRequest(const std::string& address, const std::string& contentType) = 0;
    // False when the id names no service.
    virtual bool GetServiceName(int service, std::string& name) = 0;
    virtual bool GetSignUpUrl(int service, std::string& address) = 0;
    virtual bool ResolveUrl(const std::string& address, std::string& page, int& service) = 0;
    // contentType: the fetched page's content type, when known.
    virtual bool ParsePage(const std::string& address, const std::string& text, bool& understood,
                           const std::string& contentType = {}) = 0;
    virtual int GetLinkCount() = 0;
    virtual std::string GetLink(int index) = 0;
    virtual std::string GetTitle() = 0;
    // Each out may be null.
    virtual void GetMediaUrl(std::string* media, bool* more, bool* found) = 0;
    virtual std::string GetThumbnailUrl() = 0;
    virtual bool NeedsLogin() = 0;
    virtual void SetCredentials(const std::string& login, const std::string& password) = 0;
    // Property 0: stream type (0 FLV, 1 Windows Media, 2 MP4 and other HTML5 media).
    virtual bool GetProperty(int property, int& value) = 0;
    // Property 1: HD preference (-1 yes, 0 no).
    virtual bool SetProperty(int property, int value) = 0;
};

// The generic component.
std::shared_ptr<IVideoServices> CreateVideoServices();

// What the generic component reads from a page (exposed for tests and the browser panel).
struct PageMedia {
    std::string media, type, title, thumbnail;
};
PageMedia FindPageMedia(const std::string& pageAddress, const std::string& html);
// `relative` resolved against `base`; empty unless the result is an http or https address.
std::string ResolveAddress(const std::string& base, const std::string& relative);
// Stream type for a media address and content type: 0 FLV, 1 ASF/Windows Media, 2 otherwise.
int StreamTypeOf(const std::string& address, const std::string& contentType);
// Whether the address's path ends in a media extension, or the content type is a media type.
bool IsMediaResource(const std::string& address, const std::string& contentType);

} // namespace qc::media::services
