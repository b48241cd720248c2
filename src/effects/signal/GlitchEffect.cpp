#include "effects/signal/GlitchEffect.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/objectkinds/ObjectKinds.h"
#include "effects/base/FirstKey.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "pixel/core/PixelEngineContext.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/TickClock.h"
#include "platform/ipp/IppImage.h"
#include "platform/win/Log.h"

using qc::effects::FirstKey;

namespace {

const FMTID kSection = {
    0xA14E2763, 0xECA4, 0x4708, {0xB7, 0x4C, 0xC5, 0xEB, 0x88, 0x09, 0x00, 0x89}};

std::string Key(const char* name, int stage) {
    return std::string(name) + char('1' + stage);
}

// xorshift32 stays at 0 for ever: a seed of 0 is handed on as 1.
std::uint32_t UsableSeed(std::uint32_t seed) {
    return seed ? seed : 1u;
}

struct EffectTypeItem {
    int textId;
    const char* caption;
};
constexpr EffectTypeItem kEffectTypes[] = {{28799, "Without effect"},
                                           {28800, "Wave"},
                                           {28801, "Pixels shift"},
                                           {28802, "Palette distortion"},
                                           {28803, "Scanline"},
                                           {28804, "Black & white scanline"},
                                           {28805, "RGB offset"},
                                           {28806, "Fill with color"},
                                           {28807, "Motion blocks"},
                                           {28808, "Make transparent"},
                                           {28809, "Random color's filling"},
                                           {28845, "Row repeat"}};
constexpr EffectTypeItem kTransferTypes[] = {{28795, "Serial exchange"},
                                             {28796, "Symmetric exchange"},
                                             {28797, "Copy with mirror edges"},
                                             {28798, "Copy with transparent edges"}};

} // namespace

