/*
 * Holds what map-driven transitions share: a level, a map image kept as a resource and a random
 * seed. Setting an image or loading puts m_nMapResourceId to -1, which makes BeginFrame rebuild
 * m_MapImage. A derived class calls DeclareTransition once to name its rows, then BeginFrame,
 * MakeMapPass and RunMapPass for each frame. RunMapPass binds the map beside the frame's picture
 * and hands over to the derived class's draw function.
 */
#include "effects/stylized/MapTransitionEffect.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "effects/transparency/MaskResource.h"
#include "gl/device/GLTypes.h"
#include "gl/device/OpenGL.h"
#include "model/library/ResourceImage.h"
#include "model/params/EffectHelpers.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterGrid.h"
#include "pixel/core/ImageView.h"
#include "pixel/kernels/TickClock.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

// {43DEA78B-EF8D-40CA-8135-7DF2E622CE9B}
const FMTID kExtraSection = {
    0x43DEA78B, 0xEF8D, 0x40CA, {0x81, 0x35, 0x7D, 0xF2, 0xE6, 0x22, 0xCE, 0x9B}};

// Ties the button added in FillPropertyGrid to the check in OnInplaceButton.
constexpr int kBrowseButton = 1002;

} // namespace

CMapTransitionEffect::CMapTransitionEffect() {
    AddKindFlags(0x8000 | 0x800000);
}

// The seed is always taken from a source of this type, the image only with flags 0 or bit 8. Going
// through SetResource also marks the map for a rebuild.
void CMapTransitionEffect::Copy(const CDiagramEntity* source, int flags) {
    CLightEffect::Copy(source, flags);
    if (const auto* from = dynamic_cast<const CMapTransitionEffect*>(source)) {
        m_fRandValue = from->m_fRandValue;
        if (flags == 0 || (flags & 8))
            (void)SetResource(0, from->m_pImageResource);
    }
}

// Storage without the extra section still loads, and the seed then stays as it was.
bool CMapTransitionEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CLightEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(kExtraSection);
    if (!section.IsPropertiesFailed()) {
        double rand = m_fRandValue;
        // Within what a float holds before it is narrowed (a wider value would be undefined); a
        // value that is not a number keeps the seed the effect has.
        if (section.ReadDouble("RandValue", &rand) && std::isfinite(rand))
            m_fRandValue = float(std::clamp(rand, -double(std::numeric_limits<float>::max()),
                                            double(std::numeric_limits<float>::max())));
        if (GetContainer())
            qc::effects::LoadMaskId(section, context, *this);
        section.CloseProperties();
    }
    // The resource may have changed above, so the next BeginFrame has to build the map again.
    m_nMapResourceId = -1;
    return true;
}

// The section stays open across the base class's Save, so that result is folded into the same
// status. An ObjectID of -1 stands for no image.
bool CMapTransitionEffect::Save(CStorageWriter& storage, CSaveContext* context) {
    CPropertiesWriter section = storage.CreateProperties(kExtraSection);
    if (!section.IsPropertiesFailed()) {
        section.UpdatePropertiesResult(section.WriteDouble("RandValue", m_fRandValue));
        section.UpdatePropertiesResult(
            section.WriteInt("ObjectID", m_pImageResource ? m_pImageResource->GetObjectID() : -1));
    }
    const bool result = section.UpdatePropertiesResult(CLightEffect::Save(storage, context));
    section.CloseProperties();
    return result;
}

ResourceRef CMapTransitionEffect::GetResource(int index) const {
    return index == 0 ? m_pImageResource : CLightEffect::GetResource(index);
}

// Index 0 is the map; other indexes go to the base class. The output drawn with the old map is
// released first. A null resource is accepted and clears the map, while a resource that is not an
// image clears it too but returns false.
bool CMapTransitionEffect::SetResource(int index, const ResourceRef& resource) {
    if (index != 0)
        return CLightEffect::SetResource(index, resource);
    GetBufferedImage().Release();
    if (resource && resource->GetKind() != IResource::kImage) {
        m_pImageResource = {};
        return false;
    }
    m_pImageResource = resource;
    m_nMapResourceId = -1;
    return true;
}

// The level moves with time, so a visible effect counts as animated at every frame.
bool CMapTransitionEffect::IsAnimatedAt(int time) const {
    return IsVisible() || CLightEffect::IsAnimatedAt(time);
}

// Needs an image value other than -1 and a resource that yields pixels. Otherwise the id stays -1,
// and BeginFrame tries again on the next frame.
void CMapTransitionEffect::RebuildMapImage() {
    m_MapImage.Release();
    std::int32_t id = -1;
    if (qc::effects::MaskImageValue(*this) != -1 && m_pImageResource)
        if (auto* image = dynamic_cast<CResourceImage*>(m_pImageResource.Get());
            image && image->EnsureImage() && !ImageIsEmpty(image->GetImage())) {
            m_MapImage.MoveFrom(image->GetImage());
            id = m_pImageResource->GetObjectID();
        }
    m_nMapResourceId = ImageIsEmpty(m_MapImage) ? -1 : id;
}

void CMapTransitionEffect::DeclareTransition(Declaration table, const MapRows& rows,
                                             const qc::params::ParamDeclaration& inverse) {
    // Has to come first, because the Declared lookups below need the parameters of this table. The
    // levels then run from 0 to 100, a whole transition.
    DeclareEffect(table);
    m_Rows = rows;
    if (m_Rows.levels)
        qc::effects::SetStartEndValues(Declared(*m_Rows.levels), 0, 100);
    if (CBaseParameter* p = Declared(inverse))
        p->SetLevel(0);
}

