// The project's page of the properties window: metadata with the metadata password, the target
// device with its presets, the scene size, the frame rate, the background and the audio format.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>

#include "base/langstrings/LanguageManager.h"
#include "base/messages/Message.h"
#include "base/valueformat/ValueFormat.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/GridButtons.h"
#include "model/params/GridItemHelpers.h"
#include "model/project/DeviceTable.h"
#include "model/project/Project.h"
#include "model/project/ProjectPassword.h"
#include "model/project/PropertyPagePorts.h"
#include "model/project/PropertyPageRows.h"
#include "platform/win/Text.h"

namespace qc::project {
namespace {

using pagerows::As;
using pagerows::Is;
using pagerows::ShowError;
using pagerows::VolumeText;

// Compared with notice.kind in OnPropertyChanged, where the notice's button must also belong to
// the proxy path row.
constexpr int kButtonBrowse = 1002;
// Limits of both width and height. FillPropertyGrid gives them to the two number rows and
// OnPropertyChanged clamps to them again, so a change here reaches both places.
constexpr int kMinFrameSize = 32;
constexpr int kMaxFrameSize = 8400;
// The date row's toggle takes this key while useProjectDate is true and the next one while it is
// false. Filling the page, reading a click and refreshing after the metadata dialog must all use
// the same pair in the same order.
constexpr const char* kSaveProjectDateKey = "Project.SavePrjDate";
constexpr const char* kSaveCurrentDateKey = "Project.SaveCurDate";

// Overrides nothing, so the interface's own default bodies answer. It lets the page run before any
// ports have been set.
class CQuietPorts : public IPropertyPagePorts {};
CQuietPorts g_QuietPorts;
// Not owned, and null means that g_QuietPorts serves. Whoever sets it must keep the object alive
// until another pointer or null replaces it.
IPropertyPagePorts* g_Ports = nullptr;

std::string Localised(int id, const char* english) {
    return qc::base::CLanguageManager::Instance().GetStringById(id, english);
}

// The answer starts at 0 and only kAnswerYes counts as consent, so any other outcome of the
// message reads as a no.
bool AskYesNo(int id) {
    INT_PTR answer = 0;
    msg::ShowMessageSimple(answer, msg::CMessage(std::uint32_t(id), 2 | 4 | (5 << 8), 0));
    return answer == msg::kAnswerYes;
}

// Splits a time in seconds into local calendar fields. When localtime_r cannot convert the value,
// the date goes back as it was default-built, without valid being set here.
GridDate DateOf(std::int64_t seconds) {
    GridDate date;
    const std::time_t t = std::time_t(seconds);
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return date;
    date.valid = true;
    // tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 becomes year 2024,
    // month 1.
    date.year = tm.tm_year + 1900;
    date.month = tm.tm_mon + 1;
    date.day = tm.tm_mday;
    date.hour = tm.tm_hour;
    date.minute = tm.tm_min;
    date.second = tm.tm_sec;
    return date;
}

// Replaces only the first occurrence. An empty replacement leaves the text alone, so a missing
// translation keeps the English word instead of erasing it.
void Replace(std::string& text, const std::string& what, const std::string& with) {
    const std::size_t at = text.find(what);
    if (at != std::string::npos && !with.empty())
        text.replace(at, what.size(), with);
}

// Gives none when the row is missing, is not an enum row, or has no listed entry selected. Callers
// therefore choose as none a value that is harmless for them, such as -1 for an index or the
// project's current value.
int EnumValue(const GridItemRef& ref, int none) {
    auto* item = As<IGridEnumItem>(ref);
    if (!item || item->GetSelectedConstraintIndex() < 0)
        return none;
    return item->GetEnum();
}

// The fallback covers a row that was never created, so the size code can run on the project's own
// width and height without the grid.
long NumberValue(const GridItemRef& ref, long none) {
    auto* item = As<IGridNumberItem>(ref);
    return item ? item->GetNumber() : none;
}

void SetNumber(const GridItemRef& ref, long value) {
    if (auto* item = As<IGridNumberItem>(ref))
        item->SetNumber(value);
}

} // namespace

// Never returns null, so callers use the ports without a check.
IPropertyPagePorts& GetPropertyPagePorts() {
    return g_Ports ? *g_Ports : g_QuietPorts;
}

// Null brings the quiet ports back. The previous pointer is simply dropped, not deleted.
void SetPropertyPagePorts(IPropertyPagePorts* ports) {
    g_Ports = ports;
}

// Assigning a fresh struct drops every kept row at once. The row checks in the other methods then
// fail and those methods skip the rows.
void CProject::ClearPropertyItems() {
    m_PropertyItems = PropertyItems{};
}

// Builds both categories and keeps a reference to each row that later methods read or update. The
// kept rows are cleared before the early returns, so a failed fill leaves no rows of an earlier
// grid behind.
void CProject::FillPropertyGrid(IGrid* grid) {
    ClearPropertyItems();
    IGridItemFactory* factory = GetGridItemFactory();
    if (!grid || !factory)
        return;
    PropertyItems& items = m_PropertyItems;
    IGridItem* cat = grid->AddGridCategory("Project settings");
    if (!cat)
        return;
    items.category = GridItemRef(cat);
    SetGridItemTextsById(cat, 26000);
    const xmp::ProjectMetaTags& meta = GetMetaTagsBlock();

    // Adds a plain text row to the main category and stores it in keep, which is how
    // OnPropertyChanged later recognises the row a notice is about.
    auto text = [&](GridItemRef& keep, int id, const char* english, const std::string& value) {
        IGridItem* row = AddKeptGridRow(cat, factory->CreateItem(english, value), id, keep);
        return row;
    };
    // The id is 0 because this row's texts are set by key just below. The proxy path and the
    // metadata button rows do the same.
    if (IGridItem* row = AddKeptGridRow(cat, factory->CreateItem("File path", GetFilePath()), 0,
                                        items.filePath)) {
        SetGridItemTextsByKey(row, "Common.FilePath");
        row->SetReadOnly(true);
    }
    if (IGridItem* row = AddKeptGridRow(cat, factory->CreateItem("Proxy path", GetProxyPath()), 0,
                                        items.proxyPath)) {
        SetGridItemTextsByKey(row, "Common.ProxyPath");
        row->SetReadOnly(true);
        // The path cannot be typed, but the browse button is the only way to change it here and so
        // must stay usable on a read-only row.
        row->SetButtonsUsableWhenReadOnly(true);
        if (IGridInplaceButton* button =
                row->AddInplaceButton(GridButtonKind::Kit, kButtonBrowse)) {
            button->SetCaption("...");
            button->SetTooltip(Localised(20110, "Browse"));
        }
    }
    text(items.title, 26001, "Title", meta.title);
    text(items.author, 26010, "Author", meta.author);
    text(items.publisher, 26011, "Publisher", meta.publisher);
    text(items.copyright, 26012, "Copyright", meta.copyright);
    if (IGridItem* row =
            AddKeptGridRow(cat, factory->CreateDateItem("Creation date", DateOf(meta.creationTime)),
                           26013, items.creationDate))
        AddItemToggleButton(row, meta.useProjectDate,
                            meta.useProjectDate ? kSaveProjectDateKey : kSaveCurrentDateKey);
    text(items.description, 26009, "Description", meta.description);
    AddKeptGridRow(cat,
                   factory->CreateBoolCtrlItem("Save metadata", Values().saveMeta != 0, nullptr),
                   26014, items.saveMeta);
    if (IGridItem* row = AddKeptGridRow(cat, factory->CreateButtonItem("More metadata...", 1, 1), 0,
                                        items.moreMeta))
        SetGridItemTextsByKey(row, "MetaInfo.More");
    // Both password rows are always created and UpdatePasswordItems hides one of them, so setting
    // or removing a password needs no rebuilding of the grid.
    AddKeptGridRow(cat, factory->CreateButtonItem("Password protection", 1, 1), 26015,
                   items.password);
    AddKeptGridRow(cat, factory->CreateButtonItem("Remove password protection", 1, 1), 26016,
                   items.removePassword);
    // Has to follow the creation of the metadata and password rows, since it locks and hides them
    // through their kept references.
    UpdatePasswordItems();

    // Only the low 24 bits of dstDevice are used as the device number, here and in the comparison
    // made when the device row changes.
    if (IGridEnumItem* row =
            AddKeptGridRow(cat, factory->CreateEnumItem("Device", Values().dstDevice & 0xFFFFFF),
                           26170, items.device)) {
        for (int device : kDeviceGridOrder)
            row->AddConstraint(Localised(DeviceNameStringId(device), ""), device);
        // Selected after the entries exist, and clamped first, so that a stored number outside the
        // known devices still goes through ClampDevice before it is shown.
        row->SetEnum(ClampDevice(Values().dstDevice & 0xFFFFFF));
    }
    // Created without entries. FillDeviceLists adds the presets and SelectResolutionPreset picks
    // one at the end of this method.
    if (IGridEnumItem* size = AddKeptGridRow(cat, factory->CreateEnumItem("Scene's size", 0), 26002,
                                             items.sceneSize)) {
        // Width and height are children of the size row. They hold the actual numbers, while the
        // size row only names a preset.
        if (IGridNumberItem* w = AddNumberGridItem(size, "Width", GetWidth(), true, false,
                                                   kMinFrameSize, kMaxFrameSize)) {
            items.width = GridItemRef(w);
            SetGridItemTextsById(w, 20043);
        }
        if (IGridNumberItem* h = AddNumberGridItem(size, "Height", GetHeight(), true, false,
                                                   kMinFrameSize, kMaxFrameSize)) {
            items.height = GridItemRef(h);
            SetGridItemTextsById(h, 20044);
        }
    }
    // Frame rates travel through the page as whole numbers, the rate times 1001 rounded. 25 fps
    // becomes 25025, and 29.97 fps gives 29999.97, which rounds to 30000. Whole keys can be
    // compared exactly with the device's list, which floating point rates could not.
    AddKeptGridRow(cat,
                   factory->CreateEnumItem("Frame rate", int(std::lround(GetFrameRate() * 1001))),
                   26003, items.frameRate);
    if (IGridColorItem* color = AddKeptGridRow(
            cat, factory->CreateKitColorItem("Background color", Values().backgroundColor), 26004,
            items.backgroundColor)) {
        if (IGridNumberItem* level = AddNumberGridItem(
                color, "Opacity level", Values().transparentLevel, true, false, 0, 100)) {
            items.opacity = GridItemRef(level);
            SetGridItemTextsByKey(level, "Common.OpacityLevel");
        }
    }

    if (IGridItem* audio = grid->AddGridCategory("Audio settings")) {
        items.audioCategory = GridItemRef(audio);
        SetGridItemTextsById(audio, 26005);
        AddKeptGridRow(audio, factory->CreateEnumItem("Channels", GetChannels()), 26006,
                       items.channels);
        AddKeptGridRow(audio, factory->CreateEnumItem("Frequency", GetFrequency()), 26007,
                       items.frequency);
        AddKeptGridRow(audio,
                       factory->CreateItem("Audio volume (dB)", VolumeText(Values().audioVolume)),
                       26008, items.audioVolume);
        // Zero channels means no audio, so frequency and volume are shown but cannot be edited.
        // OnPropertyChanged and ApplyDeviceChange repeat this rule whenever the channels may have
        // changed.
        const bool silent = GetChannels() == 0;
        SetGridItemReadOnly(items.frequency.Get(), silent);
        SetGridItemReadOnly(items.audioVolume.Get(), silent);
        audio->Expand();
    }
    // The order matters: the lists are filled for the device selected above, and only then can the
    // preset matching the size be selected among the new entries.
    FillDeviceLists();
    SelectResolutionPreset();
    cat->Expand();
}

// Brings the page in line with whether a password is stored: one of the two password buttons is
// visible, and the metadata rows are read-only while it is set. The metadata dialog button is not
// locked here; its handler passes the same state to the dialog instead.
void CProject::UpdatePasswordItems() {
    PropertyItems& items = m_PropertyItems;
    const bool locked = !GetPassword().empty();
    SetGridItemHidden(items.password.Get(), locked);
    SetGridItemHidden(items.removePassword.Get(), !locked);
    for (const GridItemRef* ref : {&items.title, &items.author, &items.publisher, &items.copyright,
                                   &items.creationDate, &items.description, &items.saveMeta})
        SetGridItemReadOnly(ref->Get(), locked);
}

// Rebuilds the size, frame rate, frequency and channel lists for the device selected in the device
// row, not the one stored in the project. Rate, frequency and channels are given their previous
// value back, but the size row is left without a selection, so callers follow up with
// SelectResolutionPreset.
void CProject::FillDeviceLists() {
    PropertyItems& items = m_PropertyItems;
    const int device = ClampDevice(EnumValue(items.device, 0));
    const std::string pixels = Localised(20038, "pixels");
    if (auto* size = As<IGridEnumItem>(items.sceneSize)) {
        size->ClearConstraints();
        const auto presets = DevicePresets(device);
        for (std::size_t i = 0; i < presets.size(); ++i) {
            std::string name = presets[i].name;
            Replace(name, "pixels", pixels);
            Replace(name, "Custom resolution", Localised(24531, "Custom resolution"));
            // The entry's value is its index in DevicePresets, so a chosen value can be looked up
            // again only in the list of the same device.
            size->AddConstraint(name, std::int64_t(i));
        }
    }
    if (auto* rate = As<IGridEnumItem>(items.frameRate)) {
        // Read before the entries are cleared and set again afterwards. The value may be absent
        // from the new list; ApplyDeviceChange then picks a listed one.
        const int value = rate->GetEnum();
        rate->ClearConstraints();
        const std::string fps = Localised(20036, "fps");
        const auto rates = DeviceFrameRates(device);
        for (std::size_t i = 0; i < rates.size(); ++i) {
            // Turns the whole key back into a rate for display: 30000 / 1001 is 29.970 to three
            // decimals.
            std::string label = FormatDouble(rates[i] / 1001.0, 3, true) + " " + fps;
            // For this device the label depends on position: the first rate is called PAL and the
            // later ones NTSC, so the order of its list in the device table must be kept.
            if (device == 8)
                label = (i == 0 ? "DVD PAL " : "DVD NTSC ") + label;
            rate->AddConstraint(label, rates[i]);
        }
        rate->SetEnum(value);
    }
    if (auto* frequency = As<IGridEnumItem>(items.frequency)) {
        const int value = frequency->GetEnum();
        frequency->ClearConstraints();
        const std::string hz = Localised(20037, "Hz");
        for (const FrequencyEntry& entry : DeviceFrequencies(device))
            frequency->AddConstraint(std::string(entry.name) + " " + hz, entry.value);
        frequency->SetEnum(value);
    }
    if (auto* channels = As<IGridEnumItem>(items.channels)) {
        const int value = channels->GetEnum();
        channels->ClearConstraints();
        // Indexed by the channel count, which also selects the string id: 2 gives "Stereo" and
        // 24512. The device table may therefore list only 0, 1 and 2 here.
        static const char* const kNames[] = {"No Audio", "Mono", "Stereo"};
        for (int c : DeviceChannels(device))
            channels->AddConstraint(Localised(24510 + c, kNames[c]), c);
        channels->SetEnum(value);
    }
}

// Selects the preset whose size equals the width and height rows. It changes only the selection,
// not the project's size.
void CProject::SelectResolutionPreset() {
    PropertyItems& items = m_PropertyItems;
    auto* size = As<IGridEnumItem>(items.sceneSize);
    if (!size)
        return;
    const auto presets = DevicePresets(ClampDevice(EnumValue(items.device, 0)));
    const long width = NumberValue(items.width, GetWidth());
    const long height = NumberValue(items.height, GetHeight());
    // The last preset is the choice when no size matches, so each device needs at least one preset
    // and its catch-all entry must stay last.
    std::size_t pick = presets.size() - 1;
    for (std::size_t i = 0; i < presets.size(); ++i)
        if (presets[i].width == width && presets[i].height == height) {
            // With two presets of equal size the earlier one wins.
            pick = i;
            break;
        }
    size->SetEnum(int(pick));
}

// Handles one notice from the grid by offering it to each row's step in turn. Each step acts only
// if the notice concerns its row, compares the new value with the project's and calls the setter
// only on a difference. Only the proxy folder step returns early; every other notice runs on to
// UpdateAudioFormat at the end.
void CProject::OnPropertyChanged(PropertyChangeNotice& notice) {
    PropertyItems& items = m_PropertyItems;
    IPropertyPagePorts& ports = GetPropertyPagePorts();
    xmp::ProjectMetaTags& meta = GetMetaTagsBlock();

    // 1. The proxy folder.
    if (items.proxyPath && notice.kind == kButtonBrowse && notice.button &&
        notice.button->GetItem() == items.proxyPath.Get()) {
        // Marked as handled even if the user then cancels the folder choice.
        notice.handled = 1;
        const std::string start = GetProxyPath();
        // Filesystem errors land in ec and are ignored: if the folder cannot be made, the picker
        // is still opened with the same start path.
        std::error_code ec;
        if (!start.empty() && !std::filesystem::exists(start, ec))
            std::filesystem::create_directories(start, ec);
        std::string chosen;
        if (ports.PickFolder(start, &chosen) && !chosen.empty()) {
            // A path longer than three characters gets a closing slash, so "/data" becomes
            // "/data/". A short root such as "C:/" is left as it is.
            if (chosen.size() > 3 && chosen.back() != '/')
                chosen += '/';
            SetProxyPath(chosen);
            // Shows what the project now holds rather than the picked text.
            items.proxyPath->SetValue(GetProxyPath());
        }
        return;
    }
    // 2. The title.
    if (Is(items.title, notice)) {
        const std::string title = items.title->GetValue();
        // An empty title is refused: the error is shown and the row gets the project's title back.
        if (title.empty()) {
            ShowError(24009);
            items.title->SetValue(GetTitle());
        } else if (title != GetTitle()) {
            SetTitle(title);
        }
    }
    // 3. The other metadata.
    {
        std::string value;
        // One variable serves all the text rows, so it is loaded with the stored text before each
        // read. Without that, a row would be compared with its neighbour's value.
        value = meta.author;
        if (ReadChangedStringItem(items.author.Get(), value, &notice))
            SetAuthor(value);
        value = meta.publisher;
        if (ReadChangedStringItem(items.publisher.Get(), value, &notice))
            SetPublisher(value);
        value = meta.copyright;
        if (ReadChangedStringItem(items.copyright.Get(), value, &notice))
            SetCopyright(value);
        std::int64_t date = meta.creationTime;
        // The date row also carries the toggle read just below, so the date itself is taken only
        // from notices of kind -1.
        if (notice.kind == -1 && ReadChangedDateItem(items.creationDate.Get(), date, &notice))
            SetCreationDate(date);
        bool saveDate = meta.useProjectDate;
        if (ReadClickedBoolButton(items.creationDate.Get(), saveDate, &notice, kSaveProjectDateKey,
                                  kSaveCurrentDateKey))
            SetSaveDate(saveDate);
        value = meta.description;
        if (ReadChangedStringItem(items.description.Get(), value, &notice))
            SetDescription(value);
        int saveMeta = Values().saveMeta;
        if (ReadChangedBoolItem(items.saveMeta.Get(), saveMeta, &notice)) {
            // Written straight into the values, with no setter between, so the project has to be
            // marked as modified here.
            Values().saveMeta = saveMeta;
            SetModified(true);
        }
    }
    // 4. The metadata dialog.
    if (ReadChangedButtonItem(items.moreMeta.Get(), &notice)) {
        // The second argument tells the dialog whether a password is set. The rows are refreshed
        // only when the dialog returns true.
        if (ports.ShowProjectMetadata(this, !GetPassword().empty())) {
            const xmp::ProjectMetaTags& tags = GetMetaTagsBlock();
            if (items.title)
                items.title->SetValue(tags.title);
            if (items.author)
                items.author->SetValue(tags.author);
            if (items.publisher)
                items.publisher->SetValue(tags.publisher);
            if (items.copyright)
                items.copyright->SetValue(tags.copyright);
            // The date row holds two values, the date and the state of its toggle button. Both are
            // refreshed, and the tooltip must follow the new state.
            if (auto* date = As<IGridDateItem>(items.creationDate)) {
                date->SetDate(DateOf(tags.creationTime));
                if (IGridInplaceButton* toggle = date->FindInplaceButton(9)) {
                    toggle->SetCheck(tags.useProjectDate);
                    toggle->SetTooltip(LoadStringByKey(tags.useProjectDate ? kSaveProjectDateKey
                                                                           : kSaveCurrentDateKey));
                }
            }
            if (items.description)
                items.description->SetValue(tags.description);
            if (items.category)
                items.category->Redraw();
        }
    }
    // 5. Setting the password: two entries whose hashes must agree.
    if (ReadChangedButtonItem(items.password.Get(), &notice)) {
        std::string first, second;
        // The second entry is asked for only after a non-empty first one. Cancelling either
        // question leaves the project without a password and shows no error.
        if (ports.AskProjectPassword(26017, &first) && !first.empty() &&
            ports.AskProjectPassword(26018, &second)) {
            // Nothing is hashed here: the entries are compared and stored as they arrive, so the
            // port has to return the hash and not the typed text.
            if (!SamePasswordHash(first, second))
                ShowError(24073);
            else
                SetPassword(first);
        }
        UpdatePasswordItems();
    }
    // 6. Removing it.
    if (ReadChangedButtonItem(items.removePassword.Get(), &notice)) {
        std::string entry;
        if (ports.AskProjectPassword(26017, &entry) && !entry.empty()) {
            // The entry is checked against the stored hash, and an empty password is what marks
            // the project as unprotected. A wrong entry changes nothing.
            if (!SamePasswordHash(entry, GetPassword()))
                ShowError(24072);
            else
                SetPassword({});
        }
        UpdatePasswordItems();
    }
    // 7. Width or height typed.
    if (Is(items.width, notice) || Is(items.height, notice)) {
        // A typed 10 is taken as 32 and a typed 9000 as 8400. A missing row counts as the
        // project's current size.
        const long width = std::clamp(NumberValue(items.width, GetWidth()), long(kMinFrameSize),
                                      long(kMaxFrameSize));
        const long height = std::clamp(NumberValue(items.height, GetHeight()), long(kMinFrameSize),
                                       long(kMaxFrameSize));
        if (width != GetWidth() || height != GetHeight())
            ChangeResolution(nullptr, SIZE{int(width), int(height)}, 0, 0, true);
        // Run even when the size did not change, so the preset row agrees with the numbers in the
        // width and height rows.
        SelectResolutionPreset();
    }
    // 8. A preset chosen.
    if (Is(items.sceneSize, notice)) {
        const auto presets = DevicePresets(ClampDevice(EnumValue(items.device, 0)));
        const int index = EnumValue(items.sceneSize, -1);
        // EnumValue gives -1 when nothing is selected, which is ruled out before the index is used
        // as an unsigned one.
        if (index >= 0 && std::size_t(index) < presets.size()) {
            const ResolutionPreset& preset = presets[std::size_t(index)];
            // The number rows are updated only if the change was accepted. After a refusal they
            // still hold the old size, so the selection below returns to the preset that fits it.
            if (ChangeResolution(nullptr, SIZE{preset.width, preset.height}, 0, 0, false)) {
                SetNumber(items.width, GetWidth());
                SetNumber(items.height, GetHeight());
            }
        }
        SelectResolutionPreset();
    }
    // 9. The frame rate.
    if (Is(items.frameRate, notice)) {
        const int key = EnumValue(items.frameRate, -1);
        // The project's rate as a whole key, rounded as in FillPropertyGrid, so choosing the rate
        // already in use changes nothing.
        const int current = int(std::lround(GetFrameRate() * 1001));
        // A refused change shows the project's own rate again.
        if (key > 0 && key != current && !ChangeFrameRate(key, false, true))
            if (auto* rate = As<IGridEnumItem>(items.frameRate))
                rate->SetEnum(current);
    }
    // 10. Background and opacity.
    {
        std::uint32_t color = Values().backgroundColor;
        if (ReadChangedIntItem(items.backgroundColor.Get(), color, &notice))
            SetBackgroundColor(color);
        if (Is(items.opacity, notice)) {
            // Kept within 0 to 100, the same range the row was created with.
            const int level = int(std::clamp(NumberValue(items.opacity, 100), 0L, 100L));
            if (level != Values().transparentLevel)
                SetTransparentLevel(level);
        }
    }
    // 11. The audio format.
    if (Is(items.channels, notice)) {
        const int channels = EnumValue(items.channels, GetChannels());
        if (channels != GetChannels()) {
            SetChannels(channels);
            // Asked of the project after SetChannels, so the lock follows the channel count really
            // in force and not the one requested.
            const bool silent = GetChannels() == 0;
            SetGridItemReadOnly(items.frequency.Get(), silent);
            SetGridItemReadOnly(items.audioVolume.Get(), silent);
        }
    }
    if (Is(items.frequency, notice)) {
        const int frequency = EnumValue(items.frequency, GetFrequency());
        if (frequency != GetFrequency())
            SetFrequency(frequency);
    }
    if (Is(items.audioVolume, notice)) {
        const double volume =
            pagerows::TypedVolume(items.audioVolume->GetValue(), Values().audioVolume);
        if (volume != Values().audioVolume)
            SetAudioVolume(volume);
        // Rewritten whether or not the volume changed, so the typed text is replaced by the
        // standard form of the stored value.
        items.audioVolume->SetValue(VolumeText(Values().audioVolume));
    }
    // 12. The device.
    if (Is(items.device, notice)) {
        const int device = EnumValue(items.device, 0);
        const int current = Values().dstDevice & 0xFFFFFF;
        if (device != current) {
            // Device 0 is applied without a question; any other needs a yes. On a no the row
            // returns to the project's device and nothing else has been touched.
            if (device == 0 || AskYesNo(24116))
                ApplyDeviceChange(device);
            else if (auto* row = As<IGridEnumItem>(items.device))
                row->SetEnum(ClampDevice(current));
        }
    }
    // 13.
    UpdateAudioFormat();
}

// Moves the project to a device and fits size, frame rate and audio to what that device lists. The
// caller must leave the device row on the same device, because FillDeviceLists and
// SelectResolutionPreset read it from there.
void CProject::ApplyDeviceChange(int device) {
    PropertyItems& items = m_PropertyItems;
    SetDevice(device);
    // The rows are read before FillDeviceLists rebuilds them. Afterwards an old value might no
    // longer be listed, and EnumValue would return the fallback instead of the user's choice. The
    // fallbacks are 30 fps (30 x 1001 = 30030), 44100 and no audio.
    int width = int(NumberValue(items.width, GetWidth()));
    int height = int(NumberValue(items.height, GetHeight()));
    const int rateKey = EnumValue(items.frameRate, 30030);
    const int frequency = EnumValue(items.frequency, 44100);
    const int channels = EnumValue(items.channels, 0);
    FillDeviceLists();

    // The strict devices take the preset nearest to the size.
    SnapToDevicePreset(device, width, height);
    // Width and height now hold the result of the snap, so the project is resized only when that
    // differs from its present size.
    if (width != GetWidth() || height != GetHeight())
        ChangeResolution(nullptr, SIZE{width, height}, 0, 0, true);
    // Taken from the project, so the rows show the size that really applies after the change.
    SetNumber(items.width, GetWidth());
    SetNumber(items.height, GetHeight());

    // The old rate is matched against the new device's list, and the project is changed only if
    // the pick differs from its own rate.
    const int key = PickListedValue(DeviceFrameRates(device), rateKey);
    if (key != int(std::lround(GetFrameRate() * 1001)))
        ChangeFrameRate(key, true, true);
    if (auto* rate = As<IGridEnumItem>(items.frameRate))
        rate->SetEnum(key);

    // PickListedValue works on plain numbers, so the values are taken out of the named entries
    // first.
    std::vector<int> frequencies;
    for (const FrequencyEntry& entry : DeviceFrequencies(device))
        frequencies.push_back(entry.value);
    const int pickedFrequency = PickListedValue(frequencies, frequency);
    if (auto* row = As<IGridEnumItem>(items.frequency))
        row->SetEnum(pickedFrequency);
    if (pickedFrequency != GetFrequency())
        SetFrequency(pickedFrequency);

    const int pickedChannels = PickListedValue(DeviceChannels(device), channels);
    if (auto* row = As<IGridEnumItem>(items.channels))
        row->SetEnum(pickedChannels);
    if (pickedChannels != GetChannels())
        SetChannels(pickedChannels);

    // Needs the refilled preset list and the final width and height rows, so it comes after both.
    SelectResolutionPreset();
    const bool silent = GetChannels() == 0;
    SetGridItemReadOnly(items.frequency.Get(), silent);
    SetGridItemReadOnly(items.audioVolume.Get(), silent);
}

} // namespace qc::project
