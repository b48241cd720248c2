#pragma once
// The edits a media object's property grid spreads over its edit group (the other selected objects
// of its class), and the pushes that tell each object's open media files at once. Everything runs
// on the UI thread inside one property change; nothing here keeps an undo record.

#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include "base/timecode/TimeCode.h"
#include "model/filedesc/FileDesc.h"
#include "model/filedesc/MediaInfo.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/EditGroupSync.h"
#include "model/params/GridButtons.h"
#include "model/params/GridItem.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/media/core/Value.h"
#include "platform/win/WinTypes.h"

namespace qc::objects {

// The object, then every member of its edit group, appended to the list.
void CollectObjectAndEditGroup(CBaseObject* object, std::vector<CBaseObject*>& list);
// RefreshWaveform on the object and every member.
void RefreshGroupWaveforms(CBaseObject* object);
// InvalidateWaveforms(0) on the object and every member.
void InvalidateGroupWaveforms(CBaseObject* object);

// The descriptor counts as open when it exists and its opened flag is set.
bool IsDescriptorOpen(const CFileDesc* descriptor);
// The destination side of a descriptor: the joined stream a cut source is read through, which
// takes the named values and release requests of a media file (null without one).
media::Ref<media::IMediaSource> GetDestinationMediaFile(CFileDesc* descriptor);
// Sets a named property on the source media file (and the destination one with both) of an open
// descriptor; a 32-bit integer is followed on each file by a release request (-2, 1). Results are
// not looked at; a side without a media file is skipped.
void PushMediaFileProperty(CFileDesc* descriptor, const char* key, const media::Value& value,
                           bool bothSides);
// Hands an object (the decoder settings) to the source and then the destination media file as a
// value of the key, each followed by a release request (-2, 1).
void SetMediaFilesObjectProperty(CFileDesc* descriptor, const char* key, media::Object* object);
// The release request of the group edits: the joined stream and the source are told (-2, 0x10001).
void SendGroupReleaseRequest(CFileDesc* descriptor);

// One named value of a decoder-settings object (nothing with none); a boolean goes as -1 or 0.
void SetDecoderSettingInt(media::IPropertyBag* settings, const char* key, std::int32_t value);
void SetDecoderSettingDouble(media::IPropertyBag* settings, const char* key, double value);
void SetDecoderSettingBool(media::IPropertyBag* settings, const char* key, bool value);

// The frame size corrected by the display aspect (n, d): the height is kept and the width becomes
// the even number nearest to h * n / d (an odd whole number going up). Unchanged when n or d is 0
// or (n, d) is the size itself.
SIZE CalcReaspectedSize(SIZE size, SIZE aspect);
// The stream record of the descriptor's current video stream, or null.
const TVideoStreamInfo* GetCurrentVideoStreamInfo(const CFileDesc* descriptor);

// Frames of a source length: t = integer part of (ms / speed * fps + 1e-8) thousandths of a frame,
// a partial frame counting as a whole one. 0 for lengths, speeds or rates that are not positive or
// not finite.
int FramesOfSourceTime(double milliseconds, double speed, double frameRate);
// The duration after a speed change: lround(duration * old / new), at least 1 (the old duration
// when a speed is not positive or not finite).
int DurationAfterSpeedChange(int duration, double oldSpeed, double newSpeed);
// After durations changed: the timeline of the object's editor window, when it has one, takes
// the scene's duration again.
void RefreshSceneTimeline(CBaseObject* object);
// The end of a speed change on one object: the new duration, the coordinate rows, and with an
// editor the objects it pushes along its layer; true when any moved.
bool SetSpeedChangedDuration(CBaseObject& object, int duration, std::vector<CBaseObject*>* moved);
// An object as long as its source at its speed, kept inside the room its mixes leave (nothing
// for a source of no length).
void RetimeFromSource(CBaseObject& object, double sourceMilliseconds);
// The default tone-mapping level (before the factor 10) of an operator 0..9 for the colour
// profile (0: the first table, else the second); 0 for operators outside the tables.
double DefaultToneMappingLevel(int colorProfile, int toneMapping);

// ---- rows shared by the media objects' grids ----------------------------------------------------

// The list row's constraints from program strings (id, English caption, value).
void AddGridIdChoices(IGridItem* row,
                      std::initializer_list<std::tuple<int, const char*, int>> list);
// Shows a value in a list row (nothing for another kind of row).
void ShowGridEnum(IGridItem* row, int value);
// The project's frame rate (0 without a project) and its time-code format (30 fps without a rate).
double ObjectFrameRate(const CBaseObject& object);
qc::TimeCodeFormat ObjectTimeCodeFormat(const CBaseObject& object);
// The "ObjectID" of the object's first resource, -1 without one.
int ObjectResourceId(const CBaseObject& object);
// A list row as the descriptor's audio-track list.
class GridRowChoices final : public IChoiceList {
public:
    explicit GridRowChoices(IGridItem* row) : m_Row(row) {}
    void ClearChoices() override { m_Row->ClearConstraints(); }
    void AddChoice(const std::string& text, std::int32_t value) override {
        m_Row->AddConstraint(text, value);
    }

private:
    IGridItem* m_Row;
};

// ---- mixed-value marks ------------------------------------------------------------------------

// Comparisons of the marks: integers as 32 bits, doubles exactly (a NaN always differs),
// rectangles edge by edge.
inline bool SameGroupValue(std::int32_t a, std::int32_t b) {
    return a == b;
}
inline bool SameGroupValue(std::uint32_t a, std::uint32_t b) {
    return a == b;
}
inline bool SameGroupValue(bool a, bool b) {
    return a == b;
}
inline bool SameGroupValue(double a, double b) {
    return a == b;
}
inline bool SameGroupValue(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline bool SameGroupValue(const SIZE& a, const SIZE& b) {
    return a.cx == b.cx && a.cy == b.cy;
}

// Sets the row's mark when the group flag is set and a member of the same class holds another
// value (the walk stops at the first). Row names the row class the item must have (IGridItem:
// any); an item of another class is left alone. A settings check box also gets its key buttons
// into the state of the mark.
template <class Row, class T, class Value>
void MarkItemIfGroupDiffers(bool group, const T* object, IGridItem* item, const Value& value) {
    if (!object || !item)
        return;
    auto* row = dynamic_cast<Row*>(item);
    if (!row)
        return;
    bool mark = false;
    if (group) {
        const auto mine = value(*object);
        for (CBaseObject* member : object->GetEditGroup())
            if (auto* same = dynamic_cast<const T*>(member); same && same != object)
                if (!SameGroupValue(mine, value(*same))) {
                    mark = true;
                    break;
                }
    }
    item->SetHighlight(mark);
    if (item->GetItemKind() == GridItemKind::BoolCtrl)
        SetItemKeyButtonsState(item, mark);
}

// A list row of a setting that shapes the waveform: with a row, the synch source's value goes to
// the object and every member, each invalidating its waveforms, and the row's mark is cleared;
// without a row the group's waveforms are invalidated.
template <class T, class V>
void SynchWaveformEnumItemValue(T* object, IGridItem* item, const std::function<V&(T&)>& field,
                                const PropertyChangeNotice* notice) {
    if (!object)
        return;
    IGridItem* row = dynamic_cast<IGridEnumItem*>(item);
    if (!row) {
        InvalidateGroupWaveforms(object);
        return;
    }
    SyncFieldInGroup<T>(object, row, field, notice, [](T& o) { o.InvalidateWaveforms(0); });
}

} // namespace qc::objects
