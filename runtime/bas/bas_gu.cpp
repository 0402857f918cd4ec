// Graph-program functions: declarations built from the function-declaration
// nodes of kinds "nusk" (a Basic subroutine), "nuskField" (a subroutine
// whose byte code lies in a buffer item) and "ups" (a server request), and
// their calls from statements and expressions.
//
// A declaration node (record 0 of the node) holds 201 the name, 202 the
// target (subroutine reference, buffer.item of the code, or server name),
// 204 the result reference (ups), 208 the parameter entries, each with 302
// type ("string", "ustring", "num", "buffer"), 304 direction ("in", "out",
// "inout") and 307 the name, or name="fixed value". Words are compared
// without case; any other word makes the node bad (-13).
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bas_int.h"
#include "veq/bas_func.h"
#include "veq/bas_graph.h"
#include "veq/bas_scope.h"
#include "veq/bas_srv.h"
#include "veq/bas_var.h"
#include "veq/bind_tbid.h"
#include "veq/sdp.h"
#include "veq/slh.h"
#include "veq/stk_except.h"
#include "veq/stk_veq.h"
#include "veq/upi.h"

namespace {

enum Kind : uint8_t { kNusk = 0, kNuskField = 1, kUps = 2 };
enum Type : int { kString = 0, kUString = 1, kNum = 2, kBuffer = 3 };

// Final states of a call.
enum : int {
  kOk = 0,
  kNoMemory = -4,
  kSubMismatch = -6,
  kMissing = -7,
  kBufferExists = -8,
  kSubFailed = -9,
  kUpsMismatch = -10,
  kNoBuffer = -11,
  kNoField = -12,
  kBadNode = -13,
};

struct Param {
  bool in = true, out = false;
  std::string name;
  std::optional<std::string> fixed;
  int type = kString;
};

}  // namespace

struct BAS_GUDECL {
  int8_t error = 0;
  std::string name, target, result;
  uint8_t kind = kNusk;
  std::vector<Param> params;
  int32_t active = 0;
};

