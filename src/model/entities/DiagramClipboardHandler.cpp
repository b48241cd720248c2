#include "model/entities/DiagramClipboardHandler.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <utility>

#include "model/entities/DiagramEntityContainer.h"
#include "model/entities/SystemClipboard.h"
#include "platform/win/Text.h"

CDiagramClipboardHandler::~CDiagramClipboardHandler() {
    CDiagramClipboardHandler::ClearPaste();
}

void CDiagramClipboardHandler::AddCopy(CDiagramEntity* entity) {
    CDiagramEntity* copy = entity->Clone(0);
    if (!copy)
        return;
    // Copies belong to no container.
    copy->SetParentContainer(nullptr);
    copy->Select(m_SelectPasted ? 1 : 0);
    m_Copies.push_back(copy);
}

namespace {
std::string TypeAndName(const CDiagramEntity& entity) {
    return entity.GetType() + ": " + entity.GetTitle();
}
} // namespace

UINT CDiagramClipboardHandler::GetObjectFormat() {
    IClipboard* clipboard = GetSystemClipboard();
    return clipboard ? clipboard->RegisterFormat(kObjectFormatName) : 0;
}

void CDiagramClipboardHandler::WriteSystemClipboard(const std::string& text) {
    IClipboard* clipboard = GetSystemClipboard();
    const UINT format = GetObjectFormat();
    if (!m_UseSystemClipboard || !clipboard || format == 0 || !clipboard->Open(nullptr))
        return;
    clipboard->Empty();
    const std::u16string wide = qc::text::Utf8ToUtf16(text);
    if (CopyStringToClipboardFormat(*clipboard, format, wide))
        CopyStringToClipboardFormat(*clipboard, IClipboard::kUnicodeText, wide);
    clipboard->Close();
}

void CDiagramClipboardHandler::CopyEntity(CDiagramEntity* entity, int) {
    ClearPaste();
    if (!entity)
        return;
    AddCopy(entity);
    WriteSystemClipboard(TypeAndName(*entity));
}

std::vector<CDiagramEntity*>
CDiagramClipboardHandler::OrderForClipboard(CDiagramEntityContainer* container,
                                            const std::vector<CDiagramEntity*>& entities) {
    struct Keyed {
        CDiagramEntity* entity;
        ClipboardOrder order;
    };
    std::vector<Keyed> keyed;
    for (CDiagramEntity* e : entities)
        if (e)
            keyed.push_back(
                {e, container ? container->GetClipboardOrder(e, entities) : ClipboardOrder{}});
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const Keyed& a, const Keyed& b) { return a.order.start < b.order.start; });
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return a.order.layerIndex < b.order.layerIndex;
    });
    std::vector<CDiagramEntity*> ordered;
    ordered.reserve(keyed.size());
    for (const Keyed& k : keyed)
        ordered.push_back(k.entity);
    return ordered;
}

void CDiagramClipboardHandler::CopyList(CDiagramEntityContainer*,
                                        const std::vector<CDiagramEntity*>& entities) {
    std::string text;
    for (CDiagramEntity* e : entities) {
        if (!e)
            continue;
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

void CDiagramClipboardHandler::CopyAppend(CDiagramEntityContainer* container,
                                          const std::vector<CDiagramEntity*>& entities) {
    CopyList(container, OrderForClipboard(container, entities));
}

void CDiagramClipboardHandler::Copy(CDiagramEntityContainer* container,
                                    const std::vector<CDiagramEntity*>& entities) {
    ClearPaste();
    CopyAppend(container, entities);
}

bool CDiagramClipboardHandler::FileMatchesFilters(std::string_view path,
                                                  const std::vector<std::string>& filters) {
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos)
        return false;
    std::string pattern = "*";
    for (char c : name.substr(dot))
        pattern.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    for (const std::string& filter : filters) {
        for (std::size_t at = filter.find(pattern); at != std::string::npos;
             at = filter.find(pattern, at + 1)) {
            const std::size_t end = at + pattern.size();
            if (end == filter.size() || filter[end] == ';' || filter[end] == '|')
                return true;
        }
    }
    return false;
}

bool CDiagramClipboardHandler::IsPasteAvailable() const {
    const bool haveCopies = !m_Copies.empty();
    IClipboard* clipboard = GetSystemClipboard();
    const UINT format = GetObjectFormat();
    if (!m_UseSystemClipboard || !clipboard || format == 0 || !clipboard->Open(nullptr))
        return haveCopies;
    bool available = haveCopies;
    if (clipboard->IsFormatAvailable(format)) {
        available = haveCopies;
    } else if (clipboard->IsFormatAvailable(IClipboard::kBitmap) ||
               clipboard->IsFormatAvailable(IClipboard::kUnicodeText)) {
        available = true;
    } else if (std::vector<std::string> files;
               clipboard->IsFormatAvailable(IClipboard::kFileList) && clipboard->GetFiles(files)) {
        const bool anyFile = std::any_of(files.begin(), files.end(), [&](const std::string& f) {
            return FileMatchesFilters(f, m_FileFilters);
        });
        available = anyFile || haveCopies;
    }
    clipboard->Close();
    return available;
}

void CDiagramClipboardHandler::CopyAllSelected(CDiagramEntityContainer* container) {
    std::vector<CDiagramEntity*> selected;
    for (int i = 0; i < container->GetSize(); ++i)
        if (CDiagramEntity* e = container->GetAt(i); e && e->IsSelected())
            selected.push_back(e);
    Copy(container, selected);
}

void CDiagramClipboardHandler::Paste(CDiagramEntityContainer* container,
                                     std::optional<CPointD> target) {
    if (!container)
        return;
    // Every distinct group and link number of the copies gets a new one of the container, so
    // each paste forms groups of its own.
    std::map<int, int> groups, links;
    for (const CDiagramEntity* copy : m_Copies) {
        if (copy->GetGroup() != 0 && !groups.count(copy->GetGroup()))
            groups[copy->GetGroup()] = container->NextGroupNumber();
        if (copy->GetLink() != 0 && !links.count(copy->GetLink()))
            links[copy->GetLink()] = container->NextGroupNumber();
    }
    for (CDiagramEntity* copy : m_Copies) {
        CDiagramEntity* e = copy->Clone(0);
        if (!e)
            continue;
        e->SetGroup(copy->GetGroup() != 0 ? groups[copy->GetGroup()] : 0);
        e->SetLink(copy->GetLink() != 0 ? links[copy->GetLink()] : 0);
        e->SetParentContainer(container);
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
        if (container->Add(e, -1))
            e->SetUserLock(0);
        else
            e->Release();
    }
}

void CDiagramClipboardHandler::ClearPaste() {
    while (!m_Copies.empty()) {
        m_Copies.back()->Release();
        m_Copies.pop_back();
    }
}
