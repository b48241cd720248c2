/*
 * Turns three stroke points, two segments meeting at a joint, into triangles with edges that fade
 * to transparent. BuildAnchor works out the offsets at each point and the spots where inner edges
 * overrun, and stores them in the anchor's three records. BuildAnchorCaps and TriangulateAnchor
 * then read those records and append to one shared batch, so the records must be complete first.
 * Very thin anchors and paths that turn straight back go to StrokeSegment instead. Where an
 * overrun reaches past a cap, the knife functions trim that cap's triangles before they join the
 * batch.
 */
#include <algorithm>
#include <cmath>

#include "pixel/stroke/StrokeGeometry.h"

namespace qc::pixel::stroke {
namespace {

StrokeColor Transparent(StrokeColor c) {
    c.a = 0;
    return c;
}

// Each weight is clamped on its own and nothing is normalised. Callers pass s and 1 - s, so the
// clamped pair still adds up to 1: s = 1.2 gives 1 and 0.
StrokeColor Blend(const StrokeColor& a, double fa, const StrokeColor& b, double fb) {
    const float x = float(std::clamp(fa, 0.0, 1.0));
    const float y = float(std::clamp(fb, 0.0, 1.0));
    return {x * a.r + y * b.r, x * a.g + y * b.g, x * a.b + y * b.b, x * a.a + y * b.a};
}

// Length factor for the cap vectors. It is 1, not 0, without feathering, because BuildAnchorCaps
// takes a zero cap vector to mean that the end has no cap.
double CapScale(const StrokeOptions& o) {
    return (o.feather && !o.noFeatherAtCap) ? o.feathering : 1.0;
}

// For these caps the core stops one cap vector short of the end point. BuildAnchor,
// BuildAnchorCaps and TriangulateAnchor all pull the end back through this test; if one differed,
// the cap and the body would no longer meet.
bool MovesCore(uint8_t kind) {
    return kind == kCapButt || kind == kCapSquare;
}

void Triangle(StrokeBatch& batch, StrokeVec a, const StrokeColor& ca, StrokeVec b,
              const StrokeColor& cb, StrokeVec c, const StrokeColor& cc) {
    PushStrokeVertex(batch, a, ca);
    PushStrokeVertex(batch, b, cb);
    PushStrokeVertex(batch, c, cc);
}

// Faded quad (a, b, c, d): triangles (a, b, c^t) and (b, c^t, d^t).
void FadedQuad(StrokeBatch& batch, StrokeVec a, const StrokeColor& ca, StrokeVec b,
               const StrokeColor& cb, StrokeVec c, const StrokeColor& cc, StrokeVec d,
               const StrokeColor& cd) {
    PushStrokeQuadFaded(batch, a, b, c, d, ca, cb, cc, cd, false, false, true, true);
}

} // namespace

void BuildAnchor(StrokeAnchor& anchor, const StrokeOptions& optionsIn, bool capFirst,
                 bool capLast) {
    StrokeOptions o = optionsIn;
    for (StrokeJoinRecord& r : anchor.records) {
        r = {};
    }
    anchor.startCap = {};
    anchor.endCap = {};
    anchor.batch.mode = kStrokeTriangles;
    // The batch stores this pointer, so the caller's options must outlive its use.
    anchor.batch.options = &optionsIn;
    const double w0 = anchor.weights[0];
    const double w1 = anchor.weights[1];
    const double w2 = anchor.weights[2];
    const bool varying = !(w0 == w1 && w1 == w2);
    const uint8_t roundOrButt = o.joint == kJointRound ? kCapRound : kCapButt;

    // Thin anchor: two plain segments.
    if (w1 + (o.feather ? o.feathering : 0.0) < 1.6) {
        StrokeSegment(anchor, optionsIn, capFirst, false, roundOrButt);
        // The second segment is drawn by moving points, colours and weights down one slot, in
        // ascending order so that no value is lost before it is copied. The anchor's input is
        // changed by this: slots 0, 1, 2 end up holding the old 1, 2, 2.
        anchor.points[0] = anchor.points[1];
        anchor.points[1] = anchor.points[2];
        anchor.colors[0] = anchor.colors[1];
        anchor.colors[1] = anchor.colors[2];
        anchor.weights[0] = anchor.weights[1];
        anchor.weights[1] = anchor.weights[2];
        StrokeSegment(anchor, optionsIn, false, capLast, optionsIn.cap);
        return;
    }

    StrokeVec p[3] = {anchor.points[0], anchor.points[1], anchor.points[2]};
    StrokeJoinRecord* rec = anchor.records;

    // Incoming segment.
    StrokeVec q0 = p[0], q1 = p[1];
    const SegmentFrameResult in0 = SegmentFrame(q0, q1, w0, o, false);
    StrokeVec T = in0.core, R = in0.fade;
    StrokeVec Ti = T, Ri = R;
    // Ti and Ri belong to the same segment at the joint's width w1, so its edge can taper from w0
    // to w1. With equal weights the copies made above already fit.
    if (varying) {
        q0 = p[0];
        q1 = p[1];
        const SegmentFrameResult in1 = SegmentFrame(q0, q1, w1, o, false);
        Ti = in1.core;
        Ri = in1.fade;
    }
    PointOutward(R, p[1], p[2], false);
    FollowSigns(T, R);
    rec[0].capStep = in0.direction;
    if (capFirst) {
        if (o.cap == kCapSquare) {
            p[0] = p[0] - in0.direction * (in0.t + in0.r);
        }
        anchor.startCap = -in0.direction * CapScale(o);
    }
    rec[0].jointKind = o.cap;
    rec[0].coreOffset = T;
    rec[0].fadeOffset = R;
    rec[0].coreHalfWidth = in0.t;
    rec[0].fadeWidth = in0.r;
    rec[1].inCoreOffset = Ti;
    rec[1].inFadeOffset = Ri;
    if (capLast) {
        StrokeVec a = p[1], b = p[2];
        const SegmentFrameResult out2 = SegmentFrame(a, b, w2, o, false);
        if (o.cap == kCapSquare) {
            p[2] = p[2] + out2.direction * (out2.t + out2.r);
        }
        rec[2].capStep = out2.direction;
        anchor.endCap = out2.direction * CapScale(o);
    }

    // The joint.
    const StrokeVec Pc = p[1];
    StrokeVec Pn = p[2];
    StrokeVec Pl = p[0];
    if (MovesCore(o.cap)) {
        Pn = Pn - anchor.endCap;
        Pl = Pl - anchor.startCap;
    }
    auto frame = [&](StrokeVec a, StrokeVec b, double w) {
        return SegmentFrame(a, b, w, o, false);
    };
    const SegmentFrameResult fa = frame(Pl, Pc, w0);
    const SegmentFrameResult fb = varying ? frame(Pl, Pc, w1) : fa;
    const SegmentFrameResult fc = frame(Pc, Pn, w1);
    const SegmentFrameResult fd = varying ? frame(Pc, Pn, w2) : fc;
    StrokeVec Ta = fa.core, Ra = fa.fade, Tb = fb.core, Rb = fb.fade;
    StrokeVec Tc = fc.core, Rc = fc.fade, Td = fd.core, Rd = fd.fade;
    rec[1].capStep = fc.direction;
    rec[1].coreOffset = Tc;
    rec[1].fadeOffset = Rc;
    rec[1].coreHalfWidth = fc.t;
    rec[1].fadeWidth = fc.r;
    rec[2].inCoreOffset = Td;
    rec[2].inFadeOffset = Rd;

    StrokeVec u1 = Pc - Pl;
    StrokeVec u2 = Pn - Pc;
    Normalize(u1);
    Normalize(u2);
    // Cosine of the angle between the two segments at the joint: -1 for going straight on, 0 for a
    // right angle, 1 for turning straight back.
    const double cosT = -Dot(u1, u2);
    const bool zeroAngle = std::fabs(cosT - 1) < 1e-11;
    if ((cosT < 0 && o.joint == kJointBevel) || (o.joint != kJointBevel && o.cap == kCapRound) ||
        o.joint == kJointRound) {
        for (StrokeJoinRecord* r : {&rec[0], &rec[1], &rec[2]}) {
            r->capStep = r->capStep * 0.01;
        }
    }

    PointOutward(Ta, Pc, Pn);
    FollowSigns(Ra, Ta);
    PointOutward(Tb, Pc, Pn);
    FollowSigns(Rb, Tb);
    FollowSigns(rec[1].inCoreOffset, Tb);
    FollowSigns(rec[1].inFadeOffset, Tb);
    PointOutward(Tc, Pc, Pl);
    FollowSigns(Rc, Tc);
    FollowSigns(rec[1].coreOffset, Tc);
    FollowSigns(rec[1].fadeOffset, Tc);
    PointOutward(Td, Pc, Pl);
    FollowSigns(Rd, Td);

    const LineIntersection outer = IntersectLines(Pl + Ta, Pc + Tb, Pn + Td, Pc + Tc);
    if (outer.result != 0) {
        rec[1].miterOffset = outer.point - Pc;
        // Scales the fade with the miter: with t = 4 and r = 1, a miter offset of (4, 4) gets a
        // fade of (1, 1), one unit beyond each outer edge.
        rec[1].miterFadeOffset = rec[1].miterOffset * (fc.r / fc.t);
    } else {
        rec[1].miterOffset = rec[1].coreOffset;
        rec[1].miterFadeOffset = rec[1].fadeOffset;
    }

    // From here on these offsets point to the inner side of the bend.
    Ta = -Ta, Ra = -Ra, Tb = -Tb, Rb = -Rb, Tc = -Tc, Rc = -Rc, Td = -Td, Rd = -Rd;
    // f1 and k1 test whether the incoming segment's inner edge runs across the far end of the
    // outgoing one, with and without the fade; f2 and k2 test the reverse. A hit means one segment
    // is too short for the usual inner corner.
    const LineIntersection f1 =
        IntersectLines(Pn - Td - Rd, Pn + Td + Rd, Pl + Ta + Ra, Pc + Tb + Rb);
    const LineIntersection f2 =
        IntersectLines(Pl - Ta - Ra, Pl + Ta + Ra, Pn + Td + Rd, Pc + Tc + Rc);
    const LineIntersection k1 = IntersectLines(Pn - Td, Pn + Td, Pl + Ta, Pc + Tb);
    const LineIntersection k2 = IntersectLines(Pl - Ta, Pl + Ta, Pn + Td, Pc + Tc);
    const bool fadeCross = Crosses(Pl + Ta + Ra, Pc + Tb + Rb, Pn + Td + Rd, Pc + Tc + Rc);

    if (zeroAngle) {
        // The path turns straight back: one segment.
        o.noFeatherAtCap = true;
        // A hit in k1 shows that the outgoing end lies within the incoming segment, so the first
        // segment covers both. Otherwise the second is drawn, with the joint's cap at its start
        // and the caller's cap at its end.
        if (k1.result == 1) {
            StrokeSegment(anchor, o, true, capLast, roundOrButt);
        } else {
            anchor.points[0] = anchor.points[1];
            anchor.points[1] = anchor.points[2];
            anchor.colors[0] = anchor.colors[1];
            anchor.colors[1] = anchor.colors[2];
            anchor.weights[0] = anchor.weights[1];
            anchor.weights[1] = anchor.weights[2];
            const uint8_t before = o.cap;
            o.cap = roundOrButt;
            StrokeSegment(anchor, o, true, capLast, before);
        }
        // The batch keeps a pointer to the caller's options, not this call's copy.
        anchor.batch.options = &optionsIn;
        return;
    }

    if ((f1.result == 1 || f2.result == 1) && !fadeCross) {
        const bool prev = f1.result == 1;
        rec[1].fadeDegenerate = true;
        rec[1].keepPrevious = prev;
        rec[1].coreCutPoint = prev ? k1.point : k2.point;
        rec[1].fadeCutPoint = prev ? f1.point : f2.point;
        // ub runs along the kept segment's inner core edge, 0 at its free end and 1 at the joint.
        // TriangulateAnchor mixes the colour at the cut from it.
        float cut = float(prev ? k1.ub : k2.ub);
        // 0.0001f is the very limit that TriangulateAnchor tests against, so a cut before the free
        // end falls back to the plain four-triangle core unless the core is cut too.
        if (cut < 0) {
            cut = 0.0001f;
        }
        rec[1].cutParameter = cut;
        rec[1].fadeFullyDegenerate = false;
        // These are the ends including their caps: butt and square points already lie there, round
        // and rectangle ones need the cap vector added. An edge that runs across even this end
        // also cuts the cap, which is what fadeFullyDegenerate tells BuildAnchorCaps.
        StrokeVec pn = p[2], pl = p[0];
        if (o.cap == kCapRound || o.cap == kCapRectangle) {
            pn = pn + anchor.endCap;
            pl = pl + anchor.startCap;
        }
        const LineIntersection full =
            prev ? IntersectLines(pn - Td - Rd, pn + Td, pl + Ta + Ra, Pc + Tb + Rb)
                 : IntersectLines(pl - Ta - Ra, pl + Ta, pn + Td + Rd, Pc + Tc + Rc);
        if (full.result == 1) {
            rec[1].fadeFullyDegenerate = true;
            rec[1].fadeCutPoint = full.point;
        }
    }
    if (k1.result == 1 || k2.result == 1) {
        // Runs after the fade test so that the core's choice of side and its cut replace the ones
        // set there.
        const bool prev = k1.result == 1;
        rec[1].keepPrevious = prev;
        rec[1].coreDegenerate = true;
        rec[1].coreCutPoint = prev ? k1.point : k2.point;
        rec[1].cutParameter = float(prev ? k1.ub : k2.ub);
    }
    rec[1].jointKind = o.joint;
    // The limit is a joint angle of about 11.7 degrees, where the miter tip would lie nearly ten
    // half-widths from the joint.
    if (o.joint == kJointMiter && cosT >= 0.979386) {
        rec[1].jointKind = kJointBevel;
    }
    if (outer.result == 0 || cosT < -0.9999) {
        // On a nearly straight line there is no clear outer side, so the joint takes the side of
        // rec[0]. The order matters: the fade offset is settled first, the core follows it, and
        // the miter and incoming offsets are taken from the result.
        SameSideOfLine(rec[1].fadeOffset, rec[0].fadeOffset, Pc, Pl);
        FollowSigns(rec[1].coreOffset, rec[1].fadeOffset);
        rec[1].miterOffset = rec[1].coreOffset;
        FollowSigns(rec[1].inCoreOffset, rec[1].coreOffset);
        FollowSigns(rec[1].inFadeOffset, rec[1].coreOffset);
        rec[1].miterFadeOffset = rec[1].fadeOffset;
        rec[1].jointKind = kJointMiter;
    }
    {
        StrokeVec a = p[1], b = p[2];
        const SegmentFrameResult last = SegmentFrame(a, b, w2, o, false);
        StrokeVec T2 = last.core, R2 = last.fade;
        // Puts the last point's offsets on the joint's side, which is final only now. With
        // opposite signs the outer edge from P5 to P6 would cross the stroke.
        SameSideOfLine(R2, rec[1].fadeOffset, p[1], p[2]);
        FollowSigns(T2, R2);
        rec[2].jointKind = o.cap;
        rec[2].coreOffset = T2;
        rec[2].fadeOffset = R2;
        rec[2].coreHalfWidth = last.t;
        rec[2].fadeWidth = last.r;
        rec[2].coreDegenerate = rec[2].fadeDegenerate = rec[2].fadeFullyDegenerate = false;
    }
    if (capFirst || capLast) {
        BuildAnchorCaps(p, anchor.colors, rec, anchor.batch, anchor.startCap, anchor.endCap,
                        optionsIn);
    }
    TriangulateAnchor(p, anchor.colors, rec, anchor.batch, anchor.startCap, anchor.endCap,
                      optionsIn);
}

// Each end is built in a batch of its own, so that the knife cuts only that cap and never
// triangles already in the shared batch.
void BuildAnchorCaps(const StrokeVec* p, const StrokeColor* colors, const StrokeJoinRecord* rec,
                     StrokeBatch& batch, StrokeVec startCap, StrokeVec endCap,
                     const StrokeOptions& options) {
    for (int end = 0; end < 2; ++end) {
        const StrokeVec cap = end == 0 ? startCap : endCap;
        if (IsZeroVector(cap)) {
            continue;
        }
        const int idx = end == 0 ? 0 : 2;
        const StrokeJoinRecord& r = rec[idx];
        const StrokeVec O = p[idx];
        const StrokeColor& c = colors[idx];
        const StrokeVec T = r.coreOffset;
        const StrokeVec R = r.fadeOffset;
        const double t = r.coreHalfWidth;
        const double fr = r.fadeWidth;
        StrokeBatch local;
        local.mode = kStrokeTriangles;
        local.options = &options;
        StrokeVec k1 = rec[1].coreCutPoint;
        StrokeVec k2;
        StrokeVec kOut;
        if (r.jointKind == kCapRound) {
            StrokeVec bR = r.capStep;
            FollowSigns(bR, cap);
            const double step = RoundJoinStep(t, fr);
            StrokeBatch strip;
            strip.mode = kStrokeStrip;
            const StrokeVec apparent = O + T;
            StrokeArcFromVectors(strip, O, c, c, T + bR, bR - T, step, t, 0, &apparent);
            PushStrokeVertex(strip, O - T, c);
            PushStrokeVertex(strip, O + T, c);
            JumpStrokeBatch(strip);
            PushStrokeVertex(strip, O + T, c);
            PushStrokeVertex(strip, O + T * ((t + fr) / t), c, true);
            StrokeArcFromVectors(strip, O, c, Transparent(c), T + bR, bR - T, step, t, t + fr,
                                 nullptr);
            PushStrokeVertex(strip, O - T, c);
            PushStrokeVertex(strip, O - T * ((t + fr) / t), c, true);
            AppendStrokeBatch(local, strip);
            k2 = rec[1].keepPrevious ? p[0] - rec[0].coreOffset : p[2] - rec[2].coreOffset;
            kOut = O - T * 2 - R + cap;
        } else {
            const StrokeVec Q = MovesCore(r.jointKind) ? O - cap : O;
            StrokeBatch strip;
            strip.mode = kStrokeStrip;
            // Only the two core corners, Q + T and Q - T, are solid. The four points around them
            // are faded, so the cap runs out to nothing over the length of the cap vector.
            PushStrokeVertex(strip, Q + T + R, c, true);
            PushStrokeVertex(strip, Q + T + R + cap, c, true);
            PushStrokeVertex(strip, Q + T, c);
            PushStrokeVertex(strip, Q - T - R + cap, c, true);
            PushStrokeVertex(strip, Q - T, c);
            PushStrokeVertex(strip, Q - T - R, c, true);
            AppendStrokeBatch(local, strip);
            k2 = rec[1].fadeCutPoint;
            kOut = Q - T - R + cap;
        }
        // Only the cap of the overrun segment is cut: the last one when the incoming segment is
        // kept, the first one when the outgoing is.
        const bool knife =
            rec[1].fadeDegenerate && rec[1].fadeFullyDegenerate &&
            ((end == 0 && !rec[1].keepPrevious) || (end == 1 && rec[1].keepPrevious));
        if (knife) {
            KnifeCutBatch(local, k1, k2, kOut);
        }
        AppendStrokeBatch(batch, local);
    }
}

void TriangulateAnchor(const StrokeVec* p, const StrokeColor* colors, const StrokeJoinRecord* rec,
                       StrokeBatch& batch, StrokeVec startCap, StrokeVec endCap,
                       const StrokeOptions& options) {
    batch.mode = kStrokeTriangles;
    batch.options = &options;
    const StrokeVec Q0 = MovesCore(rec[0].jointKind) ? p[0] - startCap : p[0];
    const StrokeVec Q1 = p[1];
    const StrokeVec Q2 = MovesCore(rec[2].jointKind) ? p[2] - endCap : p[2];
    const StrokeJoinRecord& r1 = rec[1];
    const StrokeVec m = r1.miterOffset, mf = r1.miterFadeOffset;
    // P0 is the outer miter tip and P1 the inner corner. P2 to P4 bound the incoming segment, P5
    // to P7 the outgoing one; an f marks the outer rim of the fade next to the same corner.
    const StrokeVec P0 = Q1 + m, P0f = P0 + mf;
    const StrokeVec P1 = Q1 - m, P1f = P1 - mf;
    // capStep pushes this fade corner forwards past the joint and P5f backwards, so the two fades
    // close up around the outer side.
    const StrokeVec P2 = Q1 + r1.inCoreOffset, P2f = P2 + r1.inFadeOffset + rec[0].capStep;
    const StrokeVec P3 = Q0 + rec[0].coreOffset, P3f = P3 + rec[0].fadeOffset;
    const StrokeVec P4 = Q0 - rec[0].coreOffset, P4f = P4 - rec[0].fadeOffset;
    const StrokeVec P5 = Q1 + r1.coreOffset, P5f = P5 + r1.fadeOffset - r1.capStep;
    const StrokeVec P6 = Q2 + rec[2].coreOffset, P6f = P6 + rec[2].fadeOffset;
    const StrokeVec P7 = Q2 - rec[2].coreOffset, P7f = P7 - rec[2].fadeOffset;
    const StrokeColor& c0 = colors[0];
    const StrokeColor& c1 = colors[1];
    const StrokeColor& c2 = colors[2];
    StrokeColor cc = c1;
    if (r1.coreDegenerate || r1.fadeDegenerate) {
        // The square root draws the colour towards the joint: a cut at 0.25 gives s = 0.5, half of
        // each end. The max keeps a negative cut out of sqrt.
        const double s = std::sqrt(std::max(r1.cutParameter, 0.0));
        cc = r1.keepPrevious ? Blend(c0, 1 - s, c1, s) : Blend(c1, s, c2, 1 - s);
    }

    // Core.
    if (r1.coreDegenerate) {
        // The usual inner corner P1 is not used here: X takes its place and three triangles are
        // enough. The overrun segment loses its inner end corner.
        const StrokeVec X = r1.coreCutPoint;
        Triangle(batch, P3, c0, P2, c1, X, c1);
        Triangle(batch, X, c1, P5, c1, P6, c2);
        if (r1.keepPrevious) {
            Triangle(batch, X, c1, P3, c0, P4, c0);
        } else {
            Triangle(batch, X, c1, P6, c2, P7, c2);
        }
    } else if (r1.fadeDegenerate && float(r1.cutParameter) > 0.0001f) {
        // The core is whole, but the fade ends at PT on the kept segment's inner edge. PT becomes
        // a vertex of the core as well, so core and fade meet there with the same colour cc and no
        // seam opens between them.
        const StrokeVec PT = r1.coreCutPoint;
        if (r1.keepPrevious) {
            Triangle(batch, P1, c1, P5, c1, P6, c2);
            Triangle(batch, P1, c1, P6, c2, P7, c2);
            Triangle(batch, P3, c0, P2, c1, P1, c1);
            Triangle(batch, P3, c0, PT, cc, P1, c1);
            Triangle(batch, P3, c0, PT, cc, P4, c0);
        } else {
            Triangle(batch, P3, c0, P2, c1, P1, c1);
            Triangle(batch, P1, c1, P3, c0, P4, c0);
            Triangle(batch, P5, c1, P1, c1, P6, c2);
            Triangle(batch, P1, c1, P6, c2, PT, cc);
            Triangle(batch, P7, c2, PT, cc, P6, c2);
        }
    } else {
        Triangle(batch, P3, c0, P2, c1, P1, c1);
        Triangle(batch, P1, c1, P3, c0, P4, c0);
        Triangle(batch, P1, c1, P5, c1, P6, c2);
        Triangle(batch, P1, c1, P6, c2, P7, c2);
    }

    // Joint core.
    const double step = RoundJoinStep(r1.coreHalfWidth, r1.fadeWidth);
    if (r1.jointKind == kJointMiter) {
        Triangle(batch, P2, c1, P5, c1, P0, c1);
        Triangle(batch, P2, c1, P5, c1, P1, c1);
    } else if (r1.jointKind == kJointBevel) {
        Triangle(batch, P2, c1, P5, c1, P1, c1);
    } else {
        StrokeBatch strip;
        strip.mode = kStrokeStrip;
        StrokeArcFromVectors(strip, Q1, c1, c1, r1.inCoreOffset, r1.coreOffset, step,
                             r1.coreHalfWidth, 0, &P1);
        AppendStrokeBatch(batch, strip);
    }

    // Inner fade.
    if (r1.fadeDegenerate) {
        const StrokeVec PT = r1.coreCutPoint;
        const StrokeVec PR = r1.fadeCutPoint;
        const StrokeColor& cx = r1.coreDegenerate ? c1 : cc;
        const StrokeColor c1t = Transparent(c1);
        if (r1.keepPrevious) {
            FadedQuad(batch, PT, cx, P4, c0, PR, c1, P4f, c0);
            if (!r1.coreDegenerate) {
                // The overrun segment gets no fade quad of its own. Two small triangles fade from
                // P1's edges to a clear point halfway between PT and that segment's end corner.
                const StrokeVec H = (PT + P7) * 0.5;
                Triangle(batch, P1, c1, PT, cc, H, c1t);
                Triangle(batch, P1, c1, P7, c2, H, c1t);
            }
        } else {
            FadedQuad(batch, PT, cx, P7, c2, PR, c1, P7f, c2);
            if (!r1.coreDegenerate) {
                const StrokeVec H = (PT + P4) * 0.5;
                Triangle(batch, P1, c1, PT, cc, H, c1t);
                Triangle(batch, P1, c1, P4, c0, H, c1t);
            }
        }
    } else {
        FadedQuad(batch, P1, c1, P4, c0, P1f, c1, P4f, c0);
        FadedQuad(batch, P1, c1, P7, c2, P1f, c1, P7f, c2);
    }

    // Outer fade.
    FadedQuad(batch, P2, c1, P3, c0, P2f, c1, P3f, c0);
    FadedQuad(batch, P5, c1, P6, c2, P5f, c1, P6f, c2);
    if (r1.jointKind == kJointMiter) {
        FadedQuad(batch, P0, c1, P5, c1, P0f, c1, P5f, c1);
        FadedQuad(batch, P0, c1, P2, c1, P0f, c1, P2f, c1);
    } else if (r1.jointKind == kJointBevel) {
        FadedQuad(batch, P2, c1, P5, c1, P2f, c1, P5f, c1);
    } else {
        StrokeBatch strip;
        strip.mode = kStrokeStrip;
        StrokeArcFromVectors(strip, Q1, c1, Transparent(c1), r1.inCoreOffset, r1.coreOffset, step,
                             r1.coreHalfWidth, r1.coreHalfWidth + r1.fadeWidth, nullptr);
        AppendStrokeBatch(batch, strip);
    }
}

// Splits one triangle along the line through k1 and k2 and puts the part on kOut's side into the
// cut arrays, the rest into the kept ones. The return value is the number of vertices on the cut
// side: 0 keeps all, 3 cuts all, 1 keeps a quad of four points, 2 keeps a triangle.
int KnifeCutTriangle(StrokeVec k1, StrokeVec k2, StrokeVec kOut, KnifeCutRecord& record) {
    const bool s = SignedArea(k1, k2, kOut) > 0;
    bool onCut[3];
    int n = 0;
    for (int i = 0; i < 3; ++i) {
        // A vertex exactly on the line has area 0 and counts with the non-positive side, whichever
        // side kOut is on.
        onCut[i] = (SignedArea(k1, k2, record.points[i]) > 0) == s;
        n += onCut[i] ? 1 : 0;
    }
    record.keptCount = 0;
    record.cutCount = 0;
    if (n == 0) {
        for (int i = 0; i < 3; ++i) {
            record.keptPoints[i] = record.points[i];
            record.keptColors[i] = record.colors[i];
        }
        record.keptCount = 3;
        return 0;
    }
    if (n == 3) {
        for (int i = 0; i < 3; ++i) {
            record.cutPoints[i] = record.points[i];
            record.cutColors[i] = record.colors[i];
        }
        record.cutCount = 3;
        return 3;
    }
    // u: the vertex alone on its side; v, w: the other two in triangle order.
    int u = 0;
    for (int i = 0; i < 3; ++i) {
        // With one vertex cut, the lone one is the cut vertex; with two cut, it is the kept one.
        if (onCut[i] == (n == 1)) {
            u = i;
        }
    }
    const int v = (u + 1) % 3 < (u + 2) % 3 ? (u + 1) % 3 : (u + 2) % 3;
    const int w = 3 - u - v;
    auto edge = [&](int from, StrokeVec& point, StrokeColor& color) {
        const LineIntersection li = IntersectLines(record.points[from], record.points[u], k1, k2);
        const double lambda = std::clamp(li.ua, 0.0, 1.0);
        point = li.result == 0
                    ? record.points[from] + (record.points[u] - record.points[from]) * lambda
                    : li.point;
        color = Blend(record.colors[from], 1 - lambda, record.colors[u], lambda);
    };
    StrokeVec i1, i2;
    StrokeColor c1, c2;
    edge(v, i1, c1);
    edge(w, i2, c2);
    // This is strip order: i1 lies on the edge from v and i2 on the edge from w, so points 0, 1, 2
    // and 1, 2, 3 are the two halves of the quad.
    const StrokeVec quad[4] = {record.points[v], record.points[w], i1, i2};
    const StrokeColor quadColors[4] = {record.colors[v], record.colors[w], c1, c2};
    const StrokeVec tri[3] = {record.points[u], i1, i2};
    const StrokeColor triColors[3] = {record.colors[u], c1, c2};
    if (n == 1) {
        std::copy(quad, quad + 4, record.keptPoints);
        std::copy(quadColors, quadColors + 4, record.keptColors);
        record.keptCount = 4;
        std::copy(tri, tri + 3, record.cutPoints);
        std::copy(triColors, triColors + 3, record.cutColors);
        record.cutCount = 3;
        return 1;
    }
    std::copy(tri, tri + 3, record.keptPoints);
    std::copy(triColors, triColors + 3, record.keptColors);
    record.keptCount = 3;
    std::copy(quad, quad + 4, record.cutPoints);
    std::copy(quadColors, quadColors + 4, record.cutColors);
    record.cutCount = 4;
    return 2;
}

void KnifeCutBatch(StrokeBatch& batch, StrokeVec k1, StrokeVec k2, StrokeVec kOut) {
    if (batch.mode != kStrokeTriangles) {
        return;
    }
    for (int32_t i = 0; i + 2 < batch.count; i += 3) {
        KnifeCutRecord record;
        for (int k = 0; k < 3; ++k) {
            const StrokeVertex& vx = batch.vertices[std::size_t(i + k)];
            record.points[k] = {vx.x, vx.y};
            record.colors[k] = {vx.r, vx.g, vx.b, vx.a};
        }
        const int result = KnifeCutTriangle(k1, k2, kOut, record);
        if (result == 0) {
            continue;
        }
        if (result == 3) {
            // Collapses the triangle to a point instead of erasing it, so the places of the others
            // stay as they are.
            for (int k = 1; k < 3; ++k) {
                batch.vertices[std::size_t(i + k)] = batch.vertices[std::size_t(i)];
            }
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            const StrokeColor& c = record.keptColors[k];
            batch.vertices[std::size_t(i + k)] = {
                float(record.keptPoints[k].x), float(record.keptPoints[k].y), c.r, c.g, c.b, c.a};
        }
        // A kept quad needs two triangles: points 0, 1, 2 replaced the old one, and 1, 2, 3 go to
        // the end of the batch.
        if (result == 1) {
            for (int k = 1; k < 4; ++k) {
                PushStrokeVertex(batch, record.keptPoints[k], record.keptColors[k]);
            }
        }
    }
}

} // namespace qc::pixel::stroke
