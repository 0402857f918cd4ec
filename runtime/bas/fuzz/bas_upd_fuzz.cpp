// Fuzz target of upd_buffers: any bytes as the value of a server reply's
// buffer constructor (items of any type, name and length) are copied into
// the runtime's buffers without reading or writing past them; buffers the
// reply named are closed again after each input.
#include <cstdint>
#include <string>
#include <vector>

#include "bas_fuzz_env.h"
#include "veq/bas_srv.h"
#include "veq/bind_tbid.h"

namespace {

int consume(const char *, TLV_ADM *buffer, const char *, const char *) {
  // The field-write hook reads every item it is given.
  size_t n = 0;
  if (buffer != nullptr)
    for (TLV_ITEMREF *r = tlv_sstart(buffer); r != nullptr; r = tlv_snext(buffer)) n += tlv_length(r->item);
  return static_cast<int>(n & 1);
}

struct Setup {
  BasEnv *env;
  TLV_ADM *fields;
};

Setup &setup() {
  static Setup *s = [] {
    auto *made = new Setup{bas_fuzzEnv(), tlv_openUsr("fields", 0, 256)};
    BAS_FUZZ_CHECK(made->fields != nullptr);
    tlv_admSetBufType(made->fields, 0x0100 | 0x0010);
    made->env->state.hook[1] = reinterpret_cast<BAS_HOOK>(reinterpret_cast<void (*)()>(consume));
    return made;
  }();
  return *s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 60000) return 0;
  Setup &s = setup();
  TLV_ADM *holder = tlv_openUsr("holder", 0, 70000);
  BAS_FUZZ_CHECK(holder != nullptr);
  TLV_ITEMREF *ref = tlv_witem(holder, 0xDC00, "reply", static_cast<int32_t>(size), data);
  if (ref == nullptr) {
    tlv_close(holder);
    return 0;
  }
  TLV_ADM *reply = tlv_iopen(nullptr, ref->item, nullptr, 0, nullptr);
  if (reply != nullptr) {
    std::vector<std::string> names;
    for (TLV_ITEMREF *r = tlv_sstart(reply); r != nullptr; r = tlv_snext(reply))
      if (tlv_typeFid(r->item) != 0) names.push_back(tlv_dataFid(r->item));
    const int rc = upd_buffers(&s.env->state, reply);
    BAS_FUZZ_CHECK(rc == 0 || rc == 51);
    tlv_close(reply);
    for (const std::string &n : names) {
      if (n == "fields" || n == "holder" || n == "curr" || n == "dial" || n == "sect" || n == "local" ||
          n == "customizing" || n == "b")
        continue;
      if (TLV_ADM *h = com_gbid(n.c_str(), 0, nullptr)) tlv_close(h);
    }
  }
  tlv_close(holder);
  return 0;
}
