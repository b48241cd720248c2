#pragma once
// Shared pieces of the editor context's cutting, splitting and multicam operations.

#include <cstdint>
#include <string>
#include <vector>

#include "base/refcount/BaseUnknown.h"

#include "model/filedesc/DstFileDesc.h"

class CBaseObject;
class CObjectsContainer;
class CTimeLineModel;

namespace qc::editor {

class CEditorContext;
class IMediaEditAccess;

// Video and animation objects (video kind flag), audio objects and audio visualisations.
bool IsMediaObject(const CBaseObject* object);

// What the source-position maths reads of a media object (speed already made safe).
struct MediaFacts {
    double speed = 1;
    double in = 0;
    double out = 0;
    bool reversed = false;
    double rate = 25;
    std::int64_t duration = 0;
};
MediaFacts ReadMediaFacts(CBaseObject* object, IMediaEditAccess* media, double rate);
// Source milliseconds of object frame n (a reversed object's frame n stands for D - n).
double SourcePosition(const MediaFacts& m, std::int64_t frame);

// A range in object frames.
struct CutRange {
    std::int64_t a = 0;
    std::int64_t b = 0;
};
// mode 0: start to cursor; 1: cursor to end; 2: the selection (absolute) less the level start.
CutRange ComputeCutRange(int mode, std::int64_t start, std::int64_t duration, std::int64_t cursor,
                         std::int64_t selStart, std::int64_t selEnd, std::int64_t level);
bool ConflictsWithTransition(const CBaseObject* object, const CutRange& range, bool checkIn,
                             bool checkOut);

class IEditorTimeline;

// One cutting command's shared state.
struct CutPass {
    int mode = 0;
    std::vector<CBaseObject*> objects;
    std::vector<MyMem::TRefPtr<CBaseObject>> keep; // the objects stay alive during the command
    IEditorTimeline* timeline = nullptr;
    CObjectsContainer* container = nullptr;
    CBaseObject* opened = nullptr;
    double rate = 0;
    std::int64_t level = 0, cursor = 0;
    int s0 = 0, s1 = 0;
    bool recorded = false;
    int conflicts = 0;
    std::string conflictTitle;
    // The object's range; nullopt-like empty range (a == b) when the object is skipped: the
    // opened level object, not a media object.
    CutRange RangeOf(const CBaseObject* object) const;
    // Counts a conflict with a transition and remembers the title; true when there was one.
    bool Conflicts(const CBaseObject* object, const CutRange& range, bool checkIn, bool checkOut);
};

// Inserts the clone into the object's layer (or next to it) with the container's notifications
// off; removes an object the same way.
void InsertNextTo(CEditorContext& context, CObjectsContainer* container, CBaseObject* object,
                  CBaseObject* clone);
void RemoveQuietly(CObjectsContainer* container, CBaseObject* object);
void RefreshAfterCut(CEditorContext& context, CBaseObject* object, int waveformMode);
void NotifyInserted(CObjectsContainer* container, const std::vector<CBaseObject*>& clones);

// The delete zones in effect and every zone, in milliseconds.
struct ZoneLists {
    std::vector<TDeleteZone> zones;
    std::vector<TDeleteZone> all;
};
ZoneLists ZonesOf(const CTimeLineModel& calculator);
// Into the destination descriptor of the media file, then the object's own lists.
void StoreZoneLists(IMediaEditAccess* media, ZoneLists lists);
// Finite, not negative, of some length.
bool ValidZone(const TDeleteZone& zone);

} // namespace qc::editor
