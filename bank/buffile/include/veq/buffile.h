// Buffer files: how a VEQ-Basic program hands whole buffers of named fields
// to a small bank library and gets buffers back. The program writes each of
// its buffers as a file "<TMP>\I<pid>.<n>" (pid: its process id, low 16
// bits; n: the buffer's place in the reference text, from 1) and calls the
// library with the reference text of their names; the library loads them
// (BufOpLoad), reads fields (ContenidoEnCampo), writes its answers
// (WriteInBuffer) and saves them as "<TMP>\O<pid>.<n>" (BufOpSave), the
// first of them carrying the fields "_ckeeseasr[n]" with the name of
// buffer n.
//
// File layout (a TLV buffer of type 0xB456; big-endian 16-bit numbers):
//
//   offset 0  2 bytes  0xB4 0x56
//          2  2 bytes  total length of the file, header included
//          4  ...      field items, each starting on an even offset:
//     0  2 bytes  0xCF 0x00 (named text item)
//     2  2 bytes  item length: 4 + fid length + 1 + value length + 1
//     4           fid, a zero byte, value, a zero byte
//                 and one zero pad byte when fid and value lengths add up
//                 to an odd number (the pad is not counted in the length)
//
// Reading checks only the file type; field types and the total length are
// taken as they come, but no item may run past the end of the file. Files
// are never opened through a link; saved files are made private (0600)
// under a fresh name and renamed into place.
//
// In memory each process keeps two lists of buffers, the input list (loaded
// files) and the output list (buffers to save). A new buffer goes to the end
// of its list, except "retd", which goes first. Fields keep the order in
// which they were first written; writing an existing fid replaces its value.
//
// Every failure leaves its message as the diagnostic text of the template
// (veq/dllkit.h) and writes it to the log. One caller at a time: the lists
// are the process's, as the exchange with the calling program is.
#pragma once

#include <string>
#include <utility>
#include <vector>

// Result codes.
inline constexpr int bufile_ok = 0;
inline constexpr int bufile_noopen = 5;     // a file cannot be opened
inline constexpr int bufile_badtype = 6;    // not a buffer file
inline constexpr int bufile_read = 7;       // read error, or an item runs past the end
inline constexpr int bufile_nomem = 11;     // no memory
inline constexpr int bufile_notloaded = 15; // buffer or field not loaded
inline constexpr int bufile_write = 17;     // a write failed, or a length past 16 bits

// Loads input buffer k from file I.k for every name of the reference text
// (names each ended by '@'; text after the last '@' is ignored; null,
// "null" or "nul" in any case: none) and deletes each file once loaded. The
// '@' become string ends. *count (when not null) gets the number loaded,
// except for no buffers at all. 0, or the code of the first file that
// failed (the names after it are not loaded).
int BufOpLoad(char *refs, int *count);
// Reads one buffer file (a path of the system) into the input buffer
// `name`. 0, 5, 6, 7, 11.
int LoadBuffer(const char *path, const char *name);
// Copies the value of field fid of input buffer `buffer` ("#n": the n-th
// input buffer) into out: at most size - 1 characters, the rest of the size
// zero-filled; size 0 (or less): at most 255 characters. 0, or 15.
int ContenidoEnCampo(const char *buffer, const char *fid, char *out, int size);
// Sets field fid of the buffer in the output list (list 0) or the input
// list (list not 0), making the buffer when missing. 0, or 11.
int WriteInBuffer(const char *buffer, const char *fid, const char *value, int list);
// Saves every output buffer. 0, 5, 17.
int BufOpSave(void);
// Frees both lists (the argument is not used).
void BufOpClear(int unused);
// Deletes every file "<TMP>\?<pid>.*" of the process.
void BufOpTerminate(void);

// The bytes of a buffer file of these fields, in this order (for programs
// that write a calling program's input files: tools, benchmarks). Empty
// when an item or the whole passes 16-bit lengths.
std::string BufImage(const std::vector<std::pair<std::string, std::string>> &fields);
