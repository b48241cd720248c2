#include "model/objectbase/MarkerObject.h"

const FMTID FMTID_MarkerObject = {
    0xB002455B, 0x3F6C, 0x455D, {0xA7, 0xDD, 0xE7, 0x7C, 0x46, 0x79, 0xB4, 0x79}};

bool CMarkerObject::Save(CStorageWriter& storage) const {
    auto section = storage.CreateProperties(FMTID_MarkerObject);
    if (!section.GetResult())
        return false;
    bool ok = section.WriteIntDef("StartTime", m_StartTime, 0);
    ok &= section.WriteIntDef("Duration", m_Duration, 0);
    ok &= section.WriteIntDef("ShowName", m_ShowName, 0);
    ok &= section.WriteStringNonEmpty("Name", m_Name);
    ok &= section.WriteStringNonEmpty("Comment", m_Comment);
    ok &= section.WriteIntDef("ColorIndex", m_ColorIndex, 0);
    ok &= section.WriteUIntDef("Color", m_Color, kDefaultColor);
    ok &= section.WriteIntDef("VisibleArea", m_VisibleArea, 0);
    ok &= section.WriteIntDef("Type", m_Type, 0);
    ok &= section.WriteIntDef("ChapterMarker", m_ChapterMarker, 0);
    return ok && section.GetResult();
}

bool CMarkerObject::Load(CStorageReader& storage) {
    *this = CMarkerObject();
    auto section = storage.OpenProperties(FMTID_MarkerObject);
    if (section.IsPropertiesFailed())
        return true;
    bool all = section.ReadInt("StartTime", &m_StartTime);
    all &= section.ReadInt("Duration", &m_Duration);
    all &= section.ReadInt("ShowName", &m_ShowName);
    all &= section.ReadString("Name", &m_Name);
    all &= section.ReadString("Comment", &m_Comment);
    all &= section.ReadInt("ColorIndex", &m_ColorIndex);
    std::int32_t color = 0;
    if (section.ReadInt("Color", &color))
        m_Color = static_cast<std::uint32_t>(color);
    else
        all = false;
    all &= section.ReadInt("VisibleArea", &m_VisibleArea);
    all &= section.ReadInt("Type", &m_Type);
    all &= section.ReadInt("ChapterMarker", &m_ChapterMarker);
    return all;
}

MarkerRef MakeSharedMarker() {
    return std::make_shared<CMarkerObject>();
}

MarkerRef CloneMarker(const CMarkerObject* source) {
    auto marker = MakeSharedMarker();
    if (source)
        *marker = *source;
    return marker;
}
