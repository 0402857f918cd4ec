// Multi-file archive of veqcomp2: several files packed into one structured
// data packet (veq/sdp.h), and unpacked again.
//
// Layout: a root constructor (Expand 1, Class 1, Type 4, Nid 1026) holding
// one constructor per file (Expand 0, Class 2, Type 4, Nid 100) with, in
// this order:
//   Nid 200 (Expand 1, Class 2, Type 7)  the name in the archive and a NUL
//   Nid 201 (Expand 1, Class 2, Type 4)  the file's bytes (Type 7 with a
//                                        NUL when added as text)
//   Nid 202 (Expand 1, Class 2, Type 7)  the comment and a NUL; absent when
//                                        the comment is empty
// An archive file is exactly the packet's bytes. A new archive starts in a
// packet of 16,384 bytes that grows as needed.
//
// Results: 0 done; 1 not found or no entry; 40 the archive operation failed
// (the handle is then closed and must not be used again); 92 the output
// area is too small (nothing is written but an empty text). Archives read
// from files are not trusted: entries whose items do not fit are skipped,
// names and texts are bounded by their items' lengths.
//
// The operations take no context: handles and packets come from the
// library's own context and the general heap.
#pragma once

#include "veq/api.h"

extern "C" {

struct COM_MFILES;  // an open archive

enum : int { COM_MF_NONE = 1, COM_MF_FAILED = 40, COM_MF_TOOSMALL = 92 };

// Opens the archive file path for reading or, when path is null, empty or
// names no file, a new empty archive for appending. Null for an empty file,
// a file that cannot be read whole, a customizing object (first bytes
// 0xB4 0x56), a packet longer than the file, or when memory fails.
VEQ_API COM_MFILES *com_MultiFilesOpen(const char *path);
// Adds the bytes of the file at path under name (empty or null: the path's
// last component) with comment. 0 or 40 (the file missing or empty, a short
// read, no memory, a read archive).
VEQ_API int com_MultiFilesAppend(COM_MFILES *h, const char *path, const char *name,
                                 const char *comment);
// Adds text (with its NUL) as an entry. 0 or 40.
VEQ_API int com_MultiFilesAppendText(COM_MFILES *h, const char *name, const char *text,
                                     const char *comment);
// "<li>name" for each entry, one after another, into out (size bytes, NUL
// included). 0, 1 without entries (out empty), 92.
VEQ_API int com_MultiFilesList(COM_MFILES *h, char *out, int size);
// For each entry "<li>", the last component of its name, a tab, the size of
// its contents in decimal, a tab, the directory part of its name (empty if
// none), a tab, its comment. 0, 1 without entries, 92.
VEQ_API int com_MultiFilesExtList(COM_MFILES *h, char *out, int size);
// Writes the entry's bytes to the file target (created or replaced); an
// empty name means target's last component. Names are compared without
// regard to case. 0; 1 no such entry; 40 writing failed (handle closed).
VEQ_API int com_MultiFilesGet(COM_MFILES *h, const char *target, const char *name);
// The entry's contents as a NUL-terminated text into out (size bytes). 0, 1
// no such entry, 92.
VEQ_API int com_MultiFilesGetText(COM_MFILES *h, const char *name, char *out, int size);
// With a path: ends the archive and writes it to path (created or
// replaced); 0 or 40 (also for an archive opened for reading). Without one (null or empty): drops the archive; 0.
// The handle is closed in every case.
VEQ_API int com_MultiFilesClose(COM_MFILES *h, const char *path);

}  // extern "C"
