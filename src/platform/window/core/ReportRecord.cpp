/*
 * Keeps the rows of a list as a tree of reference-counted records that own their cells, and writes
 * and reads that tree through a PropExchange bag. Loading runs from CreateFrom, which makes an
 * object by its stored class name, to DoPropExchange, which reads flags, items and then children,
 * calling CreateFrom again for each child. Classes outside the built-in ones must be registered by
 * name before a load needs them; the registry is shared and guarded by a mutex. A collection holds
 * one reference per record and keeps the record's pointer back to it in step, so records should
 * enter and leave only through InsertAt and DetachAt.
 */
#include "platform/window/core/ReportRecord.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/win/Log.h"

namespace wk {
namespace {

// Counts read from a bag are bounded by the sections present and by these.
constexpr int kMaxItemsPerRecord = 4096;
// The limit applies to the direct children of one record, not to the whole tree.
constexpr int kMaxChildRecords = 1 << 20;

struct Registry {
    std::mutex lock;
    std::map<std::string, ReportRecordFactory> records;
    std::map<std::string, ReportItemFactory> items;
};

// Built on first use, so registrations that run while other static objects are being initialised
// find it ready whatever their order.
Registry& TheRegistry() {
    static Registry r;
    return r;
}

std::string ItemSection(int i) {
    return "Item" + std::to_string(i);
}
std::string ChildSection(int i) {
    return "Child" + std::to_string(i);
}

} // namespace

// A second registration under the same name replaces the first. The built-in names are tested
// before the registry is searched, so they cannot be replaced this way.
void RegisterReportRecordClass(const std::string& name, ReportRecordFactory factory) {
    Registry& r = TheRegistry();
    std::lock_guard l(r.lock);
    r.records[name] = factory;
}

void RegisterReportItemClass(const std::string& name, ReportItemFactory factory) {
    Registry& r = TheRegistry();
    std::lock_guard l(r.lock);
    r.items[name] = factory;
}

ReportRecord* CreateReportRecord(const std::string& name) {
    if (name == "ReportRecord")
        return new ReportRecord;
    // The factory is only copied under the lock and called after it is released, since a
    // constructor that used the registry would otherwise lock the same non-recursive mutex twice.
    ReportRecordFactory f = nullptr;
    {
        Registry& r = TheRegistry();
        std::lock_guard l(r.lock);
        if (auto it = r.records.find(name); it != r.records.end())
            f = it->second;
    }
    return f ? f() : nullptr;
}

ReportItem* CreateReportItem(const std::string& name) {
    if (name == "ReportItem")
        return new ReportItem;
    if (name == "ReportItemText")
        return new ReportItemText;
    if (name == "ReportItemIcon")
        return new ReportItemIcon;
    ReportItemFactory f = nullptr;
    {
        Registry& r = TheRegistry();
        std::lock_guard l(r.lock);
        if (auto it = r.items.find(name); it != r.items.end())
            f = it->second;
    }
    return f ? f() : nullptr;
}

// A text cell gives its value even when a separate caption is shown. Other items are asked with a
// null column, so their GetCaption has to accept one.
std::string GetReportItemText(const ReportItem* item) {
    if (!item)
        return {};
    if (const auto* text = dynamic_cast<const ReportItemText*>(item))
        return text->GetValue();
    return item->GetCaption(nullptr);
}

// ---- ReportItem ----

ReportItem::ReportItem() = default;
ReportItem::~ReportItem() = default;

int ReportItem::GetIndex() const {
    // A linear search in the record, so the index follows the item's current place at a cost that
    // grows with the item count.
    return m_pRecord ? m_pRecord->IndexOf(this) : -1;
}

std::string ReportItem::GetCaption(const ReportColumn*) const {
    return m_strCaption;
}

int ReportItem::Draw(ReportDrawArgs*) {
    return 0;
}
BOOL ReportItem::OnLButtonDown(ReportClickArgs*) {
    return FALSE;
}
BOOL ReportItem::OnClick(ReportClickArgs*) {
    return FALSE;
}
BOOL ReportItem::OnDblClick(ReportClickArgs*) {
    return FALSE;
}
void ReportItem::OnMouseMove(POINT, ReportControl*) {}

// Compares the captions character by character, not as numbers: "10" comes before "9". Any item
// comes after a missing one.
int ReportItem::Compare(const ReportColumn* column, const ReportItem* other) const {
    if (!other)
        return 1;
    return GetCaption(column).compare(other->GetCaption(column));
}

// The same calls store and load, depending on the bag's direction. The item data value is not
// exchanged, so a re-created item starts with 0.
void ReportItem::DoPropExchange(PropExchange* px) {
    PX_String(px, "Caption", m_strCaption);
    PX_Int(px, "Icon", m_nIconIndex, kReportNoIcon);
    PX_Int(px, "Alignment", m_nAlignment, kReportAlignDefault);
    PX_Bool(px, "Editable", m_bEditable, TRUE);
    PX_Bool(px, "Bold", m_bBold, FALSE);
    PX_DWord(px, "TextColor", m_clrText, CLR_DEFAULT);
    PX_DWord(px, "BackColor", m_clrBackground, CLR_DEFAULT);
    PX_String(px, "Tooltip", m_strTooltip);
}

std::string ReportItemText::GetCaption(const ReportColumn*) const {
    return m_strCaption.empty() ? m_strValue : m_strCaption;
}

void ReportItemText::OnEditChanged(const std::string& text) {
    m_strValue = text;
    // A caption of its own would hide the value just entered, because GetCaption prefers it.
    m_strCaption.clear();
}

void ReportItemText::DoPropExchange(PropExchange* px) {
    ReportItem::DoPropExchange(px);
    PX_String(px, "Value", m_strValue);
}

// ---- ReportRecords ----

ReportRecords::~ReportRecords() {
    // Goes through DetachAt for each record, so one that others still hold does not keep a pointer
    // to this destroyed collection.
    RemoveAll();
}

ReportRecord* ReportRecords::Add(ReportRecord* record) {
    return InsertAt(GetCount(), record);
}

ReportRecord* ReportRecords::InsertAt(int index, ReportRecord* record) {
    if (!record)
        return nullptr;
    // A record lives in one collection at a time: a record that is in one moves with that
    // collection's reference (the caller hands over none).
    if (record->m_pRecords) {
        // The old collection's reference is detached here and adopted below, so a move leaves the
        // count unchanged.
        ReportRecords* old = record->m_pRecords;
        const int at = old->IndexOf(record);
        if (at >= 0) {
            old->DetachAt(at);
            // Taking the record out shifts later places down by one. Moving A to index 2 in [A, B,
            // C] leaves [B, C], the index becomes 1 and the result is [B, A, C].
            if (old == this && at < index)
                --index;
        }
    }
    // Clamped only after the detach, because a move within this collection has made it shorter.
    index = std::clamp(index, 0, GetCount());
    record->m_pRecords = this;
    m_Records.insert(m_Records.begin() + index, qc::TRef<ReportRecord>::Adopt(record));
    return record;
}

ReportRecord* ReportRecords::DetachAt(int index) {
    if (index < 0 || index >= GetCount())
        return nullptr;
    // Empties the smart pointer without releasing, so erasing the slot drops no reference and the
    // caller now owns it.
    ReportRecord* r = m_Records[size_t(index)].Detach();
    m_Records.erase(m_Records.begin() + index);
    r->m_pRecords = nullptr;
    return r;
}

BOOL ReportRecords::RemoveAt(int index) {
    ReportRecord* r = DetachAt(index);
    if (!r)
        return FALSE;
    // May destroy the record, so a caller that still needs it must hold a reference of its own.
    r->Release();
    return TRUE;
}

BOOL ReportRecords::RemoveRecord(ReportRecord* record) {
    // A record that is not in this collection gives index -1, which RemoveAt answers with FALSE.
    return RemoveAt(IndexOf(record));
}

void ReportRecords::RemoveAll() {
    // Removes from the end so that no remaining entries have to be shifted.
    while (!m_Records.empty())
        RemoveAt(GetCount() - 1);
}

ReportRecord* ReportRecords::GetAt(int index) const {
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_Records[size_t(index)].Get();
}

int ReportRecords::IndexOf(const ReportRecord* record) const {
    for (size_t i = 0; i < m_Records.size(); ++i)
        if (m_Records[i].Get() == record)
            return int(i);
    return -1;
}

// ---- ReportRecordArray ----

ReportRecord* ReportRecordArray::GetAt(int index) const {
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_Records[size_t(index)].Get();
}

void ReportRecordArray::Add(ReportRecord* record) {
    if (record)
        m_Records.emplace_back(record);
}

void ReportRecordArray::Adopt(ReportRecord* record) {
    if (record)
        m_Records.push_back(qc::TRef<ReportRecord>::Adopt(record));
}

// ---- ReportRecord ----

ReportRecord::ReportRecord() = default;

ReportRecord::~ReportRecord() {
    // The child collection goes with the members afterwards; children held elsewhere live on
    // without a parent.
    RemoveAllItems();
}

ReportItem* ReportRecord::AddItem(ReportItem* item) {
    if (!item)
        return nullptr;
    // The item must come from new and belong to no other record, since this record will delete it.
    item->m_pRecord = this;
    m_Items.emplace_back(item);
    return item;
}

ReportItem* ReportRecord::GetItem(int index) const {
    if (index < 0 || index >= GetItemCount())
        return nullptr;
    return m_Items[size_t(index)].get();
}

int ReportRecord::IndexOf(const ReportItem* item) const {
    for (size_t i = 0; i < m_Items.size(); ++i)
        if (m_Items[i].get() == item)
            return int(i);
    return -1;
}

void ReportRecord::RemoveAllItems() {
    m_Items.clear();
}

ReportRecords* ReportRecord::GetChilds() {
    // Made on first request, so a record without children carries no collection; HasChildren
    // answers without making one.
    if (!m_pChildren)
        m_pChildren = std::make_unique<ReportRecords>(this);
    return m_pChildren.get();
}

ReportRecord* ReportRecord::GetParentRecord() const {
    // Null for a record in no collection and also for a top-level one, whose collection has no
    // owner.
    return m_pRecords ? m_pRecords->GetOwnerRecord() : nullptr;
}

int ReportRecord::GetIndex() const {
    return m_pRecords ? m_pRecords->IndexOf(this) : -1;
}

void ReportRecord::GetItemMetrics(ReportDrawArgs*, ReportItemMetrics*) {}

// Stores or loads by the bag's direction. A failed load is not rolled back: flags are already
// changed, and items too if a child fails. CreateFrom therefore drops the whole record on an
// error.
void ReportRecord::DoPropExchange(PropExchange* px) {
    PX_Bool(px, "Visible", m_bVisible, TRUE);
    PX_Bool(px, "Editable", m_bEditable, TRUE);
    PX_Bool(px, "Expanded", m_bExpanded, FALSE);
    PX_Int(px, "RowHeight", m_nRowHeight, -1);
    // -1 is valid and means the painter's default. A lower value sets an error, which also keeps
    // the items below from being replaced.
    if (px->IsLoading() && m_nRowHeight < -1) {
        px->SetError("a negative row height");
        m_nRowHeight = -1;
    }

    int items = GetItemCount();
    PX_Int(px, "ItemCount", items, 0);
    if (px->IsLoading()) {
        if (items < 0 || items > kMaxItemsPerRecord) {
            px->SetError("an item count out of range");
            return;
        }
        // Collected apart from the record, so the present items survive until all new ones have
        // loaded, and an early return frees those already made.
        std::vector<std::unique_ptr<ReportItem>> loaded;
        for (int i = 0; i < items; ++i) {
            if (!px->HasSection(ItemSection(i))) {
                px->SetError("an item count larger than the items present");
                return;
            }
            PropExchange* s = px->GetSection(ItemSection(i));
            std::string cls;
            PX_String(s, "ClassName", cls);
            std::unique_ptr<ReportItem> item(CreateReportItem(cls));
            if (!item) {
                px->SetError("an item of the unknown class \"" + cls + "\"");
                return;
            }
            item->DoPropExchange(s);
            loaded.push_back(std::move(item));
        }
        if (px->HasError())
            return;
        RemoveAllItems();
        for (auto& item : loaded)
            AddItem(item.release());
    } else {
        for (int i = 0; i < items; ++i) {
            PropExchange* s = px->GetSection(ItemSection(i));
            std::string cls = m_Items[size_t(i)]->GetRuntimeClassName();
            PX_String(s, "ClassName", cls);
            m_Items[size_t(i)]->DoPropExchange(s);
        }
    }

    // Reads the member rather than calling GetChilds, so storing a leaf does not create an empty
    // collection.
    int children = m_pChildren ? m_pChildren->GetCount() : 0;
    PX_Int(px, "ChildCount", children, 0);
    if (px->IsLoading()) {
        if (children < 0 || children > kMaxChildRecords) {
            px->SetError("a child count out of range");
            return;
        }
        // These plain pointers each hold a record's first reference, so every way out must either
        // release them or hand them to a collection.
        std::vector<ReportRecord*> loaded;
        for (int i = 0; i < children && !px->HasError(); ++i) {
            if (!px->HasSection(ChildSection(i))) {
                px->SetError("a child count larger than the children present");
                break;
            }
            if (ReportRecord* child = CreateFrom(px->GetSection(ChildSection(i))))
                loaded.push_back(child);
            else
                px->SetError("a child record that cannot be made");
        }
        if (px->HasError()) {
            for (ReportRecord* r : loaded)
                r->Release();
            return;
        }
        if (m_pChildren)
            m_pChildren->RemoveAll();
        // Add takes over the first reference, so nothing is released here.
        for (ReportRecord* r : loaded)
            GetChilds()->Add(r);
    } else {
        for (int i = 0; i < children; ++i)
            m_pChildren->GetAt(i)->StoreTo(px->GetSection(ChildSection(i)));
    }
}

void ReportRecord::StoreTo(PropExchange* section) {
    // The class name goes in beside the values because CreateFrom must know the class before it
    // can read the rest.
    std::string cls = GetRuntimeClassName();
    PX_String(section, "ClassName", cls);
    DoPropExchange(section);
}

ReportRecord* ReportRecord::CreateFrom(PropExchange* section) {
    if (!section || !section->IsLoading())
        return nullptr;
    std::string cls;
    PX_String(section, "ClassName", cls);
    ReportRecord* record = CreateReportRecord(cls);
    if (!record) {
        QC_LOG_ERROR("A record of the unknown class \"%s\" was not re-created", cls.c_str());
        return nullptr;
    }
    record->DoPropExchange(section);
    if (section->HasError()) {
        QC_LOG_ERROR("A record of class \"%s\" was not re-created: %s", cls.c_str(),
                     section->GetError().c_str());
        // Gives up the only reference, which destroys the partly loaded record with its items and
        // children.
        record->Release();
        return nullptr;
    }
    return record;
}

} // namespace wk
