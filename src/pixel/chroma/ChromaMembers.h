#pragma once
// Explicit instantiation of the members: one line per (key type, adaptive alpha, blend, minimum
// thresholds) gives both no-maximum values and the seven kernel sizes.

#include "pixel/chroma/CommonYUVChromakey.inl"

#define QC_CHROMA_MEMBERS_KS(K, AA, BL, MN, NX)                                                    \
    template class CCommonYUVChromakey<K, AA, BL, MN, NX, 1>;                                      \
    template class CCommonYUVChromakey<K, AA, BL, MN, NX, 3>;                                      \
    template class CCommonYUVChromakey<K, AA, BL, MN, NX, 5>;                                      \
    template class CCommonYUVChromakey<K, AA, BL, MN, NX, 7>;                                      \
    template class CCommonYUVChromakey<K, AA, BL, MN, NX, 15>;                                     \
    template class CCommonYUVChromakey<K, AA, BL, MN, NX, 31>;                                     \
    template class CCommonYUVChromakey<K, AA, BL, MN, NX, 63>;

#define QC_CHROMA_MEMBERS(K, AA, BL, MN)                                                           \
    QC_CHROMA_MEMBERS_KS(K, AA, BL, MN, 1)                                                         \
    QC_CHROMA_MEMBERS_KS(K, AA, BL, MN, 0)
