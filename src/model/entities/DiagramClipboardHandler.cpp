/*
 * Keeps clones of copied diagram entities and pastes fresh clones of them into a container, with
 * the system clipboard as a marker of who copied last. A copy fills m_Copies and m_CopyKeys, two
 * lists that share their indices, and then writes a text under the handler's own format. Paste
 * looks for that format: if it is there, or the clipboard cannot be used, the kept copies are
 * pasted; otherwise files, a bitmap or text of another program go to the container, and the copies
 * serve only when none of these is found. Each successful Open of the clipboard needs exactly one
 * Close on every path.
 */
#include "model/entities/DiagramClipboardHandler.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <utility>

#include "model/entities/DiagramEntityContainer.h"
#include "model/entities/SystemClipboard.h"
#include "platform/win/Text.h"

// The qualified call runs this class's version, as any derived part is already gone at this point.
CDiagramClipboardHandler::~CDiagramClipboardHandler() {
    CDiagramClipboardHandler::ClearPaste();
}

// The handler owns the clone until ClearPaste releases it. When cloning fails, neither list grows,
// which keeps them in step.
void CDiagramClipboardHandler::AddCopy(CDiagramEntity* entity) {
    CDiagramEntity* copy = entity->Clone(0);
    if (!copy)
        return;
    // Copies belong to no container.
    CDiagramEntityContainer* scene = entity->GetParent();
    copy->SetParentContainer(nullptr);
    copy->Select(m_SelectPasted ? 1 : 0);
    m_Copies.push_back(copy);
    // An entity without a container still gets an entry, since PasteCopies looks the key up by the
    // copy's index.
    m_CopyKeys.push_back(scene ? scene->GetSceneKey() : std::string("-"));
}

namespace {
std::string TypeAndName(const CDiagramEntity& entity) {
    return entity.GetType() + ": " + entity.GetTitle();
}
} // namespace

// Returns 0 when there is no clipboard, and callers take 0 as a reason not to use it.
UINT CDiagramClipboardHandler::GetObjectFormat() {
    IClipboard* clipboard = GetSystemClipboard();
    return clipboard ? clipboard->RegisterFormat(kObjectFormatName) : 0;
}

void CDiagramClipboardHandler::WriteSystemClipboard(const std::string& text) {
    IClipboard* clipboard = GetSystemClipboard();
    const UINT format = GetObjectFormat();
    // Open is tested last, so every early return here leaves the clipboard unopened and needs no
    // Close.
    if (!m_UseSystemClipboard || !clipboard || format == 0 || !clipboard->Open(nullptr))
        return;
    clipboard->Empty();
    const std::u16string wide = qc::text::Utf8ToUtf16(text);
    // The plain text goes in only after the handler's own format did. Text without that format
    // would look like foreign content to Paste and be pasted in place of the copies.
    if (CopyStringToClipboardFormat(*clipboard, format, wide))
        CopyStringToClipboardFormat(*clipboard, IClipboard::kUnicodeText, wide);
    clipboard->Close();
}

// A null entity just drops the former copies and leaves the system clipboard alone.
void CDiagramClipboardHandler::CopyEntity(CDiagramEntity* entity, int) {
    ClearPaste();
    if (!entity)
        return;
    AddCopy(entity);
    WriteSystemClipboard(TypeAndName(*entity));
}

// Sorts by layer index and, within a layer, by start. For example, (layer 1, start 5), (0, 9), (0,
// 2) becomes (0, 2), (0, 9), (1, 5). Null entities are dropped, and without a container all keys
// are equal, so the given order stays.
std::vector<CDiagramEntity*>
CDiagramClipboardHandler::OrderForClipboard(CDiagramEntityContainer* container,
                                            const std::vector<CDiagramEntity*>& entities) {
    struct Keyed {
        CDiagramEntity* entity;
        ClipboardOrder order;
    };
    // The container is asked once for each entity, before sorting, so the comparisons work on
    // fixed keys.
    std::vector<Keyed> keyed;
    for (CDiagramEntity* e : entities)
        if (e)
            keyed.push_back(
                {e, container ? container->GetClipboardOrder(e, entities) : ClipboardOrder{}});
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const Keyed& a, const Keyed& b) { return a.order.start < b.order.start; });
    // This second sort has to be stable: that is what keeps the order by start among entities of
    // the same layer.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return a.order.layerIndex < b.order.layerIndex;
    });
    std::vector<CDiagramEntity*> ordered;
    ordered.reserve(keyed.size());
    for (const Keyed& k : keyed)
        ordered.push_back(k.entity);
    return ordered;
}

