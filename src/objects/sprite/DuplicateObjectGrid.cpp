// The duplicate's rows in the property grid ("Duplicate object settings") and their changes,
// applied to the duplicate and to every duplicate of its edit group, with the mixed-value marks of
// each setting and the duration that follows the speed.
#include <algorithm>
#include <cmath>

#include "base/timecode/TimeCode.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/EditGroupSync.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/GridButtons.h"
#include "model/params/GridItemHelpers.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "objects/sprite/DuplicateObject.h"

using qc::project::CProject;
using qc::project::CScene;
using Settings = CDuplicateObject::Settings;

namespace {

// One text id serves both the caption lookup and the texts later attached to the category row, so
// the two cannot drift apart.
constexpr int kCategoryText = 26200;

// Each choice is a text id, its English caption and the value stored in the setting. A null row is
// accepted, so callers can pass a row whose creation failed without testing it first.
void AddChoices(IGridItem* row, std::initializer_list<std::tuple<int, const char*, int>> choices) {
    if (!row)
        return;
    for (const auto& [id, english, value] : choices)
        row->AddConstraint(GridCaptionText(id, english), value);
}

// The integer settings by their stored keys.
std::int32_t Settings::*IntField(const std::string& key) {
    // Maps a key to its member of Settings, so Apply and Mark treat all integer settings with one
    // piece of code. A new integer setting needs an entry here, otherwise both functions take its
    // key for an unknown one.
    static const std::pair<const char*, std::int32_t Settings::*> table[] = {
        {"SourceType", &Settings::SourceType},
        {"StretchImage", &Settings::StretchImage},
        {"FillBackground", &Settings::FillBackground},
        {"Mode", &Settings::Mode},
        {"UseAsContainer", &Settings::UseAsContainer},
        {"LoopMode", &Settings::LoopMode},
        {"PlayingBackwards", &Settings::PlayingBackwards},
        {"Reframing", &Settings::Reframing},
        {"UseAudioStretchMode", &Settings::UseAudioStretchMode},
        {"AudioStretchingMode", &Settings::AudioStretchingMode},
        {"AudioStretchingAntialiasing", &Settings::AudioStretchingAntialiasing},
        {"AudioTrack", &Settings::AudioTrack},
    };
    for (const auto& [name, place] : table)
        if (key == name)
            return place;
    // Null tells the caller that the key is not an integer setting. The colour, the volume, the
    // scene name and the duplicated object's id have other types or live outside Settings, and get
    // branches of their own.
    return nullptr;
}

// Must name the same keys as the rows FillPropertyGrid creates through boolRow, because these rows
// also show their mixed or synchronised state on key buttons. FillBackground has two values but is
// an enumeration row, so it is not listed.
bool IsBoolKey(const std::string& key) {
    return key == "StretchImage" || key == "UseAsContainer" || key == "PlayingBackwards";
}

} // namespace

// ---- group edits
// ----------------------------------------------------------------------------------

bool DuplicateGroupEdits::RecomputeDuration(CDuplicateObject& o,
                                            const DuplicateEditRecord& record) {
    // Only an object duplicate takes its length from a source in the container. For an image or
    // scene duplicate, or when no object is chosen, the duration stays as it is.
    if (o.m_Settings.SourceType != kDuplicateObject || o.m_DuplicatedObjectId == -1 ||
        !record.container)
        return false;
    CBaseObject* source = record.container->GetObjectByID(o.m_DuplicatedObjectId);
    if (!source)
        return false;
    const double ratio = o.GetSpeedRatio();
    // Written as a negated comparison so that a ratio that is not a number is refused along with
    // zero and negative ones, before it is used as a divisor.
    if (!(ratio > 0))
        return false;
    // A source of 100 frames gives 50 at ratio 2 and 200 at ratio 0.5. The lower bound keeps at
    // least one frame: a 1-frame source at ratio 4 gives 0.25, which rounds to 0 and is raised to
    // 1.
    const long duration = std::max(1L, std::lround(source->GetDuration() / ratio));
    // Has to be compared before the next statement overwrites the old duration.
    const bool changed = duration != o.GetDuration();
    o.SetDurationSimple(int(duration), true);
    o.UpdateCoordinateItems();
    // Group members are recomputed too, but the duration rows on display belong to the shown
    // object, so only its pass writes to them.
    if (&o == record.shown) {
        ObjectGridItems& items = o.GetGridItems();
        const IProject* project = o.GetProject();
        // The time code text depends on the project's frame rate; an object without a project is
        // formatted at 30 frames per second.
        const qc::TimeCodeFormat format =
            qc::MakeTimeCodeFormatForRate(project ? project->GetFrameRate() : 30.0);
        if (items.durationText)
            items.durationText->SetValue(qc::FormatTimeCode(format, int(duration), true));
        if (auto* n = dynamic_cast<IGridNumberItem*>(items.durationFrames.Get()))
            n->SetNumber(duration);
    }
    // The flag is only ever raised here, not reset, so after a walk over the group it tells
    // whether at least one object changed. The caller must start it at false.
    if (changed && record.changed)
        *record.changed = true;
    return changed;
}

