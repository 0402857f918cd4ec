// Paths of the source and build trees for test programs.
// The compile lines of test sources name no absolute folder, so the compiler
// cache serves a clone in another folder: every path a test needs is given
// relative to the source root and made absolute here, at run time.
#pragma once

// The absolute path of `rel`, a path relative to the source root; the text
// lives as long as the program. The first call finds the root (see
// veq_testpaths.cpp); later calls only look up or add `rel`.
const char *veq_tree_path(const char *rel);

// A short name for the folder `path` of any length: a symbolic link to it
// in the run folder ($VEQ_RUNDIR, else the system's temporary folder),
// named after the path, made once and shared by the cases of the run
// folder. For the system's calls that limit a folder's path (the object
// file layer takes object directories of at most 81 characters): the
// source and build trees' folders are as deep as the checkout, the link's
// path is not. The text lives as long as the program.
const char *veq_short_path(const char *path);

// The folders every test program reads: its folder's tests/data and the
// staged programs and libraries. Further paths come from veq_test_paths()
// in cmake/Veq.cmake and are expressions of the same kind: const char *, not
// string literals (join them with std::string, not by juxtaposition).
#define VEQ_TEST_DATA veq_tree_path(VEQ_TEST_DATA_REL)
#define VEQ_STAGE_DIR veq_tree_path(VEQ_STAGE_REL)
