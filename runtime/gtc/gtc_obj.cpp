// Plug-in control objects: loading the pair of DLLs, the callback block,
// running and ending a control, and the statement gtc_op (hook 9).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../bas/bas_opnd.h"
#include "veq/bas.h"
#include "veq/bas_ip.h"
#include "veq/bas_var.h"
#include "veq/bind.h"
#include "veq/bind_fih.h"
#include "veq/bind_pool.h"
#include "veq/bind_gdat.h"
#include "veq/bind_tbid.h"
#include "veq/dmi_dbox.h"
#include "veq/gtc_rt.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_dllname.h"
#include "veq/vth.h"
#include "veq/vth_pool.h"

namespace {

const char *const kCtlNames[GTC_NCTL] = {"_ctlCurrent", "_ctlEvent",  "_ctlExecute",    "_ctlExit", "_ctlInit",
                                         "_ctlPack",    "_ctlUnpack", "_ctlObjectType", "_ctlError"};
const char *const kFrmNames[GTC_NFRM] = {"_frmConsist", "_frmCopy",   "_frmCreate",  "_frmPack",
                                         "_frmRemove",  "_frmUnpack", "_frmExchange"};
enum { kCurrent, kEvent, kExecute, kExit, kInit, kPack, kUnpack, kObjType, kError };
enum { kConsist, kCopy, kCreate, kFrmPack, kRemove, kFrmUnpack, kExchange };

GTC_OBJ *g_current = nullptr;
constexpr uint32_t kMaxPacket = 65280;  // the largest item a packet may become
constexpr uint32_t kMaxObject = 65535;  // an object buffer's size is 16 bits
constexpr int kPoolGet = 3, kPoolMake = 0, kPoolDestroy = 1, kPoolRelease = 7, kPoolRegister = 11,
              kPoolUnregister = 12;

GTC_OBJ *obj(GTC_HOST host) { return reinterpret_cast<GTC_OBJ *>(host); }

template <class F>
F entry(GTC_OBJ *o, int i) {
  return reinterpret_cast<F>(o->ctl[i]);
}
intptr_t form(GTC_OBJ *o, int i, intptr_t a, intptr_t b = 0, intptr_t c = 0, intptr_t d = 0) {
  auto f = reinterpret_cast<GTC_FRMPROC>(o->frm[i]);
  return f ? f(a, b, c, d) : 0;
}

// ---- Callbacks ----

intptr_t calbWindow(GTC_HOST host, uint32_t hwnd) {
  GTC_OBJ *o = obj(host);
  o->window = hwnd;
  if (o->windowEntry) vth_frls(static_cast<VTH_LS *>(o->windowEntry));
  o->windowEntry = vth_mels(0x1000, hwnd);
  VTH_LS *top = vth_lsTop();
  return top ? vth_acwi(vth_lsHwndFrame(top)) : 0;
}
intptr_t calbExit(GTC_HOST) { return 1; }
intptr_t calbCancel(GTC_HOST) { return 2; }
intptr_t calbMenu(GTC_HOST) { return 3; }
intptr_t calbClick(GTC_HOST) { return 4; }
intptr_t calbNone(GTC_HOST) { return 0; }
intptr_t calbDclick(GTC_HOST) { return 5; }
intptr_t calbHelp(GTC_HOST) { return 15; }
GTC_DATA formatUnpack(GTC_HOST host, SDP_ADM *packet, SDP_ITEM *item, intptr_t value) {
  GTC_OBJ *o = obj(host);
  return form(o, kFrmUnpack, o->bufferId, reinterpret_cast<intptr_t>(packet), reinterpret_cast<intptr_t>(item),
              value);
}
intptr_t formatPack(GTC_HOST host, GTC_DATA data, SDP_ADM *packet) {
  GTC_OBJ *o = obj(host);
  return form(o, kFrmPack, data, o->bufferId, reinterpret_cast<intptr_t>(packet));
}
GTC_DATA formatCreate(GTC_HOST host, uint16_t nid) {
  GTC_OBJ *o = obj(host);
  return form(o, kCreate, o->bufferId, nid);
}
GTC_DATA formatCopy(GTC_HOST host, GTC_DATA data) { return form(obj(host), kCopy, data, obj(host)->bufferId); }
intptr_t formatRemove(GTC_HOST host, GTC_DATA data) { return form(obj(host), kRemove, data, obj(host)->bufferId); }
intptr_t formatConsist(GTC_HOST host, GTC_DATA data) { return form(obj(host), kConsist, data, obj(host)->bufferId); }
intptr_t formatExchange(GTC_HOST host, void *request) {
  if (!request) return reinterpret_cast<intptr_t>(comGetDllHandle());
  return form(obj(host), kExchange, reinterpret_cast<intptr_t>(request));
}
intptr_t dlgMsg(GTC_HOST, intptr_t message) {
  return reinterpret_cast<intptr_t>(vth_dlgmsg(static_cast<int32_t>(message)));
}
intptr_t shortcut(int shift, int ctrl, int alt, int character, int fkey) {
  return dmi_scut(shift, ctrl, alt, character, fkey);
}

void freeStrings(GTC_OBJ *o) {
  std::free(o->contentsBuffer);
  std::free(o->contentsItem);
  std::free(o->objectName);
  o->contentsBuffer = o->contentsItem = o->objectName = nullptr;
}

char *dup(const char *s) { return s ? strdup(s) : nullptr; }

// The SDP packet of the contents item, when its data is a packet.
void contents(GTC_OBJ *o) {
  TLV_ADM *b = tlv_gbid(o->contentsBuffer, 0, 0);
  if (!b) return;
  uint16_t type = 0;
  HOI_ROOT *root = hoi_cddr();
  const char *data = com_gdata(1, o->contentsItem, b, b, root ? root->dial : nullptr, &type);
  TLV_ITEMREF *r = tlv_sitem(b, TLV_BYTES, o->contentsItem);
  if (!data || !r) return;
  const auto *v = reinterpret_cast<const uint8_t *>(r->value);
  uint32_t n = static_cast<uint32_t>(reinterpret_cast<const uint8_t *>(r->item) + tlv_length(r->item) - v);
  if (n >= 4 && v[0] == 0xD4 && v[1] == 0x04 && v[2] == 0x00 && v[3] == 0xFF)
    o->packet = sdp_oprdl(nullptr, reinterpret_cast<const SDP_ITEM *>(v), n);
}

// The object's packet written as an application object: the codes of
// gtc_objwrite.
int writePacket(GTC_OBJ *o, SDP_ADM *p, const char *name) {
  if (!p || !sdp_first(p) || sdp_bufused(p) == 0) return 2;
  const uint32_t used = sdp_bufused(p);
  if (used >= kMaxObject) return -5;
  char part[256], object[256];
  if (!name || gtc_objname(name, part, object, sizeof part) != 0) return 4;
  uint8_t *buf = nullptr;
  if (fih_BufAlloc(static_cast<uint16_t>(used), &buf) != 0 || !buf) return -4;
  std::memcpy(buf, sdp_buffer(p), used);
  int32_t *st = nullptr;
  const int rc = fih_Write(&st, static_cast<int>(gtc_objtype(o)), object, part, &buf);
  fih_BufFree(&buf);
  return rc == 0 ? 0 : 2;
}

// A new packet (4,096 bytes to start with) that ctlPack filled, *rc its
// answer; none, with *rc -4, when no packet could be opened.
SDP_ADM *packNew(GTC_OBJ *o, intptr_t *rc) {
  SDP_ADM *p = sdp_open(nullptr, 4096);
  *rc = p ? entry<GTC_CTLPACK>(o, kPack)(o->control, p) : -4;
  return p;
}

// Gives the pool entry of the last read back to the pool.
void releasePoolBuf(GTC_OBJ *o) {
  if (!o->pool || !o->poolBuf) return;
  o->pool->buf = o->poolBuf;
  com_pool(kPoolRelease, o->pool);
  o->poolBuf = nullptr;
}

// The data of the field a reference names and its length: the item whose
// value the interpreter's lookup answers, searched in the buffers the
// reference may name.
const uint8_t *fieldData(BAS_STATE *state, const std::string &ref, uint32_t *length) {
  const char *data = bassgetData(ref.c_str(), state->step, state->sect, state->dial);
  if (!data) return nullptr;
  std::string name = ref;
  TLV_ADM *named = nullptr;
  if (size_t dot = ref.find('.'); dot != std::string::npos) {
    named = tlv_gbid(ref.substr(0, dot).c_str(), 0, 0);
    name = ref.substr(dot + 1);
  }
  for (TLV_ADM *b : {named, state->step, state->sect, state->dial}) {
    TLV_ITEMREF *r = b ? tlv_sitem(b, TLV_BYTES, name.c_str()) : nullptr;
    if (r && reinterpret_cast<const char *>(r->value) == data) {
      *length = static_cast<uint32_t>(reinterpret_cast<const uint8_t *>(r->item) + tlv_length(r->item) - r->value);
      return r->value;
    }
  }
  return nullptr;
}

// ---- gtc_op ----

int gtcOp(BAS_STATE *state, const uint8_t *, int) {
  GTC_OBJ *o = g_current;
  int sub = 0;
  if (!basst::subOperation(state, &sub)) return BAS_E_CODE;
  if (!o) return 0;
  basst::Operands ops(state);
  basst::Value v;
  std::string procName;
  if (sub == 0 || sub == 1) {
    if (!ops.next(v)) return ops.err();
    procName = v.text;
  }
  // Arguments: the text, or the id of a referenced buffer.
  intptr_t args[2] = {0, 0};
  std::string copy[2];
  for (int i = 0; i < 2 && ops.more(); ++i) {
    if (!ops.next(v)) return ops.err();
    copy[i] = v.text;
    TLV_ADM *b = v.bufferRef() ? tlv_gbid(v.text.c_str(), 0, 0) : nullptr;
    args[i] = v.bufferRef() ? reinterpret_cast<intptr_t>(b) : reinterpret_cast<intptr_t>(copy[i].c_str());
  }
  intptr_t rc = 0;
  switch (sub) {
    case 0:
    case 1: {
      void *p = nullptr;
      if (gtc_proc(o, sub, procName.c_str(), &p) != 0) return 0;
      auto f = reinterpret_cast<GTC_FRMPROC>(p);
      if (sub == 0) {
        rc = f(o->control, args[0], args[1], 0);
      } else {
        auto cur = entry<GTC_CTLCURRENT>(o, kCurrent);
        rc = f(cur ? cur(o->control) : 0, o->bufferId, args[0], args[1]);
      }
      break;
    }
    case 2:
      if (o->packet) o->packet = sdp_close(o->packet);
      rc = gtc_objread(o, copy[0].empty() ? nullptr : copy[0].c_str());
      break;
    case 4: {
      // The control's data packed into a field, when it fits an item.
      SDP_ADM *p = packNew(o, &rc);
      if (!p) break;
      const uint32_t n = sdp_bufused(p);
      if (rc == 0 && n > 0 && n < kMaxPacket)
        bassputOctet(copy[0].c_str(), state->step, state->sect, state->dial, static_cast<int32_t>(n),
                     sdp_buffer(p));
      sdp_close(p);
      break;
    }
    case 3: {
      // The control's data packed and written as an application object.
      SDP_ADM *p = packNew(o, &rc);
      if (!p) break;
      if (rc == 0) rc = writePacket(o, p, copy[0].c_str());
      sdp_close(p);
      break;
    }
    case 5: {
      // The control's data unpacked from a field that holds a packet.
      uint32_t n = 0;
      const uint8_t *data = fieldData(state, copy[0], &n);
      if (o->packet) o->packet = sdp_close(o->packet);
      SDP_ADM *p = data && n > 0 ? sdp_oprdl(nullptr, reinterpret_cast<const SDP_ITEM *>(data), n) : nullptr;
      if (!p) {
        rc = -4;
        break;
      }
      entry<GTC_CTLUNPACK>(o, kUnpack)(o->control, p);
      sdp_close(p);
      rc = 0;
      break;
    }
    default:
      break;
  }
  bas_sbasrc(static_cast<int32_t>(rc));
  return 0;
}

}  // namespace

