#pragma once
// Two-stage video stabilisation over vid.stab: an analysis writes every frame's local motions into
// a statistics file in the user data folder; each encoding pass then turns the motions into
// smoothed camera transforms and transforms every frame in place. Frames are planar YUV 4:2:0
// (pixel format 0) of the proxy's size.
// vid.stab's motion search reaches a seventh of the frame's smaller side; a shake that moves the
// picture further between two frames is first estimated on small copies of the frames, the
// detector is shown the frame moved back by what it cannot follow itself, and that offset is
// added to the motions written (a clip that never needs it is analysed exactly as vid.stab does).

#include <cstdint>
#include <memory>
#include <string>

#include "platform/media/core/Object.h"

namespace qc {

class CStabilizeProxy {
public:
    CStabilizeProxy();
    ~CStabilizeProxy();
    CStabilizeProxy(const CStabilizeProxy&) = delete;
    CStabilizeProxy& operator=(const CStabilizeProxy&) = delete;

    // Overwrites every setting from the application's stabilisation parameters.
    void ApplyAppParameters();
    // The maximum angle in radians of a setting in whole degrees (-1: no limit).
    static double AngleFromDegrees(std::int32_t degrees);

    // Starts the analysis: a new statistics file "vid_stab_XXXXXX.stat" (private, unique) in the
    // folder, which ends in "/".
    bool Start1Stabilization(const std::string& folder);
    bool ProcessStep1Video(media::Object* frame);
    void EndAnalysis();
    // Builds the transforms of a pass from the statistics file.
    bool Start2Stabilization();
    // Stabilises one frame in place.
    bool TransformFrame(media::Object* frame);
    void EndPass();

    const std::string& GetStatFilePath() const { return m_StatPath; }
    // Relative and smoothing as the transforms are built (a virtual tripod zeroes both).
    std::int32_t EffectiveRelative() const { return m_VirtualTripod > 0 ? 0 : m_Relative; }
    std::int32_t EffectiveSmoothing() const { return m_VirtualTripod > 0 ? 0 : m_Smoothing; }

    std::int32_t m_Width = 0;
    std::int32_t m_Height = 0;
    // Motion detection.
    std::int32_t m_Shakiness = 5;
    std::int32_t m_Accuracy = 15;
    std::int32_t m_StepSize = 6;
    std::int32_t m_Algo = 1;
    double m_ContrastThreshold = 0.25;
    std::int32_t m_Show = 0;
    std::int32_t m_VirtualTripod = 0;
    // Transforms.
    std::int32_t m_Smoothing = 15;
    std::int32_t m_CamPathAlgo = 0;
    std::int32_t m_MaxShift = -1;
    double m_MaxAngle = -1.0;
    std::int32_t m_Crop = 0;
    std::int32_t m_Invert = 0;
    std::int32_t m_Relative = 1;
    std::int32_t m_Zoom = 0;
    std::int32_t m_OptZoom = 1;
    double m_ZoomSpeed = 0.25;
    std::int32_t m_SmoothZoom = 0;
    std::int32_t m_InterpolType = 2;
    std::int32_t m_SimpleMotionCalculation = 0;

private:
    struct Library;
    std::unique_ptr<Library> m_Lib;
    std::string m_StatPath;
};

} // namespace qc
