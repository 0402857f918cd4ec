// Inside the DDE server: the registered procedures.
#pragma once

#include "veq/dds.h"

namespace dds {

struct Procs {
  DDS_EXECPROC exec = nullptr;
  DDS_NEWPROC structNew = nullptr;
  DDS_DELPROC structDel = nullptr;
};
Procs &procs();

}  // namespace dds
