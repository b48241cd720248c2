#include "base/log/ThreadName.h"

#include <pthread.h>

namespace qc::logging {
namespace {
thread_local std::string t_name;
}

void SetThreadName(std::string_view name) {
    // The kernel keeps 15 bytes and a terminator; longer names are cut for the system only.
    std::string shortName(name.substr(0, 15));
    ::pthread_setname_np(::pthread_self(), shortName.c_str());
    RegisterThreadName(name);
}

void RegisterThreadName(std::string_view name) {
    t_name.assign(name);
}

const std::string& GetThreadName() {
    return t_name;
}

} // namespace qc::logging