namespace {

// Every declaration made here; the scope refers to them. One that the
// scope no longer names (replaced, or the scope was ended) and that no call
// is running is freed.
std::vector<std::unique_ptr<BAS_GUDECL>> g_owned;

bool isOwned(const void *d) {
  for (const auto &o : g_owned)
    if (o.get() == d) return true;
  return false;
}

void sweep() {
  std::erase_if(g_owned, [](const std::unique_ptr<BAS_GUDECL> &d) {
    return d->active == 0 && bas_scope_get_nusk_ups(d->name.c_str()) != d.get();
  });
}

// Reading the node.
struct Reader {
  SDP_ADM *h;
  std::optional<std::string> text(int id) {
    SDP_ITEM *r = sdp_search(h, SDP_ANY, id);
    if (r == nullptr || sdp_constr(r) != 0) return std::nullopt;
    const auto *t = reinterpret_cast<const char *>(sdp_data(r));
    return std::string(t, strnlen(t, sdp_dlength(r)));
  }
  bool enter(int id) {
    SDP_ITEM *r = sdp_search(h, SDP_ANY, id);
    return r != nullptr && sdp_constr(r) != 0 && sdp_nrdlev(h) != nullptr;
  }
};

bool same(const std::string &a, const char *b) { return strcasecmp(a.c_str(), b) == 0; }

// One parameter entry (the reader on its level): false for a bad entry;
// *skip for an entry without any of its records.
bool readParam(Reader &r, Param &p, bool *skip) {
  const auto type = r.text(302), dir = r.text(304), name = r.text(307);
  *skip = !type && !dir && !name;
  if (*skip) return true;
  if (type) {
    if (same(*type, "string")) p.type = kString;
    else if (same(*type, "ustring")) p.type = kUString;
    else if (same(*type, "num")) p.type = kNum;
    else if (same(*type, "buffer")) p.type = kBuffer;
    else return false;
  }
  if (dir) {
    if (same(*dir, "in")) p.in = true, p.out = false;
    else if (same(*dir, "out")) p.in = false, p.out = true;
    else if (same(*dir, "inout")) p.in = true, p.out = true;
    else return false;
  }
  if (name) {
    const size_t eq = name->find('=');
    if (eq == std::string::npos) {
      p.name = *name;
    } else {
      p.name = name->substr(0, eq);
      // name="value": the value between the quotation marks.
      const std::string rest = name->substr(eq + 1);
      const size_t last = rest.rfind('"');
      if (rest.size() < 2 || rest[0] != '"' || last == 0 || last == std::string::npos) return false;
      p.fixed = rest.substr(1, last - 1);
    }
  }
  return true;
}

int buildDecl(SDP_ADM *h, const char *kind, std::unique_ptr<BAS_GUDECL> &d) {
  Reader r{h};
  if (sdp_nrdlev(h) == nullptr) return kBadNode;
  int rc = kBadNode;
  if (r.enter(0)) {
    const auto name = r.text(201), target = r.text(202);
    if (name && target && !name->empty()) {
      d->name = *name;
      d->target = *target;
      d->kind = std::strcmp(kind, "nuskField") == 0 ? kNuskField : std::strcmp(kind, "ups") == 0 ? kUps : kNusk;
      if (d->kind == kUps) d->result = r.text(204).value_or("");
      rc = kOk;
      if (r.enter(208)) {
        for (SDP_ITEM *p = sdp_first(h); p != nullptr && rc == kOk; p = sdp_next(h, SDP_ANY)) {
          if (sdp_constr(p) == 0 || sdp_nrdlev(h) == nullptr) {
            rc = kBadNode;
            break;
          }
          Param param;
          bool skip = false;
          if (!readParam(r, param, &skip)) rc = kBadNode;
          else if (!skip) d->params.push_back(std::move(param));
          sdp_erdlev(h);
        }
        sdp_erdlev(h);
      }
    }
    sdp_erdlev(h);
  }
  sdp_erdlev(h);
  return rc;
}

// ---------------------------------------------------------------------------
// Calls.

struct Arg {
  std::string text;  // a reference's resolved name, or a value's text
  int kind;          // 0 reference, 1 value, 2 value that is a buffer reference
  TLV_ADM *alias = nullptr;
};

struct Call {
  int state = kOk;
  BAS_GUDECL *decl = nullptr;
  std::vector<Arg> args;
  basx::Buffers ns{};
  std::string result;
  bool hasResult = false;
};

constexpr uint8_t kEnd = 1, kArgsClose = 71;

bool referenceOp(uint8_t op) {
  return op == '%' || op == '3' || op == 'A' || op == 'B' || op == 'C' || op == 'D' || op == '*' || op == '0' ||
         op == '4' || op == '&';
}

// An argument that is a reference alone: its name and the code behind it.
bool referenceArg(const BAS_STATE *st, std::string &name, const uint8_t **behind) {
  const uint8_t *p = st->cursor;
  if (p >= st->end || !referenceOp(*p)) return false;
  const void *nul = std::memchr(p + 1, 0, static_cast<size_t>(st->end - p - 1));
  if (nul == nullptr) return false;
  const auto *z = static_cast<const uint8_t *>(nul);
  if (z + 1 >= st->end || z[1] != kEnd) return false;
  name.assign(reinterpret_cast<const char *>(p + 1), static_cast<size_t>(z - p - 1));
  *behind = z + 2;
  return true;
}

// Collects the arguments: false on an evaluator error.
bool collect(BAS_STATE *st, Call &c, bool operatorForm) {
  while (st->cursor < st->end) {
    if (operatorForm && *st->cursor == kArgsClose) {
      ++st->cursor;
      return true;
    }
    std::string name;
    const uint8_t *behind = nullptr;
    if (referenceArg(st, name, &behind)) {
      st->cursor = behind;
      const char *resolved = basx::resolve(name.c_str(), c.ns);
      c.args.push_back({resolved != nullptr ? resolved : name, 0});
      continue;
    }
    if (bas_expr(st) != 0) return false;
    const BAS_VALUE *v = st->result;
    c.args.push_back({std::string(v->text != nullptr ? v->text : "", v->length), v->type == BAS_VT_BUFREF ? 2 : 1});
  }
  return true;
}

std::string dataOf(const Call &c, const Arg &a) {
  if (a.kind != 0) return a.text;
  const char *d = bassgetData(a.text.c_str(), c.ns.local, c.ns.deflt, c.ns.dial);
  return d != nullptr ? d : "";
}

std::string numberForm(const std::string &t) {
  std::string buf(t.size() + 4, '\0');
  char *n = basx::numConvert(buf.data(), buf.data() + buf.size(), t.data(), t.size());
  return n != nullptr ? std::string(n) : "+0";
}

std::string unsignedText(const std::string &t) {
  return !t.empty() && (t[0] == '+' || t[0] == '-') ? t.substr(1) : t;
}

// The value of an input parameter, taking the next argument unless fixed.
// false: no argument left, or a buffer-reference value.
bool inputValue(const Call &c, const Param &p, size_t &next, std::string &value) {
  if (p.fixed) {
    value = *p.fixed;
    return true;
  }
  if (next >= c.args.size() || c.args[next].kind == 2) return false;
  value = dataOf(c, c.args[next++]);
  return true;
}

// The buffer an argument names.
TLV_ADM *argBuffer(const Call &c, const Arg &a) {
  const std::string name = dataOf(c, a);
  return name.empty() ? nullptr : com_gbid(name.c_str(), 0, nullptr);
}

void serverCall(Call &c, BAS_STATE *st) {
  BAS_GUDECL &d = *c.decl;
  auto *pb = static_cast<UPI_PB *>(bas_ups_block());
  if (pb == nullptr || upi_init(pb) != 0) {
    c.state = kNoMemory;
    return;
  }
  upi_pbclr(pb);
  std::snprintf(pb->sn, sizeof pb->sn, "%.14s", d.target.c_str());
  if (upi_pastr(pb, pb->sn) != 0) {
    c.state = pb->sr != 0 ? static_cast<int>(pb->sr) : static_cast<int>(kNoMemory);
    return;
  }
  size_t next = 0;
  for (const Param &p : d.params) {
    int rc = 0;
    if (p.type == kBuffer) {
      if (next >= c.args.size()) {
        c.state = kUpsMismatch;
        return;
      }
      TLV_ADM *h = argBuffer(c, c.args[next++]);
      if (h == nullptr) {
        c.state = kNoBuffer;
        return;
      }
      rc = upi_pabid(pb, tlv_admBufName(h));
    } else if (p.in) {
      std::string v;
      if (!inputValue(c, p, next, v)) {
        c.state = kUpsMismatch;
        return;
      }
      if (p.type == kUString) v = unsignedText(v);
      if (p.type == kNum) v = numberForm(v);
      rc = upi_pastr(pb, v.c_str());
    } else if (!p.fixed) {
      ++next;  // out only: the argument receives the result
    }
    if (rc != 0) {
      c.state = pb->sr != 0 ? static_cast<int>(pb->sr) : static_cast<int>(kNoMemory);
      return;
    }
  }
  if (next < c.args.size()) {
    c.state = kUpsMismatch;
    return;
  }
  pb->debug = static_cast<uint8_t>(slh_switch(SLH_QUERY, 1) > 0 ? 1 : 0);
  pb->lg = static_cast<uint8_t>(slh_switch(SLH_QUERY, 0) > 0 ? 1 : 0);
  if (upi_exch(pb) != 0) {
    c.state = pb->sr < 0 ? static_cast<int>(pb->sr) : static_cast<int>(kNoMemory);
    return;
  }
  c.state = pb->sr;
  if (TLV_ITEM *bufs = upi_gubuf(pb)) {
    if (TLV_ADM *h = tlv_iopen(nullptr, bufs, nullptr, 0, nullptr)) {
      upd_buffers(st, h);
      tlv_close(h);
    }
  }
  next = 0;
  for (const Param &p : d.params) {
    if (p.fixed) continue;
    if (next >= c.args.size()) break;
    const Arg &a = c.args[next++];
    if (!p.out || p.type == kBuffer || a.kind != 0) continue;
    const char *v = bassgetData(p.name.c_str(), c.ns.local, c.ns.deflt, c.ns.dial);
    bassputText(a.text.c_str(), c.ns.local, c.ns.deflt, c.ns.dial, v != nullptr ? v : "");
  }
  if (!d.result.empty()) {
    const char *v = bassgetData(d.result.c_str(), c.ns.local, c.ns.deflt, c.ns.dial);
    if (v != nullptr) {
      c.result = v;
      c.hasResult = true;
    }
  }
}

constexpr uint16_t kNoRemove = 0x0002;

// The parameter buffer and the aliases of a subroutine call, closed when
// it goes.
struct ParamBuffers {
  TLV_ADM *param = nullptr;
  std::vector<TLV_ADM *> aliases;
  ~ParamBuffers() {
    for (TLV_ADM *a : aliases) tlv_close(a);
    if (param != nullptr) tlv_close(param);
  }
};

bool writeParam(TLV_ADM *h, const Param &p, const std::string &v) {
  if (p.type == kNum) {
    const std::string n = numberForm(v);
    return tlv_witem(h, BAS_IT_NUMBER, p.name.c_str(), 0, n.c_str()) != nullptr;
  }
  const std::string t = p.type == kUString ? unsignedText(v) : v;
  return tlv_witem(h, BAS_IT_TEXT, p.name.c_str(), 0, t.c_str()) != nullptr;
}

// Runs code (a whole program in processor order) with the call's buffers:
// the run's block state.
void runBlock(BasicParamBlock *sub, BasicParamBlock *caller, Call &c) {
  sub->dialNo = caller != nullptr ? caller->dialNo : 0;
  if (caller != nullptr) {
    sub->sectHook = caller->sectHook;
    sub->fieldHook = caller->fieldHook;
    sub->varHook = caller->varHook;
    sub->sysFieldHook = caller->sysFieldHook;
    sub->gosubHook = caller->gosubHook;
  }
  ++c.decl->active;
  bas_ip_subr(sub);
  --c.decl->active;
  // The interpreter's current value: only a value of the evaluator's own
  // memory (a returned value is copied there); one that points into the
  // subroutine's code is gone with the code.
  if (bas_xcur != nullptr && bas_xcur->left != nullptr && bas_xcur->left->text != nullptr &&
      basx::inBlock(bas_xcur->left->text)) {
    c.result.assign(bas_xcur->left->text, bas_xcur->left->length);
    c.hasResult = true;
  }
}

// The live item of that name.
TLV_ITEMREF *namedItem(TLV_ADM *h, const std::string &name) {
  for (TLV_ITEMREF *r = tlv_sstart(h); r != nullptr; r = tlv_snext(h)) {
    if (tlv_typeData(r->item) == TLV_DT_DELETED || tlv_typeFid(r->item) == 0) continue;
    if (name == tlv_dataFid(r->item)) return r;
  }
  return nullptr;
}

// After the run: a subroutine that ended its program (err, warn, stop
// with data, a key, stop, exit) ends the calling program too, with its
// message. A Basic error is the call's failure (-9) and stays with the
// call: the exception it raises decides how the caller goes on.
void takeOver(const BasicParamBlock *sub, BasicParamBlock *caller) {
  if (caller == nullptr) return;
  const int s = sub->state;
  if (s == 1 || s == 2 || s == 6 || s == 7 || s == 10 || (s != BAS_ST_ERROR && sub->exitCode != 0)) {
    bas_ip_transferPb(sub, caller);
    if (BAS_FRAME *f = bas_frame()) bas_endCode(f);
  }
}

void subroutineCall(Call &c) {
  BAS_GUDECL &d = *c.decl;
  ParamBuffers bufs;
  char name[32];
  std::snprintf(name, sizeof name, "##ParamL%04d", bas_ip_nCalls() + (d.kind == kNusk ? 1 : 0));
  bufs.param = tlv_openUsr(name, 0, 512);
  if (bufs.param == nullptr) {
    c.state = kNoMemory;
    return;
  }
  tlv_admSetBufComment(bufs.param, "Local buffer for the Nusk subroutine");
  tlv_admSetBufType(bufs.param, kNoRemove);
  size_t next = 0;
  for (const Param &p : d.params) {
    if (p.type == kBuffer) {
      if (next >= c.args.size()) {
        c.state = kSubMismatch;
        return;
      }
      Arg &a = c.args[next++];
      TLV_ADM *h = argBuffer(c, a);
      if (h == nullptr) {
        c.state = kNoBuffer;
        return;
      }
      if (com_gbid(p.name.c_str(), 0, nullptr) != nullptr) {
        c.state = kBufferExists;
        return;
      }
      a.alias = tlv_openAlias(p.name.c_str(), h);
      if (a.alias == nullptr) {
        c.state = kNoMemory;
        return;
      }
      tlv_admSetBufType(a.alias, kNoRemove);
      bufs.aliases.push_back(a.alias);
    } else if (p.in) {
      std::string v;
      if (!inputValue(c, p, next, v)) {
        c.state = kSubMismatch;
        return;
      }
      if (!writeParam(bufs.param, p, v)) {
        c.state = kNoMemory;
        return;
      }
    } else if (!p.fixed) {
      ++next;
    }
  }
  if (next < c.args.size()) {
    c.state = kSubMismatch;
    return;
  }
  BasicParamBlock *caller = bas_block();
  TLV_ADM *sect = stk_veq_sectId(nullptr), *local = stk_veq_localId(nullptr);
  if (sect == nullptr) sect = c.ns.deflt;
  if (local == nullptr) local = c.ns.local;
  // The subroutine reads its parameters as ##name.
  const int pushed = stk_veq_pushBufferSetNoParam(nullptr, c.ns.dial, sect, local, sect);
  if (pushed != 0) stk_veq_setParamId(nullptr, bufs.param);
  char description[300];
  std::snprintf(description, sizeof description, "Procedure %.120s ( %.120s )", d.name.c_str(), d.target.c_str());
  int16_t debug = caller != nullptr ? caller->debug : 0;
  int runState = 0;
  int32_t basicErr = 0;
  if (d.kind == kNusk) {
    BasicParamBlock *sub = bas_ip_newSubr(d.target.c_str());
    if (sub == nullptr) {
      c.state = kNoMemory;
    } else {
      bas_ip_fillPb(sub, caller != nullptr ? caller->progName : "", c.ns.dial, sect, local,
                    caller != nullptr ? caller->keyType : nullptr, caller != nullptr ? caller->keyValue : nullptr,
                    debug, description);
      runBlock(sub, caller, c);
      runState = sub->state;
      basicErr = sub->basicErr;
      takeOver(sub, caller);
      bas_ip_deleteSubr(sub);
    }
  } else {
    std::string ref = d.target;
    if (!ref.empty() && ref[0] == '%') {
      const char *r = basx::resolve(ref.c_str(), c.ns);
      ref = r != nullptr ? r : "";
    }
    const size_t dot = ref.find('.');
    TLV_ADM *h = dot == std::string::npos ? c.ns.deflt : com_gbid(ref.substr(0, dot).c_str(), 0, nullptr);
    const std::string item = dot == std::string::npos ? ref : ref.substr(dot + 1);
    TLV_ITEMREF *it = h != nullptr ? namedItem(h, item) : nullptr;
    if (h == nullptr) {
      c.state = kNoBuffer;
    } else if (it == nullptr) {
      c.state = kNoField;
    } else {
      // The code is copied: the run may write into the buffer that holds it.
      const auto len = static_cast<size_t>(it->item + tlv_length(it->item) - it->value);
      std::vector<uint8_t> code(it->value, it->value + len);
      BasicParamBlock sub{};
      bas_ip_fillPb(&sub, caller != nullptr ? caller->progName : "", c.ns.dial, sect, local,
                    caller != nullptr ? caller->keyType : nullptr, caller != nullptr ? caller->keyValue : nullptr,
                    debug, description);
      sub.codeStart = code.data();
      sub.codeEnd = code.data() + code.size();
      runBlock(&sub, caller, c);
      runState = sub.state;
      basicErr = sub.basicErr;
      takeOver(&sub, caller);
    }
  }
  if (pushed != 0) stk_veq_pop(nullptr);
  if (c.state != kOk) return;
  if (basicErr != 0 || runState == BAS_ST_ERROR) {
    c.state = kSubFailed;
    return;
  }
  next = 0;
  for (const Param &p : d.params) {
    if (p.fixed) continue;
    if (next >= c.args.size()) break;
    const Arg &a = c.args[next++];
    if (!p.out || p.type == kBuffer || a.kind != 0) continue;
    const uint8_t *v = tlv_sfval(bufs.param, p.name.c_str());
    if (v != nullptr) bassputText(a.text.c_str(), c.ns.local, c.ns.deflt, c.ns.dial, reinterpret_cast<const char *>(v));
  }
}

struct Outcome {
  int retc;
  const char *name;
  uint16_t category;
  int number;
  const char *comment;
};

Outcome outcomeOf(int state, bool server) {
  if (state == 0) return {0, nullptr, 0, 0, nullptr};
  if (state > 0 && server) return {state, nullptr, 0, 0, nullptr};
  if (state > 0 || state <= -14) return {-6, "veqsys", STK_EXC_FATAL, state, ""};
  switch (state) {
    case -1: return {-1, "ups", STK_EXC_FATAL, 1800, "UPS not found"};
    case -2: return {-2, "ups", STK_EXC_FATAL, 1802, "Communication error"};
    case -5: return {-5, "ups", STK_EXC_ERROR, 1803, "Connection with server broken"};
    case kSubMismatch: return {-5, "nusk", STK_EXC_FATAL, 1003, "Declaration mismatch"};
    case kMissing: return {-3, "nusk", STK_EXC_FATAL, 1002, "Declaration missing"};
    case kBufferExists: return {-8, "veqdata", STK_EXC_FATAL, 1503, "Buffer already exists"};
    case kSubFailed: return {-7, "nusk", STK_EXC_FATAL, -7, "Subroutine execution failed"};
    case kUpsMismatch: return {-9, "ups", STK_EXC_FATAL, 1003, "Declaration mismatch"};
    case kNoBuffer: return {-8, "veqdata", STK_EXC_FATAL, 1502, "Buffer not found"};
    case kNoField: return {-8, "veqdata", STK_EXC_FATAL, 1500, "Field not found"};
    default: return {-4, "veqsys", STK_EXC_FATAL, 1100, "Memory cannot be allocated"};
  }
}

void publish(const Call &c) {
  const Outcome o = outcomeOf(c.state, c.decl != nullptr && c.decl->kind == kUps);
  bas_sretc(o.retc, 0, 0);
  if (o.name != nullptr)
    stk_except_pushExceptRetc(nullptr, o.name, o.category, static_cast<int16_t>(o.number), o.comment, o.retc,
                              nullptr);
}

// Both forms: the call's result text (empty on failure).
std::string runCall(BAS_STATE *st, void *decl, bool operatorForm) {
  Call c;
  c.decl = static_cast<BAS_GUDECL *>(decl);
  c.ns = basx::buffers(st);
  if (c.decl == nullptr) c.state = kMissing;
  const bool ok = collect(st, c, operatorForm);
  if ((ok || operatorForm) && c.state == kOk) {
    const int saved = st->error;
    if (c.decl->kind == kUps) serverCall(c, st);
    else subroutineCall(c);
    st->error = saved;
  }
  publish(c);
  return c.state == kOk || (c.state > 0 && c.decl->kind == kUps) ? c.result : std::string();
}

}  // namespace

