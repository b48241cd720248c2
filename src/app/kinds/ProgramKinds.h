#pragma once
// Registers what the program can make from stored records: the object classes, the resource
// kinds, and the scenes and resource library of projects. Libraries register nothing on their
// own, so a project opened before this runs keeps what it cannot make as stored.

namespace qc::app {

// Safe to call more than once: a second registration replaces the first with the same maker.
void RegisterProgramKinds();

} // namespace qc::app
