// The image object's data: its stored section, copies, picture slot, size lock, the picture
// choice, the cropping and fitting commands, scripted properties and the release of its caches.
#include "objects/image/ImageObject.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/appparams/AppParameters.h"
#include "base/messages/Message.h"
#include "base/objectkinds/ObjectKinds.h"
#include "base/streams/StreamHelper.h"
#include "model/entities/DiagramEntityContainer.h"
#include "model/library/ImageFileChoice.h"
#include "model/library/LibraryStorage.h"
#include "model/library/MediaObjectCommon.h"
#include "model/library/ResourceLibrary.h"
#include "model/library/StoredSource.h"
#include "storage/keyed/FieldTable.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

// Save creates its property section under this key and Load opens it by the same one. If the two
// differed, Load would take its failed-section path and return with the settings untouched.
const FMTID FMTID_ImageObject{
    0xCD628679, 0x2F88, 0x4CC3, {0xA4, 0x7D, 0xAA, 0xDD, 0x39, 0x1A, 0xCE, 0x7C}};

namespace {

// The two bit groups do not overlap, so the class table receives 0x13CA.
constexpr std::uint64_t kImageKindFlags = 0x100A | 0x3C0;
// "The object is not associated with any ... resource." / "No resource indicated".
constexpr std::uint32_t kNoResourceText = 24092;
// Error icon and an OK button.
constexpr DWORD kErrorOkFlags = 0x201;
// This is the largest 32-bit value, so in StoredFields the lower end of the range is the one that
// cuts anything. Two such borders added together no longer fit 32 bits, which is why the size
// calculations below add them as 64-bit numbers.
constexpr std::int32_t kBorderLimit = 0x7FFFFFFF;

// The slot is a static inside the function, so it exists as soon as it is first used, whatever the
// order in which other globals are built. It is returned by reference so that the setter can
// replace its content.
std::shared_ptr<IImageCroppingEditor>& CroppingEditor() {
    static std::shared_ptr<IImageCroppingEditor> editor;
    return editor;
}

CResourceLibrary* LibraryOf(const CBaseObject& object) {
    return ReachableLibrary(object);
}

// The library as shared owner (the adding calls need one).
std::shared_ptr<CResourceLibrary> SharedLibraryOf(const CBaseObject& object) {
    CResourceLibrary* library = LibraryOf(object);
    if (!library)
        return {};
    // shared_from_this throws when no shared_ptr owns the library. That case is turned into an
    // empty pointer, so callers have one test for both "no library" and "library without a shared
    // owner".
    try {
        return library->shared_from_this();
    } catch (const std::bad_weak_ptr&) {
        return {};
    }
}

// An image may live in memory, in a texture or in both. A texture id of -1 stands for no texture,
// so an image without memory pixels still counts when its id is anything else.
bool HoldsPixels(const CBufferedImage& image) {
    return image.Pixels() != nullptr || image.TextureId() != -1;
}

// Ties go to the even neighbour (the default rounding mode).
std::int32_t RoundEven(double value) {
    // With the default mode 2.5 gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(value);
    // The test is written as a negated "inside" so that NaN, which fails both comparisons, also
    // ends as 0. The limits themselves are outside: a rounded 2147483647 gives 0 as well.
    if (!(r > -2147483648.0 && r < 2147483647.0))
        return 0;
    return std::int32_t(r);
}

} // namespace

void SetImageCroppingEditor(std::shared_ptr<IImageCroppingEditor> editor) {
    CroppingEditor() = std::move(editor);
}

// The caller receives its own shared reference, so the editor stays alive through a call to Edit
// even when another one is set meanwhile.
std::shared_ptr<IImageCroppingEditor> GetImageCroppingEditor() {
    return CroppingEditor();
}

const ObjectClass CImageObject::kClass{.id = kClassImage,
                                       .setFlags = kImageKindFlags,
                                       .clearFlags = 0,
                                       .name = "CImageObject",
                                       .kind = {.flags = 0x1,
                                                .nameString = 26229,
                                                .name = "Image",
                                                .icon = 23,
                                                .color1 = 0xE1A6BA,
                                                .order = 16}};