// Reads the key's value from one source object, stores it in the object and its group members, and
// refreshes each straight after its store. With a null item nothing is stored and only the
// refreshes run, on the values the objects already hold.
void DuplicateGroupEdits::Apply(CDuplicateObject* object, IGridItem* item, const std::string& key,
                                const DuplicateEditRecord& record,
                                const PropertyChangeNotice* notice) {
    if (!object)
        return;
    // With a row, the value comes from the object the notice designates as synch source; without
    // one, from the object itself. If there is no such object, or it is not a duplicate, the
    // edited object stands in.
    auto* source =
        item ? dynamic_cast<CDuplicateObject*>(GetSynchSourceObject(object, notice)) : object;
    if (!source)
        source = object;
    // Runs after the new value is in the object, since several branches read the setting back.
    // What is dropped depends on the key: cached image, waveforms, duration or the private source
    // copy.
    const auto refresh = [&](CDuplicateObject& o) {
        if (key == "PlayingBackwards") {
            o.InvalidateCache();
        } else if (key == "Reframing") {
            RecomputeDuration(o, record);
        } else if (key == "LoopMode") {
            // The sound follows the loop mode, so waveforms go for every mode. Hiding also drops
            // the cached image, and fitting also invalidates the cached time.
            o.InvalidateWaveforms(0);
            if (o.m_Settings.LoopMode == kLoopHide)
                o.InvalidateCache();
            if (o.m_Settings.LoopMode == kLoopFit) {
                o.m_CachedTimeValid = false;
                o.InvalidateWaveforms(10);
            }
        } else if (key == "SourceType") {
            // The field already holds the new type; the setter is called with that same value
            // before the source is rebuilt, so that the rebuild works on the type as the setter
            // leaves it.
            o.SetSourceType(o.m_Settings.SourceType);
            o.UpdateSource();
        } else if (key == "DuplicatedObject" || key == "DuplicatedSceneID") {
            o.UpdateSource();
        } else if (key == "UseAudioStretchMode" || key == "AudioStretchingMode" ||
                   key == "AudioStretchingAntialiasing" || key == "AudioTrack") {
            o.InvalidateWaveforms(0);
        } else {
            // The remaining keys, such as the background, the resize mode, the container switch
            // and the volume, need no rebuild of the source, so dropping the cached image is
            // enough.
            o.InvalidateCache();
        }
    };
    const auto each = [&](const std::function<void(CDuplicateObject&)>& store) {
        ForObjectAndGroup<CDuplicateObject>(object, [&](CDuplicateObject& o) {
            // Storing and refreshing alternate object by object, so one object's refresh runs
            // while later members still hold their old values.
            if (item)
                store(o);
            refresh(o);
        });
    };
    if (std::int32_t Settings::*place = IntField(key)) {
        // Copied once before the walk, because the source may itself be among the objects visited
        // and a refresh may touch it. The other branches do the same.
        const std::int32_t value = source->m_Settings.*place;
        each([&](CDuplicateObject& o) { o.m_Settings.*place = value; });
        if (item && IsBoolKey(key))
            ShowSynchedBool(object, item, value != 0, notice);
    } else if (key == "BackgroundColor") {
        const std::uint32_t value = source->m_Settings.BackgroundColor;
        each([&](CDuplicateObject& o) { o.m_Settings.BackgroundColor = value; });
    } else if (key == "AudioVolume") {
        const double value = source->m_Settings.AudioVolume;
        each([&](CDuplicateObject& o) { o.m_Settings.AudioVolume = value; });
    } else if (key == "DuplicatedSceneID") {
        const std::string value = source->m_Settings.DuplicatedSceneID;
        each([&](CDuplicateObject& o) { o.m_Settings.DuplicatedSceneID = value; });
    } else if (key == "DuplicatedObject") {
        // The chosen object's id is a member of the duplicate itself, not of Settings, hence its
        // own branch under a key that names no setting.
        const std::int32_t value = source->m_DuplicatedObjectId;
        each([&](CDuplicateObject& o) { o.m_DuplicatedObjectId = value; });
    } else {
        // An unknown key stores nothing, refreshes nothing and leaves the row's highlight alone.
        return;
    }
    // The object and its group now share one value, so the mixed-value mark no longer applies.
    if (item)
        item->SetHighlight(false);
}

