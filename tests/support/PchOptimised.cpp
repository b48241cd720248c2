// Holds the precompiled GoogleTest header of the test programs that keep the libraries' own
// compiler flags (QC_TEST_KEEP_OPTIMISATION); it defines nothing.
