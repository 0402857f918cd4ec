// Paths of the source and build trees for test programs.
// The compile lines of test sources name no absolute folder, so the compiler
// cache serves a clone in another folder; the two roots are compiled into
// one small library (veq_testpaths.cpp) that each test program links.
#pragma once

// The absolute path of `rel`, a path relative to the source root; the text
// lives as long as the program.
const char *veq_tree_path(const char *rel);

// The folders every test program reads: its folder's tests/data and the
// staged programs and libraries.
#define VEQ_TEST_DATA veq_tree_path(VEQ_TEST_DATA_REL)
#define VEQ_STAGE_DIR veq_tree_path(VEQ_STAGE_REL)
