// The sprite's data, stored section, copies, mode rules, frame stages, echo trail and drawing.
#include "objects/sprite/SpriteObject.h"

#include <algorithm>

#include "base/objectkinds/ObjectKinds.h"
#include "gl/canvas/GLCanvas.h"
#include "model/objectbase/ObjectRendering.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "model/objectbase/SpriteEcho.h"
#include "model/objectbase/StoredLists.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "platform/win/Log.h"
#include "storage/keyed/FieldTable.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

// Save writes the sprite's settings under this id and Load opens them by it, so changing it would
// make Load miss the section in files already stored.
const FMTID FMTID_SpriteObject{
    0x65978F8B, 0x69D4, 0x48AC, {0xAC, 0x38, 0xF0, 0x05, 0x90, 0x50, 0x3B, 0xE6}};

namespace {

constexpr std::uint64_t kSpriteKindFlags = 4106 | 320;
// One pixel in the fixed-point coordinates used here, which keep 12 fractional bits; a shift right
// by 12 gives whole pixels, so 10240 becomes 2.
constexpr std::int32_t kWhole = 4096;
constexpr std::uint32_t kRedraw = 4;
constexpr int kSpriteCategoryText = 26260;

// An image counts as filled with either pixels in memory or a texture, since
// PreparePreOwnBufferedImage may produce one or the other.
bool HoldsPixels(const CBufferedImage& image) {
    return image.Pixels() != nullptr || image.TextureId() != -1;
}

// Bool and enum parameters give their value directly; any other parameter gives the start of its
// start/end pair. A null parameter fails both casts and yields 0.
int FirstKeyInt(const CBaseParameter* parameter) {
    if (const auto* b = dynamic_cast<const CParameterBool*>(parameter))
        return b->GetValue();
    if (const auto* e = dynamic_cast<const CParameterEnum*>(parameter))
        return e->GetValue();
    if (parameter) {
        int first = 0, last = 0;
        GetStartEndIntValues(parameter, &first, &last);
        return first;
    }
    return 0;
}

// ARGB of a COLORREF with an alpha.
std::uint32_t Argb(std::uint32_t colorref, std::int32_t alpha) {
    // A COLORREF keeps red in its lowest byte, so red and blue change places: 0x00112233 with
    // alpha 255 becomes 0xFF332211.
    const std::uint32_t r = colorref & 0xFF, g = (colorref >> 8) & 0xFF,
                        b = (colorref >> 16) & 0xFF;
    return (std::uint32_t(std::clamp(alpha, 0, 255)) << 24) | (r << 16) | (g << 8) | b;
}

} // namespace

const ObjectClass CSpriteObject::kClass{.id = kClassSprite,
                                        .setFlags = kSpriteKindFlags,
                                        .clearFlags = 0,
                                        .name = "CSpriteObject",
                                        .kind = {.flags = 0x1,
                                                 .nameString = 26269,
                                                 .name = "Sprite",
                                                 .icon = 12,
                                                 .color1 = 0xB4BF9A,
                                                 .order = 2}};

CSpriteObject::CSpriteObject() {
    InitClass(kClass);
    SetMinimumSize({2, 2});
    auto& list = GetParameters();
    m_Category = InsertParameter(
        int(list.size()),
        std::make_unique<CParameterCat>(nullptr, 1, "EchoSetting", "Sprite object settings"));
    m_Category->SetTextsById(kSpriteCategoryText);
    // The switch has to be inserted before the strength and the type are built, because both take
    // the m_EchoBuffer pointer in their constructors.
    auto echo = std::make_unique<CParameterBool>(m_Category, 0, "EchoBuffer", "Use echo buffer");
    echo->SetTextsByKey("Sprite.EchoBuffer");
    m_EchoBuffer = InsertParameter(int(list.size()), std::move(echo));
    auto strength =
        std::make_unique<CParameterComplexLong>(m_EchoBuffer, 90, "EchoStrength", "Echo strength");
    strength->SetRange(0, 100);
    strength->SetDivider(1);
    strength->SetEditFlags(7);
    strength->SetTextsByKey("Sprite.EchoStrength");
    m_EchoStrength = InsertParameter(int(list.size()), std::move(strength));
    // Start and end get the same value, so a new sprite's echo strength is a constant 90 over its
    // whole duration.
    SetStartEndValuesRaw(m_EchoStrength, 90, 90);
    auto type = std::make_unique<CParameterEnum>(m_EchoBuffer, 0, "EchoType", "Blend mode");
    type->SetTextsByKey("Sprite.EchoType");
    type->AddItemByKey("Sprite.TypeAdd", kEchoAdd)
        ->AddItemByKey("Sprite.TypeMax", kEchoMaximum)
        ->AddItemByKey("Sprite.TypeBlend", kEchoBlend);
    m_EchoType = InsertParameter(int(list.size()), std::move(type));
}

