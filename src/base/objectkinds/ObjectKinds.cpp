/*
 * Keeps one process-wide table of object kinds: a map from class id to entry, and a sorted list of
 * order and id pairs that gives enumeration its sequence. Registration fills both together, and
 * lookups hand out pointers into the map that callers may write through. Each entry holds default
 * colours beside current ones; loading can change either pair, and a reset copies the defaults
 * over the current pair. Display names are worked out at each call from the entry and the language
 * set last.
 */
#include "base/objectkinds/ObjectKinds.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "base/langstrings/LanguageManager.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/win/Log.h"

namespace qc::base {
namespace {

// Both members must hold the same ids: enumeration takes an id from the list and fetches its entry
// with at(), which throws when the map lacks it.
struct Table {
    std::unordered_map<std::int32_t, ObjectKindInfo> byId;
    // (order, class id), sorted.
    std::vector<std::pair<std::int32_t, std::int32_t>> order;

    // The id must be new. For a known id emplace would keep the old entry, yet the list would gain
    // a second pair and the kind would be enumerated twice.
    void Add(std::int32_t classId, const ObjectKindFacts& f) {
        // A one-colour kind repeats its first colour: color1 0x112233 without twoColors gives
        // 0x112233 twice, whatever color2 holds.
        const COLORREF_T color2 = f.twoColors ? f.color2 : f.color1;
        // Current colours start equal to the defaults, and the timeline image stays -1 until the
        // icon strips are registered.
        byId.emplace(classId,
                     ObjectKindInfo{classId, f.flags, f.command, f.nameString, f.name, f.icon,
                                    f.twoColors, f.color1, color2, f.color1, color2, -1});
        const std::pair<std::int32_t, std::int32_t> key{f.order, classId};
        // Inserting at the upper bound keeps the list sorted however registrations arrive: order
        // 9002 recorded before 9001 still ends up after it. Equal orders fall back to the smaller
        // class id.
        order.insert(std::upper_bound(order.begin(), order.end(), key), key);
    }
};

// The kinds no class declares.
// clang-format off
constexpr std::pair<std::int32_t, ObjectKindFacts> kClassless[] = {
    {30, {.flags = 0x80000001, .nameString = 0, .name = "", .order = 15}},
};
// clang-format on

Table& Kinds() {
    // Built on the first call, so a registration that runs during static initialisation finds the
    // table ready whichever source file is initialised first.
    static Table table = [] {
        Table t;
        for (const auto& [id, facts] : kClassless)
            t.Add(id, facts);
        return t;
    }();
    return table;
}

int g_language = 0;

} // namespace

bool RegisterObjectKind(std::int32_t classId, const ObjectKindFacts& facts) {
    if (!facts.name)
        return false;
    Table& t = Kinds();
    // A repeated id also returns true, so the result does not tell whether these facts were the
    // ones recorded.
    if (!t.byId.count(classId))
        t.Add(classId, facts);
    return true;
}

std::vector<ObjectKindRow> ObjectKindRows() {
    std::vector<ObjectKindRow> rows;
    for (const ObjectKindInfo* k : GetObjectKinds())
        rows.push_back({k->ClassID, k->CategoryFlags, k->CommandID, k->NameStringID, k->Name,
                        k->IconIndex, k->HasSecondColor, k->DefaultColor1, k->DefaultColor2});
    return rows;
}

// Looks at the constant list and not at the table, so an id that was never registered also gives
// false.
bool IsClasslessObjectKind(std::int32_t classId) {
    for (const auto& [id, facts] : kClassless)
        if (id == classId)
            return true;
    return false;
}

// The pointer stays valid while more kinds are registered: growing an unordered_map does not move
// its elements, and entries are not erased here.
ObjectKindInfo* FindObjectKind(std::int32_t classId) {
    auto& t = Kinds();
    auto it = t.byId.find(classId);
    return it == t.byId.end() ? nullptr : &it->second;
}

ObjectKindInfo* FindObjectKindByCommand(std::int32_t commandId) {
    // 0 is the command of a kind that declares none. Without this test a search for 0 would return
    // the first such kind, for example 30.
    if (commandId == 0)
        return nullptr;
    auto& t = Kinds();
    // Walks in table order, so if two kinds share a command the one placed first is found.
    for (const auto& [order, id] : t.order) {
        ObjectKindInfo& k = t.byId.at(id);
        if (k.CommandID == commandId)
            return &k;
    }
    return nullptr;
}

std::vector<ObjectKindInfo*> GetObjectKinds() {
    auto& t = Kinds();
    std::vector<ObjectKindInfo*> all;
    all.reserve(t.order.size());
    for (const auto& [order, id] : t.order)
        all.push_back(&t.byId.at(id));
    return all;
}

int GetObjectKindCount() {
    return static_cast<int>(Kinds().order.size());
}

void SetObjectKindLanguage(int language) {
    g_language = language;
}

std::string GetClassDisplayName(std::int32_t classId, bool localized) {
    const ObjectKindInfo* k = FindObjectKind(classId);
    if (!k)
        return {};
    if (!localized || g_language == 0)
        return k->Name;
    auto& lm = CLanguageManager::Instance();
    // 0 counts as a string id here; only a negative value goes to the text key. A kind named
    // "First" with -1 is looked up as "Objects.First".
    if (k->NameStringID >= 0)
        return lm.GetStringById(std::uint32_t(k->NameStringID));
    return lm.GetStringByKey(std::string("Objects.") + k->Name, k->Name);
}

std::int32_t GetObjectKindIcon(std::int32_t classId) {
    const ObjectKindInfo* k = FindObjectKind(classId);
    return k ? k->IconIndex : -1;
}

std::int32_t GetObjectKindGroupById(std::int32_t classId) {
    const ObjectKindInfo* k = FindObjectKind(classId);
    // The top bit makes the signed result negative: flags 0x80000001 come back as -2147483647.
    // Test for an unknown id with == -1, not with < 0.
    return k ? static_cast<std::int32_t>(k->CategoryFlags) : -1;
}

std::int32_t GetObjectKindTimelineImage(std::int32_t classId) {
    const ObjectKindInfo* k = FindObjectKind(classId);
    return k ? k->TimelineImage : -1;
}

KindColors FindObjectKindColors(std::int32_t classId) {
    const ObjectKindInfo* k = FindObjectKind(classId);
    // The found flag separates an unknown id from a kind whose colours really are 0, which is
    // black.
    if (!k)
        return {};
    return {true, k->Color1, k->Color2};
}

std::pair<COLORREF_T, COLORREF_T> GetObjectTimelineColors(std::int32_t classId) {
    if (const ObjectKindInfo* k = FindObjectKind(classId))
        return {k->Color1, k->Color2};
    static constexpr COLORREF_T kFallback[5] = {0xE4A88A, 0x75DBFF, 0x9FCDBD, 0x9F9EF0, 0xE1A6BA};
    // Drawn anew on each call, so the same unknown id can change colour between calls.
    const COLORREF_T c = kFallback[std::rand() % 5];
    return {c, c};
}

// Goes back to the defaults as they stand now, which a load with intoDefaults may have replaced
// since registration.
void ResetObjectKindColors() {
    for (auto& [id, k] : Kinds().byId) {
        k.Color1 = k.DefaultColor1;
        k.Color2 = k.DefaultColor2;
    }
}

bool IsInColorGroup(const ObjectKindInfo& kind, std::uint32_t groupBit) {
    // The top bit overrides a match: flags 0x80000001 contain bit 0x1, yet the kind is in no
    // group.
    return (kind.CategoryFlags & groupBit) != 0 && !(kind.CategoryFlags & kKindNoColorGroup);
}

// The callback runs once for each kind that has an icon, so it can see the same icon id again.
// Kinds without an icon keep their image.
void SetObjectKindTimelineImages(const std::function<std::int32_t(std::int32_t)>& imageOf) {
    for (auto& [id, k] : Kinds().byId)
        if (k.IconIndex >= 0)
            k.TimelineImage = imageOf(k.IconIndex);
}

// Writes the current colours, not the defaults. A child that cannot be added is skipped and the
// remaining kinds are still written.
void SaveColorsToStorage(media::IPropertyBag& node) {
    for (const ObjectKindInfo* k : GetObjectKinds()) {
        media::Ref<media::IPropertyBag> child;
        if (node.AddChild("Color", -1, media::kChildElementList, child) < 0 || !child)
            continue;
        child->PutInt("ClassID", 0, k->ClassID);
        child->PutUInt("Color1", 0, k->Color1);
        child->PutUInt("Color2", 0, k->Color2);
    }
}

// Works as an overlay: kinds the document does not mention keep their colours, and ids the table
// does not know are passed over.
void LoadColorsFromStorage(media::IPropertyBag& node, bool intoDefaults) {
    const int count = node.GetCount("Color");
    for (int i = 0; i < count; ++i) {
        media::Ref<media::IPropertyBag> child;
        if (node.GetChild("Color", i, media::kChildElementList, child) < 0 || !child)
            continue;
        std::int32_t id = 0;
        if (child->ReadInt("ClassID", 0, id) < 0)
            continue;
        ObjectKindInfo* k = FindObjectKind(id);
        if (!k)
            continue;
        // The references pick which pair the reads below write to. Loading into the defaults
        // leaves the current colours alone until ResetObjectKindColors copies them over.
        COLORREF_T& c1 = intoDefaults ? k->DefaultColor1 : k->Color1;
        COLORREF_T& c2 = intoDefaults ? k->DefaultColor2 : k->Color2;
        child->ReadUInt("Color1", 0, c1);
        child->ReadUInt("Color2", 0, c2);
    }
}

bool SaveColorsToXML(const std::string& path) {
    media::Ref<media::IPropertyBag> doc = media::CreatePropertyBag();
    if (!doc) {
        QC_LOG_ERROR("Create interface fail: 0x%.8X", 0x80004005u);
        return false;
    }
    doc->SetRootName("Colors");
    SaveColorsToStorage(*doc);
    return doc->SaveToFile(path) >= 0;
}

bool LoadColorsFromXML(const std::string& path, bool intoDefaults) {
    media::Ref<media::IPropertyBag> doc = media::CreatePropertyBag();
    if (!doc) {
        QC_LOG_ERROR("Create interface fail: 0x%.8X", 0x80004005u);
        return false;
    }
    doc->SetRootName("Colors");
    // The table is touched only after the file has loaded, so a failed load leaves the colours as
    // they were.
    if (doc->LoadFromFile(path) < 0)
        return false;
    LoadColorsFromStorage(*doc, intoDefaults);
    return true;
}

const std::vector<std::int32_t>& PathObjectKindIds() {
    static const std::vector<std::int32_t> ids = {13, 41};
    return ids;
}

const std::vector<std::int32_t>& TextObjectKindIds() {
    static const std::vector<std::int32_t> ids = {36, 38, 44};
    return ids;
}

} // namespace qc::base