CImageObject::CImageObject() {
    InitClass(kClass);
    // The lower size limit is set on construction, before Copy or Load can bring in a rectangle.
    SetMinimumSize({2, 2});
}

CImageObject::~CImageObject() {
    // The reference may point at m_ReadImage or at the decoded image inside the picture resource.
    // It is dropped before either of them, so it never refers to something already released.
    m_ReadedImageRef = nullptr;
    m_Picture.Reset();
    m_ReadImage.Release();
}

bool CImageObject::IsKindOf(std::string_view className) const {
    return className == "CImageObject" || CDrawableObject::IsKindOf(className);
}

// The new object starts with the constructor's defaults and then takes what Copy selects for the
// flags. A setting added to the class but not to Copy would therefore stay at its default in a
// clone.
CImageObject* CImageObject::Clone(int flags) {
    auto* clone = new CImageObject();
    clone->Copy(this, flags);
    return clone;
}

void CImageObject::Copy(const CDiagramEntity* sourceEntity, int flags) {
    CDrawableObject::Copy(sourceEntity, flags);
    // The base part has been copied by now, so a source of another class still passes on its
    // common data. The kind test also makes the static_cast below valid, and the self test leaves
    // the picture slot alone.
    if (!sourceEntity || !sourceEntity->IsKindOf("CImageObject") || sourceEntity == this)
        return;
    const auto* source = static_cast<const CImageObject*>(sourceEntity);
    const Settings& from = source->m_Settings;
    m_Settings.FillBackground = from.FillBackground;
    m_Settings.BackgroundColor = from.BackgroundColor;
    m_Settings.Mode = from.Mode;
    m_Settings.Blur = from.Blur;
    // Flags 0 means everything; otherwise one of the two bits is enough. With 0x8 the look and the
    // picture are taken while stretch, lock and borders stay; with 0x2 just the look is taken.
    if (flags == 0 || (flags & 0x1) || (flags & 0x4)) {
        m_Settings.StretchImage = from.StretchImage;
        m_Settings.LockResize = from.LockResize;
        m_Settings.CuttedBorders = from.CuttedBorders;
    }
    // Going through SetResource also drops the images made from the old picture. A source without
    // a picture clears the slot here.
    if (flags == 0 || (flags & 0x8))
        SetResource(0, ResourceRef(source->m_Picture.Get()));
}

// ---- stored form
// ---------------------------------------------------------------------------------

std::vector<qc::keyed::Field> CImageObject::StoredFields() {
    using qc::keyed::Field;
    // The fields carry the addresses of this object's settings, so one table serves both
    // directions: SaveFields reads through it and LoadFields writes through it. The list must not
    // outlive the object. Keys are part of the stored form, so renaming one makes older data lose
    // that value.
    Settings& s = m_Settings;
    std::vector<Field> fields{
        Field("StretchImage", &s.StretchImage),       Field("FillBackground", &s.FillBackground),
        Field("BackgroundColor", &s.BackgroundColor), Field("Mode", &s.Mode),
        Field("LockResize", &s.LockResize),
    };
    for (Field& blur : BlurBackgroundFields(s.Blur))
        fields.push_back(std::move(blur));
    // A negative border read from a file cuts nothing.
    for (auto [key, member] : {std::pair{"CuttedBordersLeft", &s.CuttedBorders.left},
                               std::pair{"CuttedBordersTop", &s.CuttedBorders.top},
                               std::pair{"CuttedBordersRight", &s.CuttedBorders.right},
                               std::pair{"CuttedBordersBottom", &s.CuttedBorders.bottom}})
        fields.push_back(Field(key, member, 0).Range(0, kBorderLimit));
    // ObjectID is not in the table because it comes from the picture slot, not from a setting.
    // Save and Load handle it themselves.
    return fields;
}

