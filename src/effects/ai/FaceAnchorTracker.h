#pragma once
// The face anchor tracker: turns one face's 68 landmark points (iBUG 300-W markup, pixels, y
// downwards) into face measures and one anchor point per picture slot (11 slots), smooths each
// anchor in a small queue over the frames, and gives each slot picture its target size and its
// turned rectangle. It draws nothing.
//
// Smoothing: off = normal pushes with queue length 1; averaging = normal pushes with the queue
// length, the mean restarted from the newest point whenever a queued point lies farther than the
// threshold (in x or y) from it; threshold = threshold pushes (the point stays until the face has
// moved more than the threshold along x or y, then jumps).
//
// A landmark array too short for the face is no face: Update answers false and changes nothing.

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

namespace qc::effects::ai {

struct TPointF {
    float x = 0, y = 0;
    TPointF operator+(TPointF o) const { return {x + o.x, y + o.y}; }
    TPointF operator-(TPointF o) const { return {x - o.x, y - o.y}; }
    TPointF operator*(float s) const { return {x * s, y * s}; }
    TPointF& operator+=(TPointF o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    // True when |d.x| > t or |d.y| > t.
    static bool Exceeds(TPointF d, float t) { return d.x > t || d.x < -t || d.y > t || d.y < -t; }
};

struct TFaceAnchor {
    float width = 1;       // target width in pixels
    float heightRatio = 1; // target height as a share of the scaled picture height
    float angle = 0;       // the picture's own turn (radians)
    float positionAngle = 0;
    float distance = 1;
    std::deque<TPointF> queue; // newest at the back
    std::int64_t queueLength = 20;
    std::int64_t count = 0;

    void SetQueueLength(std::int64_t n);
    void Push(TPointF p);
    void PushWithThreshold(TPointF p, float t);
};

// One slot's settings at a time, as the effect reads them from the slot's parameters (stored
// units: Width and Height in hundredths of a percent, angles in hundredths of a degree,
// distance in hundredths of a percent).
struct AnchorSettings {
    double width = 200, height = 10000, rotate = 0, positionAngle = 0, distanceScale = 10000;
    double zoom = 1;
    int projectWidth = 1920;
};

class CFaceAnchorTracker {
public:
    static constexpr int kSlots = 11;
    static constexpr int kPoints = 68;

    // The face at first (its 136 integers from there on).
    void SetSource(const std::vector<std::int32_t>* landmarks, std::size_t first);
    // Pushes one point into each anchor queue; false (nothing changed) when the array does not
    // hold the face's 136 values.
    bool Update(bool rotationAware, const bool thresholdFlags[kSlots],
                const float thresholds[kSlots]);
    void SetAnchorSettings(int slot, const AnchorSettings& settings);
    // (W, H) for a w x h picture.
    void GetTargetSize(int slot, int w, int h, int* W, int* H) const;
    // The centre and the four corners of slot k's turned rectangle (threshold t for the queue
    // restart); the corners unturned are lower left, lower right, upper right, upper left.
    TPointF ComputeSlotQuad(int slot, float startAngle, int W, int H, float t, TPointF corners[4]);
    void ClearQueues();

    TFaceAnchor& Anchor(int slot) { return m_Anchors[std::size_t(slot)]; }
    const TFaceAnchor& Anchor(int slot) const { return m_Anchors[std::size_t(slot)]; }
    void SetScales(float width, float height) {
        m_WidthScale = width;
        m_HeightScale = height;
    }
    float Rx() const { return m_Rx; }
    float Ry() const { return m_Ry; }
    float Roll() const { return m_Roll; }
    TPointF P27() const { return m_P27; }
    TPointF Crossing() const { return m_X; }
    // Quadrant of a position angle (radians): 0 to 3 for angles in (-2 pi, 2 pi).
    static int Quadrant(float alpha);

private:
    bool Point(int n, TPointF* p) const;

    const std::vector<std::int32_t>* m_Landmarks = nullptr;
    std::size_t m_First = 0;
    TPointF m_P33, m_P27, m_X;
    float m_Roll = 0;
    float m_DN = 1, m_E = 1, m_KL = 1, m_KR = 1;
    float m_WidthScale = 1, m_HeightScale = 1;
    float m_Rx = 0, m_Ry = 0;
    std::array<TFaceAnchor, kSlots> m_Anchors;
};

} // namespace qc::effects::ai
