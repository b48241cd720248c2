#include "model/entities/DiagramClipboardHandler.h"

#include <utility>

#include "model/entities/DiagramEntityContainer.h"

CDiagramClipboardHandler::~CDiagramClipboardHandler() {
    CDiagramClipboardHandler::ClearPaste();
}

void CDiagramClipboardHandler::AddCopy(CDiagramEntity* entity) {
    CDiagramEntity* copy = entity->Clone(0);
    if (!copy)
        return;
    // Copies belong to no container.
    copy->SetParentContainer(nullptr);
    copy->Select(m_SelectPasted ? 1 : 0);
    m_Copies.push_back(copy);
}

void CDiagramClipboardHandler::CopyEntity(CDiagramEntity* entity, int) {
    ClearPaste();
    if (entity)
        AddCopy(entity);
}

void CDiagramClipboardHandler::CopyAppend(CDiagramEntityContainer*,
                                          const std::vector<CDiagramEntity*>& entities) {
    for (CDiagramEntity* e : entities) {
        if (!e)
            continue;
        AddCopy(e);
        if (!m_Copies.empty())
            m_Copies.back()->SetGroup(e->GetGroup());
    }
}

void CDiagramClipboardHandler::Copy(CDiagramEntityContainer* container,
                                    const std::vector<CDiagramEntity*>& entities) {
    ClearPaste();
    CopyAppend(container, entities);
}

void CDiagramClipboardHandler::CopyAllSelected(CDiagramEntityContainer* container) {
    std::vector<CDiagramEntity*> selected;
    for (int i = 0; i < container->GetSize(); ++i)
        if (CDiagramEntity* e = container->GetAt(i); e && e->IsSelected())
            selected.push_back(e);
    Copy(container, selected);
}

void CDiagramClipboardHandler::Paste(CDiagramEntityContainer* container,
                                     std::optional<CPointD> target) {
    if (!container)
        return;
    for (CDiagramEntity* copy : m_Copies) {
        CDiagramEntity* e = copy->Clone(0);
        if (!e)
            continue;
        e->SetParentContainer(container);
        if (target) {
            // Moved and normalised, without the size limits.
            const CRectD r = e->GetRectF();
            CRectD n{r.left + target->x, r.top + target->y, r.right + target->x,
                     r.bottom + target->y};
            if (n.left > n.right)
                std::swap(n.left, n.right);
            if (n.top > n.bottom)
                std::swap(n.top, n.bottom);
            e->SetRectFromRect(n, false);
        }
        if (container->Add(e, -1))
            e->SetUserLock(0);
        else
            e->Release();
    }
}

void CDiagramClipboardHandler::ClearPaste() {
    while (!m_Copies.empty()) {
        m_Copies.back()->Release();
        m_Copies.pop_back();
    }
}
