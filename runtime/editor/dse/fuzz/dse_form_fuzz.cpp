// Fuzz target: a data section object from outside, attached in place of a
// section's object, displayed, received with keys from the input, sent to
// and written into a page description and back. The input's first byte
// chooses the object: even, two bytes its length (little-endian) and the
// object follow; odd, a form of five fields with up to 16 patches (a byte
// their count, then three bytes each: offset, value) follows, so that the
// input cycle is reached often. The section is also printed (form and
// print positions). Then keys of three bytes each (kind, a, b:
// kind bit 0 a key a/b of the types the editor knows, else the character a
// typed). Every path must end with a result, never read or write outside
// the object, the buffers or the form. Field code in the objects (pre-field,
// post-field, duplicate and default-value options) runs with a statement
// budget per run, and never reaches the workstation: command lines, files
// and trees, objects and servers and buf_op's file operations are refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "veq/bas_data.h"
#include "veq/bas_ip.h"
#include "veq/bind.h"
#include "veq/bind_fih.h"
#include "veq/bind_rtb.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/com.h"
#include "veq/dse.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_ddrtb.h"
#include "veq/hoi_func.h"
#include "veq/hoi_pb.h"
#include "veq/pcconv.h"
#include "veq/slh.h"
#include "veq/ssm.h"
#include "veq/ssm_rec.h"
#include "veq/tlv_levl.h"
#include "veq/vth.h"
#include "veq/vth_key.h"
#include "veq/vth_pm.h"
#include "../tests/dse_build.h"

