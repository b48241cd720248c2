/*
 * Turns a combo entry or a menu id into a change of the edited object's LUT, its interpolation or
 * the program defaults. The ordered keys in m_LutKeys tie the combo to the code: entry 0 means no
 * LUT and entry i stands for key i - 1, so RefreshLutList has to fill them before OnLutSelChange
 * can resolve a selection. A LUT change resolves the key, records the undo step, settles whose
 * qualifier survives, sets the LUT and then tells the host. Menu choices run through
 * RunMenuChoice, which drops the built tables before redrawing; its create branch reuses the combo
 * path.
 */
#include "ui/colorpages/LutChooser.h"

#include <algorithm>
#include <cstdlib>

#include "formats/lut/ResourceLUT.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/BaseEffectsParams.h"
#include "settings/appregistry/RegistrySettings.h"
#include "settings/params/AppParams.h"
#include "ui/colorpages/EditGroupColour.h"
#include "ui/controls/DialogKit.h"
#include "ui/taskmessage/MessageBoxes.h"

namespace qc::ui {

using formats::CResourceLUT;

namespace {

// Null covers a missing object, missing effect parameters, no LUT, and a resource that is not a
// CResourceLUT, so callers need only one test.
CResourceLUT* LutOfObject(CBaseObject* object) {
    CBaseEffectsParams* params = object ? object->GetBaseEffectsParams() : nullptr;
    return params ? dynamic_cast<CResourceLUT*>(params->GetLut().Get()) : nullptr;
}

// The result is a plain pointer and the local shared_ptr ends with the call, so it may be used
// only while the object still keeps its library.
CResourceLibrary* LibraryOf(CBaseObject* object) {
    std::shared_ptr<IResourceLibrary> holder = object ? object->GetResourceLibrary() : nullptr;
    if (!holder)
        return nullptr;
    // The object's library is either a CResourceLibrary itself or another implementation that
    // hands out its store; both cases end in the same type.
    if (auto* own = dynamic_cast<CResourceLibrary*>(holder.get()))
        return own;
    return holder->GetResourceStore();
}

// Library LUTs are keyed by their resource id (empty LUTs all share one digest).
std::string LutKey(const CResourceObject& r) {
    return std::to_string(r.GetObjectID());
}

// These four members make up the qualifier here, and OnLutSelChange copies the same four when the
// user keeps it. A member added to one place belongs in the other too, or the question and its
// effect drift apart.
bool SameQualifier(const colorweb::CColorWebStage& a, const colorweb::CColorWebStage& b) {
    return EqualDoubleVectors(a.m_Ranges, b.m_Ranges) && EqualDoubleVectors(a.m_Fades, b.m_Fades) &&
           a.m_HueFadeWidth == b.m_HueFadeWidth && a.m_HueFadeBalance == b.m_HueFadeBalance;
}

} // namespace

// With select false, or when the object's LUT is not in the list, the first entry is selected and
// -1 returned, so -1 does not prove that the object has no LUT.
int CLutChooser::RefreshLutList(bool select, CBaseObject* object) {
    if (!object || !m_pCombo || !m_pCombo->GetSafeHwnd())
        return 0;
    std::vector<std::string> keys, captions;
    if (m_Host.userLuts)
        for (const auto& [path, title] : m_Host.userLuts()) {
            // The first of several equal paths wins. Keys and captions are pushed in pairs, so the
            // same index serves both lists.
            if (path.empty() || std::find(keys.begin(), keys.end(), path) != keys.end())
                continue;
            keys.push_back(path);
            captions.push_back(title.empty() ? path : title);
        }
    if (CResourceLibrary* library = LibraryOf(object)) {
        const std::uint64_t n = library->GetResourceCount(IResource::kLut);
        for (std::uint64_t i = 0; i < n; ++i)
            if (ResourceObjectRef r = library->GetResourceAt(i, IResource::kLut)) {
                const std::string key = LutKey(*r);
                if (std::find(keys.begin(), keys.end(), key) != keys.end())
                    continue;
                keys.push_back(key);
                captions.push_back(r->GetNameWithID());
            }
    }
    // The extra 1 is the "Don't use LUT" entry. The count test also catches a combo that was
    // emptied or newly attached while the keys stayed the same. Captions take no part in the
    // comparison.
    if (keys != m_LutKeys || m_pCombo->GetCount() != int(keys.size()) + 1) {
        ++m_nRebuilds;
        m_LutKeys = keys;
        m_pCombo->ResetContent();
        m_pCombo->AddString(dlg::Str(28740, "Don't use LUT"));
        // The printed number equals the entry's position: captions[0] becomes "1. ..." right after
        // entry 0.
        for (std::size_t i = 0; i < captions.size(); ++i)
            m_pCombo->AddString(std::to_string(i + 1) + ". " + captions[i]);
    }
    CResourceLUT* lut = LutOfObject(object);
    if (select && lut) {
        // The search uses the library id even for a LUT that came from a user file, so such a LUT
        // is selected at its library entry. With keys {"a.cube", "7"} and a LUT of id 7 the offset
        // is 1 and the entry 2.
        const auto at = std::find(m_LutKeys.begin(), m_LutKeys.end(), LutKey(*lut));
        if (at != m_LutKeys.end()) {
            const int index = int(at - m_LutKeys.begin()) + 1;
            m_pCombo->SetCurSel(index);
            return index;
        }
    }
    m_pCombo->SetCurSel(0);
    return -1;
}

// Every false return comes before the undo step, so a choice that changes nothing leaves neither
// an undo entry nor a notification.
bool CLutChooser::OnLutSelChange() {
    CBaseObject* object = Object();
    if (!object || !object->GetBaseEffectsParams() || !m_pCombo)
        return false;
    // An index of 0 or below, or one past the keys, leaves chosen empty, and that leads to
    // clearing the LUT further down.
    const int sel = m_pCombo->GetCurSel();
    ResourceObjectRef chosen;
    if (sel > 0 && std::size_t(sel) <= m_LutKeys.size()) {
        // A key that no longer resolves changes nothing: a library LUT by its id, a user LUT
        // file added to the library.
        const std::string& key = m_LutKeys[std::size_t(sel) - 1];
        // The characters tell the two kinds of key apart: "42" is all digits and so an id,
        // "a.cube" is a path.
        const bool id = !key.empty() && std::all_of(key.begin(), key.end(),
                                                    [](char c) { return c >= '0' && c <= '9'; });
        if (CResourceLibrary* library = LibraryOf(object))
            chosen = id ? library->FindResourceByID(std::atoi(key.c_str()), IResource::kLut)
                        : library->GetOrAddLUT(key);
        if (!AsResourceLUT(chosen.Get()))
            return false;
    }
    CResourceLUT* current = LutOfObject(object);
    if (current == chosen.Get() || (!chosen && !current))
        return false;
    // Keeps the object referenced while the question and the host's callbacks run, since it is
    // still used after them.
    ObjectRef hold(object);
    // Has to come before SetAdjustments and SetObjectLUT, so that the step is recorded from the
    // state before the change.
    PushUndo("Undo Lut");
    bool replaced = false;
    if (auto* next = dynamic_cast<CResourceLUT*>(chosen.Get())) {
        // The keep-coefficients question, only between three-dimensional LUTs.
        const bool currentOk = !current || current->GetLUTDimension() != 1;
        // With askFor1DTarget a one-dimensional new LUT passes as well; a one-dimensional current
        // LUT still rules the question out through currentOk.
        const bool nextOk = m_Host.askFor1DTarget || next->GetLUTDimension() != 1;
        colorweb::CColorWebData was, now;
        bool have = false;
        if (current) {
            current->GetAdjustments(was);
            have = !was.m_Stages.empty();
        } else if (m_Host.currentQualifier) {
            m_Host.currentQualifier(was.m_Stages.front());
            have = true;
        }
        next->GetAdjustments(now);
        // Only the first stages are compared, and equal qualifiers need no question because either
        // answer would give the same result. The answer decides about the qualifier alone; the new
        // LUT is set in both cases.
        if (currentOk && nextOk && have && !now.m_Stages.empty() &&
            !SameQualifier(was.m_Stages.front(), now.m_Stages.front())) {
            const INT_PTR answer = m_Host.ask
                                       ? m_Host.ask("Messages.KeepCurrentLUTCoeffs", 0x506)
                                       : MessageBoxKey("Messages.KeepCurrentLUTCoeffs", 0x506);
            if (answer == 6) {
                colorweb::CColorWebStage& first = now.m_Stages.front();
                const colorweb::CColorWebStage& keep = was.m_Stages.front();
                // Only the qualifier moves over; the rest of the new LUT's adjustments stays. The
                // edit is made in the local now and reaches the LUT through SetAdjustments.
                first.m_Ranges = keep.m_Ranges;
                first.m_Fades = keep.m_Fades;
                first.m_HueFadeWidth = keep.m_HueFadeWidth;
                first.m_HueFadeBalance = keep.m_HueFadeBalance;
                next->SetAdjustments(std::move(now));
                if (next->HasColorWebPoints()) {
                    // The digest and the cached tables date from before the new adjustments, so
                    // both are dropped before AssignLUT runs.
                    next->SetLUTMD5({});
                    next->ReleaseCachedTables();
                    next->AssignLUT(false, true);
                }
            } else {
                replaced = true;
            }
        }
        SetObjectLUT(object, chosen.Get());
    } else {
        ClearObjectLUT(object);
    }
    InvalidateObjectAndGroup(object);
    if (m_Host.lutChanged)
        m_Host.lutChanged(object);
    // Comes last, so the host's handler finds the new LUT already set and lutChanged already
    // delivered. It is skipped when no question was asked.
    if (replaced && m_Host.qualifierReplaced)
        m_Host.qualifierReplaced(object);
    return true;
}

// Offers the five 1D modes only for a one-dimensional LUT; an object without a LUT gets the 3D
// modes.
wk::Menu CLutChooser::BuildInterpolationMenu() {
    wk::Menu menu;
    CBaseObject* object = Object();
    CResourceLUT* lut = LutOfObject(object);
    const bool oneD = lut && lut->GetLUTDimension() == 1;
    const CBaseEffectsParams* params = object ? object->GetBaseEffectsParams() : nullptr;
    menu.AppendMenu(wk::MF_STRING | wk::MF_GRAYED, kMenuHeading,
                    oneD ? dlg::Key("Common.Lut1DInterop", "1D LUT interpolation")
                         : dlg::Key("Common.Lut3DInterop", "3D LUT interpolation"));
    menu.AppendMenu(wk::MF_SEPARATOR);
    const auto& app = settings::GetAppParams();
    wk::Menu defaults;
    if (oneD) {
        const UINT names[5] = {28732, 28733, 28734, 28735, 28736};
        const char* english[5] = {"Nearest", "Linear", "Cosine", "Cubic", "Spline"};
        // Without an override of its own the object shows "Use default" as checked, and no mode in
        // the main list is.
        const bool has = params && params->HasLUTInterop1D();
        menu.AppendMenu(wk::MF_STRING | (has ? 0 : wk::MF_CHECKED), kMenu1DDefault,
                        dlg::Str(26096, "Use default"));
        for (UINT i = 0; i < 5; ++i) {
            // The stored value is the index into the names, and the same index is added to both id
            // bases. An override of 2 checks Cosine with id 22, while a program default of 1
            // checks Linear with id 31 in the submenu.
            const bool on = has && params->GetLUTInterop1D() == std::int32_t(i);
            menu.AppendMenu(wk::MF_STRING | (on ? wk::MF_CHECKED : 0), kMenu1DFirst + i,
                            dlg::Str(names[i], english[i]));
            defaults.AppendMenu(wk::MF_STRING |
                                    (app.LUTInterop1D == std::int32_t(i) ? wk::MF_CHECKED : 0),
                                kMenuDefault1D + i, dlg::Str(names[i], english[i]));
        }
    } else {
        // The order is the stored value again: Tetrahedral is 2, giving id 3 as an override and 12
        // as the program default.
        const UINT names[3] = {28732, 28737, 28738};
        const char* english[3] = {"Nearest", "Trilinear", "Tetrahedral"};
        const bool has = params && params->HasLUTInterop3D();
        menu.AppendMenu(wk::MF_STRING | (has ? 0 : wk::MF_CHECKED), kMenu3DDefault,
                        dlg::Str(26096, "Use default"));
        for (UINT i = 0; i < 3; ++i) {
            const bool on = has && params->GetLUTInterop3D() == std::int32_t(i);
            menu.AppendMenu(wk::MF_STRING | (on ? wk::MF_CHECKED : 0), kMenu3DFirst + i,
                            dlg::Str(names[i], english[i]));
            defaults.AppendMenu(wk::MF_STRING |
                                    (app.LUTInterop3D == std::int32_t(i) ? wk::MF_CHECKED : 0),
                                kMenuDefault3D + i, dlg::Str(names[i], english[i]));
        }
    }
    menu.AppendPopup(dlg::Key("Common.LutDefInterop", "Default interpolation"), defaults);
    menu.AppendMenu(wk::MF_SEPARATOR);
    menu.AppendMenu(wk::MF_STRING | (!lut || oneD || !m_Host.editLut ? wk::MF_GRAYED : 0),
                    kMenuEditLut, dlg::Key("Common.EditLUT", "Edit LUT..."));
    menu.AppendMenu(wk::MF_STRING, kMenuCreateLut, dlg::Key("Common.CreateLUT", "Create LUT..."));
    return menu;
}

UINT CLutChooser::ShowInterpolationMenu(wk::Wnd* owner) {
    if (!Object())
        return 0;
    wk::Menu menu = BuildInterpolationMenu();
    POINT at{};
    wk::GetCursorPos(&at);
    // TPM_RETURNCMD makes the call return the chosen id and TPM_NONOTIFY keeps the owner from
    // being notified, so the choice is run here and not by a command handler.
    const UINT id =
        UINT(menu.TrackPopupMenu(wk::TPM_RETURNCMD | wk::TPM_NONOTIFY, at.x, at.y, owner));
    if (id)
        RunMenuChoice(id);
    return id;
}

void CLutChooser::RunMenuChoice(UINT id) {
    CBaseObject* object = Object();
    if (!object || !object->GetBaseEffectsParams())
        return;
    ObjectRef hold(object);
    auto& app = settings::GetAppParams();
    // Tables are released for the whole edit group before anything is invalidated, so a repaint
    // cannot reuse tables built with the previous interpolation.
    auto redraw = [&] {
        for (CBaseObject* o : ObjectAndGroup(object))
            if (CBaseEffectsParams* p = o->GetBaseEffectsParams())
                p->ReleaseLUTTables();
        InvalidateObjectAndGroup(object);
        if (m_Host.redraw)
            m_Host.redraw(object);
    };
    // Program defaults are saved as application settings and get no undo step, unlike the object's
    // overrides below. Id 12 stores 2.
    if (id >= kMenuDefault3D && id <= kMenuDefault3D + 2) {
        app.LUTInterop3D = std::int32_t(id - kMenuDefault3D);
        base::SaveAppSetting(nullptr, &app.LUTInterop3D, sizeof app.LUTInterop3D);
        redraw();
    } else if (id >= kMenuDefault1D && id <= kMenuDefault1D + 4) {
        app.LUTInterop1D = std::int32_t(id - kMenuDefault1D);
        base::SaveAppSetting(nullptr, &app.LUTInterop1D, sizeof app.LUTInterop1D);
        redraw();
    } else if ((id >= kMenu3DFirst && id <= kMenu3DFirst + 2) || id == kMenu3DDefault) {
        PushUndo("Undo change interop");
        // The default id passes nullopt, which stands for no override; id 2 passes 1, trilinear.
        SetObjectInterpolation3D(object, id == kMenu3DDefault
                                             ? std::nullopt
                                             : std::optional<int>(int(id - kMenu3DFirst)));
        redraw();
    } else if ((id >= kMenu1DFirst && id <= kMenu1DFirst + 4) || id == kMenu1DDefault) {
        PushUndo("Undo change interop");
        // Id 23 passes 3, cubic.
        SetObjectInterpolation1D(object, id == kMenu1DDefault
                                             ? std::nullopt
                                             : std::optional<int>(int(id - kMenu1DFirst)));
        redraw();
    } else if (id == kMenuEditLut) {
        CResourceLUT* lut = LutOfObject(object);
        // Repeats the conditions that grey the menu item, because this method is public and can be
        // called with an id directly.
        if (lut && lut->GetLUTDimension() != 1 && m_Host.editLut) {
            m_Host.editLut(object, ResourceObjectRef(lut));
            redraw();
            if (m_Host.lutChanged)
                m_Host.lutChanged(object);
        }
    } else if (id == kMenuCreateLut) {
        // A new empty LUT of the library becomes the object's (and its group's).
        CResourceLibrary* library = LibraryOf(object);
        ResourceObjectRef created = library ? library->CreateEmptyLUT() : ResourceObjectRef();
        if (!created)
            return;
        // Puts the new LUT's key into m_LutKeys. The object still has its previous LUT at this
        // point, so the new entry is selected separately below.
        RefreshLutList(true, object);
        const auto at = std::find(m_LutKeys.begin(), m_LutKeys.end(), LutKey(*created));
        if (at != m_LutKeys.end() && m_pCombo) {
            m_pCombo->SetCurSel(int(at - m_LutKeys.begin()) + 1);
            // Setting the selection from code sends no change notification, so the handler is
            // called directly; it also brings the undo step and the group handling.
            OnLutSelChange();
        }
        // The dialog opens only if the object really took the new LUT.
        if (m_Host.editCreatedLut && m_Host.editLut && LutOfObject(object) == created.Get())
            m_Host.editLut(object, created);
        redraw();
    }
}

} // namespace qc::ui
