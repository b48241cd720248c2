/*
 * Keeps a canvas's entities in one ordered list and runs the editing commands, clipboard calls,
 * undo and the context menu state on it. The list holds one reference to each entity: Add takes it
 * over from the caller and the removing methods give it back. Edits to the list mark the container
 * as modified. Undo and redo are two stacks of cloned entity lists; a caller takes a Snapshot
 * before it changes something, and Undo and Redo exchange the current state with the top of a
 * stack. Clipboard work goes to a handler that is either supplied from outside or embedded in the
 * container.
 */
#include "model/entities/DiagramEntityContainer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/win/Log.h"

namespace {
// Program-wide running number of the base container's groups (the first number handed out is 1).
int g_GroupCounter = 0;

// Releases the container's reference of an entity it no longer holds; the entity forgets the
// container first so that holders of further references do not reach a container that has let go.
void ReleaseHeld(CDiagramEntity* entity, CDiagramEntityContainer* container) {
    // An entity that has meanwhile been given to another container keeps that newer parent; only a
    // link to this container is cleared.
    if (entity->GetParent() == container)
        entity->SetParentContainer(nullptr);
    entity->Release();
}
} // namespace

// An undo item owns one reference to each of its copies, so dropping an item from a stack also
// lets go of its clones.
CUndoItem::~CUndoItem() {
    for (CDiagramEntity* e : m_LayerCopies)
        if (e)
            e->Release();
    for (CDiagramEntity* e : m_EntityCopies)
        if (e)
            e->Release();
}

CDiagramEntityContainer::CDiagramEntityContainer(CDiagramClipboardHandler* clipboardHandler)
    : m_ClipboardHandler(clipboardHandler) {
    // With a limit of 0, Snapshot and AddCurrentToStack return at once, so no undo state is
    // recorded until the limit is changed.
    m_UndoLimit = 0;
    Clear();
    m_PaperSize = SIZE{0, 0};
}

CDiagramEntityContainer::~CDiagramEntityContainer() {
    Clear();
}

// SetModified(0) has to come last, because RemoveAll marks the container as modified when it had
// entities.
void CDiagramEntityContainer::Clear() {
    RemoveAll();
    ClearUndo();
    ClearRedo();
    SetModified(0);
}

// ---- paper header and export
// ---------------------------------------------------------------------------

std::string CDiagramEntityContainer::GetString() const {
    return "paper:" + std::to_string(m_PaperSize.cx) + "," + std::to_string(m_PaperSize.cy) + ";";
}

// Reads the form GetString writes. For "paper:800,600;" the split at the colon gives "paper" and
// "800,600;", and the second piece without its last character gives 800 and 600. The paper size is
// assigned only after all checks have passed, so a rejected text leaves it unchanged.
bool CDiagramEntityContainer::FromString(const std::string& text) {
    const auto parts = SplitEntityText(text, ':');
    if (parts.size() != 2)
        return false;
    if (TrimEntityText(parts[0]) != "paper")
        return false;
    // Trimming comes first so that the character dropped next is the closing semicolon and not
    // trailing white space.
    std::string values = TrimEntityText(parts[1]);
    if (!values.empty())
        values.pop_back();
    const auto numbers = SplitEntityText(values, ',');
    if (numbers.size() != 2)
        return false;
    m_PaperSize = SIZE{EntityTextInt(numbers, 0), EntityTextInt(numbers, 1)};
    return true;
}

void CDiagramEntityContainer::Export(std::vector<std::string>& lines, int flags) const {
    for (CDiagramEntity* e : m_Entities)
        lines.push_back(e->Export(flags));
}

// ---- entities
// ------------------------------------------------------------------------------------------

CDiagramEntity* CDiagramEntityContainer::GetAt(int index) const {
    if (index < 0 || index >= GetSize())
        return nullptr;
    return m_Entities[std::size_t(index)];
}

// Walks the list until GetAt returns null past the end. Returns -1 for null and for an entity that
// is not held, which the editing methods use as their membership test.
int CDiagramEntityContainer::IndexOf(const CDiagramEntity* entity) const {
    if (!entity)
        return -1;
    for (int i = 0;; ++i) {
        CDiagramEntity* e = GetAt(i);
        if (!e)
            return -1;
        if (e == entity)
            return i;
    }
}

