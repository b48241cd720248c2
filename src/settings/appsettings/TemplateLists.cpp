// The colour-twist presets, the favourite templates and the quick-access list: small property
// documents in the user template folder, each with a read-only default of the same name in the
// program folder's "Templates/".

#include <algorithm>
#include <cstdio>

#include "platform/media/core/PropertyBag.h"
#include "platform/win/Log.h"
#include "settings/appsettings/AppSettings.h"

namespace qc::settings {

namespace {

// A quick-access picture is kept only as an even run of hexadecimal digits of at most 1 MiB.
constexpr std::size_t kMaxQuickAccessIconChars = 1u << 20;

// Empty text passes, since its length 0 is even and there is no digit to refuse, so an entry
// without a picture causes no warning on loading. The length is tested first, which spares
// scanning an oversized text.
bool IsIconText(const std::string& text) {
    if (text.size() > kMaxQuickAccessIconChars || text.size() % 2 != 0)
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    });
}

// Row and column are one digit each, which keeps the names distinct: row 1, column 2 gives "T12".
// The buffer has room for these four bytes, terminator included.
std::string CellName(int row, int column) {
    char name[8];
    std::snprintf(name, sizeof name, "T%i%i", row, column);
    return name;
}

} // namespace

// Returns 0 for success and 1 for failure, the reverse of the bool loaders below. The old presets
// are dropped before the file is opened, so a failure leaves the list empty or holding just the
// presets read before the bad element.
std::int32_t CAppSettings::LoadDefaultTwistMatrix(const std::string& path) {
    m_TwistTemplates.clear();
    auto doc = media::CreatePropertyBag();
    if (FAILED(doc->LoadFromFile(path)))
        return 1;
    const int count = doc->GetCount("Template");
    // A negative count is raised to 0, because converted to size_t it would become a huge
    // reservation.
    m_TwistTemplates.reserve(std::size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        media::Ref<media::IPropertyBag> element;
        if (FAILED(doc->GetChild("Template", i, media::kChildElementList, element)) || !element)
            return 1;
        structTwistTemplate preset;
        preset.name = element->GetString("Name", 0, "");
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column) {
                // Set to 0 anew for each cell, so a cell absent from the file reads as 0 and does
                // not inherit its neighbour's value.
                std::int32_t value = 0;
                (void)element->ReadInt(CellName(row, column), 0, value);
                preset.matrix[std::size_t(row)][std::size_t(column)] = value;
            }
        m_TwistTemplates.push_back(std::move(preset));
    }
    return 0;
}

std::int32_t CAppSettings::SaveDefaultTwistMatrix(const std::string& path) {
    auto doc = media::CreatePropertyBag();
    // Written for information: the loader counts the "Template" elements themselves and does not
    // read this value.
    doc->PutInt("TemplatesCount", -1, std::int32_t(m_TwistTemplates.size()));
    for (const auto& preset : m_TwistTemplates) {
        media::Ref<media::IPropertyBag> element;
        // An element that cannot be created costs its own preset; the remaining ones are still
        // written.
        if (FAILED(doc->AddChild("Template", -1, media::kChildElementList, element)) || !element) {
            QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(E_FAIL));
            continue;
        }
        element->PutString("Name", -1, preset.name);
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                element->PutInt(CellName(row, column), -1,
                                preset.matrix[std::size_t(row)][std::size_t(column)]);
    }
    return SUCCEEDED(doc->SaveToFile(path)) ? 0 : 1;
}

std::int32_t CAppSettings::SaveTwistTemplates() {
    return SaveDefaultTwistMatrix(m_userTemplateFolder + "colortwist.tmpl");
}

// A user file that loads but holds no presets gives 0 and is kept as an empty list. The program's
// file is read just when the user's fails, and since loading clears the list first, presets of a
// half-read user file do not mix with the defaults.
std::int32_t CAppSettings::LoadTwistTemplates() {
    if (LoadDefaultTwistMatrix(m_userTemplateFolder + "colortwist.tmpl") == 0)
        return 0;
    return LoadDefaultTwistMatrix(m_programFolder + "Templates/colortwist.tmpl");
}

