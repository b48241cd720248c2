#pragma once
// What the flow transform and paper burn transitions share: a GPU-only transition whose map is an
// image of the resource library or, without one, the device's noise texture (unit 3), with a seed
// offset into the map ("Generate another map"), both saved in the effect's properties section
// with the map's "ObjectID". The in/out direction is set from outside through "m_bDirectly".

#include <cstdint>
#include <string>

#include "effects/light/LightEffect.h"
#include "pixel/image/BufferedImage.h"

class CMapTransitionEffect : public CLightEffect {
public:
    CMapTransitionEffect();
    const char* GetRuntimeClassName() const override { return "CMapTransitionEffect"; }

    void Copy(const CDiagramEntity* source, int flags) override;
    using CLightEffect::Load;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& storage, CSaveContext* context) override;
    int GetResourceCount() const override { return 2; }
    ResourceRef GetResource(int index) const override;
    bool SetResource(int index, const ResourceRef& resource) override;
    bool IsAnimatedAt(int time) const override;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    int OnPropertyChanged(PropertyChange& change) override;
    bool OnPropertyChanged(CBaseParameter* item) override;
    bool OnInplaceButton(CBaseParameter* item, int buttonId) override;

    float RandValue() const { return m_fRandValue; }
    std::int32_t MapResourceId() const { return m_nMapResourceId; }
    const CBufferedImage& MapImage() const { return m_MapImage; }
    // Takes the chosen resource's decoded picture over as the map.
    void RebuildMapImage();

protected:
    // The level frame F' = N × level (truncated) of the "Levels" value at the current frame, and
    // the level as a fraction.
    double Level() const;
    int LevelFrame() const;
    // The member's declared "Levels", "Image" and generate-map rows.
    struct MapRows {
        const qc::params::ParamDeclaration* levels = nullptr;
        const qc::params::ParamDeclaration* image = nullptr;
        const qc::params::ParamDeclaration* generate = nullptr;
    };
    // Declares the member's table and takes its map rows; the levels run from 0 to 100 and the
    // inversion switch shows at level 0.
    void DeclareTransition(Declaration table, const MapRows& rows,
                           const qc::params::ParamDeclaration& inverse);
    // The map's part of the user program: uploads the map when it has no texture yet and binds
    // it to unit 3 in place of the noise texture (unit 0 gets the source again). Sets `skip` when
    // the map still has no texture (the frame is drawn without it); non-zero: the upload's result.
    std::int32_t BindMap(qc::opengl::QueueItem* job, qc::opengl::openglFrameBuffer* W,
                         CBufferedImage* map, bool* skip);
    // The frame's start: false (the own image released) without a device; the map is rebuilt when
    // it must be.
    bool BeginFrame();
    // The program's pass with the effect's strength.
    qc::effects::ShaderPass MakeMapPass(std::int16_t id, const char* resource);
    // Sizes and runs the pass with the map; the own image is released on failure.
    void RunMapPass(qc::effects::ShaderPass& pass, CBufferedImage& source,
                    const std::function<std::int32_t(qc::opengl::QueueItem*,
                                                     qc::opengl::openglFrameBuffer*, bool)>& draw);
    std::string m_Shader;

private:
    MapRows m_Rows;
    ResourceRef m_pImageResource;
    std::int32_t m_nMapResourceId = -1;
    float m_fRandValue = 0;
    CBufferedImage m_MapImage;
    std::int32_t m_ImageBefore = -1;
};
