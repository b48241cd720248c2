// Rebuilding the templates list's rows from a catalogue of 50,000 nodes (500 folders of 99
// templates): the rows made from the nodes and laid out by the list's model, beside the anchor of
// the same number of plain four-cell records laid out by the same model (the least a rebuild
// does). The ratio of the two is printed as a counter.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/window/core/ReportModel.h"
#include "ui/templates/TemplateRows.h"

namespace {

using qc::catalogue::CEffectTemplate;
using qc::catalogue::TemplateRef;

constexpr int kFolders = 500, kPerFolder = 99;

TemplateRef Catalogue() {
    TemplateRef root = CEffectTemplate::Create();
    for (int f = 0; f < kFolders; ++f) {
        TemplateRef folder = CEffectTemplate::Create();
        folder->m_NodeUid = "f" + std::to_string(f);
        folder->m_Names = {{0, "Folder " + std::to_string(f)}};
        folder->m_Type = 0;
        for (int t = 0; t < kPerFolder; ++t) {
            TemplateRef n = CEffectTemplate::Create();
            n->m_NodeUid = folder->m_NodeUid + "-" + std::to_string(t);
            n->m_Names = {{0, "Template " + std::to_string(t)}};
            n->m_Type = 1;
            n->m_SourceUid = n->m_NodeUid;
            folder->AddChild(n);
        }
        root->AddChild(folder);
    }
    return root;
}

void AddColumns(wk::ReportModel& model) {
    for (int c = 0; c < qc::ui::kTemplateColumnCount; ++c)
        model.GetColumns()->Add(new wk::ReportColumn(c, "c", 100, TRUE, -1, TRUE, c < 2));
}

void BM_RebuildTemplateRows(benchmark::State& state) {
    qc::ui::SetTemplateFavouriteTest([](const CEffectTemplate&) { return false; });
    TemplateRef root = Catalogue();
    for (auto _ : state) {
        wk::ReportModel model;
        AddColumns(model);
        qc::ui::AddTemplateRecords(*root, model.GetRecords());
        model.Populate();
        benchmark::DoNotOptimize(model.GetRows()->GetCount());
    }
    state.counters["nodes"] = kFolders * (kPerFolder + 1);
    qc::ui::SetTemplateFavouriteTest(nullptr);
}
BENCHMARK(BM_RebuildTemplateRows)->Unit(benchmark::kMillisecond);

void BM_AnchorPlainRecords(benchmark::State& state) {
    for (auto _ : state) {
        wk::ReportModel model;
        AddColumns(model);
        for (int f = 0; f < kFolders; ++f) {
            auto* folder = new wk::ReportRecord;
            for (int c = 0; c < 4; ++c)
                folder->AddItem(new wk::ReportItemText("Folder " + std::to_string(f)));
            folder->SetExpanded(TRUE);
            for (int t = 0; t < kPerFolder; ++t) {
                auto* r = new wk::ReportRecord;
                for (int c = 0; c < 4; ++c)
                    r->AddItem(new wk::ReportItemText("Template " + std::to_string(t)));
                folder->GetChilds()->Add(r);
            }
            model.GetRecords()->Add(folder);
        }
        model.Populate();
        benchmark::DoNotOptimize(model.GetRows()->GetCount());
    }
}
BENCHMARK(BM_AnchorPlainRecords)->Unit(benchmark::kMillisecond);

} // namespace
