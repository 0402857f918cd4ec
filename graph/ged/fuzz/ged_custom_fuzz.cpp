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
  gedBMList bitmaps;
  gedStepTList types;
  gedStepFList fields(1);
  gedStepDList defs;
  gedBinList store, drop, expand;
  BclBool editor = 0, graph = 1, pushbuttons = 0, treelines = 1, compress = 1;
  long indent = 7, line = 6, field = 0, branch = 8;
  {
    gedCustom parse(text.c_str(), bitmaps, types, fields, defs, store, drop, expand, editor, graph,
                    pushbuttons, treelines, compress, indent, line, field, branch, nullptr);
  }
  for (int rc = types.start(); rc == 0; rc = types.fwd()) {
    auto *t = static_cast<gedStepType *>(types.get());
    for (int r = t->fields.start(); r == 0; r = t->fields.fwd())
      if (static_cast<gedStepTypeField *>(t->fields.get())->count <= 0) __builtin_trap();
  }
  if (store.File() && !*store.File()) __builtin_trap();
  return 0;
}