CSpriteObject::~CSpriteObject() {
    m_Echo.Release();
}

bool CSpriteObject::IsKindOf(std::string_view className) const {
    return className == "CSpriteObject" || CDrawableObject::IsKindOf(className);
}

CSpriteObject* CSpriteObject::Clone(int flags) {
    auto* clone = new CSpriteObject();
    clone->Copy(this, flags);
    return clone;
}

// The kind test makes the static_cast valid; subclasses pass it because their IsKindOf falls back
// to this class. Copying from null, from itself or from another kind leaves the sprite settings as
// they are.
void CSpriteObject::Copy(const CDiagramEntity* sourceEntity, int flags) {
    CDrawableObject::Copy(sourceEntity, flags);
    if (!sourceEntity || sourceEntity == this || !sourceEntity->IsKindOf("CSpriteObject"))
        return;
    const Settings& from = static_cast<const CSpriteObject*>(sourceEntity)->m_Settings;
    m_Settings.FillBackground = from.FillBackground;
    m_Settings.BackgroundAlfa = from.BackgroundAlfa;
    m_Settings.BackgroundColor = from.BackgroundColor;
    m_Settings.UseAsContainer = from.UseAsContainer;
    // The editing switch is carried over only for flags 0 or when bit 1 or 4 is set; with flags 2,
    // for example, the target keeps its own value.
    if (flags == 0 || (flags & 5))
        m_Settings.ShowEffectsInEditMode = from.ShowEffectsInEditMode;
}

// ---- stored form
// ---------------------------------------------------------------------------------

bool CSpriteObject::Save(CStorageWriter& writer, CSaveContext* context) {
    bool sectionOk = false;
    {
        // The inner scope ends the section's lifetime before the base class writes to the same
        // writer.
        auto section = writer.CreateProperties(FMTID_SpriteObject);
        if (section.GetResult()) {
            const Settings& s = m_Settings;
            section.UpdateResult(section.WriteInt("FillBackground", s.FillBackground));
            section.UpdateResult(section.WriteUInt("BackgroundColor", s.BackgroundColor));
            section.UpdateResult(section.WriteInt("BackgroundAlfa", s.BackgroundAlfa));
            section.UpdateResult(section.WriteInt("UseAsContainer", s.UseAsContainer));
            section.UpdateResult(
                section.WriteInt("ShowEffectsInEditMode", s.ShowEffectsInEditMode));
            sectionOk = section.GetResult();
        }
    }
    // The base part is written even when the section failed, and its result is kept in a variable
    // so that the && below can't skip the call.
    const bool baseOk = CDrawableObject::Save(writer, context);
    return sectionOk && baseOk;
}