CGlitchEffect::CGlitchEffect() : CEffectMember(true) {
    SetClassId(1609);
    SetType(qc::base::GetClassDisplayName(1609, true));
    auto add = [this](std::unique_ptr<CBaseParameter> p) {
        return InsertParameter(int(GetParameters().size()), std::move(p));
    };
    auto category =
        std::make_unique<CParameterCat>(nullptr, 1, "GlitchSettings", "Glitch effect settings");
    category->SetTextsById(28790);
    CBaseParameter* cat = add(std::move(category));
    // A number: key-framed (edit flags 7) or constant only (flags 4, edit flags 5).
    auto number = [&](CBaseParameter* parent, const std::string& key, int textId,
                      const char* caption, std::int32_t value, std::int32_t lo, std::int32_t hi,
                      int divider, const char* unit, bool keyed) {
        auto p = std::make_unique<CParameterComplexLong>(parent, value, key.c_str(), caption);
        p->SetRange(lo, hi);
        p->SetTextsById(textId);
        if (divider > 1)
            p->SetDivider(divider);
        if (unit)
            p->SetUnit(unit);
        if (!keyed)
            p->SetFlags(4);
        p->SetEditFlags(keyed ? 7 : 5);
        return add(std::move(p));
    };
    auto flag = [&](CBaseParameter* parent, const std::string& key, int textId, const char* caption,
                    bool value) {
        auto p = std::make_unique<CParameterBool>(parent, value ? 1 : 0, key.c_str(), caption);
        p->SetTextsById(textId);
        return add(std::move(p));
    };
    auto enumeration = [&](CBaseParameter* parent, const std::string& key, int textId,
                           const char* caption, int value, const auto& items) {
        auto p = std::make_unique<CParameterEnum>(parent, value, key.c_str(), caption);
        p->SetTextsById(textId);
        int v = 0;
        for (const EffectTypeItem& item : items)
            p->AddItem(item.caption, v++);
        return static_cast<CParameterEnum*>(add(std::move(p)));
    };
    const char* ms = "ms";
    m_TransferPower = number(cat, "GlitchTransferPower", 28834, "Glitch transfer power", 1000, 0,
                             1000, 10, "%", true);
    m_EffectPower =
        number(cat, "GlitchEffectPower", 28841, "Glitch power", 1000, 0, 1000, 10, "%", true);
    m_Intensity =
        number(cat, "GlitchIntensity", 28835, "Glitch intensity", 1000, 0, 1000, 10, "%", false);

    const std::uint32_t t0 = qc::pixel::TickCountMs();
    const std::uint32_t t1 = qc::pixel::TickCountMs();
    const std::uint32_t t2 = qc::pixel::TickCountMs();
    const std::uint32_t seeds[3] = {t0, t0 + t1, t0 + t1 + t2};
    for (int i = 0; i < 3; ++i) {
        Stage& s = m_Stages[std::size_t(i)];
        s.index = i;
        s.seed = seeds[i];
        const std::string useCaption = "Use stage " + std::to_string(i + 1);
        s.use = flag(cat, Key("UseStage", i), 28838 + i, useCaption.c_str(), i == 0);
        CBaseParameter* use = s.use;
        s.orderParam =
            number(use, Key("StageOrder", i), 28843, "Stage order", i, 0, 3, 1, nullptr, false);
        CBaseParameter* intensity = number(use, Key("StageIntensity", i), 28837, "Stage intensity",
                                           800, 0, 1000, 10, "%", false);
        number(intensity, Key("StageIntensityDelta", i), 28811, "Delta value", 0, 0, 10000, 100,
               "%", false);
        CBaseParameter* power = number(use, Key("StagePower", i), 28836, "Stage transfer power",
                                       1000, 0, 1000, 10, "%", true);
        number(power, Key("StageTransferPowerDelta", i), 28811, "Delta value", 0, 0, 10000, 100,
               "%", true);
        CBaseParameter* effectPower = number(use, Key("StageEffectPower", i), 28842, "Stage power",
                                             1000, 0, 1000, 10, "%", false);
        number(effectPower, Key("StageEffectPowerDelta", i), 28811, "Delta value", 0, 0, 10000, 100,
               "%", false);
        CParameterEnum* type =
            enumeration(use, Key("StageEffectType", i), 28794, "Effect type", 6, kEffectTypes);
        type->SetState(kStateExpanded, true);
        s.effectType = type;
        CBaseParameter* wave =
            number(type, Key("WaveFrequency", i), 28814, "Frequency", 400, 0, 10000, 1, ms, false);
        number(wave, Key("WaveFrequencyDelta", i), 28811, "Delta value", 200, 0, 1000, 10, "%",
               false);
        flag(type, Key("UseRed", i), 28816, "Use Red channel", true);
        flag(type, Key("UseGreen", i), 28817, "Use Green channel", true);
        flag(type, Key("UseBlue", i), 28818, "Use Blue channel", true);
        auto colour = std::make_unique<CParameterComplexColor>(
            type, qc::pixel::GlitchEffectColours::kDefault, Key("Color", i).c_str(), "Color");
        colour->SetTextsById(26083);
        add(std::move(colour));
        CParameterEnum* transfer = enumeration(use, Key("StageTransferType", i), 28793,
                                               "Transfer type", 3, kTransferTypes);
        struct Block {
            const char* key;
            int textId;
            const char* caption;
        };
        for (const Block& b : {Block{"BlockWidth", 28830, "Block width"},
                               Block{"BlockHeight", 28831, "Block height"},
                               Block{"BlockDistanceX", 28832, "Block X distance"},
                               Block{"BlockDistanceY", 28833, "Block Y distance"}}) {
            CBaseParameter* p = number(transfer, Key(b.key, i), b.textId, b.caption, 5000, 100,
                                       10000, 100, "%", false);
            number(p, Key((std::string(b.key) + "Delta").c_str(), i), 28811, "Delta value", 0, 0,
                   10000, 100, "%", false);
        }
        number(transfer, Key("StartOffset", i), 28810, "Start offset", 800, -1000, 1000, 10, "%",
               false);
        CBaseParameter* frequency =
            number(use, Key("Frequency", i), 28814, "Frequency", 0, 0, 10000, 1, ms, false);
        number(frequency, Key("FrequencyDelta", i), 28811, "Delta value", 200, 0, 1000, 10, "%",
               false);
        CBaseParameter* fadeIn = number(use, Key("FadeInDuration", i), 28812, "FadeIn duration", 0,
                                        0, 2000, 1, ms, false);
        number(fadeIn, Key("InDurationDelta", i), 28811, "Delta value", 0, 0, 1000, 10, "%", false);
        CBaseParameter* fadeOut = number(use, Key("FadeOutDuartion", i), 28813, "FadeOut duration",
                                         0, 0, 2000, 1, ms, false);
        number(fadeOut, Key("OutDurationDelta", i), 28811, "Delta value", 0, 0, 1000, 10, "%",
               false);
        auto button = std::make_unique<CParameterButton>(use, 1, Key("GenerateMap", i).c_str(),
                                                         "Generate another map");
        button->SetTextsById(28815);
        s.generateMap = add(std::move(button));
    }
}

