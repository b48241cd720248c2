#pragma once
// The base of every record of the cloud file-store REST API and the bodies its requests carry:
// the static conversions of single values to and from JSON, multipart parts and text, one part
// of a multipart body (HttpContent), the body interface (IHttpBody) with its JSON and multipart
// forms. Text is UTF-8 throughout; date-times are cpprestsdk's (0 = not initialised).
//
// Like the rest of the REST layer, these functions report failures by throwing the JSON
// library's exceptions where the record rules say so; the blocking cloud client is the boundary
// that catches them.

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <cpprest/asyncrt_utils.h>
#include <cpprest/json.h>

namespace org::openapitools::client::model {

class MultipartFormData;

// One part of a multipart body.
class HttpContent {
public:
    HttpContent() = default;
    virtual ~HttpContent() = default;

    virtual std::string getContentDisposition() const { return m_ContentDisposition; }
    virtual void setContentDisposition(const std::string& value) { m_ContentDisposition = value; }
    virtual std::string getName() const { return m_Name; }
    virtual void setName(const std::string& value) { m_Name = value; }
    virtual std::string getFileName() const { return m_FileName; }
    virtual void setFileName(const std::string& value) { m_FileName = value; }
    virtual std::string getContentType() const { return m_ContentType; }
    virtual void setContentType(const std::string& value) { m_ContentType = value; }
    virtual std::shared_ptr<std::istream> getData() const { return m_Data; }
    virtual void setData(const std::shared_ptr<std::istream>& value) { m_Data = value; }
    // Rewinds the data and copies all of it to the output.
    virtual void writeTo(std::ostream& out);

private:
    std::string m_ContentDisposition, m_Name, m_FileName, m_ContentType;
    std::shared_ptr<std::istream> m_Data;
};

// A request body.
class IHttpBody {
public:
    virtual ~IHttpBody() = default;
    virtual void writeTo(std::ostream& out) = 0;
};

// A body of one JSON value, written compactly as UTF-8.
class JsonBody : public IHttpBody {
public:
    explicit JsonBody(const web::json::value& value) : m_Json(value) {}
    void writeTo(std::ostream& out) override;

private:
    web::json::value m_Json;
};

// A multipart/form-data body bounded by a random version 4 UUID.
class MultipartFormData : public IHttpBody {
public:
    // Throws boost::uuids::entropy_error when the system's random source fails.
    MultipartFormData();
    void writeTo(std::ostream& out) override;
    // Appends the part and indexes it under its name (a later part of the same name replaces the
    // earlier in the index; both are written). An empty pointer is ignored.
    virtual void add(const std::shared_ptr<HttpContent>& content);
    virtual std::string getBoundary() const { return m_Boundary; }
    virtual std::shared_ptr<HttpContent> getContent(const std::string& name) const;
    virtual bool hasContent(const std::string& name) const;

private:
    std::vector<std::shared_ptr<HttpContent>> m_Contents;
    std::string m_Boundary;
    std::map<std::string, std::shared_ptr<HttpContent>> m_ContentLookup;
};

// The record base.
class ModelBase {
public:
    ModelBase() = default;
    virtual ~ModelBase() = default;

    virtual void validate() = 0;
    virtual web::json::value toJson() const = 0;
    virtual bool fromJson(const web::json::value& json) = 0;
    virtual void toMultipart(std::shared_ptr<MultipartFormData> multipart,
                             const std::string& namePrefix) const = 0;
    virtual bool fromMultipart(std::shared_ptr<MultipartFormData> multipart,
                               const std::string& namePrefix) = 0;
    // The record-level flag: no record of this API raises it.
    virtual bool isSet() const { return m_IsSet; }

    // Value to JSON.
    static web::json::value toJson(const std::string& value);
    static web::json::value toJson(const char* value) { return toJson(std::string(value)); }
    static web::json::value toJson(int64_t value);
    static web::json::value toJson(bool value);
    // ISO 8601 text; a year past 9999 throws std::out_of_range.
    static web::json::value toJson(const utility::datetime& value);
    static web::json::value toJson(const std::shared_ptr<ModelBase>& value);
    template <class T> static web::json::value toJson(const std::shared_ptr<T>& value) {
        return value ? value->toJson() : web::json::value::null();
    }
    template <class T> static web::json::value toJson(const std::vector<T>& value) {
        auto array = web::json::value::array(value.size());
        for (size_t i = 0; i < value.size(); ++i)
            array[i] = toJson(value[i]);
        return array;
    }
    // An empty map gives JSON null.
    template <class T> static web::json::value toJson(const std::map<std::string, T>& value) {
        web::json::value json; // null
        for (const auto& [key, item] : value)
            json[key] = toJson(item);
        return json;
    }