extern "C" {

int bas_gu_decl(void *node, const char *kind) {
  if (node == nullptr || kind == nullptr) return kBadNode;
  sweep();
  std::unique_ptr<BAS_GUDECL> d(new (std::nothrow) BAS_GUDECL);
  if (d == nullptr) return kNoMemory;
  const int rc = buildDecl(static_cast<SDP_ADM *>(node), kind, d);
  if (rc != kOk) return rc;
  if (void *old = bas_scope_get_nusk_ups(d->name.c_str()); old != nullptr && isOwned(old) &&
                                                          static_cast<BAS_GUDECL *>(old)->active != 0)
    return kOk;  // in use: left alone
  if (bas_scope_nusk_ups(d.get(), d->name.c_str()) == 0) return kNoMemory;
  g_owned.push_back(std::move(d));
  sweep();
  return kOk;
}

void bas_gu_kill(void) { g_owned.clear(); }

const char *bas_gu_Decl_Name(void *decl) {
  return decl != nullptr ? static_cast<BAS_GUDECL *>(decl)->name.c_str() : nullptr;
}

void bas_gu_Decl_Delete(void *decl) {
  std::erase_if(g_owned, [decl](const std::unique_ptr<BAS_GUDECL> &d) { return d.get() == decl; });
}

int bas_gu_c_call(BAS_STATE *state, void *decl) {
  runCall(state, decl, false);
  return 0;
}

int bas_gu_c_func(BAS_STATE *state, void *decl) {
  const std::string r = runCall(state, decl, true);
  bs_push(1, BAS_VT_TEXT, r.c_str(), static_cast<int>(r.size()));
  return 0;
}

}  // extern "C"