// Highlights the row when the edit group disagrees on the key's setting. Both pointers may be
// null, which lets FillPropertyGrid mark rows without checking that they were created.
void DuplicateGroupEdits::Mark(bool group, const CDuplicateObject* object, IGridItem* item,
                               const std::string& key) {
    if (!object || !item)
        return;
    // Stays false without a group, so marking a row for a single object clears an earlier
    // highlight.
    bool differs = false;
    if (group) {
        if (std::int32_t Settings::*place = IntField(key)) {
            // The predicate states when two duplicates agree; the member pointer is captured by
            // value, so one lambda fits every integer setting.
            differs = GroupValueDiffers(
                object, [place](const CDuplicateObject& a, const CDuplicateObject& b) {
                    return a.m_Settings.*place == b.m_Settings.*place;
                });
        } else if (key == "BackgroundColor") {
            differs =
                GroupValueDiffers(object, [](const CDuplicateObject& a, const CDuplicateObject& b) {
                    return a.m_Settings.BackgroundColor == b.m_Settings.BackgroundColor;
                });
        } else if (key == "AudioVolume") {
            // An unordered value (not a number) counts as different; 0.0 and -0.0 are equal.
            differs =
                GroupValueDiffers(object, [](const CDuplicateObject& a, const CDuplicateObject& b) {
                    return a.m_Settings.AudioVolume == b.m_Settings.AudioVolume;
                });
        } else if (key == "DuplicatedSceneID") {
            differs =
                GroupValueDiffers(object, [](const CDuplicateObject& a, const CDuplicateObject& b) {
                    return a.m_Settings.DuplicatedSceneID == b.m_Settings.DuplicatedSceneID;
                });
        } else if (key == "DuplicatedObject") {
            differs =
                GroupValueDiffers(object, [](const CDuplicateObject& a, const CDuplicateObject& b) {
                    return a.m_DuplicatedObjectId == b.m_DuplicatedObjectId;
                });
        } else {
            // Only a group gets here with an unknown key, and the row then keeps its present mark.
            // Without a group the key is not looked at before the highlight is cleared.
            return;
        }
    }
    item->SetHighlight(differs);
    if (IsBoolKey(key))
        SetItemKeyButtonsState(item, differs);
}

// ---- the grid
// -------------------------------------------------------------------------------------

void CDuplicateObject::ReleaseGridItems() {
    CDrawableObject::ReleaseGridItems();
    // Assigning an empty set releases all row references at once, including those of rows added to
    // GridRows later.
    m_Rows = GridRows{};
}

