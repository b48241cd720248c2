/*
 * Gives an object opening and closing transitions, a filter step that draws into an image of its
 * own, and temporary audio fades for playback. The lengths and transitions in m_Mix are the shared
 * state: changing them leads to FitTransition, which spreads the transition's content over the mix
 * through PlaceChildren. Copying decides whether the transition projects are shared or duplicated.
 * PrepareForPlayback appends the fades to the end of the child list, and they are taken off from
 * that end again before a new pair, a reload or destruction.
 */
#include "model/objectbase/DrawableObject.h"

#include <algorithm>
#include <cmath>

#include "gl/canvas/GLCanvas.h"
#include "model/objectbase/BaseEffect.h"
#include "model/objectbase/LayersCollection.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/ObjectRendering.h"

namespace {
// Relative spans of transition content are stored in hundred-millionths of the mix.
constexpr double kWholeMix = 100000000.0;

// Halves go to the even neighbour under the default rounding mode, so 12.5 gives 12 and 13.5 gives
// 14. The clamp comes before the cast because converting a double outside the range of int is
// undefined.
int RoundEven(double x) {
    return static_cast<int>(std::clamp(std::nearbyint(x), double(INT32_MIN), double(INT32_MAX)));
}

// Places the children of an object inside a span of length d starting at offset c.
void PlaceChildren(CBaseObject* parent, int offset, int d) {
    // Both ends are rounded from the stored shares and the length is their difference, so children
    // that meet in shares also meet in frames. With d = 25, a child from 0 to 50,000,000 ends at
    // 12.5, rounded to 12, and the next one starts at 12 and runs 13 frames.
    for (CBaseObject* child : parent->GetChildren().GetObjects()) {
        const auto [s, l] = child->GetCreationLinks();
        const int start = RoundEven(double(s) * d / kWholeMix);
        const int end = RoundEven((double(s) + l) * d / kWholeMix);
        int length = std::max(1, end - start);
        // A child whose share reaches the whole ends on d. For the second child above, 12 plus a
        // separately rounded length of 12 would stop at 24, so it gets 25 - 12 = 13. The 64-bit
        // sum keeps two large shares from overflowing an int.
        if (std::int64_t(s) + l > 99999999 && start + RoundEven(double(l) * d / kWholeMix) < d)
            length = d - start;
        child->SetStartTime(offset + start);
        child->SetDuration(length, true, true, true);
        PlaceChildren(child, 0, length);
    }
}
} // namespace

CDrawableObject::CDrawableObject() {
    SetBaseEffectsParams(std::make_unique<CBaseEffectsParams>());
    AddKindFlags(0x108000025ull);
}

CDrawableObject::~CDrawableObject() {
    RemoveTemporaryFades();
}

bool CDrawableObject::IsKindOf(std::string_view className) const {
    return className == "CDrawableObject" || CBaseObject::IsKindOf(className);
}

CDrawableObject* CDrawableObject::Clone(int flags) {
    auto* clone = new CDrawableObject();
    clone->Copy(this, flags);
    return clone;
}

// Takes over the base part, then the mix if the source is a drawable object. With flags other than
// 0 the transitions stay shared with the source; with 0 they are duplicated unless this object
// belongs to an undo snapshot.
void CDrawableObject::Copy(const CDiagramEntity* sourceEntity, int flags) {
    CBaseObject::Copy(sourceEntity, flags);
    if (!sourceEntity || sourceEntity == this || !sourceEntity->IsKindOf("CDrawableObject"))
        return;
    const auto& source = static_cast<const CDrawableObject*>(sourceEntity)->m_Mix;
    m_Mix.LeftMix = source.LeftMix;
    m_Mix.RightMix = source.RightMix;
    m_Mix.LeftName = source.LeftName;
    m_Mix.RightName = source.RightName;
    m_Mix.FlagsMix = source.FlagsMix;
    m_Mix.LeftTransition = source.LeftTransition;
    m_Mix.RightTransition = source.RightTransition;
    m_Mix.NeighbourTransition = source.NeighbourTransition;
    m_Mix.TempFadeIn = source.TempFadeIn;
    m_Mix.TempFadeOut = source.TempFadeOut;
    if (flags != 0)
        return;
    // Undo steps share the transition projects with the live objects; real copies own theirs.
    IObjectsContainer* container = GetContainer();
    if (container && container->IsInUndoSnapshot())
        return;
    // A transition whose mix length is 0 or less stays shared. If the deep copy gives nothing, the
    // name is cleared too, so no name is left without its project.
    if (m_Mix.LeftMix > 0 && source.LeftTransition) {
        m_Mix.LeftTransition = source.LeftTransition->DeepCopy();
        if (!m_Mix.LeftTransition)
            m_Mix.LeftName.clear();
    }
    if (m_Mix.RightMix > 0 && source.RightTransition) {
        m_Mix.RightTransition = source.RightTransition->DeepCopy();
        if (!m_Mix.RightTransition)
            m_Mix.RightName.clear();
    }
    if (source.NeighbourTransition)
        m_Mix.NeighbourTransition = source.NeighbourTransition->DeepCopy();
}

