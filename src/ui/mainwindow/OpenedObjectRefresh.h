#pragma once
// The object a scene put away while it plays (the object opened for editing when playback
// began), opened again while the options are applied so that their refresh works in it, and put
// away again afterwards at the time the container had.

#include "model/container/ObjectsContainer.h"

namespace qc::ui {

class COpenedObjectRefresh {
public:
    explicit COpenedObjectRefresh(CObjectsContainer* container) {
        const int id = container ? container->GetRememberedObjectId() : -1;
        CBaseObject* opened = id != -1 ? container->FindObjectByID(id) : nullptr;
        if (!opened || container->GetActiveObject() == opened)
            return;
        m_pContainer = container;
        m_nTime = container->GetCurrentTime();
        container->SetActiveObject(opened, false, false);
        // The same moment, now counted in the opened object.
        container->SetCurrentTimeInActive(container->GetLocalTimeOf(opened), false);
    }
    COpenedObjectRefresh(const COpenedObjectRefresh&) = delete;
    COpenedObjectRefresh& operator=(const COpenedObjectRefresh&) = delete;
    ~COpenedObjectRefresh() { Close(); }

    bool Reopened() const { return m_pContainer != nullptr; }
    // Puts the object away again (none opened) at the noted time.
    void Close() {
        if (!m_pContainer)
            return;
        m_pContainer->SetActiveObject(nullptr, false, false);
        m_pContainer->SetCurrentTime(m_nTime, false);
        m_pContainer = nullptr;
    }

private:
    CObjectsContainer* m_pContainer = nullptr;
    int m_nTime = 0;
};

} // namespace qc::ui
