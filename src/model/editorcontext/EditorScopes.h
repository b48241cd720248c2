#pragma once
// Scope guards of the editor context's operations: each puts back what it changed when the scope
// ends, so that a cancel or an early return part-way cannot leave it changed.

#include <cstdint>
#include <functional>
#include <string_view>

#include "base/appparams/AppParameters.h"
#include "model/container/ObjectsContainer.h"

namespace qc::editor {

// The container's notifications off for the scope, then as they were.
class NotifyOff {
public:
    explicit NotifyOff(CObjectsContainer* container)
        : m_Container(container), m_Saved(container && container->IsNotifying()) {
        if (m_Container)
            m_Container->SetNotify(false);
    }
    ~NotifyOff() {
        if (m_Container)
            m_Container->SetNotify(m_Saved);
    }
    NotifyOff(const NotifyOff&) = delete;
    NotifyOff& operator=(const NotifyOff&) = delete;
    // Whether notifications were on before.
    bool WasOn() const { return m_Saved; }
    // Tells the container's listener directly (the notifications being off meanwhile) when they
    // were on before.
    void Send(int code, CBaseObject* object, std::intptr_t parameter) const {
        if (m_Saved && m_Container && m_Container->GetEventor())
            m_Container->GetEventor()->OnContainerEvent(code, object, parameter);
    }

private:
    CObjectsContainer* m_Container;
    bool m_Saved;
};

// A 32-bit application parameter set for the scope (nothing when it is not registered).
class ParamOverride {
public:
    ParamOverride(std::string_view name, std::int32_t value) {
        const base::AppParameterEntry* entry = base::FindAppParameter(name);
        if (entry && entry->variable) {
            m_Variable = static_cast<std::int32_t*>(entry->variable);
            m_Saved = *m_Variable;
            *m_Variable = value;
        }
    }
    ~ParamOverride() {
        if (m_Variable)
            *m_Variable = m_Saved;
    }
    ParamOverride(const ParamOverride&) = delete;
    ParamOverride& operator=(const ParamOverride&) = delete;

private:
    std::int32_t* m_Variable = nullptr;
    std::int32_t m_Saved = 0;
};

// Runs the call when the scope ends.
class AtExit {
public:
    explicit AtExit(std::function<void()> run) : m_Run(std::move(run)) {}
    ~AtExit() {
        if (m_Run)
            m_Run();
    }
    AtExit(const AtExit&) = delete;
    AtExit& operator=(const AtExit&) = delete;

private:
    std::function<void()> m_Run;
};

} // namespace qc::editor
