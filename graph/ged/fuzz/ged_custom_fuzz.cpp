// Fuzz target: the element description parser over arbitrary text, with
// pictures from a module that does not exist (stub pictures: every bitmap
// is made without its pixels). Every list the parser fills is walked and
// released afterwards.
#include <cstddef>
#include <cstdint>
#include <string>

#include "veq/ged.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  gedDescription d;
  d.Parse(text.c_str());
  gedStepTList &types = d.types;
  for (int rc = types.start(); rc == 0; rc = types.fwd()) {
    auto *t = static_cast<gedStepType *>(types.get());
    for (int r = t->fields.start(); r == 0; r = t->fields.fwd())
      if (static_cast<gedStepTypeField *>(t->fields.get())->count <= 0) __builtin_trap();
  }
  if (d.store.File() && !*d.store.File()) __builtin_trap();
  return 0;
}
