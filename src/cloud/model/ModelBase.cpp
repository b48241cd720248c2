/*
 * Converts model values to and from JSON and form parts, and writes request bodies to a stream.
 * The toHttpContent overloads turn a value into a named part, MultipartFormData collects parts and
 * writes them between boundaries, and fromHttpContent reads a part back through its text. Part
 * data lives in shared streams, so code that reads one rewinds it first.
 */
#include "cloud/model/ModelBase.h"

#include <cmath>
#include <istream>
#include <iterator>
#include <ostream>
#include <sstream>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

namespace org::openapitools::client::model {
namespace {

// Common end of the text overloads of toHttpContent: the value is already text here and becomes
// the part's own stream.
std::shared_ptr<HttpContent> TextPart(const std::string& name, std::string data,
                                      const std::string& contentType) {
    auto part = std::make_shared<HttpContent>();
    part->setName(name);
    part->setContentDisposition("form-data");
    part->setContentType(contentType);
    part->setData(std::make_shared<std::istringstream>(std::move(data)));
    return part;
}

} // namespace

void HttpContent::writeTo(std::ostream& out) {
    if (!m_Data)
        return;
    // Clearing and rewinding lets the same content be written again after an earlier read reached
    // its end.
    m_Data->clear();
    m_Data->seekg(0, std::ios::beg);
    out << m_Data->rdbuf();
}

void JsonBody::writeTo(std::ostream& out) {
    out << m_Json.serialize();
}

MultipartFormData::MultipartFormData() {
    boost::uuids::random_generator generator;
    // A random UUID makes it very unlikely that the boundary also occurs inside a part's data.
    m_Boundary = boost::uuids::to_string(generator());
}

void MultipartFormData::add(const std::shared_ptr<HttpContent>& content) {
    if (!content)
        return;
    // The list keeps every part in the order added and is what writeTo sends. The lookup holds one
    // part per name, so with two parts of the same name both are sent but getContent returns the
    // later one.
    m_Contents.push_back(content);
    m_ContentLookup[content->getName()] = content;
}

std::shared_ptr<HttpContent> MultipartFormData::getContent(const std::string& name) const {
    const auto it = m_ContentLookup.find(name);
    return it == m_ContentLookup.end() ? nullptr : it->second;
}

bool MultipartFormData::hasContent(const std::string& name) const {
    return m_ContentLookup.count(name) != 0;
}

void MultipartFormData::writeTo(std::ostream& out) {
    for (const auto& part : m_Contents) {
        // The leading line break belongs to the boundary and ends the previous part's data, so the
        // data itself is written without one.
        out << "\r\n--" << m_Boundary << "\r\n";
        out << "Content-Disposition: " << part->getContentDisposition();
        const std::string name = part->getName(), fileName = part->getFileName(),
                          type = part->getContentType();
        if (!name.empty())
            out << "; name=\"" << name << "\"";
        if (!fileName.empty())
            out << "; filename=\"" << fileName << "\"";
        out << "\r\n";
        if (!type.empty())
            out << "Content-Type: " << type << "\r\n";
        out << "\r\n";
        // A part without data is written with empty data.
        if (const auto data = part->getData()) {
            data->clear();
            // The length is found by seeking to the end, so a part's stream must be seekable; a
            // position of -1 raises the exception.
            data->seekg(0, std::ios::end);
            const std::streamoff length = data->tellg();
            if (length < 0)
                throw std::length_error("multipart part data has no length");
            std::string buffer(static_cast<size_t>(length), '\0');
            data->seekg(0, std::ios::beg);
            data->read(buffer.data(), length);
            out.write(buffer.data(), std::streamsize(buffer.size()));
        }
    }
    out << "\r\n--" << m_Boundary << "--\r\n";
}

web::json::value ModelBase::toJson(const std::string& value) {
    return web::json::value::string(value);
}
web::json::value ModelBase::toJson(int64_t value) {
    return web::json::value::number(value);
}
web::json::value ModelBase::toJson(bool value) {
    return web::json::value::boolean(value);
}
web::json::value ModelBase::toJson(const utility::datetime& value) {
    return web::json::value::string(value.to_string(utility::datetime::ISO_8601));
}
// A null pointer becomes JSON null; otherwise the call goes to the model's own toJson.
web::json::value ModelBase::toJson(const std::shared_ptr<ModelBase>& value) {
    return value ? value->toJson() : web::json::value::null();
}

// On any other JSON type out is emptied, so no earlier value survives a failed read.
bool ModelBase::fromJson(const web::json::value& json, std::string& out) {
    if (json.is_string()) {
        out = json.as_string();
        return true;
    }
    out.clear();
    return false;
}

bool ModelBase::fromJson(const web::json::value& json, int64_t& out) {
    out = 0;
    if (!json.is_number())
        return false;
    const web::json::number& number = json.as_number();
    // An integer too large for int64_t is refused here, and out keeps the 0 set above.
    if (number.is_integral())
        return number.is_int64() ? (out = number.to_int64(), true) : false;
    // A fraction is truncated toward zero; a number beyond the 64-bit range (1e400 reads as
    // infinity) gives 0 and failure.
    const double value = json.as_double();
    // The upper bound is exclusive because 9223372036854775808.0 is exactly one more than the
    // largest int64_t; the lower bound is itself a valid value. Converting a double outside this
    // range would be undefined. 2.9 passes and gives 2, -2.9 gives -2.
    if (!std::isfinite(value) || value < -9223372036854775808.0 || value >= 9223372036854775808.0)
        return false;
    out = static_cast<int64_t>(value);
    return true;
}

bool ModelBase::fromJson(const web::json::value& json, bool& out) {
    if (json.is_boolean()) {
        out = json.as_bool();
        return true;
    }
    out = false;
    return false;
}

// JSON null is parsed as the text "NULL", which is no date, so out stays uninitialized and the
// result is false. Other types that are not strings leave by exception, unlike in the overloads
// above.
bool ModelBase::fromJson(const web::json::value& json, utility::datetime& out) {
    // as_string throws "not a string" for numbers, booleans, objects and arrays.
    out = utility::datetime::from_string(json.is_null() ? std::string("NULL") : json.as_string(),
                                         utility::datetime::ISO_8601);
    return out.is_initialized();
}

std::shared_ptr<HttpContent> ModelBase::toHttpContent(const std::string& name,
                                                      const std::string& value,
                                                      const std::string& contentType) {
    return TextPart(name, value, contentType);
}
std::shared_ptr<HttpContent> ModelBase::toHttpContent(const std::string& name, int64_t value,
                                                      const std::string& contentType) {
    return TextPart(name, std::to_string(value), contentType);
}
std::shared_ptr<HttpContent> ModelBase::toHttpContent(const std::string& name, bool value,
                                                      const std::string& contentType) {
    // Written as digits because fromString reads a bool with plain stream extraction, which
    // accepts 0 and 1 but not words.
    return TextPart(name, value ? "1" : "0", contentType);
}
std::shared_ptr<HttpContent> ModelBase::toHttpContent(const std::string& name,
                                                      const utility::datetime& value,
                                                      const std::string& contentType) {
    return TextPart(name, value.to_string(utility::datetime::ISO_8601), contentType);
}
std::shared_ptr<HttpContent> ModelBase::toHttpContent(const std::string& name,
                                                      const std::shared_ptr<HttpContent>& value) {
    auto part = std::make_shared<HttpContent>();
    // A null value gives an empty part without a name or data, not a null pointer.
    if (!value)
        return part;
    part->setName(name);
    part->setContentDisposition(value->getContentDisposition());
    part->setContentType(value->getContentType());
    // The new part shares the data stream with value, including its read position; nothing is
    // copied.
    part->setData(value->getData());
    part->setFileName(value->getFileName());
    return part;
}
std::shared_ptr<HttpContent> ModelBase::toHttpContent(const std::string& name,
                                                      const std::shared_ptr<ModelBase>& value,
                                                      const std::string& contentType) {
    if (!value)
        return std::make_shared<HttpContent>();
    return TextPart(name, value->toJson().serialize(), contentType);
}

// A null part fails and leaves out untouched, while a part without data succeeds with an empty
// string. The other overloads get their text from here.
bool ModelBase::fromHttpContent(const std::shared_ptr<HttpContent>& part, std::string& out) {
    if (!part)
        return false;
    const auto data = part->getData();
    out.clear();
    if (data) {
        data->clear();
        data->seekg(0, std::ios::beg);
        out.assign(std::istreambuf_iterator<char>(*data), std::istreambuf_iterator<char>());
    }
    return true;
}
bool ModelBase::fromHttpContent(const std::shared_ptr<HttpContent>& part, int64_t& out) {
    std::string text;
    return fromHttpContent(part, text) && fromString(text, out);
}
bool ModelBase::fromHttpContent(const std::shared_ptr<HttpContent>& part, bool& out) {
    std::string text;
    return fromHttpContent(part, text) && fromString(text, out);
}
bool ModelBase::fromHttpContent(const std::shared_ptr<HttpContent>& part, utility::datetime& out) {
    std::string text;
    if (!fromHttpContent(part, text))
        return false;
    out = utility::datetime::from_string(text, utility::datetime::ISO_8601);
    return true;
}

bool ModelBase::fromString(const std::string& text, int64_t& out) {
    std::istringstream in(text);
    in >> out;
    return true;
}
bool ModelBase::fromString(const std::string& text, bool& out) {
    std::istringstream in(text);
    in >> out;
    return true;
}

// Ends a prefix with exactly one added dot where it is missing: "a" becomes "a.", while "a." and
// the empty prefix stay as they are.
std::string ModelBase::normalisePrefix(const std::string& prefix) {
    if (prefix.empty() || prefix.back() == '.')
        return prefix;
    return prefix + ".";
}

} // namespace org::openapitools::client::model