void CDrawableObject::AssignDefaultName() {
    AssignUniqueName("CDrawableObject");
}

void CDrawableObject::SetMix(std::optional<int> left, std::optional<int> right) {
    if (left && *left != m_Mix.LeftMix) {
        m_Mix.LeftMix = *left;
        if (*left > 0)
            FitTransition(Side::In, *left);
    }
    if (right && *right != m_Mix.RightMix) {
        m_Mix.RightMix = *right;
        if (*right > 0)
            FitTransition(Side::Out, *right);
    }
}

void CDrawableObject::SetMixTransitions(std::optional<TransitionRef> left,
                                        std::optional<TransitionRef> right,
                                        const std::string& leftName, const std::string& rightName) {
    // An absent argument keeps the stored transition, while a present but empty reference removes
    // it and clears the name.
    const auto apply = [&](std::optional<TransitionRef>& given, TransitionRef& stored,
                           std::string& name, const std::string& newName, int duration, Side side) {
        if (!given)
            return;
        stored = std::move(*given);
        if (stored) {
            name = newName;
            if (duration > 0 && GetContainer())
                FitTransition(side, duration);
        } else {
            name.clear();
        }
    };
    apply(left, m_Mix.LeftTransition, m_Mix.LeftName, leftName, m_Mix.LeftMix, Side::In);
    apply(right, m_Mix.RightTransition, m_Mix.RightName, rightName, m_Mix.RightMix, Side::Out);
}

// The content root gets the full span of the object, and its children are then placed inside the
// mix by an offset from that start. An object of 100 frames with d = 25 has its opening at offset
// 0 and its closing at 75.
void CDrawableObject::FitTransition(Side side, int d) {
    ITransitionProject* transition =
        (side == Side::In ? m_Mix.LeftTransition : m_Mix.RightTransition).Get();
    if (d <= 0 || !transition)
        return;
    CBaseObject* root = transition->GetRootObject();
    if (!root)
        return;
    int offset = side == Side::In ? 0 : std::max(0, GetDuration() - d);
    root->SetStartTime(GetStartTime());
    root->SetDuration(GetDuration(), false, true, true);
    // A side with no clip of its layer reaching into its mix has nothing drawn under it: its
    // content is placed over one frame more, reaching out of the mix, so that the frame where it
    // has the object wholly away (the first of an opening, the last of a closing) is not drawn.
    bool alone = false;
    if (CLayersCollection* owner = GetOwnerList();
        owner && owner->GetLayerByObjectID(GetObjectId())) {
        MixNeighbours neighbours;
        FindMixNeighbours(&neighbours);
        alone = !(side == Side::In ? neighbours.Previous : neighbours.Next);
    }
    // With d = 25 an opening now covers frames -1 to 24, and the closing in the example above
    // covers 75 to 100, so the extra frame falls before or after the mix. The root's own mix
    // length stays d.
    if (alone && side == Side::In)
        --offset;
    PlaceChildren(root, offset, alone ? d + 1 : d);
    if (side == Side::In)
        root->SetMix(d, std::nullopt);
    else
        root->SetMix(std::nullopt, d);
}