// Takes over the caller's reference without adding one. On false the reference stays with the
// caller, which is why Duplicate and GetCurrentFromStack release the clone themselves in that
// case. The second argument has no effect here.
bool CDiagramEntityContainer::Add(CDiagramEntity* entity, int) {
    if (!entity)
        return false;
    entity->SetParentContainer(this);
    m_Entities.push_back(entity);
    SetModified(1);
    return true;
}

CDiagramEntity* CDiagramEntityContainer::RemoveAt(int index) {
    CDiagramEntity* entity = GetAt(index);
    if (!entity)
        return nullptr;
    // The slot is erased before the reference is released, so the list holds no pointer to an
    // entity that the release may destroy.
    m_Entities.erase(m_Entities.begin() + index);
    ReleaseHeld(entity, this);
    SetModified(1);
    return entity;
}

void CDiagramEntityContainer::RemoveAll() {
    if (m_Entities.empty())
        return;
    // The list is emptied by the swap before anything is released, so code that runs during a
    // release sees an empty container and cannot disturb this loop.
    std::vector<CDiagramEntity*> entities;
    entities.swap(m_Entities);
    for (CDiagramEntity* e : entities)
        ReleaseHeld(e, this);
    SetModified(1);
}

void CDiagramEntityContainer::RemoveAllSelected() {
    // Runs from the end because RemoveAt shifts later entities down by one; going backwards, the
    // indexes still to be visited stay valid.
    for (int i = GetSize() - 1; i >= 0; --i) {
        CDiagramEntity* e = GetAt(i);
        if (e && e->IsSelected())
            RemoveAt(i);
    }
}

int CDiagramEntityContainer::Remove(CDiagramEntity* entity) {
    const int index = IndexOf(entity);
    if (index < 0)
        return -1;
    RemoveAt(index);
    return index;
}

// Exchanges the pointer only: no reference is added or released and no parent is set. The
// reference to the old entity passes to the caller along with the returned pointer.
CDiagramEntity* CDiagramEntityContainer::SetAt(int index, CDiagramEntity* entity) {
    if (index < 0 || index >= GetSize() || !entity)
        return nullptr;
    CDiagramEntity* old = std::exchange(m_Entities[std::size_t(index)], entity);
    SetModified(1);
    return old;
}

// Starting from [A, B] with a = 0 and b = 1, the first SetAt gives [A, A] and returns B, the
// second gives [B, A]. Each entity ends up in the list once, so the reference counts stay right.
// An index out of range leaves the order as it is, which Up and Down rely on at the ends of the
// list.
void CDiagramEntityContainer::Swap(int a, int b) {
    if (a < 0 || b < 0 || a >= GetSize() || b >= GetSize())
        return;
    CDiagramEntity* first = GetAt(a);
    CDiagramEntity* second = SetAt(b, first);
    static_cast<void>(SetAt(a, second)); // gives back first, which now sits at b
}

int CDiagramEntityContainer::CountSelected() const {
    return int(std::count_if(m_Entities.begin(), m_Entities.end(),
                             [](const CDiagramEntity* e) { return e->IsSelected(); }));
}

// ---- selection
// -----------------------------------------------------------------------------------------

void CDiagramEntityContainer::SelectAll() {
    for (int i = 0; i < GetSize(); ++i)
        SelectAt(i, 1);
}

void CDiagramEntityContainer::UnselectAll() {
    for (int i = 0; i < GetSize(); ++i)
        SelectAt(i, 0);
}

void CDiagramEntityContainer::Select(CDiagramEntity* entity, int selected) {
    if (entity)
        entity->Select(selected);
}

void CDiagramEntityContainer::SelectAt(int index, int selected) {
    if (index >= 0 && index < GetSize())
        Select(GetAt(index), selected);
}

// ---- editing
// -------------------------------------------------------------------------------------------

int CDiagramEntityContainer::NextGroupNumber() {
    return ++g_GroupCounter;
}

// All selected entities get the same fresh number, stored either as link or as group. Numbers
// start at 1, which leaves 0 free for Ungroup to mean no group. A number is used up even when
// nothing is selected.
void CDiagramEntityContainer::Group(bool asLink) {
    const int number = ++g_GroupCounter;
    for (CDiagramEntity* e : m_Entities) {
        if (!e->IsSelected())
            continue;
        if (asLink)
            e->SetLink(number);
        else
            e->SetGroup(number);
    }
}