// ---- persistence --------------------------------------------------------------------------------

bool CGlitchEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(kSection);
    if (section.IsPropertiesFailed())
        return true;
    for (int i = 0; i < 3; ++i) {
        std::int32_t seed = 0;
        if (section.ReadInt(Key("RandValue", i), &seed))
            m_Stages[std::size_t(i)].seed = std::uint32_t(seed);
    }
    section.CloseProperties();
    return true;
}

bool CGlitchEffect::Save(CStorageWriter& storage, CSaveContext* context) {
    CPropertiesWriter section = storage.CreateProperties(kSection);
    if (!section.IsPropertiesFailed())
        for (int i = 0; i < 3; ++i)
            section.UpdatePropertiesResult(
                section.WriteUInt(Key("RandValue", i), m_Stages[std::size_t(i)].seed));
    const bool result = section.UpdatePropertiesResult(CAdjustmentsEffect::Save(storage, context));
    section.CloseProperties();
    return result;
}

void CGlitchEffect::Copy(const CDiagramEntity* source, int flags) {
    CAdjustmentsEffect::Copy(source, flags);
    if (const auto* other = dynamic_cast<const CGlitchEffect*>(source); other && other != this)
        for (int i = 0; i < 3; ++i)
            m_Stages[std::size_t(i)].seed = other->m_Stages[std::size_t(i)].seed;
}

// ---- grid ---------------------------------------------------------------------------------------

bool CGlitchEffect::RowHiddenForType(const char* key, int type) {
    const std::string k = key;
    if (k == "UseRed" || k == "UseGreen" || k == "UseBlue")
        return type != 6;
    if (k == "WaveFrequency")
        return !(type == 1 || type == 3 || type == 4 || type == 5 || type == 8);
    if (k == "Color")
        return type != 7;
    return false;
}

void CGlitchEffect::ApplyVisibility(int stage) {
    const int type = FirstKey(m_Stages[std::size_t(stage)].effectType, 6);
    for (const char* key : {"UseRed", "UseGreen", "UseBlue", "WaveFrequency", "Color"})
        SetParameterItemHidden(FindParameter(Key(key, stage)), RowHiddenForType(key, type));
}

void CGlitchEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CAdjustmentsEffect::FillPropertyGrid(context);
    for (int i = 0; i < 3; ++i)
        ApplyVisibility(i);
}

bool CGlitchEffect::OnPropertyChanged(CBaseParameter* item) {
    const bool result = CAdjustmentsEffect::OnPropertyChanged(item);
    if (!item)
        return result;
    for (int i = 0; i < 3; ++i) {
        Stage& s = m_Stages[std::size_t(i)];
        if (item == s.effectType)
            ApplyVisibility(i);
    }
    for (Stage& s : m_Stages)
        if (item == s.generateMap) {
            s.seed = qc::pixel::TickCountMs();
            InvalidateCache();
        }
    return result;
}

// ---- frame records ------------------------------------------------------------------------------

double CGlitchEffect::MinimumOf(double v, double d) {
    return std::max(0.0, (v * 100 - v * d / 100) / 100);
}

std::int32_t CGlitchEffect::MinimumOf(std::int32_t n, std::int32_t d) {
    const double m = (double(n) * 100 - double(n) * d / 10) / 100;
    return std::int32_t(std::max(0.0, std::round(m)));
}

