#pragma once
// The program's string source from start-up to shut-down: string ids from the current language's
// string table (English below it); dotted keys come only from the language files.

#include "base/langstrings/LanguageManager.h"

namespace qc::resources {
class ResourceStore;
}

namespace qc::base {

class CProgramStringSource : public IStringGetter {
public:
    // The store defaults to the program's own.
    explicit CProgramStringSource(const resources::ResourceStore* store = nullptr);
    bool GetKeyString(const std::string& key, std::string& text) override;
    int GetString(std::uint32_t id, std::string& text) override;
    bool GetEnglishReference(std::uint32_t id, std::optional<std::string>& english) override;

private:
    const resources::ResourceStore* m_pStore;
};

} // namespace qc::base