namespace {

constexpr size_t kMaxKeys = 48;

// Statements of fuzzed field code: a budget per input, and none that reach
// the workstation.
constexpr int kOverBudget = 99;
BAS_STMT g_original[50];
int g_left = 0;

int budgeted(BAS_STATE *state, const uint8_t *stmt, int opcode) {
  if (--g_left < 0) return kOverBudget;
  const BAS_STMT h = opcode >= 0 && opcode < 50 ? g_original[opcode] : bas_ni;
  return h(state, stmt, opcode);
}

// buf_op without its file and object operations.
int bufferOperations(BAS_STATE *state, const uint8_t *stmt, int opcode) {
  const uint8_t *sub = state->cursor;
  if (sub < state->end && *sub >= 5 && *sub <= 13) return bas_ni(state, stmt, opcode);
  return bas_bufop(state, stmt, opcode);
}

void gateCode() {
  for (int i = 0; i < 50; ++i) {
    g_original[i] = bas_st_tab[i];
    bas_st_tab[i] = budgeted;
  }
  for (int op : {31, 33, 34}) g_original[op] = bas_ni;
  g_original[13] = bufferOperations;
}

struct Runtime {
  KOZ_PB *pb = nullptr;
  SSM_SD *sd = nullptr;
  std::vector<uint8_t> base, rich;
  std::string dir = (std::filesystem::temp_directory_path() / "dsefzXXXXXX").string();
  bool ok = false;
  Runtime() {
    setenv("VEQ_DISPLAY", "headless", 1);
    gateCode();
    static COM_RTBRIDGE bridge{};
    if (comOpenDll() == nullptr || hoi_pball(&pb, 0) != 0 || hoi_ddstart(pb) != 0) return;
    hoi_cddr()->curr = hoi_cddr()->globalCurr = tlv_openUsr("curr", 0, 4096);
    hoi_rtbridge(&bridge);
    comSetRtBridge(&bridge);
    if (vth_pmin() < 0 || hoi_func(0, 0, &pb) != 0) return;
    VTH_LS *prim = vth_opls("Desk", 30, 100, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
    if (prim == nullptr || vth_opwi(prim, 0, 0, 0, 0, 0, 30, 100) == nullptr) return;
    hoi_pbput16(pb, HOI_SEC_LEN, 0);
    if (hoi_func(2, 0, &pb) != 0 || mkdtemp(dir.data()) == nullptr) return;
    hoi_cddr()->background = 1;  // a read past the keys ends with 3/0
    HOI_DD *dd = hoi_cddr()->cur;
    std::free(dd->dirPath);
    dd->dirPath = strdup(dir.c_str());
    int32_t *st = nullptr;
    fih_Open(&st);
    using dsetest::Field;
    base = dsetest::object({Field{"A", 0x21, 0x80, 0, 8, 8, 0, 0, 1, 2, {}},
                            Field{"N", 0x20, 0x82, uint16_t(2 | 1 << 4), 9, 10, 0, 0, 2, 2, {}}},
                           "ZZZ.ZZ9,99", 6, 40);
    rich = dsetest::object(
        {Field{"ACC", 0x21, 0x82, 0, 10, 10, 2, 0, 1, 2, {{5, std::string(1, '\0') + char(5)}}},
         Field{"AMT", 0x20 | 0x80, 0x82 | 0x10, uint16_t(2 | 1 << 4), 9, 10, 1, 0, 2, 2, {{4, "0guide"}}},
         Field{"F", 0x20, 0x80 | 0x08, uint16_t(3 | 2 << 4 | 10 << 6), 8, 8, 0, 3, 2, 20, {}},
         Field{"EV", 0x21 | 0x40, 0x20, 0, 4, 4, 0, 0, 3, 2,
               {{5, std::string(1, '\0') + char(3) + "xEVT" + std::string(1, '\0')}, {16, "0"}}},
         Field{"T", 0x35, 0x01 | 0x40, 0, 30, 12, 0, 0, 4, 2, {{9, "'>dl"}}}},
        "ZZZ.ZZ9,99ZZZZ9.999", 6, 40, {{9, "'keys"}});
    uint8_t *buf = nullptr;
    if (fih_BufAlloc(static_cast<uint16_t>(base.size()), &buf) != 0) return;
    std::memcpy(buf, base.data(), base.size());
    std::memcpy(buf, "FZ\0\0\0\0", 6);
    com_pcwr(buf);
    const int rc = fih_Write(&st, 'S', "FZ", dir.data(), &buf);
    fih_BufFree(&buf);
    if (rc != 0) return;
    hoi_pbput16(pb, HOI_FORM_NO, static_cast<uint16_t>(-1));
    hoi_pbput16(pb, HOI_SEC_LEN, 6);
    hoi_pbput16(pb, HOI_SEC_WIDTH, 40);
    hoi_pbput16(pb, HOI_SEC_MLEN, 0);
    pb->bytes[HOI_SEC_PLACE] = 17;
    pb->bytes[HOI_SEC_EXP] = 0;
    std::memset(pb->bytes + HOI_SEC, 0, HOI_SEC_SIZE);
    std::memcpy(pb->bytes + HOI_SEC, "FZ", 2);
    if (hoi_func(0x4007, 1 | SSM_DATA << 8 | 0x8000, &pb) != 0) return;
    ssm_cfps(dd, nullptr, nullptr, &sd);
    ok = sd != nullptr;
  }
};

// Keys of the types the editor acts on: commands (3), field keys (8) and
// the types from 23.
void typeKeys(const uint8_t *p, size_t n) {
  static const uint8_t kTypes[] = {3, 8, 8, 8, 23, 24, 25, 26, 29, 30, 31};
  std::string text;
  for (size_t i = 0; i + 3 <= n && i / 3 < kMaxKeys; i += 3) {
    if ((p[i] & 1) != 0) {
      vth_keybuf(text.empty() ? nullptr : text.c_str(), kTypes[p[i + 1] % sizeof kTypes], p[i + 2]);
      text.clear();
    } else if (p[i + 1] >= 0x20 && p[i + 1] < 0x7F) {
      text.push_back(static_cast<char>(p[i + 1]));
    }
  }
  if (!text.empty()) vth_keybuf(text.c_str(), 8, 5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Runtime rt;
  if (!rt.ok || size < 3) return 0;
  g_left = 2000;
  // Each input starts alike: _auto as the input's first byte says, no keys.
  slh_switch((data[0] & 2) != 0 ? SLH_ON : SLH_OFF, 0);
  vth_kbclr();
  std::vector<uint8_t> object;
  const uint8_t *keys = nullptr;
  size_t nkeys = 0;
  if ((data[0] & 1) == 0) {
    const size_t len = std::min<size_t>(data[1] | size_t(data[2]) << 8, size - 3);
    object.assign(data + 3, data + 3 + len);
    keys = data + 3 + len;
    nkeys = size - 3 - len;
  } else {
    object = rt.rich;
    size_t at = 2;
    for (int i = 0; i < (data[1] & 15) && at + 3 <= size; ++i, at += 3) {
      object[(data[at] | size_t(data[at + 1]) << 8) % object.size()] = data[at + 2];
    }
    keys = data + std::min(at, size);
    nkeys = size - std::min(at, size);
  }
  const uint8_t *obj = object.data();
  const size_t len = object.size();
  if (dse_attobj(rt.sd, obj, static_cast<uint32_t>(len), nullptr) == 0) {
    dse_displ(rt.sd, 0, rt.sd->rows);
    typeKeys(keys, nkeys);
    hoi_pbput32(rt.pb, HOI_RC, len > 40 ? obj[40] % 11 : 0);
    hoi_func(4, len > 41 && (obj[41] & 1) ? 0x4000 | 0x8000 : 0x4000, &rt.pb);
    vth_kbclr();
    hoi_pbput32(rt.pb, HOI_RC, 0);
    hoi_func(5, 0x4000 | 1, &rt.pb);
    // Protection and an attribute (from the object's bytes) for named fields.
    if (TLV_ADM *db = hoi_bopen(&rt.pb)) {
      tlv_dall(db);
      tlv_witem(db, 0xC402, nullptr, 7, "A\0N\0T\0");
      const uint8_t attr[4] = {len > 42 ? obj[42] : uint8_t(0), len > 43 ? obj[43] : uint8_t(0),
                               len > 44 ? obj[44] : uint8_t(0), len > 45 ? obj[45] : uint8_t(0)};
      if (len > 47 && (obj[47] & 1) != 0) tlv_witem(db, 0xC407, nullptr, 4, attr);
      hoi_func(5, 0x1000 | 0x02 | (len > 46 ? obj[46] & 0x30u : 0u), &rt.pb);
    }
    if (TLV_ADM *page = tlv_open(nullptr, 512, 0, nullptr, 0, nullptr)) {
      if (dse_pded(rt.sd, page) == 0) {
        if (TLV_ADM *level = tlv_lor(page, 0xD401, nullptr, nullptr)) {
          dse_uded(rt.sd, level);
          tlv_close(level);
        }
      }
      tlv_close(page);
    }
    // Printed as a form and by print positions.
    if (TLV_ADM *print = tlv_open(nullptr, 512, 0, nullptr, 0, nullptr)) {
      dse_ptunit(rt.sd, print, TLV_TEXT, "tu", 2);
      dse_ptunit(rt.sd, print, TLV_TEXT, "tp", 4);
      tlv_close(print);
    }
  }
  // The section gets its own object again for the next input.
  dse_attobj(rt.sd, rt.base.data(), static_cast<uint32_t>(rt.base.size()), rt.dir.data());
  return 0;
}
