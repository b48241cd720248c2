#pragma once
// The notification signals of the application settings object (CAppSettings::Signals): an object
// inside a scene changed its start time or its duration (object, old, new), raised on the thread
// that changes the object; the templates pane and the gallery announce their template actions
// (sender, record), raised on the window thread. Only the sources that raise or connect to them
// include this header, and with it Boost.Signals2.

#include <cstdint>

#include <boost/signals2/signal.hpp>

#include "settings/appsettings/TemplateAction.h"

class CBaseObject;

namespace qc::settings {

struct AppSignals {
    boost::signals2::signal<void(CBaseObject*, std::int32_t, std::int32_t)> m_StartTimeChanged;
    boost::signals2::signal<void(CBaseObject*, std::int32_t, std::int32_t)> m_DurationChanged;
    boost::signals2::signal<void(void*, const structSignalTemplateAction&)> m_TemplateAction;
};

} // namespace qc::settings
