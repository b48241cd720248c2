#pragma once
// "Object position settings": the dialogs that place a new timeline object in time before the
// scene window adds it. CObjectPositionWizard places an object or effect by one of eight rules,
// with the locks to its parent's end and the layer it goes into; CMoveObjectPositionWizard places
// a movement point and says whether it starts a new trajectory; CMoveMapPositionWizard places a
// tracking-map effect and takes its length from the chosen movement map.

#include <functional>
#include <string>
#include <vector>

#include "model/library/ResourceObject.h"
#include "platform/window/core/Dialog.h"
#include "ui/controls/TimeEdit.h"
#include "ui/dialogs/ObjectPositionRules.h"
#include "ui/scene/SceneAdding.h"

namespace qc::ui {

constexpr UINT IDD_OBJECT_POSITION_WIZARD = 243, IDD_MOVE_MAP_POSITION_WIZARD = 263,
               IDD_MOVE_POINT_POSITION_WIZARD = 264;

// The rule's radio and its English caption ("To manual position").
UINT PositionRuleRadio(PositionRule rule);
const char* PositionRuleCaption(PositionRule rule);
bool PositionRuleByCaption(const std::string& caption, PositionRule& rule);

// A movement effect inside an opened object takes the room between its neighbours of that kind
// (their spans in list order, the parent's length P): the start and length it gets; a length
// below 1 is refused.
struct MovementRoom {
    int start = 0, duration = 0;
};
MovementRoom FitMovementRoom(int start, int duration,
                             const std::vector<std::pair<int, int>>& siblings, int parentDuration);

class CObjectPositionWizard : public wk::Dialog {
public:
    CObjectPositionWizard(const PositionWizardArgs& args, wk::Wnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    // {"rule":"To manual position","position":ms,"duration":ms}
    void OnAutomationAnswer(const std::string& json) override;

    PositionWizardResult m_Result;
    const ObjectPositionInputs& GetInputs() const { return m_In; }
    PositionRule GetRule() const { return m_Rule; }
    // The fields' values in frames.
    int PositionFrames() const;
    int DurationFrames() const;
    void SetFieldMs(UINT id, double ms);
    void ChooseRule(PositionRule rule);

    enum : UINT {
        kLockStart = 2020,
        kLockEnd = 2240,
        kPosition = 2246,
        kDuration = 2247,
        kAddLayer = 2233,
        kInsertLayer = 2234,
        kIntoLayer = 2235,
    };

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnRule(UINT id);
    void OnLayerRadio(UINT id);

private:
    void Enabling();
    void Fill();
    TimeCodeFormat m_Format{1, 30.0};
    PositionWizardArgs m_Args;
    ObjectPositionInputs m_In;
    PositionRule m_Rule = PositionRule::FromCursor;
    bool m_bIntoLayer = false;
    CTimeEdit m_Position, m_Duration;
};

class CMoveObjectPositionWizard : public wk::Dialog {
public:
    // end: where the object that owns the trajectory ends.
    CMoveObjectPositionWizard(const PositionWizardArgs& args, int end, wk::Wnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    MovementWizardResult m_Result;
    int m_nRuleUsed = 1; // 0 cursor, 1 end, 2 manual
    bool m_bNewTrajectory = false;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnRule(UINT id);

private:
    PositionWizardArgs m_Args;
    TimeCodeFormat m_Format{1, 30.0};
    int m_nEnd;
    CTimeEdit m_Position;
};

class CMoveMapPositionWizard : public wk::Dialog {
public:
    // maps: the movement-map resources of the project's library.
    CMoveMapPositionWizard(const PositionWizardArgs& args, std::vector<ResourceObjectRef> maps,
                           wk::Wnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    MovementWizardResult m_Result;
    ResourceObjectRef m_Chosen;
    // The effect's length for a map: point count x project rate / the map's rate (the project's
    // when below 0.1), whole frames.
    static int MapLength(int points, double mapRate, double projectRate);
    int CurrentLength() const;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnRule(UINT id);
    void OnMapChanged() {}

private:
    PositionWizardArgs m_Args;
    TimeCodeFormat m_Format{1, 30.0};
    std::vector<ResourceObjectRef> m_Maps;
    CTimeEdit m_Position;
};

// The scene window's dialogs of the running program: the position wizards, the background
// template dialog (for "Insert template") and, for the rest, the window-less defaults.
class CSceneAddDialogsUi : public ISceneAddDialogs {
public:
    PositionWizardResult RunPositionWizard(const PositionWizardArgs& args) override;
    MovementWizardResult RunMovePointWizard(const PositionWizardArgs& args) override;
    MovementWizardResult RunMoveMapWizard(const PositionWizardArgs& args) override;
    std::optional<TemplateChoice> RunTemplateWizard() override;
    // "Telemetry templates": the chosen templates' node ids (none when cancelled).
    std::vector<std::string> RunTelemetrySelect(IResource* telemetry) override;
    // The templates pane's dragged transition between two selected blocks (the applier the
    // program installs; false without one).
    bool ApplyTransition(CBaseObject* previous, CBaseObject* next, int mode) override;
    static void SetTransitionApplier(std::function<bool(CBaseObject*, CBaseObject*, int)> applier);
    // The camera telemetry of videos the scene window added is offered by the resources pane
    // (the offer the program installs; nothing without one).
    void OfferGoPro(const std::vector<ResourceObjectRef>& videos) override;
    static void SetGoProOffer(std::function<void(const std::vector<ResourceObjectRef>&)> offer);
};
// Installs the template projects and the template application of "Insert template".
void InstallTemplateInsertion();

} // namespace qc::ui
