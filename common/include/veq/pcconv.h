// Byte order of stored objects: application objects keep their multi-byte
// numbers big-endian, programs work on them in the processor's
// (little-endian) order. These functions convert, in place, the parts of
// objects whose layout is not TLV (TLV headers have an order of their own):
// VEQ-Basic byte code, data-section objects (kind 83), key conversion
// tables (kind 67) and objects of kind 86. They take no context; the ones
// that open TLV buffers use the library's own context.
//
// VEQ-Basic line (offsets from the line start):
//   0    length byte of the line
//   1    indentation
//   2-3  line number (16-bit)
//   4..  statements: opcode byte, length byte, operands
// Swapped: the line number; for opcodes 0x10 and 0x20 the 32-bit value at
// statement bytes 4-7 when bit 7 of statement byte 3 is set; for opcodes
// 0x16 and 0x18 the 32-bit value at bytes 3-6 when bit 7 of byte 2 is set.
// A statement whose length byte is 4 or less ends the line; code made of
// lines ends at a line whose length byte is 4 or less; lines start on even
// offsets (a line's length rounded up to even).
#pragma once

#include <cstdint>

#include "veq/api.h"

extern "C" {

// Converts Basic code: a graph program (every item of Type 2 and Nid 100 is
// plain code) or a sequence of lines. Its own inverse. 0, or 51 when a
// handle cannot be made or a constructor cannot be entered (an empty one,
// one too deep, or one whose content does not fit in it).
VEQ_API int com_pcbas(void *code, uint32_t length);
// Converts one Basic line of length bytes. Its own inverse. Returns 0.
// Values that would lie outside their statement or the line are left alone.
VEQ_API int com_bali(void *line, uint32_t length);
// Data-section object (kind 83): stored order to processor order, and
// processor order to stored order. Each returns the object. Fields that
// would lie outside the object's length (the 16-bit value at offset 6) are
// left alone.
VEQ_API void *com_pcds(void *object);
VEQ_API void *com_pcwr(void *object);
// Key conversion table (kind 67): finds the present order and converts to
// the other. 0, or -1 when the object cannot be opened as a TLV buffer or
// has no table item (0xA401).
VEQ_API int com_pcct(void *object);
// Object of kind 86: converts the Basic code of its 0xDC01 items ("r"); -1
// when an 0xD4FF item's "fr" is above 8 (nothing after it is converted) or
// the object cannot be opened, else 0.
VEQ_API int com_pcvs(void *object);

}  // extern "C"
