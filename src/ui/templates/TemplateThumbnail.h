#pragma once
// Template thumbnails: a picture file decoded, stretched like a halftone blit, and the box that
// shows a chosen effect template's thumbnail (dimmed while its side is off).

#include <string>

#include "platform/gfx/Image.h"
#include "platform/window/core/Wnd.h"

namespace qc::ui {

// A picture file decoded (the image kit's formats); empty when the path is not a readable
// picture file (a folder, missing, not a picture).
gfx::Image LoadPictureFile(const std::string& path);
// The picture stretched to w x h, each target pixel the average of the source pixels it covers;
// opaque. Empty for an empty picture or size.
gfx::Image StretchPictureHalftone(const gfx::Image& src, int w, int h);
// A template's thumbnail: the picture file (its cached thumbnail), else the built-in
// "IDR_PNG_DEF_TRANSITION"; empty when neither loads.
gfx::Image LoadTemplateThumbnail(const std::string& thumbnailPath);

// A drawn box showing a thumbnail over its whole client area, blended half-way into the
// background colour while dimmed (the side is off or the template does not fit).
class CTemplateThumbnailBox : public wk::Wnd {
public:
    static constexpr const char* kClassName = "QcTemplateThumbnail";
    void SetPicture(const gfx::Image& picture);
    const gfx::Image& GetPicture() const { return m_Picture; }
    bool HasPicture() const { return !m_Picture.IsNull(); }
    void SetDimmed(bool dimmed, COLORREF background);

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnPaint();

private:
    gfx::Image m_Picture;
    bool m_bDimmed = false;
    COLORREF m_Background = 0xF0F0F0;
};

} // namespace qc::ui