void CDiagramEntityContainer::Ungroup(bool asLink) {
    for (CDiagramEntity* e : m_Entities) {
        if (!e->IsSelected())
            continue;
        if (asLink)
            e->SetLink(0);
        else
            e->SetGroup(0);
    }
}

void CDiagramEntityContainer::Duplicate(CDiagramEntity* entity) {
    if (IndexOf(entity) == -1)
        return;
    CDiagramEntity* clone = entity->Clone(0);
    if (!clone)
        return;
    // The clone is shifted by 10 units both ways so that it does not cover its source: a rectangle
    // of 0, 0, 50, 20 becomes 10, 10, 60, 30.
    clone->SetRect(clone->GetLeft() + 10, clone->GetTop() + 10, clone->GetRight() + 10,
                   clone->GetBottom() + 10);
    if (!Add(clone, entity->GetObjectId() | 0x60000000))
        clone->Release();
}

void CDiagramEntityContainer::Cut(CDiagramEntity* entity) {
    // The copy must come first, since Remove gives up the container's reference and the entity may
    // not exist afterwards.
    Copy(entity);
    Remove(entity);
}

void CDiagramEntityContainer::Copy(CDiagramEntity* entity) {
    if (entity)
        ResolveClipboardHandler()->CopyEntity(entity, 0);
}

// A higher index means further to the front. For the last entity index + 1 is out of range and
// Swap does nothing; Down meets the same check with -1.
void CDiagramEntityContainer::Up(CDiagramEntity* entity) {
    const int index = IndexOf(entity);
    if (index >= 0)
        Swap(index, index + 1);
}

void CDiagramEntityContainer::Down(CDiagramEntity* entity) {
    const int index = IndexOf(entity);
    if (index >= 0)
        Swap(index, index - 1);
}

void CDiagramEntityContainer::Front(CDiagramEntity* entity) {
    const int index = IndexOf(entity);
    if (index < 0)
        return;
    // The pointer is moved inside the list directly instead of through Remove and Add, because
    // Remove would release the reference and clear the parent. Bottom does the same towards the
    // start.
    m_Entities.erase(m_Entities.begin() + index);
    m_Entities.push_back(entity);
    SetModified(1);
}

void CDiagramEntityContainer::Bottom(CDiagramEntity* entity) {
    const int index = IndexOf(entity);
    if (index < 0)
        return;
    m_Entities.erase(m_Entities.begin() + index);
    m_Entities.insert(m_Entities.begin(), entity);
    SetModified(1);
}

// Falls back to the embedded handler and remembers it, so that later calls, including the direct
// use in PasteEntities, meet the same handler and its copies.
CDiagramClipboardHandler* CDiagramEntityContainer::ResolveClipboardHandler() {
    if (!m_ClipboardHandler)
        m_ClipboardHandler = &m_EmbeddedClipboardHandler;
    return m_ClipboardHandler;
}

void CDiagramEntityContainer::PasteFiles(const std::vector<std::string>& paths,
                                         std::optional<CPointD>) {
    QC_LOG_WARNING("%zu pasted files: this canvas takes no files", paths.size());
}

void CDiagramEntityContainer::PasteBitmap(const ClipboardBitmap& bitmap, bool) {
    QC_LOG_WARNING("a pasted %i x %i picture: this canvas makes no image objects", bitmap.width,
                   bitmap.height);
}

void CDiagramEntityContainer::PasteText(bool) {
    QC_LOG_WARNING("pasted text: this canvas makes no text objects");
}

void CDiagramEntityContainer::Paste() {
    ResolveClipboardHandler()->Paste(this, std::nullopt);
}

void CDiagramEntityContainer::CopyAllSelected() {
    ResolveClipboardHandler()->CopyAllSelected(this);
}

bool CDiagramEntityContainer::IsPasteAvailable() {
    return ResolveClipboardHandler()->IsPasteAvailable();
}

void CDiagramEntityContainer::ClearPaste() {
    ResolveClipboardHandler()->ClearPaste();
}

