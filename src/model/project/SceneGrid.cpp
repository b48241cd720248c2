// The scene's page of the properties window: title, description, export switch, template
// metadata, the duration and its mode, the background and the audio gain.
#include <algorithm>
#include <cmath>

#include "base/langstrings/LanguageManager.h"
#include "base/messages/Message.h"
#include "base/timecode/TimeCode.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/GridItemHelpers.h"
#include "model/project/ProjectResourceLibrary.h"
#include "model/project/ProjectSettings.h"
#include "model/project/PropertyPagePorts.h"
#include "model/project/PropertyPageRows.h"
#include "model/project/SceneSettings.h"
#include "platform/win/Text.h"

namespace qc::project {
namespace {

// The largest int. It bounds both duration rows and the clamps below, so a typed length is cut to
// a value that fits before it is converted to int.
constexpr int kMaxDurationSpin = 0x7FFFFFFF;
// Ids of the two "..." buttons. BuildPropertyGrid hands them out and ChooseTemplateImage finds
// them again in the notice's kind.
constexpr int kButtonThumbnail = 1002;
constexpr int kButtonPreview = 1003;
constexpr int kImageType = 0;

// Labels of the template types 0 to 6 (strings 28205, 28207, 28206, 28208, 28209, 28214, 28216).
constexpr int kTemplateTypeStrings[] = {28205, 28207, 28206, 28208, 28209, 28214, 28216};
// Fallback texts, index for index with kTemplateTypeStrings. The loop in BuildPropertyGrid reads
// both with the same v from 0 to 6, so a new type needs an entry in each.
constexpr const char* kTemplateTypeNames[] = {"None",  "Intro",       "Title",  "Transition",
                                              "Outro", "Lower third", "Overlay"};

using pagerows::As;
using pagerows::Is;
using pagerows::ShowError;

void ShowErrorWithPath(int id, const std::string& path) {
    INT_PTR answer = 0;
    msg::ShowMessageFormat(answer, msg::CMessage(std::uint32_t(id), 1 | (2 << 8), 0), nullptr,
                           path.c_str());
}

// Null without a project, or when the project's library is not a CProjectResourceLibrary. The grid
// then gets no image rows, and a chosen file is not taken over.
std::shared_ptr<CResourceLibrary> LibraryOf(CProjectSettings* project) {
    if (!project)
        return {};
    auto* holder = dynamic_cast<CProjectResourceLibrary*>(project->GetLibrary().get());
    return holder ? holder->GetLibrary() : nullptr;
}

// The old choices are cleared first, so the same row can be filled again after an image joined the
// library without listing anything twice.
void FillImageChoices(IGridItem* row, const CResourceLibrary& library) {
    std::vector<CResourceLibrary::Constraint> constraints;
    library.AddResourceConstraints(&constraints, kImageType);
    row->ClearConstraints();
    for (const auto& c : constraints)
        row->AddConstraint(c.text, c.data);
}

// ms x rate / 1000 rounded up, the product truncated after adding 1e-8; at least 1.
int FramesOfMs(double ms, double rate) {
    // Zero, negative, infinite and NaN times end here as one frame, so none of them reaches the
    // conversion to int.
    if (!std::isfinite(ms) || ms <= 0)
        return 1;
    // Cutting the product first keeps a small excess from costing a whole frame: 33.36 ms at 30
    // fps is 1000.8, cut to 1000, so 1 frame instead of 2. A real excess still rounds up: 1001 ms
    // gives 30030, and so 31 frames.
    const double product = std::floor(ms * rate + 1e-8);
    const double frames = std::ceil(product / 1000.0);
    return int(std::clamp(frames, 1.0, double(kMaxDurationSpin)));
}

} // namespace

// Each row that may be edited is kept in m_GridItems, because OnGridItemChanged finds out what was
// edited by comparing the notice with these kept rows. Rows that depend on another one are added
// below it, not below the category.
void CSceneSettings::BuildPropertyGrid(IGrid* grid) {
    // This comes before the null check, so a call without a grid or a factory also starts from
    // forgotten rows.
    ForgetGridItems();
    IGridItemFactory* factory = GetGridItemFactory();
    if (!grid || !factory)
        return;
    GridItems& items = m_GridItems;
    IGridItem* cat = grid->AddGridCategory("Scene settings");
    if (!cat)
        return;
    items.category = GridItemRef(cat);
    SetGridItemTextsById(cat, 26020);
    IPropertyPagePorts& ports = GetPropertyPagePorts();

    AddKeptGridRow(cat, factory->CreateItem("Title", m_Title), 26021, items.title);
    AddKeptGridRow(cat, factory->CreateItem("Description", m_Description), 26032,
                   items.description);
    AddKeptGridRow(cat, factory->CreateBoolCtrlItem("Enabled", m_Enabled != 0, nullptr), 26022,
                   items.enabled);

    // Publishing mode shows the template rows whatever the settings say. Otherwise the option must
    // be on and the project must have no password; a scene without a project counts as not locked.
    const bool publishing = ports.TemplatePublishingMode();
    const bool locked = m_Project && !m_Project->GetPassword().empty();
    if (publishing || (ports.ShowTemplatesProperties() && !locked)) {
        if (IGridEnumItem* type =
                AddKeptGridRow(cat, factory->CreateEnumItem("Type of template", m_TemplateType),
                               28204, items.templateType)) {
            auto& strings = qc::base::CLanguageManager::Instance();
            // The value of a choice is the type number itself, so GetEnum on this row can go
            // straight into SetTemplateType.
            for (int v = 0; v < 7; ++v)
                type->AddConstraint(
                    strings.GetStringById(kTemplateTypeStrings[v], kTemplateTypeNames[v]), v);
            type->SetEnum(m_TemplateType);
            AddKeptGridRow<IGridItem>(type,
                                      factory->CreateItem("Title translations", m_TitleTranslation),
                                      28211, items.titleTranslation);
            AddKeptGridRow<IGridItem>(type, factory->CreateItem("Template group", m_TemplateGroup),
                                      28212, items.templateGroup);
            AddKeptGridRow<IGridItem>(type,
                                      factory->CreateItem("Group translations", m_GroupTranslation),
                                      28213, items.groupTranslation);
            // Without a library there are no images to offer, so both image rows stay out and
            // ChooseTemplateImage finds nothing to handle.
            if (const auto library = LibraryOf(m_Project)) {
                // Builds one image row with its browse button. Both rows share the code and differ
                // in the kept reference, the stored image id and the button id.
                auto image = [&](GridItemRef& keep, const char* caption, int id, int value,
                                 int button) {
                    IGridEnumItem* row =
                        AddKeptGridRow(type, factory->CreateEnumItem(caption, value), id, keep);
                    if (!row)
                        return;
                    // The choices have to be there before the stored image is selected among them.
                    FillImageChoices(row, *library);
                    row->SetEnum(value);
                    if (IGridInplaceButton* b =
                            row->AddInplaceButton(GridButtonKind::Kit, button)) {
                        b->SetCaption("...");
                        b->SetTooltip(LoadStringById(20110));
                    }
                };
                image(items.templateThumbnail, "Template thumbnail", 28210, m_TemplateThumbnail,
                      kButtonThumbnail);
                image(items.templatePreview, "Template preview", 28847, m_TemplatePreview,
                      kButtonPreview);
            }
            // The outer condition also lets in ordinary editing with the template option on, so
            // the link needs its own check for publishing mode.
            if (publishing)
                AddKeptGridRow<IGridItem>(type, factory->CreateItem("Template link", m_Link), 28215,
                                          items.templateLink);
        }
    }

    if (IGridItem* duration =
            AddKeptGridRow(cat, factory->CreateItem("Scene duration", ""), 26024, items.duration)) {
        AddKeptGridRow<IGridItem>(
            duration,
            factory->CreateBoolCtrlItem("Automatically calculated", m_Automatic != 0, nullptr),
            26025, items.automatic);
        // The same rate-based format is rebuilt in OnGridItemChanged to read the typed text back,
        // so both places must derive it from the effective frame rate.
        const TimeCodeFormat format = MakeTimeCodeFormatForRate(GetEffectiveFrameRate());
        if (IGridItem* ms = AddKeptGridRow(
                duration,
                factory->CreateItem("Duration (ms)", FormatTimeCode(format, GetDuration(), false)),
                26026, items.durationMs))
            AddGridItemSpinButton(ms, format, 1, kMaxDurationSpin);
        // The length is stored in frames. This row shows the number itself, while the row above
        // shows the same number as a time code.
        if (IGridNumberItem* frames = AddNumberGridItem(
                duration, "Duration (frames)", GetDuration(), true, false, 1, kMaxDurationSpin)) {
            items.durationFrames = GridItemRef(frames);
            SetGridItemTextsById(frames, 26027);
        }
        // An automatic length comes from the objects, so neither row may be typed into until the
        // switch is turned off.
        SetGridItemReadOnly(items.durationMs.Get(), m_Automatic != 0);
        SetGridItemReadOnly(items.durationFrames.Get(), m_Automatic != 0);
        duration->Expand();
    }

    if (IGridItem* use = AddKeptGridRow<IGridItem>(
            cat, factory->CreateBoolCtrlItem("Use project color", m_UseParentColor != 0, nullptr),
            26029, items.useParentColor)) {
        AddKeptGridRow<IGridItem>(
            use, factory->CreateKitColorItem("Background color", m_BackgroundColor), 26028,
            items.backgroundColor);
        if (IGridNumberItem* level =
                AddNumberGridItem(use, "Opacity level", m_TransparentLevel, true, false, 0, 100)) {
            items.opacity = GridItemRef(level);
            SetGridItemTextsByKey(level, "Common.OpacityLevel");
        }
        // The scene's own colour and opacity can be edited only while the project's colour is not
        // in use. OnGridItemChanged repeats these two calls when the switch changes.
        SetGridItemReadOnly(items.backgroundColor.Get(), m_UseParentColor != 0);
        SetGridItemReadOnly(items.opacity.Get(), m_UseParentColor != 0);
        use->Expand();
    }
    if (IGridItem* volume = AddKeptGridRow(
            cat, factory->CreateItem("Audio volume (dB)", pagerows::VolumeText(m_AudioVolume)),
            26031, items.audioVolume)) {
        SetGridItemSpinRange(volume, -100, 100);
        // A project with zero audio channels locks the volume; without a project it stays
        // editable.
        SetGridItemReadOnly(volume, m_Project && m_Project->GetChannels() == 0);
    }
    cat->Expand();
}

// Both rows are written from the one stored length, so an edit in either of them shows up in the
// other. A row that was not created is passed over.
void CSceneSettings::RefreshDurationItems() {
    const TimeCodeFormat format = MakeTimeCodeFormatForRate(GetEffectiveFrameRate());
    if (m_GridItems.durationMs)
        m_GridItems.durationMs->SetValue(FormatTimeCode(format, GetDuration(), false));
    if (auto* frames = As<IGridNumberItem>(m_GridItems.durationFrames))
        frames->SetNumber(GetDuration());
}

// Handles one of the two image rows. True means the notice belonged to this row, even if the
// choice was cancelled or failed; false lets the caller try the other row.
bool CSceneSettings::ChooseTemplateImage(GridItemRef& item, std::int32_t& stored,
                                         PropertyChangeNotice& notice) {
    auto* row = As<IGridEnumItem>(item);
    if (!row)
        return false;
    // Either button id is accepted here, so it is the button's owning row that tells the thumbnail
    // from the preview.
    const bool browse = notice.button && notice.button->GetItem() == row &&
                        (notice.kind == kButtonThumbnail || notice.kind == kButtonPreview);
    if (!browse && notice.item != row)
        return false;
    if (browse)
        notice.handled = 1;
    // Without a selected choice the enum value means nothing, so it is replaced by -1.
    const int chosen = row->GetSelectedConstraintIndex() >= 0 ? row->GetEnum() : -1;
    // Picking a listed image ends here. The browse button, and a change that leaves no valid
    // choice, go on to the file dialog.
    if (!browse && chosen >= 0) {
        if (chosen != stored)
            Store(stored, chosen);
        return true;
    }
    std::string path;
    const auto library = LibraryOf(m_Project);
    // A cancelled dialog or a missing library puts the row back to the stored image, so the grid
    // never shows a choice that was not saved.
    if (!library || !GetPropertyPagePorts().ChooseImageFile(&path) || path.empty()) {
        row->SetEnum(stored);
        return true;
    }
    const ResourceObjectRef resource = library->GetOrAddImage(path);
    if (!resource) {
        ShowErrorWithPath(24001, path);
        row->SetEnum(stored);
        return true;
    }
    // The list was built before this image joined the library, so it is filled again; only then
    // can the new id be selected.
    FillImageChoices(row, *library);
    Store(stored, resource->GetObjectID());
    row->SetEnum(stored);
    return true;
}

// Compares the notice with the kept rows and passes the edit to the matching setter. The title
// returns early, while the other rows are tested one after another. Where a row shows a derived or
// corrected value, it is written back from the stored state afterwards.
void CSceneSettings::OnGridItemChanged(PropertyChangeNotice& notice) {
    GridItems& items = m_GridItems;
    if (Is(items.title, notice)) {
        std::string title = items.title->GetValue();
        const auto first = title.find_first_not_of(" \t\r\n");
        // Trims blanks at both ends: in "  Intro " the first letter is at 2 and the last at 6, so
        // 6 - 2 + 1 = 5 characters remain. A text of blanks alone becomes empty and is refused
        // below.
        title = first == std::string::npos
                    ? std::string()
                    : title.substr(first, title.find_last_not_of(" \t\r\n") - first + 1);
        // Titles must be unique within the project. The scene itself is skipped, so entering its
        // own title again is no conflict, and the comparison uses the trimmed text.
        bool taken = false;
        if (m_Project)
            for (const SceneRef& scene : m_Project->GetScenes())
                if (scene && scene.Get() != this && scene->GetTitle() == title)
                    taken = true;
        // A refused title leaves the scene as it was and returns the row to the stored title.
        if (title.empty() || taken) {
            ShowError(title.empty() ? 24037 : 24038);
            items.title->SetValue(m_Title);
        } else if (title != m_Title) {
            SetTitle(title);
            items.title->SetValue(m_Title);
        }
        return;
    }
    {
        // One local serves five text rows. It is loaded with the stored value before each read,
        // and a setter runs only when the read reports a change.
        std::string value = m_Description;
        if (ReadChangedStringItem(items.description.Get(), value, &notice))
            SetDescription(value);
        int enabled = m_Enabled;
        if (ReadChangedBoolItem(items.enabled.Get(), enabled, &notice))
            SetEnabled(enabled);
        std::uint32_t color = m_BackgroundColor;
        if (ReadChangedIntItem(items.backgroundColor.Get(), color, &notice))
            SetBackgroundColor(color);
        if (Is(items.opacity, notice)) {
            // The range is enforced here as well as in the row: 250 is stored as 100 and -5 as 0.
            const long level =
                std::clamp(As<IGridNumberItem>(items.opacity)->GetNumber(), 0L, 100L);
            if (level != m_TransparentLevel)
                SetTransparentLevel(int(level));
        }
        if (Is(items.audioVolume, notice)) {
            const double volume =
                pagerows::TypedVolume(items.audioVolume->GetValue(), m_AudioVolume);
            if (volume != m_AudioVolume)
                SetAudioVolume(volume);
            // Written back even when the volume did not change, so the typed text always gives way
            // to the standard form of the stored value.
            items.audioVolume->SetValue(pagerows::VolumeText(m_AudioVolume));
        }
        if (Is(items.templateType, notice)) {
            // The clamp keeps the type within the seven entries of the template type tables.
            const int type = std::clamp(As<IGridEnumItem>(items.templateType)->GetEnum(), 0, 6);
            if (type != m_TemplateType)
                SetTemplateType(type);
        }
        value = m_TitleTranslation;
        if (ReadChangedStringItem(items.titleTranslation.Get(), value, &notice))
            SetTitleTranslation(value);
        value = m_TemplateGroup;
        if (ReadChangedStringItem(items.templateGroup.Get(), value, &notice))
            SetTemplateGroup(value);
        value = m_GroupTranslation;
        if (ReadChangedStringItem(items.groupTranslation.Get(), value, &notice))
            SetTemplateGroupTranslation(value);
        value = m_Link;
        if (ReadChangedStringItem(items.templateLink.Get(), value, &notice))
            SetLink(value);
    }
    int automatic = m_Automatic;
    if (ReadChangedBoolItem(items.automatic.Get(), automatic, &notice)) {
        SetAutomatic(automatic);
        // Turning the switch on applies the objects' length at once and moves the timeline only if
        // the length differs. Turning it off keeps the current length and just unlocks the rows.
        if (automatic) {
            const int length = ComputeObjectsDuration(nullptr);
            if (length != GetDuration()) {
                SetDuration(length, false, nullptr);
                GetPropertyPagePorts().SynchTimelinePositions();
            }
            RefreshDurationItems();
        }
        SetGridItemReadOnly(items.durationMs.Get(), automatic != 0);
        SetGridItemReadOnly(items.durationFrames.Get(), automatic != 0);
    }
    // -1 means that neither duration row changed. Both branches below give at least 1, so the
    // later test for 1 or more is enough to tell.
    int frames = -1;
    if (Is(items.durationMs, notice)) {
        const TimeCodeFormat format = MakeTimeCodeFormatForRate(GetEffectiveFrameRate());
        const double ms = ParseTimeString(format, items.durationMs->GetValue(), false);
        frames = FramesOfMs(ms, GetEffectiveFrameRate());
    } else if (Is(items.durationFrames, notice)) {
        frames = int(std::clamp(As<IGridNumberItem>(items.durationFrames)->GetNumber(), 1L,
                                long(kMaxDurationSpin)));
    }
    if (frames >= 1) {
        if (frames != GetDuration()) {
            SetDuration(frames, true, nullptr);
            GetPropertyPagePorts().SynchTimelinePositions();
        }
        // Needed even when the length stays the same: a typed time is rounded to whole frames, and
        // the row must show the length really in force.
        RefreshDurationItems();
    }
    int useParent = m_UseParentColor;
    if (ReadChangedBoolItem(items.useParentColor.Get(), useParent, &notice)) {
        SetUseParentColor(useParent);
        SetGridItemReadOnly(items.backgroundColor.Get(), useParent != 0);
        SetGridItemReadOnly(items.opacity.Get(), useParent != 0);
    }
    // The preview row is tried only if the notice was not the thumbnail's, so one notice opens at
    // most one file dialog.
    if (!ChooseTemplateImage(items.templateThumbnail, m_TemplateThumbnail, notice))
        ChooseTemplateImage(items.templatePreview, m_TemplatePreview, notice);
}

} // namespace qc::project
