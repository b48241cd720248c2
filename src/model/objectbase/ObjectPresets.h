#pragma once
// Object presets: ready-made settings kept as templates in the application's template catalogue.
// An object that offers presets carries the enumeration "ObjectPreset" (category "Presets"); its
// items are "Custom" (0) and one item per catalogue template that is a preset for the object's
// class (two, forward and reverse, for transition-like objects). Item values come from the
// program-wide preset value map, so a key keeps its value for the whole run.
//
// The catalogue, its templates and their instantiation belong to the templates layer; the model
// sees them through IPresetCatalogue. Templates are opened through the project loader with its
// bounds; nothing in a preset is run.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "model/objectbase/BaseObject.h"

// One node of the template catalogue.
struct PresetTemplateNode {
    std::string node; // "node": the name presets are keyed by
    std::string uid;  // "uid"
    std::string lut;  // "lut": the LUT a LUT preset carries
    bool preset = false;
    int type = 0;      // "type": 6 for object presets
    int cid = 0;       // "cid": the class the preset is for
    bool user = false; // "user"
    int state = 1;     // bit 0: its files are on disk
    std::string localizedName;
    std::vector<PresetTemplateNode> children;

    bool IsPresetFor(int classId) const {
        return preset && !uid.empty() && type == 6 && cid == classId;
    }
};

// A template's instantiation: its objects (one reference each) or its errors (code 0 opening,
// 1 invalid uid, 2 invalid type, 3 invalid structure; with the template's name).
struct TemplateError {
    int code = 0;
    std::string name;
};
struct TemplateInstance {
    std::vector<ObjectRef> objects;
    std::vector<TemplateError> errors;
};

// A LUT of the application's LUT list.
struct PresetLutEntry {
    std::string name; // shown after the number
    std::string key;  // the preset key (and the identifier compared with the preset UID)
    std::string path;
};

class IPresetCatalogue {
public:
    virtual ~IPresetCatalogue() = default;
    virtual std::recursive_mutex& GetLock() = 0;
    virtual const PresetTemplateNode& GetRoot() = 0;
    virtual const PresetTemplateNode* FindTemplate(const std::string& nodeName) = 0;
    virtual const PresetTemplateNode* FindByLut(const std::string& lut) = 0;
    // Queues a template whose files are not on disk for download; true when they are present now.
    virtual bool FetchTemplate(const PresetTemplateNode& /*node*/) { return false; }
    virtual TemplateInstance InstantiateTemplate(const PresetTemplateNode& node,
                                                 CBaseObject* target) = 0;
    virtual void ReportTemplateErrors(const std::vector<TemplateError>& errors) = 0;
    virtual std::vector<PresetLutEntry> GetLuts() { return {}; }
    // Takes the LUT file into the object's project library (null when it cannot).
    virtual ResourceRef GetOrAddLut(CBaseObject* /*object*/, const PresetLutEntry& /*lut*/) {
        return {};
    }
    virtual void RemoveLutIfUnused(CBaseObject* /*object*/, const ResourceRef& /*lut*/) {}
};

// The application's catalogue (null: none, the preset list holds "Custom" only).
IPresetCatalogue* GetPresetCatalogue();
void SetPresetCatalogue(IPresetCatalogue* catalogue);

// The program-wide preset value map: a key seen first gets the next value from 1 on; the settings
// layer installs its own map, else the model keeps one.
using PresetValueFunction = std::int32_t (*)(const std::string& key);
using PresetKeyFunction = std::string (*)(std::int32_t value);
void SetPresetValueMap(PresetValueFunction value, PresetKeyFunction key);
std::int32_t GetPresetValue(const std::string& key);
std::string GetPresetKey(std::int32_t value);

// The "ObjectPreset" parameter's texts and flags.
inline constexpr int kPresetParameterTextId = 27071;
inline constexpr std::uint64_t kObjHasPresets = 0x40000000ull;
inline constexpr std::uint64_t kObjTransitionLike = 0x8000ull;