void CDuplicateObject::FillPropertyGrid(const GridRefreshContext& context) {
    // The references are emptied before the early returns below. OnPropertyChanged recognises a
    // row by comparing it with them, so a fill that stops short leaves no old row to match.
    m_Rows = GridRows{};
    CDrawableObject::FillPropertyGrid(context);
    IGridItemFactory* factory = GetGridItemFactory();
    IObjectsContainer* container = GetContainer();
    if (context.refresh || !context.grid || !factory || !container)
        return;
    const std::vector<CBaseObject*>& members = GetEditGroup();
    // A group holding an object of another class gets no duplicate rows at all, since their
    // settings exist only in duplicates.
    for (CBaseObject* member : members)
        if (member && member->GetClassId() != kClassDuplicate)
            return;
    const bool group = !members.empty();
    const Settings& s = m_Settings;
    IGridItem* category =
        context.grid->AddGridCategory(GridCaptionText(kCategoryText, "Duplicate object settings"));
    if (!category)
        return;
    m_Rows.category = GridItemRef(category);
    SetGridItemTextsById(category, kCategoryText);
    // Every row is marked right after it is made and given its value; outside a group this only
    // clears the highlight.
    const auto mark = [&](IGridItem* row, const char* key) {
        DuplicateGroupEdits::Mark(group, this, row, key);
    };
    const auto enumRow = [&](IGridItem* parent, const char* caption, int value, int text,
                             GridItemRef& keep) {
        return AddKeptGridRow(parent, factory->CreateEnumItem(caption, value), text, keep);
    };

    auto* type = enumRow(category, "Source type", s.SourceType, 26202, m_Rows.sourceType);
    AddChoices(type, {{26203, "Object's image duplicate", 0},
                      {26204, "Object duplicate", 1},
                      {26205, "Scene duplicate", 2}});
    if (type)
        type->SetEnum(s.SourceType);
    mark(type, "SourceType");

    // A scene duplicate picks from the project's scenes and stores a name. The other two types
    // share a list of objects and store an object id.
    if (s.SourceType == kDuplicateScene) {
        const std::vector<CScene*> scenes = OfferedScenes();
        int selected = -1;
        CProject* project = dynamic_cast<CProject*>(GetProject());
        auto* choice = enumRow(category, "Duplicated object", -1, 26201, m_Rows.sceneChoice);
        if (choice && project) {
            const auto& all = project->GetScenes();
            for (CScene* scene : scenes) {
                // The choice's value is the scene's index in the whole project, not in the offered
                // list, because OnPropertyChanged looks the scene up by project index. With scenes
                // A, B and C where B is not offered, C is the second choice but has value 2.
                int index = 0;
                for (; index < int(all.size()) && all[std::size_t(index)].Get() != scene; ++index) {
                }
                choice->AddConstraint(scene->GetSceneName(), index);
                // The setting is matched by scene name, and the first match wins if two offered
                // scenes share one.
                if (selected < 0 && scene->GetSceneName() == s.DuplicatedSceneID)
                    selected = index;
            }
            // Filling the grid changes the setting here: a stored name that matches no offered
            // scene is cleared, so it agrees with the row, which then shows -1. The source copy is
            // not rebuilt by this.
            if (selected < 0)
                m_Settings.DuplicatedSceneID.clear();
            choice->SetEnum(selected);
        }
        mark(choice, "DuplicatedSceneID");
    } else {
        auto* choice = enumRow(category, "Duplicated object", m_DuplicatedObjectId, 26201,
                               m_Rows.objectChoice);
        if (choice) {
            // Offers the container's objects that CanDuplicate accepts. The value is the object's
            // id, so OnPropertyChanged can store the row's value directly.
            if (auto* entities = dynamic_cast<CDiagramEntityContainer*>(container))
                for (int i = 0; i < entities->GetSize(); ++i)
                    if (auto* o = dynamic_cast<CBaseObject*>(entities->GetAt(i));
                        o && CanDuplicate(o))
                        choice->AddConstraint(o->GetTypeAndName(), o->GetObjectId());
            choice->SetEnum(m_DuplicatedObjectId);
        }
        mark(choice, "DuplicatedObject");
    }

    const auto boolRow = [&](const char* caption, int value, int text, GridItemRef& keep,
                             const char* key) {
        auto* row = AddKeptGridRow(
            category, factory->CreateBoolCtrlItem(caption, value != 0, nullptr), text, keep);
        mark(row, key);
        return row;
    };
    // The rule flag is true for object and scene duplicates, whose background rows are locked
    // while they act as containers. An image duplicate has no container row and passes false, so a
    // leftover UseAsContainer of 1 does not lock its background.
    const auto fillRows = [&](bool readOnlyRule) {
        auto* fill = enumRow(category, "Fill background", s.FillBackground, 26082, m_Rows.fill);
        AddChoices(fill, {{28153, "Transparent", 0}, {28154, "Solid", 1}});
        // The colour row is a child of the fill row, so without that parent there is nothing more
        // to add.
        if (!fill)
            return;
        fill->SetEnum(s.FillBackground);
        mark(fill, "FillBackground");
        auto* color = AddKeptGridRow(fill, factory->CreateKitColorItem("Color", s.BackgroundColor),
                                     26083, m_Rows.color);
        mark(color, "BackgroundColor");
        const bool readOnly = readOnlyRule && s.UseAsContainer == 1;
        fill->SetReadOnly(readOnly);
        if (color)
            color->SetReadOnly(readOnly);
        fill->Expand();
    };

    // Object and scene duplicates play on their own time line and get loop, speed and sound rows.
    // An image duplicate only copies a picture and gets the scaling rows instead.
    if (s.SourceType != kDuplicateImage) {
        boolRow("Use as container", s.UseAsContainer, 26261, m_Rows.useAsContainer,
                "UseAsContainer");
        fillRows(true);
        auto* loop = enumRow(category, "Loop mode", s.LoopMode, 26328, m_Rows.loopMode);
        AddChoices(loop, {{27230, "Hide the image at the end of the video", 1},
                          {27231, "Show last frame at the end of the video", 2},
                          {27232, "Loop video", 3},
                          {27235, "Play entire video", 4}});
        if (loop)
            loop->SetEnum(s.LoopMode);
        mark(loop, "LoopMode");
        boolRow("Playing backwards", s.PlayingBackwards, 26327, m_Rows.backwards,
                "PlayingBackwards");
        auto* speed = AddKeptGridRow(category, factory->CreateNumberItem("Speed", s.Reframing),
                                     26078, m_Rows.speed);
        // The same limits as the clamp in OnPropertyChanged; change both together.
        SetGridItemSpinRange(speed, 1, 10000);
        // When the entire video is fitted, the speed is not the user's to set. OnPropertyChanged
        // repeats this lock when the loop mode changes, as the grid is not refilled then.
        if (speed)
            speed->SetReadOnly(s.LoopMode == kLoopFit);
        mark(speed, "Reframing");
        auto* stretch = enumRow(category, "Sound stretching mode", s.UseAudioStretchMode, 27411,
                                m_Rows.stretchMode);
        AddChoices(stretch, {{27412, "Do not use stretching", 0},
                             {27413, "Tempo change", 1},
                             {27414, "Rate change", 2}});
        if (stretch) {
            stretch->SetEnum(s.UseAudioStretchMode);
            mark(stretch, "UseAudioStretchMode");
            auto* mode = enumRow(stretch, "Mode", s.AudioStretchingMode, 27402, m_Rows.audioMode);
            AddChoices(mode, {{27403, "Music", 0}, {27404, "Voice", 1}});
            auto* aa = enumRow(stretch, "Antialiasing", s.AudioStretchingAntialiasing, 26089,
                               m_Rows.antialiasing);
            AddChoices(aa, {{26283, "Without antialiasing", 0}, {26284, "Use antialiasing", 1}});
            // Both child rows are treated alike: value, lock while stretching is off, mark. Either
            // pointer may be null, which the cast and the tests tolerate.
            for (auto [row, key, value] :
                 {std::tuple{static_cast<IGridItem*>(mode), "AudioStretchingMode",
                             s.AudioStretchingMode},
                  std::tuple{static_cast<IGridItem*>(aa), "AudioStretchingAntialiasing",
                             s.AudioStretchingAntialiasing}}) {
                if (auto* e = dynamic_cast<IGridEnumItem*>(row))
                    e->SetEnum(value);
                if (row)
                    row->SetReadOnly(s.UseAudioStretchMode == 0);
                mark(row, key);
            }
        }
        auto* volume =
            AddKeptGridRow(category, factory->CreateDoubleItem("Audio volume (dB)", s.AudioVolume),
                           26253, m_Rows.volume);
        // Without an audio track there is no volume to adjust; choosing a track unlocks the row in
        // OnPropertyChanged.
        if (volume)
            volume->SetReadOnly(s.AudioTrack == -1);
        mark(volume, "AudioVolume");
        auto* track = enumRow(category, "Audio track", s.AudioTrack, 26254, m_Rows.track);
        if (track) {
            track->AddConstraint(GridCaptionText(26326, "Don't use audio"), -1);
            // Tracks are stored from zero and shown from one, so value 0 reads as track 1, while
            // -1 means no sound.
            track->AddConstraint(GridCaptionText(20056, "Track") + " 1", 0);
            track->SetEnum(s.AudioTrack);
        }
        mark(track, "AudioTrack");
    } else {
        boolRow("Stretch image", s.StretchImage, 26070, m_Rows.stretchImage, "StretchImage");
        auto* mode = enumRow(category, "Resize mode", s.Mode, 26071, m_Rows.resizeMode);
        AddChoices(mode, {{26072, "Nearest neighbor interpolation", 1},
                          {26073, "Linear interpolation", 2},
                          {26074, "Cubic interpolation", 4},
                          {26075, "Supersampling interpolation", 8},
                          {26076, "Lanczos interpolation", 16}});
        if (mode)
            mode->SetEnum(s.Mode);
        mark(mode, "Mode");
        fillRows(false);
    }
    category->Expand();
}