void CDrawableObject::ScaleTimings(int newValue, int oldValue) {
    if (m_Mix.LeftMix == 0 && m_Mix.RightMix == 0)
        return;
    const double ratio = oldValue == 0 ? 1.0 : double(newValue) / oldValue;
    const int oldLeft = m_Mix.LeftMix, oldRight = m_Mix.RightMix;
    int left = oldLeft >= 1 ? RoundEven(oldLeft * ratio) : oldLeft;
    int right = oldRight >= 1 ? RoundEven(oldRight * ratio) : oldRight;
    const int duration = GetDuration();
    // Rounding can push the sum over the duration: 15 and 15, scaled from 30 to 15 frames, give
    // 7.5 each, rounded to 8 and 8. The longer side is kept and the other gets the rest; on a tie
    // the left gives way, here to 7.
    if (std::int64_t(left) + right > duration) {
        if (right < left)
            right = std::max(0, duration - left);
        else
            left = std::max(0, duration - right);
    }
    m_Mix.LeftMix = left;
    m_Mix.RightMix = right;
    if (!GetContainer())
        return;
    if (left > 0 && left != oldLeft)
        FitTransition(Side::In, left);
    if (right > 0 && right != oldRight)
        FitTransition(Side::Out, right);
}

void CDrawableObject::ApplyFilter(CBufferedImage* clip, POINT clipPosition,
                                  const PreparedPicture& input) {
    // Read before SetPreparedPicture replaces it below, as the 8 bit of the earlier flags decides
    // whether the own image is dropped.
    const std::uint32_t remembered = GetPreparedPicture().Flags;
    std::uint32_t flags = input.Flags;
    const std::uint8_t state = GetVisibilityState();
    if ((!GetContainer() || (state & 2)) &&
        (ImageHoldsPicture(GetBufferedImage()) || (state & 4))) {
        GetBufferedImage().Release();
        m_OwnImage.Release();
        flags |= 4;
    }
    PreparedPicture prepared = input;
    prepared.Flags = flags;
    // Published first so that the early return below leaves the input picture as the result.
    SetPreparedPicture(prepared);
    if (!ImageHoldsPicture(GetBufferedImage()) || !(state & 1))
        return;
    if (remembered & 8)
        m_OwnImage.Release();
    // The 4 bit asks for a new drawing; without it the own image from an earlier call is used
    // again.
    if (!ImageHoldsPicture(m_OwnImage) || (GetSubPixelFlags() & 4))
        flags |= 4;
    if ((flags & 4) && input.Image) {
        const std::int32_t w = input.Image->Width(), h = input.Image->Height();
        bool made = false;
        if (GetProcessingMode() == 2) {
            m_OwnImage.Release();
            made = qc::opengl::CreateGLImage(qc::opengl::GetRunningDevice(), m_OwnImage, w, h,
                                             true) != 0;
        }
        if (!made)
            m_OwnImage.CreateIfNeeded(w, h, 32, false);
        m_OwnImage.SetOrigin(0, 0);
        input.Image->BitBltToEx(m_OwnImage, 0, 0, w, h, 0, 0,
                                qc::objectbase::ObjectStripeOptions());
        m_OwnImage.SetOpaque(input.Image->IsOpaque());
        double previousX = 0, previousY = 0;
        // The input position counts 4096 units to a pixel, so 6144 gives an origin of 1.5. It is
        // set after the copy, which is done with the origin at 0, 0, and put back after drawing.
        m_OwnImage.SetOriginDouble(input.X / 4096.0, input.Y / 4096.0, &previousX, &previousY);
        DrawToCanvas(&m_OwnImage, clip, clipPosition);
        m_OwnImage.SetOriginDouble(previousX, previousY);
    }
    prepared.Flags = flags;
    prepared.Image = ImageHoldsPicture(m_OwnImage) ? &m_OwnImage : input.Image;
    SetPreparedPicture(prepared);
}