// Pastes the handler's copies relative to a point. The offset is the point minus the top left
// corner of the box around all copies, so their positions relative to each other are kept: with
// left edges at 30 and 50 and point.x = 100, the horizontal offset is 70.
void CDiagramEntityContainer::PasteEntities(POINT point) {
    CDiagramClipboardHandler* handler = m_ClipboardHandler;
    if (!handler)
        return;
    const std::vector<CDiagramEntity*>& copies = handler->GetData();
    if (copies.empty())
        return;
    double minLeft = 0, minTop = 0;
    // The first copy sets both minimums unconditionally; otherwise the starting 0 would win over
    // copies that all lie at positive coordinates.
    bool first = true;
    for (CDiagramEntity* copy : copies) {
        copy->SetParentContainer(this);
        const CRectD r = copy->GetRectF();
        if (first || r.left < minLeft)
            minLeft = r.left;
        if (first || r.top < minTop)
            minTop = r.top;
        first = false;
    }
    handler->Paste(this, CPointD{point.x - minLeft, point.y - minTop});
    // The copies stay in the handler, which may outlive this container: they must not keep
    // pointing at it.
    for (CDiagramEntity* copy : handler->GetData())
        if (copy->GetParent() == this)
            copy->SetParentContainer(nullptr);
}

// Offers the message to the entities in list order and stops at the first one that returns
// non-zero. The count is taken once, so entities appended by a handler, such as a duplicate, do
// not get the same message. With markModified the container is marked after each entity asked,
// whether or not it handled the message.
void CDiagramEntityContainer::SendMessageToObjects(int code, bool selectedOnly,
                                                   CDiagramEntity* sender, IHostWindow* window,
                                                   bool markModified) {
    const int count = GetSize();
    bool handled = false;
    for (int i = 0; i < count && !handled; ++i) {
        // A message may remove entities (cut), so the index is checked again.
        CDiagramEntity* e = GetAt(i);
        if (!e)
            break;
        if (selectedOnly && !e->IsSelected())
            continue;
        handled = e->HandleMessage(code, sender, window) != 0;
        if (markModified)
            SetModified(1);
    }
}

POINT CDiagramEntityContainer::GetContentOriginOf(const EntityFilter& filter) const {
    // The search starts at 2000, so the origin is at most 2000 on each axis, and 2000, 2000 when
    // no entity passes the filter. An empty filter accepts every entity.
    double x = 2000, y = 2000;
    for (const CDiagramEntity* e : m_Entities) {
        if (filter && !filter(e))
            continue;
        // Both edges are compared because a rectangle may be stored with left and right exchanged.
        x = std::min({x, e->GetLeft(), e->GetRight()});
        y = std::min({y, e->GetTop(), e->GetBottom()});
    }
    return POINT{LONG(std::lround(x)), LONG(std::lround(y))};
}

SIZE CDiagramEntityContainer::GetContentSizeOf(const EntityFilter& filter) const {
    const POINT origin = GetContentOriginOf(filter);
    double x = 0, y = 0;
    for (const CDiagramEntity* e : m_Entities) {
        if (filter && !filter(e))
            continue;
        // Finds the far edge, from which the origin is then subtracted: entities spanning 100 to
        // 300 give a width of 200.
        x = std::max({x, e->GetLeft(), e->GetRight()});
        y = std::max({y, e->GetTop(), e->GetBottom()});
    }
    return SIZE{LONG(std::lround(x - origin.x)), LONG(std::lround(y - origin.y))};
}

POINT CDiagramEntityContainer::GetContentOrigin() const {
    return GetContentOriginOf({});
}

SIZE CDiagramEntityContainer::GetContentSize() const {
    return GetContentSizeOf({});
}

// ---- undo
// ----------------------------------------------------------------------------------------------

void CDiagramEntityContainer::Snapshot(std::optional<CUndoInfo> description) {
    if (m_UndoLimit == 0)
        return;
    // A new edit starts from the current state, so the states kept for Redo no longer follow from
    // it.
    ClearRedo();
    // Makes room before the push: with a limit of 3 and three items the oldest goes and the new
    // one becomes the third. A negative limit skips the trimming and lets the stack grow.
    while (m_UndoLimit > 0 && int(m_Undo.size()) >= m_UndoLimit)
        m_Undo.erase(m_Undo.begin());
    AddCurrentToStack(m_Undo, m_Redo, std::move(description));
}

