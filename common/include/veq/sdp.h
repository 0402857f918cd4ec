// Structured data packets (sdp) of veqcomp2: a byte string of nested items
// that carries graph programs of VEQ-Basic, packed dialog boxes, graph
// contents and multi-file archives.
//
// Item layout (offsets from the item's first byte; every multi-byte number
// big-endian; read and written with explicit offsets, never as a struct):
//   0      bit 7 Constr (the data is nested items), bit 6 Expand,
//          bits 5-4 Class (0..3), bits 3-0 Type (0..15)
//   1-2    Nid, a 16-bit number
//   3      length byte L: 0..252 is the item's total length; 253, 254, 255
//          say that the total length follows in 2, 3 or 4 bytes
//   4..    the total length when L is 253, 254 or 255
//   3 + n  data (n = 1, 3, 4 or 5 length bytes)
// The total length counts the whole item: header, data and filler. Items of
// Type 2 carry one filler byte 0: before the data when the data would
// otherwise start at an odd address, else behind it, so their data always
// starts at an even address (packet buffers are even-aligned). The shortest
// length form that holds the total is used, except for a constructor opened
// as a level (sdp_naplev), which always has the 4-byte form. A constructor's
// data is its nested items without gaps; a packet is a sequence of top-level
// items, normally one root constructor. A graph program's root is a level
// constructor with Expand 1, Class 1, Type 4, Nid 1024: it begins with the
// bytes 0xD4 0x04 0x00 0xFF (sdp_gbasic).
//
// A handle (SDP_ADM) holds a packet buffer, the current level (0 = top, at
// most 39 levels below it) and per level its end and its current item (the
// cursor). Writable handles (sdp_open, sdp_opcp, sdp_bread) own a buffer on
// the general heap and may append; read handles (sdp_oprd, sdp_oprdl) are a
// view of the caller's packet and never change it.
//
// The package takes no context: handles come from a fixed-block pool that
// sdp_init makes, or, with a null pool, from the library's own context.
//
// Packets read from files or handed in by callers are not trusted: every
// step of the readers checks each item's header and length against the end
// of its level, so a truncated or overrunning item reads as the end of its
// level (null) and a constructor whose content does not fit is not entered.
#pragma once

#include <cstdint>
#include <cstdio>

#include "veq/api.h"
#include "veq/mem.h"

