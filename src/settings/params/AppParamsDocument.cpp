/*
 * Copies the application parameters between their variables and a property document, and that
 * document to or from a file. The entry table drives both directions: an index picks an entry,
 * whose type selects the matching read or write through its untyped variable pointer. The file
 * functions build a fresh document and hand it to the storage functions, which walk the table and
 * then treat the object kinds' colours as a separate child. Variables are changed in place, so a
 * load takes effect immediately.
 */
#include "settings/params/AppParamsDocument.h"

#include <cstring>

#include "base/appparams/AppParameters.h"
#include "base/objectkinds/ObjectKinds.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/registry/Registry.h"
#include "platform/win/Log.h"
#include "settings/params/AppParams.h"

namespace qc::settings {
namespace {

// Gate shared by saving and loading: yields null for an index outside the table, an entry without
// the save flag or a protected name. Because loading passes through it too, a protected value
// typed into a document by hand is ignored rather than applied.
const base::AppParameterEntry* Entry(int index) {
    const base::AppParameterEntry* t = GetAppParameterEntries();
    if (index < 0 || index >= GetAppParameterEntryCount())
        return nullptr;
    const base::AppParameterEntry& e = t[index];
    if (!(e.flags & base::kAppParamSave) || regstore::IsProtectedValueName(e.name))
        return nullptr;
    return &e;
}

} // namespace

void ResetAppParameters() {
    base::ResetAppParameters();
    base::ResetObjectKindColors();
}

// False means either that the entry was refused or that the write failed; the loop over the whole
// table ignores it, so one refused entry does not stop the rest.
bool SaveParameterToStorage(media::IPropertyBag& node, int index, int) {
    const base::AppParameterEntry* e = Entry(index);
    if (!e)
        return false;
    media::Result hr = S_OK;
    switch (e->type) {
    case base::kAppParamText:
    case base::kAppParamFolder:
        hr = node.PutString(e->name, 0, *static_cast<const std::string*>(e->variable));
        break;
    case base::kAppParamInt:
        hr = node.PutInt(e->name, 0, *static_cast<const std::int32_t*>(e->variable));
        break;
    case base::kAppParamDouble:
        hr = node.PutDouble(e->name, 0, *static_cast<const double*>(e->variable));
        break;
    case base::kAppParamBool:
        // Stored as the document's boolean (-1 true, 0 false).
        hr = node.PutBool(e->name, 0, *static_cast<const std::int32_t*>(e->variable) != 0);
        break;
    case base::kAppParamUInt:
    case base::kAppParamColor:
        hr = node.PutUInt(e->name, 0, *static_cast<const std::uint32_t*>(e->variable));
        break;
    case base::kAppParamInt64: {
        std::int64_t v = 0;
        // Copying the bytes avoids accessing the variable as std::int64_t, whatever its declared
        // type; it must be eight bytes wide.
        std::memcpy(&v, e->variable, 8);
        hr = node.PutInt64(e->name, 0, v);
        break;
    }
    default: // byte blocks are not stored in documents
        return true;
    }
    return hr >= 0;
}

bool LoadParameterFromStorage(media::IPropertyBag& node, int index, int) {
    const base::AppParameterEntry* e = Entry(index);
    if (!e)
        return false;
    switch (e->type) {
    case base::kAppParamText:
    case base::kAppParamFolder: {
        auto& text = *static_cast<std::string*>(e->variable);
        // Clearing has to come before the read, since a failed read returns at once and would
        // otherwise leave the old text.
        text.clear();
        return node.ReadString(e->name, 0, text) >= 0;
    }
    case base::kAppParamInt:
        return node.ReadInt(e->name, 0, *static_cast<std::int32_t*>(e->variable)) >= 0;
    case base::kAppParamDouble:
        return node.ReadDouble(e->name, 0, *static_cast<double*>(e->variable)) >= 0;
    case base::kAppParamBool: {
        std::int64_t v = 0;
        media::Value value;
        if (node.Get(e->name, 0, value) < 0)
            return false;
        // Accepts a number as well as a boolean and reduces it to 0 or 1, so -1 and 5 both become
        // 1. A value of neither kind returns false before the variable is touched.
        if (auto b = value.AsInt64())
            v = *b;
        else if (auto bb = value.AsBool())
            v = *bb ? 1 : 0;
        else
            return false;
        *static_cast<std::int32_t*>(e->variable) = v != 0 ? 1 : 0;
        return true;
    }
    case base::kAppParamUInt:
    case base::kAppParamColor:
        return node.ReadUInt(e->name, 0, *static_cast<std::uint32_t*>(e->variable)) >= 0;
    case base::kAppParamInt64: {
        std::int64_t v = 0;
        // Reads into a local first, so a failure leaves the variable as it was.
        if (node.ReadInt64(e->name, 0, v) < 0)
            return false;
        std::memcpy(e->variable, &v, 8);
        return true;
    }
    default:
        return true;
    }
}

void SaveParametersToStorage(media::IPropertyBag& node) {
    const int n = GetAppParameterEntryCount();
    for (int i = 0; i < n; ++i)
        SaveParameterToStorage(node, i, -1);
    media::Ref<media::IPropertyBag> colors;
    // If the child cannot be created, the parameters already written stay in the document without
    // colours.
    if (node.AddChild("Colors", -1, media::kChildElement, colors) < 0 || !colors)
        return;
    base::SaveColorsToStorage(*colors);
}

void LoadParametersFromStorage(media::IPropertyBag& node) {
    const int n = GetAppParameterEntryCount();
    for (int i = 0; i < n; ++i)
        (void)LoadParameterFromStorage(node, i, -1); // a value the document lacks stays as it is
    media::Ref<media::IPropertyBag> colors;
    if (node.GetChild("Colors", 0, media::kChildElement, colors) >= 0 && colors)
        base::LoadColorsFromStorage(*colors, false);
}

bool SaveParametersToXML(const std::string& path) {
    media::Ref<media::IPropertyBag> doc = media::CreatePropertyBag();
    if (!doc) {
        QC_LOG_ERROR("Create interface fail: 0x%.8X", 0x80004005u);
        return false;
    }
    SaveParametersToStorage(*doc);
    return doc->SaveToFile(path) >= 0;
}

bool LoadParametersFromXML(const std::string& path) {
    media::Ref<media::IPropertyBag> doc = media::CreatePropertyBag();
    if (!doc) {
        QC_LOG_ERROR("Create interface fail: 0x%.8X", 0x80004005u);
        return false;
    }
    // The file is parsed before any variable is touched, so an unreadable file leaves the current
    // parameters intact. True means that the document was read, not that it held every value.
    if (doc->LoadFromFile(path) < 0)
        return false;
    LoadParametersFromStorage(*doc);
    return true;
}

} // namespace qc::settings