bool CImageObject::Save(CStorageWriter& writer, CSaveContext* context) {
    bool sectionOk = false;
    {
        // The inner braces end the section's lifetime before the base class writes its own
        // sections.
        auto section = writer.CreateProperties(FMTID_ImageObject);
        if (section.GetResult()) {
            qc::keyed::SaveFields(section, StoredFields());
            // Without a picture, the id comes from StoredResourceId for slot 0 instead of being
            // written as -1. The write result is folded into the section, so a failure here shows
            // in sectionOk.
            section.UpdateResult(section.WriteInt(
                "ObjectID", m_Picture ? GetPictureId() : StoredResourceId(*this, 0, nullptr)));
            sectionOk = section.GetResult();
        }
    }
    // The base is saved into its own variable first. Written directly behind the &&, it would be
    // skipped whenever the image section had failed.
    const bool baseOk = CDrawableObject::Save(writer, context);
    return sectionOk && baseOk;
}

bool CImageObject::Load(CStorageReader& storage, CLoadContext* context) {
    CDrawableObject::Load(storage, context);
    auto section = storage.OpenProperties(FMTID_ImageObject);
    // A missing section is no error: the object keeps the settings it had and stays without a
    // newly resolved picture.
    if (section.IsPropertiesFailed())
        return true;
    qc::keyed::LoadFields(section, StoredFields());
    // Outside a container the settings are loaded but the stored picture id is not resolved.
    if (!GetContainer())
        return true;
    std::int32_t id = 0;
    section.ReadIntDef("ObjectID", &id, 0);
    // A missing entry reads as 0, and both 0 and -1 leave the slot as it is. For a positive id,
    // SetResource still checks the kind, so a result that is not an image clears the slot.
    if (id > 0)
        SetResource(0,
                    ResolveStoredResource(context, LibraryOf(*this), *this, 0, id, kResourceImage));
    return true;
}

void CImageObject::AssignDefaultName() {
    AssignMediaObjectName(*this, m_Picture.Get(), "CImageObject");
}

// ---- picture -----------------------------------------------------------------------------------

ResourceRef CImageObject::GetResource(int index) const {
    if (index == 0)
        return ResourceRef(m_Picture.Get());
    return CDrawableObject::GetResource(index);
}

bool CImageObject::SetResource(int index, const ResourceRef& resource) {
    if (index != 0)
        return CDrawableObject::SetResource(index, resource);
    // Everything derived from the old picture goes first, the reference before the image it may
    // point at. This happens before the new resource is checked, so even a rejected one leaves no
    // pixels of the old picture behind.
    m_ReadedImageRef = nullptr;
    m_ReadImage.Release();
    GetBufferedImage().Release();
    if (!resource) {
        m_Picture.Reset();
        return true;
    }
    auto* image = dynamic_cast<CResourceImage*>(resource.Get());
    // Both the C++ type and the resource kind must fit. On a mismatch the slot is emptied, so
    // after a false result the object has no picture rather than the previous one.
    if (!image || !image->IsType(kResourceImage)) {
        m_Picture.Reset();
        return false;
    }
    m_Picture = MyMem::TRefPtr<CResourceImage>(image);
    return true;
}

int CImageObject::GetPictureId() const {
    // The value without a picture is -1 rather than 0, and ChooseImage relies on it: choosing
    // kNoPictureId on an object without a picture counts as no change.
    return m_Picture ? m_Picture->GetObjectID() : kNoPictureId;
}

