#pragma once
// What the object base reads of the movement effects: the points (class 1003) and maps (class
// 1004) under a trajectory (class 1002) with the path data the trajectory computes, and the
// trajectory's per-frame records in tracking mode. The movement effects implement these.

#include <cstdint>
#include <vector>

#include "model/entities/DiagramEntity.h"

// One piece of a segment's curve: its length and the x, y of its start.
struct CurveSample {
    double Length = 0;
    double X = 0, Y = 0;
};

struct MovementPointData {
    int TrackStartPoint = 1;
    int Mode = 4; // of a track start: 0 linear, 1 hold, 2 jump after the delay, 3/4 along the curve
    int DelayDuration = 0;
    bool AccelerationFlag = false;
    // Of a track start.
    double TrackLength = 0;
    int TrackFrames = 0;
    double AccelerationTerm = 0;
    // Of every point: the index (among the visible points in time order) of its track start.
    int TrackStartIndex = 0;
    double SegmentLength = 0;
    double StartSpeed = 0;
    double SegmentValue = 0;
    std::vector<CurveSample> Samples;
};

class IMovementPoint {
public:
    virtual ~IMovementPoint() = default;
    virtual const MovementPointData& GetPointData() const = 0;
    // The canvas commands on a point's handles: both cleared; the other handle than that of the
    // hit code (20 the first, 21 the second) made its negation.
    virtual void ResetHandles() {}
    virtual void MirrorOtherHandle(int /*hitCode*/) {}
};

struct MovementMapPoint {
    double X = 0, Y = 0;
    bool Found = true;
};
struct MovementMapData {
    double FrameRate = 25;
    int FrameWidth = 0, FrameHeight = 0;
    int Mode = 0;
    std::vector<MovementMapPoint> Points;
};

class IMovementMap {
public:
    virtual ~IMovementMap() = default;
    // Null when the effect has no map.
    virtual const MovementMapData* GetMapData() const = 0;
    virtual int GetTrackedObjectId() const = 0;
    virtual bool GetInvert() const = 0;
    // Used without a tracked object: speed / 10000, scales / 100000.
    virtual int GetSpeedParameter() const = 0;
    virtual int GetScaleXParameter() const = 0;
    virtual int GetScaleYParameter() const = 0;
    // The effect's point (X1, Y1).
    virtual CPointD GetBasePoint() const = 0;
    // What the trajectory does while the map has lost its target: 0 nothing (and no rotation),
    // 1 hide the object, 2 let the trajectory go on.
    virtual int GetLostMethod() const { return 0; }
    // The map's scale (canvas units per map pixel) and playback rate as the effect derives them;
    // false: the object base takes them from the parameters and the tracked object.
    virtual bool GetMapScale(double* /*sx*/, double* /*sy*/, double* /*speed*/) const {
        return false;
    }
};

// One frame of a trajectory in tracking mode.
struct PathFrameRecord {
    CPointD First, Last;
    std::vector<CPointD> Intermediate;
};
class IMoveEffectPath {
public:
    virtual ~IMoveEffectPath() = default;
    virtual const std::vector<PathFrameRecord>& GetFrameRecords() const = 0;
    // The records for editing (tracking shapes are split and merged by frame); null when the
    // trajectory keeps none.
    virtual std::vector<PathFrameRecord>* EditFrameRecords() { return nullptr; }
    // The per-frame tracking states of a tracked shape's trajectory (1: the frame was tracked);
    // null when it keeps none.
    virtual const std::vector<std::uint8_t>* GetTrackingStates() const { return nullptr; }
    // The states for editing (kept beside the records, one per record); null without them.
    virtual std::vector<std::uint8_t>* EditTrackingStates() { return nullptr; }
    // The tracking algorithm's index and the lost-frames limit of a tracked shape's trajectory.
    virtual int GetTrackingType() const { return 0; }
    virtual int GetLostDuration() const { return 20; }
    // The index of the region's point the trajectory follows ("TrackingPos").
    virtual int GetTrackingPos() const { return 0; }
};
