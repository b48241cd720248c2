#pragma once
// The manager's tab row: the close button of a closable tab and items dragged to other places are
// the owning manager's to handle (the level tabs of the timeline, the key-editor tabs of its twin).

#include "platform/window/core/TabControl.h"

namespace qc::timeline {

class CTimeLineManager;

class CXTPTabControlEx : public wk::TabControl {
public:
    void SetOwnerManager(CTimeLineManager* owner) { m_pOwner = owner; }
    CTimeLineManager* GetOwnerManager() const { return m_pOwner; }

protected:
    // A right click in the key-editor manager's row opens its parameters menu.
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    void OnNavigateButtonClick(UINT button, wk::TabItem* item) override;
    void OnItemsSwapped(wk::TabItem* first, wk::TabItem* second) override;
    // No tab is clicked while the editor is busy, the scene plays or a project is built.
    bool OnBeforeItemClick(wk::TabItem* item) override;
    // A key-editor tab whose object was renamed since its parameter was chosen shows the
    // object's current name.
    std::string GetItemTooltip(const wk::TabItem* item) const override;

private:
    CTimeLineManager* m_pOwner = nullptr;
};

} // namespace qc::timeline
