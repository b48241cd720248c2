#include "model/editorcontext/EditorContext.h"

namespace qc::editor {
namespace {
CEditorContext g_Context;
std::atomic<CEditorContext*> g_Installed{nullptr};
} // namespace

CEditorContext& GetEditorContext() {
    CEditorContext* installed = g_Installed.load();
    return installed ? *installed : g_Context;
}

void SetEditorContext(CEditorContext* context) {
    g_Installed = context;
}

} // namespace qc::editor
