// Operating-system layer (veqosdp2): the one place that wraps the platform's
// files, processes, modules, signals, profiles and installation directories.
//
// Exports named `osd` + a word take the context first; all other exports
// (`osd_process_getId`, `osd_file_open`, ...) take none.
#pragma once

#include <cstdint>

#include "veq/api.h"
#include "veq/com.h"

extern "C" {

// Package state of the osd slot (comOpenAll). Returns 0 on success.
VEQ_API int osdAlloc(COM_DLL *ctx);
VEQ_API void osdFree(COM_DLL *ctx);

// Process id of the calling process.
VEQ_API int32_t osd_process_getId(void);

}  // extern "C"
