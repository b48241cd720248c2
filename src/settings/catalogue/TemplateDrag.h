#pragma once
// A drag of catalogue templates: the ids its drag data carries, resolved through the catalogue,
// and what each template is to a drop.
#include <string>
#include <vector>

#include "settings/catalogue/EffectTemplate.h"

namespace qc::catalogue {

// What a dropped template does: its objects added where it lands, its effects given to the
// object it lands on, or a transition for a clip's start, end or an overlap.
enum class DropRole { Objects, Effect, Transition, Either };
// A transition template (two objects, one per side) is a transition; a template (or preset) of
// one object whose catalogue class is an effect gives its effects; one whose class is another
// kind of object (a text, a picture) adds its objects; one of no class (several effects, or a
// class this program does not know) is either, by what it lands on. Other types add objects.
DropRole DropRoleOf(const CEffectTemplate& node);
// The drag data's text: each node id on its own line.
std::string DragBytesOf(const std::vector<TemplateRef>& nodes);
// The ids of the drag data's text (empty lines and ids not of the catalogue's form left out).
std::vector<std::string> DragIdsOf(const std::string& bytes);

// The templates being dragged, as ids, and their nodes in the catalogue the root holds.
class TemplateDragService {
public:
    void SetCatalogue(TemplateRef root) { m_Root = std::move(root); }
    void SetDragBytes(const std::string& bytes) { m_Ids = DragIdsOf(bytes); }
    void Clear() { m_Ids.clear(); }
    const std::vector<std::string>& Ids() const { return m_Ids; }
    // The node of an id (null: not in the catalogue).
    TemplateRef Find(const std::string& id) const;
    // The dragged nodes in order, those the catalogue does not hold left out.
    std::vector<TemplateRef> Dragged() const;

private:
    TemplateRef m_Root;
    std::vector<std::string> m_Ids;
};

} // namespace qc::catalogue
