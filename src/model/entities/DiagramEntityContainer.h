#pragma once
// CDiagramEntityContainer: the entities of one canvas in z-order (index 0 at the bottom), the paper
// size, the modified flag, grouping, duplication, messages to the entities, clipboard commands and
// snapshot undo and redo. The container holds one reference to each entity. CDiagramMenu is the
// canvas window's context menu.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/entities/DiagramClipboardHandler.h"
#include "model/entities/DiagramEntity.h"
#include "model/entities/SystemClipboard.h"
#include "model/entities/UndoItem.h"

class CDiagramEntityContainer {
public:
    explicit CDiagramEntityContainer(CDiagramClipboardHandler* clipboardHandler = nullptr);
    virtual ~CDiagramEntityContainer();
    CDiagramEntityContainer(const CDiagramEntityContainer&) = delete;
    CDiagramEntityContainer& operator=(const CDiagramEntityContainer&) = delete;

    // ---- paper header and export
    // ---------------------------------------------------------------------
    virtual std::string GetString() const;
    virtual bool FromString(const std::string& text);
    virtual void Export(std::vector<std::string>& lines, int flags) const;

    // ---- clipboard handler
    // ---------------------------------------------------------------------------
    virtual void SetClipboardHandler(CDiagramClipboardHandler* handler) {
        m_ClipboardHandler = handler;
    }
    virtual CDiagramClipboardHandler* GetClipboardHandler() const { return m_ClipboardHandler; }
    // The keys that order copies on the clipboard: layer index, then start time. The plain
    // container has neither; the scene's container answers from its layers.
    virtual ClipboardOrder GetClipboardOrder(const CDiagramEntity* entity,
                                             const std::vector<CDiagramEntity*>& entities) const {
        (void)entity;
        (void)entities;
        return {};
    }

    // ---- pasting
    // -------------------------------------------------------------------------------------
    // What a paste asks of the container. The plain container pastes the copies as they are and
    // makes nothing of files, pictures or text of other programs.
    // A container that takes no objects now (a locked scene) is left alone.
    virtual bool RefusesPaste() const { return false; }
    // "%s_%p" of the scene's name and address; "-" without a scene.
    virtual std::string GetSceneKey() const { return "-"; }
    // The time shift that moves the earliest copy to the current time; none: not moved.
    virtual std::optional<int> GetPasteTimeShift(const std::vector<CDiagramEntity*>& copies) const {
        (void)copies;
        return std::nullopt;
    }
    // Whether copies go in from the last to the first (objects are put before a target layer).
    virtual bool PastesInReverse() const { return false; }
    // Takes a pasted clone into the container's care before it is added: moved in time by the
    // shift, its resources brought into this project unless it comes from this scene. False: it
    // cannot live here (a resource that could not be carried) and is dropped.
    virtual bool BindPasted(CDiagramEntity* entity, bool sameScene, int shift) {
        (void)sameScene;
        (void)shift;
        entity->SetParentContainer(this);
        return true;
    }
    // Moves the object references of the pasted objects: ids of pasted copies to their new
    // objects, ids of refused copies to -1, other ids kept (keepOutside) or set to -1.
    virtual void
    FixPastedReferences(const std::vector<std::pair<CDiagramEntity*, CDiagramEntity*>>& pasted,
                        const std::vector<CDiagramEntity*>& refused, bool keepOutside) {
        (void)pasted;
        (void)refused;
        (void)keepOutside;
    }
    // The end of a paste: group and link numbers carried by one object only are cleared, the
    // notification flag given back and, when objects were added, the listener told.
    virtual void EndPaste(bool groupsPasted, bool linksPasted, bool added, bool notify) {
        (void)groupsPasted;
        (void)linksPasted;
        (void)added;
        SetNotify(notify);
    }
    // Content of other programs: files go to the scene window's file drop; a picture becomes an
    // image resource and object; text a text object.
    virtual void PasteFiles(const std::vector<std::string>& paths, std::optional<CPointD> target);
    virtual void PasteBitmap(const ClipboardBitmap& bitmap, bool select);
    virtual void PasteText(bool select);

    // ---- entities
    // ------------------------------------------------------------------------------------
    virtual CDiagramEntity* GetAt(int index) const;
    // Takes over the caller's reference.
    virtual bool Add(CDiagramEntity* entity, int hint = -1);
    // Releases the container's reference and detaches the entity from the container; returns the
    // entity (no longer safe to use once released) or null.
    virtual CDiagramEntity* RemoveAt(int index);
    virtual void RemoveAll();
    virtual void RemoveAllSelected();
    virtual int Remove(CDiagramEntity* entity);

    // ---- hooks
    // ---------------------------------------------------------------------------------------
    virtual void ClearSelectionList() {}
    virtual void OnEntitySelected(CDiagramEntity*) {}
    virtual void OnEntityUnselected(CDiagramEntity*, int) {}
    virtual int GetSelectedCount() const { return 0; }
    virtual CDiagramEntity* GetSelectedAt(int) const { return nullptr; }
    virtual bool TakeNotifyFlag() { return true; }
    virtual void SetNotify(bool) {}
    virtual void Notify(int, CDiagramEntity*, std::intptr_t) {}
    virtual void SetModified(int modified) { m_Modified = modified; }

    // ---- selection
    // -----------------------------------------------------------------------------------
    virtual void SelectAll();
    virtual void UnselectAll();
    virtual void Select(CDiagramEntity* entity, int selected);
    virtual void SelectAt(int index, int selected);