bool CSpriteObject::Load(CStorageReader& storage, CLoadContext* context) {
    CDrawableObject::Load(storage, context);
    auto section = storage.OpenProperties(FMTID_SpriteObject);
    // Objects stored without this section keep the settings they already have.
    if (section.IsPropertiesFailed())
        return true;
    Settings& s = m_Settings;
    // Each current value doubles as the default, so an entry missing from the section changes
    // nothing.
    section.ReadIntDef("FillBackground", &s.FillBackground, s.FillBackground);
    // The reader works on signed integers while the colour is unsigned; the detour through a
    // signed copy keeps all 32 bits.
    std::int32_t color = std::int32_t(s.BackgroundColor);
    section.ReadIntDef("BackgroundColor", &color, color);
    s.BackgroundColor = std::uint32_t(color);
    section.ReadIntDef("BackgroundAlfa", &s.BackgroundAlfa, s.BackgroundAlfa);
    // Stored alpha is forced into 0 to 255, so a value of 400 loads as 255.
    s.BackgroundAlfa = std::clamp(s.BackgroundAlfa, 0, 255);
    std::int32_t trim = 0;
    // A stored TrimRect takes precedence over UseAsContainer: 0 selects the plain container, any
    // other number the image mode. UseAsContainer is read only when TrimRect is absent.
    if (section.ReadInt("TrimRect", &trim))
        s.UseAsContainer = trim == 0 ? kSpritePlainContainer : kSpriteImageMode;
    else
        section.ReadIntDef("UseAsContainer", &s.UseAsContainer, s.UseAsContainer);
    section.ReadIntDef("ShowEffectsInEditMode", &s.ShowEffectsInEditMode, s.ShowEffectsInEditMode);
    std::int32_t count = -1;
    section.ReadIntDef("ObjectsCount", &count, -1);
    // Minus one means that no count was stored, and the children read by the base stay. A count of
    // 0 does go on: it removes those children and adds none.
    if (count < 0)
        return true;
    // A file of the older layout lists its children itself: they replace those the base read.
    // The count is held to the sub-storages that are present.
    for (CBaseObject* child : std::vector<CBaseObject*>(GetChildren().GetObjects()))
        RemoveChild(child);
    ForEachStoredEntry(
        storage, "Object", count, [](std::size_t) {},
        [&](int i, CStorageReader& sub) {
            // The class id of entry i lives in the sprite's own section, not in the entry's
            // sub-storage. An entry without an id, or with one the factory can't create, is
            // skipped and the rest still load.
            std::int32_t classId = -1;
            if (!section.ReadInt("ClassID" + std::to_string(i), &classId))
                return;
            CBaseObject* child = CObjectFactory::Instance().Create(classId);
            if (!child)
                return;
            // Parent and container are set before Load, so the child can already reach them while
            // it reads its data.
            child->SetParentObject(this);
            if (CDiagramEntityContainer* container = GetParent())
                child->SetParentContainer(container);
            child->Load(sub, context);
            AddChild(child);
            // Gives up the reference held since creation. This must come after AddChild, which
            // puts the child in the list that keeps it from here on.
            child->Release();
        });
    return true;
}

void CSpriteObject::AssignDefaultName() {
    if (GetContainer())
        AssignUniqueName("CSpriteObject");
}

// Rotation needs a single picture to turn, so a sprite whose children draw straight to the target
// refuses it.
bool CSpriteObject::CanRotate() const {
    return !DrawsChildrenDirectly() && CDrawableObject::CanRotate();
}

// ---- mode
// -----------------------------------------------------------------------------------------

bool CSpriteObject::EchoOn() const {
    return m_EchoBuffer && FirstKeyInt(m_EchoBuffer) != 0;
}

// Decides whether the children paint straight onto the target or are first gathered in the
// sprite's own image. Image mode always gathers and any mode but automatic always paints directly.
// Automatic paints directly only while nothing below needs the combined picture. Preparation,
// drawing, rotation and outline all rely on this answer, so they have to agree on it.
bool CSpriteObject::DrawsChildrenDirectly() const {
    const std::int32_t mode = m_Settings.UseAsContainer;
    if (mode == kSpriteImageMode)
        return false;
    if (mode != kSpriteAutomatic)
        return true;
    if (m_Settings.FillBackground != 0 || EchoOn())
        return false;
    if (const CBaseEffectsParams* grading = GetColorGradingSettings();
        grading && grading->IsInUse())
        return false;
    // The getter isn't const, hence the cast; only Mode is read here.
    if (const_cast<CSpriteObject*>(this)->GetBlendingSettings().Mode != 100)
        return false;
    if (HasMix())
        return false;
    // A hidden effect doesn't count, so hiding the last visible one can switch an automatic sprite
    // back to direct drawing.
    for (CBaseObject* child : GetChildren().GetObjects())
        if (child->IsVisible() && child->HasKindFlag(kObjEffect))
            return false;
    return true;
}

// ShowEffects is forced to false while the sprite draws directly, so the two flags are never both
// true.
CSpriteObject::EditModeFlags CSpriteObject::GetEditModeFlags() const {
    const bool direct = DrawsChildrenDirectly();
    return {direct, !direct && m_Settings.ShowEffectsInEditMode != 0};
}

std::pair<bool, bool> CSpriteObject::GetSpriteDrawSwitches() const {
    const EditModeFlags f = GetEditModeFlags();
    return {f.Direct, f.ShowEffects};
}

// The sprite is open while it, or anything nested in it at any depth, is the container's active
// object. Without a container or an active object it is closed.
bool CSpriteObject::IsOpen() const {
    IObjectsContainer* container = GetContainer();
    CBaseObject* active = container ? container->GetActiveObject() : nullptr;
    return active && (active == this || ContainsDescendant(active));
}

