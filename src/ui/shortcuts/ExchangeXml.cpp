#include "ui/shortcuts/ExchangeXml.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "base/streams/MemoryStream.h"
#include "base/streams/StreamHelper.h"

namespace qc::ui {

pugi::xml_node StartExchangeDocument(pugi::xml_document& doc, const char* rootName) {
    doc.reset();
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = doc.append_child(rootName);
    root.append_attribute("CompactMode") = 1;
    return root;
}

bool LoadExchangeFile(const std::string& path, const char* rootName, pugi::xml_document& doc) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        std::uint64_t(st.st_size) > kMaxExchangeFileBytes)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string bytes(size_t(st.st_size), '\0');
    if (!in.read(bytes.data(), std::streamsize(bytes.size())))
        return false;
    doc.reset();
    if (!doc.load_buffer(bytes.data(), bytes.size()))
        return false;
    return std::string_view(doc.document_element().name()) == rootName;
}

bool SaveExchangeFile(pugi::xml_document& doc, const std::string& path) {
    if (doc.first_child().type() != pugi::node_declaration) {
        pugi::xml_node decl = doc.prepend_child(pugi::node_declaration);
        decl.append_attribute("version") = "1.0";
        decl.append_attribute("encoding") = "UTF-8";
    }
    std::ostringstream out;
    doc.save(out, "\t", pugi::format_indent, pugi::encoding_utf8);
    // CR LF everywhere; a reader takes a CR LF inside a text back as the LF it was.
    std::string text;
    for (char c : out.str()) {
        if (c == '\n')
            text += '\r';
        text += c;
    }
    auto stream = MemoryStream::Create(std::move(text));
    return SUCCEEDED(SaveStreamToFile(stream.get(), path));
}

bool IsCompactMode(const pugi::xml_node& root) {
    return root.attribute("CompactMode").as_int(0) == 1;
}

std::string ExchangeValue(const pugi::xml_node& entry, const char* name, bool compact) {
    if (compact)
        return entry.attribute(name).value();
    return entry.child(name).text().get();
}

} // namespace qc::ui