double CMapTransitionEffect::Level() const {
    return ValueAtFrame(DeclaredOrNull(m_Rows.levels), CurrentFrame()) / 100.0;
}

// A duration of 50 at level 0.4 gives frame 20; fractions are cut off.
int CMapTransitionEffect::LevelFrame() const {
    return int(GetDuration() * Level());
}

void CMapTransitionEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CLightEffect::FillPropertyGrid(context);
    if (qc::effects::FillMaskImageList(*this, false))
        if (CBaseParameter* image = DeclaredOrNull(m_Rows.image); image && image->GetGridItem())
            (void)AddItemInplaceButtonOn(image->GetGridItem(), kBrowseButton, 20110, 114);
}

int CMapTransitionEffect::OnPropertyChanged(PropertyChange& change) {
    // Saved before the base class handles the change; the other overload passes it to
    // ChooseMaskImage as the earlier choice.
    m_ImageBefore = qc::effects::MaskImageValue(*this);
    return CLightEffect::OnPropertyChanged(change);
}

bool CMapTransitionEffect::OnPropertyChanged(CBaseParameter* item) {
    bool result = CLightEffect::OnPropertyChanged(item);
    if (m_Rows.generate && Is(item, *m_Rows.generate))
        m_fRandValue = float(qc::pixel::TickCountMs() % 1000) / 1000.0f;
    if (m_Rows.image && Is(item, *m_Rows.image) &&
        qc::effects::ChooseMaskImage(*this, false, m_ImageBefore))
        result = true;
    return result;
}

bool CMapTransitionEffect::OnInplaceButton(CBaseParameter* item, int buttonId) {
    if (!m_Rows.image || !Is(item, *m_Rows.image) || buttonId != kBrowseButton)
        return false;
    (void)qc::effects::ChooseMaskImage(*this, true, qc::effects::MaskImageValue(*this));
    // True says that the button belonged to this row, whatever ChooseMaskImage returned.
    return true;
}

// Puts the map on texture unit 3, uploading it only when the device has no texture for it yet. No
// map or no device also returns 0, so drawing goes on without one. `skip` becomes true only if the
// texture is still not found after an upload that returned 0.
std::int32_t CMapTransitionEffect::BindMap(qc::opengl::QueueItem* job,
                                           qc::opengl::openglFrameBuffer* W, CBufferedImage* map,
                                           bool* skip) {
    *skip = false;
    qc::opengl::COpenGL* device = qc::opengl::GetRunningDevice();
    if (!map || !device)
        return 0;
    const std::uint32_t frameTexture = W->texture;
    std::int32_t texture = device->FindImageTexture(map);
    if (texture == -1) {
        {
            // OpenGL expects rows from the bottom up, hence the lowest row. The lock covers
            // reading the pointer and the stride.
            std::lock_guard lock(map->Lock());
            std::int32_t stride = map->Stride();
            job->pixels = qc::pixel::GetLowestRow(map->Pixels(), map->Height(), stride);
            job->stride = stride;
        }
        const std::int32_t r = device->UploadTextureImage(map, W, job);
        // The upload works with W, so its texture, framebuffer and viewport are set again. This
        // comes before the check of r, so a failed upload leaves them restored too.
        W->texture = frameTexture;
        device->BindFBO(W);
        glViewport(0, 0, W->width, W->height);
        if (r != 0)
            return r;
        texture = device->FindImageTexture(map);
    }
    if (texture == -1) {
        *skip = true;
        return 0;
    }
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, GLuint(texture));
    // Repeating lets coordinates outside 0 to 1 tile the map, and the linear minifying filter
    // works without mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Back to unit 0 with the frame's picture, so that later texture calls do not touch the map.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, frameTexture);
    return 0;
}

bool CMapTransitionEffect::BeginFrame() {
    if (!qc::effects::light::DeviceAvailable()) {
        GetBufferedImage().Release();
        return false;
    }
    if (m_nMapResourceId == -1)
        RebuildMapImage();
    return true;
}

qc::effects::ShaderPass CMapTransitionEffect::MakeMapPass(std::int16_t id, const char* resource) {
    return qc::effects::light::MakePass(id, resource, &m_Shader, float(KernelContext().opacity));
}

void CMapTransitionEffect::RunMapPass(
    qc::effects::ShaderPass& pass, CBufferedImage& source,
    const std::function<std::int32_t(qc::opengl::QueueItem*, qc::opengl::openglFrameBuffer*, bool)>&
        draw) {
    CBufferedImage& own = GetBufferedImage();
    const PreparedPicture& in = IncomingPicture();
    const int W = int(in.Width >> 12), H = int(in.Height >> 12);
    // A picture smaller than one pixel has nothing to draw, and an older output must not remain.
    if (W <= 0 || H <= 0) {
        own.Release();
        return;
    }
    CBufferedImage* map = ImageIsEmpty(m_MapImage) ? nullptr : &m_MapImage;
    pass.callback = [this, map, draw](qc::opengl::QueueItem* job,
                                      qc::opengl::openglFrameBuffer* fb) -> std::int32_t {
        // A non-zero return ends the callback before anything is drawn.
        if (!qc::opengl::GetRunningDevice() || !job || !job->shaderEntry)
            return 20;
        bool skip = false;
        if (const std::int32_t r = BindMap(job, fb, map, &skip))
            return r;
        return draw(job, fb, skip);
    };
    // A failed pass leaves no half-drawn output behind.
    if (RunPass(pass, source, own, W, H) != 0) {
        own.Release();
        return;
    }
    // The result can hold transparent pixels where the picture has gone, so it must not be treated
    // as opaque.
    own.SetOpaque(false);
}
