// Serving a work-file request: wfhfunc dispatches by operation, wfhfcont
// serves object-file requests and wfhquery directory requests, each with the
// search list its path bits select.
#include <cstring>

#include "wfh_int.h"

namespace {

// A request names its object without blanks and its directory without the
// ".koz" ending.
void trimNames(WFH_REQ *req) {
  req->name[sizeof req->name - 1] = '\0';
  if (char *blank = std::strchr(req->name, ' ')) *blank = '\0';
  req->dir[sizeof req->dir - 1] = '\0';
  size_t n = std::strlen(req->dir);
  if (n >= 4 && std::strcmp(req->dir + n - 4, ".koz") == 0) req->dir[n - 4] = '\0';
}

// The list and its count of private entries chosen by the path bits.
const char *chooseList(WFH_STATE *st, const WFH_REQ *req, bool caller, int *npriv) {
  *npriv = 0;
  if (caller && (req->path & WFH_P_CALLER)) return req->list;
  if (req->path & WFH_P_PRIVATE) {
    *npriv = st->npriv;
    return st->privlist;
  }
  if (req->path & WFH_P_FULL) {
    *npriv = st->npriv;
    return st->fulllist;
  }
  return st->deflist;
}

// The record whose request is req, if any.
WFH_BD *recordOf(WFH_STATE *st, const WFH_REQ *req) {
  COM_LINK *head = &wfhRegistry(st)->link;
  for (COM_LINK *l = head->next; l != head; l = l->next) {
    auto *bd = reinterpret_cast<WFH_BD *>(l);
    if (bd->req == req) return bd;
  }
  return nullptr;
}

}  // namespace

extern "C" {

int wfh_init(COM_DLL *) { return 0; }
int wfh_kill(COM_DLL *) { return 0; }
int wfh_fmaint(COM_DLL *) { return 0; }

int wfhfcont(COM_DLL *ctx) {
  WFH_STATE *st = wfhState(ctx);
  if (!st || !st->cur || !st->fcb) return 99;
  int npriv = 0;
  const char *list = chooseList(st, st->cur, false, &npriv);
  if (!list) return 99;
  return wfhffile(ctx, list, npriv, st->fcb, st->cur);
}

int wfhquery(COM_DLL *ctx) {
  WFH_STATE *st = wfhState(ctx);
  if (!st || !st->cur || !st->fcb) return 99;
  WFH_REQ *req = st->cur;
  int npriv = 0;
  const char *list = chooseList(st, req, true, &npriv);
  if (!list) return 99;
  if (req->action & WFH_A_LIST) {
    // The list itself; the buffer grows rather than cut it.
    uint32_t need = static_cast<uint32_t>(std::strlen(list)) + 1;
    if (!wfhGrow(st->fcb, need)) return 51;
    std::memcpy(st->fcb->data, list, need);
    return 0;
  }
  return wfhffile(ctx, list, npriv, st->fcb, req);
}

int wfhfunc(COM_DLL *ctx, int op, int flags, WFH_REQ *req) {
  WFH_STATE *st = wfhState(ctx);
  if (!st || !req) return 99;
  req->op = static_cast<uint16_t>(op);
  req->action = static_cast<uint8_t>(flags & 0xFF);
  req->path = static_cast<uint8_t>((flags >> 8) & 0xFF);
  req->result = 0;
  req->status = 0;
  st->cur = req;
  CFH_CB *fcb = st->fcb;
  if (op >= WFH_OP_CLOSE) {
    if (fcb) {
      fcb->data = static_cast<char *>(req->buf);
      fcb->size = req->bufsize;
      fcb->mode = req->mode;
      fcb->acheck = req->acheck;
      fcb->fmode = req->access;
      fcb->owns = 1;  // request buffers are this context's memory
      fcb->err = 0;
    }
    trimNames(req);
  }
  int rc;
  switch (op) {
    case WFH_OP_INIT: rc = wfh_init(ctx); break;
    case WFH_OP_KILL: rc = wfh_kill(ctx); break;
    case WFH_OP_OPEN: rc = wfhopen(ctx); break;
    case WFH_OP_CLOSE: rc = wfhclose(ctx); break;
    case WFH_OP_OBJECT: rc = wfhfcont(ctx); break;
    case WFH_OP_DIR: rc = wfhquery(ctx); break;
    case WFH_OP_MAINT: rc = wfh_fmaint(ctx); break;
    default: rc = 99; break;
  }
  if (op >= WFH_OP_OBJECT && op <= WFH_OP_MAINT && fcb) {
    // A read or a listing may have moved or grown the buffer; its record
    // follows it so that the buffer stays registered.
    if (fcb->data != req->buf) {
      if (WFH_BD *bd = recordOf(st, req)) {
        bd->buf = fcb->data;
        bd->size = static_cast<uint32_t>(fcb->size);
      }
    }
    req->buf = fcb->data;
    // A request counts at most 65,535 bytes of its (possibly larger) buffer.
    req->bufsize = static_cast<uint16_t>(fcb->size > 0xFFFF ? 0xFFFF : fcb->size);
    if (rc < 0 || rc == 95) {
      rc = 11;
      req->status = fcb->err;
    }
  }
  req->result = rc;
  return rc;
}

}  // extern "C"