std::optional<SIZE> CImageObject::GetSourceSize() const {
    if (!m_Picture)
        return std::nullopt;
    const std::int64_t w = m_Picture->m_nImageSizeCX, h = m_Picture->m_nImageSizeCY;
    const RECT& b = m_Settings.CuttedBorders;
    if (b.left == 0 && b.top == 0 && b.right == 0 && b.bottom == 0)
        return SIZE{std::int32_t(w), std::int32_t(h)};
    // Borders can each be as large as a 32-bit value allows, so the sum is made in 64 bits.
    const std::int64_t cw = w - (std::int64_t(b.left) + b.right);
    const std::int64_t ch = h - (std::int64_t(b.top) + b.bottom);
    // Width and height are judged separately. With a width of 100, borders 30 and 20 leave 50.
    // Borders 60 and 40 leave 0, so the full 100 is used. A border of -10 would give 110, which
    // the upper test also turns back into 100.
    return SIZE{std::int32_t(cw > 0 && cw <= w ? cw : w), std::int32_t(ch > 0 && ch <= h ? ch : h)};
}

bool CImageObject::PictureHasTransparency() const {
    return m_Picture && m_Picture->HasTransparency();
}

bool CImageObject::IsSvgPicture() const {
    return m_Picture && m_Picture->IsImageFormat(100);
}

// ---- canvas geometry
// -----------------------------------------------------------------------------

void CImageObject::SetRect(double left, double top, double right, double bottom) {
    // The left top corner is kept and the other two edges follow from the source size. For a 640 x
    // 480 source, a call with (10, 20, 300, 300) becomes (10, 20, 650, 500). Without a picture
    // there is no size to hold, so the lock has no effect.
    if (m_Settings.LockResize) {
        if (const std::optional<SIZE> size = GetSourceSize()) {
            // An edge that already fits is passed on unchanged, so a plain move does not recompute
            // it.
            if (right - left != double(size->cx))
                right = left + size->cx;
            if (bottom - top != double(size->cy))
                bottom = top + size->cy;
        }
    }
    CDrawableObject::SetRect(left, top, right, bottom);
}

int CImageObject::GetHitCodeInRect(POINT point, const RECT& rect,
                                   const IDiagramEditor* editor) const {
    // Left and top belong to the rectangle, right and bottom do not: in a rectangle from 0 to 100,
    // x = 0 hits and x = 100 misses.
    if (m_Settings.LockResize)
        return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
                       point.y < rect.bottom
                   ? 1
                   : 0;
    return CDrawableObject::GetHitCodeInRect(point, rect, editor);
}

CBaseObject::SelectionFrameParts CImageObject::GetSelectionFrameParts() const {
    // Inside a group, or without the lock, the default parts are returned; the base method is not
    // asked.
    if (GetGroup() != 0 || !m_Settings.LockResize)
        return {};
    return {false, {HitTopLeft, HitTopRight, HitBottomLeft, HitBottomRight}};
}

// ---- commands
// ------------------------------------------------------------------------------------

std::vector<CImageObject*> CImageObject::WithEditGroup() {
    // This object comes first. The dynamic_cast gives null for empty entries and for other
    // classes, so both are skipped, and the second test keeps this object from appearing twice
    // when the group lists it.
    std::vector<CImageObject*> objects{this};
    for (CBaseObject* member : GetEditGroup())
        if (auto* image = dynamic_cast<CImageObject*>(member); image && image != this)
            objects.push_back(image);
    return objects;
}

void CImageObject::TakeSnapshot() {
    // An object without a parent has nowhere to record its state; the command then continues
    // without a snapshot.
    if (CDiagramEntityContainer* container = GetParent())
        container->Snapshot();
}

bool CImageObject::ResetCropping() {
    RECT& b = m_Settings.CuttedBorders;
    // Returning before the snapshot keeps a command that changes nothing from leaving an undo
    // step.
    if (b.left == 0 && b.top == 0 && b.right == 0 && b.bottom == 0)
        return false;
    // The snapshot has to come before the assignment, since it records the state that undo returns
    // to.
    TakeSnapshot();
    b = RECT{0, 0, 0, 0};
    ShowBordersRow();
    InvalidateCache();
    return true;
}

