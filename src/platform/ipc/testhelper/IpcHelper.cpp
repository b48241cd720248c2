// Test helper: "read <name>" opens the shared channel <name> and prints the 64-bit value of its
// data area. Exit codes: 0 read, 1 the channel did not open, 2 no view, 3 bad arguments.

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/ipc/SharedChannel.h"

using namespace qc::ipc;

int main(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "read") != 0)
        return 3;
    SharedChannelPtr channel(SharedChannel::Open(argv[2]));
    if (!channel)
        return 1;
    MappedFile* file = SharedChannel::GetFile(channel.get(), 0);
    void* view = file ? file->GetView(0) : nullptr;
    if (!view)
        return 2;
    std::uint64_t value = 0;
    std::memcpy(&value, static_cast<char*>(view) + SharedChannel::DataOffset(), sizeof value);
    std::printf("%llu\n", (unsigned long long)value);
    return 0;
}
