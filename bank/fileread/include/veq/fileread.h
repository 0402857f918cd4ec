// FILEREAD (libfileread.so): text files read piece by piece and folders
// listed, for VEQ-Basic programs. FileReadero keeps every file it reads
// open between calls, in a table of the process's open files (by name as
// given, case included), and returns the next lines or bytes each call; a
// file leaves the table at its end, on an error or by CierraFichero, and
// the next read of its name starts again from the beginning. ADADir lists
// the regular files that match a pattern, each name after a separator,
// in the folder's order or sorted by the date in the names. It stands on
// the template of the small bank libraries (veq/dllkit.h): one registry and
// one log "<TMP>\FILEREAD.LOG" for all the processes that use it.
#pragma once

#include <cstdint>

#include "veq/api.h"

extern "C" {

// The next lines (lines > 0: up to that many, while the text is under
// 8,000 characters; `out` holds 9,000 bytes) or bytes (lines 0: at most
// 10,000; `out` holds bytes + 1; the text ends at a zero byte) of the file.
// 0 more to come; 1 the end was reached (the file is closed); 2 cannot be
// opened, or a name over 511 characters; 4 read error (closed); 5 no
// memory; 6 neither lines nor bytes asked.
VEQ_API int32_t FileReadero(const char *name, int32_t lines, int32_t bytes, char *out);
// Closes a file of the table. 0; 3 not in the table.
VEQ_API int32_t CierraFichero(const char *name);
// The matching names into `out` (`size` bytes), each after the separator
// (empty or missing: "<li>"); kind "fec" sorts them by the date YYMMDD in
// their characters 3 to 8 (years from 30 on are of the 1900s) and leaves
// out names over 14 characters; *count gets the number written. 0; 6 an
// empty pattern or size 0; 7 no file matches; 8 the folder cannot be read;
// 9 the plain list does not fit; 5 the date list does not fit; 11 no
// memory.
VEQ_API int32_t ADADir(const char *pattern, const char *separator, int32_t size, const char *kind, char *out,
                       int32_t *count);

}  // extern "C"
