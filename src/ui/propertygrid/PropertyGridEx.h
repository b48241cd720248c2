#pragma once
// The property grid of objects and effects: the window layer's grid that answers the model's grid
// interface, with the pictures of the parameters' buttons, and the factory that makes the rows of
// every class the model asks for. A grid's owner turns each notification into a
// PropertyChangeNotice with MakePropertyChangeNotice.

#include <functional>
#include <memory>
#include <string>

#include "model/objectbase/ObjectGrid.h"
#include "model/params/GridItem.h"
#include "platform/window/core/PropertyGrid.h"

class CBaseObject;

namespace qc::ui {

class CPropertyGridEx : public wk::PropertyGrid, public IGrid {
public:
    CPropertyGridEx();
    BOOL Create(const RECT& rect, wk::Wnd* parent, UINT id,
                DWORD style = wk::WS_CHILD | wk::WS_VISIBLE);
    IGridItem* AddGridCategory(const std::string& caption) override;
};

// Installs the factory of the grid's rows (done by every CPropertyGridEx).
void InstallPropertyGridItems();
// Installs the message boxes and the eyedropper the object grid uses (done with the row factory
// the first time; tests install their own services afterwards).
void InstallObjectGridServices();
// The grid's key-editor buttons open the parameter through this (the timeline's key editor);
// without one they do nothing.
void SetKeyEditorOpener(std::function<bool(CBaseObject*, CBaseParameter*)> opener);
// Runs a key-editor command (a key template of the grid's menu) on the page of the parameter.
void SetKeyEditorCommandRunner(std::function<bool(CBaseObject*, CBaseParameter*, int)> runner);
// Key-point template number `index` of the changing-mode menu's curve items applied to the
// parameter: the new changing mode, or -1 (none installed: -1).
void SetKeyPointTemplateApplier(std::function<int(CBaseParameter*, int)> apply);
// Runs a command an object's grid menu chose (the chart values menu) in the window that owns the
// object's canvas; without one the command is dropped.
void SetObjectCommandRunner(std::function<void(CBaseObject*, int)> runner);
// The progress window objects open for long operations, and the popup messages they show (the
// dialogs install them; without them objects run without a progress window and show no popup).
void SetObjectProgressFactory(std::function<std::unique_ptr<IObjectProgress>()> factory);
void SetObjectPopupPresenter(std::function<void(const std::string& key, int milliseconds)> show);

// The notice of a grid notification: the item, or for codes 5 and 16 the button and its item,
// with the button's id as the kind (ids 100 to 1000 give -1).
PropertyChangeNotice MakePropertyChangeNotice(IGrid* grid, WPARAM code, LPARAM l);

} // namespace qc::ui
