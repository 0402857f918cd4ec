// Bitmaps and animations in the runtime's windows through the bitmap
// library "VEQBAMP2.DLL" (libveqbamp2.so along VEQ_LIBPATH), loaded by name
// on the first bitmap operation and kept until the handler is killed.
#pragma once

#include <cstdint>

#include "veq/pm_types.h"

extern "C" {

// Mode 1: load the library and look up its eleven entry points (0, or -1
// when the library or a name is missing: nothing stays loaded); mode 0:
// free it. 0 otherwise.
int vth_bmld(int mode);
// How often vth_bmld loaded the library since the process began.
int vth_bm_loads(void);

// Each loads the library when needed (its -1 when that fails) and returns
// the library's result: 0 success, the library's error codes otherwise.
// The style text of vth_bmad is split at white space into its first two
// words; without one the first word is "TOP" and there is no second.
int vth_bmad(PM_HWND window, const char *name, const char *file, int16_t size1, int16_t size2, int16_t x,
             int16_t y, const char *style, int flag);
int vth_bmrp(PM_HWND window, const char *name, const char *file, int16_t size1, int16_t size2, int16_t x,
             int16_t y, int flag);
int vth_bmre(PM_HWND window, const char *name);
// Displays every bitmap of the window and runs the animation until it ends
// (0) or an event stops it (50, the event in *reason).
int vth_bmda(PM_HWND window, int32_t *reason);
int vth_bmlo(PM_HWND window, const char *description);
// Stops a running animation (window, stop value); 0 when the library
// cannot be loaded.
int vth_bmStopAnimation(PM_HWND window, int32_t value);
// Polls for a key typed while the bitmaps were drawn: 1 when one that ends
// the drawing (type above 22) was read into the out-bytes, else 0.
int vth_bmev(PM_HWND window, uint8_t *keyType, uint8_t *keyValue);

}  // extern "C"
