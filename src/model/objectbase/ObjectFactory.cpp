#include "model/objectbase/ObjectFactory.h"

#include <algorithm>
#include <array>

#include "model/objectbase/LayerObject.h"
#include "model/objectbase/TrackingPoint.h"

namespace {
constexpr std::array kClassTable = std::to_array<ObjectClassRow>({
    {0, "CBaseObject"},
    {1, "CSpriteObject"},
    {2, "CDuplicateObject"},
    {10, "CLineObject"},
    {11, "CRectangleObject"},
    {12, "CEllipseObject"},
    {13, "CFreeShapeObject"},
    {20, "CTextObject"},
    {21, "CTooltipObject"},
    {31, "CImageObject"},
    {32, "CAudioObject"},
    {33, "CVideoObject"},
    {34, "CAnimationObject"},
    {35, "CChartObject"},
    {36, "CAdvTextObject"},
    {37, "CSubtitleObject"},
    {38, "CCounterObject"},
    {39, "CAudioSpectrumObject"},
    {40, "CAudioAbstractionObject"},
    {41, "CPolylineObject"},
    {42, "CGPSPathObject"},
    {43, "CTelemetryControl"},
    {44, "CTelemetryTextObject"},
    {99, "CProtectedSpriteObject"},
    {100, "CLayerObject"},
    {101, "CServicePoint"},
    {102, "CTrackingPoint"},
    {1001, "CMoveEffect"},
    {1002, "CMoveEffectEx"},
    {1003, "CMovePointEffect"},
    {1004, "CMoveMapEffect"},
    {1100, "CAutoLevelsEffect"},
    {1101, "CAutoContrastEffect"},
    {1102, "CBrightnessContrastGammaEffect"},
    {1103, "CRGBCorrectionEffect"},
    {1104, "CHueSaturationValueEffect"},
    {1105, "CHueSaturationLigthnessEffect"},
    {1106, "CYUVEffect"},
    {1107, "CGrayscaleEffect"},
    {1108, "CEqualizeEffect"},
    {1109, "CColorizeEffect"},
    {1110, "CPosterizeEffect"},
    {1111, "CBlackAndWhiteEffect"},
    {1112, "CTemperatureEffect"},
    {1113, "CNegativeEffect"},
    {1114, "CAutoGammaEffect"},
    {1115, "CAutoGammaInvEffect"},
    {1116, "CReduceBitsEffect"},
    {1117, "CColorQuantizationEffect"},
    {1118, "CThresholdEffect"},
    {1119, "CSepiaEffect"},
    {1120, "CSolarizeEffect"},
    {1121, "CEqualizeHistogramEffect"},
    {1122, "CInverseEffect"},
    {1123, "CParabolizeEffect"},
    {1124, "CColorTwistEffect"},
    {1125, "CLUTEffect"},
    {1126, "CLUTEffect2"},
    {1127, "CTintEffect"},
    {1128, "CColorGradingEffect"},
    {1129, "CDuotoneEffect"},
    {1200, "CStackBlurEffect"},
    {1201, "CGaussianBlurEffect"},
    {1202, "CMotionBlurEffect"},
    {1203, "CSharpenEffect"},
    {1204, "CPixelizeEffect"},
    {1205, "CNoiseEffect"},
    {1206, "CDiffuseEffect"},
    {1207, "CEmbossEffect"},
    {1208, "CMinimalEffect"},
    {1209, "CMaximalEffect"},
    {1210, "CMedianEffect"},
    {1211, "CWienerEffect"},
    {1212, "CBoxBlurEffect"},
    {1213, "COilPaintEffect"},
    {1214, "CDeLogoEffect"},
    {1300, "CFlipEffect"},
    {1301, "CPerspectiveEffect"},
    {1302, "CSkewEffect"},
    {1303, "CShiftEffect"},
    {1304, "CRotateEffect"},
    {1305, "CResampleEffect"},
    {1306, "CZoomEffect"},
    {1307, "CMirrorEffect"},
    {1308, "CVideo360Effect"},
    {1309, "CVideo3DEffect"},
    {1310, "CCropEffect"},
    {1311, "CDistortEffect"},
    {1312, "CLensDistortionEffect"},
    {1313, "CBlurBackgroundEffect"},
    {1400, "CFadeIn"},
    {1401, "CFadeOut"},
    {1402, "CTransparentEffect"},
    {1403, "CBackgroundRemoverEffect"},
    {1404, "CTransparentBorderEffect"},
    {1405, "CBackgroundRemoverEffect2"},
    {1406, "CMakeOpaque"},
    {1407, "CMakeTransparent"},
    {1408, "CClippingEffect"},
    {1500, "CChessEffect"},
    {1501, "CWipeEffect"},
    {1502, "CPushEffect"},
    {1503, "CMosaicEffect"},
    {1504, "CSwingEffect"},
    {1505, "CPageTurnEffect"},
    {1506, "CDiffuseFXEffect"},
    {1507, "CFadeFXEffect"},
    {1508, "CGLPaperBurnEffect"},
    {1509, "CGLFlowTransformEffect"},
    {1510, "CShatteredEffect"},
    {1511, "CPaintBrushEffect"},
    {1600, "CWaterEffect"},
    {1601, "CFireEffect"},
    {1602, "CPlasmaEffect"},
    {1603, "CAgingTVEffect"},
    {1604, "CBrokenTVEffect"},
    {1605, "CRandomDotStereoTVEffect"},
    {1606, "CRndmTVEffect"},
    {1607, "CSmokeEffect"},
    {1608, "CVirtualDubEffect"},
    {1609, "CGlitchEffect"},
    {1610, "CShadowEffect"},
    {1611, "CNNEffect"},
    {1612, "CFaceLandmarksEffect"},
    {1613, "CParticlesEffect"},
    {1614, "CMatrixEffect"},
    {1615, "COnnxSegm"},
    {1700, "CGLFlareEffect"},
    {1701, "CGLFlareRadialEffect"},
    {1702, "CGLWaterDropEffect"},
    {1703, "CGLGodraysEffect"},
    {2001, "CAudioFadeInEffect"},
    {2002, "CAudioFadeOutEffect"},
    {2003, "CVolumeEffect"},
    {2004, "CEchoEffect"},
    {2005, "CInvertWaveEffect"},
    {2006, "CEqualizeWaveEffect"},
    {2007, "CNotchEffect"},
    {2008, "CLowPassEffect"},
    {2009, "CHighPassEffect"},
    {2010, "CBandPassEffect"},
    {2011, "CLowShelfEffect"},
    {2012, "CHighShelfEffect"},
    {2013, "CPeakingEffect"},
    {2014, "CWahWahEffect"},
    {2015, "CReverseEffect"},
    {2016, "CFlangerEffect"},
    {2017, "CChorusEffect"},
    {2018, "CSilenceEffect"},
    {2019, "CDelayEffect"},
    {2020, "CPhaserEffect"},
    {2021, "CVibratoEffect"},
    {2022, "CReverbEffect"},
    {2023, "CTempoChangeEffect"},
    {2024, "CRateChangeEffect"},
    {2025, "CPitchShiftEffect"},
    {2026, "CAMedianEffect"},
    {2027, "CAGateEffect"},
    {2028, "CRemapChannelsEffect"},
    {3000, "CDiagramProperties"},
    {3001, "CSeriesProperties"},
    {4000, "CRecoloringTextEffect"},
    {4001, "CShiftPositionTextEffect"},
    {4002, "CGlyphFXTextEffect"},
    {4003, "CScrollTextEffect"},
});
} // namespace

