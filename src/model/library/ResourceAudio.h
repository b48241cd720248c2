#pragma once
// The audio resource: one sound file with the chosen audio stream's duration and format and the
// file's media information block. Its record adds the section
// {5273A190-1DA3-4B97-BDD8-1C47D9E5D276} and the block, so a project opens without reading the
// file again.

#include <cstdint>
#include <string>
#include <vector>

#include "model/library/MediaResource.h"

class CResourceAudio : public CMediaResource {
public:
    explicit CResourceAudio(const std::shared_ptr<CResourceLibrary>& library);
    ~CResourceAudio() override;

    bool OpenObject(CStorageReader& storage,
                    const qc::library::ResourceLoadOptions& options) override;
    bool SaveObject(CStorageWriter& storage,
                    const qc::library::ResourceSaveOptions& options) override;
    ResourceObjectRef CreateCopy() const override;
    void CopyFrom(const CResourceObject& other) override;

    bool LoadFromFile(const std::string& path) override;
    bool LoadFromStream(IStream* stream, const std::string& name) override;
    bool AssignStream(bool close);

private:
    // The section's own described keys.
    std::vector<qc::keyed::Field> OwnFields();
};
