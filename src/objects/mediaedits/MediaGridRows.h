#pragma once
// The rows the media objects' grids (video, audio, audio visualisation) have in common: the
// category, the "Sync audio" box, the source-duration row with its trim buttons and trims, the
// "Cutting and splitting" button, the speed, the sound stretching rows, the audio volume and
// track rows and the shared list choices. Each builder adds its rows under the
// parent, keeps them in the caller's references and returns the main row (null when the factory
// made none); the caller marks the rows for its own edit group.

#include <functional>
#include <string>

#include "model/filedesc/FileDesc.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/GridItem.h"

namespace qc::objects {

// Change kinds of the media rows' in-place buttons.
enum : int {
    kMediaBrowseCommand = 1002,
    kMediaSourceDurationCommand = 1007,
    kMediaResetStartTrimCommand = 1008,
    kMediaResetEndTrimCommand = 1009,
    kMediaUnTrimLeftCommand = 1010,
    kMediaUnTrimRightCommand = 1011,
};

struct MediaDurationRows {
    GridItemRef duration, startTrim, startFrames, endTrim, endFrames, sourceDuration;
};

struct MediaDurationSpec {
    std::string caption;      // "Video duration", "Audio duration"
    int textId = 26255;       // the row's program string
    double sourceMs = 0.0;    // what the row shows
    bool trims = false;       // the start and end trim rows under it
    double startMs = 0.0;     // the start trim
    double endMs = 0.0;       // the end position the end trim row shows
    bool sourceButton = true; // the "Set the source duration" button item under it
};

// The media category (caption by the program string), kept in keep; null when the grid made none.
IGridItem* AddMediaCategory(const GridRefreshContext& context, int textId, const char* caption,
                            GridItemRef& keep);
// The "Sync audio" box (key "Common.SyncAudio").
IGridItem* AddSyncAudioRow(IGridItem* parent, bool on, GridItemRef& keep);

// The read-only duration row with the buttons 1010, 1007 and 1011; under it the
// trims ("Trimmed area (ms)" by the keys "Common.StartTrim"/"Common.EndTrim", a time-code spin and
// the reset button 1008/1009, each with its "Trimmed area (frames)" row) and the source-duration
// button item.
IGridItem* AddMediaDurationRows(IGridItem* parent, const CBaseObject& object,
                                const MediaDurationSpec& spec, MediaDurationRows& rows);
// The "Cutting and splitting" button item.
IGridItem* AddCuttingButtonRow(IGridItem* parent, GridItemRef& keep);
// "Speed" in percent (1 … 20000), read-only with loop mode 4 (the whole source plays).
IGridItem* AddSpeedRow(IGridItem* parent, int reframing, int loopMode, GridItemRef& keep);

// The sound stretching row with its "Mode" and "Antialiasing" rows under it (read-only while
// stretching is off).
struct AudioStretchRows {
    GridItemRef method, mode, antialiasing;
};
struct AudioStretchSpec {
    const char* caption = "Audio stretching mode"; // or "Sound stretching mode"
    bool offChoice = false;                        // "Do not use stretching" (0) first
    int method = 1, mode = 0, antialiasing = 1;    // the values shown
};
IGridItem* AddAudioStretchRows(IGridItem* parent, const AudioStretchSpec& spec,
                               AudioStretchRows& rows);
// The two rows under the stretching row follow its value.
void ShowAudioStretchState(const GridItemRef& mode, const GridItemRef& antialiasing, int method);

// "Audio volume (dB)" with its spin (−100 … 100), read-only while the track is −1.
IGridItem* AddAudioVolumeRow(IGridItem* parent, double volume, int track, GridItemRef& keep);
// "Audio track": the descriptor's track list (null without a descriptor).
IGridItem* AddAudioTrackRow(IGridItem* parent, CFileDesc* descriptor, int track, GridItemRef& keep);
// The "Resize mode" choices (1, 2, 4, 8, 16) and the video-like "Loop mode" choices (1 … 4).
void AddResizeModeChoices(IGridItem* row);
void AddPictureLoopChoices(IGridItem* row);

// Whether a member of the object's edit group has another class (the media category is then left
// out).
bool EditGroupHasOtherClass(const CBaseObject& object);

// Reads one property change for the media rows: true when the change is the row's and its value
// changed, or whatever it holds when the change is forced (applied to the group or synchronised
// from a member); the value goes to out.
class MediaChangeReader {
public:
    explicit MediaChangeReader(PropertyChange& change);
    bool Enum(const GridItemRef& row, std::int32_t current, std::int32_t& out) const;
    bool Bool(const GridItemRef& row, std::int32_t current, std::int32_t& out) const;
    bool Double(const GridItemRef& row, double current, double& out) const;
    // The volume row's value, finite ones limited to −100 … 100 dB, into place.
    bool Volume(const GridItemRef& row, double& place) const;
    bool Forced() const { return m_Forced; }

private:
    IGridItem* m_Item;
    PropertyChangeNotice* m_Notice;
    bool m_Forced;
};

// Whether a fill adds the media category: a full fill (not a refresh) of a grid, in a container,
// with an edit group of the object's class alone.
bool FillsMediaCategory(const CBaseObject& object, const GridRefreshContext& context);
// A media object's grid fill: the base rows (base), then the media category (category) where
// FillsMediaCategory says. A full fill first forgets the category's rows; a refresh only shows
// the cursor time in the parameter rows, and the category stays.
template <class Rows>
void FillMediaGrid(const CBaseObject& object, const GridRefreshContext& context, Rows& rows,
                   const std::function<void()>& base, const std::function<void()>& category) {
    if (!context.refresh)
        rows = Rows{};
    base();
    if (FillsMediaCategory(object, context))
        category();
}

// The project's resource library of the object (null without one).
CResourceLibrary* ObjectLibrary(const CBaseObject& object);

// The source list's choice (kind: the change kind; 1002 always opens the file dialog with the
// filter): a library resource or a chosen file goes to apply, and the scene's timeline is told.
// False when nothing changed; a cancelled or refused file puts the row back to the resource.
bool ApplyAudioSourceChoice(CBaseObject& object, IGridItem* row, int kind,
                            const std::string& filter,
                            const std::function<void(const ResourceRef&)>& apply);

// The open-file dialog for a sound (flags 0x1004, the given filter): the chosen file added to the
// library; null when cancelled, and, after message 24005 with the path, when the file is no sound.
ResourceObjectRef ChooseAudioFile(CResourceLibrary& library, const std::string& filter);

} // namespace qc::objects
