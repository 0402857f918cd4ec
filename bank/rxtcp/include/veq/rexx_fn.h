// Arguments and results of external REXX functions registered with Regina,
// shared by the libraries that register them (RXTCP, TELCTI).
#pragma once

#include <rexxsaa.h>

#include <cstring>
#include <string>

// Argument i of a function call; empty when it is missing.
inline std::string rexx_arg(ULONG argc, PRXSTRING argv, ULONG i) {
  if (i >= argc || !argv || !argv[i].strptr) return {};
  return std::string(argv[i].strptr, argv[i].strlength);
}

// Puts a text into the function's result: in the interpreter's own room
// when it fits, else in memory the interpreter frees (an empty result when
// none is left).
inline void rexx_answer(PRXSTRING ret, const std::string &text) {
  if (!ret) return;
  if (text.size() > ret->strlength || !ret->strptr) {
    char *p = static_cast<char *>(RexxAllocateMemory(text.size() + 1));
    if (!p) {
      ret->strlength = 0;
      return;
    }
    ret->strptr = p;
  }
  std::memcpy(ret->strptr, text.data(), text.size());
  ret->strlength = text.size();
}
