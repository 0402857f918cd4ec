// Forwarders of the TLV buffer package of veqcomp2.
#include "veq/bind_tlv.h"

extern "C" {

TLV_ADM *tlv_open(void *memory, int32_t size, int32_t used, const char *name, int sep, const char *comment) {
  return tlvopen(comGetDllHandle(), memory, size, used, name, sep, comment);
}

int tlv_cbproc(void *a, void *b) { return tlvcbproc(comGetDllHandle(), a, b); }

TLV_BIDROOT *tlv_bidroot(void) { return tlvbidroot(comGetDllHandle()); }

void tlv_serrno(int n) { tlvserrno(comGetDllHandle(), n); }

void tlv_cerrno(void) { tlvcerrno(comGetDllHandle()); }

int tlv_gerrno(void) { return tlvgerrno(comGetDllHandle()); }

intptr_t tlv_cfile(int op, int32_t a, int32_t b, int c) { return tlvcfile(comGetDllHandle(), op, a, b, c); }

}  // extern "C"
