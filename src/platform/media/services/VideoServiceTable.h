#pragma once
// The video services the downloader knows by id and display name. Ids with their own handling:
// 180 (YouTube), 219 (Facebook), 220 (VKontakte); 0 is "Unknown".

#include <span>
#include <string>
#include <string_view>

namespace qc::media::services {

struct VideoServiceRow {
    int id;
    const char* name;
};

// The table in its order (some ids appear under two names).
std::span<const VideoServiceRow> VideoServiceTable();
// The name of the first row with the id, or nullptr.
const char* FindServiceName(int id);
// The id of the first row whose name equals `name` without regard to ASCII case; -1 when none.
int FindServiceId(std::string_view name);

} // namespace qc::media::services
