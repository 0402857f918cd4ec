// The entry points a creator DLL exports for the DLL main of veqrun, and
// the callback the runtime hands it.
//
// The runtime loads the DLL named after "-end", calls koz_loadds_dll with
// its common-library context, then koz_dll_main with the DLL name and the
// arguments behind it and the callback hoi_ProcInst, and waits for it.
// Callback codes (each argument is one pointer-sized word):
//   1  hoi_func: a1 main_fun, a2 sub_fun, a3 KOZ_PB ** -> rc
//   2  hoi_sr: a1 function, a2 flags, a3 KOZ_PB **, a4..a10 its arguments
//   3  hoi_bopen: a1 KOZ_PB ** -> item level of the data area, or 0
//   4  hoi_bclose: a1 level -> 0
//   5  memory of the runtime's context: a1 size -> address or 0
//   6  reallocate: a1 address, a2 size -> address or 0
//   7  free: a1 address -> 0
//   8  read a variable: a1 name -> value or 0
//   9  set a variable: a1 name, a2 value -> 0 or -1
//   other codes: 99
#pragma once

#include <cstdint>

#include "veq/com.h"

extern "C" {

typedef intptr_t (*HOI_PROCINST)(int code, intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4,
                                 intptr_t a5, intptr_t a6, intptr_t a7, intptr_t a8, intptr_t a9,
                                 intptr_t a10);
// koz_loadds_dll(context of the runtime)
typedef void (*KOZ_LOADDS_DLL)(COM_DLL *ctx);
// koz_dll_main(argc, argv, callback); the result is not used.
typedef int (*KOZ_DLL_MAIN)(int argc, char **argv, HOI_PROCINST callback);

}  // extern "C"