// Appends to the copies without clearing them; callers that want a fresh copy call ClearPaste
// first.
void CDiagramClipboardHandler::CopyList(CDiagramEntityContainer*,
                                        const std::vector<CDiagramEntity*>& entities) {
    std::string text;
    for (CDiagramEntity* e : entities) {
        if (!e)
            continue;
        // AddCopy adds nothing when cloning fails. Without the size check, back() would then be
        // the previous entity's copy, or be called on an empty list.
        const std::size_t before = m_Copies.size();
        AddCopy(e);
        if (m_Copies.size() > before)
            m_Copies.back()->SetGroup(e->GetGroup());
        if (!text.empty())
            text += "; ";
        text += TypeAndName(*e);
    }
    WriteSystemClipboard(text);
}

// The new entities are ordered among themselves and put behind the copies already held, whose
// order does not change.
void CDiagramClipboardHandler::CopyAppend(CDiagramEntityContainer* container,
                                          const std::vector<CDiagramEntity*>& entities) {
    CopyList(container, OrderForClipboard(container, entities));
}

void CDiagramClipboardHandler::Copy(CDiagramEntityContainer* container,
                                    const std::vector<CDiagramEntity*>& entities) {
    ClearPaste();
    CopyAppend(container, entities);
}

// Turns the extension into a pattern and looks for it as a whole entry of a filter: "/a/Photo.PNG"
// gives "*.png", which is found in "Images|*.jpg;*.png". Only the file's side is lowered, so
// filters must be written in lower case. A name without a dot matches nothing.
bool CDiagramClipboardHandler::FileMatchesFilters(std::string_view path,
                                                  const std::vector<std::string>& filters) {
    // Looking for the dot only after the last slash keeps a folder such as "/v1.2/readme" from
    // supplying an extension.
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos)
        return false;
    std::string pattern = "*";
    // The cast matters because tolower is undefined for negative char values, which bytes of UTF-8
    // names can be.
    for (char c : name.substr(dot))
        pattern.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    for (const std::string& filter : filters) {
        // A hit inside a longer extension does not end the search: in "*.jpg;*.jp" the pattern
        // "*.jp" fails at 0, where a g follows, and matches at 6.
        for (std::size_t at = filter.find(pattern); at != std::string::npos;
             at = filter.find(pattern, at + 1)) {
            const std::size_t end = at + pattern.size();
            if (end == filter.size() || filter[end] == ';' || filter[end] == '|')
                return true;
        }
    }
    return false;
}

// Without a usable clipboard the kept copies alone decide.
bool CDiagramClipboardHandler::IsPasteAvailable() const {
    const bool haveCopies = !m_Copies.empty();
    IClipboard* clipboard = GetSystemClipboard();
    const UINT format = GetObjectFormat();
    if (!m_UseSystemClipboard || !clipboard || format == 0 || !clipboard->Open(nullptr))
        return haveCopies;
    bool available = haveCopies;
    // The format may have been put there by another handler. As its text is never pasted, it
    // counts only together with copies held here.
    if (clipboard->IsFormatAvailable(format)) {
        available = haveCopies;
    } else if (clipboard->IsFormatAvailable(IClipboard::kBitmap) ||
               clipboard->IsFormatAvailable(IClipboard::kUnicodeText)) {
        available = true;
    } else if (std::vector<std::string> files;
               clipboard->IsFormatAvailable(IClipboard::kFileList) && clipboard->GetFiles(files)) {
        // One file that matches the filters is enough to offer the paste.
        const bool anyFile = std::any_of(files.begin(), files.end(), [&](const std::string& f) {
            return FileMatchesFilters(f, m_FileFilters);
        });
        available = anyFile || haveCopies;
    }
    clipboard->Close();
    return available;
}

