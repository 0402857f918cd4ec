// Control blocks of the data interchange handler: set-up, message buffer,
// release, and the time-out values of VEQ_DCTIMEOUT.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "veq/bind.h"
#include "veq/dih.h"
#include "veq/tlv_levl.h"

namespace {

constexpr std::size_t kTmoText = 31;  // characters of VEQ_DCTIMEOUT taken
constexpr long kTmoMax = 3276;        // a value outside -1..3,276 becomes this

struct EnvTimeouts {
  std::once_flag once;
  int32_t values[4] = {};
  int used = 0;
};

EnvTimeouts &envTimeouts() {
  static EnvTimeouts t;
  return t;
}

}  // namespace

extern "C" {

int dih_cbinit(DIH_CB **out, const char *envName, uint32_t minbufl) {
  const char *name = envName ? std::getenv(envName) : nullptr;
  const std::size_t nameLen = name ? std::strlen(name) + 1 : 0;
  // The port name is kept behind the block, so that freeing the block frees it.
  auto *cb = static_cast<DIH_CB *>(std::calloc(1, sizeof(DIH_CB) + nameLen));
  if (out) *out = cb;
  if (!cb) {
    dih_dump(nullptr, "DIH_CBINIT : Cannot allocate memory", 51);
    return 51;
  }
  if (name) {
    cb->port_name = reinterpret_cast<char *>(cb + 1);
    std::memcpy(cb->port_name, name, nameLen);
  }
  cb->minbufl = minbufl;
  return 0;
}

int dih_cbobid(DIH_CB *cb, uint16_t type, uint32_t size) {
  COM_DLL *ctx = comGetDllHandle();
  const uint32_t room = size > cb->minbufl ? size : cb->minbufl;
  TLV_ADM *f = tlvopen(ctx, nullptr, static_cast<int32_t>(room), 0, nullptr, 0, nullptr);
  TLV_ADM *level = f ? tlvloa(ctx, f, type, nullptr, nullptr) : nullptr;
  if (!level) {
    if (f) tlv_close(f);
    dih_dump(nullptr, "DIH_CBOBID : Cannot open TLV buffer", 51);
    return 51;
  }
  cb->bid = level;
  cb->btype = type;
  return 0;
}

int dih_cbcbid(DIH_CB *cb) {
  if (TLV_ADM *level = cb->bid) {
    TLV_ADM *f = level->father;
    if (f) tlv_lend(level);
    tlv_close(level);
    if (f) tlv_close(f);
  }
  cb->bid = nullptr;
  cb->btype = 0;
  return 0;
}

int dih_cbfree(DIH_CB *cb) {
  std::free(cb);
  return 0;
}

int dih_status(DIH_CB *, DNP_CONN *) { return 0; }

int dih_tmoparse(const char *text, int32_t values[4]) {
  if (!text) return 0;
  char buf[kTmoText + 1];
  std::strncpy(buf, text, kTmoText);
  buf[kTmoText] = '\0';
  int used = 0;
  char *field = buf;
  for (int i = 0; i < 4 && field; ++i) {
    char *comma = std::strchr(field, ',');
    if (comma) *comma = '\0';
    const char c = *field;
    if ((c >= '0' && c <= '9') || c == '+' || c == '-') {
      errno = 0;
      long v = std::strtol(field, nullptr, 10);
      if (errno == ERANGE || v < -1 || v > kTmoMax) v = kTmoMax;
      values[i] = static_cast<int32_t>(v);
      used |= 1 << i;
    }
    field = comma ? comma + 1 : nullptr;
  }
  return used;
}

void dih_cbtimeout(DIH_CB *cb, const int32_t defaults[4]) {
  EnvTimeouts &t = envTimeouts();
  std::call_once(t.once, [&t] { t.used = dih_tmoparse(std::getenv("VEQ_DCTIMEOUT"), t.values); });
  int32_t v[4];
  for (int i = 0; i < 4; ++i) v[i] = (t.used & (1 << i)) ? t.values[i] : defaults[i];
  cb->conn_retries = v[0];
  cb->conn_timeout = v[1];
  cb->exch_retries = v[2];
  cb->exch_timeout = v[3];
}

}  // extern "C"