// Entries are taken as they stand, in file order, with empty strings and repeats kept. On failure
// the list is left empty, which lets InitTemplates try the program's file next.
bool CAppSettings::LoadFavoriteTemplates(const std::string& path) {
    m_FavoriteTemplates.clear();
    auto doc = media::CreatePropertyBag();
    doc->SetRootName("favorites");
    if (FAILED(doc->LoadFromFile(path)))
        return false;
    const int count = doc->GetCount("node");
    m_FavoriteTemplates.reserve(std::size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        m_FavoriteTemplates.push_back(doc->GetString("node", i, ""));
    return true;
}

// Index -1 appends, so the entries become repeated "node" values in list order. An empty list
// still writes a file with a bare root, which later loads as "no favourites" instead of falling
// back to the defaults.
bool CAppSettings::SaveFavoriteTemplates(const std::string& path) {
    auto doc = media::CreatePropertyBag();
    for (const auto& node : m_FavoriteTemplates)
        doc->PutString("node", -1, node);
    doc->SetRootName("favorites");
    return SUCCEEDED(doc->SaveToFile(path));
}

bool CAppSettings::SaveFavorites() {
    return SaveFavoriteTemplates(m_userTemplateFolder + "favorites.xml");
}

bool CAppSettings::IsFavorite(const catalogue::CEffectTemplate& node) const {
    return std::find(m_FavoriteTemplates.begin(), m_FavoriteTemplates.end(), node.m_NodeUid) !=
           m_FavoriteTemplates.end();
}

// Changes the list in memory; SaveFavorites has to be called to write it to disk.
bool CAppSettings::AddFavorite(const catalogue::CEffectTemplate& node) {
    if (IsFavorite(node))
        return false;
    m_FavoriteTemplates.push_back(node.m_NodeUid);
    return true;
}

// Removes all entries equal to the uid, as a loaded file may hold repeats: {"A", "", "A"} becomes
// {""} in one call. The size comparison tells whether anything went.
bool CAppSettings::RemoveFavorite(const catalogue::CEffectTemplate& node) {
    const auto before = m_FavoriteTemplates.size();
    std::erase(m_FavoriteTemplates, node.m_NodeUid);
    return m_FavoriteTemplates.size() < before;
}

// A null list stands for the settings' own list. maxId is raised to the highest id met and never
// lowered: starting at 100, the ids 250 and 7 give 250, so new entries numbered from it do not
// collide. If an element cannot be read the result is false, with the entries before it still in
// the list.
bool CAppSettings::LoadQuickAccessTemplates(std::vector<structQuickAccessItem>* list,
                                            std::int32_t& maxId, const std::string& path) {
    auto& items = list ? *list : m_QuickAccessTemplates;
    items.clear();
    auto doc = media::CreatePropertyBag();
    doc->SetRootName("quickaccess");
    if (FAILED(doc->LoadFromFile(path)))
        return false;
    const int count = doc->GetCount("qa");
    items.reserve(std::size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        media::Ref<media::IPropertyBag> element;
        if (FAILED(doc->GetChild("qa", i, media::kChildElementList, element)) || !element)
            return false;
        // Values the file lacks keep the item's defaults, which are -1 for both the id and the
        // icon id.
        structQuickAccessItem item;
        (void)element->ReadInt("id", 0, item.id);
        item.node = element->GetString("node", 0, "");
        (void)element->ReadInt("iconid", 0, item.iconId);
        item.icon = element->GetString("icon", 0, "");
        // Bad picture text costs the entry its picture but not its place in the list.
        if (!IsIconText(item.icon)) {
            QC_LOG_WARNING("Quick access: the icon of entry %i is not a picture's hex text",
                           item.id);
            item.icon.clear();
        }
        maxId = std::max(maxId, item.id);
        items.push_back(std::move(item));
    }
    return true;
}

// Unlike in the other list functions, null does not mean the settings' own list here: it is
// refused before any file is touched.
bool CAppSettings::SaveQuickAccessTemplates(const std::vector<structQuickAccessItem>* list,
                                            const std::string& path) {
    if (!list)
        return false;
    auto doc = media::CreatePropertyBag();
    for (const auto& item : *list) {
        media::Ref<media::IPropertyBag> element;
        if (FAILED(doc->AddChild("qa", -1, media::kChildElementList, element)) || !element) {
            QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(E_FAIL));
            continue;
        }
        element->PutInt("id", -1, item.id);
        element->PutString("node", -1, item.node);
        // The picture goes before the icon id, and one of them at most is written. An entry with
        // both therefore comes back from the file with icon id -1.
        if (!item.icon.empty())
            element->PutString("icon", -1, item.icon);
        else if (item.iconId != -1)
            element->PutInt("iconid", -1, item.iconId);
    }
    doc->SetRootName("quickaccess");
    return SUCCEEDED(doc->SaveToFile(path));
}

bool CAppSettings::SaveQuickAccess() {
    return SaveQuickAccessTemplates(&m_QuickAccessTemplates,
                                    m_userTemplateFolder + "quickaccess.xml");
}

// The result points into the vector, so adding, removing or loading entries can leave it dangling;
// use it at once. With repeated ids the first entry is found.
structQuickAccessItem* CAppSettings::FindQuickAccessItem(std::vector<structQuickAccessItem>* list,
                                                         std::int32_t id) {
    auto& items = list ? *list : m_QuickAccessTemplates;
    for (auto& item : items)
        if (item.id == id)
            return &item;
    return nullptr;
}

bool CAppSettings::IsInQuickAccess(const std::vector<structQuickAccessItem>* list,
                                   const catalogue::CEffectTemplate& node) const {
    const auto& items = list ? *list : m_QuickAccessTemplates;
    return std::any_of(items.begin(), items.end(),
                       [&](const auto& item) { return item.node == node.m_NodeUid; });
}

// Matches by node uid and removes all entries of that node, whatever their ids;
// RemoveQuickAccessItem goes by id instead. Neither lowers the id counter, so a removed number is
// not handed out again.
bool CAppSettings::RemoveFromQuickAccess(std::vector<structQuickAccessItem>* list,
                                         const catalogue::CEffectTemplate& node) {
    auto& items = list ? *list : m_QuickAccessTemplates;
    return std::erase_if(items, [&](const auto& item) { return item.node == node.m_NodeUid; }) > 0;
}

bool CAppSettings::RemoveQuickAccessItem(std::vector<structQuickAccessItem>* list,
                                         std::int32_t id) {
    auto& items = list ? *list : m_QuickAccessTemplates;
    return std::erase_if(items, [&](const auto& item) { return item.id == id; }) > 0;
}

} // namespace qc::settings
