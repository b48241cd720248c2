#pragma once
// Copies of canvas entities kept for pasting. A copy is a clone taken at copy time; pasting clones
// the copies again into a container, so the same copies can be pasted many times. The system
// clipboard, resources and object references are the scene's business and come with the scene
// classes.

#include <optional>
#include <vector>

#include "model/entities/DiagramEntity.h"

class CDiagramEntityContainer;

class CDiagramClipboardHandler {
public:
    CDiagramClipboardHandler() = default;
    virtual ~CDiagramClipboardHandler();
    CDiagramClipboardHandler(const CDiagramClipboardHandler&) = delete;
    CDiagramClipboardHandler& operator=(const CDiagramClipboardHandler&) = delete;

    virtual void CopyEntity(CDiagramEntity* entity, int flags);
    // target: an offset added to every pasted rectangle.
    virtual void Paste(CDiagramEntityContainer* container, std::optional<CPointD> target);
    virtual void CopyAllSelected(CDiagramEntityContainer* container);
    virtual void Copy(CDiagramEntityContainer* container,
                      const std::vector<CDiagramEntity*>& entities);
    virtual void CopyAppend(CDiagramEntityContainer* container,
                            const std::vector<CDiagramEntity*>& entities);
    virtual bool IsPasteAvailable() const { return !m_Copies.empty(); }
    virtual void ClearPaste();
    virtual const std::vector<CDiagramEntity*>& GetData() const { return m_Copies; }

    void SetSelectPasted(bool select) { m_SelectPasted = select; }

protected:
    void AddCopy(CDiagramEntity* entity);

    std::vector<CDiagramEntity*> m_Copies;
    bool m_SelectPasted = true;
};
