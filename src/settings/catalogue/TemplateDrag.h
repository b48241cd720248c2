#pragma once
// A drag of catalogue templates: the ids its drag data carries, resolved through the catalogue,
// and what each template is to a drop.
#include <functional>
#include <string>
#include <vector>

#include "settings/catalogue/EffectTemplate.h"

namespace qc::catalogue {

// The clipboard format under which every template drag's data carries the dragged node ids (the
// text of DragBytesOf), whichever list or gallery the drag began in.
inline constexpr const char* kTemplateIdsFormat = "ZarnikTemplateIds";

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

// The templates being dragged, as ids, and their nodes in the catalogue the root holds. The
// windows a drag can reach are handed the one service; a drop gives it the ids of its data.
class TemplateDragService {
public:
    void SetCatalogue(TemplateRef root) { m_Root = std::move(root); }
    // The catalogue read at each look-up (it may be replaced while the program runs); over a root
    // set once.
    void SetCatalogueSource(std::function<TemplateRef()> source) { m_Source = std::move(source); }
    void SetDragBytes(const std::string& bytes) { m_Ids = DragIdsOf(bytes); }
    void SetIds(std::vector<std::string> ids) { m_Ids = std::move(ids); }
    void Clear() { m_Ids.clear(); }
    const std::vector<std::string>& Ids() const { return m_Ids; }
    // The node of an id (null: not in the catalogue).
    TemplateRef Find(const std::string& id) const;
    // The dragged nodes in order, those the catalogue does not hold left out.
    std::vector<TemplateRef> Dragged() const;

private:
    TemplateRef Root() const { return m_Source ? m_Source() : m_Root; }

    TemplateRef m_Root;
    std::function<TemplateRef()> m_Source;
    std::vector<std::string> m_Ids;
};

} // namespace qc::catalogue
