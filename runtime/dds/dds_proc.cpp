// Procedures registered with the DDE server (veq/dds.h).
#include "dds_int.h"

namespace dds {

Procs &procs() {
  static Procs p;
  return p;
}

}  // namespace dds

extern "C" {

int dds_proc(DDS_EXECPROC exec, DDS_NEWPROC structNew, DDS_DELPROC structDel) {
  dds::procs() = dds::Procs{exec, structNew, structDel};
  return 0;
}

DDS_EXECPROC dds_execProc(void) { return dds::procs().exec; }

}  // extern "C"
