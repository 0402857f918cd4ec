// Runs a Regina REXX program through RexxStart for the benchmarks that
// compare VEQ-Basic with REXX.
#pragma once

#include <string>

#define INCL_REXXSAA
#include <rexxsaa.h>

namespace basbench {

// Runs program (kept in memory, not tokenised ahead) with one argument; its
// result in *result. False when RexxStart fails.
inline bool rexxRun(const std::string &program, std::string argument, std::string *result) {
  RXSTRING arg, instore[2], out;
  MAKERXSTRING(arg, argument.data(), argument.size());
  MAKERXSTRING(instore[0], const_cast<char *>(program.data()), program.size());
  MAKERXSTRING(instore[1], nullptr, 0);
  MAKERXSTRING(out, nullptr, 0);
  SHORT rc = 0;
  if (RexxStart(1, &arg, "basbench", instore, "SYSTEM", RXSUBROUTINE, nullptr, &rc, &out) != 0) return false;
  if (out.strptr != nullptr) {
    result->assign(out.strptr, out.strlength);
    RexxFreeMemory(out.strptr);
  }
  if (instore[1].strptr != nullptr) RexxFreeMemory(instore[1].strptr);
  return true;
}

}  // namespace basbench