std::int32_t CGlitchEffect::FramesOf(std::int32_t ms, double fps) {
    const double product = double(ms) * fps + 0.00000001;
    if (!(product >= 0) || product > 9e18)
        return 0;
    const std::int64_t p = std::int64_t(product);
    return std::int32_t(std::min<std::int64_t>(INT32_MAX, p / 1000 + (p % 1000 != 0)));
}

CGlitchEffect::FrameRecords CGlitchEffect::BuildRecords(int t) const {
    FrameRecords records;
    const int n = GetDuration();
    // Values as stored, held to their ranges (files may hold anything).
    auto value = [&](const std::string& key, double lo, double hi) {
        const CBaseParameter* p = FindParameter(key);
        const double v = p ? GetLongParamValueAt(p, t, n) : lo;
        return std::isfinite(v) ? std::clamp(v, lo, hi) : lo;
    };
    auto whole = [&](const std::string& key, double lo, double hi) {
        return std::int32_t(std::lround(value(key, lo, hi)));
    };
    auto on = [&](const std::string& key) { return FirstKey(FindParameter(key)) != 0 ? 1 : 0; };
    const double transferPower = value("GlitchTransferPower", 0, 1000) / 1000;
    const double effectPower = value("GlitchEffectPower", 0, 1000) / 1000;
    const double intensity = value("GlitchIntensity", 0, 1000) / 1000;
    const IProject* project = GetProject();
    const double fps = project && project->GetFrameRate() > 0 ? project->GetFrameRate() : 25.0;
    const int duration = std::max(0, n);

    // The processing order: stable by the stage order at the frame.
    std::array<int, 3> order{0, 1, 2};
    int orders[3];
    for (int i = 0; i < 3; ++i)
        orders[i] = whole(Key("StageOrder", i), 0, 3);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return orders[a] < orders[b]; });

    for (int k = 0; k < 3; ++k) {
        const int i = order[std::size_t(k)];
        records.order[k] = i;
        qc::pixel::GlitchStageSettings& s = records.list.stages[k];
        s.stageNumber = i;
        s.use = on(Key("UseStage", i));
        s.transferType = std::clamp(FirstKey(FindParameter(Key("StageTransferType", i)), 3), 0, 3);
        s.effectType = std::clamp(FirstKey(FindParameter(Key("StageEffectType", i)), 6), 0, 11);
        s.transferPowerMax = transferPower * value(Key("StagePower", i), 0, 1000) / 10;
        s.transferPowerMin =
            MinimumOf(s.transferPowerMax, value(Key("StageTransferPowerDelta", i), 0, 10000));
        s.effectPowerMax = effectPower * value(Key("StageEffectPower", i), 0, 1000) / 10;
        s.effectPowerMin =
            MinimumOf(s.effectPowerMax, value(Key("StageEffectPowerDelta", i), 0, 10000));
        s.intensityMax = intensity * value(Key("StageIntensity", i), 0, 1000) / 10;
        s.intensityMin = MinimumOf(s.intensityMax, value(Key("StageIntensityDelta", i), 0, 10000));
        s.waveFrequencyMax = whole(Key("WaveFrequency", i), 0, 10000);
        s.waveFrequencyMin =
            MinimumOf(s.waveFrequencyMax, whole(Key("WaveFrequencyDelta", i), 0, 1000));
        s.useRed = on(Key("UseRed", i));
        s.useGreen = on(Key("UseGreen", i));
        s.useBlue = on(Key("UseBlue", i));
        struct Size {
            const char* key;
            double* max;
            double* min;
        };
        for (const Size& b : {Size{"BlockWidth", &s.blockWidthMax, &s.blockWidthMin},
                              Size{"BlockHeight", &s.blockHeightMax, &s.blockHeightMin},
                              Size{"BlockDistanceX", &s.distanceXMax, &s.distanceXMin},
                              Size{"BlockDistanceY", &s.distanceYMax, &s.distanceYMin}}) {
            *b.max = value(Key(b.key, i), 100, 10000) / 100;
            *b.min =
                MinimumOf(*b.max, value(Key((std::string(b.key) + "Delta").c_str(), i), 0, 10000));
        }
        s.startOffset = value(Key("StartOffset", i), -1000, 1000) / 10;
        s.frequencyMax = whole(Key("Frequency", i), 0, 10000);
        s.frequencyMin = MinimumOf(s.frequencyMax, whole(Key("FrequencyDelta", i), 0, 1000));
        if (s.frequencyMax == 0)
            s.frequencyMax = s.frequencyMin =
                std::int32_t(std::clamp(std::round(duration * 1000.0 / fps), 0.0, 2e9)) + 1;
        s.fadeInMax = std::min(FramesOf(whole(Key("FadeInDuration", i), 0, 2000), fps), duration);
        s.fadeInMin = MinimumOf(s.fadeInMax, whole(Key("InDurationDelta", i), 0, 1000));
        s.fadeOutMax = std::min(FramesOf(whole(Key("FadeOutDuartion", i), 0, 2000), fps),
                                duration - s.fadeInMax);
        s.fadeOutMin = MinimumOf(s.fadeOutMax, whole(Key("OutDurationDelta", i), 0, 1000));
        s.seed = UsableSeed(m_Stages[std::size_t(i)].seed);
        const CBaseParameter* colour = FindParameter(Key("Color", i));
        records.colours.colour[i] =
            colour ? GetColorParamValueAt(colour, t, n) : qc::pixel::GlitchEffectColours::kDefault;
    }
    records.list.callback = qc::pixel::GlitchBlockCallback;
    return records;
}

