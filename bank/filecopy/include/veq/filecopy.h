// FILECOPY (libfilecopy.so): copies a file into an existing destination for
// VEQ-Basic programs, above all into the named pipe of another program (a
// printer or form server, on this host or on another node), or into an
// existing file. It stands on the template of the small bank libraries
// (veq/dllkit.h): one registry and one log "<TMP>\FILECOPY.LOG" for all
// the processes that use it.
//
// Destination: a pipe name ("\PIPE\...", or a node-form name "\node\N\..."
// or "\\N\PIPE\...") is opened as a kernel pipe, waiting up to 2,000 ms
// for a busy pipe, three times at most; every block of the source (2,048
// bytes at most) is one message, and the copy ends when the server has
// taken every message. Any other name is an existing file, opened for
// writing without being created or cut: the copy overwrites its beginning
// and is written to the disk before the call returns.
#pragma once

#include <cstdint>

#include "veq/api.h"

extern "C" {

// 0 copied; 5 the source cannot be opened (or is a folder); 10 the
// destination cannot be opened; 7 read error; 20 write error; 30 the
// destination cannot be flushed; 40 the destination cannot be closed.
VEQ_API int32_t CopiaFichero(const char *source, const char *destination);

}  // extern "C"
