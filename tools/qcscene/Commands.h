#pragma once
// Command registry of qcscene: each command file registers its commands at start-up.
//   QCSCENE_COMMAND("entity-text", "--type T --rect l,t,r,b ...", EntityTextCommand);
// A command gets its arguments (after the command name) and returns the exit code; it prints to
// stdout and reports errors on stderr.

#include <string>
#include <vector>

#include "model/project/Project.h"

class CObjectsContainer;

namespace qcscene {

using CommandFn = int (*)(const std::vector<std::string>& args);

struct CommandRegistrar {
    CommandRegistrar(const char* name, const char* usage, CommandFn fn);
};

// A stored project opened with its scenes (null when it cannot be), and its first scene's
// container.
qc::project::ProjectRef OpenStoredProject(const std::string& path);
CObjectsContainer* FirstSceneContainer(qc::project::CProject& project);

// render --project: a frame of a stored project, or one object's picture in it.
int RenderProject(const std::vector<std::string>& args);

} // namespace qcscene

#define QCSCENE_CONCAT2(a, b) a##b
#define QCSCENE_CONCAT(a, b) QCSCENE_CONCAT2(a, b)
#define QCSCENE_COMMAND(name, usage, fn)                                                           \
    static ::qcscene::CommandRegistrar QCSCENE_CONCAT(g_qcsceneCommand, __LINE__)(name, usage, fn)
