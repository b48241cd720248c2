/*
 * Answers string requests out of a resource store. Numeric ids go to the store on each call, while
 * dotted keys are looked up in a map parsed from an embedded INI text on the first key request and
 * kept until the process ends. If that text is missing or cannot be parsed, the map stays empty
 * and every key lookup returns false.
 */
#include "base/langstrings/ProgramStringSource.h"

#include <map>
#include <sstream>

#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "base/resources/ResourceStore.h"

namespace qc::base {

CProgramStringSource::CProgramStringSource(const resources::ResourceStore* store)
    : m_pStore(store ? store : &resources::ResourceStore::Program()) {}

bool CProgramStringSource::GetKeyString(const std::string& key, std::string& text) {
    // The program's English key texts: the embedded "LANG/en.ini" (INI sections and names).
    static const std::map<std::string, std::string> english = [this] {
        std::map<std::string, std::string> keys;
        const std::optional<std::string> bytes = m_pStore->Load("LANG", "en.ini");
        if (!bytes)
            return keys;
        boost::property_tree::ptree tree;
        try {
            std::istringstream stream(*bytes);
            boost::property_tree::ini_parser::read_ini(stream, tree);
        } catch (const std::exception&) {
            return keys;
        }
        // A name outside any section has no children, so the inner loop adds nothing for it.
        for (const auto& section : tree)
            for (const auto& item : section.second) {
                std::string value = item.second.data();
                // A backslash followed by n becomes one line break, so the four characters a\nb
                // shrink to three.
                for (size_t at = value.find("\\n"); at != std::string::npos;
                     at = value.find("\\n", at + 1))
                    value.replace(at, 2, "\n");
                keys.emplace(section.first + "." + item.first, std::move(value));
            }
        return keys;
    }();
    const auto it = english.find(key);
    if (it == english.end())
        return false;
    text = it->second;
    return true;
}

int CProgramStringSource::GetString(std::uint32_t id, std::string& text) {
    text = m_pStore->LoadString(id);
    return static_cast<int>(text.size());
}

// False means that the id is no translated string; true with an empty english means that it is one
// but no English text was found.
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
