// The six port operations of the data interchange handler (message format
// and pieces in veq/dih.h).
#include <algorithm>
#include <chrono>
#include <cstring>

#include "dih_int.h"
#include "veq/dis.h"
#include "veq/mem.h"
#include "veq/tlv_levl.h"

namespace {

using namespace std::chrono_literals;

constexpr int kEnableTries = 5;  // the first and four more, a second apart
constexpr int32_t kHeader = 4;   // bytes of an item header: type, number, length
// Connect retries, connect time-out, exchange retries, exchange time-out (s).
constexpr int32_t kServerTimeouts[4] = {0, 5, 10, 10};

uint16_t be16(const uint8_t *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// Ends the message level and gives its father, or null.
TLV_ADM *endLevel(DIH_CB *cb) {
  TLV_ADM *f = cb->bid ? cb->bid->father : nullptr;
  if (f) tlv_lend(cb->bid);
  return f;
}

// Type and length of the message (the father's first item); false when the
// buffer holds no whole item header.
bool message(TLV_ADM *f, uint16_t *type, uint32_t *len) {
  if (f->end - f->start < kHeader) return false;
  *type = be16(f->start);
  *len = be16(f->start + 2);
  return *len >= static_cast<uint32_t>(kHeader) && *len <= static_cast<uint32_t>(f->end - f->start);
}

// Points the father at buf (size bytes, used of them in use), keeping
// whether it owns that memory.
void repoint(TLV_ADM *f, uint8_t *buf, uint32_t size, uint32_t used) {
  const uint16_t callerMem = f->flags & TLV_F_CALLERMEM;
  tlv_reopen(f, buf, static_cast<int32_t>(size), static_cast<int32_t>(used));
  f->flags = static_cast<uint16_t>((f->flags & ~TLV_F_CALLERMEM) | callerMem);
}

}  // namespace

namespace dih {

int resize(TLV_ADM *f, uint32_t size, uint32_t used) {
  size += size & 1;
  const bool own = !(f->flags & TLV_F_CALLERMEM);
  void *mem = own ? comremem(f->ctx, f->start, size) : commem(f->ctx, size);
  if (!mem) return -1;
  if (!own) std::memcpy(mem, f->start, std::min(used, f->size));
  tlv_reopen(f, mem, static_cast<int32_t>(size), static_cast<int32_t>(used));
  f->flags &= static_cast<uint16_t>(~TLV_F_CALLERMEM);
  return 0;
}

bool reopenLevel(DIH_CB *cb, TLV_ADM *f, uint16_t type) {
  if (!(type & TLV_T_CONSTR)) return false;
  return tlvlow(f->ctx, f, type, nullptr, cb->bid) != nullptr;
}

}  // namespace dih

extern "C" {

int dih_enable(DIH_CB *cb, DNP_CONN **) {
  cb->server = 1;
  // A server waits on one client at most the exchange time-out (reads of a
  // message begun, writes to a client that does not read): the owner's
  // values, else VEQ_DCTIMEOUT's, else those of the ambassador connection.
  if (!cb->conn_retries && !cb->conn_timeout && !cb->exch_retries && !cb->exch_timeout)
    dih_cbtimeout(cb, kServerTimeouts);
  int rc = dis_enable(cb);
  for (int i = 1; rc < 0 && i < kEnableTries; ++i) {
    veq::kernel::sleep_for(1s, veq::dis::clock());
    rc = dis_enable(cb);
  }
  if (rc != 0) dih_dump(cb, "DIH_ENABLE : Cannot enable server", rc);
  return rc;
}

int dih_dsable(DIH_CB *cb, DNP_CONN **) {
  if (cb->dual_port) dis_disconnect(cb);
  dis_disable(cb);
  cb->dual_port = nullptr;  // a server's partner lived in the freed instance table
  return 0;
}

int dih_conn(DIH_CB *cb, DNP_CONN **) {
  if (dis_connect(cb) != 0) {
    dih_dump(cb, "DIH_CONN : Cannot connect", -44);
    return -44;
  }
  cb->i_indic |= DIH_I_CONNECTED;
  return 0;
}

int dih_disc(DIH_CB *cb, DNP_CONN **) {
  if (cb->i_indic & DIH_I_CONNECTED) {
    dis_disconnect(cb);
    cb->i_indic &= static_cast<uint8_t>(~DIH_I_CONNECTED);
  }
  return 0;
}

int dih_write(DIH_CB *cb, DNP_CONN **port) {
  TLV_ADM *f = endLevel(cb);
  if (!f) {
    dih_dump(cb, "DIH_WRITE : Father bid missing", 95);
    return 95;
  }
  uint16_t type = 0;
  uint32_t len = 0;
  int rc = 0;
  if (!message(f, &type, &len)) {
    // No whole item to send: nothing goes on the pipe.
    rc = 51;
  } else {
    // The first piece of min(minbufl, L) bytes, then pieces of at most
    // 2,048: each its own pipe message, handed to the pipe together.
    const uint32_t first = cb->minbufl ? std::min(cb->minbufl, len) : std::min<uint32_t>(dih::kPiece, len);
    int32_t sizes[1 + (0xFFFF + dih::kPiece - 1) / dih::kPiece];  // a first piece and the rest
    int32_t pieces = 0;
    for (uint32_t sent = 0; sent < len;) {
      const uint32_t n = sent ? std::min<uint32_t>(dih::kPiece, len - sent) : first;
      sizes[pieces++] = static_cast<int32_t>(n);
      sent += n;
    }
    rc = dis_write_pieces(cb, port, f->start, sizes, pieces);
  }
  dih::reopenLevel(cb, f, type);
  if (rc != 0) dih_dump(cb, "DIH_WRITE : Cannot write data", rc);
  return rc;
}

int dih_get(DIH_CB *cb, DNP_CONN **port) {
  TLV_ADM *f = endLevel(cb);
  if (!f) {
    dih_dump(cb, "DIH_GET : Father bid missing", -41);
    return -41;
  }
  const bool server = cb->server;
  uint16_t expected = 0;  // type E of the item in the buffer now
  uint32_t had = 0;
  message(f, &expected, &had);
  DNP_CONN *from = port ? *port : nullptr;  // client: its pipe; server: none, any client
  uint8_t *buf = f->start;
  uint32_t size = f->size;
  uint32_t got = 0, len = 0;
  uint16_t type = 0;
  bool header = true;
  int rc = 0;
  // A server reads only a client whose whole request is here.
  if (server && !from) dnp_whole((cb->u_indic & DIH_U_FIXED) ? static_cast<int32_t>(size) : 0);
  auto drop = [&](DNP_CONN *p) {  // a server drops a client that sent a broken message
    dnp_disconnect(&p);
    from = nullptr;
  };
  for (;;) {
    const uint32_t room = header ? size : len - got;
    DNP_CONN *p = from;
    const int n = dis_read(cb, &p, buf + got, static_cast<int32_t>(std::min<uint32_t>(room, dih::kPiece)),
                           header ? kHeader : 1);
    if (n < 0) {
      from = p;
      rc = n;
      break;
    }
    if (!header) {
      got += static_cast<uint32_t>(n);
      if (got >= len) break;
      continue;
    }
    if (n < kHeader) {
      // 0 to 3 bytes: a server forgets them (dis_read dropped that client);
      // a client has no use for a reply without a header.
      if (server) {
        from = nullptr;
        continue;
      }
      rc = 51;
      break;
    }
    type = be16(buf);
    len = be16(buf + 2);
    const bool broken = !(type & TLV_T_CONSTR) || len < static_cast<uint32_t>(kHeader);
    // A message of another type than the one in the buffer: a server drops
    // that client and waits for the next request; a client has been sent
    // something else than its reply, and waiting for another reply would
    // never end.
    if (broken || (cb->btype && type != expected)) {
      if (server) {
        drop(p);
        continue;
      }
      rc = 51;
      break;
    }
    if (!cb->btype) expected = type;
    if ((cb->u_indic & DIH_U_FIXED) && len > size) {
      if (server) drop(p);
      rc = -64;
      break;
    }
    from = p;
    got = static_cast<uint32_t>(n);
    if (got >= len) break;
    if (len > size) {
      if (dih::resize(f, len, got) != 0) {
        dih_dump(cb, "DIH_GET : Cannot reallocate memory", -41);
        if (server) drop(p);
        rc = -41;
        break;
      }
      buf = f->start;
      size = f->size;
    }
    header = false;
  }
  if (port) *port = from;
  if (rc == 0) {
    repoint(f, buf, size, len);
    if (dih::reopenLevel(cb, f, type)) {
      cb->btype = type;
      return 0;
    }
    rc = 51;
  }
  // The message level is left empty, of the type it had.
  repoint(f, buf, size, 0);
  const uint16_t keep = expected ? expected : cb->btype;
  if (keep & TLV_T_CONSTR) tlvloa(f->ctx, f, keep, nullptr, cb->bid);
  dih_dump(cb, "DIH_GET : Cannot get data", rc);
  if (rc == -42 && !server && (cb->u_indic & DIH_U_CLOSEDEMPTY)) return 0;
  return rc;
}

}  // extern "C"
