#pragma once
// The animation resource (kind 3): still pictures shown one after another on a canvas of the
// animation's size, each for a number of video frames at a position and size with optional
// background fills. The media layer plays it as a video from a description ("ImagesSettings",
// "OperationMode" 12), so everything else treats it as a video resource. Its record adds the
// section {EB0687D6-398E-45A7-9F91-6D246A9506C8} and one sub-storage "Frame<i>" per frame with the
// section {F09E6898-7342-438A-AA05-8023A91F9436} and, for embedded pictures, a "Stream".

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/refcount/BaseUnknown.h"
#include "model/library/ResourceVideo.h"
#include "platform/media/core/PropertyBag.h"

class CPropertiesReader;
namespace qc::keyed {
class Field;
}

// One frame of an animation.
class CAnimationFrameInfo : public MyMem::IBaseUnknown {
public:
    // Resize modes of the picture.
    enum ResizeMode : int {
        kNearest = 1,
        kLinear = 2,
        kCubic = 4,
        kSupersampling = 8,
        kLanczos = 16
    };

    std::int32_t m_nScratch = 0; // carried with the frame, never stored
    int m_bVisible = 1;
    int m_bHasAlfaChannel = 0;
    std::string m_strFileName;
    std::string m_strSourceFile;
    std::string m_strMD5;
    std::uint32_t m_nVolumeNumber = 0;
    std::int64_t m_nCloudID = 0;
    int m_nFrameType = 1;
    int m_nPrevDuration = 0; // kept by the cropping editor, never stored
    int m_nDuration = 1;     // in video frames
    int m_nDrawPosX = 0;
    int m_nDrawPosY = 0;
    int m_nDrawSizeCX = 0;
    int m_nDrawSizeCY = 0;
    int m_nImageSizeCX = 0;
    int m_nImageSizeCY = 0;
    int m_nMode = kLinear;
    int m_bStretched = 0;
    int m_bFillBackground = 0;
    std::uint32_t m_nBackgroundColor = 0;
    int m_bSceneFillBackground = 1;
    std::uint32_t m_nSceneBackgroundColor = 0;
    int m_bObjectInStream = 0;
    IStreamPtr m_Stream;
    std::vector<MyMem::TRefPtr<MyMem::IBaseUnknown>> m_Handles; // carried, never stored

    // A copy of every field but the MD5, with a memory copy of an embedded picture.
    MyMem::TRefPtr<CAnimationFrameInfo> Copy() const;
};
using AnimationFrameRef = MyMem::TRefPtr<CAnimationFrameInfo>;

class CResourceAnimation : public CResourceVideo {
public:
    explicit CResourceAnimation(const std::shared_ptr<CResourceLibrary>& library);
    ~CResourceAnimation() override;

    bool OpenObject(CStorageReader& storage,
                    const qc::library::ResourceLoadOptions& options) override;
    bool SaveObject(CStorageWriter& storage,
                    const qc::library::ResourceSaveOptions& options) override;
    ResourceObjectRef CreateCopy() const override;
    void CopyFrom(const CResourceObject& other) override;
    std::string GetFileExtension(int /*format*/) const override { return ".animation"; }
    // Opens the description through a new media-file wrapper and takes the stream's facts; the
    // wrapper is kept unless close is set. No MD5, audio facts, media information or thumbnail.
    bool AssignStream(bool close, bool readThumbnail) override;
    bool PrepareForLibrary() override { return AssignStream(true, false); }
    std::int64_t GetFrameCount() const override { return std::int64_t(m_Frames.size()); }
    std::vector<std::string> GetFramePaths() const override;
    // Gives the frame the picture of the file when it decodes: its path, transparency and size,
    // drawn over the animation's whole canvas.
    bool RelocateFrame(std::size_t frame, const std::string& path) override;

    // The description the media layer plays ("Operation" 1, "OperationMode" 12, "ImagesSettings").
    media::Ref<media::IPropertyBag> GetFileDescription() const;

    // What the "Add animation" commands make: the frame rate, 640 × 360 and one embedded frame of
    // type 1 showing the program's placeholder picture for five seconds.
    void InitNewAnimation(double frameRate);
    // A frame showing a picture file over the whole canvas; empty when the file does not decode.
    AnimationFrameRef MakeFrameFromFile(const std::string& path) const;

    // The animation settings: the frame-rate choice is the rate × 1001, rounded.
    static const std::vector<int>& GetFrameRateChoices();
    static std::string GetFrameRateCaption(int choice);
    int GetFrameRateChoice() const;
    // Stores width and height and, when the choice differs from the current one, the frame rate
    // choice / 1001. Always false (the grid is not rebuilt).
    bool ApplyAnimationSettings(int width, int height, int frameRateChoice);

    double GetFrameRate() const { return m_dFrameRate; }
    void SetFrameRate(double frameRate) { m_dFrameRate = frameRate; }
    std::vector<AnimationFrameRef>& GetFrames() { return m_Frames; }
    const std::vector<AnimationFrameRef>& GetFrames() const { return m_Frames; }
    void ReleaseFrames() { m_Frames.clear(); }

private:
    // The animation section's keys, with the number of frames given.
    std::vector<qc::keyed::Field> SectionFields(std::int32_t& frameCount);
    bool OpenFrame(CStorageReader& frameStorage, CPropertiesReader& section,
                   CAnimationFrameInfo& frame, const qc::library::ResourceLoadOptions& options);
    bool SaveFrame(CStorageWriter& frameStorage, CAnimationFrameInfo& frame, std::size_t index,
                   const qc::library::ResourceSaveOptions& options);

    double m_dFrameRate = 30.0;
    std::vector<AnimationFrameRef> m_Frames;
};

// The cropping editor's frame settings for the frames it has selected, applied one changed item
// at a time.
class AnimationFrameGrid {
public:
    enum class Item {
        Left,
        Top,
        Width,
        Height,
        SameSizeAsParent, // button
        OriginalSize,     // button
        FrameType,
        Duration,
        Stretched,
        ResizeMode,
        FillBackground,
        BackgroundColor,
        SceneFillBackground,
        SceneBackgroundColor,
    };

    std::vector<AnimationFrameRef> m_Frames; // the selected frames

    // Writes the item's value to every selected frame (buttons take none), then opens the
    // animation again. True only when the frame type changed while at most one frame is selected
    // (the grid's scene group depends on it).
    bool Apply(Item item, std::int64_t value, CResourceAnimation& resource);
};

namespace qc::library {
// Registers the animation kind with the library.
void RegisterAnimationResourceKind();
} // namespace qc::library