// Follows the choice Paste makes, by looking at the available formats without reading any data.
bool CDiagramClipboardHandler::PastesForeignContent() const {
    IClipboard* clipboard = GetSystemClipboard();
    const UINT format = GetObjectFormat();
    if (!m_UseSystemClipboard || !clipboard || format == 0 || !clipboard->Open(nullptr))
        return false;
    const bool foreign = !clipboard->IsFormatAvailable(format) &&
                         (clipboard->IsFormatAvailable(IClipboard::kFileList) ||
                          clipboard->IsFormatAvailable(IClipboard::kBitmap) ||
                          clipboard->IsFormatAvailable(IClipboard::kUnicodeText));
    clipboard->Close();
    return foreign;
}

// The container must not be null. An empty selection still goes through Copy and so drops the
// former copies.
void CDiagramClipboardHandler::CopyAllSelected(CDiagramEntityContainer* container) {
    std::vector<CDiagramEntity*> selected;
    for (int i = 0; i < container->GetSize(); ++i)
        if (CDiagramEntity* e = container->GetAt(i); e && e->IsSelected())
            selected.push_back(e);
    Copy(container, selected);
}

void CDiagramClipboardHandler::Paste(CDiagramEntityContainer* container,
                                     std::optional<CPointD> target) {
    if (!container || container->RefusesPaste())
        return;
    IClipboard* clipboard = GetSystemClipboard();
    const UINT format = GetObjectFormat();
    if (m_UseSystemClipboard && clipboard && format != 0 && clipboard->Open(nullptr)) {
        // Our own format wins: only the handler's copies are pasted, its text is never read.
        if (!clipboard->IsFormatAvailable(format) && PasteForeign(container, *clipboard, target))
            return;
        // The clipboard is still open here, because PasteForeign closes it only when it returns
        // true.
        clipboard->Close();
    }
    PasteCopies(container, target);
}

// Expects an open clipboard. True means that the content was dealt with and the clipboard closed;
// false leaves it open for the caller. Files come before a bitmap, and a bitmap before text.
bool CDiagramClipboardHandler::PasteForeign(CDiagramEntityContainer* container,
                                            IClipboard& clipboard, std::optional<CPointD> target) {
    if (std::vector<std::string> files;
        clipboard.IsFormatAvailable(IClipboard::kFileList) && clipboard.GetFiles(files)) {
        clipboard.Close();
        // Paths are data for the file drop: nothing here opens, runs or expands them.
        container->PasteFiles(files, target);
        return true;
    }
    if (clipboard.IsFormatAvailable(IClipboard::kBitmap)) {
        ClipboardBitmap bitmap;
        const bool read = clipboard.GetBitmap(bitmap);
        clipboard.Close();
        // The size limit is tested before the product is formed, and the data must hold exactly 4
        // bytes for each pixel, so 2 by 3 needs 24.
        if (read && ClipboardBitmapSizeAllowed(bitmap.width, bitmap.height) &&
            bitmap.bgra.size() == std::size_t(bitmap.width) * std::size_t(bitmap.height) * 4)
            container->PasteBitmap(bitmap, m_SelectPasted);
        // A bitmap that was turned down still counts as dealt with; returning false would paste
        // the older copies in its place.
        return true;
    }
    if (clipboard.IsFormatAvailable(IClipboard::kUnicodeText)) {
        std::string bytes;
        // If nothing is read, bytes stays empty and no text is pasted. The first 4 bytes, two
        // UTF-16 units, are enough to tell whether there is any text.
        clipboard.GetData(IClipboard::kUnicodeText, bytes);
        clipboard.Close();
        // The text object reads the clipboard itself (and caps what it takes).
        if (!ClipboardBytesToString(std::string_view(bytes).substr(0, 4)).empty())
            container->PasteText(m_SelectPasted);
        return true;
    }
    return false;
}

