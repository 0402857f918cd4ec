// Card reader: the data section editor enables the magnetic card reader for
// one track before input and disables it afterwards; while it is enabled the
// card's data arrive as keyboard input. The device library is "BCRWIN.DLL"
// (found as osd_lib_load finds libraries: libbcrwin.so along VEQ_LIBPATH),
// loaded on first use.
#pragma once

#include <cstdint>

extern "C" {

// The library's five entry points as the handler calls them.
typedef uint32_t (*VTH_BCROPEN)(uint16_t *result);                // device handle, 0 none
typedef uint16_t (*VTH_BCRSELTRACK)(uint32_t device, uint16_t track);  // 0 selected
typedef uint16_t (*VTH_BCRENABLE)(uint32_t device);               // 0 reading enabled
typedef void (*VTH_BCRDISABLE)(uint32_t device);
typedef void (*VTH_BCRCLOSE)(uint32_t device);

// Mode 1 loads the library and looks up its entry points (0; -1 when the
// library or a name is missing, nothing stays loaded); mode 0 disables the
// reader and unloads the library (0).
int vth_bcld(int mode);
// Opens the device, selects the track and enables reading; keyboard
// allowed (flag not 0) or blocked (0) meanwhile, which the guidance line
// says (customizing texts "vt7" and "vt6"). 0, -1 when the library cannot be
// loaded, 42 when the device cannot be opened, else the library's error of
// the track or enable step (the device is closed again).
int vth_bcenable(int track, int flag);
// Disables and closes the device, clears the guidance line and drops the
// read buffer. 0.
int vth_bcdisable(void);
// 1 while a device is enabled; vth_bcblocks 1 while it also blocks the
// keyboard.
int vth_bcactive(void);
int vth_bcblocks(void);
// The selected track (0 none) and the read buffer's size and fill count.
int vth_bctrack(void);
int32_t vth_bcbufsize(void);

}  // extern "C"