    // JSON to value: the stored value and whether the JSON had the right kind. A date-time whose
    // JSON is neither a string nor null throws web::json::json_exception "not a string".
    static bool fromJson(const web::json::value& json, std::string& out);
    static bool fromJson(const web::json::value& json, int64_t& out);
    static bool fromJson(const web::json::value& json, bool& out);
    static bool fromJson(const web::json::value& json, utility::datetime& out);
    template <class T> static bool fromJson(const web::json::value& json, std::shared_ptr<T>& out) {
        if (!out)
            out = std::make_shared<T>();
        return out->fromJson(json);
    }
    // A list accepts only an array (anything else: false, the list untouched).
    template <class T> static bool fromJson(const web::json::value& json, std::vector<T>& out) {
        if (!json.is_array())
            return false;
        bool ok = true;
        for (const auto& element : json.as_array()) {
            T item{};
            ok = fromJson(element, item) && ok;
            out.push_back(std::move(item));
        }
        return ok;
    }
    // A map accepts only an object (anything else: false).
    template <class T>
    static bool fromJson(const web::json::value& json, std::map<std::string, T>& out) {
        if (!json.is_object())
            return false;
        bool ok = true;
        for (const auto& [key, element] : json.as_object()) {
            T item{};
            ok = fromJson(element, item) && ok;
            out[key] = std::move(item);
        }
        return ok;
    }

    // Value to one "form-data" part named `name`.
    static std::shared_ptr<HttpContent> toHttpContent(const std::string& name,
                                                      const std::string& value,
                                                      const std::string& contentType = "");
    static std::shared_ptr<HttpContent> toHttpContent(const std::string& name, const char* value,
                                                      const std::string& contentType = "") {
        return toHttpContent(name, std::string(value), contentType);
    }
    static std::shared_ptr<HttpContent> toHttpContent(const std::string& name, int64_t value,
                                                      const std::string& contentType = "");
    static std::shared_ptr<HttpContent> toHttpContent(const std::string& name, bool value,
                                                      const std::string& contentType = "");
    static std::shared_ptr<HttpContent> toHttpContent(const std::string& name,
                                                      const utility::datetime& value,
                                                      const std::string& contentType = "");
    // A copy of an existing part (the very same data stream) under a new name; an empty source
    // gives an empty part.
    static std::shared_ptr<HttpContent> toHttpContent(const std::string& name,
                                                      const std::shared_ptr<HttpContent>& value);
    // A record's JSON text; an empty pointer gives a part with nothing set.
    static std::shared_ptr<HttpContent> toHttpContent(const std::string& name,
                                                      const std::shared_ptr<ModelBase>& value,
                                                      const std::string& contentType);
    // A list or map as its JSON text.
    template <class T>
    static std::shared_ptr<HttpContent> toHttpContent(const std::string& name,
                                                      const std::vector<T>& value,
                                                      const std::string& contentType = "") {
        return toHttpContent(name, toJson(value).serialize(), contentType);
    }
    template <class T>
    static std::shared_ptr<HttpContent> toHttpContent(const std::string& name,
                                                      const std::map<std::string, T>& value,
                                                      const std::string& contentType = "") {
        return toHttpContent(name, toJson(value).serialize(), contentType);
    }

    // One part to a value; an empty part gives false and leaves the target. A record's part text
    // that is not JSON throws web::json::json_exception.
    static bool fromHttpContent(const std::shared_ptr<HttpContent>& part, std::string& out);
    static bool fromHttpContent(const std::shared_ptr<HttpContent>& part, int64_t& out);
    static bool fromHttpContent(const std::shared_ptr<HttpContent>& part, bool& out);
    static bool fromHttpContent(const std::shared_ptr<HttpContent>& part, utility::datetime& out);
    template <class T>
    static bool fromHttpContent(const std::shared_ptr<HttpContent>& part, std::shared_ptr<T>& out) {
        std::string text;
        if (!fromHttpContent(part, text))
            return false;
        if (!out)
            out = std::make_shared<T>();
        return out->fromJson(web::json::value::parse(text));
    }

    // Stream extraction of an integer, or of a boolean in its numeric form; always true.
    static bool fromString(const std::string& text, int64_t& out);
    static bool fromString(const std::string& text, bool& out);

    // The part-name prefix: "." appended unless empty or already ending in ".".
    static std::string normalisePrefix(const std::string& prefix);

protected:
    bool m_IsSet = false;
};

} // namespace org::openapitools::client::model
