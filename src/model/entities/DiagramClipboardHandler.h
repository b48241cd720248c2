#pragma once
// Copies of canvas entities kept for pasting. A copy is a clone taken at copy time, with the key
// of the scene it came from; pasting clones the copies again into a container, so the same copies
// can be pasted many times. When the system clipboard holds something of another program instead
// of our own format, pasting hands that (files, a picture, text) to the container. Time shift,
// resources and object references are the container's business (its paste hooks).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/entities/DiagramEntity.h"

class CDiagramEntityContainer;
class IClipboard;

// Where a copied entity goes among the others: by layer index, then by start time.
struct ClipboardOrder {
    int layerIndex = 0;
    int start = 0;
};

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
    // Whether Paste would paste something: the copies, or, when the system clipboard is used and
    // does not hold our own format, a bitmap, text or a file that one of the open-file filters
    // names.
    virtual bool IsPasteAvailable() const;
    virtual void ClearPaste();
    // Whether Paste would take another program's files, picture or text (the system clipboard is
    // used and holds one of them without our own format).
    bool PastesForeignContent() const;
    virtual const std::vector<CDiagramEntity*>& GetData() const { return m_Copies; }

    void SetSelectPasted(bool select) { m_SelectPasted = select; }
    void SetTargetLayer(bool use, int layerId) {
        m_UseTargetLayer = use;
        m_TargetLayerId = layerId;
    }
    void SetUseSystemClipboard(bool use) { m_UseSystemClipboard = use; }
    void SetShiftToCursor(bool shift) { m_ShiftToCursor = shift; }
    // The open-file filter texts ("Name|*.a;*.b|...") that decide which pasted files are taken.
    void SetFileFilters(std::vector<std::string> filters) { m_FileFilters = std::move(filters); }

    // Ordered by layer, then by start time, then in the given order (the container's
    // GetClipboardOrder gives both keys); null entries are dropped.
    std::vector<CDiagramEntity*> OrderForClipboard(CDiagramEntityContainer* container,
                                                   const std::vector<CDiagramEntity*>& entities);
    // Copies the entities in order, each with its group number, and writes their "type: name"
    // texts joined by "; " to the system clipboard.
    void CopyList(CDiagramEntityContainer* container, const std::vector<CDiagramEntity*>& entities);

    // The registered id of the program's object format; 0 when there is no system clipboard.
    static UINT GetObjectFormat();
    static constexpr const char* kObjectFormatName = "ZarnikQuillcut";
    // True when "*.ext" of the path, lower-cased, occurs in one of the filters followed by ";",
    // "|" or the end of the text.
    static bool FileMatchesFilters(std::string_view path, const std::vector<std::string>& filters);

protected:
    void AddCopy(CDiagramEntity* entity);
    // Empties the opened system clipboard and puts the text under the object format and, when that
    // worked, as Unicode text; nothing when the system clipboard is not used or cannot be opened.
    void WriteSystemClipboard(const std::string& text);

    // Pastes the copies (the internal paste).
    void PasteCopies(CDiagramEntityContainer* container, std::optional<CPointD> target);
    // Hands what another program put on the opened clipboard to the container and closes it;
    // false when it holds none of that (the clipboard is then still open).
    bool PasteForeign(CDiagramEntityContainer* container, IClipboard& clipboard,
                      std::optional<CPointD> target);

    std::vector<CDiagramEntity*> m_Copies;
    // The source-scene key of each copy, in the same order.
    std::vector<std::string> m_CopyKeys;
    bool m_UseTargetLayer = false;
    int m_TargetLayerId = 0;
    bool m_UseSystemClipboard = true;
    bool m_SelectPasted = true;
    bool m_ShiftToCursor = false;
    std::vector<std::string> m_FileFilters;
};
