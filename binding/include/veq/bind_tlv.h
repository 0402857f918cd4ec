// Binding-library forwarders of the TLV buffer package of veqcomp2: the
// entries that take the context before a handle exists, offered without it.
#pragma once

#include <cstdint>
#include <cstdio>

#include "veq/bind.h"
#include "veq/tlv.h"

extern "C" {

TLV_ADM *tlv_open(void *memory, int32_t size, int32_t used, const char *name, int sep, const char *comment);
int tlv_cbproc(void *a, void *b);
TLV_BIDROOT *tlv_bidroot(void);
void tlv_serrno(int n);
void tlv_cerrno(void);
int tlv_gerrno(void);
intptr_t tlv_cfile(int op, int32_t a, int32_t b, int c);

// Dumps the items of the length bytes at area readably to stream: a header
// line per item ("0x%04x  0x%04x  NID:= %d", type, length and Nid, and
// "  FID:= " and the name of a named item), items nested one TAB deeper
// under their constructor, the data of every other item as lines of 16
// bytes in hex and as characters. Nothing for a length of 4 or less or an
// area that cannot be opened as a buffer.
void tlv_fprint(FILE *stream, const void *area, int32_t length);
// Compacts the open buffer h and dumps its items.
void tlv_bprint(FILE *stream, TLV_ADM *h);

}  // extern "C"