extern "C" {

typedef uint8_t SDP_ITEM;  // an item is addressed by its first header byte
struct SDP_ADM;            // packet handle
typedef COM_FBPOOL SDP_POOL;

inline constexpr int SDP_MAXLEVEL = 39;  // levels below the top
inline constexpr int SDP_ANY = 2;        // Expand filter: every item

// --- handles (sdp_adm) -------------------------------------------------------

// A pool for handles in the library's own context: count records at first
// and growth more when it runs dry (0 gives 40 and 20). Null on failure.
VEQ_API SDP_POOL *sdp_init(int count, int growth);
// Destroys a pool made by sdp_init; null is ignored.
VEQ_API void sdp_exit(SDP_POOL *pool);
// New writable handle with an empty buffer of size bytes; null when the
// handle or the buffer cannot be had.
VEQ_API SDP_ADM *sdp_open(SDP_POOL *pool, uint32_t size);
// Read handle over a caller's packet (not copied): level 0 ends behind the
// packet's first item and the cursor stands on it. The caller's memory must
// hold that first item's whole length.
VEQ_API SDP_ADM *sdp_oprd(SDP_POOL *pool, const SDP_ITEM *packet);
// As sdp_oprd, for a packet of which only length bytes are known to be
// there: level 0 ends at the first item's end or at length, whichever comes
// first; null when length cannot hold the first item's header.
VEQ_API SDP_ADM *sdp_oprdl(SDP_POOL *pool, const SDP_ITEM *packet, uint32_t length);
// Writable handle over a copy of item in a buffer of max(minsize, the
// item's length) bytes; level 0 ends behind the copy, the cursor on it.
VEQ_API SDP_ADM *sdp_opcp(SDP_POOL *pool, const SDP_ITEM *item, uint32_t minsize);
// Releases the buffer (if the handle owns it) and the handle; returns null.
VEQ_API SDP_ADM *sdp_close(SDP_ADM *h);
// A zeroed writable handle at level 0 from the pool or the library's own
// context, and its release (used by the openers).
VEQ_API SDP_ADM *sdp_aadm(SDP_POOL *pool);
VEQ_API void sdp_fadm(SDP_ADM *h);
// Buffer start; capacity; bytes used at level 0 (its end - buffer start);
// the current item of the current level (null when there is none).
VEQ_API SDP_ITEM *sdp_buffer(SDP_ADM *h);
VEQ_API uint32_t sdp_bufsize(SDP_ADM *h);
VEQ_API uint32_t sdp_bufused(SDP_ADM *h);
VEQ_API SDP_ITEM *sdp_current(SDP_ADM *h);

// --- item fields (sdp_item) ----------------------------------------------------

VEQ_API int sdp_constr(const SDP_ITEM *item);
VEQ_API int sdp_expand(const SDP_ITEM *item);
VEQ_API int sdp_class(const SDP_ITEM *item);
VEQ_API int sdp_type(const SDP_ITEM *item);
VEQ_API int sdp_nid(const SDP_ITEM *item);
VEQ_API uint32_t sdp_length(const SDP_ITEM *item);  // total length
VEQ_API int sdp_llength(const SDP_ITEM *item);      // 1, 3, 4 or 5
VEQ_API SDP_ITEM *sdp_data(const SDP_ITEM *item);
VEQ_API uint32_t sdp_dlength(const SDP_ITEM *item);  // 0 for a malformed header
// 1 when the bytes begin 0xD4 0x04 0x00 0xFF (a graph program), else 0.
VEQ_API int sdp_gbasic(const SDP_ITEM *item);

// --- building (sdp_apnd); writable handles only --------------------------------

// Appends one item at the current level (the buffer grows as needed), makes
// it the level's current item and returns it. Null on a read handle, on a
// level entered by reading (sdp_nrdlev), or when memory runs out; the packet
// is then unchanged. A constructor with no data gets the 4-byte length form.
VEQ_API SDP_ITEM *sdp_append(SDP_ADM *h, int expand, int constr, int cls, int type, int nid,
                             uint32_t dlength, const void *data);
// Appends an empty constructor and enters it as a new level; null on a read
// handle, at level 39, or when the append fails.
VEQ_API SDP_ITEM *sdp_naplev(SDP_ADM *h, int expand, int cls, int type, int nid);
// Ends the level opened by sdp_naplev: writes the constructor's length and
// returns the constructor; null at level 0 or on a level entered by reading.
VEQ_API SDP_ITEM *sdp_eaplev(SDP_ADM *h);
// Appends a copy of item (a constructor with all it holds); returns the
// copy, null on failure.
VEQ_API SDP_ITEM *sdp_apitem(const SDP_ITEM *item, SDP_ADM *h);
// Appends copies of every item of src's current level; returns the last
// copy, null when nothing was appended.
VEQ_API SDP_ITEM *sdp_apbid(SDP_ADM *src, SDP_ADM *dst);

// --- reading (sdp_read) -------------------------------------------------------

// Cursor on the level's first item; null when the level is empty.
VEQ_API SDP_ITEM *sdp_first(SDP_ADM *h);
// Next item (filter SDP_ANY) or next whose Expand bit equals filter (0, 1);
// null, with the cursor cleared, at the level's end or from a clear cursor.
VEQ_API SDP_ITEM *sdp_next(SDP_ADM *h, int filter);
// Item with this Nid (and Expand bit, unless filter is SDP_ANY), testing
// the current item first and wrapping once to the level's start. Found: the
// cursor moves to it. Not found: null; a clear cursor goes to the first item.
VEQ_API SDP_ITEM *sdp_search(SDP_ADM *h, int filter, int nid);
// Enters the current item (a constructor with data); returns its first
// nested item. Null, nothing changed, when there is nothing to enter, the
// level is 39, or the content does not fit in the constructor.
VEQ_API SDP_ITEM *sdp_nrdlev(SDP_ADM *h);
// Leaves the current level; returns the outer current item (the
// constructor), null at level 0.
VEQ_API SDP_ITEM *sdp_erdlev(SDP_ADM *h);

// --- files and printing (sdp_file, sdp_prnt) -------------------------------------

// Reads the file dir\name (dir alone when name is null) into a new writable
// handle of the file's size; level 0 covers the whole file. Null when the
// path is longer than 255 characters, the file is missing, memory runs out
// or the file could not be read whole.
VEQ_API SDP_ADM *sdp_bread(const char *dir, const char *name);
// Writes the packet's first item to dir\name (created or replaced). 0, or -1
// when dir is null, the first item is not a whole item of the buffer, the
// file cannot be opened or not every byte was written.
VEQ_API int sdp_bwrite(SDP_ADM *h, const char *dir, const char *name);
// Readable dump of the packet's first item and all it holds; 0, or -1
// when no handle could be made. The third argument is not used.
VEQ_API int sdp_fprint(FILE *stream, const SDP_ITEM *packet, const void *unused);

// --- Basic code as a graph program (com_bconv) -----------------------------------

// Appends to h the levels of a minimal graph program holding code: level
// constructors (1, 1, 4, Nid 1024), (1, 2, 4, Nid 4), (0, 2, 4, Nid 0) around
// one item (Expand 1, Class 2, Type 2, Nid 100) with the code. 0, or 51 when
// an append fails.
VEQ_API int com_bconv(const void *code, uint32_t length, SDP_ADM *h);

}  // extern "C"
