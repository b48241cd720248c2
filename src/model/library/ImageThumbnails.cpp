/*
 * Puts an image resource behind the thumbnail loader interface and installs a factory that makes a
 * new wrapper, with a resource of its own, on each call. A caller sets size and format, loads a
 * stream and then takes the result from the resource's thumbnail stream.
 */
#include "model/library/ImageThumbnails.h"

#include <memory>

#include "base/thumbnail/ThumbnailImage.h"
#include "model/library/ResourceImage.h"

namespace {

// One load through a resource of its own that belongs to no library.
class CResourceImageThumbnail final : public qc::thumbnail::IThumbnailImage {
public:
    void SetThumbnailSize(std::int32_t width, std::int32_t height) override {
        m_Image->SetThumbnailSize(width, height);
    }
    void SetThumbnailFormat(int mode) override { m_Image->SetThumbnailFormat(mode); }
    bool LoadFromStream(const IStreamPtr& stream, const std::string& name) override {
        // A null stream fails here, before the resource is given a raw pointer.
        return stream && m_Image->LoadFromStream(stream.get(), name);
    }
    IStreamPtr GetThumbnailStream() const override { return m_Image->m_ThumbnailStream; }

private:
    MyMem::TRefPtr<CResourceImage> m_Image =
        MyMem::TRefPtr<CResourceImage>::Adopt(new CResourceImage(nullptr));
};

} // namespace

void RegisterImageResourceThumbnails() {
    qc::thumbnail::SetThumbnailImageFactory(
        [] { return std::make_shared<CResourceImageThumbnail>(); });
}
