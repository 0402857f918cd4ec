// Clipboard transfer of the VEQ-Basic clipboard statement: opens, empties
// and closes the system clipboard and converts between the program's form
// of the data and the clipboard's.
//
// Formats: 1 (CF_TEXT) for text, any other number a registered private
// format. Program forms: text with LF line ends, NUL-terminated; private
// data as the bytes alone. Clipboard forms: text with CR LF line ends;
// private data behind a two-byte length, high byte first (so at most
// 65,535 bytes).
//
// Used on the runtime's user-interface thread only (the thread's anchor
// block, made when the thread has none).
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// 1 when the clipboard is (already or now) open, 0 when it cannot be.
int ddc_OpenClip(void);
// 1 when closed (the open flag is cleared), else 0.
int ddc_CloseClip(void);
// 1 when the clipboard is open by ddc_OpenClip and could be emptied, else 0.
int ddc_EmptyClip(void);
// Puts size bytes of data under format: while the program holds the
// clipboard open this adds a format; otherwise the call opens, empties,
// sets and closes (it replaces the whole clipboard). Non-zero when placed.
int ddc_CopyClip(uint32_t format, const void *data, size_t size);
// A copy of the clipboard's data of format in program form (malloc'd,
// freed by the caller with free), its size in *size (text: its length + 1);
// null when there is none (the clipboard is then left as it was) or the
// block is damaged. Closes the clipboard, also when the program opened it.
void *ddc_PasteClip(uint32_t format, size_t *size);

}  // extern "C"