bool CImageObject::CropToObjectAspect() {
    // Both sides are used as divisors or factors of the aspect, so empty sizes are refused first.
    if (!m_Picture || m_Picture->m_nImageSizeCX <= 0 || m_Picture->m_nImageSizeCY <= 0)
        return false;
    const double w = m_Picture->m_nImageSizeCX, h = m_Picture->m_nImageSizeCY;
    const CRectD r = GetRectF();
    const double ow = r.right - r.left, oh = r.bottom - r.top;
    // The negated form also refuses NaN sizes.
    if (!(ow > 0) || !(oh > 0))
        return false;
    const double a = w / h, o = ow / oh;
    RECT borders{0, 0, 0, 0};
    // The picture is wider than the object, so the sides are cut and the full height stays. A 400
    // x 300 picture in a square object has 400 - 300 = 100 pixels too many, giving borders of 50
    // left and 50 right.
    if (a > o) {
        const std::int32_t c = RoundEven((w - h * o) * 0.5);
        // The second border takes what the first left over, so an odd excess is not lost to
        // rounding. For 401 x 300 in a square, c is 50.5 rounded to 50 and d is 401 - 50 - 300 =
        // 51, together 101.
        const std::int32_t d = RoundEven(w - c - h * o);
        borders = RECT{std::max(c, 0), 0, std::max(d, 0), 0};
    } else if (a < o) {
        // The same calculation for a picture taller than the object: 300 x 400 in a square loses
        // 50 at the top and 50 at the bottom.
        const std::int32_t c = RoundEven((h - w / o) * 0.5);
        const std::int32_t d = RoundEven(h - c - w / o);
        borders = RECT{0, std::max(c, 0), 0, std::max(d, 0)};
    }
    // The borders are calculated from the uncut picture, so a repeated call finds the same values
    // and stops here. Equal aspects give four zeros, which removes an existing cut.
    const RECT& current = m_Settings.CuttedBorders;
    if (borders.left == current.left && borders.top == current.top &&
        borders.right == current.right && borders.bottom == current.bottom)
        return false;
    TakeSnapshot();
    m_Settings.CuttedBorders = borders;
    ShowBordersRow();
    InvalidateCache();
    return true;
}

bool CImageObject::FitWidthToSourceAspect() {
    if (!m_Picture || m_Picture->m_nImageSizeCX <= 0 || m_Picture->m_nImageSizeCY <= 0)
        return false;
    const CRectD r = GetRectF();
    // The aspect is that of the uncut picture; the borders do not enter. A 1600 x 900 picture at
    // an object height of 180 gives a width of 320.
    const double width =
        double(m_Picture->m_nImageSizeCX) / m_Picture->m_nImageSizeCY * (r.bottom - r.top);
    if (width == r.right - r.left)
        return false;
    TakeSnapshot();
    // The left edge stays and the right one moves. With the size lock on, SetRect puts the source
    // size in place of the calculated width.
    SetRect(r.left, r.top, r.left + width, r.bottom);
    InvalidateCache();
    return true;
}

bool CImageObject::FitHeightToSourceAspect() {
    if (!m_Picture || m_Picture->m_nImageSizeCX <= 0 || m_Picture->m_nImageSizeCY <= 0)
        return false;
    const CRectD r = GetRectF();
    // The counterpart of the width command: 1600 x 900 at an object width of 320 gives a height of
    // 180, with the top edge kept.
    const double height =
        (r.right - r.left) / (double(m_Picture->m_nImageSizeCX) / m_Picture->m_nImageSizeCY);
    if (height == r.bottom - r.top)
        return false;
    TakeSnapshot();
    SetRect(r.left, r.top, r.right, r.top + height);
    InvalidateCache();
    return true;
}

