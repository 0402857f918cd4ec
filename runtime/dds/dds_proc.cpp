// Procedures registered with the DDE server, in their least form
// (veq/dds.h).
#include "veq/dds.h"

namespace {

struct DdsProcs {
  DDS_EXECPROC exec = nullptr;
  DDS_NEWPROC structNew = nullptr;
  DDS_DELPROC structDel = nullptr;
};

DdsProcs g_procs;

}  // namespace

extern "C" {

int dds_proc(DDS_EXECPROC exec, DDS_NEWPROC structNew, DDS_DELPROC structDel) {
  g_procs = DdsProcs{exec, structNew, structDel};
  return 0;
}

DDS_EXECPROC dds_execProc(void) { return g_procs.exec; }

void *dds_structNew(void *record, const char *) { return record; }
void dds_structDel(void *) {}
void dds_exit(void) {}

}  // extern "C"
