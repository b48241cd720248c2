#pragma once
// The particle templates: the template list the particles effect offers (the shipped folder's,
// then the user's) over the shared template catalogue, the import into it and the address of the
// particle template set.

#include <memory>
#include <string>

#include "effects/base/TemplateCatalogue.h"

namespace qc::effects::nature {

// The list in use: the one installed, else an empty list over the user template folder.
ITemplateList& GetParticleTemplateList();
void SetParticleTemplateList(std::shared_ptr<ITemplateList> list);

// Builds the list at start-up: the shipped folder's records, then the user folder's (each folder
// ending in "/"); imports go to the user folder.
void InitParticleTemplates(const std::string& shippedFolder, const std::string& userFolder);

// Lets the user choose template files and copies them into the particle list's user folder (see
// ImportTemplateFilesInto).
bool ImportTemplateFiles(std::string* md5Out);

// The particle template set on the template service ("" when no service is set).
void SetParticleTemplateSetUrl(const std::string& url);
std::string ParticleTemplateSetUrl();
// Downloads the particle template set into the list (see DownloadTemplateSetInto).
bool DownloadParticleTemplateSet(ITemplateList& list, std::string* md5Out);

} // namespace qc::effects::nature