// An outline belongs to a sprite shown as one picture. Direct drawing has none, and neither does
// an open sprite with its effects hidden, because its children are then shown separately.
bool CSpriteObject::HasOwnOutline() const {
    if (DrawsChildrenDirectly())
        return false;
    return !(IsOpen() && m_Settings.ShowEffectsInEditMode == 0);
}

// ---- frame stages -------------------------------------------------------------------------------

void CSpriteObject::PreparePreOwnBufferedImage() {
    PreparePreOwnBufferedImage(GetScaledRectFixed(GetZoom()));
}

// Readies the sprite's image for the current frame and publishes it with its rectangle and flags.
// The old picture is kept when neither the frame nor the size has changed; otherwise the buffer is
// cleared or filled with the background and the base effects are applied. Every exit publishes, so
// a picture from an earlier call can't linger.
void CSpriteObject::PreparePreOwnBufferedImage(const FixedRect& target) {
    CBufferedImage& image = GetBufferedImage();
    std::uint32_t flags = 0;
    // Captures flags by reference, so each call publishes the flags as they stand at that moment,
    // including a redraw bit set after this point.
    const auto publish = [&](const ImageRect& where) {
        SetPreparedPicture(
            PreparedPicture{&image, where.x, where.y, where.width, where.height, flags});
        SetPictureFlags(flags);
    };
    SetPictureFlags(0);
    IObjectsContainer* container = GetContainer();
    if (!container) {
        image.Release();
        publish({});
        return;
    }
    const EditModeFlags mode = GetEditModeFlags();
    // In both cases the children are drawn without the combined picture, so the image and the echo
    // trail are dropped.
    if (mode.Direct || (IsOpen() && !mode.ShowEffects)) {
        image.Release();
        ReleaseEchoBuffer();
        publish({});
        return;
    }
    // The subtraction is done in 64 bits because the difference of two 32-bit edges can overflow.
    const std::int64_t tw = std::int64_t(target.right) - target.left;
    const std::int64_t th = std::int64_t(target.bottom) - target.top;
    // Less than one whole pixel in either direction would give a buffer with a zero side.
    if (tw < kWhole || th < kWhole) {
        image.Release();
        publish({});
        return;
    }
    // Frame number counted from the sprite's own start: at time 130 with a start of 100 it is 30.
    // PrepareBufferedImage later reads the stored value for the echo, so this stage has to run
    // first.
    const std::int32_t local =
        std::int32_t(std::int64_t(container->GetCurrentTime()) - GetAbsoluteStartTime());
    if (local != m_LocalFrame) {
        m_LocalFrame = local;
        flags |= kRedraw;
    }
    ImageRect rect{target.left, target.top, std::int32_t(tw), std::int32_t(th)};
    ImageRect current = rect;
    if (!HoldsPixels(image)) {
        flags |= kRedraw;
    } else if (!(flags & kRedraw)) {
        // The frame is the same and a picture exists, so its present rectangle is checked against
        // the buffer. A difference in whole pixels discards the buffer and forces a redraw.
        current = GetImageRect(true);
        if ((current.width >> 12) != image.Width() || (current.height >> 12) != image.Height()) {
            flags |= kRedraw;
            image.Release();
        }
    }
    if (!(flags & kRedraw)) {
        publish(current);
        return;
    }
    const std::int32_t w = rect.width >> 12, h = rect.height >> 12;
    // A buffer of the right size is reused for the next frame; only a change of size costs a new
    // allocation.
    if (HoldsPixels(image) && (image.Width() != w || image.Height() != h))
        image.Release();
    const Settings& s = m_Settings;
    // Without a background the buffer is cleared to 0, fully transparent. With one, COLORREF
    // 0x0000FF and alpha 128 give 0x80FF0000.
    const std::uint32_t colour =
        s.FillBackground == 1 ? Argb(s.BackgroundColor, s.BackgroundAlfa) : 0;
    const qc::pixel::StripeOptions* options = qc::objectbase::ObjectStripeOptions();
    bool made = false;
    // When the texture can't be created, made stays false and the memory path below takes over.
    if (GetProcessingMode() == 2 &&
        qc::opengl::CreateGLImage(qc::opengl::GetRunningDevice(), image, w, h, true) != 0) {
        image.FillWithOptions(colour, options);
        made = true;
    }
    if (!made) {
        // The memory path must not keep a texture left from an earlier frame, since HoldsPixels
        // and later stages would still see it.
        if (image.TextureId() != -1)
            image.ForgetTexture();
        if (image.Pixels()) {
            // A reused buffer still carries the origin and opaque state of the frame before, so
            // both are reset before it is filled.
            image.ResetOriginAndOpaque();
            image.FillWithOptions(colour, options);
        } else {
            if (!image.Create(w, h, 32, s.FillBackground == 0)) {
                QC_LOG_ERROR("Sprite Image allocation fail");
                publish({});
                return;
            }
            ++m_ImageAllocations;
            if (s.FillBackground == 1)
                image.FillWithOptions(colour, options);
        }
    }
    // Only a background with full alpha covers every pixel; any other content may let the target
    // show through.
    image.SetOpaque(s.FillBackground == 1 && s.BackgroundAlfa == 255);
    // The plain rectangle is published before the effects run. If they report a change, the
    // picture is published again with the rectangle they leave.
    publish(rect);
    if (ApplyBaseEffects()) {
        const ImageRect turned = GetImageRect(true);
        publish(turned);
    }
}

