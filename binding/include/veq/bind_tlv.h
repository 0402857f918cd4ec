// Binding-library forwarders of the TLV buffer package of veqcomp2: the
// entries that take the context before a handle exists, offered without it.
#pragma once

#include <cstdint>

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

}  // extern "C"
