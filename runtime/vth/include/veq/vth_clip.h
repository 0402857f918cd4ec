// Clipboard of the window handler: plain text, a text section's text and a
// TLV buffer.
//
// Formats: 0 text, 1 text section ("VEQTSE": the text and its zero), 2 TLV
// buffer ("VEQTLV": a two-byte big-endian length and the compacted
// content). The private formats are put together with a plain rendering as
// text, so that other programs paste the text; on x11 the window layer's
// clipboard is the CLIPBOARD selection.
#pragma once

#include <cstdint>

extern "C" {

enum : int {
  VTH_CB_TEXT = 0,
  VTH_CB_TSE = 1,  // text section
  VTH_CB_TLV = 2,  // TLV buffer
};

// Puts data on the clipboard, replacing what was there: format 1 a text
// section's text and 0 plain text (length 0: up to the zero), 2 the bytes of
// a TLV buffer (compacted; bytes that are no buffer are kept as they are).
// Null data empties the clipboard. 1 on success; -1 when the clipboard
// cannot be opened, the data cannot be held or a TLV content exceeds 65,535
// bytes.
int vth_cbput(int format, const void *data, int32_t length, void *reserved);
// Reads the clipboard in *format into buffer (size bytes): format 1 falls
// back to plain text (*format becomes 0), format 2 gives the content behind
// the stored length. 1 with *format set to the format delivered; -1 when the
// clipboard cannot be opened, holds nothing of the format, or buffer is too
// small. *needed receives the data's size in every case (0 when there is
// none).
int vth_cbget(int *format, void *buffer, int32_t size, int32_t *needed);

}  // extern "C"
