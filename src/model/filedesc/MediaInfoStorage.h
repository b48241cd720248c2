#pragma once
// The media information block's sections over a keyed storage: a properties section of the given
// id in the storage, sub-sections in sub-storages. Writing creates the section (in the storage's
// encoding, record stream or property set); reading opens it.

#include <memory>

#include "model/filedesc/MediaInfo.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

// A new section in the storage; null when it cannot be created (or the id is not a GUID).
std::unique_ptr<IMediaInfoSection>
MediaInfoStorageSection(CStorageWriter& storage, const char* sectionId = kMediaInfoSectionId);
// The storage's section; null when the storage holds none of that id.
std::unique_ptr<IMediaInfoSection>
MediaInfoStorageSection(CStorageReader& storage, const char* sectionId = kMediaInfoSectionId);
