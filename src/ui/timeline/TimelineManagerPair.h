#pragma once
// The timeline window and the key editor's manager as the tests make them: each knows the other
// and both read the same model.

#include <functional>
#include <memory>

#include "ui/timeline/TimeLineManager.h"

namespace timeline_test {

inline void MakeManagerPair(std::unique_ptr<qc::timeline::CTimeLineManager>& timeline,
                            std::unique_ptr<qc::timeline::CTimeLineManager>& keyEditor,
                            const std::function<qc::timeline::TimelineModel()>& source) {
    timeline = std::make_unique<qc::timeline::CTimeLineManager>(true);
    keyEditor = std::make_unique<qc::timeline::CTimeLineManager>(false);
    timeline->SetKeyEditorManager(keyEditor.get());
    keyEditor->SetTimeLineManager(timeline.get());
    timeline->SetModelSource(source);
    keyEditor->SetModelSource(source);
}

} // namespace timeline_test
