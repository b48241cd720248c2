// The GPS path object's map type list and the items that follow the chosen map type: the tile
// URL, the copyright caption and the API key.

#include "base/appparams/AppParameters.h"
#include "base/langstrings/LanguageManager.h"
#include "model/params/ParameterLong.h"
#include "objects/gps/GpsPathObject.h"
#include "platform/win/Log.h"

namespace qc::gps {

// Rebuilds the list when the chosen map service differs from the one last listed. An item's value
// is its index in m_Providers, so items and providers must be filled together and in the same
// order.
void CGPSPathObject::FillMapTypeItem() {
    auto* item = dynamic_cast<CParameterEnum*>(Declared(gpspath::kMapType));
    const std::int32_t service = qc::base::GetAppParameterInt("GPXMapProvider", 0);
    if (!item || service == m_ListedService)
        return;
    // Read before ClearItems, because the old choice is needed after the list has been rebuilt.
    const std::int32_t previous = item->GetValue();
    item->ClearItems();
    item->ClearItemConstraints();
    const std::vector<ProviderRecord> records =
        service != 0 ? LoadGoogleDataFromJSON(m_ViewportTemplate) : LoadOSMDataFromJSON();
    m_Providers.clear();
    qc::base::CLanguageManager& texts = qc::base::CLanguageManager::Instance();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const ProviderRecord& r = records[i];
        // The record's own name is the fallback when the language texts have no entry for it.
        item->AddItem(texts.GetStringByKey("GPSPath." + r.name, r.name.c_str()), std::int32_t(i));
        m_Providers.push_back({r.url, r.cpy, r.apiuid});
    }
    if (service == 0)
        item->AddItem(texts.GetStringById(20330, "Custom"), kCustomMapType);
    item->FillGridItem();
    // The old value is kept if the new list has it, else the first item is taken; an empty list
    // leaves -1. Values are indexes, so a kept number can stand for another map after a change of
    // service.
    std::int32_t value = -1;
    if (item->HasItemValue(previous))
        value = previous;
    else if (item->GetItemCount() > 0)
        value = item->GetItemValue(0);
    // Needs the new m_Providers, and gets the value as an argument because the item shows it one
    // step later.
    UpdateMapProviderItems(value);
    ShowEnumValue(item, value);
    m_ListedService = service;
}

// Maps a map type to the id its key is stored under. Custom is its own id, a list entry uses its
// provider's id, and anything else gives -1.
std::int32_t CGPSPathObject::ApiKeyIdOf(std::int32_t mapType) const {
    if (mapType == kCustomMapType)
        return kCustomMapType;
    if (mapType >= 0 && std::size_t(mapType) < m_Providers.size())
        return m_Providers[std::size_t(mapType)].apiKeyId;
    return -1;
}

// The pointer goes into m_ApiKeys, so adding or erasing an entry can invalidate it.
const MapApiKeyEntry* CGPSPathObject::FindApiKey(std::int32_t id) const {
    for (const MapApiKeyEntry& e : m_ApiKeys)
        if (e.id == id)
            return &e;
    return nullptr;
}

// Keeps one key per id. An empty key removes the entry, a new one is dropped once
// kMaxApiKeyEntries is reached, and ids below 1 are not stored.
void CGPSPathObject::StoreTypedApiKey(std::int32_t mapType, const std::string& key) {
    const std::int32_t id = ApiKeyIdOf(mapType);
    if (id < 1)
        return;
    for (auto it = m_ApiKeys.begin(); it != m_ApiKeys.end(); ++it)
        if (it->id == id) {
            // Erasing invalidates the iterator, so the loop must not go on after it; the return
            // below ensures that.
            if (key.empty())
                m_ApiKeys.erase(it);
            else
                it->key = key;
            return;
        }
    if (!key.empty() && m_ApiKeys.size() < kMaxApiKeyEntries)
        m_ApiKeys.push_back({id, key});
}

void CGPSPathObject::UpdateMapProviderItems(std::int32_t mapType) {
    const std::int32_t service = qc::base::GetAppParameterInt("GPXMapProvider", 0);
    const bool entry = mapType >= 0 && std::size_t(mapType) < m_Providers.size();
    const MapProviderEntry* provider = entry ? &m_Providers[std::size_t(mapType)] : nullptr;
    if (Declared(gpspath::kMapURL))
        SetParamText(gpspath::kMapURL, provider ? provider->url : std::string());
    if (Declared(gpspath::kCopyright))
        SetParamText(gpspath::kCopyright,
                     service == 1 || !provider ? std::string() : provider->cpy);
    // A type that is neither a list entry nor custom leaves the key row as it is. Past this point
    // provider is null just for the custom type, which the choice of id below relies on.
    if (!Declared(gpspath::kAPIKey) || (!entry && mapType != kCustomMapType))
        return;

    // A key of the settings goes only to a template on a host of the provider file.
    const std::string target = provider ? provider->url : ParamText(gpspath::kMapURL);
    auto settingsKey = [&target](const char* name) -> std::string {
        std::string key = qc::base::GetAppParameterString(name, "");
        // An empty key returns before the host check, so nothing is logged for it. The log line
        // names the setting, not the key itself.
        if (key.empty() || TemplateHostIsListed(target))
            return key;
        QC_LOG_INFO("The map key of the settings (%s) is not filled in: the map address is not "
                    "one of the provider file's hosts",
                    name);
        return {};
    };
    if (service == 1) {
        SetParamText(gpspath::kAPIKey, settingsKey("APIKeyGoogle"));
        return;
    }
    const std::int32_t id = mapType == kCustomMapType ? kCustomMapType : provider->apiKeyId;
    const std::string current = ParamText(gpspath::kAPIKey);
    if (current.empty() && id > 0) {
        SetParamText(gpspath::kAPIKey, settingsKey("APIKeyOSM"));
    } else if (const MapApiKeyEntry* stored = FindApiKey(id)) {
        SetParamText(gpspath::kAPIKey, stored->key);
    } else {
        SetParamText(gpspath::kAPIKey, id < 1 ? std::string() : settingsKey("APIKeyOSM"));
    }
}

} // namespace qc::gps
