// Forwarders of the context and memory packages of veqcomp2.
#include "veq/bind.h"

extern "C" {

int com_fwopt(const char *letters) { return comfwopt(comGetDllHandle(), letters); }

void com_fault(const char *name, int number, const char *text) {
  comfault(comGetDllHandle(), name, number, text);
}

int com_proc(int hook, COM_HOOK fn) { return comproc(comGetDllHandle(), hook, fn); }

int com_tstamp(void) { return comtstamp(comGetDllHandle()); }

void *com_mem(size_t size) { return commem(comGetDllHandle(), size); }

void *com_imem(size_t size, int byte) { return comimem(comGetDllHandle(), size, byte); }

void *com_remem(void *ptr, size_t size) { return comremem(comGetDllHandle(), ptr, size); }

void com_free(void *ptr) { comfree(comGetDllHandle(), ptr); }

COM_DLL *com_mcheck(void *any) { return commcheck(comGetDllHandle(), any); }

void com_mzttlv(TLV_ADM *buffer) { commzttlv(comGetDllHandle(), buffer); }

COM_FBPOOL *com_fbin(int count, int growth, int size) {
  return comfbin(comGetDllHandle(), count, growth, size);
}

void com_fbki(void) { comfbki(comGetDllHandle()); }

}  // extern "C"
