// asydemo: loads ASYAPPC by module name as the runtime does and runs its
// three operations with a time limit.
//   asydemo TIMEOUT_MS LOCAL_ITEMS PARTNER_ITEMS
// It allocates a conversation within TIMEOUT_MS and, when that succeeds,
// ends the TP and deletes the conversation within the same limit; each
// answer is printed.
#include <cstdio>
#include <cstdlib>

#include "veq/osd.h"
#include "veq/usage.h"

namespace {
const char *const kUsage[] = {
    "usage: asydemo TIMEOUT_MS LOCAL_ITEMS PARTNER_ITEMS",
    "    allocates a conversation through ASYAPPC within TIMEOUT_MS (-1: no",
    "    limit), then ends its TP and deletes it; prints every answer",
    nullptr,
};
// ASYAPPC stays loaded for the life of the process, its handle held here:
// its threads may outlive the conversation, so it is never unloaded.
void *volatile g_asyappc = nullptr;
}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "asydemo")) return 0;
  if (argc != 4) return veq_usageFail(kUsage, 2);
  const int32_t timeout = std::atoi(argv[1]);
  void *mod = osd_lib_load("ASYAPPC");
  g_asyappc = mod;
  if (!mod) {
    std::fprintf(stderr, "asydemo: cannot load ASYAPPC\n");
    return 1;
  }
  auto alloc = reinterpret_cast<int32_t (*)(uint32_t *, const char *, const char *, uint32_t *, int32_t)>(
      osd_lib_getFunc(mod, "as_CONV_allocate"));
  auto ending = reinterpret_cast<int32_t (*)(uint32_t, uint32_t *, int32_t)>(osd_lib_getFunc(mod, "as_CONV_tpEnding"));
  auto del = reinterpret_cast<int32_t (*)(uint32_t, int32_t)>(osd_lib_getFunc(mod, "as_HANDLE_delete"));
  if (!alloc || !ending || !del) {
    std::fprintf(stderr, "asydemo: ASYAPPC lacks its operations\n");
    return 1;
  }
  uint32_t conv = 0, status = 0;
  const int32_t rc = alloc(&conv, argv[2], argv[3], &status, timeout);
  std::printf("as_CONV_allocate(%ld ms) -> %d, status %04x, conversation %u\n", static_cast<long>(timeout), rc,
              status, conv);
  if (rc != 0 || status != 0) return rc ? rc : 1;
  status = 0;
  std::printf("as_CONV_tpEnding -> %d, status %04x\n", ending(conv, &status, timeout), status);
  std::printf("as_HANDLE_delete -> %d\n", del(conv, timeout));
  return 0;
}
