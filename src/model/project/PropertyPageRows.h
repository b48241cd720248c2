#pragma once
// What the project's and the scenes' pages share when they read their rows back.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/messages/Message.h"
#include "model/params/GridItem.h"
#include "platform/win/Text.h"

namespace qc::project::pagerows {

// The message of a string id with OK and the error icon.
inline void ShowError(int id) {
    INT_PTR answer = 0;
    msg::ShowMessageSimple(answer, msg::CMessage(std::uint32_t(id), 1 | (2 << 8), 0));
}

template <class T> T* As(const GridItemRef& ref) {
    return dynamic_cast<T*>(ref.Get());
}

// The notice is about this row.
inline bool Is(const GridItemRef& ref, const PropertyChangeNotice& notice) {
    return ref && notice.item == ref.Get();
}

// An audio gain as the rows show it.
inline std::string VolumeText(double volume) {
    return text::Format("%0.1f", volume);
}

// A typed gain: the number brought into -100..100 dB; text that is no number keeps the current.
inline double TypedVolume(const std::string& typed, double current) {
    char* end = nullptr;
    const double volume = std::strtod(typed.c_str(), &end);
    if (end == typed.c_str() || !std::isfinite(volume))
        return current;
    return std::clamp(volume, -100.0, 100.0);
}

} // namespace qc::project::pagerows