void CSpriteObject::ReleaseEchoBuffer() {
    if (HoldsPixels(m_Echo))
        m_Echo.Release();
    // Size 0 makes the next PrepareBufferedImage create and clear the buffer again, and frame -1
    // marks that nothing has been folded in.
    m_EchoSize = 0;
    m_LastEchoFrame = -1;
}

// Adds the echo trail to the picture the base class has finished. The trail builds up from frame
// to frame in m_Echo, so each frame may be folded in just once.
void CSpriteObject::PrepareBufferedImage() {
    CDrawableObject::PrepareBufferedImage();
    CBufferedImage* final = GetSubpixelFilter().Image;
    if (DrawsChildrenDirectly() || !final || !HoldsPixels(*final))
        return;
    if (!EchoOn()) {
        ReleaseEchoBuffer();
        return;
    }
    const std::int32_t w = final->Width(), h = final->Height();
    // Packs both sides into one number for a single comparison; 640 by 480 becomes 0x280000001E0.
    // The unsigned cast keeps the height from spilling into the upper half.
    const std::int64_t size = (std::int64_t(w) << 32) | std::uint32_t(h);
    // A new size starts an empty trail and also passes over the same-frame test, so the current
    // frame is folded in again.
    if (m_EchoSize != size) {
        if (!m_Echo.CreateIfNeeded(w, h, 32, false)) {
            QC_LOG_ERROR("Echo buffer image allocation fail, width: %i, height: %i", w, h);
            ReleaseEchoBuffer();
            return;
        }
        m_Echo.SetOpaque(false);
        m_Echo.Fill(0);
        m_EchoSize = size;
    } else if (m_LastEchoFrame == m_LocalFrame) {
        // This frame is already in the trail; a second pass for a mere repaint would strengthen
        // it.
        return;
    }
    const int s =
        std::clamp(GetLongParamIntAt(m_EchoStrength, m_LocalFrame, GetDuration()), 0, 100);
    // On the sprite's first frame, or at strength 0, there is nothing to blend with: the trail
    // starts afresh as a copy of the picture.
    if (m_LocalFrame != 0 && s != 0) {
        EchoRequest request;
        request.owner = this;
        request.image = final;
        request.echo = &m_Echo;
        // Strengths 1 to 100 map to 156 to 255, so the default 90 is passed as 245.
        request.strength = s + 155;
        request.mode = FirstKeyInt(m_EchoType);
        // The size and frame records go over by address, so the echo code works on the sprite's
        // own bookkeeping.
        request.recordedEchoSize = &m_EchoSize;
        request.lastEchoTime = &m_LastEchoFrame;
        request.shaderText = &m_EchoShaderText;
        ApplyEchoEffect(request);
        ++m_EchoFolds;
    } else {
        final->CopyTo(m_Echo);
    }
    m_LastEchoFrame = m_LocalFrame;
    final->SetOpaque(false);
}

// ---- drawing ------------------------------------------------------------------------------------

void DrawActiveMotionPaths(CBaseObject* object, CBufferedImage* target) {
    if (!object)
        return;
    // Walks the tree for motion paths. A child not shown at the cursor is skipped with everything
    // below it, and a motion effect is drawn without looking at its own children.
    for (CBaseObject* child : object->GetChildren().GetObjects()) {
        if (!child->IsShownAtCursor())
            continue;
        if (child->IsClassId(kClassMoveEffectEx))
            child->DrawToCanvas(target, nullptr, POINT{0, 0});
        else
            DrawActiveMotionPaths(child, target);
    }
}