void CImageObject::SetOriginalSize() {
    if (!GetContainer() || !m_Picture)
        return;
    const CRectD r = GetRectF();
    // The object grows or shrinks around its centre, so the centre is taken before the rectangle
    // changes.
    const double cx = (r.left + r.right) * 0.5, cy = (r.top + r.bottom) * 0.5;
    const std::int64_t pw = m_Picture->m_nImageSizeCX, ph = m_Picture->m_nImageSizeCY;
    const RECT& b = m_Settings.CuttedBorders;
    const std::int64_t sx = std::int64_t(b.left) + b.right, sy = std::int64_t(b.top) + b.bottom;
    // Borders that take a whole side are ignored for that side, as in GetSourceSize.
    const std::int64_t w = sx < pw ? pw - sx : pw;
    const std::int64_t h = sy < ph ? ph - sy : ph;
    // The half is an integer division, so a centre on a whole pixel gives edges on whole pixels.
    // For a centre of 200 and a width of 101, the left edge is 150 and the right edge 251.
    const double left = cx - double(w / 2), top = cy - double(h / 2);
    SetRect(left, top, left + double(w), top + double(h));
    UpdateCoordinateItems();
}

bool CImageObject::ShowCroppingEditor() {
    if (!m_Picture) {
        INT_PTR answer = 0;
        msg::ShowMessageSimple(answer, msg::CMessage(kNoResourceText, kErrorOkFlags, 0));
        return false;
    }
    const std::shared_ptr<IImageCroppingEditor> editor = GetImageCroppingEditor();
    if (!editor)
        return false;
    const std::int32_t w = m_Picture->m_nImageSizeCX, h = m_Picture->m_nImageSizeCY;
    const RECT& b = m_Settings.CuttedBorders;
    // Settings hold distances from the edges, the editor works with edge positions. An 800 x 600
    // picture with borders 10, 20, 30, 40 gives the rectangle 10, 20, 770, 560, and the assignment
    // after the editor turns it back the same way.
    RECT crop{b.left, b.top, w - b.right, h - b.bottom};
    int position = 0;
    if (IObjectsContainer* container = GetContainer()) {
        const std::int64_t local =
            std::int64_t(container->GetCurrentTime()) - GetAbsoluteStartTime();
        // The position counts from the object's start and is held between 0 and its duration. The
        // inner max keeps the upper limit from falling below the lower one, which std::clamp does
        // not allow.
        position = int(std::clamp<std::int64_t>(local, 0, std::max(0, GetDuration())));
    }
    const int shadow = qc::base::GetAppParameterInt("ShowWindowsShadow", 1) != 0 ? 2 : 0;
    // A cancelled edit returns before the snapshot, so it leaves neither a change nor an undo
    // step.
    if (!editor->Edit(*this, crop, position, shadow))
        return false;
    TakeSnapshot();
    m_Settings.CuttedBorders = RECT{crop.left, crop.top, w - crop.right, h - crop.bottom};
    ShowBordersRow();
    InvalidateFromHere();
    return true;
}

bool CImageObject::ChooseImage(int chosenId, int command, int* restoreItem) {
    CResourceLibrary* library = LibraryOf(*this);
    if (!library)
        return false;
    const int current = GetPictureId();
    // Picking the picture already shown does nothing. "Browse" is exempt because it arrives with
    // the current id, the user not having chosen a file yet.
    if (chosenId == current && command != kImageBrowseCommand)
        return false;
    const auto setOnGroup = [this](const ResourceRef& resource) {
        for (CImageObject* object : WithEditGroup())
            object->SetResource(0, resource);
    };
    // An id below 1 names no library picture, so it leads to the file choice just like the button
    // does.
    if (chosenId < 1 || command == kImageBrowseCommand) {
        const std::shared_ptr<CResourceLibrary> shared = SharedLibraryOf(*this);
        const qc::library::ImageFileChoice choice = qc::library::ChooseImageFile(shared.get());
        if (!choice.image) {
            // The row may already show the entry that opened the file choice; this id lets the
            // caller put the former one back.
            if (restoreItem)
                *restoreItem = current;
            return false;
        }
        setOnGroup(ResourceRef(choice.image.Get()));
        return true;
    }
    // The search does not restrict the kind, since SetResource tests it for each object anyway.
    if (ResourceObjectRef found = library->FindResourceByID(chosenId, kResourceUnknown))
        setOnGroup(ResourceRef(found.Get()));
    return true;
}