void CDiagramClipboardHandler::PasteCopies(CDiagramEntityContainer* container,
                                           std::optional<CPointD> target) {
    // Every distinct group and link number of the copies gets a new one of the container, so
    // each paste forms groups of its own.
    std::map<int, int> groups, links;
    // Copies with groups 3, 3 and 7 use up two new numbers. Links are mapped separately but draw
    // from the same counter, and 0 means no group or link and is kept.
    for (const CDiagramEntity* copy : m_Copies) {
        if (copy->GetGroup() != 0 && !groups.count(copy->GetGroup()))
            groups[copy->GetGroup()] = container->NextGroupNumber();
        if (copy->GetLink() != 0 && !links.count(copy->GetLink()))
            links[copy->GetLink()] = container->NextGroupNumber();
    }
    const std::string sceneKey = container->GetSceneKey();
    // The flag taken here is handed back through EndPaste, so nothing between the two may return
    // early.
    const bool notify = container->TakeNotifyFlag();
    // One shift for all copies keeps their distances in time.
    const std::optional<int> shift =
        m_ShiftToCursor ? container->GetPasteTimeShift(m_Copies) : std::nullopt;

    std::vector<std::size_t> order(m_Copies.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Only the indices are reversed, so that m_CopyKeys[i] still belongs to m_Copies[i].
    if (m_UseTargetLayer && container->PastesInReverse())
        std::reverse(order.begin(), order.end());

    std::vector<std::pair<CDiagramEntity*, CDiagramEntity*>> pasted;
    std::vector<CDiagramEntity*> refused;
    for (std::size_t i : order) {
        CDiagramEntity* copy = m_Copies[i];
        // Pasting a clone leaves the copy in place for the next paste.
        CDiagramEntity* e = copy->Clone(0);
        if (!e) {
            refused.push_back(copy);
            continue;
        }
        e->SetGroup(copy->GetGroup() != 0 ? groups[copy->GetGroup()] : 0);
        e->SetLink(copy->GetLink() != 0 ? links[copy->GetLink()] : 0);
        const bool sameScene = i < m_CopyKeys.size() && m_CopyKeys[i] == sceneKey;
        // The clone belongs to no container yet, so a refusal must release it here.
        if (!container->BindPasted(e, sameScene, shift.value_or(0))) {
            e->Release();
            refused.push_back(copy);
            continue;
        }
        // The target is an offset, not a position: a rectangle from 10 to 30 with a target x of 5
        // ends up from 15 to 35.
        if (target) {
            // Moved and normalised, without the size limits.
            const CRectD r = e->GetRectF();
            CRectD n{r.left + target->x, r.top + target->y, r.right + target->x,
                     r.bottom + target->y};
            if (n.left > n.right)
                std::swap(n.left, n.right);
            if (n.top > n.bottom)
                std::swap(n.top, n.bottom);
            e->SetRectFromRect(n, false);
        }
        // The target layer, when one is set, takes the pasted objects (the layer of the
        // container's own position form).
        if (container->Add(e, m_UseTargetLayer ? m_TargetLayerId : -1)) {
            pasted.emplace_back(copy, e);
            e->SetUserLock(0);
        } else {
            // Only a successful Add passes the clone on to the container; otherwise it is still
            // held here.
            e->Release();
            refused.push_back(copy);
        }
    }
    // References are fixed among the objects actually pasted; ids of refused copies would name
    // unrelated objects of this scene and become -1.
    if (!pasted.empty()) {
        // The first copy's scene stands for all of them when deciding whether references to
        // objects outside the paste may be kept.
        const bool keepOutside = !m_CopyKeys.empty() && m_CopyKeys.front() == sceneKey;
        container->FixPastedReferences(pasted, refused, keepOutside);
    }
    // Also runs when every copy was refused, telling the container which kinds of numbers were
    // handed out and whether anything was added.
    container->EndPaste(!groups.empty(), !links.empty(), !pasted.empty(), notify);
}

void CDiagramClipboardHandler::ClearPaste() {
    while (!m_Copies.empty()) {
        m_Copies.back()->Release();
        m_Copies.pop_back();
    }
    // The keys go together with the copies; leftover ones would be matched to the wrong copies by
    // index.
    m_CopyKeys.clear();
}
