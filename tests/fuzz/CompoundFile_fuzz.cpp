// Fuzz target: a compound file from outside is opened, walked and every stream read (sections also
// indexed and read as records); then it is opened for writing, changed and saved, and walked again.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/compound_file/CompoundFile.h"
#include "storage/keyed/RecordStream.h"

namespace {

std::string ScratchPath() {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/qc-cfb-fuzz-" + std::to_string(::getpid()) +
           ".bin";
}

void ReadSections(IStream* stream) {
    record_stream::Index index;
    record_stream::BuildIndex(stream, index);
    for (const auto& [name, offset] : index.offsets) {
        std::int64_t scalar = 0;
        record_stream::ReadScalar(stream, index, name, &scalar, 8);
        std::u16string text;
        record_stream::ReadString(stream, index, name, &text);
        std::vector<double> values;
        record_stream::ReadVectorOf(stream, index, name, &values);
        std::int32_t fixed[4];
        record_stream::ReadFixed(stream, index, name, fixed, sizeof fixed);
    }
}

void Walk(cfb::IStorage& storage, int depth) {
    std::vector<STATSTG> elements;
    if (FAILED(storage.EnumElements(&elements)))
        return;
    for (const STATSTG& e : elements) {
        if (e.type == STGTY_STORAGE) {
            cfb::IStoragePtr sub;
            if (depth < 64 && SUCCEEDED(storage.OpenStorage(e.name, 0x10, &sub)))
                Walk(*sub, depth + 1);
            continue;
        }
        IStreamPtr stream;
        if (FAILED(storage.OpenStream(e.name, 0x10, &stream)))
            continue;
        char buffer[8192];
        ULONG got = 0;
        while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &got)) && got > 0) {
        }
        ReadSections(stream.get());
    }
}

bool WalkFile(const std::string& path, bool change) {
    cfb::IStoragePtr root;
    if (FAILED(cfb::StgOpenStorageEx(path, change ? 0x12 : 0x10, 0, nullptr, &root)))
        return false;
    Walk(*root, 0);
    if (change) {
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
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = ScratchPath();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    if (WalkFile(path, false) && WalkFile(path, true))
        WalkFile(path, false);
    ::unlink(path.c_str());
    return 0;
}