void CSpriteObject::DrawContentInRect(CBufferedImage* frame, const FixedRect& rect,
                                      CBufferedImage* clip, POINT clipPosition) {
    IObjectsContainer* container = GetContainer();
    const bool editing = container && container->GetContainerMode() == 0;
    // With a finished picture the base class draws it, and motion paths go on top while editing.
    // Without one, only the effect children draw themselves, and only while editing.
    if (HoldsPixels(GetBufferedImage())) {
        CDrawableObject::DrawObjectInRect(frame, rect, clip, clipPosition);
        if (editing)
            DrawActiveMotionPaths(this, frame);
        return;
    }
    if (!editing)
        return;
    for (CBaseObject* child : GetChildren().GetObjects())
        if (child->HasKindFlag(kObjEffect))
            child->DrawToCanvas(frame, clip, clipPosition);
}

void CSpriteObject::DrawObjectInRect(CBufferedImage* frame, const FixedRect& rect,
                                     CBufferedImage* clip, POINT clipPosition) {
    IObjectsContainer* container = GetContainer();
    if (!container || !frame)
        return;
    const EditModeFlags mode = GetEditModeFlags();
    // Fills place themselves against the target's origin.
    const std::int32_t l = rect.left >> 12, t = rect.top >> 12;
    // The width comes from the fixed-point difference, not from two rounded edges, so it doesn't
    // vary with the fractional position.
    const std::int32_t w = (rect.right - rect.left) >> 12, h = (rect.bottom - rect.top) >> 12;
    // An open sprite with hidden effects has had its image released during preparation, so its
    // background is painted here instead. It is painted with full alpha, whatever BackgroundAlfa
    // says.
    if (IsOpen() && !mode.ShowEffects && !mode.Direct && m_Settings.FillBackground == 1 && w > 0 &&
        h > 0)
        frame->FillRectSimple(l, t, w, h, Argb(m_Settings.BackgroundColor, 255));
    DrawContentInRect(frame, rect, clip, clipPosition);
    if (container->GetContainerMode() != 0)
        return;
    CBaseObject* active = container->GetActiveObject();
    // The frame shows when the active object is a direct child of this sprite or when the system
    // lock is 0.
    const bool atLevel = (active && active->GetParentObject() == this) || GetSystemLock() == 0;
    if (!atLevel || w < 1 || h < 1)
        return;
    // The group frame: dashes of 4 pixels along each edge, 8 pixels past the corners, in the
    // paper's colour turned (white paper without an editor).
    const std::uint32_t paper = 0xFFFFFF;
    // For white paper this gives 0x60, 0x60 and 0xA0, a muted blue of 0xFF6060A0.
    const std::uint32_t r = ((paper >> 16) & 0xFF) ^ 0x9F, g = ((paper >> 8) & 0xFF) ^ 0x9F,
                        b = (paper & 0xFF) ^ 0x5F;
    const std::uint32_t colour = 0xFF000000u | (r << 16) | (g << 8) | b;
    const auto dashes = [&](std::int32_t x, std::int32_t y, std::int32_t length, bool across) {
        for (std::int32_t d = 0; d < length; d += 8) {
            // The last dash is cut at the end of the edge: a length of 18 gives dashes of 4, 4 and
            // 2 pixels.
            const std::int32_t n = std::min(4, length - d);
            if (across)
                frame->FillRectSimple(x + d, y, n, 1, colour);
            else
                frame->FillRectSimple(x, y + d, 1, n, colour);
        }
    };
    // With l = 50 and w = 100 the line runs from 42 up to 158. The far edges below subtract 1 so
    // that they lie on the last row and column inside the rectangle.
    dashes(l - 8, t, w + 16, true);
    dashes(l - 8, t + h - 1, w + 16, true);
    dashes(l, t - 8, h + 16, false);
    dashes(l + w - 1, t - 8, h + 16, false);
}

void CSpriteObject::SetProperty(const std::string& name, PropertyValue& value) {
    // Takes over a mode only if it is an integer within the known range, and empties the value to
    // mark it as consumed. Another type or an out-of-range number goes to the base class
    // unchanged.
    if (name == "UseAsContainer")
        if (const auto* mode = std::get_if<std::int32_t>(&value);
            mode && *mode >= kSpriteImageMode && *mode <= kSpriteAutomatic) {
            m_Settings.UseAsContainer = *mode;
            value = std::monostate{};
            return;
        }
    CDrawableObject::SetProperty(name, value);
}
