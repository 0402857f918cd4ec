// Text appender: a growing text in process-heap memory, shared by the
// writers of tagged text forms (the graph printer of the unparser and the
// ASCII forms of the object utility servers).
//
// The text is always NUL-terminated. Before every append, when the bytes
// used plus the bytes to append reach the size less 300, the text moves to
// a new area of the old size plus the bytes to append plus 8,192 bytes, so
// that a writer always has 300 bytes of slack behind the text. The buffer
// also carries the widths its writers measure lines with: a TAB counts
// tabWidth columns, and lineWidth is the column limit of a line.
#pragma once

#include <cstdint>

extern "C" {

struct BPA_TXT {
  char *text;         // the text, NUL-terminated; null until opened
  uint32_t size;      // bytes allocated
  uint32_t used;      // characters in the text (the NUL not counted)
  int32_t tabWidth;   // columns of a TAB
  int32_t lineWidth;  // column limit of a line
};

// Makes t an empty text of size bytes (at least 1) with the tab width 8 and
// the line width 300. 0, or 51 when the memory cannot be had (t then holds
// no text).
int bpa_txt_open(BPA_TXT *t, uint32_t size);
// Appends count bytes. 0, or 51 when the text cannot grow (it is then left
// as it was).
int bpa_txt_append(BPA_TXT *t, uint32_t count, const void *bytes);
// Hands the text over to the caller, who frees it with free(); t is left
// empty.
char *bpa_txt_take(BPA_TXT *t);
// Frees the text; t is left empty.
void bpa_txt_close(BPA_TXT *t);

}  // extern "C"
