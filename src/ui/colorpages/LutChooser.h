#pragma once
// The LUT choice both colour pages that offer a LUT share (the grading pane's LUT page and the
// basic corrections page): a combo of "Don't use LUT" and the LUTs of the edited object's library,
// applied to the object and its edit group, and the interpolation menu (overrides, program
// defaults, "Edit LUT..." and "Create LUT..."). The page supplies the object, its undo step and
// what follows a change.

#include <functional>
#include <string>
#include <vector>

#include "model/colorweb/ColorWeb.h"
#include "model/library/ResourceObject.h"
#include "model/objectbase/BaseObject.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Menu.h"

namespace qc::ui {

class CLutChooser {
public:
    enum : UINT {
        kMenuHeading = 100,
        kMenuEditLut = 101,
        kMenuCreateLut = 102,
        kMenu3DFirst = 1, // 1..3 nearest, trilinear, tetrahedral
        kMenu3DDefault = 19,
        kMenu1DFirst = 20, // 20..24 nearest, linear, cosine, cubic, spline
        kMenu1DDefault = 49,
        kMenuDefault3D = 10, // 10..12 the program's default
        kMenuDefault1D = 30, // 30..34
    };
    struct Host {
        // The edited object (null: every operation does nothing).
        std::function<CBaseObject*()> object;
        // An undo step with that caption before a change of the object.
        std::function<void(const char*)> pushUndo;
        // After the LUT of the object (and its group) changed.
        std::function<void(CBaseObject*)> lutChanged;
        // After an interpolation or program default changed (the objects already invalidated).
        std::function<void(CBaseObject*)> redraw;
        // "Edit LUT...": the LUT settings dialog on the LUT (null: the item is greyed).
        std::function<void(CBaseObject*, const ResourceObjectRef&)> editLut;
        // After "Create LUT..." chose the new LUT, open it in the LUT settings dialog.
        bool editCreatedLut = false;
        // The user's imported LUT files (path, title), listed before the library's LUTs; a chosen
        // one is added to the object's library (null: none).
        std::function<std::vector<std::pair<std::string, std::string>>()> userLuts;
        // Switching between LUTs whose colour corrections differ in their qualifier asks whether
        // to keep the current one; the question (null: the program's message box with that key)
        // answers 6 for yes.
        std::function<INT_PTR(const char* key, DWORD flags)> ask;
        // With no LUT yet: the colour grading pane's qualifier as the current one (null: none).
        std::function<void(colorweb::CColorWebStage&)> currentQualifier;
        // Only a one-dimensional new LUT skips the question (the basic corrections page asks
        // whatever the new LUT is).
        bool askFor1DTarget = false;
        // "No": the pane takes the new LUT's qualifier.
        std::function<void(CBaseObject*)> qualifierReplaced;
    };

    void Attach(wk::ComboBox* combo) { m_pCombo = combo; }
    Host& GetHost() { return m_Host; }
    // The combo: "Don't use LUT", the user's LUT files (keyed by path), then the LUTs of the
    // object's library ("%i. name; ID=n", keyed by id), each key once, rebuilt only when the list
    // differs. Returns the 1-based entry of the object's LUT, -1 when
    // "Don't use LUT" is selected, 0 without an object.
    int RefreshLutList(bool select, CBaseObject* object);
    // Applies the chosen entry to the object and its edit group; true when the LUT changed.
    bool OnLutSelChange();
    wk::Menu BuildInterpolationMenu();
    // The menu at the cursor; returns the chosen id (0 for none).
    UINT ShowInterpolationMenu(wk::Wnd* owner);
    void RunMenuChoice(UINT id);
    const std::vector<std::string>& Keys() const { return m_LutKeys; }
    int Rebuilds() const { return m_nRebuilds; }

private:
    CBaseObject* Object() const { return m_Host.object ? m_Host.object() : nullptr; }
    void PushUndo(const char* caption) {
        if (m_Host.pushUndo)
            m_Host.pushUndo(caption);
    }

    Host m_Host;
    wk::ComboBox* m_pCombo = nullptr;
    std::vector<std::string> m_LutKeys;
    int m_nRebuilds = 0;
};

} // namespace qc::ui