void CImageObject::SetProperty(const std::string& name, PropertyValue& value) {
    // The base works on a copy, so whatever it does to the value, the original is still there for
    // the tests below.
    PropertyValue copy = value;
    CDrawableObject::SetProperty(name, copy);
    if (name == "ResourceID") {
        const auto* text = std::get_if<std::string>(&value);
        const std::shared_ptr<CResourceLibrary> library = SharedLibraryOf(*this);
        IStreamPtr stream;
        // The picture is replaced when the whole chain succeeds: a text value, a reachable library
        // and a stream that opened. Otherwise the present picture stays.
        if (text && library && SUCCEEDED(LoadResourceStream(*text, "PNG", &stream)) && stream) {
            ResourceObjectRef image = library->GetOrAddImageFromStream(stream.get(), *text);
            if (image)
                SetResource(0, ResourceRef(image.Get()));
        }
    } else if (name == "StretchImage") {
        // A 16-bit boolean, sign-extended: true is stored as -1.
        if (const auto* number = std::get_if<std::int32_t>(&value))
            m_Settings.StretchImage = std::int16_t(*number);
    }
    // The caller's value is emptied for any name, handled here or not, so it must not be read
    // after this call.
    value = std::monostate{};
}

CResourceLibrary* ReachableLibrary(const CBaseObject& object) {
    std::shared_ptr<IResourceLibrary> library = object.GetResourceLibrary();
    // The result is a borrowed pointer. The shared reference held here ends with the function, so
    // the library must have another owner for as long as the pointer is used.
    return library ? library->GetResourceStore() : nullptr;
}

// ---- caches and memory
// ---------------------------------------------------------------------------

void CImageObject::ReleaseReadImage() {
    m_ReadedImageRef = nullptr;
    m_ReadImage.Release();
}

void CImageObject::InvalidateCache(bool withChildren) {
    // With the cache switch off nothing is dropped, not even by the base class.
    if (!GetCacheSwitch())
        return;
    CDrawableObject::InvalidateCache(withChildren);
    // The read image has the cut borders worked into it, so a change of the borders would not show
    // if it were kept.
    ReleaseReadImage();
}

void CImageObject::ReleaseCaches() {
    if (!GetCacheSwitch())
        return;
    ReleaseReadImage();
    CBufferedImage& canvas = GetBufferedImage();
    // The canvas must exceed the limit: 1920 x 1080 is exactly 2073600 pixels and keeps the effect
    // caches, 1921 x 1080 drops them. The product is made in 64 bits so that large sides do not
    // overflow.
    if (HoldsPixels(canvas) && std::int64_t(canvas.Width()) * canvas.Height() > kLargeCanvasPixels)
        InvalidateEffectCaches();
    for (CBaseObject* child : GetChildren().GetObjects())
        child->ReleaseCaches();
}

void CImageObject::ReleaseSourceMemory(bool recursive) {
    CDrawableObject::ReleaseSourceMemory(recursive);
    if (!m_Picture)
        return;
    const std::int64_t reason = m_Picture->ReleaseCachedData();
    // A result of 0 ends the work here. A result of 1 drops the effect caches for a canvas of any
    // size, and other values do so just above the pixel limit.
    if (reason == 0)
        return;
    // The drawing source may be the resource's own decoded image, which the call above may have
    // released, so the reference must go too.
    ReleaseReadImage();
    CBufferedImage& canvas = GetBufferedImage();
    if (HoldsPixels(canvas) &&
        (reason == 1 || std::int64_t(canvas.Width()) * canvas.Height() > kLargeCanvasPixels))
        InvalidateEffectCaches();
}

void CImageObject::ReloadChangedResources(int flags) {
    // The remembered answer may depend on what is about to be reloaded, so it is marked stale
    // first and will be asked for anew.
    m_BlurQueryValid = false;
    CDrawableObject::ReloadChangedResources(flags);
}

void RegisterImageObjectClass(CObjectFactory& factory) {
    factory.Register<CImageObject>();
}
