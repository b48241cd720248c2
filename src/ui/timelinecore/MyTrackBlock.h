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

// Where the pictures of transitions made from templates are: the templates' owner installs it.
// Without one every transition shows the built-in picture.
class ITransitionThumbnails {
public:
    virtual ~ITransitionThumbnails() = default;
    // The template id of the transition's first scene (empty when it was not made from one).
    virtual std::string GetTemplateId(ITransitionProject* transition) const = 0;
    // The program's data folder, ending in "/".
    virtual std::string GetDataFolder() const = 0;
};
void SetTransitionThumbnails(std::shared_ptr<ITransitionThumbnails> thumbnails);
// "<data folder>FileCache/Templates/Thumbnails/<id>.jpg"; empty when the id is not of the
// catalogue's form (so the path cannot leave its folder).
std::string TemplateThumbnailPath(const std::string& dataFolder, const std::string& id);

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
    // Caption, description and tooltip card from the object (or the cut fragment). The card of a
    // media block is made when the tooltip is asked for (a row of thousands of clips is shown
    // without making a card for each).
    void UpdateTexts();
    // Replaces the tooltip by the card of the transition at the block's start (or end): the
    // outgoing transition of the left object and, where it differs, the incoming one of the right.
    void BuildTransitionTooltip(bool start);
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

private:
    // The card of the media file the linked object shows ("" when it shows none).
    std::string MediaCard() const;
    // The tooltip is the media card, made on demand.
    bool m_bMediaCard = false;
};

// The stream cards of a media file after its name line (the body of a media block's card).
std::string BuildStreamCards(const TMediaStreamsView& view, const std::string& escapedName);
// The card of an image object's block: the picture of the thumbnail index beside the name line and
// the picture's format (its file extension in capitals) and size.
std::string BuildImageCard(int imageIndex, const std::string& escapedName,
                           const std::string& extension, int width, int height);
// The whole card of a media block: the file line, then the name line and the stream cards.
std::string BuildMediaCard(const TMediaStreamsView& view, const std::string& escapedName);
