/*
 * Turns the landmark coordinates of one face into eleven smoothed anchor points and lays a turned
 * rectangle at each. Update takes the face chosen by SetSource, derives the eye line, the nose
 * line, their crossing and the half axes of an ellipse, and pushes one point into each anchor's
 * queue. ComputeSlotQuad then averages a queue, so it has to follow Update for the same face.
 * SetAnchorSettings goes before Update, which reads the stored angles and distances. The queues
 * outlive the calls and carry the smoothing from frame to frame.
 */
#include "effects/ai/FaceAnchorTracker.h"

#include <algorithm>
#include <cmath>

namespace qc::effects::ai {

namespace {

constexpr float kPi = 3.14159265358979323846f;
// Floor for Distance: two landmarks on the same spot give this instead of zero, so the divisions
// by m_E stay defined.
constexpr float kMinDistance = 1e-7f;

float Distance(TPointF a, TPointF b) {
    return std::max(std::hypot(a.x - b.x, a.y - b.y), kMinDistance);
}

TPointF Middle(TPointF a, TPointF b) {
    return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
}

} // namespace

// An unchanged length returns early and keeps the history, which lets a caller set it on each
// frame. Otherwise only the newest point survives; count must be nonzero only while the queue
// holds a point.
void TFaceAnchor::SetQueueLength(std::int64_t n) {
    if (n == queueLength)
        return;
    queueLength = n;
    if (count != 0) {
        const TPointF newest = queue.back();
        queue.clear();
        queue.push_back(newest);
        count = 1;
    } else {
        queue.clear();
    }
}

// A sliding window: with length 20 the 21st push drops the first point and count stays at 20.
void TFaceAnchor::Push(TPointF p) {
    if (count >= queueLength && !queue.empty())
        queue.pop_front();
    else
        ++count;
    queue.push_back(p);
}

// Compares with the held point, not with the last frame, so slow drift adds up: with t = 5 and 60
// held, 65 is ignored and 66 replaces it.
void TFaceAnchor::PushWithThreshold(TPointF p, float t) {
    if (count == 0 || queue.empty()) {
        queue.clear();
        queue.push_back(p);
        count = 1;
        return;
    }
    if (TPointF::Exceeds(queue.back() - p, t)) {
        queue.clear();
        count = 1;
        queue.push_back(p);
    }
}

void CFaceAnchorTracker::SetSource(const std::vector<std::int32_t>* landmarks, std::size_t first) {
    m_Landmarks = landmarks;
    m_First = first;
}

bool CFaceAnchorTracker::Point(int n, TPointF* p) const {
    const std::size_t i = m_First + std::size_t(n) * 2;
    if (!m_Landmarks || i + 1 >= m_Landmarks->size())
        return false;
    *p = {float((*m_Landmarks)[i]), float((*m_Landmarks)[i + 1])};
    return true;
}

// One added turn covers angles down to -2 pi: -90 degrees becomes 270, quadrant 3. The modulo
// folds a full turn, quotient 4, back to 0.
int CFaceAnchorTracker::Quadrant(float alpha) {
    if (alpha < 0)
        alpha += 2 * kPi;
    return int(alpha / (kPi / 2)) % 4;
}

void CFaceAnchorTracker::ClearQueues() {
    for (TFaceAnchor& a : m_Anchors) {
        a.count = 0;
        a.queue.clear();
    }
}

void CFaceAnchorTracker::SetAnchorSettings(int slot, const AnchorSettings& s) {
    if (slot < 0 || slot >= kSlots)
        return;
    TFaceAnchor& a = m_Anchors[std::size_t(slot)];
    a.width = float(s.zoom * (s.width / 10000.0) * s.projectWidth);
    a.heightRatio = float(s.height / 10000.0);
    // Negated because ComputeSlotQuad turns counterclockwise for positive angles, so a positive
    // stored rotation turns the picture clockwise on the screen.
    a.angle = float(-(s.rotate / 100.0) * kPi / 180.0);
    if (slot == 2 || slot == 3 || slot == 4) {
        a.positionAngle = 0;
        a.distance = 1;
    } else {
        a.positionAngle = float((s.positionAngle / 100.0) * kPi / 180.0);
        a.distance = float(s.distanceScale / 10000.0);
    }
}

// The height follows the width's scale: a 100 x 50 picture at width 192 and ratio 1.5 becomes 192
// x 144. Adding 0.5 before the cast rounds to the nearest pixel.
void CFaceAnchorTracker::GetTargetSize(int slot, int w, int h, int* W, int* H) const {
    const TFaceAnchor& a = m_Anchors[std::size_t(slot)];
    const float width = a.width;
    *W = int(width + 0.5f);
    *H = int(width / float(std::max(w, 1)) * a.heightRatio * float(h) + 0.5f);
}

bool CFaceAnchorTracker::Update(bool rotationAware, const bool flags[kSlots],
                                const float thresholds[kSlots]) {
    // Checks the whole face before the first push, so a short array cannot leave some queues
    // updated and others not.
    if (!m_Landmarks || m_First + std::size_t(kPoints) * 2 > m_Landmarks->size())
        return false;
    // Indexed by landmark number. Only the numbers listed below are loaded; any other entry stays
    // (0, 0).
    TPointF P[68];
    for (int n : {8, 27, 30, 33, 36, 39, 42, 45, 51})
        if (!Point(n, &P[n]))
            return false;
    auto push = [&](int k, TPointF p) {
        TFaceAnchor& a = m_Anchors[std::size_t(k)];
        if (flags && flags[k])
            a.PushWithThreshold(p, thresholds ? thresholds[k] : 0.0f);
        else
            a.Push(p);
    };
    const TPointF A = Middle(P[36], P[39]), B = Middle(P[42], P[45]), N = Middle(P[30], P[33]);
    push(3, A);
    push(4, B);
    push(2, N);
    m_P33 = P[33];
    m_P27 = P[27];
    const TPointF &p39 = P[39], &p42 = P[42], &p33 = P[33], &p27 = P[27];
    // Crossing of two lines by determinants. With P39 (80, 100), P42 (120, 100), P27 (100, 100)
    // and P33 (100, 140), d is -1600, l1 and l2 are -4000, and the crossing is (100, 100).
    const float d = (p39.x - p42.x) * (p33.y - p27.y) - (p39.y - p42.y) * (p33.x - p27.x);
    const float l1 = p39.x * p42.y - p39.y * p42.x;
    const float l2 = p33.x * p27.y - p33.y * p27.x;
    m_X = d == 0 ? TPointF{0, 0}
                 : TPointF{(l1 * (p33.x - p27.x) - (p39.x - p42.x) * l2) / d,
                           (l1 * (p33.y - p27.y) - (p39.y - p42.y) * l2) / d};
    m_Roll = std::atan2(p42.y - p39.y, p42.x - p39.x);
    const float phi = rotationAware ? m_Roll : 0.0f;
    // Half the inner eye distance is the unit for both sides: if it is 20 and the crossing sits 10
    // px nearer P39, m_KL is 0.5 and m_KR 1.5.
    m_E = Distance(p39, p42) / 2;
    m_KL = Distance(m_X, p39) / m_E;
    m_KR = Distance(m_X, p42) / m_E;
    m_DN = Distance(p33, m_X);
    const TPointF M = p33 + (P[51] - p33) * 0.5f;
    m_Rx = 4.5f * m_E * m_WidthScale;
    m_Ry = 2.5f * m_DN * m_HeightScale;
    const float rx = m_Rx, ry = m_Ry, c = std::cos(phi), s = std::sin(phi);

    // Anchor 6 above the nose bridge.
    {
        const TFaceAnchor& a = m_Anchors[6];
        const float th = kPi / 2 - a.positionAngle;
        const float dx = a.distance * (rx * std::cos(th) * c + ry * std::sin(th) * s);
        const float dy = a.distance * (ry * std::sin(th) * c + rx * std::cos(th) * s);
        push(6, {p27.x + dx, p27.y - dy});
    }
    // Anchors 0 and 1 on the face ellipse.
    auto ellipsePoint = [&](const TFaceAnchor& a, float* xe, float* ye) {
        // Where a ray at this angle from the vertical meets the ellipse; xe / ye equals the size
        // of the tangent. Squaring loses the sign, so both results are never negative for positive
        // axes and the quadrant below restores the side.
        const float t = std::tan(a.positionAngle) * std::tan(a.positionAngle);
        if (t == 0) {
            *xe = 0;
            *ye = ry;
        } else {
            *xe = rx * ry / std::sqrt(rx * rx / t + ry * ry);
            *ye = rx * ry / std::sqrt(ry * ry * t + rx * rx);
        }
        *xe *= a.distance;
        *ye *= a.distance;
    };
    for (int k : {0, 1}) {
        const TFaceAnchor& a = m_Anchors[std::size_t(k)];
        float xe = 0, ye = 0;
        ellipsePoint(a, &xe, &ye);
        const float beta = k == 0 ? std::atan2(ye, xe) : std::atan2(ye, -xe);
        const float w = std::sqrt(xe * xe + ye * ye);
        float h = w * std::cos(beta + phi) * (k == 0 ? m_KL : m_KR);
        float v = w * std::sin(beta + phi);
        // On an upright face slot 0 at -30 degrees is in quadrant 3: h turns negative and the
        // point lands up and to the left of P27.
        switch (Quadrant(a.positionAngle)) {
        case 1:
            v = -v;
            break;
        case 2:
            h = -h;
            v = -v;
            break;
        case 3:
            h = -h;
            break;
        default:
            break;
        }
        push(k, k == 0 ? TPointF{p27.x + h, p27.y - v} : TPointF{p27.x - h, p27.y - v});
    }
    // Anchor 5 from the crossing point.
    {
        const TFaceAnchor& a = m_Anchors[5];
        if (a.distance == 0) {
            push(5, m_X);
        } else {
            const float th = a.positionAngle + kPi / 2;
            const float dx = a.distance * (rx * std::cos(th) * c + ry * std::sin(th) * s);
            const float dy = a.distance * (ry * std::sin(th) * c + rx * std::cos(th) * s);
            push(5, {m_X.x - dx, m_X.y - dy});
        }
    }
    // Anchors 7 to 10 from the mouth, the chin and the two eyes.
    const TPointF bases[4] = {M, P[8], A, B};
    for (int k = 7; k <= 10; ++k) {
        const TFaceAnchor& a = m_Anchors[std::size_t(k)];
        const TPointF base = bases[k - 7];
        if (a.distance == 0) {
            push(k, base);
            continue;
        }
        const float th = a.positionAngle + kPi / 2;
        const float dx = a.distance * (rx * std::cos(th) * c - ry * std::sin(th) * s);
        const float dy = a.distance * (ry * std::sin(th) * c + rx * std::cos(th) * s);
        push(k, {base.x - dx, base.y - dy});
    }
    return true;
}

TPointF CFaceAnchorTracker::ComputeSlotQuad(int slot, float startAngle, int W, int H, float t,
                                            TPointF corners[4]) {
    TFaceAnchor& q = m_Anchors[std::size_t(slot)];
    const float a = q.angle + startAngle;
    TPointF c{0, 0};
    if (!q.queue.empty()) {
        const TPointF L = q.queue.back();
        TPointF sum{0, 0};
        bool restart = false;
        // One point too far from the newest discards the history, so this call can change the
        // queue.
        for (const TPointF& p : q.queue) {
            sum += p;
            if (TPointF::Exceeds(p - L, t))
                restart = true;
        }
        if (restart) {
            q.queue.clear();
            q.count = 1;
            q.queue.push_back(L);
            c = L;
        } else {
            c = sum * (1.0f / float(std::max<std::int64_t>(q.count, 1)));
        }
    }
    const float ca = std::cos(a), sa = std::sin(a);
    TPointF centre = c;
    // These slots stand on their anchor: the centre moves half the height along the picture's own
    // upward direction.
    if (slot == 0 || slot == 1 || slot == 6)
        centre = {c.x - sa * float(H) / 2, c.y - ca * float(H) / 2};
    const float u[4] = {-W / 2.0f, W / 2.0f, W / 2.0f, -W / 2.0f};
    const float v[4] = {-H / 2.0f, -H / 2.0f, H / 2.0f, H / 2.0f};
    for (int i = 0; i < 4; ++i)
        corners[i] = {centre.x + u[i] * ca - v[i] * sa, centre.y - (u[i] * sa + v[i] * ca)};
    return centre;
}

} // namespace qc::effects::ai
