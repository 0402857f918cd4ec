// Soft-key services the interpreter calls that the soft-key handler does
// not have yet, in their least form.
#pragma once

extern "C" {

struct SKH_BAR;

// Greys (1) or enables (0) the bar's soft keys: the former state, 0 for a
// null bar.
int skh_dimm(SKH_BAR *bar, int dim);

}  // extern "C"
