// The text object's conversion into other objects of its container: a counting pass refuses texts
// of too many units, then the layout runs with the outline converter as the job's sink.

#include "model/entities/DiagramEntityContainer.h"
#include "model/objectbase/ModelInterfaces.h"
#include "objects/richtext/TextOutlineConversion.h"
#include "objects/text/AdvTextObject.h"
#include "platform/win/Log.h"

bool CAdvTextObject::ConvertToObjects(richtext::TextConversionJob& job, bool hideText,
                                      int maxUnits) {
    if (!GetParent())
        return false;
    richtext::LayoutRequest request;
    request.convert = 1;
    request.conversion = &job;
    // Counting: without a sink the layout only counts the units.
    job.sink = nullptr;
    RecalcLayout(request);
    if (job.unitCount > maxUnits) {
        QC_LOG_WARNING("Text conversion refused: %d units, at most %d", int(job.unitCount),
                       maxUnits);
        RecalcLayout(richtext::LayoutRequest{});
        return false;
    }
    // The units go next to the text unless the job names other anchors; the layout keeps the
    // object active before the conversion active after it and hides the text's layer when asked.
    if (!job.firstAnchor && !job.secondAnchor)
        job.firstAnchor = GetParentObject();
    if (hideText && job.settings)
        job.settings->hideText = 1;
    richtext::CGlyphOutlineConverter converter;
    richtext::BeginConversionJob(job, converter);
    RecalcLayout(request);
    converter.FinishConversion(*this, job);
    job.sink = nullptr;
    job.target = nullptr;
    RecalcLayout(richtext::LayoutRequest{});
    return converter.MadeUnits() > 0;
}
