// A stand-in of the distributor for the administration program's tests:
// the three entry points by ordinal write their calls, one line each, to
// the file named by RQREC_FILE, and answer 0 (the deletion answers 7).
#include <cstdio>
#include <cstdlib>

#include "veq/kernel/module.h"

namespace {

void record(const char *fmt, long a, long b) {
  const char *path = std::getenv("RQREC_FILE");
  if (!path) return;
  if (std::FILE *f = std::fopen(path, "a")) {
    std::fprintf(f, fmt, a, b);
    std::fclose(f);
  }
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t rec_check(int32_t a, int32_t b) {
  record("23 %ld %ld\n", a, b);
  return 0;
}

__attribute__((visibility("default"))) int32_t rec_list(std::FILE *out) {
  record("37 %ld %ld\n", 1, 0);
  std::fprintf(out, "listado\n");
  return 0;
}

__attribute__((visibility("default"))) int32_t rec_delete(uint32_t handle) {
  record("6 %ld %ld\n", static_cast<long>(handle), 0);
  return 7;
}

__attribute__((visibility("default"))) extern const veq_ordinal veq_ordinals[];
const veq_ordinal veq_ordinals[] = {{6, reinterpret_cast<void *>(&rec_delete)},
                                    {23, reinterpret_cast<void *>(&rec_check)},
                                    {37, reinterpret_cast<void *>(&rec_list)},
                                    {0, nullptr}};
}