void CDrawableObject::PrepareForPlayback(int mode, bool recursive) {
    CBaseObject::PrepareForPlayback(mode, recursive);
    // A recursive call goes down the children and ends here; transitions and fades are set up by a
    // non-recursive call alone.
    if (recursive) {
        for (CBaseObject* child : GetChildren().GetObjects())
            child->PrepareForPlayback(mode, true);
        return;
    }
    if (!IsVisible())
        return;
    const auto prepareTransition = [&](int duration, const TransitionRef& transition) {
        if (duration >= 1 && transition)
            for (CBaseObject* o : transition->GetTopLevelObjects())
                o->PrepareForPlayback(mode, true);
    };
    prepareTransition(m_Mix.LeftMix, m_Mix.LeftTransition);
    prepareTransition(m_Mix.RightMix, m_Mix.RightTransition);
    // A second start of play mode replaces the earlier pair instead of adding another.
    RemoveTemporaryFades();
    // A fade has two holders: the child list, whose reference RemoveTemporaryFades gives up with
    // Release, and the ObjectRef kept in m_Mix. Its place at the end of the list and its id below
    // -1 are how it is found again. If the class cannot be created, the side gets an empty
    // reference and no child.
    const auto makeFade = [&](int classId, int start, int duration, int id) -> ObjectRef {
        CBaseObject* fade = CreateObjectByClassID(classId);
        if (!fade)
            return {};
        fade->SetStartAndDuration(start, duration);
        fade->SetParentContainer(GetParent());
        fade->SetObjectId(id);
        for (auto& busy : fade->GetBusyFlags())
            busy.store(true);
        fade->SetParentObject(this);
        GetChildren().GetObjects().push_back(fade);
        return ObjectRef::Assign(fade);
    };
    if (m_Mix.LeftMix > 0 && (m_Mix.FlagsMix & 1))
        m_Mix.TempFadeIn = makeFade(kClassAudioFadeIn, 0, m_Mix.LeftMix, -2);
    if (m_Mix.RightMix > 0 && (m_Mix.FlagsMix & 2))
        m_Mix.TempFadeOut =
            makeFade(kClassAudioFadeOut, GetDuration() - m_Mix.RightMix, m_Mix.RightMix, -3);
}

CBaseObject* CDrawableObject::GetFirstShownEffect() const {
    for (CBaseObject* child : GetChildren().GetObjects())
        if (child->IsShownAtCursor())
            return child;
    return nullptr;
}

void CDrawableObject::ReloadChangedResources(int flags) {
    RemoveTemporaryFades();
    CBaseObject::ReloadChangedResources(flags);
}

void CDrawableObject::RemoveTemporaryFades() {
    if (!m_Mix.TempFadeIn && !m_Mix.TempFadeOut)
        return;
    auto& children = GetChildren().GetObjects();
    // Works from the end and stops at the first child that is not a fade with an id below -1, so
    // ordinary children keep their place. The temporary fades therefore have to stay the last
    // children.
    while (!children.empty()) {
        CBaseObject* last = children.back();
        if (last->GetObjectId() >= -1 ||
            !(last->IsClassId(kClassAudioFadeIn) || last->IsClassId(kClassAudioFadeOut)))
            break;
        children.pop_back();
        last->SetParentObject(nullptr);
        last->Release();
    }
    m_Mix.TempFadeIn.Reset();
    m_Mix.TempFadeOut.Reset();
}

bool CDrawableObject::ApplyBaseEffects(CBufferedImage* source, CBufferedImage* target) {
    CBaseEffectsParams* params = GetBaseEffectsParams();
    if (!params)
        return false;
    // Without a source the object's buffered image is used; without a target the result goes back
    // into the source.
    CBufferedImage& from = source ? *source : GetBufferedImage();
    CBufferedImage& to = target ? *target : from;
    bool useGpu = GetProcessingMode() == 2;
    return params->ApplyBaseEffectsSrcDst(this, from, to, 1.0f, &useGpu);
}

void CDrawableObject::SyncImageWithGpu(CBaseObject* effect) {
    if (!GetContainer() || GetBufferedImage().TextureId() >= 0 || GetProcessingMode() != 2)
        return;
    if (!effect)
        effect = GetFirstShownEffect();
    // A shown effect that is not in mode 2 keeps the upload from happening; with no effect shown,
    // the image is uploaded if a device is running.
    if (effect && effect->HasKindFlag(kObjEffect) && effect->GetProcessingMode() != 2)
        return;
    if (qc::opengl::COpenGL* device = qc::opengl::GetRunningDevice())
        qc::opengl::UploadToGLImage(*device, GetBufferedImage(), false);
}
