#pragma once
// qcexport's project commands: exporting a project file, and writing the fixture projects.

namespace qcexport {

// True when the arguments ask for a project command (--project or --make-fixture).
bool IsProjectCommand(int argc, char** argv);
// Exit status: 0 exported or written, 1 failed, 2 bad arguments.
int RunProjectCommand(int argc, char** argv);

} // namespace qcexport
