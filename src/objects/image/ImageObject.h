#pragma once
// CImageObject (class id 31): one still picture of the project's resource library on the canvas,
// a raster picture of any format the library decodes or an SVG drawing. The picture can be cut by
// four borders, stretched to the object's rectangle or fitted into it with its aspect kept, and the
// area a fitted picture leaves free stays transparent, takes a solid colour or a blurred copy of
// the picture. A size lock keeps the object at the picture's own pixel size.
//
// Owns: a counted reference to its picture resource (slot 0; slot 1 is the base colour LUT), the
// read image (the picture after cutting or SVG rasterisation) and the reference to the image that
// drawing takes as its source (the read image or the resource's own decoded image).
// Undo: the cropping and fitting commands take a snapshot of the container before they change
// anything (SetOriginalSize takes none).
// Results: Load is forgiving and always true; Save reports the section's and the base's result.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/library/ResourceImage.h"
#include "model/objectbase/BlurBackground.h"
#include "model/objectbase/BlurBackgroundGrid.h"
#include "model/objectbase/DrawableObject.h"
#include "model/objectbase/ObjectFactory.h"

namespace qc::keyed {
class Field;
}
namespace qc::svg {
struct SvgDocument;
}

class CImageObject;

extern const FMTID FMTID_ImageObject; // {CD628679-2F88-4CC3-A47D-AADD391ACE7C}

constexpr int kClassImage = 31;
// Grid commands of the image category.
constexpr int kImageBrowseCommand = 1002;
constexpr int kImageCropToolsCommand = 1005;
constexpr int kImageOriginalSizeCommand = 1006;
// The "Cutted borders" item's ObjectID value without a picture.
constexpr int kNoPictureId = -1;
// A canvas image above this many pixels makes the child effects drop their caches with it.
constexpr std::int64_t kLargeCanvasPixels = 2073600;

// The cropping editor as the image object drives it (the dialogs layer implements it). The crop
// rectangle is in picture pixels: left, top, right edge, bottom edge. True when the user accepted;
// crop then holds the edited rectangle.
class IImageCroppingEditor {
public:
    virtual ~IImageCroppingEditor() = default;
    virtual bool Edit(CImageObject& object, RECT& crop, int framePosition, int shadowOption) = 0;
};
// The editor in use (null: none, the command ends as cancelled).
void SetImageCroppingEditor(std::shared_ptr<IImageCroppingEditor> editor);
std::shared_ptr<IImageCroppingEditor> GetImageCroppingEditor();

// What an SVG picture is rasterised with: the parsed document of one rasterisation (width and
// height the full drawing size, stride, translation).
// Draws the window (offsetX, offsetY, width × height) of the drawing laid out at the document's
// width × height into pixels with the document's stride: 0 no pixels, 4 no rasteriser, 5 no parsed
// picture, 6 a drawing or window size below 1 (or beyond the raster limits), 3 drawn. The
// document's width and height become the window's and its translation minus the offset.
int RasterizeSvgWindow(std::uint8_t* pixels, qc::svg::SvgDocument& document, std::int32_t offsetX,
                       std::int32_t offsetY, std::int32_t width, std::int32_t height);

// The blurred-background state: the background comes from a blur-background effect child, and a
// blurred background is drawn.
struct BlurBackgroundState {
    bool FromEffect = false;
    bool DrawBlurred = false;
};

class CImageObject : public CDrawableObject {
public:
    static const ObjectClass kClass;
    struct Settings {
        std::int32_t LockResize = 0;
        std::int32_t StretchImage = 0;
        std::int32_t FillBackground = 0;
        std::uint32_t BackgroundColor = 0;
        BlurBackgroundBlock Blur;
        std::int32_t Mode = 4;
        RECT CuttedBorders{0, 0, 0, 0};
    };

    CImageObject();
    ~CImageObject() override;

    const char* GetRuntimeClassName() const override { return "CImageObject"; }
    bool IsKindOf(std::string_view className) const override;
    CImageObject* Clone(int flags) override;
    // The drawable copy; from another image object the look always, the stretch flag, size lock
    // and cut borders with flags 0, 0x1 or 0x4, the picture with flags 0 or 0x8.
    void Copy(const CDiagramEntity* source, int flags) override;
    // The image section, then the base sections.
    bool Save(CStorageWriter& writer, CSaveContext* context) override;
    // The base sections, then the image section (always true).
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    using CDrawableObject::Load;
    using CDrawableObject::Save;
    // A title unique in the container after the picture's file name.
    void AssignDefaultName() override;

    // ---- canvas geometry
    // ------------------------------------------------------------------------- With the size lock
    // on, the rectangle keeps the source size (only moves).
    void SetRect(double left, double top, double right, double bottom) override;
    // With the size lock on, the whole rectangle is the body: no resize handle is hit.
    int GetHitCodeInRect(POINT point, const RECT& rect,
                         const IDiagramEditor* editor) const override;
    // With the size lock on (and outside a group) only the four corner handles, no outline.
    SelectionFrameParts GetSelectionFrameParts() const override;

