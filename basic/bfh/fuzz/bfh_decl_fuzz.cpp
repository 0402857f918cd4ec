// Fuzz target of the declaration checks: the input's first byte chooses the
// declaration kind (and the calling convention), the rest, split at bytes
// 0 and 1, gives the texts of the declaration's items. syntaxFdecl (or, as
// bfh_sdecl_fuzz, syntaxSdecl) must answer a known result and a report of
// 0 or 1 errors; a declaration it accepts is packed and unpacked through
// the node entries, and the rebuilt texts must be accepted again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "veq/bfh.h"
#include "veq/bind.h"
#include "veq/bind_tlv.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

#ifdef BFH_FUZZ_STRUCT
const std::vector<const char *> kItems = {"struct_scope", "struct_ref", "struct_buffer", "struct_params"};
BFH_ENTRY &kCheck = syntaxSdecl;
BFH_ENTRY &kPut = putStructDecl;
BFH_ENTRY &kGet = getStructDecl;
constexpr uint16_t kNode = BFH_STRUCTDECL;
#else
const std::vector<const char *> kItems = {"func_scope", "func_ref", "func_dll", "func_func", "func_ret",
                                          "func_params"};
BFH_ENTRY &kCheck = syntaxFdecl;
BFH_ENTRY &kPut = putFuncDecl;
BFH_ENTRY &kGet = getFuncDecl;
constexpr uint16_t kNode = BFH_FUNCDECL;
#endif

std::string num(TLV_ADM *h, const char *name) {
  TLV_ITEMREF *ref = tlv_sitem(h, TLV_BYTES, name);
  return ref ? reinterpret_cast<const char *>(ref->value) : "";
}

// Checks the declaration in buf; true when it is accepted.
bool accepted(TLV_ADM *buf) {
  const int rc = kCheck(nullptr, buf, 0, 0);
  check(rc == 0 || rc == 6);
  if (rc) return false;
  const std::string errors = num(buf, "errors");
  check(errors == "+0" || errors == "+1");
  return errors == "+0";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 8000) return 0;
  check(comOpenDll() != nullptr);
  TLV_ADM *buf = tlv_open(nullptr, 0, 0, nullptr, 0, nullptr);
  check(buf != nullptr);
  static const char *const kTypes[] = {"dll", "nusk", "nuskField", "ups", "DLL", "other"};
  tlv_witem(buf, TLV_TEXT, "decl_type", 0, kTypes[(data[0] & 0x7F) % 6]);
  tlv_witem(buf, TLV_TEXT, "func_cconv", 0, data[0] & 0x80 ? "pascal" : "cdecl");
  std::string text;
  size_t item = 0;
  for (size_t i = 1; i <= size && item < kItems.size(); ++i) {
    if (i == size || data[i] == 0 || data[i] == 1) {
      tlv_witem(buf, TLV_TEXT, kItems[item++], 0, text.c_str());
      text.clear();
    } else {
      text.push_back(char(data[i]));
    }
  }

  if (accepted(buf)) {
    // Into a node, packed, unpacked, and fetched into a new step buffer.
    BFH_FORM *form = frmCreate(0, kNode);
    check(form && kPut(form, buf, 0, 0) == 0);
    SDP_ADM *h = sdp_open(nullptr, 256);
    check(h && sdp_naplev(h, 1, 2, 4, kNode));
    frmPack(form, 0, h);
    sdp_eaplev(h);
    SDP_ADM *r = sdp_oprd(nullptr, sdp_buffer(h));
    BFH_FORM *back = frmUnpack(0, r, sdp_current(r), 0);
    check(back != nullptr);
    TLV_ADM *again = tlv_open(nullptr, 0, 0, nullptr, 0, nullptr);
    tlv_witem(again, TLV_TEXT, "func_cconv", 0, data[0] & 0x80 ? "pascal" : "cdecl");
    if (kGet(back, again, 0, 0) == 0) check(accepted(again));
    tlv_close(again);
    frmRemove(back, 0);
    sdp_close(r);
    sdp_close(h);
    frmRemove(form, 0);
  }
  tlv_close(buf);
  return 0;
}