// Pushes clones of all entities together with the paper size, so later edits of the live entities
// do not reach the stored state. Unlike Snapshot it leaves the other stack alone, which lets Undo
// and Redo use it.
void CDiagramEntityContainer::AddCurrentToStack(std::vector<std::unique_ptr<CUndoItem>>& stack,
                                                std::vector<std::unique_ptr<CUndoItem>>&,
                                                std::optional<CUndoInfo> description) {
    if (m_UndoLimit == 0)
        return;
    std::unique_ptr<CUndoItem> item;
    for (;;) {
        try {
            item = std::make_unique<CUndoItem>(description ? description->m_Text : std::string());
            break;
        } catch (const std::bad_alloc&) {
            // When memory runs out, the oldest item is given up and the allocation tried again;
            // with nothing left to drop, the state is not recorded. This covers the creation of
            // the item, not the cloning below.
            if (stack.empty())
                return;
            stack.erase(stack.begin());
        }
    }
    item->m_PaperSize = m_PaperSize;
    item->m_EntityCopies.reserve(m_Entities.size());
    for (CDiagramEntity* e : m_Entities)
        if (CDiagramEntity* copy = e->Clone(0))
            item->m_EntityCopies.push_back(copy);
    stack.push_back(std::move(item));
}

void CDiagramEntityContainer::GetCurrentFromStack(std::vector<std::unique_ptr<CUndoItem>>& stack) {
    if (stack.empty())
        return;
    RemoveAll();
    std::unique_ptr<CUndoItem> item = std::move(stack.back());
    stack.pop_back();
    // The list receives clones of the stored copies, because the item releases its own copies when
    // it goes out of scope at the end of this method.
    for (CDiagramEntity* copy : item->m_EntityCopies)
        if (CDiagramEntity* e = copy->Clone(0))
            if (!Add(e, -1))
                e->Release();
    m_PaperSize = item->m_PaperSize;
}

void CDiagramEntityContainer::Undo(bool discard) {
    if (m_Undo.empty())
        return;
    // The current state must be saved before GetCurrentFromStack, which removes all entities. With
    // discard set it is not saved, so this step cannot be redone.
    if (!discard)
        AddCurrentToStack(m_Redo, m_Undo, CUndoInfo(UNDO_UNDO_REDO_STATE));
    GetCurrentFromStack(m_Undo);
}

void CDiagramEntityContainer::Redo() {
    if (m_Redo.empty())
        return;
    // Snapshot would not do here: it clears the redo stack, which still holds the state to be
    // restored.
    AddCurrentToStack(m_Undo, m_Redo, CUndoInfo(UNDO_UNDO_REDO_STATE));
    GetCurrentFromStack(m_Redo);
}

void CDiagramEntityContainer::ClearUndo() {
    while (!m_Undo.empty())
        m_Undo.erase(m_Undo.begin());
}

void CDiagramEntityContainer::ClearRedo() {
    while (!m_Redo.empty())
        m_Redo.erase(m_Redo.begin());
}

// Drops the newest snapshot and leaves the entities as they are, whereas Undo(true) restores it.
void CDiagramEntityContainer::DiscardLastUndo() {
    if (!m_Undo.empty())
        m_Undo.pop_back();
}

// ---- context menu
// --------------------------------------------------------------------------------------

const std::vector<MenuItem>& CDiagramMenu::Show(const IDiagramEditor* editor) {
    // The entries are built once and kept; later calls only refresh the enabled flags. Those are
    // set by position, so the order here must match the indexes 0 to 2 below.
    if (m_Menu.empty()) {
        m_Menu = {{kEditCut, "Cut"}, {kEditCopy, "Copy"}, {kEditPaste, "Paste"}, {0, {}}};
    }
    // Without an editor or a container all three commands are disabled, and the clipboard is not
    // asked.
    const bool selection = editor && editor->HasSelection();
    CDiagramEntityContainer* container = editor ? editor->GetDiagramEntityContainer() : nullptr;
    m_Menu[0].enabled = selection;
    m_Menu[1].enabled = selection;
    m_Menu[2].enabled = container && container->IsPasteAvailable();
    return m_Menu;
}
