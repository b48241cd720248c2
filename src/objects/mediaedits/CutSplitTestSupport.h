#pragma once
// Test doubles of the media objects' wizard: the editor panel as a user works it and grid
// services that answer the wizard's questions and record them and the editor's messages. Never
// part of the program.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/filedesc/DstFileDesc.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/ObjectGrid.h"
#include "objects/mediaedits/CutSplitPanel.h"

namespace qc::objects::test {

// Writes zones, markers and trims into the descriptor and answers OK or Cancel; the split
// settings answer the four check boxes (13: the defaults) or Cancel.
struct PanelDouble : ICutSplitPanel {
    bool ok = true;
    std::vector<TDeleteZone> zones;
    std::vector<double> markers;
    std::optional<double> startTrim, endTrim;
    std::optional<unsigned> settings = 13u;
    int runs = 0, asked = 0;
    CutSplitPanelRequest seen;
    bool cloneHadSource = false;
    CutSplitPanelResult Run(const CutSplitPanelRequest& r) override {
        ++runs;
        seen = r;
        cloneHadSource = r.clone && r.clone->GetResource(0);
        r.descriptor->SetZones(zones, zones);
        r.descriptor->SetMarkers(markers, markers);
        r.descriptor->SetTrims(startTrim.value_or(0), endTrim.value_or(kNoTrimEnd));
        return {ok, startTrim, endTrim};
    }
    std::optional<unsigned> AskSplitSettings() override {
        ++asked;
        return settings;
    }
};

struct WizardServices : IObjectGridServices {
    int answer = 6;
    std::vector<int> asked;
    std::vector<std::string> keys;
    std::vector<std::pair<int, int>> posted;
    int MessageBoxId(int id, unsigned) override {
        asked.push_back(id);
        return answer;
    }
    int MessageBoxKey(const std::string& key, unsigned, const std::string&) override {
        keys.push_back(key);
        return 1;
    }
    bool PostToCanvas(CBaseObject*, int message, int code) override {
        posted.emplace_back(message, code);
        return true;
    }
};

} // namespace qc::objects::test
