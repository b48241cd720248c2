/*
 * Builds the property-grid rows that media objects share, reads edits of such rows back, and
 * carries out the choice of a sound source. A builder takes the item factory, creates a row with
 * its current value, hangs it under the parent and stores it in a reference the caller owns. Those
 * references are the link to the second half: MediaChangeReader compares the changed item with
 * them to tell which row was edited. Nothing is stored here between calls, so a caller must keep
 * its references for as long as it wants edits recognised. Sub-rows need their parent row first,
 * which is why a failed parent ends a builder early.
 */
#include "objects/mediaedits/MediaGridRows.h"

#include <algorithm>
#include <cmath>

#include "base/messages/Message.h"
#include "model/library/LibraryStorage.h"
#include "model/objectbase/EditGroupSync.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/GridButtons.h"
#include "model/params/GridItemHelpers.h"
#include "objects/mediaedits/MediaGroupEdits.h"

namespace qc::objects {

namespace {
constexpr int kSourceDurationText = 26256, kCuttingText = 24603;
constexpr int kResetText = 20319, kTrimFramesText = 20353, kVolumeText = 26253, kTrackText = 26254;
constexpr int kSizeIcon = 115, kUnTrimLeftIcon = 136, kUnTrimRightIcon = 137;
constexpr int kSpeedText = 26078, kStretchMethodText = 27411, kStretchModeText = 27402;
constexpr int kAntialiasText = 26089;
// Percent, where 100 is normal speed: 20000 plays 200 times as fast, and the lower limit of 1
// keeps a speed of zero out of the row.
constexpr int kMinSpeed = 1, kMaxSpeed = 20000;

// Adds one trim as a time-code row with its frame count nested under it. Both show the same ms
// value, so an edit of one leaves the other to be updated by the caller. The text id is 0 because
// the caption comes from the key set afterwards.
IGridItem* AddTrimRows(IGridItemFactory* factory, IGridItem* parent,
                       const qc::TimeCodeFormat& format, double rate, const char* key, double ms,
                       int button, GridItemRef& text, GridItemRef& frames) {
    IGridItem* t = AddKeptGridRow(
        parent, factory->CreateItem("Trimmed area (ms)", qc::FormatTimeCodeMs(format, ms, false)),
        0, text);
    if (!t)
        return nullptr;
    SetGridItemTextsByKey(t, key);
    AddItemInplaceButtonOn(t, button, kResetText, kSizeIcon);
    AddGridItemSpinButton(t, format, 0, 2147483647);
    // The factor 1.0 leaves the playback speed out, so the row counts frames of the source itself:
    // 2000 ms at 25 frames a second shows 50, even if the object plays at double speed.
    IGridItem* f = AddKeptGridRow(
        t, factory->CreateNumberItem("Trimmed area (frames)", FramesOfSourceTime(ms, 1.0, rate)),
        kTrimFramesText, frames);
    SetGridItemSpinRange(f, 0, 2147483647);
    return t;
}
} // namespace

// context.grid is used without a check, so callers must know there is a grid; FillsMediaCategory
// tests for it. keep is written only on success.
IGridItem* AddMediaCategory(const GridRefreshContext& context, int textId, const char* caption,
                            GridItemRef& keep) {
    IGridItem* category = context.grid->AddGridCategory(GridCaptionText(textId, caption));
    if (!category)
        return nullptr;
    keep = GridItemRef(category);
    SetGridItemTextsById(category, textId);
    return category;
}

IGridItem* AddSyncAudioRow(IGridItem* parent, bool on, GridItemRef& keep) {
    IGridItemFactory* factory = GetGridItemFactory();
    if (!factory)
        return nullptr;
    IGridItem* row =
        AddKeptGridRow(parent, factory->CreateBoolCtrlItem("Sync audio", on, nullptr), 0, keep);
    if (row)
        SetGridItemTextsByKey(row, "Common.SyncAudio");
    return row;
}

IGridItem* AddMediaDurationRows(IGridItem* parent, const CBaseObject& object,
                                const MediaDurationSpec& spec, MediaDurationRows& rows) {
    IGridItemFactory* factory = GetGridItemFactory();
    if (!factory)
        return nullptr;
    const qc::TimeCodeFormat format = ObjectTimeCodeFormat(object);
    IGridItem* duration = AddKeptGridRow(
        parent,
        factory->CreateItem(spec.caption, qc::FormatTimeCodeMs(format, spec.sourceMs, false)),
        spec.textId, rows.duration);
    if (!duration)
        return nullptr;
    // The length is a fact of the source and can't be typed in, yet the row carries the untrim and
    // source-duration buttons, so these are enabled separately from editing.
    duration->SetReadOnly(true);
    duration->SetButtonsUsableWhenReadOnly(true);
    AddItemInplaceTextButtonOn(duration, kMediaUnTrimLeftCommand, "Common.UnTrimLeft",
                               kUnTrimLeftIcon);
    AddItemInplaceButtonOn(duration, kMediaSourceDurationCommand, kSourceDurationText, kSizeIcon);
    AddItemInplaceTextButtonOn(duration, kMediaUnTrimRightCommand, "Common.UnTrimRight",
                               kUnTrimRightIcon);
    // Without trims the four trim references stay as the caller passed them, so a caller that
    // reuses its rows structure must clear it first, as FillMediaGrid does on a full fill.
    if (spec.trims) {
        const double rate = ObjectFrameRate(object);
        AddTrimRows(factory, duration, format, rate, "Common.StartTrim", spec.startMs,
                    kMediaResetStartTrimCommand, rows.startTrim, rows.startFrames);
        AddTrimRows(factory, duration, format, rate, "Common.EndTrim", spec.endMs,
                    kMediaResetEndTrimCommand, rows.endTrim, rows.endFrames);
    }
    if (spec.sourceButton)
        AddKeptGridRow(duration,
                       factory->CreateButtonItem(
                           GridCaptionText(kSourceDurationText, "Set the source duration"), 1, 1),
                       kSourceDurationText, rows.sourceDuration);
    return duration;
}

IGridItem* AddCuttingButtonRow(IGridItem* parent, GridItemRef& keep) {
    IGridItemFactory* factory = GetGridItemFactory();
    if (!factory)
        return nullptr;
    return AddKeptGridRow(
        parent,
        factory->CreateButtonItem(GridCaptionText(kCuttingText, "Cutting and splitting"), 1, 1),
        kCuttingText, keep);
}

IGridItem* AddSpeedRow(IGridItem* parent, int reframing, int loopMode, GridItemRef& keep) {
    IGridItem* speed =
        AddNumberGridItem(parent, "Speed", reframing, true, false, kMinSpeed, kMaxSpeed);
    if (!speed)
        return nullptr;
    keep = GridItemRef(speed);
    SetGridItemTextsById(speed, kSpeedText);
    // With loop mode 4 the speed follows from the source's length over the object's, so a typed
    // percentage would have no effect.
    speed->SetReadOnly(loopMode == 4);
    return speed;
}

IGridItem* AddAudioStretchRows(IGridItem* parent, const AudioStretchSpec& spec,
                               AudioStretchRows& rows) {
    IGridItemFactory* factory = GetGridItemFactory();
    if (!factory)
        return nullptr;
    IGridItem* method = AddKeptGridRow(parent, factory->CreateEnumItem(spec.caption, spec.method),
                                       kStretchMethodText, rows.method);
    if (!method)
        return nullptr;
    // Choices are listed in the order they are added, so the off entry has to go in before the two
    // methods.
    if (spec.offChoice)
        AddGridIdChoices(method, {{27412, "Do not use stretching", 0}});
    AddGridIdChoices(method, {{27413, "Tempo change", 1}, {27414, "Rate change", 2}});
    // The value is shown only once the choices exist, since the list needs an entry to select; the
    // same order holds for the two rows below.
    ShowGridEnum(method, spec.method);
    IGridItem* mode = AddKeptGridRow(method, factory->CreateEnumItem("Mode", spec.mode),
                                     kStretchModeText, rows.mode);
    AddGridIdChoices(mode, {{27403, "Music", 0}, {27404, "Voice", 1}});
    ShowGridEnum(mode, spec.mode);
    IGridItem* antialiasing =
        AddKeptGridRow(method, factory->CreateEnumItem("Antialiasing", spec.antialiasing),
                       kAntialiasText, rows.antialiasing);
    AddGridIdChoices(antialiasing,
                     {{26283, "Without antialiasing", 0}, {26284, "Use antialiasing", 1}});
    ShowGridEnum(antialiasing, spec.antialiasing);
    ShowAudioStretchState(rows.mode, rows.antialiasing, spec.method);
    return method;
}

void ShowAudioStretchState(const GridItemRef& mode, const GridItemRef& antialiasing, int method) {
    // The loop goes over pointers so that the references aren't copied, and skips a row that was
    // never made.
    for (const GridItemRef* row : {&mode, &antialiasing})
        if (*row)
            (*row)->SetReadOnly(method == 0);
}

IGridItem* AddAudioVolumeRow(IGridItem* parent, double volume, int track, GridItemRef& keep) {
    IGridItemFactory* factory = GetGridItemFactory();
    if (!factory)
        return nullptr;
    IGridItem* row = AddKeptGridRow(parent, factory->CreateDoubleItem("Audio volume (dB)", volume),
                                    kVolumeText, keep);
    if (row) {
        SetGridItemSpinRange(row, -100, 100);
        row->SetReadOnly(track == -1);
    }
    return row;
}

IGridItem* AddAudioTrackRow(IGridItem* parent, CFileDesc* descriptor, int track,
                            GridItemRef& keep) {
    IGridItemFactory* factory = GetGridItemFactory();
    if (!factory || !descriptor)
        return nullptr;
    IGridItem* row =
        AddKeptGridRow(parent, factory->CreateEnumItem("Audio track", track), kTrackText, keep);
    if (row) {
        // The adapter lets the descriptor write its tracks straight into the row's list, which
        // must be filled before the current track is shown.
        GridRowChoices choices(row);
        descriptor->FillAudioTrackList(&choices, true);
        ShowGridEnum(row, track);
    }
    return row;
}

// The numbers are the values stored for each choice, not list positions: the fifth entry has the
// value 16.
void AddResizeModeChoices(IGridItem* row) {
    AddGridIdChoices(row, {{26072, "Nearest neighbor interpolation", 1},
                           {26073, "Linear interpolation", 2},
                           {26074, "Cubic interpolation", 4},
                           {26075, "Supersampling interpolation", 8},
                           {26076, "Lanczos interpolation", 16}});
}

// Value 4 is the mode for which AddSpeedRow locks the speed.
void AddPictureLoopChoices(IGridItem* row) {
    AddGridIdChoices(row, {{27230, "Hide the image at the end of the video", 1},
                           {27231, "Show last frame at the end of the video", 2},
                           {27232, "Loop video", 3},
                           {27235, "Play entire video", 4}});
}

// Null members are skipped, and an empty group counts as having no other class.
bool EditGroupHasOtherClass(const CBaseObject& object) {
    for (CBaseObject* member : object.GetEditGroup())
        if (member && member->GetClassId() != object.GetClassId())
            return true;
    return false;
}

// Keeps pointers into the change, so the reader must not outlive it. Forced changes count even
// when the value is the same, because other members of the group may still hold a different one.
MediaChangeReader::MediaChangeReader(PropertyChange& change)
    : m_Item(change.Item()), m_Notice(&change.notice),
      m_Forced(change.ApplyToGroup() || change.ButtonId() == kSynchWithKind) {}

bool MediaChangeReader::Enum(const GridItemRef& row, std::int32_t current,
                             std::int32_t& out) const {
    if (!row || m_Item != row.Get())
        return false;
    int value = current;
    // The read stands left of the || so that it also runs for a forced change; with the operands
    // swapped, out would receive current without a look at the row.
    if (ReadChangedEnumItem(row.Get(), value, m_Notice) || m_Forced) {
        out = value;
        return true;
    }
    return false;
}

bool MediaChangeReader::Bool(const GridItemRef& row, std::int32_t current,
                             std::int32_t& out) const {
    if (!row || m_Item != row.Get())
        return false;
    // Any nonzero stored value is brought to 1 first, so that a stored 5 doesn't differ from a
    // ticked box.
    int value = current != 0;
    if (ReadChangedBoolItem(row.Get(), value, m_Notice) || m_Forced) {
        out = value;
        return true;
    }
    return false;
}

bool MediaChangeReader::Double(const GridItemRef& row, double current, double& out) const {
    if (!row || m_Item != row.Get())
        return false;
    double value = current;
    if (ReadChangedDoubleItem(row.Get(), value, m_Notice) || m_Forced) {
        out = value;
        return true;
    }
    return false;
}

bool MediaChangeReader::Volume(const GridItemRef& row, double& place) const {
    double value = place;
    if (!Double(row, value, value))
        return false;
    // 130 is stored as 100. NaN would pass through the clamp unchanged, so a value that isn't
    // finite leaves place as it was, while the result still says the row was edited.
    if (std::isfinite(value))
        place = std::clamp(value, -100.0, 100.0);
    return true;
}

ResourceObjectRef ChooseAudioFile(CResourceLibrary& library, const std::string& filter) {
    // "Audio format is not recognized. File '%s' can not be opened."
    constexpr int kUnknownAudioFormatText = 24005;
    const auto chooser = qc::library::GetResourceFileChooser();
    // A missing chooser and a cancelled dialog both end as an empty path and return null without a
    // message.
    const std::optional<std::string> path =
        chooser ? chooser->ChooseFile(std::string(), filter, qc::library::kFindFileFlags)
                : std::nullopt;
    if (!path)
        return ResourceObjectRef();
    ResourceObjectRef added = library.GetOrAddAudio(*path);
    if (!added) {
        INT_PTR answer = 0;
        msg::ShowMessageFormat(answer, msg::CMessage(kUnknownAudioFormatText, 0x201, 0), nullptr,
                               path->c_str());
    }
    return added;
}

bool FillsMediaCategory(const CBaseObject& object, const GridRefreshContext& context) {
    return !context.refresh && context.grid && GetGridItemFactory() && object.GetContainer() &&
           !EditGroupHasOtherClass(object);
}

// The returned pointer owns nothing, and the shared pointer taken here ends with the call. A
// caller that needs the library for longer must take its own share, as ApplyAudioSourceChoice
// does.
CResourceLibrary* ObjectLibrary(const CBaseObject& object) {
    const std::shared_ptr<IResourceLibrary> shared = object.GetResourceLibrary();
    return shared ? shared->GetResourceStore() : nullptr;
}

bool ApplyAudioSourceChoice(CBaseObject& object, IGridItem* row, int kind,
                            const std::string& filter,
                            const std::function<void(const ResourceRef&)>& apply) {
    auto* list = dynamic_cast<IGridEnumItem*>(row);
    if (!list)
        return false;
    const int chosen = list->GetEnum();
    const int current = ObjectResourceId(object);
    const bool browse = kind == kMediaBrowseCommand;
    // Pressing the browse button leaves the selected entry as it is, so an equal id means "nothing
    // to do" only for a change of the list itself.
    if (chosen == current && !browse)
        return false;
    CResourceLibrary* store = ObjectLibrary(object);
    if (!store)
        return false;
    // Holds the library through the file dialog and the apply callback, during which the object
    // could let go of it.
    const std::shared_ptr<CResourceLibrary> library = store->shared_from_this();
    // Ids of 0 and below name no library resource, so such an entry leads to the file dialog just
    // as the browse button does.
    if (chosen > 0 && !browse) {
        if (ResourceObjectRef found = library->FindResourceByID(chosen, -1))
            apply(ResourceRef(found.Get()));
    } else {
        ResourceObjectRef added = ChooseAudioFile(*library, filter);
        if (!added) {
            // The list may already show the new entry while the object keeps its old source;
            // putting current back makes them agree again. The timeline isn't told, as nothing
            // changed.
            list->SetEnum(current);
            return false;
        }
        apply(ResourceRef(added.Get()));
    }
    RefreshSceneTimeline(&object);
    return true;
}

} // namespace qc::objects
