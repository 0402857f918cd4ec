// Inside of the call builder: the layout rules shared by the structure
// functions and the call, and the size classes of the call's areas.
#pragma once

#include <cstdint>

#include "veq/dco_call.h"

namespace dco {

// Size of a simple kind (0 to 6); 0 for a structure or any other kind.
uint32_t kindSize(int16_t kind);
// Natural alignment: a simple kind's own, a structure's the largest of its
// members' (0 without members), any other kind 0.
uint32_t naturalAlign(const DCO_DESC *d);
// The smaller of the natural alignment and pack; an alignment of 0 counts
// as 1, so that a structure without members, or with a member of a kind
// outside 0 to 7, still has one defined layout.
uint32_t effectiveAlign(const DCO_DESC *d, int16_t pack);

// True when every member of the structure d (at any depth) lies at the
// offset it has with natural alignment: only then can the platform's
// calling convention pass the structure by value as the packed image.
// Simple kinds are always true.
bool naturalLayout(const DCO_DESC *d, int16_t pack);

// The size class of an area of size bytes: 4, 16, 32, ... 4,096; 0 when
// it is larger than 4,096.
uint32_t bucket(uint32_t size);

}  // namespace dco

// Size of the parameter image of the list params: every parameter starts at
// a multiple of 4 (a char or a short takes one 4-byte slot, a double or a
// pointer two); a structure takes its laid-out size under pack; the end is
// raised to a multiple of 4. 0 for an empty list.
uint32_t paramListSize(const DCO_DESC *params, int16_t pack);

// Writes the parameter image of params into image and returns its size;
// places (when not null) receives the address of every parameter's value
// in the image, in list order. A null image writes nothing and gives the
// size alone.
uint32_t paramListWrite(unsigned char *image, const DCO_DESC *params, int16_t pack, void **places);
