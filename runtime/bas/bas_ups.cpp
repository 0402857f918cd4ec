// Server statements: call ups and call tups (a request to a server through
// the server client, veq/upi.h), ups_op (server and capability management
// through the same client) and the copy of a reply's named buffers into
// the runtime's buffers (upd_buffers).
//
//   12 call   sub-operation 0 ups, 2 tups; operands: server name, then the
//             parameters, each an expression ending with opcode 1 (a buffer
//             reference value is passed as that buffer, any other as text)
//   15 ups_op sub-operation byte, operands as the table of bas_upsop
//
// The client's request record is made on first use and kept until bas_kill
// (bas_ups_kill).
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bas_int.h"
#include "bas_opnd.h"
#include "veq/bas_srv.h"
#include "veq/bas_var.h"
#include "veq/bind_tbid.h"
#include "veq/slh.h"
#include "veq/stk_except.h"
#include "veq/upi.h"

namespace {

using basst::Operands;
using basst::Value;

UPI_PB *g_pb = nullptr;
bool g_noBlock = false;  // tests: the record cannot be made

// The request record, made on first use; null when it cannot be made.
UPI_PB *clientBlock() {
  if (g_noBlock) return nullptr;
  if (g_pb == nullptr && (upi_pball(&g_pb) != 0 || g_pb == nullptr)) g_pb = nullptr;
  return g_pb;
}

void traceFlags(UPI_PB *pb) {
  pb->debug = static_cast<uint8_t>(slh_switch(SLH_QUERY, 1) > 0 ? 1 : 0);
  pb->lg = static_cast<uint8_t>(slh_switch(SLH_QUERY, 0) > 0 ? 1 : 0);
}

void copyName(char *dest, size_t size, const std::string &name) {
  std::snprintf(dest, size, "%.*s", static_cast<int>(size - 1), name.c_str());
}

// Raises an exception with a return code: 12, or 8 with "!basrc" -5 when it
// cannot be raised.
int raiseRetc(const char *name, uint16_t category, int number, int32_t retc) {
  if (stk_except_pushExceptRetc(nullptr, name, category, static_cast<int16_t>(number), "", retc, nullptr) != 1) {
    bas_sbasrc(-5);
    return BAS_E_MEMORY;
  }
  return BAS_E_EXCEPT;
}

struct Raise {
  const char *name;
  uint16_t category;
  int number;
};

// The exception of a server call's outcome (result of the exchange and the
// server's return code).
Raise callRaise(int result, int retc) {
  if (result == 0) {
    switch (retc) {
      case -1: return {"ups", STK_EXC_FATAL, 1800};
      case -2: return {"ups", STK_EXC_FATAL, 1802};
      case -3: return {"ups", STK_EXC_FATAL, 1801};
      case -4: return {"veqsys", STK_EXC_FATAL, 1100};
      case -5: return {"ups", STK_EXC_ERROR, 1803};
      default: return {"veqsys", STK_EXC_FATAL, retc};
    }
  }
  switch (result) {
    case '3': return {"veqsys", STK_EXC_FATAL, 1100};
    case ',': return {"ups", STK_EXC_FATAL, 1802};
    case 'F': return {"ups", STK_EXC_ERROR, 1803};
    case 'a': return {"veqsys", STK_EXC_FATAL, 1004};
    default: return {"veqsys", STK_EXC_FATAL, result};
  }
}

// The record could not be made or a parameter not added: the client's own
// failure.
int clientFailed(int32_t retc, bool test) {
  bas_sretc(retc, 0, test ? 1 : 0);
  if (!test) bas_sbasrc(retc < 0 ? -retc : 0);
  return raiseRetc("veqsys", STK_EXC_FATAL, 1100, retc);
}

int serverCall(BAS_STATE *state, bool test) {
  UPI_PB *pb = clientBlock();
  if (pb == nullptr || upi_init(pb) != 0) {
    // Operands are still read so that an evaluator error wins.
    Operands ops(state);
    Value v;
    while (ops.more())
      if (!ops.next(v)) return ops.err();
    return clientFailed(-4, test);
  }
  upi_pbclr(pb);
  Operands ops(state);
  bool first = true;
  while (ops.more()) {
    Value v;
    if (!ops.next(v)) return ops.err();
    int rc;
    if (first) {
      copyName(pb->sn, sizeof pb->sn, v.text);
      rc = upi_pastr(pb, pb->sn);
      first = false;
    } else {
      rc = v.bufferRef() ? upi_pabid(pb, v.c_str()) : upi_pastr(pb, v.c_str());
    }
    if (rc != 0) return clientFailed(pb->sr != 0 ? pb->sr : -4, test);
  }
  traceFlags(pb);
  const int result = upi_exch(pb);
  const int32_t retc = pb->sr;
  bas_sretc(retc, retc < 0 ? upi_status(pb) : 0, test ? 1 : 0);
  if (!test) bas_sbasrc(retc < 0 ? -retc : 0);
  if (result != 0 || retc < 0) {
    const Raise r = callRaise(result, retc);
    return raiseRetc(r.name, r.category, r.number, retc);
  }
  if (TLV_ITEM *bufs = upi_gubuf(pb)) {
    TLV_ADM *h = tlv_iopen(nullptr, bufs, nullptr, 0, nullptr);
    if (h == nullptr) return BAS_E_MEMORY;
    const int rc = upd_buffers(state, h);
    tlv_close(h);
    if (rc != 0) return BAS_E_MEMORY;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// ups_op.

constexpr int kNoBuffer = '\\';

struct OpRaise {
  int basrc;
  const char *name;
  uint16_t category;
  int number;
};

OpRaise opRaise(int result, int sub) {
  switch (result) {
    case ',': return {-2, "ups", STK_EXC_FATAL, 1802};
    case '1': return {1, "ups", STK_EXC_INFO, 1306};
    case 'F': return {-5, "ups", STK_EXC_ERROR, 1803};
    case kNoBuffer: return {3, "veqdata", STK_EXC_ERROR, 1502};
    case '_': return {1, "veqsys", STK_EXC_ERROR, sub == 5 ? 1800 : 1804};
    default: return {-4, "veqsys", STK_EXC_FATAL, result};
  }
}

TLV_ADM *bufferOf(const Value &v) { return v.text.empty() ? nullptr : com_gbid(v.c_str(), 0, nullptr); }

// Runs sub-operation sub: the client's result, or kNoBuffer.
int upsOperation(BAS_STATE *state, UPI_PB *pb, int sub, Operands &ops, int *evalErr) {
  Value a, b, c;
  auto read = [&](int n) {
    if ((n > 0 && !ops.next(a)) || (n > 1 && !ops.next(b)) || (n > 2 && !ops.next(c))) {
      *evalErr = ops.err();
      return false;
    }
    return true;
  };
  switch (sub) {
    case 1:
    case 2:
    case 3:
    case 6:
      if (!read(1)) return 0;
      copyName(pb->sn, sizeof pb->sn, a.text);
      if (sub == 1) return upi_preld(pb);
      if (sub == 2) return upi_close(pb);
      if (sub == 3) {
        upi_disc(pb);
        return 0;
      }
      return upi_texec(pb);
    case 4:
    case 12:
      if (!read(1)) return 0;
      copyName(pb->rnd, sizeof pb->rnd, a.text);
      return sub == 4 ? upi_ldcap(pb) : upi_tenode(pb);
    case 5:
    case 10: {
      if (!read(sub == 5 ? 2 : 1)) return 0;
      if (sub == 5) copyName(pb->cl, sizeof pb->cl, a.text);
      char *list = nullptr;
      const int rc = sub == 5 ? upi_licap(pb, &list) : upi_lisnd(pb, &list);
      const Value &var = sub == 5 ? b : a;
      if (rc == 0 && !var.text.empty()) basst::storeText(state, var.text, list != nullptr ? list : "");
      std::free(list);
      return rc;
    }
    case 7: {
      if (!read(3)) return 0;
      TLV_ADM *h = bufferOf(c);
      if (h == nullptr) return kNoBuffer;
      copyName(pb->rnd, sizeof pb->rnd, a.text);
      copyName(pb->sn, sizeof pb->sn, b.text);
      return upi_gecap(pb, h);
    }
    case 8: {
      if (!read(3)) return 0;
      TLV_ADM *h = bufferOf(a);
      if (h == nullptr) return kNoBuffer;
      copyName(pb->rnd, sizeof pb->rnd, b.text);
      return upi_apcap(pb, h, c.c_str());
    }
    case 9:
      if (!read(2)) return 0;
      copyName(pb->rnd, sizeof pb->rnd, a.text);
      copyName(pb->sn, sizeof pb->sn, b.text);
      return upi_decap(pb);
    case 11: {
      if (!read(2)) return 0;
      TLV_ADM *h = bufferOf(b);
      if (h == nullptr) return kNoBuffer;
      copyName(pb->rnd, sizeof pb->rnd, a.text);
      return upi_genode(pb, h);
    }
    default: return 0;
  }
}

// A field buffer shows section fields (buffer type bit 8); with bit 4 its
// fields are named by the buffer.
constexpr uint16_t kNamedField = 0x0010, kFieldBuffer = 0x0100;
constexpr uint16_t kWholeBuffer = 0xDC10;

}  // namespace

extern "C" {

int upd_buffers(BAS_STATE *state, TLV_ADM *reply) {
  if (reply == nullptr) return 0;
  struct Entry {
    std::string name;
    TLV_ITEM *item;
  };
  std::vector<Entry> entries;
  for (TLV_ITEMREF *r = tlv_sstart(reply); r != nullptr; r = tlv_snext(reply)) {
    if (tlv_typeData(r->item) == TLV_DT_DELETED || tlv_typeFid(r->item) == 0) continue;
    const char *name = tlv_dataFid(r->item);
    if (name == nullptr || name[0] == '\0') continue;
    entries.push_back({name, r->item});
  }
  for (const Entry &e : entries) {
    TLV_ADM *target = com_gbid(e.name.c_str(), 0, nullptr);
    if (target == nullptr) target = tlv_openUsr(e.name.c_str(), 0, 1024);
    if (target == nullptr) return 51;
    if (tlv_typeGet(e.item) == kWholeBuffer) {
      int result = 0;
      tlv_hload(target, e.item, &result);
      continue;
    }
    if (tlv_typeConstructor(e.item) == 0) continue;  // only constructors hold items
    TLV_ADM *items = tlv_iopen(nullptr, e.item, nullptr, 0, nullptr);
    if (items == nullptr) continue;
    if (tlv_admBufType(target, kFieldBuffer) != 0) {
      auto hook = state != nullptr ? basx::hookAs<int (*)(const char *, TLV_ADM *, const char *, const char *)>(
                                         state->hook[1])
                                   : nullptr;
      if (hook != nullptr)
        hook(tlv_admBufType(target, kNamedField) != 0 ? e.name.c_str() : nullptr, items, nullptr, e.name.c_str());
    } else {
      tlv_cprepl(items, target);
    }
    tlv_close(items);
  }
  return 0;
}

int bas_ups(BAS_STATE *state, int test) { return serverCall(state, test != 0); }

int bas_upsop(BAS_STATE *state, const uint8_t *, int opcode) {
  state->kind = static_cast<int16_t>(opcode);
  int sub = 0;
  if (!basst::subOperation(state, &sub)) return BAS_E_CODE;
  UPI_PB *pb = clientBlock();
  Operands ops(state);
  int evalErr = 0;
  int result;
  const bool noBlock = pb == nullptr || upi_init(pb) != 0;
  if (noBlock) {
    Value v;
    while (ops.more())
      if (!ops.next(v)) return ops.err();
    result = '3';
  } else {
    traceFlags(pb);
    result = upsOperation(state, pb, sub, ops, &evalErr);
    if (evalErr != 0) return evalErr;
  }
  if (result == 0) {
    bas_sbasrc(0);
    return 0;
  }
  // Without its client block the statement fails as the client itself
  // does when it cannot run: -4 and "veqsys" 1100, fatal.
  const OpRaise r = noBlock ? OpRaise{-4, "veqsys", STK_EXC_FATAL, 1100} : opRaise(result, sub);
  bas_sbasrc(r.basrc);
  if (stk_except_pushExceptBasrc(nullptr, r.name, r.category, static_cast<int16_t>(r.number), "", r.basrc,
                                 nullptr) != 1) {
    bas_sbasrc(-5);
    return BAS_E_MEMORY;
  }
  return BAS_E_EXCEPT;
}

void bas_ups_kill(void) {
  if (g_pb != nullptr) upi_pbfree(g_pb);
  g_pb = nullptr;
}

void *bas_ups_block(void) { return clientBlock(); }

void bas_ups_testNoBlock(int on) { g_noBlock = on != 0; }

}  // extern "C"