    // ---- picture -------------------------------------------------------------------------------
    int GetResourceCount() const override { return 2; }
    ResourceRef GetResource(int index) const override;
    // Slot 0: the picture (an empty reference clears it; a resource of another kind clears it and
    // fails); other slots: the base.
    bool SetResource(int index, const ResourceRef& resource) override;
    CResourceImage* GetPicture() const { return m_Picture.Get(); }
    // The picture's ObjectID, -1 without one.
    int GetPictureId() const;
    // The source size: the picture less its cut borders (a side whose borders take all of it
    // keeps its full size); nothing without a picture.
    std::optional<SIZE> GetSourceSize() const;
    bool PictureHasTransparency() const;
    // Image objects of one picture share its decoded image: the container releases it only when
    // none of them is kept.
    const void* GetSourceReaderKey() const override { return m_Picture.Get(); }
    bool IsSvgPicture() const;

    // ---- commands
    // --------------------------------------------------------------------------------
    bool ShowCroppingEditor() override;
    bool ResetCropping() override;
    bool CropToObjectAspect();
    bool FitWidthToSourceAspect() override;
    bool FitHeightToSourceAspect() override;
    void SetOriginalSize() override;
    // The "Image" item's choice: an ObjectID (or kNoPictureId) and the command that made it (1002:
    // the "Browse" button, 0 a choice from the list). Sets the picture on this object and its edit
    // group; true when the picture changed. restoreItem receives the ObjectID the item shows again
    // after a cancelled "Browse".
    bool ChooseImage(int chosenId, int command, int* restoreItem = nullptr);
    // Templates: "ResourceID" names a PNG resource of the program, "StretchImage" a boolean.
    void SetProperty(const std::string& name, PropertyValue& value) override;

    // ---- property grid -------------------------------------------------------------------------
    // The common rows, then "Image object settings" (in a container, and for an edit group only
    // when every member is an image object; then the rows mark differing values and leave out the
    // crop tools).
    void FillPropertyGrid(const GridRefreshContext& context) override;
    // The base step, then the picture choice, the size and crop commands, the look and the
    // blurred-background rows applied to the object and its edit group. True (refill the grid)
    // when the blurred-background mode changed or the original size was set.
    int OnPropertyChanged(PropertyChange& change) override;
    const BlurBackgroundBlock* GetBlurBackgroundBlock() const override { return &m_Settings.Blur; }
    // The rows of the image category (null: not shown).
    struct GridRows {
        GridItemRef category, image, size, originalSize, borders, cropTools, stretch, resizeMode,
            fill, color, opacity;
        BlurBackgroundItems blur;
    };
    const GridRows& GetGridRows() const { return m_Rows; }

    // ---- frame preparation -------------------------------------------------------------------
    void PreparePreOwnBufferedImage() override;
    // Builds the canvas image and the placement for a target rectangle in 1/4096 pixel.
    void PreparePreOwnBufferedImage(const FixedRect& target);
    // Makes the drawing source for the picture rectangle's pixel size; false when the picture
    // cannot be had.
    bool ReadImage(bool force, const FixedRect& rect);
    // The picture rectangle of a source size inside a target (stretched: the target).
    FixedRect FitToSource(const FixedRect& target, std::int32_t width, std::int32_t height) const;
    BlurBackgroundState GetBlurBackgroundState() const;
    void FillBlurBackgroundSettings(qc::pixel::BlurBackgroundParams& params);
    void InvalidateCache(bool withChildren = false) override;
    void ReleaseCaches() override;
    void ReleaseSourceMemory(bool recursive) override;
    void CollectUsedFeatures(int reason, std::uint64_t* features, int skipPreparation) override;
    void ReloadChangedResources(int flags) override;

    // ---- state the other parts read ------------------------------------------------------------
    Settings& GetSettings() { return m_Settings; }
    const Settings& GetSettings() const { return m_Settings; }
    CBufferedImage& GetReadImage() { return m_ReadImage; }
    const CBufferedImage* GetReadImageRef() const { return m_ReadedImageRef; }
    // Canvas images drawn and pictures read since the object was made.
    int GetRedrawCount() const { return m_RedrawCount; }
    int GetReadCount() const { return m_ReadCount; }
    // The SVG drawing size of the last rasterisation and the window drawn of it.
    SIZE GetLastSvgSize() const { return m_LastSvgSize; }
    RECT GetLastSvgWindow() const { return m_LastSvgWindow; }

private:
    std::vector<qc::keyed::Field> StoredFields();
    // This object, then the members of its edit group that are image objects.
    std::vector<CImageObject*> WithEditGroup();
    void TakeSnapshot();
    // Shows the cut borders in the grid's row (when shown).
    void ShowBordersRow();
    bool ApplyBlurRowChange(PropertyChange& change, bool& modeChanged);
    void ReleaseReadImage();
    bool ReadSvg(const FixedRect& rect);
    void DrawPicture(CBufferedImage& canvas, const RECT& picture, bool background,
                     const BlurBackgroundState& blur);

    Settings m_Settings;
    MyMem::TRefPtr<CResourceImage> m_Picture;
    CBufferedImage m_ReadImage;
    CBufferedImage* m_ReadedImageRef = nullptr;
    // The blurred-background query cache (valid, value).
    bool m_BlurQueryValid = false;
    bool m_BlurQueryValue = false;
    int m_RedrawCount = 0;
    int m_ReadCount = 0;
    SIZE m_LastSvgSize{0, 0};
    RECT m_LastSvgWindow{0, 0, 0, 0};
    GridRows m_Rows;
};

// The library an object reaches (null: none).
CResourceLibrary* ReachableLibrary(const CBaseObject& object);

// Registers the image object's class with the factory.
void RegisterImageObjectClass(CObjectFactory& factory);
