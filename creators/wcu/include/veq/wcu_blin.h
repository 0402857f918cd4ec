// Packed Basic line chain of the creator framework: the VEQ-Basic code of a
// data section field kept as a chain of packed lines sorted by line number,
// so that lines can be sought, replaced and inserted by number while a data
// section is converted or edited.
//
// Packed line (processor order, little-endian):
//   0  u8   total length of the line in bytes (at most 255)
//   1  u8   flags; bit 7 set marks the line
//   2  u16  line number
//   4  ...  tokens: kind u8, length u8 (its two header bytes included), data
// A token of kind 26 holds a NUL-terminated text (a remark).
//
// One chain is served at a time: operation 0 attaches the caller's anchor
// (a pointer to the first node, owned by the caller), and the module keeps
// it and the current node until the next attach. Not for use by two
// threads at once.
#pragma once

#include <cstdint>

extern "C" {

// A node of the chain. A marked line is stored with its flags byte
// complemented, so that the stored copy's flags are not negative.
struct WCU_BLNODE {
  WCU_BLNODE *next;   // higher line number
  WCU_BLNODE *prev;
  uint16_t number;    // line number
  uint16_t marked;    // 1 when the line was stored marked
  uint8_t line[256];  // copy of the line (its length from its byte 0)
};

// Operations of wcu_blin and their one argument.
enum {
  WCU_BL_ATTACH = 0,  // WCU_BLNODE **anchor: attach the chain, no current node; 0
  WCU_BL_SEEK = 1,    // int number: the first node whose number is at least
                      // number becomes current, else the last; 0
  WCU_BL_NEXT = 2,    // the following node becomes current: 0, or 1 at the
                      // end (the current node stays)
  WCU_BL_GET = 4,     // uint8_t **line: the current node's line copy (null
                      // when the chain is empty); the node's marked flag
  WCU_BL_PUT = 5,     // const uint8_t *line: insert, or replace the line of
                      // the same number; the new node becomes current; 0,
                      // 90 for a line shorter than its header or no chain
                      // attached, 51 no memory
  WCU_BL_FREE = 7,    // free every node and set the anchor to null; 0
};

// Runs operation op (WCU_BL_...; any other: nothing, 0). Before every
// operation but the attach, the first node becomes current when there is
// none and the chain is not empty.
int wcu_blin(int op, ...);

// Builds a packed line holding a text token and stores it (WCU_BL_PUT).
// spec: the line number at offset 2 (u16), the token position at offset 5
// and the NUL-terminated text at offset 6. merge 1: when the chain holds a
// line of that number, the text token goes into a copy of it before the
// token at the given position (counted from 0; at the end when the line has
// fewer tokens), the line's length rounded up to even and its flags kept;
// else (and with merge 0) a new line of flags 0 and the one token. The line
// built is copied to out (at most 256 bytes, never more than the line).
// 0; 90 when the line would pass 255 bytes (nothing built or stored) or the
// store refuses it; 51 no memory.
int wcu_brem(const uint8_t *spec, int merge, uint8_t *out);

}  // extern "C"
