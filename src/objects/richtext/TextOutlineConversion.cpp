// Glyph outlines turned into objects: control points per vertex for free shapes and polylines,
// key points along each contour for tracking points, and the objects of the units themselves.

#include "objects/richtext/TextOutlineConversion.h"

#include <agg_basics.h>
#include <agg_curves.h>

#include <algorithm>
#include <cmath>

#include "model/entities/DiagramEntityContainer.h"
#include "model/objectbase/ConvertedShapeStyle.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/TrackingPoint.h"
#include "model/params/BaseParameter.h"
#include "model/params/ParameterComplexLong.h"
#include "objects/richtext/EditContainer.h"
#include "platform/win/Text.h"

namespace richtext {

namespace {

// Turns the glyph outlines that the text layout hands over into scene objects: free shapes or
// polylines built from control points, tracking points with timed key points, or smaller text
// objects. For each glyph the converter collects the path vertices, picks the unit and its times,
// and passes them to the routine for the job's mode, which has FinishConversionUnit name the
// previous object and make the next one. The job carries the shared state between calls: the
// current target, the characters consumed for its name, the unit index and the time slots already
// used. BeginConversionJob has to run before the layout, and FinishConversion after it, because an
// object is named only once its unit is over.
constexpr unsigned kCmdStop = agg::path_cmd_stop;
constexpr unsigned kCmdMoveTo = agg::path_cmd_move_to;
constexpr unsigned kCmdLineTo = agg::path_cmd_line_to;
constexpr unsigned kCmdCurve3 = agg::path_cmd_curve3;
constexpr unsigned kCmdCurve4 = agg::path_cmd_curve4;

bool InSourceText(const CEditContainer& engine, int index) {
    return index >= 0 && index < engine.GetLength();
}

bool IsEndPoly(unsigned cmd) {
    // AGG keeps the close and orientation flags in the bits above the command mask, so a direct
    // comparison would miss an end-of-polygon command that also closes the contour.
    return (cmd & agg::path_cmd_mask) == agg::path_cmd_end_poly;
}

// Rounding to the nearest integer, halves to the even neighbour.
std::int32_t RoundEven(double v) {
    // NaN and infinity have no integer value, and casting them would be undefined; they count as
    // 0.
    if (!std::isfinite(v))
        return 0;
    // The clamp has to come before the cast, since converting a double outside the 32-bit range is
    // undefined. With the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
    v = std::clamp(v, -2147483648.0, 2147483647.0);
    return std::int32_t(std::nearbyint(v));
}

// The parent container's notifications are off while a glyph converts; the flag it had comes
// back on every exit.
class NotifyRestorer {
public:
    explicit NotifyRestorer(CDiagramEntityContainer& container)
        : m_container(container), m_notify(container.TakeNotifyFlag()) {}
    ~NotifyRestorer() { m_container.SetNotify(m_notify); }
    // A copy would put the flag back a second time, possibly while another glyph is converting, so
    // copying is ruled out.
    NotifyRestorer(const NotifyRestorer&) = delete;
    NotifyRestorer& operator=(const NotifyRestorer&) = delete;

private:
    CDiagramEntityContainer& m_container;
    bool m_notify;
};

const TextConversionSettings& SettingsOf(const TextConversionJob& job) {
    // A job without settings works with the defaults: one unit per character, all units together,
    // nothing bound. The returned reference is valid only as long as the job keeps its settings
    // object.
    static const TextConversionSettings defaults;
    return job.settings ? *job.settings : defaults;
}

CBaseObject* AsObject(CDiagramEntity* e) {
    return dynamic_cast<CBaseObject*>(e);
}

int ClassOfMode(int mode) {
    switch (mode) {
    case kConvertFreeShapes:
        return kClassFreeShape;
    case kConvertPolylines:
        return kClassPolyline;
    case kConvertTrackingPoints:
        return kClassTrackingPoint;
    case kConvertTextObjects:
        return kClassRichText;
    default:
        // An unknown mode gives -1, for which FinishConversionUnit creates no object.
        return -1;
    }
}

// The container's side of adding: made objects go under its active object.
IObjectsContainer* PortOf(CDiagramEntityContainer* parent) {
    // Null when the parent is null or does not implement the interface; the callers then give up
    // before making anything.
    return dynamic_cast<IObjectsContainer*>(parent);
}

CBaseObject* AnchorOf(const TextConversionJob& job) {
    return job.secondAnchor ? job.secondAnchor : job.firstAnchor;
}

// Adds a made object under the container's active object and makes it the active one. The
// caller's reference is given up either way: an object the container refused is gone.
bool AddAndActivate(IObjectsContainer& container, CBaseObject* object) {
    // The result decides whether the pointer may still be used: after Release only the container's
    // reference keeps the object alive, and a refused object has none.
    const bool added = container.AddMadeObject(object);
    object->Release();
    if (added)
        container.MakeObjectActive(object);
    return added;
}

// Adds an object under `owner` through the container (the owner becomes the active object
// first); the caller's reference is given up. False when the container refused it.
bool AddUnder(IObjectsContainer& container, CBaseObject& owner, CBaseObject* object) {
    // AddMadeObject puts the object under whatever is active, so the owner has to be active first.
    // The check avoids activating the same owner again for each point of a long outline.
    if (container.GetActiveObject() != &owner)
        container.MakeObjectActive(&owner);
    const bool added = container.AddMadeObject(object);
    object->Release();
    return added;
}

// A control point of `owner` at (x, y), added under it; null when the factory makes none or
// the container refuses it.
CServicePoint* AddControlPoint(IObjectsContainer& container, CBaseObject& owner, double x, double y,
                               std::int32_t length, bool cubicEnd) {
    CBaseObject* made = CreateObjectByClassID(kClassControlPoint);
    auto* p = dynamic_cast<CServicePoint*>(made);
    if (!p) {
        // An object of another type is still a reference held here and has to be released before
        // giving up.
        if (made)
            made->Release();
        return nullptr;
    }
    // The qualified call runs the base version of SetRect and bypasses any override. Equal corners
    // make a rectangle of no size, so left and top are the point's position.
    p->CDiagramEntity::SetRect(x, y, x, y);
    p->SetCreationLinks(0, 1);
    p->SetDurationSimple(std::max(1, length), cubicEnd);
    p->m_OwnerId = owner.GetObjectId();
    // A point begins as an ordinary member of its contour. MarkContourStart sets these flags on
    // the first point, and MarkHoles relies on them to tell where one contour ends and the next
    // begins.
    p->m_TrackStartPoint = 0;
    p->m_NewShapeStartPoint = 0;
    p->SetPointFlag(CServicePointData::FlagHandlesChanged, true);
    // The returned pointer owns nothing: the container holds the object, and a refused point is
    // reported as null instead of a dangling pointer.
    return AddUnder(container, owner, p) ? p : nullptr;
}

void MarkContourStart(CServicePoint& p, int parity) {
    p.m_TrackStartPoint = 1;
    p.m_NewShapeStartPoint = 1;
    // Callers pass 1 for a solid contour; MarkHoles later sets the value to 0 on the points of
    // contours it finds to be holes.
    p.m_CWStartPoint = parity;
    p.SetClosedPolygon(true);
}

// The cubic handles: the end point takes the second control point's offset, the point before it
// the first control point's.
void SetCubicHandles(CServicePoint* before, CServicePoint& end, double c1x, double c1y, double c2x,
                     double c2y) {
    // Handles are stored relative to their point. For an end point at (10, 10) and a second
    // control point at (7, 14) the red handle is (-3, 4).
    end.m_CP.X(CServicePointData::RedHandle) = c2x - end.GetLeft();
    end.m_CP.Y(CServicePointData::RedHandle) = c2y - end.GetTop();
    end.SetPointFlag(CServicePointData::FlagHandlesChanged, true);
    // There is no point before the curve when it opens the outline without a move; only the end
    // point gets a handle then.
    if (before) {
        before->m_CP.X(CServicePointData::GreenHandle) = c1x - before->GetLeft();
        before->m_CP.Y(CServicePointData::GreenHandle) = c1y - before->GetTop();
    }
}

// Hole test over the control points of `shape` from index `first`: a contour whose box (of its
// points after the start) lies inside the reference box becomes a hole.
void MarkHoles(CBaseObject& shape, std::size_t first) {
    // Only children from index `first` on are looked at, so that in a word a glyph is not tested
    // against the contours of the glyphs before it. Children that are not control points are
    // passed over.
    std::vector<CServicePoint*> points;
    const auto& children = shape.GetChildren().GetObjects();
    for (std::size_t i = first; i < children.size(); ++i)
        if (auto* p = dynamic_cast<CServicePoint*>(children[i]))
            points.push_back(p);
    struct Box {
        double l = 0, t = 0, r = 0, b = 0;
        bool set = false;
    };
    bool haveReference = false;
    Box reference;
    std::size_t i = 0;
    while (i < points.size()) {
        // A contour runs from its start point up to the next point flagged as a start, or to the
        // end of the list.
        std::size_t end = i + 1;
        while (end < points.size() && points[end]->m_NewShapeStartPoint == 0)
            ++end;
        Box box;
        // The start point is left out of the box. A contour of a single point therefore has no
        // box: it is not a hole, and nothing after it can lie inside it.
        for (std::size_t k = i + 1; k < end; ++k) {
            const double x = points[k]->GetLeft(), y = points[k]->GetTop();
            if (!box.set)
                box = Box{x, y, x, y, true};
            box.l = std::min(box.l, x);
            box.t = std::min(box.t, y);
            box.r = std::max(box.r, x);
            box.b = std::max(box.b, y);
        }
        // Touching edges count as inside. With a reference box of 0..10 in both directions, a
        // contour of 3..7 becomes a hole, while one of 3..12 does not.
        const bool inside = haveReference && box.set && reference.set && box.l >= reference.l &&
                            box.r <= reference.r && box.t >= reference.t && box.b <= reference.b;
        if (inside) {
            for (std::size_t k = i; k < end; ++k)
                points[k]->m_CWStartPoint = 0;
        } else {
            // Only a contour that is not a hole becomes the reference. Both counters of a B are
            // thus compared with its outer contour, provided that the outer contour comes before
            // them in the list.
            reference = box;
            haveReference = true;
        }
        i = end;
    }
}

} // namespace

// --- names ---

CDiagramEntity* FindEntityByTitle(const CDiagramEntityContainer& container,
                                  const std::string& title) {
    // The first match in container order wins; empty slots are skipped.
    for (int i = 0; i < container.GetSize(); ++i)
        if (CDiagramEntity* e = container.GetAt(i); e && e->GetTitle() == title)
            return e;
    return nullptr;
}

void AssignNumberedName(CDiagramEntity* object, CDiagramEntityContainer* container,
                        TextConversionJob& job) {
    // With no object the consumed text is kept, so it goes into the name of the next object that
    // is named.
    if (!object)
        return;
    const std::string text = qc::text::Utf16ToUtf8(job.consumedText);
    std::string name;
    // Takes the lowest free number: for the text "AB" in a container that already holds "AB 1" the
    // name becomes "AB 2". Without a container the first number is taken unchecked.
    for (int n = 1;; ++n) {
        name = text + " " + std::to_string(n);
        if (!container || !FindEntityByTitle(*container, name))
            break;
    }
    object->SetTitle(name);
    // The next unit has to collect its characters from nothing, or its name would also contain
    // this unit's text.
    job.consumedText.clear();
}

// --- times ---

ConversionUnitTimes ComputeUnitTimes(const TextConversionJob& job, std::int32_t textStart,
                                     std::int32_t textDuration, int index) {
    const TextConversionSettings& s = SettingsOf(job);
    const double t0 = textStart, d = textDuration;
    // Relative times count from 0 instead of from the start of the text object.
    const bool relative = s.bindClassId > 0 || s.relativeFlag != 0;
    double start = relative ? 0 : t0;
    const double end = start + d;
    double length = d;
    // At least 1, because the spreads are divided by it below.
    const int count = std::max(job.unitCount, 1);
    const int unit = job.unitIndex;
    // A unit's place in the order: the shuffled entry when the kind is 2 and the list reaches that
    // far, else the index counted from the front or from the back. Going backwards, unit 1 of 5
    // takes place 3.
    auto positionOf = [&](int kind, bool forward, const std::vector<std::int32_t>& order) {
        if (kind == 2 && unit >= 0 && size_t(unit) < order.size())
            return double(order[size_t(unit)]);
        return forward ? double(unit) : double(std::max(job.unitCount - unit - 1, 0));
    };
    (void)index;
    ConversionUnitTimes out;
    const bool tracking = job.mode == kConvertTrackingPoints;
    // Each unit starts one share of the spread after the one before it. For a text at 100 lasting
    // 50, with 5 units, a spread of 20 and no shift, unit 2 is offset by 2 * 4 = 8: it starts at
    // 108 and lasts 42, up to the common end of 150.
    if (s.startOrderKind > 0 || tracking) {
        const double position = positionOf(s.startOrderKind, s.startForward != 0, job.startOrder);
        const double share = job.startSpread / count;
        const double offset = RoundEven(position * share) - double(job.startShift);
        if (start + offset < 0)
            start = 0;
        else if (start + offset > end)
            start += d;
        else
            start += offset;
        length = end - start;
        if (tracking) {
            // A tracking point does not last until the end of the text: it gets one share of the
            // spread plus the shift and the extra length, cut at the end, and 1 if that sum is not
            // positive.
            const std::int32_t l2 = RoundEven(job.startShift + share + job.extraLength);
            length = l2 > 0 ? std::min(end - start, double(l2)) : 1;
        }
    }
    out.contourBase = start;
    if (s.endOrderKind >= 1) {
        const double position = positionOf(s.endOrderKind, s.endForward != 0, job.endOrder);
        // With an end order the units stop one after another over the last endSpread frames. For a
        // text from 100 to 150, a spread of 20 and 5 units, place 2 gives 150 - 20 * 0.6 = 138;
        // the share of 4 added below makes the unit end at 142 when there is no extra length.
        double e = std::max(start, t0 + d - job.endSpread * (1.0 - position / count));
        if (tracking)
            out.contourBase = (s.bindClassId != -1 || s.relativeFlag) ? e - t0 : e;
        e += double(job.endSpread) / count + job.extraLength;
        length = RoundEven(std::min(end, e) - start);
        if (start + length > end)
            length = std::max(end - start, 1.0);
    }
    out.start = RoundEven(start);
    out.length = RoundEven(length);
    return out;
}

std::vector<FadeKey> ComputeFadeKeys(const TextConversionSettings& s, std::int32_t unitLength) {
    // Key positions are fractions of the unit's length: q is where the fade-in ends and p where
    // the fade-out begins, with 0 standing for no such fade. A length of 100 with fades of 20 and
    // 30 gives q = 0.2 and p = 0.7, hence the keys 0:0, 0.2:1000, 0.7:1000 and 1:0.
    const double length = std::max(1, unitLength);
    double q = 0, p = 0;
    if (s.fadeIn)
        q = std::min(1.0, double(s.fadeInLength) / length);
    if (s.fadeOut)
        p = std::max(1e-7, 1.0 - double(s.fadeOutLength) / length);
    // A fade-in of zero length keeps a tiny positive q, as q = 0 would read as no fade-in and drop
    // the key of value 0 at the start.
    if (s.fadeIn && q <= 0)
        q = 1e-7;
    // When the fades overlap, the fade-out keeps its length and the fade-in is cut. With a length
    // of 10 and fades of 8 and 5, q falls from 0.8 to just below 0.5.
    if (p > 0 && p < q)
        q = std::max(1e-7, p - 1e-7);
    // No keys at all tells the caller to leave the opacity as it is.
    if (!(q > 0) && !(p > 0))
        return {};
    std::vector<FadeKey> keys;
    keys.push_back({0.0, q > 0 ? 0 : 1000});
    if (q > 0)
        keys.push_back({q, 1000});
    if (p > 0)
        keys.push_back({p, 1000});
    keys.push_back({1.0, p > 0 ? 0 : 1000});
    return keys;
}

// --- units ---

void BeginConversionJob(TextConversionJob& job, CGlyphOutlineConverter& converter) {
    job.sink = &converter;
    job.target = nullptr;
    job.unitIndex = 0;
    // The first glyph that starts a unit uses up this flag instead of advancing the index, so the
    // first unit gets index 0 and not 1.
    job.holdUnitIndex = 1;
    job.unitFirstChar = 0;
    job.consumedText.clear();
    // The slots place tracking points one after another; any left from an earlier job would shift
    // or shorten the new ones. The unit count and the order lists are not touched here.
    job.usedIntervals.clear();
}

void CGlyphOutlineConverter::FinishConversionUnit(CEditContainer& engine, int mode, int index,
                                                  double x, double y, std::int32_t start,
                                                  std::int32_t length,
                                                  CDiagramEntityContainer* parent,
                                                  TextConversionJob& job) {
    length = std::max(1, length);
    // With nothing collected, the name is borrowed from the current character. This happens when
    // one glyph makes several objects: the second contour of a B finds the text empty, because
    // naming the first object cleared it, and so gets a name with B too.
    const bool filled = job.consumedText.empty();
    if (filled && InSourceText(engine, index))
        job.consumedText.push_back(engine.GetSourceText()[size_t(index)]);
    const TextConversionSettings& s = SettingsOf(job);
    const int classId = ClassOfMode(mode);
    // When tracking points are bound, the object bound to the point carries the unit's name, not
    // the point itself.
    CDiagramEntity* previous =
        mode == kConvertTrackingPoints && s.bindClassId != -1 ? m_lastBound : job.target;
    AssignNumberedName(previous, parent, job);
    // Needed when there was no previous object: naming then returns early and would leave the
    // borrowed character to be counted twice.
    if (filled)
        job.consumedText.clear();
    // Cleared before the early returns below, so that later glyphs do not add points to an object
    // whose unit is over.
    job.target = nullptr;
    IObjectsContainer* objects = PortOf(parent);
    if (!objects)
        return;
    CBaseObject* target = classId >= 0 ? CreateObjectByClassID(classId) : nullptr;
    job.target = target;
    const RECT own = engine.GetRect();
    // Adds the unit's object; one the container refuses is gone and leaves no target.
    auto add = [&](CBaseObject* object) {
        if (AddAndActivate(*objects, object))
            ++m_madeUnits;
        else if (job.target == object)
            job.target = nullptr;
    };

    if (mode != kConvertTrackingPoints) {
        parent->UnselectAll();
        // Has to come before the object is added, since a made object goes under the active one. A
        // null anchor stands for the top level of the scene.
        objects->MakeObjectActive(AnchorOf(job));
        if (!target)
            return;
        if (mode == kConvertTextObjects) {
            // The piece's own characters are loaded after this call: by ConvertToPiece for single
            // characters, and by EndUnit for words and sentences, once their end is known.
            if (auto* piece = dynamic_cast<CEditContainer*>(target)) {
                piece->CopyFrom(&engine, 2, 0);
                piece->m_autoSize = engine.m_autoSize;
            }
            target->SetParentContainer(engine.GetParent());
            target->SetStartAndDuration(start, length);
            target->SetRectFromRect(engine.GetRectF(), false);
            add(target);
            return;
        }
        if (mode == kConvertFreeShapes || mode == kConvertPolylines) {
            if (auto* shape = dynamic_cast<IConvertedShape*>(target);
                shape && InSourceText(engine, index)) {
                const typeCharProperties& r = engine.CharAt(index);
                ConvertedShapeStyle style;
                // Colours are packed with red in the lowest byte: r 0x11, g 0x22, b 0x33 gives
                // 0x332211. Alpha is not part of the value: that of the text colour becomes the
                // opacity, and that of the outline colour only decides whether there is an
                // outline.
                style.color = std::uint32_t(r.textColor.r) | std::uint32_t(r.textColor.g) << 8 |
                              std::uint32_t(r.textColor.b) << 16;
                style.outline = r.outlineColor.a != 0;
                style.outlineColor = std::uint32_t(r.outlineColor.r) |
                                     std::uint32_t(r.outlineColor.g) << 8 |
                                     std::uint32_t(r.outlineColor.b) << 16;
                style.opacity = r.textColor.a;
                style.penWidth = std::max(0, int(r.outlineWidth));
                shape->ApplyConvertedStyle(style, mode == kConvertFreeShapes);
            }
            // The outlines' curves are drawn with 20 samples a segment.
            PropertyValue samples = std::int32_t(20);
            target->SetProperty("AproximationPtCount", samples);
            target->SetZoom(1.0);
        }
        target->SetParentContainer(engine.GetParent());
        target->SetStartAndDuration(start, length);
        target->SetRectFromCRect(own);
        if (mode == kConvertPolylines) {
            // The line is always approximated through its points, then the fades go to its
            // key-framed opacity, the keys' 0..1000 brought into the parameter's range.
            auto* line = dynamic_cast<IConvertedShape*>(target);
            if (line)
                line->ApproximateAlways();
            const std::vector<FadeKey> keys = ComputeFadeKeys(s, length);
            auto* opacity =
                dynamic_cast<CParameterComplexLong*>(line ? line->ConvertedOpacity() : nullptr);
            int low = 0, high = 0;
            // Without fades, or without a usable range, the opacity keeps the points it has.
            if (opacity && !keys.empty() && opacity->GetIntRange(&low, &high) && high > low) {
                opacity->DeleteAllPoints();
                // Values are clamped, not scaled: in a range of 0 to 255 a key of 1000 becomes 255
                // and a key of 0 stays 0.
                for (const FadeKey& k : keys)
                    opacity->AppendKeyPoint(k.position, std::clamp(k.value, low, high), 1, 3, 0, 0);
                opacity->SetChangingMode(1, true);
            }
        }
        add(target);
        return;
    }
    if (!target)
        return;
    // Gives an object no size and puts it at the contour's start point. The start is passed in
    // because a bound pair uses two different ones.
    auto place = [&](CBaseObject& o, std::int32_t oStart) {
        o.SetZoom(1.0);
        o.SetParentContainer(engine.GetParent());
        o.SetStartAndDuration(oStart, length);
        o.CDiagramEntity::SetRect(x, y, x, y);
    };
    if (s.bindClassId == -1) {
        parent->UnselectAll();
        objects->MakeObjectActive(AnchorOf(job));
        place(*target, start);
        add(target);
        return;
    }
    // The bound object goes under the first anchor and the tracking point under it.
    CBaseObject* bound = CreateObjectByClassID(s.bindClassId);
    parent->UnselectAll();
    objects->MakeObjectActive(job.firstAnchor);
    if (bound) {
        place(*bound, start);
        // A successful add also makes the bound object active, which is what puts the tracking
        // point under it in the add below. m_lastBound changes only on success, so it is not set
        // to an object that is gone.
        if (AddAndActivate(*objects, bound))
            m_lastBound = bound;
        else
            bound = nullptr;
    }
    place(*target, 0);
    add(target);
    // job.target has to be tested before the id is read: `add` clears it when the container
    // refuses the point, and `target` is then no longer valid.
    if (bound && job.target) {
        PropertyValue value = std::int32_t(target->GetObjectId());
        bound->SetProperty("SetToBoundPoint", value);
    }
}

void CGlyphOutlineConverter::FinishConversion(CEditContainer& engine, TextConversionJob& job) {
    const TextConversionSettings& s = SettingsOf(job);
    // Units are named when the following one begins, so the last one is still unnamed here. If
    // EndUnit has already closed it, the target is null and nothing happens, except for bound
    // tracking points, which use m_lastBound.
    CDiagramEntity* last =
        job.mode == kConvertTrackingPoints && s.bindClassId != -1 ? m_lastBound : job.target;
    AssignNumberedName(last, engine.GetParent(), job);
}

void CGlyphOutlineConverter::EndUnit(CEditContainer& engine, int unitFirst, int end,
                                     TextConversionJob& job) {
    // A word or sentence is over: its object gets its text (text pieces) and its name, and the
    // next glyph starts a new one. Tracking points make one object per contour anyway.
    if (job.mode == kConvertTrackingPoints)
        return;
    if (job.mode == kConvertTextObjects) {
        auto* piece = dynamic_cast<CEditContainer*>(job.target);
        // unitFirstChar already stands at the end of the previous unit or at the glyph that
        // started this piece. Taking the later of the two positions keeps characters from being
        // loaded into two pieces.
        job.unitFirstChar = std::max(job.unitFirstChar, unitFirst);
        if (piece && piece != &engine && end > job.unitFirstChar) {
            piece->LoadFromString(
                engine.SaveToString(job.unitFirstChar, end - job.unitFirstChar, false), false,
                true);
            engine.PlaceConversionPiece(end - 1, true, job, false);
        }
        // The collected bounds belong to the finished unit; the next one has to gather its own.
        job.hasUnitRect = 0;
        job.unitFirstChar = end;
    }
    AssignNumberedName(job.target, engine.GetParent(), job);
    // A null target is the signal for the next glyph to advance the unit index and make a new
    // object.
    job.target = nullptr;
    m_polylineToggle = false;
}

// --- outlines ---

void CGlyphOutlineConverter::ConvertGlyphOutline(CEditContainer& engine,
                                                 IGlyphVertexSource& outline,
                                                 const TextCharTransform& /*transform*/, int index,
                                                 const std::vector<double>& decoration,
                                                 bool /*thickened*/, TextConversionJob& job) {
    CDiagramEntityContainer* parent = engine.GetParent();
    if (!parent)
        return;
    NotifyRestorer restore(*parent);
    const int granularity = job.Granularity();
    const std::int32_t unitBefore = job.unitIndex;
    (void)unitBefore;

    // The outline, in canvas coordinates (the glyph's transform is already applied).
    std::vector<Vertex> vertices;
    // Text pieces need no outline. They skip this block, so a space, which draws nothing, still
    // reaches ConvertToPiece.
    if (job.mode != kConvertTextObjects) {
        const double left = engine.GetLeft(), top = engine.GetTop();
        outline.rewind(0);
        double x = 0, y = 0;
        for (unsigned cmd; (cmd = outline.vertex(&x, &y)) != kCmdStop;) {
            // An end-of-polygon command carries no point, so its coordinates are not read; it is
            // kept because ConvertToTrackingPoints closes contours on it.
            if (IsEndPoly(cmd))
                vertices.push_back({cmd, 0, 0});
            else if (std::isfinite(x) && std::isfinite(y))
                vertices.push_back({cmd, x + left, y + top});
        }
        // A glyph without a contour, such as a space, makes no object and leaves the unit index
        // alone. Its character is still remembered, so that the name of a sentence keeps its
        // spaces.
        const bool drawable = std::any_of(vertices.begin(), vertices.end(),
                                          [](const Vertex& v) { return v.cmd == kCmdMoveTo; });
        if (!drawable) {
            if (InSourceText(engine, index))
                job.consumedText.push_back(engine.GetSourceText()[size_t(index)]);
            return;
        }
    }

    // The index moves on with each character, or with the first glyph of a word or sentence. It
    // stops at the last unit: with three units, starts go 0, 1, 2 and then stay at 2.
    if (!job.target || granularity == 1) {
        if (job.holdUnitIndex)
            job.holdUnitIndex = 0;
        else if (job.unitIndex != job.unitCount - 1)
            ++job.unitIndex;
        if (granularity == 1)
            m_polylineToggle = false;
    }
    const auto* self = dynamic_cast<const CBaseObject*>(&engine);
    const ConversionUnitTimes times = ComputeUnitTimes(job, self ? self->GetStartTime() : 0,
                                                       self ? self->GetDuration() : 0, index);
    if (job.mode == kConvertTrackingPoints)
        ConvertToTrackingPoints(engine, vertices, index, times, parent, job);
    else if (job.mode == kConvertFreeShapes || job.mode == kConvertPolylines)
        ConvertToPoints(engine, vertices, decoration, index, times, parent, job);
    else if (job.mode == kConvertTextObjects)
        ConvertToPiece(engine, index, times, parent, job);
    // Has to follow the conversion: while converting, consumedText names the previous object, and
    // this character belongs to the new one.
    if (InSourceText(engine, index))
        job.consumedText.push_back(engine.GetSourceText()[size_t(index)]);
}

void CGlyphOutlineConverter::ConvertToPiece(CEditContainer& engine, int index,
                                            const ConversionUnitTimes& times,
                                            CDiagramEntityContainer* parent,
                                            TextConversionJob& job) {
    const int granularity = job.Granularity();
    if (!job.target || granularity == 1) {
        // Remembers where a word or sentence begins, for EndUnit to cut its text from.
        if (!job.target)
            job.unitFirstChar = index;
        FinishConversionUnit(engine, job.mode, index, 0, 0, times.start, times.length, parent, job);
    }
    auto* piece = dynamic_cast<CEditContainer*>(job.target);
    if (!piece || piece == &engine)
        return;
    if (granularity == 1) {
        piece->LoadFromString(engine.SaveToString(index, 1, false), false, true);
        engine.PlaceConversionPiece(index, false, job, false);
        return;
    }
    // A space is left out while no bounds have been collected, so that leading spaces do not widen
    // the piece; spaces further on count.
    if (engine.GetSourceText()[size_t(index)] != u' ' || job.hasUnitRect)
        CEditContainer::AddToPieceBounds(job, engine.GetCharCellRect(index));
}

void CGlyphOutlineConverter::ConvertToPoints(CEditContainer& engine,
                                             const std::vector<Vertex>& vertices,
                                             const std::vector<double>& decoration, int index,
                                             const ConversionUnitTimes& times,
                                             CDiagramEntityContainer* parent,
                                             TextConversionJob& job) {
    const int granularity = job.Granularity();
    const bool polylines = job.mode == kConvertPolylines;
    const int selection = SettingsOf(job).contourSelection;
    IObjectsContainer* objects = PortOf(parent);
    if (!objects)
        return;
    auto* target = AsObject(job.target);
    // The number of children before this glyph adds its own. MarkHoles starts there, which keeps
    // the earlier glyphs of a word out of the test.
    const std::size_t firstChild =
        target && granularity != 1 ? target->GetChildren().GetObjects().size() : 0;

    std::size_t i = 0;
    // Steps over the contour at i and stops at the next move, or at the end of the vertices.
    auto skipContour = [&] {
        ++i;
        while (i < vertices.size() && vertices[i].cmd != kCmdMoveTo)
            ++i;
    };
    // A free shape takes all contours of its unit, so one object is made per unit. Reading
    // vertices[0] relies on ConvertGlyphOutline having returned already for glyphs without a move.
    if (!polylines) {
        if (!job.target || granularity == 1)
            FinishConversionUnit(engine, job.mode, index, vertices[0].x, vertices[0].y, times.start,
                                 times.length, parent, job);
    } else if (!job.target || granularity == 1) {
        while (i < vertices.size() && vertices[i].cmd != kCmdMoveTo)
            ++i;
        if (selection == 2) {
            skipContour();
            m_polylineToggle = true;
        }
        // Nothing is left when selection 2 has skipped the glyph's only contour; no object is made
        // then.
        if (i >= vertices.size())
            return;
        FinishConversionUnit(engine, job.mode, index, vertices[i].x, vertices[i].y, times.start,
                             times.length, parent, job);
    }
    target = AsObject(job.target);
    if (!target)
        return;
    const std::size_t holeFrom = granularity != 1 ? firstChild : std::size_t(0);

    CServicePoint* last = nullptr;
    bool abandoned = false;
    while (i < vertices.size() && !abandoned) {
        const Vertex& v = vertices[i];
        if (v.cmd == kCmdMoveTo) {
            // A polyline holds a single contour, so a move that finds points already in the target
            // starts a new object. With selection 1 the toggle alternates within a character:
            // contour 1 is kept and sets it, contour 2 clears it and is skipped, contour 3 is
            // kept.
            if (polylines && !target->GetChildren().GetObjects().empty()) {
                if ((selection == 1 || selection == 2) && m_polylineToggle) {
                    m_polylineToggle = false;
                    skipContour();
                    continue;
                }
                FinishConversionUnit(engine, job.mode, index, v.x, v.y, times.start, times.length,
                                     parent, job);
                target = AsObject(job.target);
                if (!target)
                    return;
            }
            if (polylines)
                m_polylineToggle = !m_polylineToggle;
            last = AddControlPoint(*objects, *target, v.x, v.y, times.length, false);
            // A refused point ends the reading of the outline; the points added so far stay in the
            // target.
            if (!last) {
                abandoned = true;
                break;
            }
            MarkContourStart(*last, 1);
            ++i;
        } else if (v.cmd == kCmdLineTo || v.cmd == kCmdCurve3) {
            last = AddControlPoint(*objects, *target, v.x, v.y, times.length, false);
            abandoned = !last;
            ++i;
        } else if (v.cmd == kCmdCurve4) {
            // Two control vertices and the end vertex.
            if (i + 2 >= vertices.size()) {
                ++i;
                continue;
            }
            const Vertex& c1 = vertices[i];
            const Vertex& c2 = vertices[i + 1];
            const Vertex& e = vertices[i + 2];
            CServicePoint* end = AddControlPoint(*objects, *target, e.x, e.y, times.length, true);
            if (!end) {
                abandoned = true;
                break;
            }
            // The point before the curve gets its outgoing handle only now, because the curve was
            // not known when that point was added.
            SetCubicHandles(last, *end, c1.x, c1.y, c2.x, c2.y);
            last = end;
            i += 3;
        } else {
            ++i; // end of a polygon: reading goes on
        }
    }
    if (job.mode == kConvertFreeShapes) {
        const double left = engine.GetLeft(), top = engine.GetTop();
        // The decoration is a flat list of triples: command, x, y. An incomplete triple at the end
        // is ignored. The coordinates are relative to the text object, hence the added left and
        // top, as for the outline's vertices.
        for (std::size_t k = 0; k + 2 < decoration.size(); k += 3) {
            const unsigned cmd = unsigned(decoration[k]);
            if (cmd != kCmdMoveTo && cmd != kCmdLineTo)
                continue;
            CServicePoint* p = AddControlPoint(*objects, *target, decoration[k + 1] + left,
                                               decoration[k + 2] + top, times.length, false);
            if (p && cmd == kCmdMoveTo)
                MarkContourStart(*p, 1);
        }
        // Runs last because the test needs the complete contours; underline and strike-out
        // contours take part in it as well.
        MarkHoles(*target, holeFrom);
    }
}

void CGlyphOutlineConverter::ConvertToTrackingPoints(CEditContainer& engine,
                                                     const std::vector<Vertex>& vertices, int index,
                                                     const ConversionUnitTimes& times,
                                                     CDiagramEntityContainer* parent,
                                                     TextConversionJob& job) {
    const TextConversionSettings& s = SettingsOf(job);
    IObjectsContainer* objects = PortOf(parent);
    if (!objects)
        return;
    // One entry per path vertex, with the path length reached there, counted over the whole glyph.
    // Kind 0 is a contour start, 1 the end of a line, 4 the end of a curve, 5 and 6 its control
    // points. Only 1 and 4 later become key points.
    struct Entry {
        int kind;
        double x, y, length;
    };
    struct Contour {
        std::size_t first, end;
        bool taken;
    };
    std::vector<Entry> entries;
    std::vector<Contour> contours;
    bool toggle = false;
    double total = 0;
    double sx = 0, sy = 0;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const Vertex& v = vertices[i];
        if (v.cmd == kCmdMoveTo) {
            if (!contours.empty())
                contours.back().end = entries.size();
            const bool wasSet = toggle;
            toggle = !toggle;
            // The toggle is false at the first contour, so selection 1 drops the second, fourth
            // and so on, and selection 2 the first, third and so on. Dropped contours still add to
            // the total, so the others keep their place in time.
            const bool skip =
                (s.contourSelection == 1 && wasSet) || (s.contourSelection == 2 && !wasSet);
            contours.push_back({entries.size(), entries.size(), !skip});
            // The jump from one contour to the next adds no length.
            entries.push_back({0, v.x, v.y, total});
            sx = v.x;
            sy = v.y;
        } else if (contours.empty()) {
            continue;
        } else if (v.cmd == kCmdLineTo) {
            // This reference points into the vector and is invalid after the push_back below, so
            // it may be read only before that.
            const Entry& prev = entries.back();
            total += std::hypot(v.x - prev.x, v.y - prev.y);
            entries.push_back({1, v.x, v.y, total});
        } else if (v.cmd == kCmdCurve4 && i + 2 < vertices.size()) {
            const Entry& prev = entries.back();
            const Vertex &c1 = vertices[i], &c2 = vertices[i + 1], &e = vertices[i + 2];
            // AGG splits the curve into short lines whose lengths are added up, as a cubic has no
            // simple formula for its length.
            agg::curve4 curve(prev.x, prev.y, c1.x, c1.y, c2.x, c2.y, e.x, e.y);
            curve.approximation_scale(1.0);
            double px = prev.x, py = prev.y, cx = 0, cy = 0, len = 0;
            curve.rewind(0);
            for (unsigned c; !agg::is_stop(c = curve.vertex(&cx, &cy));) {
                len += std::hypot(cx - px, cy - py);
                px = cx;
                py = cy;
            }
            total += len;
            entries.push_back({5, c1.x, c1.y, total});
            entries.push_back({6, c2.x, c2.y, total});
            entries.push_back({4, e.x, e.y, total});
            // Steps over the two vertices already read; the loop itself adds the third step.
            i += 2;
        } else if (IsEndPoly(v.cmd)) {
            const Entry& prev = entries.back();
            // Adds the closing side back to the contour's start. A gap of at most half a unit,
            // taken as |dx| + |dy|, counts as already closed and gets no key point.
            if (std::abs(prev.x - sx) + std::abs(prev.y - sy) > 0.5) {
                total += std::hypot(sx - prev.x, sy - prev.y);
                entries.push_back({1, sx, sy, total});
            }
        }
        // Conic control and end vertices add no entry.
    }
    if (contours.empty())
        return;
    contours.back().end = entries.size();
    // A glyph whose contours have no length would otherwise lead to a division by zero.
    if (!(total > 0))
        total = 1;

