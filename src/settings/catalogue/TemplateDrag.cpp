/*
 * Settles what a dropped template does and carries a drag as text: DragBytesOf writes the node
 * ids, DragIdsOf reads them back, and the service keeps only those ids, looking up their nodes
 * when asked.
 */
#include "settings/catalogue/TemplateDrag.h"

#include "base/objectkinds/ObjectKinds.h"

namespace qc::catalogue {

DropRole DropRoleOf(const CEffectTemplate& node) {
    if (node.m_Type == kTemplateTypeTransition)
        return DropRole::Transition;
    if (node.m_Type != kTemplateTypeEffect && node.m_Type != kTemplateTypePreset)
        return DropRole::Objects;
    if (node.m_ClassId < 0)
        return DropRole::Either;
    const base::ObjectKindInfo* kind = base::FindObjectKind(node.m_ClassId);
    if (!kind)
        return DropRole::Either;
    return (kind->CategoryFlags & base::kKindEffect) ? DropRole::Effect : DropRole::Objects;
}

std::string DragBytesOf(const std::vector<TemplateRef>& nodes) {
    std::string out;
    for (const TemplateRef& n : nodes)
        if (n)
            out += n->m_NodeUid + '\n';
    return out;
}

std::vector<std::string> DragIdsOf(const std::string& bytes) {
    std::vector<std::string> ids;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string id = bytes.substr(start, end - start);
        // Text with "\r\n" line ends leaves a "\r" on the id, which would then match no node.
        if (!id.empty() && id.back() == '\r')
            id.pop_back();
        if (!id.empty() && IsSafeUid(id))
            ids.push_back(std::move(id));
        // After a last line without a break this passes the end, which stops the loop.
        start = end + 1;
    }
    return ids;
}

TemplateRef TemplateDragService::Find(const std::string& id) const {
    // Read once and held, since the source may give another root on the next call.
    const TemplateRef root = Root();
    return root && !id.empty() ? root->FindTemplate(id) : TemplateRef();
}

std::vector<TemplateRef> TemplateDragService::Dragged() const {
    std::vector<TemplateRef> out;
    for (const std::string& id : m_Ids)
        if (TemplateRef n = Find(id))
            out.push_back(n);
    return out;
}

} // namespace qc::catalogue
