// Chroma key members of key type 2 without adaptive alpha.
#include "pixel/chroma/ChromaMembers.h"

namespace qc::pixel {

QC_CHROMA_MEMBERS(2, 0, 0, 1)
QC_CHROMA_MEMBERS(2, 0, 0, 0)

} // namespace qc::pixel