// ---- rendering ----------------------------------------------------------------------------------

void CGlitchEffect::DrawAdjustments(CBufferedImage& source) {
    CBufferedImage& own = GetBufferedImage();
    if (!(qc::pixel::CpuFeaturesForDispatch() & qc::pixel::CPU_SSE2)) {
        own.Release();
        return;
    }
    const PreparedPicture& result = Result();
    const std::int32_t width = result.Width >> 12, height = result.Height >> 12;
    if (width <= 0 || height <= 0 || source.Width() < width || source.Height() < height) {
        own.Release();
        return;
    }
    if (!own.CreateIfNeeded(width, height, 32, false)) {
        QC_LOG_ERROR("CGlitchEffect Image allocation fail");
        own.Release();
        return;
    }
    std::uint8_t* from = source.GetBits();
    std::uint8_t* to = own.GetBits();
    if (!from || !to) {
        own.Release();
        return;
    }
    auto& kernel = KernelContext();
    qc::pixel::InitTargetImageView(kernel, to, own.Stride(), own.Width(), own.Height(), 1);
    const int t = CurrentFrame();
    FrameRecords records = BuildRecords(t);
    for (int i = 0; i < 3; ++i)
        m_Stages[std::size_t(records.order[i])].order = i;
    records.list.opaque = &records.colours;
    const IProject* project = GetProject();
    const double fps = project && project->GetFrameRate() > 0 ? project->GetFrameRate() : 25.0;
    const qc::pixel::GlitchRenderStatus status = qc::pixel::RenderGlitch(
        {to, width, height, own.Stride()}, {from, width, height, source.Stride()},
        {double(t), double(GetDuration()), fps}, records.list);
    if (status.capped && !m_CapLogged) {
        m_CapLogged = true;
        QC_LOG_ERROR("CGlitchEffect: a stage's blocks stopped at %lld pictures' worth of pixels",
                     static_cast<long long>(qc::pixel::kGlitchStagePictureCap));
    }
    const int level = kernel.opacity8;
    if (level < 255) {
        const std::uint8_t a = std::uint8_t(std::clamp(level, 0, 255));
        for (int y = 0; y < height; ++y) {
            std::uint8_t* out = to + std::int64_t(y) * own.Stride();
            const std::uint8_t* in = from + std::int64_t(y) * source.Stride();
            (void)qc::ipp::AlphaCompPlusC4(out, width * 4, a, in, width * 4, std::uint8_t(255 - a),
                                           out, width * 4, {width, 1});
        }
    }
    own.SetOpaque(false);
}
