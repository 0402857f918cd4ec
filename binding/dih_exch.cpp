// The client's exchange, the server's receive and reply, and the settling
// of the message buffer after them.
#include "dih_int.h"
#include "veq/tlv_levl.h"

extern "C" {

int dih_exch(DIH_CB *cb) {
  if (!(cb->i_indic & DIH_I_CONNECTED)) {
    cb->i_indic |= DIH_I_PEREXCH;
    int rc = dih_func(DIH_CONNECT, cb, &cb->dual_port);
    if (rc < 0) {
      dih_dump(cb, "DIH_EXCH : Cannot connect with server", rc);
      return rc;
    }
  }
  int rc = dih_func(DIH_WRITE, cb, &cb->dual_port);
  if (rc != 0) {
    dih_dump(cb, "DIH_EXCH : Cannot send data to server", rc);
  } else if ((rc = dih_func(DIH_GET, cb, &cb->dual_port)) != 0) {
    dih_dump(cb, "DIH_EXCH : Cannot get data from server", rc);
  }
  if ((cb->i_indic & DIH_I_PEREXCH) || rc != 0) dih_func(DIH_DISCONNECT, cb, &cb->dual_port);
  if (rc != 0) return rc;
  if ((rc = dih_obsrea(cb)) != 0) dih_dump(cb, "DIH_EXCH : Cannot reallocate buffer", rc);
  return rc;
}

int dih_receiv(DIH_CB *cb) {
  cb->dual_port = nullptr;
  int rc = dih_func(DIH_GET, cb, &cb->dual_port);
  if (rc != 0) dih_dump(cb, "DIH_RECEIV : Cannot get data", rc);
  return rc;
}

int dih_reply(DIH_CB *cb) {
  int rc = dih_func(DIH_WRITE, cb, &cb->dual_port);
  if (rc != 0) {
    dih_dump(cb, "DIH_REPLY : Cannot write data", rc);
  } else if ((rc = dih_obsrea(cb)) != 0) {
    dih_dump(cb, "DIH_REPLY : Cannot reallocate buffer", rc);
  }
  return rc;
}

int dih_obsrea(DIH_CB *cb) {
  TLV_ADM *f = cb->bid ? cb->bid->father : nullptr;
  if (!f) {
    dih_dump(cb, "DIH_OBSREA : Father bid missing", 95);
    return 95;
  }
  tlv_lend(cb->bid);
  const uint32_t used = static_cast<uint32_t>(f->end - f->start);
  const uint16_t type = used >= 4 ? static_cast<uint16_t>(f->start[0] << 8 | f->start[1]) : 0;
  const uint32_t len = used >= 4 ? static_cast<uint32_t>(f->start[2] << 8 | f->start[3]) : 0;
  // A buffer that grew for a long message goes back to minbufl after a
  // short one. Caller memory is left as it is.
  if (cb->minbufl < f->size && len < cb->minbufl && !(f->flags & TLV_F_CALLERMEM)) {
    if (dih::resize(f, cb->minbufl, len) != 0) {
      dih::reopenLevel(cb, f, type);
      dih_dump(cb, "DIH_OBSREA : Cannot reallocate memory", 51);
      return 51;
    }
  }
  const bool reopened = dih::reopenLevel(cb, f, type);
  if ((type >> 8) == 0xD4 && reopened) return 0;
  dih_dump(cb, "DIH_OBSREA : Invalid TLV item", 51);
  return 51;
}

}  // extern "C"
