#pragma once
// A marker: a named point or span on a time line, kept by objects and by the scene container in
// lists of shared pointers, stored as one properties section in its own sub-storage.

#include <cstdint>
#include <memory>
#include <string>

#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

// Format id of the marker section.
extern const FMTID FMTID_MarkerObject; // {B002455B-3F6C-455D-A7DD-E77C4679B479}

class CMarkerObject {
public:
    static constexpr std::uint32_t kDefaultColor = 3573104; // 0x368570

    std::int32_t m_StartTime = 0;
    std::int32_t m_Duration = 0;
    std::int32_t m_ShowName = 0;
    std::string m_Name;
    std::string m_Comment;
    std::int32_t m_ColorIndex = 0; // 0..7 the palette colour, -1 the custom colour
    std::uint32_t m_Color = kDefaultColor;
    std::int32_t m_VisibleArea = 0; // 0 all scopes, 1 own scope and children, 2 own scope only
    std::int32_t m_Type = 0;        // 0 comment, 2 segmentation
    std::int32_t m_ChapterMarker = 0;

    // Writes the section, leaving out values equal to their defaults; true when every write
    // succeeded.
    bool Save(CStorageWriter& storage) const;
    // Resets to the defaults, then reads the section; true only when every key was found (a
    // missing section is success with the defaults).
    bool Load(CStorageReader& storage);

    friend bool operator==(const CMarkerObject&, const CMarkerObject&) = default;
};

using MarkerRef = std::shared_ptr<CMarkerObject>;

MarkerRef MakeSharedMarker();
// A new marker with the source's fields (the defaults for a null source).
MarkerRef CloneMarker(const CMarkerObject* source);
inline MarkerRef CloneMarker(const MarkerRef& source) {
    return CloneMarker(source.get());
}

// Single-field accessors.
inline const std::string* GetMarkerName(const CMarkerObject& m) {
    return &m.m_Name;
}
inline int GetMarkerShowName(const CMarkerObject& m) {
    return m.m_ShowName;
}
inline int GetMarkerVisibleArea(const CMarkerObject& m) {
    return m.m_VisibleArea;
}
inline bool IsMarkerType(const CMarkerObject& m, int type) {
    return m.m_Type == type;
}
inline void SetMarkerName(CMarkerObject& m, const std::string& name) {
    m.m_Name = name;
}
inline void SetMarkerComment(CMarkerObject& m, const std::string& text) {
    m.m_Comment = text;
}
inline void SetMarkerColorIndex(CMarkerObject& m, int index) {
    m.m_ColorIndex = index;
}
inline void SetMarkerColor(CMarkerObject& m, std::uint32_t color) {
    m.m_Color = color;
}
inline void SetMarkerShowName(CMarkerObject& m, int show) {
    m.m_ShowName = show;
}
inline void SetMarkerType(CMarkerObject& m, int type) {
    m.m_Type = type;
}
inline void SetMarkerChapter(CMarkerObject& m, int chapter) {
    m.m_ChapterMarker = chapter;
}
inline void SetMarkerVisibleArea(CMarkerObject& m, int area) {
    m.m_VisibleArea = area;
}
inline void SetMarkerStart(CMarkerObject& m, int start) {
    m.m_StartTime = start;
}
// Stores a 32-bit value (marker times moved by the zone and split operations).
inline void StoreInt(std::int32_t* target, std::int32_t value) {
    *target = value;
}
