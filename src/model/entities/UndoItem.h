#pragma once
// One undo step: the description that canvas code passes with an edit (CUndoInfo) and the record
// that keeps the state before the edit (CUndoItem). The base container fills the caption, the
// entity copies and the paper size; the scene container fills the rest.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/WinTypes.h"

class CDiagramEntity;
// The rows of timeline blocks dragged by a kind-12 edit: the ids of their layers.
class CTrackBlockList {
public:
    std::vector<int> LayerIds;
};

// Kinds of undo steps.
enum : int {
    UNDO_GENERAL = 0,
    UNDO_DELETE_OBJECTS = 10,
    UNDO_DRAG_TRACK_BLOCKS = 12,
    UNDO_MOVE_ON_TIMELINE = 13,
    UNDO_CHANGE_OBJECT = 14,
    UNDO_MOVE_OBJECTS = 15,
    UNDO_ALIGN_OBJECTS = 16,
    UNDO_PASTE_ENTITIES = 17,
    UNDO_UNDO_REDO_STATE = 18,
    UNDO_CHANGE_OBJECT_RESOURCES = 19,
};

struct CUndoInfo {
    std::string m_Text;
    int m_Kind = 0;
    CDiagramEntity* m_Object = nullptr;
    const std::vector<CDiagramEntity*>* m_Objects = nullptr;
    const CTrackBlockList* m_TrackBlocks = nullptr;
    const std::vector<CDiagramEntity*>* m_PastedEntities = nullptr;

    explicit CUndoInfo(int kind) : m_Kind(kind) {}
    CUndoInfo(std::string text, int kind) : m_Text(std::move(text)), m_Kind(kind) {}
    CUndoInfo(std::string text, int kind, CDiagramEntity* object)
        : m_Text(std::move(text)), m_Kind(kind), m_Object(object) {}
    CUndoInfo(std::string text, int kind, const std::vector<CDiagramEntity*>* objects,
              bool pastedEntities = false)
        : m_Text(std::move(text)), m_Kind(kind) {
        (pastedEntities ? m_PastedEntities : m_Objects) = objects;
    }
    CUndoInfo(std::string text, int kind, const CTrackBlockList* blocks)
        : m_Text(std::move(text)), m_Kind(kind), m_TrackBlocks(blocks) {}
};

// The description of a step that carries none of its own: no text, the general kind and no
// objects. The scene container's stack records such steps with it.
inline const CUndoInfo DefaultUndoStep(UNDO_GENERAL);

// Something a record owns and deletes with itself (scene container).
class CUndoOwnedObject {
public:
    virtual ~CUndoOwnedObject() = default;
};

class CUndoItem {
public:
    explicit CUndoItem(std::string text = {}) : m_Text(std::move(text)) {}
    // Releases every reference of the two copy lists.
    ~CUndoItem();
    CUndoItem(const CUndoItem&) = delete;
    CUndoItem& operator=(const CUndoItem&) = delete;

    int m_Kind = 0;
    // The kind the step was asked for; a partial record may keep another (m_Kind).
    int m_RequestedKind = 0;
    std::string m_Text;
    std::vector<std::unique_ptr<CUndoOwnedObject>> m_OwnedObjects;
    std::vector<CDiagramEntity*> m_LayerCopies;
    std::vector<CDiagramEntity*> m_EntityCopies;
    std::vector<std::shared_ptr<void>> m_SharedItems;
    std::vector<std::shared_ptr<void>> m_ResourceSnapshots;
    SIZE m_PaperSize{0, 0};
    int m_ActiveObjectId = 0;
    std::vector<int> m_SelectionIds;
    // How many objects were selected when the step was taken (a block record's ids are its
    // objects, not the selection).
    int m_SelectedCount = 0;
    std::vector<int> m_SecondIds;
    std::array<std::string, 6> m_SceneTexts;
    std::array<int, 7> m_SceneValues{};
    std::int64_t m_SceneValue64 = 0;
    std::array<int, 9> m_ContainerValues{};
    std::int64_t m_TimeStamp = 0;
};
