// The seven form-handler entries of the graph editor: node data made, copied,
// packed into and unpacked from a graph program's SDP items, freed, and the
// texts the editor shows for a node.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "bfh_int.h"
#include "veq/bun.h"

namespace {

// Nids inside a node's Nid-0 constructor.
constexpr int kCode = 100, kCondition = 101, kCall = 102, kComment = 103;

BFH_FORM *newForm(uint16_t type) {
  auto *f = static_cast<BFH_FORM *>(std::calloc(1, sizeof(BFH_FORM)));
  if (f) f->type = type;
  return f;
}

void freeParts(BFH_FORM *f) {
  bfhBlockFree(f->code);
  bfhBlockFree(f->condition);
  bfhTextFree(f->comment);
  bfhTextFree(f->call);
  bfhTlvFree(f->funcDecl);
  bfhTlvFree(f->structDecl);
  bfhTlvFree(f->exception);
}

bool appendText(SDP_ADM *h, int nid, const char *text) {
  return sdp_append(h, 1, 0, 2, 7, nid, uint32_t(std::strlen(text) + 1), text) != nullptr;
}

bool appendBlock(SDP_ADM *h, int nid, const uint8_t *block) {
  return sdp_append(h, 1, 0, 2, 2, nid, bfhBlockLen(block), bfhBlockData(block)) != nullptr;
}

// The data of item nid inside the Nid-0 constructor of the node on which h
// stands; both levels are left again. Null when a level or the item is
// missing.
const SDP_ITEM *nodeItem(SDP_ADM *h, int nid) {
  SDP_ITEM *node = sdp_current(h);
  if (!node || !sdp_constr(node) || !sdp_nrdlev(h)) return nullptr;
  const SDP_ITEM *found = nullptr;
  if (sdp_search(h, SDP_ANY, 0) && sdp_constr(sdp_current(h)) && sdp_nrdlev(h)) {
    found = sdp_search(h, SDP_ANY, nid);
    sdp_erdlev(h);
  }
  sdp_erdlev(h);
  return found;
}

// Item nid as a code block; null when it is missing or longer than a block
// can say.
uint8_t *readBlock(SDP_ADM *h, int nid) {
  const SDP_ITEM *it = nodeItem(h, nid);
  if (!it) return nullptr;
  return bfhBlockNew(sdp_data(it), sdp_dlength(it));
}

// Item nid as a text: up to its NUL, never past the item.
char *readText(SDP_ADM *h, int nid) {
  const SDP_ITEM *it = nodeItem(h, nid);
  return it ? bfhTextNew(bfhSdpText(it)) : nullptr;
}

// The condition as frmExchange shows it into x's output of size bytes.
void showCondition(BFH_EXCHANGE *x, uint16_t size) {
  const uint8_t *block = x->form->condition;
  if (!block) {
    x->result = 0;
    return;
  }
  BUN_CTX *uc = bun_open(nullptr, nullptr);
  if (!uc) {
    x->result = 0;
    return;
  }
  const uint8_t *cur = bfhBlockData(block);
  const uint8_t *end = cur + bfhBlockLen(block);
  if (cur < end && (*cur == 'N' || *cur == 'O')) {
    char *head = static_cast<char *>(std::calloc(size, 1));
    if (head) {
      x->result = bun_forEach(&cur, end, head, size, uc);
      // "For Each " and the head, cut to the output.
      size_t n = 0;
      for (const char *s : {"For Each ", static_cast<const char *>(head)})
        for (; *s && n + 1 < size; ++s) x->output[n++] = *s;
      x->output[n] = 0;
      std::free(head);
    } else {
      x->result = 0;
    }
  } else {
    x->result = bun_expr(&cur, end, x->output, size, uc);
  }
  bun_close(uc);
}

}  // namespace

