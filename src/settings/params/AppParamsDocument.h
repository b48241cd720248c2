#pragma once
// The application parameters in a settings document (the property document of the media layer):
// every entry with the save flag as one named value on the document's root, then a child "Colors"
// with the colour list of the object kinds. "current.settings" and the settings files of the
// options dialog are such documents.
//
// Protected entries (the proxy password and the map service keys) are never written into a
// document: a document is a plain file that may be copied anywhere.

#include <string>

namespace media {
class IPropertyBag;
}

namespace qc::settings {

// Every entry reset to its default in table order, then the object kinds' colours.
void ResetAppParameters();

bool SaveParameterToStorage(media::IPropertyBag& node, int index, int size);
[[nodiscard]] bool LoadParameterFromStorage(media::IPropertyBag& node, int index, int size);
// Every entry in table order, then the child "Colors" with the object kinds' colours.
void SaveParametersToStorage(media::IPropertyBag& node);
// Every entry in table order, then the colours when the node has a child "Colors". A value the
// document lacks leaves its variable unchanged, except texts and folders, which become empty.
void LoadParametersFromStorage(media::IPropertyBag& node);
bool SaveParametersToXML(const std::string& path);
[[nodiscard]] bool LoadParametersFromXML(const std::string& path);

} // namespace qc::settings
