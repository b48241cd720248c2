#pragma once
// The editor page's templates pane as the program connects it: made as pane 116's window over the
// shared catalogue, its single selected template previewed by the source viewer, rebuilt when the
// file wizard changed the templates, and ended with the page's panes.

#include <string>
#include <vector>

namespace wk {
class Wnd;
}

namespace qc::timeline {
class ITemplateDropPort;
class ITransitionsPanePort;
} // namespace qc::timeline

namespace qc::ui {

class CQuillcutDlg;
class CTemplatesPane;

wk::Wnd* AttachTemplatesPane(CQuillcutDlg& page);
// Pane 121: the template preview (the gallery of the templates pane's tiles and its toolbar).
wk::Wnd* AttachTemplatesPreviewPane(CQuillcutDlg& page);
// The basic-effects panel's transitions page: the properties window's object's transitions.
wk::Wnd* AttachTransitionsPage(CQuillcutDlg& page, wk::Wnd* parent);
CTemplatesPane* GetTemplatesPane();
// The pane's half of the timeline's template drops (drag feedback over rows and joints).
timeline::ITemplateDropPort* GetTemplatesDropPort();
// The pane's half of the joint menu's "find in templates window" and "view templates window".
timeline::ITransitionsPanePort* GetTemplatesTransitionsPort();
void RebuildTemplatesPane();
void EndTemplatesPane();
// The automation requests "dump templates" and "templates select <node>…"; the reply.
std::string TemplatesPaneRequest(const std::string& verb, const std::vector<std::string>& args);

} // namespace qc::ui
