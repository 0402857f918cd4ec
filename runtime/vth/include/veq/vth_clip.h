// Clipboard of the window handler: one block of data with its format.
//
// Formats: 0 text, 1 text section, 2 TLV buffer.
//
// Least form until the window handler is built: an in-process clipboard
// that holds one block and its format. A read delivers that block whatever
// format is asked for and reports the block's own format; nothing reaches
// the window system's clipboard or other processes.
#pragma once

#include <cstdint>

extern "C" {

enum : int {
  VTH_CB_TEXT = 0,
  VTH_CB_TSE = 1,  // text section
  VTH_CB_TLV = 2,  // TLV buffer
};

// Puts length bytes of data on the clipboard in format, replacing what was
// there; a length of 0 empties the clipboard. 1 on success, 0 for a bad
// format or no memory (the clipboard then holds nothing).
int vth_cbput(int format, const void *data, int32_t length, void *reserved);
// Reads the clipboard into buffer (size bytes): 1 with *format set to the
// format delivered; -1 when the clipboard is empty or buffer is too small.
// *needed receives the size of the data (0 when empty) in both cases.
int vth_cbget(int *format, void *buffer, int32_t size, int32_t *needed);

}  // extern "C"
