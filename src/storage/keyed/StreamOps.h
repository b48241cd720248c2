#pragma once
// The whole-stream helpers that the held-stream operations apply.

#include <string>

#include "platform/win/Stream.h"

namespace storage_streams {

ULONGLONG GetStreamSize(IStream* stream);
HRESULT ReadStreamBytes(IStream* stream, void* buffer, ULONGLONG n);
HRESULT CopyStream(IStream* source, IStream* destination);
HRESULT CloneStreamToMemory(IStream* source, IStreamPtr* out);
HRESULT LoadFileToStream(const std::string& path, IStreamPtr& stream);
HRESULT SaveStreamToFile(IStream* stream, const std::string& path);

} // namespace storage_streams