    const TextConversionSettings& settings = s;
    const bool endOrder = settings.endOrderKind != 0;
    const bool backwards = (settings.endOrderKind != 0 && !settings.endForward) ||
                           (settings.startOrderKind != 0 && !settings.startForward);
    const std::int32_t unitLength = times.length;
    const std::int32_t position = settings.startOrderKind == 2 && job.unitIndex >= 0 &&
                                          size_t(job.unitIndex) < job.startOrder.size()
                                      ? job.startOrder[size_t(job.unitIndex)]
                                      : job.unitIndex;
    const auto* self = dynamic_cast<const CBaseObject*>(&engine);
    const double textEnd =
        (settings.bindClassId > 0 || settings.relativeFlag ? 0
                                                           : (self ? self->GetStartTime() : 0)) +
        (self ? self->GetDuration() : 0);

    for (const Contour& c : contours) {
        // For a total of 100 with contours of 60 and 40, the first has 0 before it and 40 after
        // it, the second 60 before and 0 after. entries[c.end] is the start of the next contour
        // and so holds the length reached at this one's end.
        const double before = entries[c.first].length;
        const double after = c.end < entries.size() ? total - entries[c.end].length : 0;
        const double contourEnd = c.end < entries.size() ? entries[c.end].length : total;
        const double l = contourEnd - before;
        if (!c.taken)
            continue;
        // Going backwards, a contour waits for those after it: in that example the second starts
        // at once and the first at 0.4 of the time.
        const double f = (backwards ? after : before) / total;
        std::int32_t length = 0;
        double raw = 0;
        if (!endOrder) {
            // Time is shared out by path length. With a unit length of 50 and no shift, the
            // contours of 60 and 40 last 30 and 20, and the second starts 30 after the base.
            length = RoundEven(l / total * unitLength) + 2 * job.startShift;
            raw = RoundEven(f * unitLength + times.contourBase);
        } else {
            const double spread = double(job.endSpread) / std::max(job.unitCount, 1);
            length = RoundEven(l / total * spread + 2 * job.extraLength);
            raw = RoundEven(f * spread + times.contourBase);
        }
        // Applies to the first contour taken of a new unit: it continues where the last slot of
        // the unit one place earlier ended, so that rounding leaves no gap between units.
        if (!job.usedIntervals.empty() && job.usedIntervals.back().position != position) {
            for (std::size_t k = 0; k < job.usedIntervals.size(); ++k)
                if (job.usedIntervals[k].position == position - 1) {
                    std::size_t last = k;
                    while (last + 1 < job.usedIntervals.size() &&
                           job.usedIntervals[last + 1].position == position - 1)
                        ++last;
                    raw = job.usedIntervals[last].end;
                    break;
                }
        }
        // Keeps the new slot clear of earlier ones. A slot starting inside it cuts its end: 15 to
        // 25 against a slot from 20 lasts 5. A slot ending inside it pushes its start: 8 to 14
        // against a slot of 0 to 10 becomes 10 to 14.
        for (const UsedInterval& slot : job.usedIntervals) {
            if (slot.start > raw && slot.start < raw + length) {
                length = std::max<std::int32_t>(1, RoundEven(slot.start - raw));
            } else if (slot.end > raw && slot.end <= raw + length) {
                const double oldEnd = raw + length;
                raw = slot.end;
                length = std::max<std::int32_t>(1, RoundEven(oldEnd - raw));
            }
        }
        std::int32_t start = 0;
        if (!endOrder) {
            start = RoundEven(std::clamp(raw - job.startShift, 0.0, std::max(0.0, textEnd)));
        } else {
            start = RoundEven(std::clamp(raw - job.extraLength, 0.0, std::max(0.0, textEnd)));
            if (start + length > textEnd)
                length = std::max<std::int32_t>(1, RoundEven(textEnd - start));
        }
        length = std::max(1, length);
        // Stored after all the clamping, so later contours are compared with the times really
        // used.
        job.usedIntervals.push_back({start, start + length, position});
        FinishConversionUnit(engine, kConvertTrackingPoints, index, entries[c.first].x,
                             entries[c.first].y, start, length, parent, job);
        auto* point = AsObject(job.target);
        if (!point)
            continue;
        // Key points along the contour.
        CBaseObject* previousKey = nullptr;
        std::int32_t previousStart = 0;
        bool first = true;
        // Begins after the contour's start entry, whose position the tracking point itself already
        // has.
        for (std::size_t k = c.first + 1; k < c.end; ++k) {
            const Entry& e = entries[k];
            if (e.kind != 1 && e.kind != 4)
                continue;
            CBaseObject* key = CreateObjectByClassID(kClassMovePointEffect);
            if (!key)
                break;
            // Relative to the tracking point's own start: a vertex 10 along a contour of 40 that
            // lasts 20 gets its key at 5.
            const std::int32_t keyStart =
                l > 0 ? RoundEven((e.length - before) / l * double(length)) : 0;
            key->CDiagramEntity::SetRect(e.x, e.y, e.x, e.y);
            key->SetCreationLinks(0, 0);
            key->SetStartAndDurationQuiet(keyStart, 1);
            // A key is made with length 1, and its real length is known only when the next one is
            // placed. Each key is therefore stretched afterwards to reach its successor, and the
            // last keeps 1.
            if (previousKey)
                previousKey->SetDurationSimple(std::max(1, keyStart - previousStart), false);
            (void)first;
            first = false;
            if (!AddUnder(*objects, *point, key))
                break;
            previousKey = key;
            previousStart = keyStart;
        }
    }
}

} // namespace richtext
