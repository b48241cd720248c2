#pragma once
// Style presets put onto objects as tagged effects (and taken off again), the transition ids that
// objects mix with, and the "soft" and "sharp" variants of the template catalogue's templates.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "model/objectbase/BaseObject.h"

class CObjectsContainer;

namespace qc::project {

constexpr const char* kEmptyStyleGroup = "_empty_style_";

// "FilterUID" becomes the preset id, "StyleUID" the group and "CreationSource" 2 on every effect
// of the tree, children included.
void TagTemplateEffects(CBaseObject* tree, const std::string& presetId, const std::string& group);

// Appends the ids of the object's mix-in and mix-out transitions that the list lacks: each
// transition's scene identifier, or the name it was linked under when its scene has none.
void CollectMixTransitionIds(const CBaseObject* object, std::vector<std::string>& ids);

// A style preset: its scene's "SceneUID", its group ("TemplateGroup", or kEmptyStyleGroup) and the
// first object of its scene.
struct StylePreset {
    std::string SceneUID;
    std::string Group;
    CBaseObject* FirstObject = nullptr;
};
// The three style-preset projects of the application settings.
class IStylePresetProjects {
public:
    virtual ~IStylePresetProjects() = default;
    // Scene `index` of preset project `project` (0..2); false when there is none.
    virtual bool GetPresetScene(int project, int index, StylePreset* out) = 0;
};
// The application's style-preset projects (null until the application installs them).
IStylePresetProjects*& StylePresetProjects();
// Preset numbers 1..9999 name scene n-1 of the first project, 10000..19999 scene n-10000 of the
// second, 20000 and above scene n-20000 of the third; false for 0 and negative numbers.
bool ResolvePresetNumber(int number, int* project, int* index);

// Puts the preset's effects onto each selected object with kind flag 256, taking off the effects
// of that preset's group (or, with preset 0, every effect a preset put there); a preset already
// on an object is only taken off. One undo snapshot before the first object when asked. True when
// the container's active object was among the changed objects.
bool ApplyStyleTemplate(const std::vector<CBaseObject*>& selected, int presetNumber,
                        CObjectsContainer* container, bool pushUndo, IStylePresetProjects* presets);

// A node of the template catalogue.
struct TemplateNode {
    std::map<int, std::string> Names; // by language
    std::string Ids[2];
    int Type = 0;
    std::uint32_t State = 0;
    std::vector<TemplateNode> Children;
};
struct TemplateCatalogue {
    std::mutex Lock;
    std::vector<TemplateNode> Nodes;
};
constexpr std::uint32_t kTemplateStateFixed = 0x40;
constexpr std::uint32_t kTemplateStateVariant = 0x80;
// After every top-level node without state 0x40 or 0x80: its "soft" ("~5") and "sharp" ("~0")
// copies, soft first with softFirst set.
void MakeTemplateVariants(TemplateCatalogue& catalogue, bool softFirst);

} // namespace qc::project
