// Fuzz target: a GPX document from outside is read into a track set, a point list is selected and
// the tracks are written into a document again.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "formats/telemetry/GpxDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    qc::formats::TelemetryTrackSet set;
    try {
        if (!qc::formats::ParseGPX(bytes, set))
            return 0;
    } catch (const std::invalid_argument&) {
        return 0; // a time whose fraction is not a number
    } catch (const std::out_of_range&) {
        return 0;
    }
    for (int type = 0; type < 3; ++type) {
        qc::formats::GpxSelection selection{int(size % 7) - 1, int(size % 5) - 1, true, type};
        qc::formats::DefaultDurationOf(qc::formats::SelectPointList(set, selection));
    }
    qc::formats::GpxDocumentText(set);
    return 0;
}