    // ---- undo
    // ----------------------------------------------------------------------------------------
    virtual void Undo(bool discard = false);
    virtual void Redo();
    virtual void Snapshot(std::optional<CUndoInfo> description = std::nullopt);
    virtual void ClearUndo();
    // Forgets the newest undo step without restoring it (a cancelled edit that took it).
    void DiscardLastSnapshot() {
        if (!m_Undo.empty())
            m_Undo.pop_back();
    }
    virtual void ClearRedo();

    // ---- editing
    // -------------------------------------------------------------------------------------
    // A group (or link) number not used before.
    virtual int NextGroupNumber();
    virtual void Group(bool asLink = false);
    virtual void Ungroup(bool asLink = false);
    virtual void Duplicate(CDiagramEntity* entity);
    virtual void Cut(CDiagramEntity* entity);
    virtual void Copy(CDiagramEntity* entity);
    virtual void Up(CDiagramEntity* entity);
    virtual void Down(CDiagramEntity* entity);
    virtual void Front(CDiagramEntity* entity);
    virtual void Bottom(CDiagramEntity* entity);
    virtual void Paste();
    virtual void CopyAllSelected();
    virtual bool IsPasteAvailable();
    // Whether a paste takes another program's content (which records its own undo step).
    bool PastesForeignContent() { return ResolveClipboardHandler()->PastesForeignContent(); }
    virtual void ClearPaste();
    virtual void PasteEntities(POINT point);
    virtual void SendMessageToObjects(int code, bool selectedOnly, CDiagramEntity* sender,
                                      IHostWindow* window, bool markModified);
    virtual SIZE GetContentSize() const;
    virtual POINT GetContentOrigin() const;
    virtual double SnapToTracking(double value, int) const { return value; }
    virtual CDiagramEntity* SnapToTracking(CDiagramEntity* entity, int) { return entity; }
    virtual int GetTrackingMode() const { return 0; }
    virtual void AddCurrentToStack(std::vector<std::unique_ptr<CUndoItem>>& stack,
                                   std::vector<std::unique_ptr<CUndoItem>>& otherStack,
                                   std::optional<CUndoInfo> description);
    virtual void GetCurrentFromStack(std::vector<std::unique_ptr<CUndoItem>>& stack);

    // The box of the entities the filter accepts (all for an empty filter): its top-left, each
    // coordinate starting from 2000, and its size up to the largest edge, starting from 0.
    using EntityFilter = std::function<bool(const CDiagramEntity*)>;
    POINT GetContentOriginOf(const EntityFilter& filter) const;
    SIZE GetContentSizeOf(const EntityFilter& filter) const;

    // ---- non-virtual
    // ---------------------------------------------------------------------------------
    void Clear();
    int GetSize() const { return int(m_Entities.size()); }
    int IndexOf(const CDiagramEntity* entity) const;
    // Replaces the element and returns the replaced entity, whose reference goes to the caller
    // (null and nothing changed for an index out of range or a null entity).
    [[nodiscard]] CDiagramEntity* SetAt(int index, CDiagramEntity* entity);
    void Swap(int a, int b);
    SIZE GetVirtualSize() const { return m_PaperSize; }
    void SetVirtualSize(SIZE size) { m_PaperSize = size; }
    bool IsModified() const { return m_Modified != 0; }
    int CountSelected() const;
    int GetUndoLimit() const { return m_UndoLimit; }
    void SetUndoLimit(int limit) { m_UndoLimit = limit; }
    bool CanUndo() const { return !m_Undo.empty(); }
    bool CanRedo() const { return !m_Redo.empty(); }
    void DiscardLastUndo();
    int GetUndoCount() const { return int(m_Undo.size()); }
    int GetRedoCount() const { return int(m_Redo.size()); }
    const std::vector<std::unique_ptr<CUndoItem>>& GetUndoStack() const { return m_Undo; }
    const std::vector<std::unique_ptr<CUndoItem>>& GetRedoStack() const { return m_Redo; }

    // Recovery flags: bit 0 is set when loaded coordinates had to be replaced.
    int GetRecoveryFlags() const { return m_RecoveryFlags; }
    void SetRecoveryFlags(int flags) { m_RecoveryFlags = flags; }

protected:
    // The stored handler, or the embedded one (whose address is then stored).
    CDiagramClipboardHandler* ResolveClipboardHandler();

    std::vector<CDiagramEntity*> m_Entities;
    std::vector<std::unique_ptr<CUndoItem>> m_Undo;
    std::vector<std::unique_ptr<CUndoItem>> m_Redo;
    int m_UndoLimit = 0;
    SIZE m_PaperSize{0, 0};
    CDiagramClipboardHandler* m_ClipboardHandler = nullptr;
    CDiagramClipboardHandler m_EmbeddedClipboardHandler;
    int m_Modified = 0;
    int m_RecoveryFlags = 0;
};

// The canvas window's context menu: Cut, Copy, Paste and a separator, enabled by the editor's
// state.
class CDiagramMenu {
public:
    // The standard edit command ids.
    static constexpr int kEditCopy = 57634;
    static constexpr int kEditCut = 57635;
    static constexpr int kEditPaste = 57637;

    CDiagramMenu() = default;
    virtual ~CDiagramMenu() = default;
    virtual const std::vector<MenuItem>& Show(const IDiagramEditor* editor);

private:
    std::vector<MenuItem> m_Menu;
};
