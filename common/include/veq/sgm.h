// Tree dump (sgm): writes a tree of named nodes and leaves to a text file
// for people to read. A node is a start tag "<name>" and an end tag
// "</name>" on lines of their own; a leaf is one line "<name> value". Lines
// are indented by one tab per open node (at most 20). The file is opened
// for appending, so several dumps collect in one file.
//
// The first failed write sets the handle's state to 1; from then on every
// write does nothing until sgm_clrState. A null handle is accepted by every
// operation and does nothing. Handles come from the library's own context.
#pragma once

#include "veq/api.h"

extern "C" {

struct SGM;

// Opens path for appending; null (nothing left open) on failure.
VEQ_API SGM *sgm_new(const char *path);
// Closes the file and releases the handle; returns 0.
VEQ_API int sgm_delete(SGM *h);
VEQ_API void sgm_beginNode(SGM *h, const char *name);
VEQ_API void sgm_endNode(SGM *h, const char *name);
VEQ_API void sgm_formLeaf(SGM *h, const char *name, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
VEQ_API void sgm_strLeaf(SGM *h, const char *name, const char *text);  // "text"
VEQ_API void sgm_numLeaf(SGM *h, const char *name, long number);
VEQ_API void sgm_boolLeaf(SGM *h, const char *name, int flag);  // yes / no
// 0, 1 after a failed write, 2 for a null handle.
VEQ_API int sgm_getState(SGM *h);
VEQ_API void sgm_clrState(SGM *h);

}  // extern "C"
