#pragma once
// The scene's template objects: which sprites the file wizard repeats and which images and texts it
// replaces with the user's files, each up to a maximum number of objects. The dialog works on its
// own copy of the scene's list and hands it over on OK.

#include <vector>

#include "model/project/SceneSettings.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "ui/propertygrid/CustomPropertyGrid.h"

class CBaseObject;

namespace qc::ui {

constexpr UINT IDD_TEMPLATE_SETTINGS = 296;
// The maximum number of objects of a record.
constexpr int kMaxTemplateObjects = 100000;

class CTemplateSettings : public wk::Dialog {
public:
    using Record = project::CSceneSettings::TemplateObject;

    explicit CTemplateSettings(wk::Wnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;

    project::CSceneSettings* m_pScene = nullptr;

    const std::vector<Record>& GetRecords() const { return m_Records; }
    wk::TreeCtrl& GetTree() { return m_Tree; }
    CCustomPropertyGrid& GetGrid() { return m_Grid; }
    // The tree item of an object id (0: not listed).
    wk::HTREEITEM FindItem(int objectId) const;
    // Sprite, image or text.
    static bool TakesPart(const CBaseObject* object);

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnTreeSelChanged(wk::NMHDR* hdr, LRESULT* result);
    void OnTreeChecked(wk::NMHDR* hdr, LRESULT* result);
    LRESULT OnGridNotify(WPARAM code, LPARAM item);

private:
    void AddLevel(const std::vector<CBaseObject*>& objects, wk::HTREEITEM parent);
    void ShowObject(int objectId);
    Record* Find(int objectId);
    void SetListed(int objectId, bool listed);

    wk::TreeCtrl m_Tree;
    CCustomPropertyGrid m_Grid;
    std::vector<Record> m_Records;
    int m_nShownObject = -1;
    wk::PGItem* m_pCheckItem = nullptr;
    wk::PGItem* m_pMaxItem = nullptr;
    bool m_bFilling = false;
};

} // namespace qc::ui