extern "C" {

BFH_FORM *frmCreate(intptr_t, uint16_t type) {
  if (!bfhCommon()) return nullptr;
  return newForm(type);
}

BFH_FORM *frmCopy(BFH_FORM *form, intptr_t) {
  if (!form) return nullptr;
  BFH_FORM *c = newForm(form->type);
  if (!c) return nullptr;
  bool ok = true;
  if (form->code) ok &= (c->code = bfhBlockNew(bfhBlockData(form->code), bfhBlockLen(form->code))) != nullptr;
  if (form->condition)
    ok &= (c->condition = bfhBlockNew(bfhBlockData(form->condition), bfhBlockLen(form->condition))) != nullptr;
  if (form->comment) ok &= (c->comment = bfhTextNew(form->comment)) != nullptr;
  if (form->call) ok &= (c->call = bfhTextNew(form->call)) != nullptr;
  if (form->funcDecl) ok &= (c->funcDecl = bfhTlvCopy(form->funcDecl)) != nullptr;
  if (form->structDecl) ok &= (c->structDecl = bfhTlvCopy(form->structDecl)) != nullptr;
  if (form->exception) ok &= (c->exception = bfhTlvCopy(form->exception)) != nullptr;
  if (!ok) {
    freeParts(c);
    std::free(c);
    return nullptr;
  }
  return c;
}

int frmPack(BFH_FORM *form, intptr_t, SDP_ADM *h) {
  if (!form || !h) return 0;
  if (!form->code && !form->condition && !form->comment && !form->call && !form->funcDecl &&
      !form->structDecl && !form->exception)
    return 0;
  if (!sdp_naplev(h, 0, 2, 4, 0)) return 0;
  // A part that cannot be written is left out; the others still go in.
  if (form->condition) appendBlock(h, kCondition, form->condition);
  if (form->code) appendBlock(h, kCode, form->code);
  if (form->comment) appendText(h, kComment, form->comment);
  if (form->call) appendText(h, kCall, form->call);
  if (form->funcDecl) bfhPackFunc(h, form->funcDecl);
  if (form->structDecl) bfhPackStruct(h, form->structDecl);
  if (form->exception) bfhPackException(h, form->exception);
  sdp_eaplev(h);
  return 0;
}

BFH_FORM *frmUnpack(intptr_t, SDP_ADM *h, SDP_ITEM *node, intptr_t) {
  if (!bfhCommon()) return nullptr;
  const SDP_ITEM *cur = h ? sdp_current(h) : nullptr;
  if (!node) node = const_cast<SDP_ITEM *>(cur);
  BFH_FORM *f = newForm(node ? uint16_t(sdp_nid(node)) : 0);
  if (!f || !cur) return f;
  const int nid = cur ? sdp_nid(cur) : -1;
  if (nid == BFH_FUNCDECL || nid == BFH_STRUCTDECL || nid == BFH_EXCEPTION) {
    f->funcDecl = bfhUnpackFunc(h);
    f->structDecl = bfhUnpackStruct(h);
    f->exception = bfhUnpackException(h);
  } else {
    f->condition = readBlock(h, kCondition);
    f->code = readBlock(h, kCode);
    f->call = readText(h, kCall);
  }
  f->comment = readText(h, kComment);
  return f;
}

int frmRemove(BFH_FORM *form, intptr_t) {
  if (!form) return 5;
  freeParts(form);
  std::free(form);
  return 0;
}

int frmConsist(BFH_FORM *, intptr_t) { return 0; }

int frmExchange(BFH_EXCHANGE *x) {
  if (!x) return 0;
  const uint16_t size = uint16_t(x->size);
  if (x->output && size) std::memset(x->output, 0, size);
  x->result = -1;
  if (x->mode != 0 || !x->field || !x->output || !size || !x->form) return 0;
  if (!std::strcmp(x->field, "Condition")) {
    showCondition(x, size);
  } else if (!std::strcmp(x->field, "Comment") || !std::strcmp(x->field, "Subroutine")) {
    const char *text = x->field[0] == 'C' ? x->form->comment : x->form->call;
    if (text) {
      const size_t n = std::min<size_t>(std::strlen(text), size - 1u);
      std::memcpy(x->output, text, n);
    }
    x->result = 0;
  }
  x->output[size - 1] = 0;
  return 0;
}

}  // extern "C"

BFH_ALIAS(frmCreate)
BFH_ALIAS(frmCopy)
BFH_ALIAS(frmPack)
BFH_ALIAS(frmUnpack)
BFH_ALIAS(frmRemove)
BFH_ALIAS(frmConsist)
BFH_ALIAS(frmExchange)
