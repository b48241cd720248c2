#pragma once
// The CPU nature effects over the stateful routines of the kernels, whose state lives in the
// kernel record's private settings between frames: fire rising from the bottom edge (1601), a
// moving plasma (1602), drifting smoke from a saved seed (1607) and water rippled by drops at
// random places or at bound tracking points (1600).

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "effects/filters/FilterEffect.h"

class CObjectFactory;

// The shared frame: the routine is dropped (the simulation starts over) by ResetSimulation.
class CNatureEffect : public CFilterEffect {
public:
    CNatureEffect(const ObjectClass& objectClass, Declaration table,
                  const FMTID* legacySection = nullptr);
    ~CNatureEffect() override;
    const char* GetRuntimeClassName() const override { return "CNatureEffect"; }
    virtual void ResetSimulation();
    // Rendering for preview or export starts (the scene's hook).
    virtual void OnRenderingStarted() { ResetSimulation(); }
    void CollectUsedFeatures(int type, std::uint64_t* features, int flags) override;
    void ReloadChangedResources(int flags) override;
    bool HasSimulation() { return KernelContext().privateSettings != nullptr; }

protected:
    // One step of the simulation into the own image at the result's size, the kernel views bound,
    // opaque as the source (DrawAdjustment); false when nothing was drawn.
    bool DrawSimulation(CBufferedImage& source, const char* className,
                        const std::function<void(const int* threads)>& step);
};

class CFireEffect : public CEffectMember<CFireEffect, CNatureEffect> {
public:
    static constexpr const char* kClassName = "CFireEffect";
    static const ObjectClass kClass;
    CFireEffect();
    bool IsAnimatedAt(int time) const override;
    void DrawAdjustments(CBufferedImage& source) override;
    // round("FlameHeightP" x zoom x rectangle height / 10000).
    int FlameHeightPixels() const;
    // The declared values at the current frame.
    struct Settings;
    Settings Values() const;
};

class CPlasmaEffect : public CEffectMember<CPlasmaEffect, CNatureEffect> {
public:
    static constexpr const char* kClassName = "CPlasmaEffect";
    static const ObjectClass kClass;
    CPlasmaEffect();
    bool IsAnimatedAt(int time) const override;
    void DrawAdjustments(CBufferedImage& source) override;
};

class CSmokeEffect : public CEffectMember<CSmokeEffect, CNatureEffect> {
public:
    static constexpr const char* kClassName = "CSmokeEffect";
    static const ObjectClass kClass;
    CSmokeEffect();
    using CBaseEffect::Load;
    using CBaseEffect::Save;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& storage, CSaveContext* context) override;
    bool IsAnimatedAt(int time) const override;
    bool OnPropertyChanged(CBaseParameter* item) override;
    void DrawAdjustments(CBufferedImage& source) override;
    // The map is rebuilt from the same seed at the next draw.
    void ResetSimulation() override;
    std::uint32_t Seed() const { return m_Seed; }
    void SetSeed(std::uint32_t seed) { m_Seed = seed; }
    // The horizontal, vertical and depth offsets and the smoke size at the current frame.
    struct Offsets {
        std::int32_t x = 0, y = 0, z = 0, size = 0;
    };
    Offsets OffsetsAt(int frame) const;

private:
    std::uint32_t m_Seed;
};

class CWaterEffect : public CEffectMember<CWaterEffect, CNatureEffect> {
public:
    static constexpr const char* kClassName = "CWaterEffect";
    static const ObjectClass kClass;
    CWaterEffect();
    bool IsAnimatedAt(int time) const override;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    bool OnPropertyChanged(CBaseParameter* item) override;
    void DrawAdjustments(CBufferedImage& source) override;
    void ResetSimulation() override;
    // The bound ids: the binding, or with binding 0 the ids of the own tracking-point children.
    std::vector<std::int32_t> GetSubSelection(bool kind) const override;
    // While selected: a square of the selection-marker size around each bound point.
    void PostDrawServiceInRect(void* context, const CRectD& rect) override;
    void SetSubSelection(const std::vector<std::int32_t>& ids, bool kind) override;
    void UpdateItemStates();

    struct FrameState {
        int frame = -1;
        int radius = 0, height = 0, intervals = 0;
        bool constantDrop = true;
        std::optional<std::vector<POINT>> points;
    };
    FrameState ComputeFrameState() const;
    // Drops made at the last draw (x, y in the image's memory rows), for tests.
    const std::vector<POINT>& LastDrops() const { return m_LastDrops; }

private:
    int Binding() const;
    FrameState m_Last;
    std::vector<POINT> m_LastDrops;
};

// Registers the nature effects 1600, 1601, 1602, 1607 and the particles effect 1613.
void RegisterNatureEffectClasses(CObjectFactory& factory);
