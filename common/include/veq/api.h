// Export markers shared by every library of the system.
#pragma once

// Libraries are compiled with hidden visibility; what another module may
// call is marked VEQ_API. Exports looked up by name are also extern "C".
#define VEQ_API __attribute__((visibility("default")))

#ifdef __cplusplus
#define VEQ_EXTERN_C extern "C"
#else
#define VEQ_EXTERN_C
#endif
