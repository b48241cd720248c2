// Chroma key members of key type 1 with adaptive alpha and the ramp.
#include "pixel/chroma/ChromaMembers.h"

namespace qc::pixel {

QC_CHROMA_MEMBERS(1, 1, 1, 1)
QC_CHROMA_MEMBERS(1, 1, 1, 0)

} // namespace qc::pixel