// Lets the base handle the change first, then finds the duplicate's row it came from, reads the
// value, and passes it through Apply to the object and its group. Finally it updates the locks of
// rows that depend on the setting.
int CDuplicateObject::OnPropertyChanged(PropertyChange& change) {
    const int base = CDrawableObject::OnPropertyChanged(change);
    IObjectsContainer* container = GetContainer();
    IGridItem* item = change.Item();
    if (!container || !item)
        return base;
    PropertyChangeNotice* notice = &change.notice;
    // A request to apply to the group or synchronise must go through even when the row's own value
    // did not change, because other members may differ.
    const bool again = change.ApplyToGroup() || change.ButtonId() == kSynchWithKind;
    bool durationChanged = false;
    // RecomputeDuration reports through this pointer while Apply runs, so durationChanged is
    // meaningful only after the speed row has been applied.
    const DuplicateEditRecord record{&durationChanged, container, this};
    const auto apply = [&](const char* key) {
        DuplicateGroupEdits::Apply(this, item, key, record, notice);
    };
    // Returns true only when the change came from this row and was applied. A false result lets
    // the chain below go on to its next test. Kind 0 reads an enumeration, 1 a switch, and 2 a
    // number with limits.
    const auto intRow = [&](GridItemRef& row, std::int32_t Settings::*place, const char* key,
                            int kind) -> bool {
        if (!row || item != row.Get())
            return false;
        // Starts from the current setting, so a repeated application without a change passes that
        // value on.
        int value = m_Settings.*place;
        bool changed = false;
        if (kind == 0) {
            changed = ReadChangedEnumItem(item, value, notice);
        } else if (kind == 1) {
            changed = ReadChangedBoolItem(item, value, notice);
        } else {
            // Number rows read through the enumeration form.
            changed = ReadChangedEnumItem(item, value, notice);
            // A typed 0 becomes 1 and 20000 becomes 10000, which keeps the stored speed positive.
            value = std::clamp(value, 1, 10000);
        }
        if (!changed && !again)
            return false;
        // Stored before applying, because Apply reads the value back from the source object,
        // normally this one. A synch source may replace it, so the locks below are computed from
        // m_Settings rather than from the local value.
        m_Settings.*place = value;
        apply(key);
        return true;
    };
    int result = base;
    if (intRow(m_Rows.sourceType, &Settings::SourceType, "SourceType", 0)) {
        result = 1;
        // Each source type has its own set of rows, so the grid has to be built again.
        change.refillGrid = 1;
    } else if (m_Rows.sceneChoice && item == m_Rows.sceneChoice.Get()) {
        int index = -1;
        if (ReadChangedEnumItem(item, index, notice) || again) {
            CProject* project = dynamic_cast<CProject*>(GetProject());
            m_Settings.DuplicatedSceneID.clear();
            // An index outside the project's scenes, such as -1 for no choice, leaves the name
            // empty.
            if (project && index >= 0 && index < int(project->GetScenes().size()))
                if (auto* scene =
                        dynamic_cast<CScene*>(project->GetScenes()[std::size_t(index)].Get()))
                    m_Settings.DuplicatedSceneID = scene->GetSceneName();
            apply("DuplicatedSceneID");
            result = 1;
        }
    } else if (m_Rows.objectChoice && item == m_Rows.objectChoice.Get()) {
        int id = m_DuplicatedObjectId;
        if (ReadChangedEnumItem(item, id, notice) || again) {
            m_DuplicatedObjectId = id;
            apply("DuplicatedObject");
            result = 1;
        }
    } else if (intRow(m_Rows.useAsContainer, &Settings::UseAsContainer, "UseAsContainer", 1)) {
        // The same lock as in fillRows, applied to the existing rows because the grid is not
        // refilled for this change.
        for (GridItemRef* row : {&m_Rows.fill, &m_Rows.color})
            if (*row)
                (*row)->SetReadOnly(m_Settings.UseAsContainer == 1);
    } else if (intRow(m_Rows.stretchImage, &Settings::StretchImage, "StretchImage", 1) ||
               intRow(m_Rows.resizeMode, &Settings::Mode, "Mode", 0) ||
               intRow(m_Rows.fill, &Settings::FillBackground, "FillBackground", 0)) {
    } else if (m_Rows.color && item == m_Rows.color.Get()) {
        std::uint32_t value = m_Settings.BackgroundColor;
        if (ReadChangedIntItem(item, value, notice) || again) {
            m_Settings.BackgroundColor = value;
            apply("BackgroundColor");
        }
    } else if (intRow(m_Rows.loopMode, &Settings::LoopMode, "LoopMode", 0)) {
        if (m_Rows.speed)
            m_Rows.speed->SetReadOnly(m_Settings.LoopMode == kLoopFit);
    } else if (intRow(m_Rows.backwards, &Settings::PlayingBackwards, "PlayingBackwards", 1)) {
    } else if (intRow(m_Rows.speed, &Settings::Reframing, "Reframing", 2)) {
        // Raised only when a duration really changed. By now all members have their new lengths,
        // so the layers are arranged on final values, and the scene's duration is updated once,
        // after them.
        if (durationChanged) {
            IObjectGridServices& services = GetObjectGridServices();
            ForObjectAndGroup<CDuplicateObject>(this, [&](CDuplicateObject& o) {
                if (CLayerObject* layer = container->GetLayerOfObject(&o))
                    container->ArrangeLayerObjects(layer);
            });
            if (services.HasTimeline(this))
                services.UpdateSceneDuration(false);
        }
    } else if (intRow(m_Rows.stretchMode, &Settings::UseAudioStretchMode, "UseAudioStretchMode",
                      0)) {
        for (GridItemRef* row : {&m_Rows.audioMode, &m_Rows.antialiasing})
            if (*row)
                (*row)->SetReadOnly(m_Settings.UseAudioStretchMode == 0);
    } else if (intRow(m_Rows.audioMode, &Settings::AudioStretchingMode, "AudioStretchingMode", 0) ||
               intRow(m_Rows.antialiasing, &Settings::AudioStretchingAntialiasing,
                      "AudioStretchingAntialiasing", 0)) {
    } else if (m_Rows.volume && item == m_Rows.volume.Get()) {
        double value = m_Settings.AudioVolume;
        if (ReadChangedDoubleItem(item, value, notice) || again) {
            // Limits the volume to 100 dB either way, so 150 is stored as 100.
            m_Settings.AudioVolume = std::clamp(value, -100.0, 100.0);
            apply("AudioVolume");
        }
    } else if (intRow(m_Rows.track, &Settings::AudioTrack, "AudioTrack", 0)) {
        if (m_Rows.volume)
            m_Rows.volume->SetReadOnly(m_Settings.AudioTrack == -1);
    }
    // The base's result stands except for a new source type, scene or object, which report 1.
    return result;
}