extern "C" {

void gtc_mkproc(GTC_CB *cb, int suppressClick) {
  *cb = GTC_CB{calbWindow,   calbExit,     calbCancel,    calbMenu,     suppressClick ? calbNone : calbClick,
               calbDclick,   formatUnpack, formatPack,    formatCreate, formatCopy,
               formatRemove, formatConsist, formatExchange, dlgMsg,     shortcut,
               calbHelp};
}

void gtc_frproc(GTC_CB *cb) { *cb = GTC_CB{}; }

GTC_OBJ *gtc_current(void) { return g_current; }

GTC_OBJ *gtc_init(const GTC_START *start) {
  if (!start) return nullptr;
  auto *o = static_cast<GTC_OBJ *>(std::calloc(1, sizeof(GTC_OBJ)));
  if (!o) return nullptr;
  o->previous = g_current;
  o->bufferId = start->bufferId;
  gtc_mkproc(&o->callbacks, start->suppressClick);
  bool ok = start->ctlDll && start->frmDll &&
            gtc_ldll(start->ctlDll, &o->ctlModule, kCtlNames, GTC_NCTL, o->ctl) == 0 &&
            gtc_ldll(start->frmDll, &o->frmModule, kFrmNames, GTC_NFRM, o->frm) == 0;
  if (ok) {
    VTH_GLOB *g = vth_glob();
    uint32_t parent = g && g->primary ? vth_lsHwndClient(g->primary) : 0;
    VTH_LS *top = vth_lsTop();
    uint32_t owner = top ? vth_lsHwndFrame(top) : 0;
    o->control = entry<GTC_CTLINIT>(o, kInit)(start->current, parent, owner, reinterpret_cast<GTC_HOST>(o),
                                              &o->callbacks, start->title, start->x, start->y, start->cx,
                                              start->cy, start->workFile ? start->workFile : "");
    ok = o->control != 0;
  }
  if (!ok) {
    gtc_fdll(&o->ctlModule);
    gtc_fdll(&o->frmModule);
    gtc_frproc(&o->callbacks);
    std::free(o);
    return nullptr;
  }
  g_current = o;
  bas_proc(9, reinterpret_cast<BAS_HOOK>(gtcOp));
  if (start->contentsBuffer && start->contentsItem) {
    o->contentsBuffer = dup(start->contentsBuffer);
    o->contentsItem = dup(start->contentsItem);
    contents(o);
  } else if (start->objectName) {
    o->objectName = dup(start->objectName);
    gtc_objread(o, nullptr);
  }
  return o;
}

int gtc_execute(GTC_OBJ *o, intptr_t *reason, intptr_t active) {
  if (reason) *reason = 0;
  if (!o) return 2;
  if (o->windowEntry) {
    vth_tpls(static_cast<VTH_LS *>(o->windowEntry));
    if (VTH_LS *top = vth_lsTop()) vth_acwi(vth_lsHwndFrame(top));
  }
  o->running = 1;
  intptr_t r = entry<GTC_CTLEXECUTE>(o, kExecute)(o->control, reinterpret_cast<GTC_HOST>(o), &o->callbacks,
                                                  o->packet, active);
  o->running = 0;
  if (o->packet) o->packet = sdp_close(o->packet);
  if (reason) *reason = r;
  if (r == -1) return 7;
  if (r == 0 && o->contentsBuffer && o->contentsItem) {
    intptr_t packed = 0;
    if (SDP_ADM *p = packNew(o, &packed)) {
      if (packed == 0) {
        if (TLV_ADM *b = tlv_gbid(o->contentsBuffer, 0, 0)) {
          const SDP_ITEM *first = sdp_first(p);
          uint32_t n = first ? sdp_length(first) : 0;
          tlv_witem(b, TLV_BYTES, o->contentsItem, static_cast<int32_t>(n), first);
        }
      }
      sdp_close(p);
    }
  }
  return 1;
}

intptr_t gtc_event(GTC_OBJ *o, intptr_t event) { return o ? entry<GTC_CTLEVENT>(o, kEvent)(o->control, event) : 2; }
intptr_t gtc_error(GTC_OBJ *o) { return o ? entry<GTC_CTLERROR>(o, kError)(o->control) : 0; }
intptr_t gtc_objtype(GTC_OBJ *o) { return o ? entry<GTC_CTLOBJTYPE>(o, kObjType)(o->control) : 2; }

int gtc_exit(GTC_OBJ *o) {
  if (!o) return 0;
  if (o->windowEntry) vth_frls(static_cast<VTH_LS *>(o->windowEntry));
  if (VTH_LS *top = vth_lsTop()) vth_acwi(vth_lsHwndFrame(top));
  entry<GTC_CTLEXIT>(o, kExit)(o->control);
  gtc_fdll(&o->ctlModule);
  gtc_fdll(&o->frmModule);
  gtc_frproc(&o->callbacks);
  if (o->packet) sdp_close(o->packet);
  if (o->pool) {
    releasePoolBuf(o);
    com_pool(kPoolDestroy, o->pool);
    com_pool(kPoolUnregister, o->pool);
  }
  freeStrings(o);
  // Objects end in the order they were made; one that is not on top is
  // taken out of the stack all the same.
  if (g_current == o) {
    g_current = o->previous;
  } else {
    for (GTC_OBJ *p = g_current; p; p = p->previous)
      if (p->previous == o) p->previous = o->previous;
  }
  std::free(o);
  if (!g_current) bas_proc(9, nullptr);
  return 0;
}

int gtc_objread(GTC_OBJ *o, const char *name) {
  if (!o) return 2;
  const intptr_t kind = gtc_objtype(o);
  if (kind == 2) return 1;
  if (!o->pool) {
    COM_POOLRQ *rq = nullptr;
    if (com_pool(kPoolRegister, &rq) != 0 || !rq) return 2;
    rq->kind = static_cast<uint16_t>(kind);
    rq->max = static_cast<int32_t>(kMaxPacket);
    rq->bufsize = 4096;
    if (com_pool(kPoolMake, rq) != 0) {
      com_pool(kPoolUnregister, rq);
      return 2;
    }
    o->pool = rq;
  }
  const char *n = name ? name : o->objectName;
  if (!n) return 2;
  char part[256], object[256];
  if (gtc_objname(n, part, object, sizeof part) != 0) return 4;
  COM_POOLRQ *rq = o->pool;
  rq->dir = part;
  rq->name = object;
  rq->buf = nullptr;
  const int rc = vth_pool_readObject(kPoolGet, rq);
  uint8_t *buf = rq->buf;
  rq->dir = rq->name = nullptr;
  if (rc != 0 || !buf) return 2;
  // The packet of the new read replaces the last one's.
  if (o->packet) o->packet = sdp_close(o->packet);
  releasePoolBuf(o);
  o->poolBuf = buf;
  int16_t size = 0;
  fih_BufSize(&buf, &size);
  const uint32_t have = static_cast<uint16_t>(size);
  const uint32_t n2 = have >= 8 ? std::min(sdp_length(reinterpret_cast<const SDP_ITEM *>(buf)), have) : 0;
  o->packet = n2 ? sdp_oprdl(nullptr, reinterpret_cast<const SDP_ITEM *>(buf), n2) : nullptr;
  return o->packet ? 0 : 2;
}

int gtc_objwrite(GTC_OBJ *o, const char *name) {
  if (!o) return 2;
  return writePacket(o, o->packet, name ? name : o->objectName);
}

}  // extern "C"
