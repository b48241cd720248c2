#pragma once
// CParticlesEffect (1613): a drifting cloud of small pictures (snow, leaves, sparks, the user's own
// picture) laid over the object in three depth layers.
//
// The simulation keeps no history: a particle's position at any time is a function of the time,
// the parameters and the particle's stored seed, so any frame in any order draws the same
// picture, and the saved "RandValue" gives the same particles after loading. The sprites are cut
// from the chosen picture (or the built-in one), each with a blurred and a sharp half, and drawn
// on the CPU with an affine warp or on the GL device by "GL_SHADER_PARTICLES".
//
// Edits on the UI thread (resizing and reseeding the layers, a new picture) and a render on a
// preparing thread are kept apart by the effect's lock: a render advances the particles and takes
// a snapshot of what it draws under the lock, then draws from the snapshot and from sprites it
// holds a reference to.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "effects/filters/FilterEffect.h"
#include "model/objectbase/BaseObject.h"
#include "model/project/Project.h"

class CObjectFactory;
class CParameterEnum;

// One particle: seventeen 32-bit fields in this order.
struct TParticle {
    float x0 = 0, y0 = 0;
    float scale = 1.0f;
    float angleX = 0, angleY = 0, angleZ = 0;
    float vx = 0, vy = 0;
    float baseVx = 0, baseVy = 0;
    float wobbleAmp = 0;
    std::int32_t cycle = -1;
    float period = 1.0f;
    float offset1 = 0, offset2 = 0;
    float phase = 0;
    std::uint32_t seed = 0;
};
static_assert(sizeof(TParticle) == 68);

// What one particle of a frame is drawn as (the snapshot a render draws from).
struct ParticleDraw {
    float x = 0, y = 0; // normalised position, y upwards
    float scale = 1;
    float angleX = 0, angleY = 0, angleZ = 0; // rotation angles (0 where an axis is off)
    std::int32_t sprite = 0;
};
struct ParticleLayerDraw {
    bool blurred = true;
    bool rotated = false; // any of the layer's axes on
    std::vector<ParticleDraw> particles;
};

// The sprites of one picture: 2 x cell wide (left half blurred, right half sharp) by cell high.
struct ParticleSprites {
    std::vector<std::unique_ptr<CBufferedImage>> images;
};

class CParticlesEffect : public CEffectMember<CParticlesEffect, CFilterEffect> {
public:
    static constexpr const char* kClassName = "CParticlesEffect";
    static const ObjectClass kClass;
    static constexpr int kMaxParticles = 1000;
    static constexpr int kMaxImages = 64;
    static constexpr int kCell = 128;

    CParticlesEffect();
    ~CParticlesEffect() override;

