#pragma once
// The start-changed and duration-changed notifications of objects. The object base emits them for
// objects with an id; the application settings install the receiver that turns them into its
// signals (tests install a recorder).

#include <cstdint>
#include <memory>

class CBaseObject;

class IObjectTimeSignals {
public:
    virtual ~IObjectTimeSignals() = default;
    virtual void StartChanged(CBaseObject* object, std::int32_t oldStart,
                              std::int32_t newStart) = 0;
    virtual void DurationChanged(CBaseObject* object, std::int32_t oldDuration,
                                 std::int32_t newDuration) = 0;
};

// Installs the receiver (null: none).
void SetObjectTimeSignals(std::shared_ptr<IObjectTimeSignals> signals);
std::shared_ptr<IObjectTimeSignals> GetObjectTimeSignals();
