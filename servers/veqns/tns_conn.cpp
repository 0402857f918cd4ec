// Name server: reaching a node's ambassador (pipe test and identity), and
// the error items of failures.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "tns_srv.h"
#include "veq/bind.h"
#include "veq/bind_env.h"
#include "veq/bind_tbid.h"
#include "veq/dih.h"
#include "veq/dnp.h"
#include "veq/tai.h"
#include "veq/tlv_levl.h"
#include "veq/tns.h"
#include "veq/ups.h"

namespace {

// The ambassador's pipe: TAM_PORT, else the default port.
std::string tamPort() {
  const char *p = com_genv("TAM_PORT");
  return p && *p ? p : TAI_DEFPORT;
}

// Text items of a level, by name.
std::map<std::string, std::string> textItems(TLV_ADM *level) {
  std::map<std::string, std::string> out;
  for (TLV_ITEMREF *ref = tlv_sstart(level); ref; ref = tlv_snext(level)) {
    if (!tlv_typeFid(ref->item)) continue;
    const int32_t len = tlv_length(ref->item) - static_cast<int32_t>(ref->value - ref->item);
    int32_t k = 0;
    while (k < len && ref->value[k]) ++k;
    out[tlv_dataFid(ref->item)] = std::string(reinterpret_cast<char *>(ref->value), static_cast<std::size_t>(k));
  }
  return out;
}

}  // namespace

void tns_Error(const char *text, long code) {
  char num[24];
  std::snprintf(num, sizeof num, "%ld", code);
  veq_pack(UPS_P_STAT | UPS_P_REPLACE, UPS_T_TEXT, text, "msg", nullptr);
  veq_pack(UPS_P_STAT | UPS_P_REPLACE, UPS_T_TEXT, num, "rc", nullptr);
}

int tns_Connect(const char *node) {
  if (!tns_validNode(node)) return 90;
  TNS_PROVIDER rec;
  const std::string test = std::string("\\node\\") + node + "\\$TEST";
  if (int rc = tns_provider(test.c_str(), &rec)) {
    tns_Error("tns_provider", rc);
    return rc;
  }
  if (rec.type == TNS_NETBIOS) return -57;  // no NetBIOS transport on this platform
  if (rec.type == TNS_SOCKETS) return 0;
  const std::string pipe = std::string("\\node\\") + node + tamPort();
  DNP_CONN *conn = dnp_connect(pipe.c_str());
  if (!conn) {
    tns_Error("dnp_connect", -44);
    return -44;
  }
  dnp_disconnect(&conn);
  return 0;
}

int tns_tamconnect(const char *node) {
  if (!tns_validNode(node)) return 90;
  TAI_PB *pb = nullptr;
  if (int rc = tai_pball(&pb)) {
    tns_Error("tai_pball", rc);
    return rc;
  }
  if (int rc = tai_init()) {
    tns_Error("tai_init", rc);
    return rc;
  }
  DIH_CB *cb = tai_gdihcb();
  char *own = cb->port_name;
  std::string target = std::string("\\node\\") + node + (own ? own : TAI_DEFPORT);
  cb->port_name = target.data();
  tai_pbclr(pb);
  int rc = tai_func(TAI_IDENT, pb);
  cb->port_name = own;
  if (rc == 90) rc = 0;  // an ambassador without the request: success, no data
  else if (rc == 0) {
    TLV_ADM *level = cb->bid ? tlv_lor(cb->bid, 0xD403, nullptr, nullptr) : nullptr;
    if (!level) {
      tns_Error("TAI_B03_DATA", 95);
      rc = 95;
    } else {
      const auto items = textItems(level);
      tlv_close(level);
      for (const char *name : {"platform", "release", "turnover", "gendate"}) {
        const auto it = items.find(name);
        if (it == items.end()) {
          tns_Error(name, 95);
          rc = 95;
          break;
        }
        if ((rc = veq_pack(UPS_P_REPLACE, UPS_T_TEXT, it->second.c_str(), name, nullptr))) break;
      }
    }
  }
  tai_pbclr(pb);
  return rc;
}