std::span<const ObjectClassRow> ObjectClassTable() {
    return kClassTable;
}

const char* FindObjectClassName(int classId) {
    auto it = std::lower_bound(kClassTable.begin(), kClassTable.end(), classId,
                               [](const ObjectClassRow& row, int id) { return row.ClassId < id; });
    return it != kClassTable.end() && it->ClassId == classId ? it->ClassName : nullptr;
}

CObjectFactory& CObjectFactory::Instance() {
    static CObjectFactory factory;
    return factory;
}

bool CObjectFactory::Register(int classId, ObjectConstructor constructor) {
    if (!FindObjectClassName(classId) || !constructor)
        return false;
    m_Constructors[classId] = std::move(constructor);
    return true;
}

void CObjectFactory::RegisterAny(int classId, ObjectConstructor constructor) {
    if (constructor)
        m_Constructors[classId] = std::move(constructor);
}

void CObjectFactory::Unregister(int classId) {
    m_Constructors.erase(classId);
}

CBaseObject* CObjectFactory::Create(int classId) const {
    auto it = m_Constructors.find(classId);
    return it != m_Constructors.end() ? it->second() : nullptr;
}

CBaseObject* CreateObjectByClassID(int classId) {
    return CObjectFactory::Instance().Create(classId);
}

void CreateObjectByClassIDInto(ObjectRef* out, int classId) {
    *out = ObjectRef::Attach(CreateObjectByClassID(classId));
}

void RegisterModelObjectClasses(CObjectFactory& factory) {
    factory.Register(kClassBaseObject, [] { return new CBaseObject(); });
    factory.Register(kClassLayer, [] { return new CLayerObject(); });
    RegisterPointObjectClasses(factory);
}
