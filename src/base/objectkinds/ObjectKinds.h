#pragma once
// The object-kind table: every kind of canvas object and effect by its class id, with its internal
// name, the string that names it in the interface, the command that adds it, its category bits, its
// objects-tree icon and its two timeline colours. Each class declares its kind beside it and its
// registration records it at start-up (the layers above fill this table); only the colours and
// the timeline image change afterwards. User-interface thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace media {
class IPropertyBag;
}

namespace qc::base {

using COLORREF_T = std::uint32_t; // 0x00BBGGRR

// Category bits.
enum ObjectKindCategory : std::uint32_t {
    kKindObject = 0x1,
    kKindEffect = 0x2,
    kKindMovement = 0x4,
    kKindVideoEffect = 0x8,
    kKindAudioEffect = 0x10,
    kKindTextEffect = 0x20,
    kKindChartPart = 0x40,
    kKindVideoAdjustment = 0x100,
    kKindVideoFilter = 0x200,
    kKindTransform = 0x400,
    kKindTransparency = 0x800,
    kKindSpecialVideo = 0x1000,
    kKind360And3D = 0x2000,
    kKindNature = 0x4000,
    kKindTransition = 0x8000,
    kKindAudioAmplitude = 0x10000,
    kKindAudioDelay = 0x20000,
    kKindAudioFilter = 0x40000,
    kKindAudioTime = 0x80000,
    kKindSpecialAudio = 0x100000,
    kKindNoColorGroup = 0x80000000u,
};

struct ObjectKindInfo {
    std::int32_t ClassID;
    std::uint32_t CategoryFlags;
    std::int32_t CommandID;
    std::int32_t NameStringID; // -1: named through "Objects." + Name
    const char* Name;
    std::int32_t IconIndex;
    bool HasSecondColor;
    COLORREF_T DefaultColor1, DefaultColor2;
    COLORREF_T Color1, Color2;
    std::int32_t TimelineImage;
};

// What a kind declares beside its class, whose id it takes: the class's declaration (`kClass`)
// carries one and the class's registration records it. A kind without a second colour has
// color1 twice.
struct ObjectKindFacts {
    std::uint32_t flags = 0;
    std::int32_t command = 0;
    std::int32_t nameString = -1; // -1: named through "Objects." + name
    const char* name = nullptr;   // null: the class has no kind
    std::int32_t icon = -1;
    bool twoColors = false;
    COLORREF_T color1 = 0xFFFFFF, color2 = 0xFFFFFF;
    std::int32_t order = -1; // the kind's place among all (the enumeration and the colour list)
};
// Records the kind of a class; its registration calls it at start-up, before the table is read.
// A class id recorded before keeps its entry. False when the facts have no name.
bool RegisterObjectKind(std::int32_t classId, const ObjectKindFacts& facts);

// The rows of the table as they stand, in their order: the registered kinds and the one kind no
// class declares (the image base, 30).
struct ObjectKindRow {
    std::int32_t classId;
    std::uint32_t flags;
    std::int32_t commandId;
    std::int32_t nameStringId;
    const char* name;
    std::int32_t icon;
    bool twoColors;
    COLORREF_T color1, color2;
};
std::vector<ObjectKindRow> ObjectKindRows();
// True for a kind that no class declares.
bool IsClasslessObjectKind(std::int32_t classId);

ObjectKindInfo* FindObjectKind(std::int32_t classId);
ObjectKindInfo* FindObjectKindByCommand(std::int32_t commandId);
// Every entry, in the order of the constant rows.
std::vector<ObjectKindInfo*> GetObjectKinds();
int GetObjectKindCount();

// The interface language (0: the built-in English texts) for the localised names.
void SetObjectKindLanguage(int language);
// Name when not localised or in the default language; else the string of NameStringID, or the
// language text of "Objects.<Name>" with Name as default. "" for an unknown class id.
std::string GetClassDisplayName(std::int32_t classId, bool localized);
std::int32_t GetObjectKindIcon(std::int32_t classId);
// The kind's category bits as its group; -1 for an unknown class id.
std::int32_t GetObjectKindGroupById(std::int32_t classId);
std::int32_t GetObjectKindTimelineImage(std::int32_t classId);
struct KindColors {
    bool found = false;
    COLORREF_T color1 = 0, color2 = 0;
};
KindColors FindObjectKindColors(std::int32_t classId);
// The pair of the kind, or one of five fall-back colours for both (drawn with rand()).
std::pair<COLORREF_T, COLORREF_T> GetObjectTimelineColors(std::int32_t classId);
void ResetObjectKindColors();
// True when the kind is listed in the colour group of the bit (bit set, 0x80000000 clear).
bool IsInColorGroup(const ObjectKindInfo& kind, std::uint32_t groupBit);

// The timeline's icon strips registered: icon id -> the timeline's image id, written into every
// kind with that icon.
void SetObjectKindTimelineImages(const std::function<std::int32_t(std::int32_t iconId)>& imageOf);

// The colour list ("Color" children with "ClassID", "Color1", "Color2") of a settings document.
void SaveColorsToStorage(media::IPropertyBag& node);
void LoadColorsFromStorage(media::IPropertyBag& node, bool intoDefaults);
bool SaveColorsToXML(const std::string& path);
bool LoadColorsFromXML(const std::string& path, bool intoDefaults);

// Class-id lists that pick kinds among selected objects.
const std::vector<std::int32_t>& PathObjectKindIds(); // free shape, curve line
const std::vector<std::int32_t>& TextObjectKindIds(); // text, counter, telemetry text

} // namespace qc::base
