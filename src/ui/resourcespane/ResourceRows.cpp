/*
 * Builds and maintains the list rows that stand for library resources, and makes the thumbnail
 * images those rows show. The library's add, change and remove notifications reach the proxy,
 * which creates a row of typed cells, refills it from the resource's info or takes it out. A row
 * and its resource find each other through a shared link object: the resource holds it as its list
 * record, and it points to the row. Bulk filling runs between BeginUpdate and EndUpdate, so the
 * list is repopulated once. A separate store lets worker threads queue icons until Flush hands
 * them to the image manager.
 */
#include "ui/resourcespane/ResourceRows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/langstrings/LanguageManager.h"
#include "base/timecode/TimeCode.h"
#include "base/valueformat/ValueFormat.h"
#include "model/library/ResourceImage.h"
#include "model/library/ResourceInfo.h"
#include "model/library/ResourceObject.h"
#include "model/library/ResourceVideo.h"
#include "pixel/image/BufferedImage.h"
#include "platform/gfx/Canvas.h"
#include "platform/window/core/App.h"
#include "platform/window/core/DpiScale.h"
#include "settings/appsettings/FileTypeIcons.h"
#include "settings/params/AppParams.h"
#include "ui/icons/IconLoader.h"

namespace qc::ui {
namespace {

// A kind cell: sorted and grouped by the kind number, shown by the kind's caption.
class CKindItem : public wk::ReportItemText {
public:
    CKindItem(int kind, const std::string& caption) : wk::ReportItemText(caption), m_nKind(kind) {}
    const char* GetRuntimeClassName() const override { return "CResourceKindItem"; }
    // Returns the difference of the kind numbers, so kind 3 against kind 5 gives -2 and sorts
    // first whatever the captions say. A cell of another type makes the result 1.
    int Compare(const wk::ReportColumn*, const wk::ReportItem* other) const override {
        const auto* o = dynamic_cast<const CKindItem*>(other);
        return o ? m_nKind - o->m_nKind : 1;
    }
    // Changes the sort key only. The caption has to be set along with it, as FillCells does, or
    // the cell would sort by one kind and show another.
    void SetKind(int kind) { m_nKind = kind; }

private:
    int m_nKind;
};

// A number cell (the ID): compared by value.
class CNumberItem : public wk::ReportItemText {
public:
    explicit CNumberItem(int value) : wk::ReportItemText(std::to_string(value)), m_nValue(value) {}
    const char* GetRuntimeClassName() const override { return "CResourceNumberItem"; }
    int Compare(const wk::ReportColumn*, const wk::ReportItem* other) const override {
        const auto* o = dynamic_cast<const CNumberItem*>(other);
        // Subtracting two comparisons gives -1, 0 or 1 and can't overflow, which a plain
        // difference of two extreme ints could.
        return o ? (m_nValue > o->m_nValue) - (m_nValue < o->m_nValue) : 1;
    }
    // Keeps the compared number and the shown text in step; setting the text alone would leave the
    // sort order on the old number.
    void SetNumber(int value) {
        m_nValue = value;
        SetValue(std::to_string(value));
    }

private:
    int m_nValue;
};

// The thumbnail cell draws its picture at its own size, centred; the title cell draws its two
// lines.
class CThumbnailItem : public wk::ReportItem {
public:
    const char* GetRuntimeClassName() const override { return "CResourceThumbnailItem"; }
    std::string GetCaption(const wk::ReportColumn*) const override { return {}; }
    // Returns 1 on each path, even with no icon or an empty picture, so the list doesn't add
    // drawing of its own; CTitleItem returns 0 where it wants that.
    int Draw(wk::ReportDrawArgs* args) override {
        if (GetIconIndex() < 0 || !args->pControl)
            return 1;
        const wk::Icon* icon =
            args->pControl->GetImageManager()->GetNearestImage(UINT(GetIconIndex()), 0);
        if (!icon)
            return 1;
        const gfx::Image picture = icon->Render(wk::ImageNormal);
        if (picture.IsNull())
            return 1;
        const RECT& r = args->rcItem;
        // Half of the spare width goes to the left. A picture larger than the cell gives a
        // negative offset and so starts outside the cell's rectangle.
        const int x = r.left + (int(r.Width()) - picture.Width()) / 2;
        const int y = r.top + (int(r.Height()) - picture.Height()) / 2;
        args->pDC->DrawImage(x, y, picture);
        return 1;
    }
};

// The title cell: its lines one under the other, the block centred in the row.
class CTitleItem : public wk::ReportItemText {
public:
    const char* GetRuntimeClassName() const override { return "CResourceTitleItem"; }
    // Takes over only when the caption holds a line break, which MakeTitleText puts in for images
    // and videos with a known frame size. The colour follows the row's selection because this path
    // replaces the list's own text drawing.
    int Draw(wk::ReportDrawArgs* args) override {
        const std::string caption = GetCaption(args->pColumn);
        if (caption.find('\n') == std::string::npos || !args->pControl)
            return 0; // one line: the list's own drawing
        wk::ReportPaint* paint = args->pControl->GetPaintManager();
        gfx::Canvas& dc = *args->pDC;
        const bool selected = args->pRow && args->pRow->IsSelected();
        dc.SelectFont(paint->m_fontText);
        dc.SetTextColor(selected ? paint->GetSelectionText(args->pControl)
                                 : paint->m_clrWindowText);
        dc.SetBkMode(gfx::TRANSPARENT);
        std::vector<std::string> lines;
        // Splits at each line break and keeps empty pieces: "a\nb" gives "a" and "b". The last
        // piece has no break after it, so it's taken to the end of the string before the loop
        // stops.
        for (size_t at = 0;;) {
            const size_t end = caption.find('\n', at);
            lines.push_back(caption.substr(at, end == std::string::npos ? end : end - at));
            if (end == std::string::npos)
                break;
            at = end + 1;
        }
        const int lineHeight = gfx::GetTextMetrics(paint->m_fontText).height;
        const RECT& r = args->rcItem;
        // Centres the block as a whole: two lines of 14 in a row 36 high start (36 - 28) / 2 = 4
        // below the top.
        int y = r.top + (int(r.Height()) - lineHeight * int(lines.size())) / 2;
        for (const std::string& line : lines) {
            RECT text{r.left + 2, y, r.right - 2, y + lineHeight};
            dc.DrawText(line, text,
                        UINT(args->nTextAlign & wk::kReportAlignTextMask) | gfx::DT_SINGLELINE |
                            gfx::DT_END_ELLIPSIS | gfx::DT_NOPREFIX);
            y += lineHeight;
        }
        return 1;
    }
};

std::string Text(const std::string& key) {
    return base::CLanguageManager::Instance().GetStringByKey(key);
}

std::string KindCaption(int kind) {
    // The library's caption is its language key until the library has put the key's text there.
    std::string caption = CResourceLibrary::GetCategoryCaption(kind);
    // A dot marks the caption as a language key that still needs a lookup. If the caption ends up
    // empty, the category name is used, so the kind cell has a fallback text.
    if (caption.find('.') != std::string::npos)
        caption = Text(caption);
    return caption.empty() ? CResourceLibrary::GetCategoryName(kind) : caption;
}

std::string Trimmed(double value) {
    return FormatDouble(value, 3, true);
}

// Missing, zero and negative values all give an empty string, without the suffix, so an unknown
// bitrate leaves its cell blank instead of showing 0.
std::string Positive(std::optional<std::int64_t> value, const std::string& suffix) {
    return value && *value > 0 ? std::to_string(*value) + suffix : std::string();
}

// Does nothing when the cell is absent or isn't a text item, so callers needn't check the cell's
// type first.
void SetText(wk::ReportRecord* row, int item, const std::string& text) {
    if (auto* cell = dynamic_cast<wk::ReportItemText*>(row->GetItem(item)))
        cell->SetValue(text);
}

// The aspect ratio a thumbnail picture is drawn with.
double ThumbnailAspect(const CResourceObject& resource) {
    // A video's stored aspect wins over its frame size because pixels needn't be square: 720x576
    // with an aspect of 16 by 9 gives 1.78, not 1.25. Sizes below 1 are passed over, which also
    // keeps zero out of the divisions, and the last resort is a square.
    if (const auto* video = dynamic_cast<const CResourceVideo*>(&resource)) {
        if (video->m_nImageAspectCX >= 1 && video->m_nImageAspectCY >= 1)
            return double(video->m_nImageAspectCX) / video->m_nImageAspectCY;
        if (video->m_nImageSizeCX >= 1 && video->m_nImageSizeCY >= 1)
            return double(video->m_nImageSizeCX) / video->m_nImageSizeCY;
        return 1.0;
    }
    if (const auto* image = dynamic_cast<const CResourceImage*>(&resource))
        if (image->m_nImageSizeCX >= 1 && image->m_nImageSizeCY >= 1)
            return double(image->m_nImageSizeCX) / image->m_nImageSizeCY;
    return 1.0;
}

// Accepts only 32-bit pictures with a positive size; otherwise the result is a null image, which
// callers test with IsNull. Rows are copied one at a time because the two strides may differ.
gfx::Image FromBuffered(CBufferedImage& source) {
    gfx::Image out;
    if (source.Width() <= 0 || source.Height() <= 0 || source.BitsPerPixel() != 32 ||
        !out.Create(source.Width(), source.Height()))
        return {};
    const std::uint8_t* bits = source.GetBits();
    const int stride = source.Stride();
    for (int y = 0; y < out.Height(); ++y)
        std::copy_n(bits + std::ptrdiff_t(y) * stride, size_t(out.Stride()), out.Row(y));
    return out;
}

// Copies only into a 32-bit target of exactly the same size. On a mismatch the target keeps its
// former pixels and the caller gets no sign of it.
void ToBuffered(const gfx::Image& picture, CBufferedImage& target) {
    if (target.Width() != picture.Width() || target.Height() != picture.Height() ||
        target.BitsPerPixel() != 32)
        return;
    std::uint8_t* bits = target.GetBits();
    for (int y = 0; y < picture.Height(); ++y)
        std::copy_n(picture.Row(y), size_t(picture.Stride()),
                    bits + std::ptrdiff_t(y) * target.Stride());
}

// The icon store of one thumbnail: the picture goes into the list's image manager.
class CListIconStore : public qc::library::IResourceIconStore {
public:
    CListIconStore(wk::ImageManager* images, UINT id) : m_pImages(images), m_nId(id) {}
    // Returns the id chosen by the caller even when the image manager refuses the picture, so
    // success has to be read from Added().
    int AddIcon(CBufferedImage& picture) override {
        const gfx::Image image = FromBuffered(picture);
        m_bAdded = m_pImages->SetRasterIcon(image, m_nId) != FALSE;
        return int(m_nId);
    }
    bool Added() const { return m_bAdded; }

private:
    wk::ImageManager* m_pImages;
    UINT m_nId;
    bool m_bAdded = false;
};

} // namespace

// ---- rows ---------------------------------------------------------------------------------------

CResourceRowLink::CResourceRowLink(CResourceRow* row) : m_pRow(row) {
    if (row)
        row->m_pLink = this;
}

CResourceRowLink::~CResourceRowLink() {
    if (m_pRow)
        m_pRow->m_pLink = nullptr;
}

CResourceRow::CResourceRow(int kind) : m_nKind(kind) {}

// Goes from a list row to its resource. Group rows and rows whose link is gone give an empty
// reference; otherwise the library searches by the link together with the row's kind.
ResourceObjectRef FindRowResource(const CResourceLibrary* library, const wk::ReportRow* row) {
    if (!library || !row || row->IsGroupRow())
        return {};
    const auto* record = dynamic_cast<const CResourceRow*>(row->GetRecord());
    if (!record || !record->GetLink())
        return {};
    return library->FindResourceByRecord(record->GetLink(), record->GetKind());
}

wk::ReportRow* FindResourceRow(wk::ReportControl* list, const CResourceObject* resource) {
    if (!list || !resource)
        return nullptr;
    // The cast of a null record gives null, so a resource that was never listed simply has no row.
    const auto* link = dynamic_cast<const CResourceRowLink*>(resource->GetListRecord().Get());
    return link ? list->GetRows()->Find(link->GetRow()) : nullptr;
}

// Scales a height of 32 by the aspect and clamps the width to the range 2 to 50, all in scaled
// pixels. At a scale of 1, a square gives 32, and 16:9 gives 57, cut to 50.
int ThumbnailPictureWidth(double aspect) {
    const int wanted = int(std::lround(double(wk::ScaleX(32)) * aspect));
    return std::clamp(wanted, wk::ScaleX(2), wk::ScaleX(50));
}

// Paints a grey frame, a black inside and then the picture, stretched to the full inner height and
// centred across. Without a picture the framed black cell is returned, and a cell too small for an
// inside stays grey. Only an image that can't be created gives a null result.
gfx::Image DrawThumbnailCell(const gfx::Image& picture, int cellWidth, int cellHeight,
                             int pictureWidth) {
    gfx::Image cell;
    if (!cell.Create(cellWidth, cellHeight))
        return {};
    cell.Fill(0xFF808080);
    const int b = std::max(1, wk::ScaleX(1));
    const int innerW = cellWidth - 2 * b, innerH = cellHeight - 2 * b;
    if (innerW <= 0 || innerH <= 0)
        return cell;
    for (int y = b; y < b + innerH; ++y)
        for (int x = b; x < b + innerW; ++x)
            cell.SetPixel(x, y, 0xFF000000);
    if (picture.IsNull())
        return cell;
    // A 50x32 cell with a border of 1 has an inside of 48x30. A picture width of 32 then starts at
    // 1 + (48 - 32) / 2 = 9, while a width of 50 is cut to 48 and starts at 1.
    const int w = std::min(pictureWidth, innerW);
    const int left = b + (innerW - w) / 2;
    // Each target pixel averages the source pixels it covers.
    for (int y = 0; y < innerH; ++y) {
        const int sy0 = y * picture.Height() / innerH;
        // The end is at least one past the start, so enlarging still reads a pixel: with 10 source
        // rows for 30 target rows, row 1 would otherwise cover 0 to 0. When shrinking 300 rows to
        // 30, row 1 covers source rows 10 to 19.
        const int sy1 = std::max(sy0 + 1, (y + 1) * picture.Height() / innerH);
        for (int x = 0; x < w; ++x) {
            const int sx0 = x * picture.Width() / w;
            const int sx1 = std::max(sx0 + 1, (x + 1) * picture.Width() / w);
            // The sums are 64 bits wide so that large source areas can't overflow them. Source
            // alpha is left out of the average and the result is written fully opaque.
            std::uint64_t sum[3] = {}, n = 0;
            for (int sy = sy0; sy < sy1; ++sy)
                for (int sx = sx0; sx < sx1; ++sx, ++n) {
                    const std::uint32_t p = picture.GetPixel(sx, sy);
                    sum[0] += (p >> 16) & 0xFF;
                    sum[1] += (p >> 8) & 0xFF;
                    sum[2] += p & 0xFF;
                }
            if (n)
                cell.SetPixel(left + x, b + y,
                              0xFF000000 | std::uint32_t(sum[0] / n) << 16 |
                                  std::uint32_t(sum[1] / n) << 8 | std::uint32_t(sum[2] / n));
        }
    }
    return cell;
}

// ---- the proxy --------------------------------------------------------------------------------

CResourcesLibraryProxy::CResourcesLibraryProxy() = default;

CResourcesLibraryProxy::~CResourcesLibraryProxy() = default;

// Null until a view is set. The methods below test for this and return quietly, so library
// notifications may arrive before the pane has its list.
wk::ReportControl* CResourcesLibraryProxy::GetList() const {
    return m_pView ? &m_pView->GetReportCtrl() : nullptr;
}

void CResourcesLibraryProxy::SetSuffixes(std::string fps, std::string kbps, std::string hz,
                                         std::string mb) {
    m_strFps = std::move(fps);
    m_strKbps = std::move(kbps);
    m_strHz = std::move(hz);
    m_strMb = std::move(mb);
}

// Gives null while no columns are set, which ThumbnailShown treats as hidden. The index itself
// isn't checked and must be a valid column number.
wk::ReportColumn* CResourcesLibraryProxy::Column(int index) const {
    return m_pColumns ? (*m_pColumns)[size_t(index)] : nullptr;
}

bool CResourcesLibraryProxy::ThumbnailShown() const {
    wk::ReportColumn* c = Column(kColumnThumbnail);
    return c && c->IsVisible();
}

void CResourcesLibraryProxy::BeginUpdate(CResourceLibrary*) {
    if (wk::ReportControl* list = GetList())
        list->BeginUpdate();
}

// With nested updates only the call that releases the last lock repopulates the list, so inner
// pairs cost nothing extra. Without a lock held, the call has no effect.
void CResourcesLibraryProxy::EndUpdate(CResourceLibrary*) {
    wk::ReportControl* list = GetList();
    if (!list)
        return;
    if (list->IsUpdateLocked()) {
        list->EndUpdate();
        if (!list->IsUpdateLocked())
            list->Populate();
    }
}

// Hands the new link back to the caller and doesn't store it on the resource here. UpdateRecord
// and RemoveRecord can find the row only once the link is the resource's list record.
MyMem::TRefPtr<MyMem::IBaseUnknown>
CResourcesLibraryProxy::OnResourceAdded(CResourceLibrary* library, CResourceObject* resource, int) {
    return MakeRecord(library, resource, true);
}

void CResourcesLibraryProxy::OnResourceChanged(CResourceLibrary* library,
                                               CResourceObject* resource) {
    UpdateRecord(library, resource);
}

void CResourcesLibraryProxy::OnResourceRemoved(CResourceLibrary*, CResourceObject* resource) {
    RemoveRecord(resource);
}

bool CResourcesLibraryProxy::IsReady(CResourceLibrary*) {
    wk::ReportControl* list = GetList();
    return list && list->GetSafeHwnd();
}

std::string CResourcesLibraryProxy::MakeTitleText(const CResourceObject& resource,
                                                  const std::optional<std::string>& title) const {
    const std::string name = title ? *title : resource.m_strFileName;
    // Any pane mode other than 0 shows the bare name. In mode 0, object 7 reads "#7, name", or, as
    // an image or video with a known frame size, the name with "#7, 1920x1080" on a second line,
    // followed by the frame rate if there is one.
    if (settings::GetAppParams().ResourcePaneMode != 0)
        return name;
    const int kind = resource.GetObjectType();
    const qc::library::ResourceInfo info = qc::library::FillResourceInfo(resource);
    char buffer[128];
    if ((kind == kResourceImage || kind == kResourceVideo) && info.frameSize) {
        std::snprintf(buffer, sizeof buffer, "\n#%d, %dx%d", resource.m_nObjectID,
                      info.frameSize->first, info.frameSize->second);
        std::string text = name + buffer;
        if (info.frameRate)
            text += " x " + Trimmed(*info.frameRate) + m_strFps;
        return text;
    }
    return "#" + std::to_string(resource.m_nObjectID) + ", " + name;
}

// Returns the image index for the resource's thumbnail key, making the image on first use.
// Resources with the same key share one image, and a cached entry is returned without looking at
// the resource's picture again.
int CResourcesLibraryProxy::GetThumbnailIndex(const CResourceObject& resource) {
    wk::ReportControl* list = GetList();
    if (!list)
        return -1;
    const std::string key = resource.GetThumbnailKey();
    if (auto it = m_Thumbnails.find(key); it != m_Thumbnails.end())
        return it->second;
    wk::ImageManager* images = list->GetImageManager();
    const int kind = resource.GetObjectType();
    const UINT id = m_nNextImage;
    int index = -1;
    if (kind == kResourceImage || kind == kResourceVideo || kind == kResourceMulticam) {
        const int pictureWidth = ThumbnailPictureWidth(ThumbnailAspect(resource));
        CListIconStore store(images, id);
        // The callback refers to local variables, so it is valid only during this call. It fits
        // the source picture into a framed cell of the target's size, and the store then registers
        // the result under the id picked above.
        resource.CreateThumbnailFromStream(
            &store, false, std::pair{50, 32}, [&](CBufferedImage& source, CBufferedImage& target) {
                const gfx::Image cell = DrawThumbnailCell(FromBuffered(source), target.Width(),
                                                          target.Height(), pictureWidth);
                ToBuffered(cell, target);
            });
        if (store.Added())
            index = int(id);
    } else {
        // Other kinds get an icon centred across a cell as wide as the picture thumbnails, which
        // keeps the column aligned. Rows of the icon below the cell's height are cut off.
        gfx::Image cell;
        if (auto icon = LoadSvgIcon("SVG_RES_THUMBNAIL_" + key, wk::ScaleY(16)); icon)
            if (const gfx::Image picture = icon->Render(wk::ImageNormal);
                !picture.IsNull() && cell.Create(wk::ScaleX(50), wk::ScaleY(16))) {
                const int x = (cell.Width() - picture.Width()) / 2;
                for (int y = 0; y < std::min(cell.Height(), picture.Height()); ++y)
                    for (int px = 0; px < picture.Width(); ++px)
                        cell.SetPixel(x + px, y, picture.GetPixel(px, y));
                if (images->SetRasterIcon(cell, id))
                    index = int(id);
            }
    }
    // A failure isn't cached and doesn't use up the id, so the next fill of the row tries again
    // with the same number.
    if (index < 0)
        return -1;
    ++m_nNextImage;
    ++m_nThumbnailsMade;
    m_Thumbnails.emplace(key, index);
    return index;
}

// Works without the proxy's cache: the caller picks the id and size and calls again when the
// picture should change. A height of 90 at 16:9 wants a width of 160, which is cut to the given
// width if that is smaller. Kinds without a picture return false.
bool MakeThumbnailIcon(const CResourceObject& resource, wk::ImageManager& images, UINT id,
                       int width, int height) {
    const int kind = resource.GetObjectType();
    if (width <= 0 || height <= 0 ||
        (kind != kResourceImage && kind != kResourceVideo && kind != kResourceMulticam))
        return false;
    const int pictureWidth = std::min(width, int(std::lround(height * ThumbnailAspect(resource))));
    CListIconStore store(&images, id);
    resource.CreateThumbnailFromStream(&store, false, std::pair{width, height},
                                       [&](CBufferedImage& source, CBufferedImage& target) {
                                           const gfx::Image cell = DrawThumbnailCell(
                                               FromBuffered(source), target.Width(),
                                               target.Height(), pictureWidth);
                                           ToBuffered(cell, target);
                                       });
    return store.Added();
}

// Rewrites all cells from the resource's present state, for new and changed rows alike. Each
// column is mapped to its item index through kResourceColumnItem, so cells must already sit at
// those positions. A value that's missing clears its cell, so nothing stale stays behind.
void CResourcesLibraryProxy::FillCells(CResourceRow* row, CResourceObject* resource) {
    const qc::library::ResourceInfo info = qc::library::FillResourceInfo(*resource);
    const int kind = resource->GetObjectType();
    auto item = [&](int column) { return kResourceColumnItem[column]; };
    if (auto* id = dynamic_cast<CNumberItem*>(row->GetItem(item(kColumnID))))
        id->SetNumber(resource->m_nObjectID);
    if (auto* type = dynamic_cast<CKindItem*>(row->GetItem(item(kColumnType)))) {
        type->SetKind(kind);
        type->SetValue(KindCaption(kind));
    }
    // Thumbnails are made only while their column is visible, which saves decoding pictures nobody
    // sees. Rows filled while it was hidden hold -1 and need another fill once it's shown.
    if (wk::ReportItem* thumbnail = row->GetItem(item(kColumnThumbnail)))
        thumbnail->SetIconIndex(ThumbnailShown() ? GetThumbnailIndex(*resource) : -1);
    // Rows as high as a thumbnail while thumbnails show.
    row->SetRowHeight(ThumbnailShown() ? wk::ScaleY(36) : -1);
    SetText(row, item(kColumnTitle), MakeTitleText(*resource));
    SetText(row, item(kColumnDuration),
            info.duration ? FormatTimeCodeMs(qc::TimeCodeFormat{}, *info.duration, true) : "");
    // Unknown transparency counts as opaque. The cell's value is the short letter, while its
    // caption is set separately to the translated word.
    const bool transparent = info.transparency && *info.transparency;
    SetText(row, item(kColumnTransparency), transparent ? "T" : "O");
    if (wk::ReportItem* t = row->GetItem(item(kColumnTransparency)))
        t->SetCaption(Text(transparent ? "Common.Transparent" : "Common.Opaque"));
    // Bytes are divided by 1024 twice: 1572864 becomes 1.5 before formatting. A size of zero or an
    // unknown one leaves the cell empty.
    SetText(row, item(kColumnFileSize),
            info.size && *info.size > 0 ? Trimmed(double(*info.size) / 1024.0 / 1024.0) + m_strMb
                                        : "");
    SetText(row, item(kColumnFileName), resource->m_strCachedFile);
    if (wk::ReportItem* file = row->GetItem(item(kColumnFileName))) {
        const int icon = kind == kResourceMulticam
                             ? -1
                             : settings::GetFileTypeIconIndex(resource->m_strCachedFile);
        wk::ReportControl* list = GetList();
        // The icon index is used only if the image manager really has an image for it; otherwise
        // -1 leaves the cell without an icon.
        file->SetIconIndex(
            icon >= 0 && list && list->GetImageManager()->GetNearestImage(UINT(icon), 0) ? icon
                                                                                         : -1);
    }
    SetText(row, item(kColumnVideoCodec), info.format);
    char size[48] = "";
    if (info.frameSize)
        std::snprintf(size, sizeof size, "%ix%i", info.frameSize->first, info.frameSize->second);
    SetText(row, item(kColumnResolution), size);
    SetText(row, item(kColumnFramerate), info.frameRate ? Trimmed(*info.frameRate) + m_strFps : "");
    SetText(row, item(kColumnVideoBitrate), Positive(info.videoBitrate, m_strKbps));
    SetText(row, item(kColumnAudioCodec), info.audioFormat);
    SetText(row, item(kColumnFrequency),
            Positive(info.audioFrequency ? std::optional<std::int64_t>(*info.audioFrequency)
                                         : std::nullopt,
                     m_strHz));
    SetText(row, item(kColumnChannels),
            Positive(info.audioChannels ? std::optional<std::int64_t>(*info.audioChannels)
                                        : std::nullopt,
                     ""));
    SetText(row, item(kColumnAudioBitrate), Positive(info.audioBitrate, m_strKbps));
}

// Creates the row, fills it and returns the link that ties it to the resource. An empty reference
// means no row was added. With requireWindow false, a list that has no window yet is accepted too.
// Each call adds a row, even if the resource already has one.
MyMem::TRefPtr<MyMem::IBaseUnknown>
CResourcesLibraryProxy::MakeRecord(CResourceLibrary*, CResourceObject* resource, bool requireWindow,
                                   const std::optional<std::string>& title) {
    wk::ReportControl* list = GetList();
    if (!list || !resource || (requireWindow && !list->GetSafeHwnd()))
        return {};
    auto* row = new CResourceRow(resource->GetObjectType());
    // Cells by item index: the ID and kind cells of their own, the thumbnail cell, text cells.
    for (int i = 0; i < kResourceColumnCount; ++i) {
        wk::ReportItem* cell = nullptr;
        if (i == kResourceColumnItem[kColumnID])
            cell = new CNumberItem(resource->m_nObjectID);
        else if (i == kResourceColumnItem[kColumnType])
            cell = new CKindItem(resource->GetObjectType(), "");
        else if (i == kResourceColumnItem[kColumnThumbnail])
            cell = new CThumbnailItem;
        else if (i == kResourceColumnItem[kColumnTitle])
            cell = new CTitleItem;
        else
            cell = new wk::ReportItemText;
        // Only the title can be edited in place.
        cell->SetEditable(i == kResourceColumnItem[kColumnTitle]);
        row->AddItem(cell);
    }
    FillCells(row, resource);
    // Has to follow FillCells, which writes a title made from the file name and would overwrite
    // the given one.
    if (title)
        SetText(row, kResourceColumnItem[kColumnTitle], MakeTitleText(*resource, title));
    list->AddRecord(row); // the list's reference
    auto link = MyMem::TRefPtr<MyMem::IBaseUnknown>(new CResourceRowLink(row));
    // During a locked update the repopulating is left to EndUpdate, so adding many rows doesn't
    // rebuild the list for each of them.
    if (!list->IsUpdateLocked())
        list->Populate();
    return link;
}

// A resource without a list record, or whose link has no row, is skipped. The row object stays the
// same and only its cells are refilled.
void CResourcesLibraryProxy::UpdateRecord(CResourceLibrary*, CResourceObject* resource) {
    wk::ReportControl* list = GetList();
    if (!list || !resource)
        return;
    const auto* link = dynamic_cast<const CResourceRowLink*>(resource->GetListRecord().Get());
    if (!link || !link->GetRow())
        return;
    FillCells(link->GetRow(), resource);
    list->Populate();
}

// Takes the row out of the list's records but leaves the resource's own list record as it is.
void CResourcesLibraryProxy::RemoveRecord(CResourceObject* resource) {
    wk::ReportControl* list = GetList();
    if (!list || !resource)
        return;
    const auto* link = dynamic_cast<const CResourceRowLink*>(resource->GetListRecord().Get());
    if (!link || !link->GetRow())
        return;
    list->GetRecords()->RemoveRecord(link->GetRow());
    list->Populate();
}

bool CResourcesLibraryProxy::ResetRecords() {
    wk::ReportControl* list = GetList();
    if (!list || !list->GetSafeHwnd())
        return false;
    // The selection is emptied while its rows still exist, before the content is dropped.
    list->GetSelectedRows()->Clear();
    list->ResetContent();
    return true;
}

// Adds rows for kinds 0 to 7 and stores each link on its resource. Existing rows aren't removed,
// so the list must be emptied first, as ResetRecords does, or resources would appear twice. A
// resource whose row couldn't be made keeps the list record it had.
void CResourcesLibraryProxy::AddAllRecords(CResourceLibrary* library) {
    if (!library || !GetList())
        return;
    BeginUpdate(library);
    for (int kind = 0; kind < 8; ++kind)
        for (std::uint64_t i = 0; i < library->GetResourceCount(kind); ++i)
            if (ResourceObjectRef r = library->GetResourceAt(i, kind))
                if (auto link = MakeRecord(library, r.Get(), true))
                    r->SetListRecord(link);
    EndUpdate(library);
}

// ---- the program's icon store ----------------------------------------------------------------

CPaneIconStore::CPaneIconStore(wk::ImageManager* images, wk::HWND pane, UINT flushMessage)
    : m_pImages(images), m_hPane(pane), m_nFlushMessage(flushMessage) {}

// May be called from any thread. The picture's content is moved out of the caller's buffer and
// converted before the lock is taken, which keeps the lock short. An id is given out even if the
// image is null or the store is detached, so an id alone doesn't prove that an image exists.
int CPaneIconStore::AddIcon(CBufferedImage& picture) {
    CBufferedImage kept;
    kept.MoveFrom(picture);
    gfx::Image image = FromBuffered(kept);
    const wk::App* app = wk::App::Get();
    const bool uiThread = app && app->IsUiThread();
    int id = 0;
    wk::HWND pane = 0;
    {
        std::lock_guard lock(m_Mutex);
        id = m_nNext++;
        if (m_pImages && !image.IsNull())
            m_Pending.emplace_back(id, std::move(image));
        // The handle is copied under the lock because Detach may clear it at the same time. After
        // Detach it is 0 and no message is posted.
        pane = m_pImages ? m_hPane : wk::HWND(0);
    }
    // On the UI thread the image is registered before the id is returned. From another thread it
    // waits in the queue until the pane answers the posted message by calling Flush, so the id can
    // be known before its image is there.
    if (uiThread)
        Flush();
    else if (pane)
        wk::PostMessage(pane, m_nFlushMessage, 0, 0);
    return id;
}

void CPaneIconStore::Flush() {
    std::vector<std::pair<int, gfx::Image>> pending;
    wk::ImageManager* images = nullptr;
    {
        std::lock_guard lock(m_Mutex);
        // Swapping empties the queue in one step, so images are registered outside the lock and
        // threads adding icons needn't wait for that. Icons queued meanwhile go into the fresh
        // list for the next Flush.
        pending.swap(m_Pending);
        images = m_pImages;
    }
    if (images)
        for (auto& [id, image] : pending)
            images->SetRasterIcon(image, UINT(id));
}

// Drops the queued images and the pointers to the list's side. Later AddIcon calls still return
// new ids but queue nothing, and Flush finds no image manager to fill.
void CPaneIconStore::Detach() {
    std::lock_guard lock(m_Mutex);
    m_pImages = nullptr;
    m_hPane = 0;
    m_Pending.clear();
}

} // namespace qc::ui
