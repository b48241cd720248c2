// Fuzz target: a compound file from outside is opened and read whole as the loaders read it (the
// one storage walk, every stream, sections as records or property sets); then it is opened for
// writing, changed and saved, and read again.
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "StoredTreeRead.h"
#include "platform/compound_file/CompoundFile.h"

namespace {

void Change(const std::string& path) {
    cfb::IStoragePtr root;
    if (FAILED(cfb::StgOpenStorageEx(path, 0x12, 0, nullptr, &root)))
        return;
    IStreamPtr stream;
    if (SUCCEEDED(root->CreateStream("Fuzz", 0x1012, &stream))) {
        std::string data(5000, 'z');
        stream->Write(data.data(), ULONG(data.size()), nullptr);
        stream->SetSize(100);
    }
    std::vector<STATSTG> elements;
    root->EnumElements(&elements);
    if (!elements.empty())
        root->DestroyElement(elements.front().name);
    root->Commit(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::ScratchFile(data, size, ".cfb");
    if (fuzz::ReadStoredTree(path)) {
        Change(path);
        fuzz::ReadStoredTree(path);
    }
    ::unlink(path.c_str());
    return 0;
}
