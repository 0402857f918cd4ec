// The interpreter context: its making and ending (the VEQ-Basic row of the
// runtime's handler table), the hook slots and the texts kept for blocks.
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

#include "veq/bas_expr.h"
#include "veq/bas_func.h"
#include "veq/bas_ip.h"
#include "veq/bas_srv.h"
#include "veq/bas_scope.h"
#include "veq/bind.h"
#include "veq/bind_pool.h"
#include "veq/bind_tlv.h"
#include "veq/dco.h"
#include "veq/hoi_cust.h"
#include "veq/sdp.h"

BAS_CONTEXT *bas_root = nullptr;

namespace {

constexpr uint16_t kBasicObjects = 'V';
constexpr uint16_t kPoolBlock = 1024;
constexpr int32_t kPoolMaxKb = 999;

// Memory the work views point at until they are reopened on an object.
uint8_t g_noItems[4];

// "ba3": the pool's maximum in KB (decimal digits after leading blanks), at
// most 999; 0 when missing or no number.
int32_t poolMax() {
  const char *t = hoi_custom("ba3");
  if (t == nullptr) return 0;
  while (*t == ' ') ++t;
  int32_t kb = 0;
  for (; *t >= '0' && *t <= '9'; ++t) {
    kb = kb * 10 + (*t - '0');
    if (kb > kPoolMaxKb) kb = kPoolMaxKb;
  }
  return kb * 1024;
}

TLV_ADM *openView() { return tlv_open(g_noItems, sizeof g_noItems, 0, nullptr, 0, nullptr); }

void freeKept(BAS_CONTEXT *c) {
  for (char *&t : c->kept) {
    std::free(t);
    t = nullptr;
  }
}

}  // namespace

extern "C" {

int bas_proc(int number, BAS_HOOK proc) {
  if (bas_root != nullptr && number >= 1 && number <= BAS_HOOKS) bas_root->hook[number] = proc;
  return 0;
}

BAS_HOOK bas_hook(int number) {
  return bas_root != nullptr && number >= 1 && number <= BAS_HOOKS ? bas_root->hook[number] : nullptr;
}

int bas_init(void) {
  BAS_CONTEXT *c = bas_root;
  if (c == nullptr) {
    c = new (std::nothrow) BAS_CONTEXT{};
    if (c == nullptr) return 51;
    c->ipstDepth = -1;
    c->debugAllowed = 1;
    bas_root = c;
    bas_xpinit();
  }
  // What is missing after an earlier failure is tried again.
  if (c->sdp == nullptr) c->sdp = sdp_init(8, 4);
  if (c->work == nullptr) c->work = openView();
  if (c->inner == nullptr) c->inner = openView();
  if (c->pool == nullptr) {
    COM_POOLRQ *req = nullptr;
    if (com_pool(11, &req) == 0 && req != nullptr) {
      req->kind = kBasicObjects;
      req->bufsize = kPoolBlock;
      req->max = poolMax();
      if (com_pool(0, req) == 0) {
        c->pool = req;
      } else {
        com_pool(12, req);
      }
    }
  }
  if (c->sdp == nullptr || c->work == nullptr || c->inner == nullptr || c->pool == nullptr) return 51;
  if (dco_lib_init() == 0 || bas_scope_init() == 0) return 51;
  return 0;
}

int bas_kill(void) {
  BAS_CONTEXT *c = bas_root;
  if (c == nullptr) return 0;
  bas_xpkill();
  for (TLV_ADM *h : {c->work, c->inner})
    if (h != nullptr) tlv_close(h);
  if (c->pool != nullptr) {
    com_pool(1, c->pool);
    com_pool(12, c->pool);
  }
  if (c->sdp != nullptr) sdp_exit(c->sdp);
  freeKept(c);
  delete c;
  bas_root = nullptr;
  bas_scope_kill();
  bas_ups_kill();
  bas_gu_kill();
  dco_lib_kill();
  return 0;
}

int bas_delete(void) {
  bas_obi_delete();
  // At process end the TLV package and the pools have been ended with the
  // common library's packages; only the context's own memory is left.
  if (BAS_CONTEXT *c = bas_root) {
    freeKept(c);
    delete c;
    bas_root = nullptr;
  }
  return 0;
}

// The DDE layer looks declared structures up by name in the interpreter's
// declaration scope.
void *bas_ddeop_findDecl(void) { return reinterpret_cast<void *>(bas_scope_getCStruct); }

const char *bas_keep(const char *text) {
  BAS_CONTEXT *c = bas_root;
  if (c == nullptr || text == nullptr) return text;
  const size_t n = std::strlen(text) + 1;
  auto *copy = static_cast<char *>(std::malloc(n));
  if (copy == nullptr) return text;
  std::memcpy(copy, text, n);
  char *&slot = c->kept[c->keptNext];
  std::free(slot);
  slot = copy;
  c->keptNext = (c->keptNext + 1) % BAS_KEPT;
  return copy;
}

}  // extern "C"
