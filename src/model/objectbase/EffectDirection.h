#pragma once
// An effect that keeps its direction ("Directly") as a plain setting instead of a parameter: the
// catalogue reads it through this when it turns a transition's effects to run the other way.

class IEffectDirection {
public:
    virtual ~IEffectDirection() = default;
    // The "Directly" switch: on for the effect's forward direction.
    virtual bool IsDirect() const = 0;
};
