// ASCII-SDP writer pieces of the object utility servers: the tag writer of
// structured data packet items and the one-character appender, both writing
// into a text output buffer (veq/bpa_txt.h).
//
// Start tag of an SDP item: '<', the Nid in decimal (0 to 65535) and, when
// there is at least one letter, a blank and the letters, then '>'. Letters,
// in this order: the class ('U' 0, 'A' 1, 'P' 3; none for the default
// class 2); for an item that is no constructor the data type ('s' 0, 'c' 1,
// 'b' 2, 'p' 3, 'o' 4, 'f' 5, 'n' 6; none for the default 7; none for 8 to
// 15, which the writers refuse before they write a tag); '+' when the expand
// bit is 0. End tag: "</", the Nid, '>' and a line feed.
#pragma once

#include "veq/bpa_txt.h"
#include "veq/sdp.h"

extern "C" {

enum { ASC_TAG_START = 0, ASC_TAG_END = 1 };

// Writes the start tag (which ASC_TAG_START) or the end tag (ASC_TAG_END)
// of item into t. 0, or 51 when the text cannot grow.
int asc_sdptag(const SDP_ITEM *item, int which, BPA_TXT *t);
// Appends one character to t. 0, or 51 when the text cannot grow.
int asc_ccat(BPA_TXT *t, char c);
// Appends count bytes to t. 0, or 51 when the text cannot grow.
int asc_scat(BPA_TXT *t, const void *bytes, uint32_t count);

// ---- ASCII-SDP in graph mode (the graph editor's tagged text form) --------
//
// The converter's ASCII-SDP with line width 78 and tab 8, no header lines,
// code items (type 2) as escaped bytes, and values bracketed wherever the
// graph-mode reader would read them otherwise (empty, starting with a blank,
// '"' or '<', or holding '<'), so that a text written reads back the same.
// The reader takes tags anywhere on a line, quoted values ('"' to '"'
// included), a start tag directly followed by another as a constructor,
// and passes over the end tag behind a primitive's value.

// Writes the packet item (size bytes are there) and all it holds. 1 with
// *text (free()) and its length: everything up to an item of type 8 or above
// or the end; 0 when item is no sound packet item or no memory is left.
int asc_graphText(const SDP_ITEM *item, uint32_t size, char **text, uint32_t *length);
// Appends the items of the text (length bytes, beginning with '<') to the
// writable packet. Reading ends at the end of the text, at an end tag of
// the outermost level, or silently at anything malformed; what was
// appended stays and the levels opened are closed. 1, or 0 for a text that
// does not begin with '<' or no packet.
int asc_graphRead(const char *text, uint32_t length, SDP_ADM *packet);

}  // extern "C"
