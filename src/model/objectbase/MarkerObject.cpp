/*
 * Stores markers as a properties section and creates or copies shared ones. One table of key,
 * field and default drives both directions: Save runs it over a copy of the marker, Load over the
 * marker itself after a reset, so a key added there is both written and read.
 */
#include "model/objectbase/MarkerObject.h"

#include <vector>

#include "storage/keyed/FieldTable.h"

const FMTID FMTID_MarkerObject = {
    0xB002455B, 0x3F6C, 0x455D, {0xA7, 0xDD, 0xE7, 0x7C, 0x46, 0x79, 0xB4, 0x79}};

namespace {

// The section's keys, in the order they are written: each left out at its default, and kept at
// the reset marker's value when missing.
std::vector<qc::keyed::Field> StoredFields(CMarkerObject& m) {
    using qc::keyed::Field;
    // The entries point into m, so the table must not outlive the marker it was built from.
    std::vector<Field> fields{
        Field("StartTime", &m.m_StartTime, 0),
        Field("Duration", &m.m_Duration, 0),
        Field("ShowName", &m.m_ShowName, 0),
        Field("Name", &m.m_Name, ""),
        Field("Comment", &m.m_Comment, ""),
        Field("ColorIndex", &m.m_ColorIndex, 0),
        Field("Color", &m.m_Color, CMarkerObject::kDefaultColor),
        Field("VisibleArea", &m.m_VisibleArea, 0),
        Field("Type", &m.m_Type, 0),
        Field("ChapterMarker", &m.m_ChapterMarker, 0),
    };
    for (Field& field : fields)
        field.Keep();
    return fields;
}

} // namespace

bool CMarkerObject::Save(CStorageWriter& storage) const {
    auto section = storage.CreateProperties(FMTID_MarkerObject);
    if (!section.GetResult())
        return false;
    // The table needs writable field pointers, which a const method cannot take from its own
    // members.
    CMarkerObject stored = *this;
    const bool ok = qc::keyed::SaveFields(section, StoredFields(stored));
    return ok && section.GetResult();
}

bool CMarkerObject::Load(CStorageReader& storage) {
    *this = CMarkerObject();
    auto section = storage.OpenProperties(FMTID_MarkerObject);
    if (section.IsPropertiesFailed())
        return true;
    const std::vector<qc::keyed::Field> fields = StoredFields(*this);
    // Save leaves out defaults, so false is common: with only StartTime changed, 1 of 10 keys is
    // found, yet the fields are right.
    return qc::keyed::LoadFields(section, fields) == fields.size();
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