    using CBaseEffect::Load;
    using CBaseEffect::Save;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& storage, CSaveContext* context) override;
    void Copy(const CDiagramEntity* source, int flags) override;
    int GetResourceCount() const override { return 2; }
    ResourceRef GetResource(int index) const override;
    bool SetResource(int index, const ResourceRef& resource) override;
    bool IsAnimatedAt(int time) const override;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    bool OnPropertyChanged(CBaseParameter* item) override;
    bool OnInplaceButton(CBaseParameter* item, int buttonId) override;
    void DrawAdjustments(CBufferedImage& source) override;

    // The declared rows, in the order of the declaration.
    enum class Row {
        Settings,
        ProcessingMode,
        TemplateFile,
        Template,
        Image,
        ImageAmount,
        WindAngle,
        WindStrength,
        StartBlank,
        RandomMotion,
        FlakeSize,
        MaxFlakes,
        MaxLayers,
        UseBlur0,
        BlurSize = UseBlur0 + 3,
        EnableRotation,
        Layer1 // then per layer: its switch, X, Y, Z
    };
    // The parameter of a row; of layer 1..3's rotation switch; of its axis 0..2 (X, Y, Z).
    CBaseParameter* Param(Row row) const;
    CBaseParameter* LayerSwitch(int layer) const;
    CBaseParameter* AxisSwitch(int layer, int axis) const;

    // "MaxLayers" on: 3, else 1.
    int GetLayerCount() const;
    void UpdateRotationItems();

    // ---- simulation
    void ResizeParticles(int maximum, int layers);
    void SeedParticles(std::uint32_t seed);
    void PlaceLayer(int layer, float theta, float period, float vx, float vy);
    // Advances the particles to the effect-local frame for a W x H frame and fills the snapshot.
    void AdvanceParticles(int width, int height, int frame, std::vector<ParticleLayerDraw>* out);
    void UpdateRotationAxes();
    std::uint32_t GetRandValue() const { return m_RandValue; }
    void SetRandValue(std::uint32_t value);
    // Copies of the layers (tests).
    std::array<std::vector<TParticle>, 3> LayersCopy() const;
    float TimeMs() const { return m_TimeMs; }
    float Lifetime() const { return m_Lifetime; }
    float LastDiagonal() const { return m_LastDiagonal; }
    void ForcePlacement();

    // ---- sprites
    // Rebuilds the sprites from the chosen picture; the number built.
    int BuildSprites(int count);
    int SpriteCount() const;
    int SpriteSourceId() const { return m_SpriteSourceId; }
    int AppliedBlur() const { return m_AppliedBlur; }
    std::shared_ptr<const ParticleSprites> Sprites() const;
    // The drawn width or height of a cell at a particle's scale: trunc(cell x scale + 0.5).
    static int DrawnSize(int cell, float scale);
    // The sprite a particle shows in its current cycle.
    static int ChooseSprite(const TParticle& particle, int count);

    // ---- templates (the list of template files and the applying of one)
    bool LoadTemplateFile(int index);
    void FillTemplateFileItems();
    void FillTemplateItems();
    bool ApplyTemplate(int sceneIndex);
    qc::project::CProject* TemplateProject() const { return m_TemplateProject.Get(); }

    // The built-in picture's name (a PNG resource).
    static constexpr const char* kDefaultPicture = "IDR_PNG_DEFAULTPARTICLE";

private:
    friend struct ParticlesAccess;
    static void InitParticle(TParticle& p, float amplitude, std::int32_t cycle, float base,
                             float range);
    static void RespawnParticle(TParticle& p, std::int32_t cycle, float base, float range,
                                bool nearLayer);
    void ResizeLocked(int maximum, int layers);
    void BlurSprite(CBufferedImage& sprite, int blur);
    // The frame's two paths inside DrawAdjustment: the particles blended over a copy of the
    // source in the prepared own image, and the GL pass (its status as RunShaderPass answers it).
    void DrawCpu(CBufferedImage& source, const std::vector<ParticleLayerDraw>& layers,
                 const ParticleSprites& sprites);
    std::int32_t DrawGpu(CBufferedImage& source, const std::vector<ParticleLayerDraw>& layers,
                         const ParticleSprites& sprites, std::int32_t width, std::int32_t height);
    int ImageValue() const;
    void SetImageValue(std::int32_t value);
    bool ChoosePicture(int pressedButton);
    bool HandleTemplateButtons(CBaseParameter* item);

    float m_TimeMs = 0, m_Lifetime = 0;
    float m_EdgeX = 0, m_EdgeY = 0, m_SignX = 1, m_SignY = 1;
    float m_Alpha = 1;
    float m_Wobble = 0;
    std::int64_t m_LayerCount = 3;
    std::int32_t m_AppliedBlur = -1;
    std::int32_t m_LayerBlur[3] = {1, 1, 1};
    float m_LayerAxes[3][3] = {};
    std::vector<CBaseParameter*> m_UseBlur;
    ResourceRef m_ImageResource;
    MyMem::TRefPtr<qc::project::CProject> m_TemplateProject;
    std::mt19937 m_Engine;
    std::string m_ShaderSource;
    std::shared_ptr<ParticleSprites> m_Sprites;
    std::array<std::vector<TParticle>, 3> m_Layers;
    std::int32_t m_LastWindAngle = 0, m_LastStrength = 0;
    float m_LastDiagonal = 0;
    std::int32_t m_SpriteSourceId = -1;
    std::int32_t m_CellWidth = 0, m_CellHeight = 0;
    std::uint32_t m_RandValue = 0;
    int m_PressedButton = 0;
    // Guards the layers, the placement memory and the sprite list between edits and renders.
    mutable std::recursive_mutex m_Lock;
};

void RegisterParticlesEffectClass(CObjectFactory& factory);
