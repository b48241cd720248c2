// Object presets: the "ObjectPreset" enumeration, its items from the template catalogue, and
// applying the chosen preset (with undo) to the object.

#include "model/objectbase/ObjectPresets.h"

#include <cctype>
#include <cstdio>
#include <map>

#include "base/appparams/AppParameters.h"
#include "model/entities/DiagramEntityContainer.h"
#include "model/entities/UndoItem.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterGrid.h"
#include "model/params/ParameterLong.h"

namespace {

IPresetCatalogue* g_Catalogue = nullptr;
PresetValueFunction g_ValueOf = nullptr;
PresetKeyFunction g_KeyOf = nullptr;

// The model's own map while the settings layer has installed none.
struct LocalPresetMap {
    // Held for a whole look-up, because values, keys and next have to change together.
    std::mutex lock;
    std::map<std::string, std::int32_t> values;
    std::map<std::int32_t, std::string> keys;
    // Starts at 1 because 0 is the value of the "Custom" item.
    std::int32_t next = 1;
};
LocalPresetMap& LocalMap() {
    static LocalPresetMap map;
    return map;
}

bool IsTransitionLike(const CBaseObject* o) {
    return o->HasKindFlag(kObjTransitionLike);
}

std::string NumberedCaption(int number, const std::string& name) {
    char head[32];
    std::snprintf(head, sizeof head, "%i. ", number);
    return head + name;
}

struct PresetItem {
    std::string caption;
    std::int32_t value;
    std::string nodeKey; // the node name (with the direction suffix) compared with the preset UID
};

// The items of the subtree in catalogue order (a node before its children).
void CollectPresetItems(const CBaseObject* o, const PresetTemplateNode& node, int& counter,
                        bool lutKeys, std::vector<PresetItem>& out) {
    // Tests the children and not the node passed in, so the root itself never becomes an item. The
    // counter is shared by reference through the recursion, which makes the numbers run on across
    // the levels.
    for (const PresetTemplateNode& child : node.children) {
        if (child.IsPresetFor(o->GetClassId())) {
            if (IsTransitionLike(o)) {
                for (const char* d : {"0", "1"}) {
                    // The direction digit becomes part of the key: node "Wipe" gives "Wipe0" and
                    // "Wipe1", each with its own value. SetObjectPreset cuts the last character
                    // off again to find the template.
                    const std::string key = child.node + d;
                    ++counter;
                    const std::string direction =
                        LoadStringByKey(std::string("Common.EffectDirectionMode") + d);
                    char head[32];
                    std::snprintf(head, sizeof head, "%i. ", counter);
                    out.push_back(
                        {head + direction + ": " + child.localizedName, GetPresetValue(key), key});
                }
            } else {
                const std::string key = lutKeys && !child.lut.empty() ? child.lut : child.node;
                ++counter;
                out.push_back({NumberedCaption(counter, child.localizedName), GetPresetValue(key),
                               child.node});
            }
        }
        CollectPresetItems(o, child, counter, lutKeys, out);
    }
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    // tolower is defined for unsigned char values and EOF, so a negative char has to be cast
    // first.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

void AddCustomItem(CParameterEnum& preset) {
    const std::string text = LoadStringById(20061);
    preset.AddItem(text.empty() ? "Custom" : text, 0);
}

} // namespace

IPresetCatalogue* GetPresetCatalogue() {
    return g_Catalogue;
}

void SetPresetCatalogue(IPresetCatalogue* catalogue) {
    g_Catalogue = catalogue;
}

// Install both functions together: each is tested on its own, and a value from one map means
// nothing in the other. Values the local map has already given out are not carried over.
void SetPresetValueMap(PresetValueFunction value, PresetKeyFunction key) {
    g_ValueOf = value;
    g_KeyOf = key;
}

std::int32_t GetPresetValue(const std::string& key) {
    if (g_ValueOf)
        return g_ValueOf(key);
    LocalPresetMap& map = LocalMap();
    std::lock_guard lock(map.lock);
    auto it = map.values.find(key);
    if (it != map.values.end())
        return it->second;
    // On a fresh map "a" gets 1 and "b" gets 2; asking for "a" again returns 1. Both directions
    // are stored under the same lock so that GetPresetKey can reverse the value.
    const std::int32_t value = map.next++;
    map.values.emplace(key, value);
    map.keys.emplace(value, key);
    return value;
}

std::string GetPresetKey(std::int32_t value) {
    if (g_KeyOf)
        return g_KeyOf(value);
    LocalPresetMap& map = LocalMap();
    std::lock_guard lock(map.lock);
    auto it = map.keys.find(value);
    // An unknown value, 0 included, gives an empty key, which SetObjectPreset takes as no preset.
    return it == map.keys.end() ? std::string() : it->second;
}

CBaseParameter* CBaseObject::AddPresetParameter(CBaseParameter* owner, bool mark) {
    if (mark)
        AddKindFlags(kObjHasPresets);
    auto preset = std::make_unique<CParameterEnum>(owner, 0, "ObjectPreset", "Presets");
    preset->SetTextsById(kPresetParameterTextId)->SetFlags(64)->SetLevel(2);
    CBaseParameter* p = InsertParameter(int(m_Parameters.size()), std::move(preset));
    // Has to come before RebuildPresetItems, which finds the enumeration through
    // m_PresetParameter.
    SetPresetParameter(p);
    RebuildPresetItems();
    return p;
}

// Builds the wanted list first and compares it with the present one; only a difference clears and
// refills the enumeration. In that case the selection is worked out again from the preset UID,
// otherwise it stays as it is.
void CBaseObject::RebuildPresetItems() {
    auto* preset = dynamic_cast<CParameterEnum*>(m_PresetParameter);
    IPresetCatalogue* catalogue = GetPresetCatalogue();
    if (!preset)
        return;
    if (!catalogue) {
        // Without a catalogue the list holds "Custom" only.
        if (preset->GetItemCount() != 1 || preset->GetItemValue(0) != 0) {
            // Reached when the list is not yet the lone item 0. The key goes to 0 as well, since
            // the old value would have no item.
            preset->ClearItems();
            AddCustomItem(*preset);
            preset->SetKeyValue(0, std::int32_t(0));
        }
        return;
    }
    // Held to the end, as the walk below uses references and pointers into the catalogue's tree.
    std::lock_guard lock(catalogue->GetLock());
    const bool lutClass = IsClassId(kClassLutEffect2);
    std::vector<PresetItem> wanted;
    int counter = 0;
    CollectPresetItems(this, catalogue->GetRoot(), counter, lutClass, wanted);
    std::vector<PresetLutEntry> luts;
    if (lutClass)
        for (const PresetLutEntry& lut : catalogue->GetLuts()) {
            // A LUT that a template for this class carries is already among the wanted items and
            // would otherwise be listed twice.
            const PresetTemplateNode* t = catalogue->FindByLut(lut.key);
            if (!t || !t->IsPresetFor(GetClassId()))
                luts.push_back(lut);
        }
    // An unchanged list is left alone.
    const auto& items = preset->GetItems();
    // The extra one is "Custom" at index 0: three templates and two LUTs need six items, with
    // templates at 1 to 3 and LUTs at 4 and 5.
    bool same =
        items.size() == wanted.size() + luts.size() + 1 && !items.empty() && items[0].value == 0;
    for (std::size_t i = 0; same && i < wanted.size(); ++i)
        same = items[i + 1].caption == wanted[i].caption && items[i + 1].value == wanted[i].value;
    // Of a LUT caption only the part after the number is compared: "7. Warm" matches the name
    // "Warm". The first ". " is the one that ends the number.
    for (std::size_t i = 0; same && i < luts.size(); ++i) {
        const std::string& caption = items[1 + wanted.size() + i].caption;
        const std::size_t at = caption.find(". ");
        same = at != std::string::npos &&
               caption.compare(at + 2, std::string::npos, luts[i].name) == 0;
    }
    if (same)
        return;
    preset->ClearItems();
    AddCustomItem(*preset);
    // Stays at "Custom" unless an item below matches the stored preset UID.
    std::int32_t current = 0;
    for (const PresetItem& item : wanted) {
        preset->AddItem(item.caption, item.value);
        if (!GetPresetUID().empty() && item.nodeKey == GetPresetUID())
            current = item.value;
    }
    for (const PresetLutEntry& lut : luts) {
        const std::int32_t value = GetPresetValue(lut.key);
        // A value can stand for one item only, so a LUT whose key is already listed is left out,
        // and the counter does not advance for it.
        if (preset->HasItemValue(value))
            continue;
        preset->AddItem(NumberedCaption(++counter, lut.name), value);
        if (EqualNoCase(lut.key, GetPresetUID()))
            current = value;
    }
    preset->SetKeyValue(0, current);
}

// Applies the preset selected in the enumeration. Returns true only when the object took it over;
// on a failure or a cancel the enumeration goes back to previous.
bool CBaseObject::SetObjectPreset(int previous) {
    CBaseParameter* preset = m_PresetParameter;
    if (!preset)
        return false;
    IObjectGridServices& services = GetObjectGridServices();
    if (!preset->IsChanged()) {
        SetPresetUID({});
        preset->SetKeyValue(0, std::int32_t(0));
        SetParamItemEnumValue(preset, 0);
        return false;
    }
    std::int32_t selected = 0;
    preset->GetKeyValue(0, &selected);
    // An empty key skips both branches below, so the enumeration returns to previous without a
    // message.
    const std::string key = GetPresetKey(selected);
    bool handled = false, result = false;
    std::string error;
    IPresetCatalogue* catalogue = GetPresetCatalogue();
    const bool transition = IsTransitionLike(this);
    const bool lutClass = IsClassId(kClassLutEffect2);
    // Taken before the copy or SetResource can replace the resource, for the comparison near the
    // end.
    const ResourceRef previousLut = GetResourceCount() > 0 ? GetResource(0) : ResourceRef();
    bool cancelled = false;
    if (catalogue && !key.empty()) {
        // The template pointers refer to the catalogue's tree, so the lock is kept for this whole
        // branch, message boxes included. The mutex is recursive, so the same thread may lock it
        // again.
        std::lock_guard lock(catalogue->GetLock());
        const PresetTemplateNode* found =
            catalogue->FindTemplate(transition ? key.substr(0, key.size() - 1) : key);
        if (found && lutClass)
            found = catalogue->FindByLut(key) ? catalogue->FindByLut(key) : found;
        // With bit 0 of state clear the files are not on disk. If the fetch does not bring them at
        // once, the choice is cancelled without an error message.
        if (found && !(found->state & 1) && !catalogue->FetchTemplate(*found))
            cancelled = true;
        if (found && !cancelled) {
            // The instance holds the references that keep source alive, so it has to outlive the
            // copy.
            TemplateInstance instance = catalogue->InstantiateTemplate(*found, this);
            CBaseObject* source =
                instance.objects.empty() ? nullptr : instance.objects.front().Get();
            if (source && source->GetClassId() == GetClassId()) {
                bool copy = true;
                if (source->HasResources() && HasKindFlag(kObjHasPresets)) {
                    if (IsClassId(42) && !found->user) {
                        copy = false;
                    } else if (services.IsMessageEnabled("Messages.CopyPresetResources")) {
                        // Answer 2 gives up the whole change, not just the copying of resources.
                        if (services.MessageBoxKey("Messages.CopyPresetResources", 1286, {}) == 2)
                            cancelled = true;
                    }
                    if (qc::base::GetAppParameterInt("UseCopyPresetResources", 1) == 0)
                        copy = false;
                }
                // Placing happens before the undo step is known to be wanted: a free span moves
                // the object at once, so the move is taken back for the snapshot and done again.
                PlaceOnLayerResult place;
                const int oldStart = GetStartTime(), oldDuration = GetDuration();
                if (!cancelled && transition) {
                    // A key ending in '0' is the first direction. An occupant on the layer is
                    // reported, and only answer 6 goes on.
                    PlaceOnLayer(&place, source, key.back() == '0', false);
                    if (place.Occupant) {
                        const int answer = services.MessageBoxKey(
                            "Messages.ObjectTimeOverlaped", 518, place.Occupant->GetTypeAndName());
                        if (answer != 6)
                            cancelled = true;
                    }
                }
                if (!cancelled) {
                    // If placing moved the start from 100 to 140, the snapshot is taken with 100
                    // and 140 is set again afterwards. Without this the undo step would hold the
                    // new position.
                    const int newStart = GetStartTime(), newDuration = GetDuration();
                    if (CDiagramEntityContainer* entities = GetParent()) {
                        SetStartAndDurationQuiet(oldStart, oldDuration);
                        entities->Snapshot(CUndoInfo("Set object preset", 14, this));
                        SetStartAndDurationQuiet(newStart, newDuration);
                    }
                    source->SetContainerRecursive(GetParent(), !copy, lutClass);
                    // 12 is 4 plus 8; the 8 is added only when the source has resources and
                    // copying them is wanted.
                    Copy(source, source->HasResources() && copy ? 12 : 4);
                    // The copy may have replaced the parameter list.
                    preset = m_PresetParameter;
                    if (preset)
                        preset->SetKeyValue(0, selected);
                    if (transition) {
                        // "Wipe0" gives links 0, 0 and m_bDirectly -1; "Wipe1" gives links 1, 1
                        // and m_bDirectly 0.
                        const int r = key.back() == '0' ? 0 : 1;
                        SetCreationLinks(r, r);
                        PropertyValue direct = std::int32_t(r == 0 ? -1 : 0);
                        SetProperty("m_bDirectly", direct);
                    }
                    // The full key is kept, direction digit included, because RebuildPresetItems
                    // compares it with the node key of its items.
                    SetPresetUID(key);
                    handled = result = true;
                }
            } else if (!cancelled) {
                // The template gave no object of this class. Its own errors are reported together
                // with an entry of code 2 bearing the template's name.
                std::vector<TemplateError> errors = instance.errors;
                errors.push_back({2, found->localizedName});
                catalogue->ReportTemplateErrors(errors);
                cancelled = true;
            }
        } else if (!found && !cancelled) {
            if (lutClass)
                for (const PresetLutEntry& lut : catalogue->GetLuts())
                    if (lut.key == key) {
                        // The undo snapshot waits until the LUT is really available, but comes
                        // before SetResource changes the object. A null result leaves handled
                        // false and ends in the error message.
                        if (ResourceRef r = catalogue->GetOrAddLut(this, lut)) {
                            if (CDiagramEntityContainer* entities = GetParent())
                                entities->Snapshot(CUndoInfo("Set object preset", 14, this));
                            SetResource(0, r);
                            SetPresetUID(key);
                            handled = result = true;
                        }
                        break;
                    }
            if (!handled)
                error = "Errors.SearchTemplateUID";
        }
        // The old LUT goes only after another resource has taken its place; an object that had
        // none before has nothing to remove.
        if (handled && lutClass && GetResourceCount() > 0 &&
            GetResource(0).Get() != previousLut.Get() && previousLut)
            catalogue->RemoveLutIfUnused(this, previousLut);
    } else if (!key.empty()) {
        error = "Errors.SearchTemplateUID";
    }
    if (!handled && preset) {
        preset->SetKeyValue(0, std::int32_t(previous));
        SetParamItemEnumValue(preset, previous);
    }
    // A cancelled choice leaves error empty and so shows nothing. The catalogue lock has been
    // released by this point.
    if (!handled && !error.empty())
        services.MessageBoxKey(error, 513, {});
    return result;
}
