#pragma once
// The library item of a movement map (kind 4): the path a point follows frame by frame over a
// stretch of video, made in a movement-map project (".mproj"). The record keeps the project file,
// the video the map belongs to and its delete zones; the points are built again from the project
// each time a project opens and are never stored.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/library/ResourceObject.h"

extern const FMTID kResourceMoveMapSectionFmtid;

struct MoveMapPoint {
    double x = 0.0, y = 0.0;
    std::int32_t state = 0; // 1 key point, 2 filled in between key points
};
struct MoveMapZone {
    double start = 0.0, duration = 0.0;
};

class CResourceMoveMap : public CResourceObject {
public:
    static constexpr double kNoRightCut = 4294967296.0;
    // Largest zone list taken from a stored count beyond the pairs its stream holds.
    static constexpr std::size_t kMaxStoredZones = 65536;

    explicit CResourceMoveMap(const std::shared_ptr<CResourceLibrary>& library);

    bool OpenObject(CStorageReader& storage,
                    const qc::library::ResourceLoadOptions& options) override;
    bool SaveObject(CStorageWriter& storage,
                    const qc::library::ResourceSaveOptions& options) override;
    ResourceObjectRef CreateCopy() const override;
    void CopyFrom(const CResourceObject& other) override;
    std::string GetFileExtension(int /*format*/) const override { return ".movemap"; }
    bool LoadFromFile(const std::string& path) override;

    std::size_t GetPointCount() const { return m_Points.size(); }
    void GetPoint(std::size_t index, std::int32_t& state,
                  std::pair<double, double>& position) const;
    void AddPoint(std::int32_t state, std::pair<double, double> position);
    void ClearPoints();
    std::int32_t GetFirstFrame() const { return m_nFirstFrame; }
    void SetFirstFrame(std::int32_t frame) { m_nFirstFrame = frame; }

    void AddDelZone(double start, double duration) { m_DelZones.push_back({start, duration}); }
    void AddAllDelZone(double start, double duration) {
        m_AllDelZones.push_back({start, duration});
    }
    std::size_t GetAllDelZoneCount() const { return m_AllDelZones.size(); }
    void GetAllDelZone(std::size_t index, double& start, double& duration) const;
    const std::vector<MoveMapZone>& GetDelZones() const { return m_DelZones; }

    std::pair<std::int32_t, std::int32_t> GetSourceSize() const { return {m_nSrcCX, m_nSrcCY}; }
    void SetSourceSize(std::pair<std::int32_t, std::int32_t> size) {
        m_nSrcCX = size.first;
        m_nSrcCY = size.second;
    }
    std::int32_t GetTrackedObjectID() const { return m_nTrackedObjectID; }
    void SetTrackedObjectID(std::int32_t id) { m_nTrackedObjectID = id; }
    void SetVideoMD5(const std::string& md5) { m_strVideoMD5 = md5; }
    void SetSrcFrameRate(double rate) { m_dSrcFrameRate = rate; }
    double GetSrcFrameRate() const { return m_dSrcFrameRate; }
    void SetCuttedOffset(double offset) { m_dCuttedOffset = offset; }
    void SetCuttedROffset(double offset) { m_dCuttedROffset = offset; }

    std::int32_t m_nTrackedObjectID = -1;
    std::string m_strTrackedObjectUID;
    std::string m_strVideoMD5;
    double m_dSrcFrameRate = 30.0;
    std::int32_t m_nSrcCX = 1920, m_nSrcCY = 1080;
    double m_dCuttedOffset = 0.0;
    double m_dCuttedROffset = kNoRightCut;

private:
    std::vector<MoveMapZone> m_DelZones;
    std::vector<MoveMapZone> m_AllDelZones;
    std::vector<MoveMapPoint> m_Points;
    std::int32_t m_nFirstFrame = 0;
};

// Registers kind 4 with the library.
void RegisterMoveMapResourceKind();
