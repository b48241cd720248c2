#pragma once
// A block of a timeline row: the clip of one scene object (marker kind 0), a cut fragment inside
// a media object (kind 1: one delete zone of its owner) or one marker of an object (kind 2, a key).
// The block holds a reference to the object it shows and, for kinds 1 and 2, to its owner; a
// marker is held weakly. Blocks are not saved: the scene is their source, and SyncWithObject
// brings a block back in step with its object's times.

#include <memory>
#include <string>
#include <vector>

#include "model/objectbase/BaseObject.h"
#include "model/objectbase/MarkerObject.h"
#include "platform/window/core/TrackModel.h"

struct TDeleteZone;
struct TMediaStreamsView;

constexpr int kBlockKindObject = 0;
constexpr int kBlockKindCutFragment = 1;
constexpr int kBlockKindMarker = 2;
constexpr int kNoPreviousEnd = -2147483647 - 1;

// Raised only around the timeline's own look-ups of the blocks under the pointer, so the kit's
// hit testing and selection skip object markers.
extern bool IncludeObjectMarkersInHitTest;

// What a block asks of the timeline manager: the block of an object on its row.
class ITrackBlockFinder {
public:
    virtual ~ITrackBlockFinder() = default;
    virtual wk::TrackBlock* FindTrackBlock(const CBaseObject* object) const = 0;
};

// Media objects: video objects, audio objects and audio visualisations.
bool IsMediaObject(const CBaseObject* object);
// The delete zones of a media object (null for other objects).
std::vector<TDeleteZone>* GetMediaDeleteZones(CBaseObject* object);
// The start trim of a media object in source milliseconds (0 for others or a bad value).
double MediaStartTrim(const CBaseObject* object);
// The playback speed of an object, 1 when it is 0, negative or not a number.
double SafePlaybackSpeed(const CBaseObject* object);
// The frame rate of the object's project; 0 without object or project.
double ProjectFrameRate(const CBaseObject* object);

class CMyTrackBlock : public wk::TrackBlock {
public:
    CMyTrackBlock() = default;
    const char* GetRuntimeClassName() const override { return "CMyTrackBlock"; }

    // ---- queries of the track control ----
    BOOL IsKeyBlock() const override { return BlockIsKey || MixByOverlap; }
    BOOL AllowsOverlap() const override;
    BOOL IsShown() const override;
    int GetMediaDirection() const override;
    int SourceTimeToFrames(double ms) const override;
    double FramesToSourceTime(int frames) const override;
    double OffsetSourceTime(double baseMs, int frames) const override;
    std::string GetTooltipText() const override;
    BOOL CanDragThroughRows() const override { return IsCanDragThroughRows && !BlockIsKey; }
    BOOL CanResize() const override { return !(BlockIsKey && MarkerType != kBlockKindMarker); }
    void ExchangeProperties(wk::PropExchange* px) override;

    // ---- operations of the rows and the manager ----
    // Caption, description and tooltip card from the object (or the cut fragment).
    void UpdateTexts();
    // Brings the block in step with its object; previousEnd: the end of the objects placed before
    // this one in the row (kNoPreviousEnd for none). True when the block changed.
    bool SyncWithObject(const ITrackBlockFinder* finder, bool useOwnerBlock, int previousEnd);
    bool SyncObjectMarker(const ITrackBlockFinder* finder, bool useOwnerBlock);
    bool SyncCutFragment(const ITrackBlockFinder* finder, bool useOwnerBlock);
    bool HasNoMix() const;
    static bool CompareBlocksByStart(const CMyTrackBlock* a, const CMyTrackBlock* b);
    // Makes the next SetPosition(position) apply even when it equals the remembered position.
    void ForcePositionUpdate(int position) { SetRememberedPosition(position == 0 ? 1 : 0); }

    // The delete zone this cut fragment shows, or null.
    const TDeleteZone* FindOwnZone() const;

    ObjectRef LinkedObject;
    ObjectRef OwnerObject;
    std::weak_ptr<CMarkerObject> LinkedMarker;
    BOOL BlockIsKey = FALSE;
    int MarkerType = kBlockKindObject;
    BOOL IsCanDragThroughRows = TRUE;
    int ObjectID = -1;
    int KeyVisibility = 1;
    BOOL NativeDraw = TRUE;
    int SelExtraWidth = 1;
    BOOL IsVideoImage = FALSE;
    int ImageID = -1;
    BOOL MixByOverlap = FALSE;
    BOOL TransitionCardShown = FALSE;
    // For a cut fragment: the index of its zone in the owner's delete zones.
    int ZoneIndex = -1;
};

// The stream cards of a media file after its name line (the body of a media block's card).
std::string BuildStreamCards(const TMediaStreamsView& view, const std::string& escapedName);
// The whole card of a media block: the file line, then the name line and the stream cards.
std::string BuildMediaCard(const TMediaStreamsView& view, const std::string& escapedName);
