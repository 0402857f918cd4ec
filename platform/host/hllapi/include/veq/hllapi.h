// veqhllapi: the EHLLAPI entry over the 3270 emulator s3270.
//
// One call, four variables passed by reference (plain pointers): the
// function number, the data string, its length and the return code. Some
// functions take a screen position in the return-code variable or answer
// one in the length variable, as EHLLAPI does.
//
// Session letter L names the TN3270 host of VEQ_HLLAPI_L ("host:port"); the
// first Connect to L starts one s3270 for it (model 2, 24 x 80, host code
// page 037). Functions: 1 Connect, 2 Disconnect, 3 Send Key ('@'
// mnemonics), 4 Wait (at most VEQ_HLLAPI_WAIT seconds, default 60), 5 Copy
// Presentation Space, 6 Search Presentation Space, 7 Query Cursor Location,
// 8 Copy Presentation Space to String, 15 Copy String to Presentation
// Space, 21 Reset System.
#pragma once

#include <cstdint>

#ifdef __cplusplus
extern "C" {
#endif

// Return codes.
enum {
  HLLAPI_OK = 0,
  HLLAPI_NOT_CONNECTED = 1,  // a letter without a session, or none connected
  HLLAPI_PARAMETER = 2,      // unknown mnemonic, a string over 2,000, ...
  HLLAPI_BUSY = 4,           // locked at the limit; a copy while the host writes
  HLLAPI_INHIBITED = 5,      // a write into a protected field, input locked
  HLLAPI_POSITION = 7,       // a position outside 1 to 1920
  HLLAPI_SYSTEM = 9,         // the emulator has ended or stopped answering
  HLLAPI_NOT_FOUND = 24      // the search text is not on the screen
};

// The largest data string (without its ending zero byte).
enum { HLLAPI_DATA_MAX = 2000 };

__attribute__((visibility("default"))) void HLLAPI(int32_t *function, char *data, int32_t *length,
                                                    int32_t *return_code);

#ifdef __cplusplus
}
#endif
