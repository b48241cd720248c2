#include "base/langstrings/ProgramStringSource.h"

#include "base/resources/ResourceStore.h"

namespace qc::base {

CProgramStringSource::CProgramStringSource(const resources::ResourceStore* store)
    : m_pStore(store ? store : &resources::ResourceStore::Program()) {}

bool CProgramStringSource::GetKeyString(const std::string&, std::string&) {
    return false;
}

int CProgramStringSource::GetString(std::uint32_t id, std::string& text) {
    text = m_pStore->LoadString(id);
    return static_cast<int>(text.size());
}

bool CProgramStringSource::GetEnglishReference(std::uint32_t id,
                                               std::optional<std::string>& english) {
    english.reset();
    if (!m_pStore->IsTranslatedString(id))
        return false;
    std::string text;
    if (m_pStore->FindEnglishString(id, &text))
        english = std::move(text);
    return true;
}

} // namespace qc::base
