// The message line as row 2 of the handler table: open, close, the
// acknowledgement and its request, the send request (veq/mlh.h).
#include <cstring>
#include <string>
#include <vector>

#include "mlh_box.h"
#include "veq/bind.h"
#include "veq/bind_misc.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_pb.h"
#include "veq/mlh.h"
#include "veq/skh.h"
#include "veq/ssm_rec.h"
#include "veq/tlv.h"
#include "veq/vth.h"
#include "veq/vth_key.h"
#include "veq/vth_tbar.h"

namespace {

// The keys that end an acknowledgement, as items of a function-key table:
// type 8 with 5, 15, 7, 8, 18, 9; type 3 with 24 (and a fill byte); the
// types 28, 29, 30, 31, 26, 27, 23, 25 and 24 whole.
constexpr uint8_t kAckList[MLH_ACKLEN] = {
    0xC4, 0x08, 0, 10, 5, 15, 7, 8, 18, 9,  //
    0xC4, 0x03, 0, 5,  24, 0,               //
    0xC4, 28,   0, 4,  0xC4, 29, 0, 4, 0xC4, 30, 0, 4, 0xC4, 31, 0, 4, 0xC4, 26, 0, 4,
    0xC4, 27,   0, 4,  0xC4, 23, 0, 4, 0xC4, 25, 0, 4, 0xC4, 24, 0, 4};

constexpr size_t kDirMost = 82;

MLH_ACKHOOK g_ackHook = nullptr;

int opOpen(HOI_DD *dd) { return mlh_open(dd); }
int opClose(HOI_DD *dd) { return mlh_close(dd); }
int opNull(HOI_DD *) { return com_nullf(); }

const MLH_OTAB kOtab{{{opNull, opNull, opOpen, opClose, mlh_receiv, mlh_send}}, 6, mlh_umera};

}  // namespace

extern "C" {

const MLH_OTAB *mlh_otab(void) { return &kOtab; }
const uint8_t *mlh_acklist(void) { return kAckList; }

MLH_ACKHOOK mlh_ackHook(MLH_ACKHOOK hook) {
  const MLH_ACKHOOK old = g_ackHook;
  g_ackHook = hook;
  return old;
}

int mlh_open(HOI_DD *) { return 0; }

int mlh_close(HOI_DD *) {
  while (MLH_BOX *box = mlh::newest()) {
    if (box->ackCount != 0) break;
    mlh_erase();
  }
  return 0;
}

int mlh_ack(int32_t tableLength, const uint8_t *table, uint8_t *type, uint8_t *value, int level,
            const char *setName, const char *directory) {
  uint8_t t = 0, v = 0;
  if (type == nullptr) type = &t;
  if (value == nullptr) value = &v;
  MLH_BOX *box = mlh::newest();
  if (box == nullptr) {
    *type = 1;
    *value = 1;
    return 28;
  }
  ++box->ackCount;
  skh_qbar();
  std::string dir;
  if (setName == nullptr || setName[0] == '\0') {
    setName = "MLH_SK";
    if (level == 0) level = 3;
    dir = hoi_objdir();
  } else {
    dir = directory != nullptr ? directory : "";
  }
  if (level == 0) level = 3;
  if (box->bar == nullptr) {
    if (skh_qins(level, setName, dir.c_str(), &box->bar) == 0 && box->bar != nullptr &&
        vth_tbar_ismessage() == 0) {
      skh_qtype(box->bar, 4, box->ls, -1);
    }
  }
  // The box's buttons are made before it is reported waiting: making them
  // dispatches the pending messages, and an answer given meanwhile would
  // meet a box with only its first buttons.
  if (box->ls != nullptr && box->bar != nullptr) skh_displ();
  if (g_ackHook != nullptr) g_ackHook(box);
  int rc = 0;
  if (box->ls != nullptr) {
    for (;;) {
      vth_kack_noCancel(box->ls, 2, 0, -225, tableLength, table, type, value, ssm_dial());
      const int val = *value & 0x7F;

      if (*type == 3 && (val == 7 || val >= 10) && val != 24) {
        if (val == 50) {
          int32_t entry = 0;
          vth_fifo(0, &entry);
          vth_fifo(0, &entry);
        }
        continue;
      }
      break;
    }
  } else {
    vth_wait(0);
    VTH_LS *prim = vth_prls();
    vth_kack_noCancel(prim, vth_guir(), 0, -225, tableLength, table, type, value, ssm_dial());
    *type = static_cast<uint8_t>(*type | 0x80);
    rc = 28;
  }
  if (--box->ackCount == 0 && box->bar != nullptr) {
    skh_qdel(box->bar);
    box->bar = nullptr;
  }
  skh_qfree();
  return rc;
}

int mlh_receiv(HOI_DD *dd) {
  if (dd == nullptr || dd->pb == nullptr) return 0;
  KOZ_PB *pb = dd->pb;
  const uint32_t sub = hoi_pbu32(pb, HOI_SUB_FUN);
  if ((sub & 0x2) == 0) return 0;
  std::string set, dir;
  const char *setName = nullptr;
  const char *directory = nullptr;
  if ((sub & 0x400) != 0) {
    const auto *sec = reinterpret_cast<const char *>(pb->bytes + HOI_SEC);
    set.assign(sec, strnlen(sec, HOI_SEC_SIZE));
    bool found = false;
    if (dd->level != nullptr) {
      std::vector<char> buf(65536);
      const int32_t n = tlv_rnid(dd->level, 0xC704, static_cast<int32_t>(buf.size()), buf.data());
      if (n > 0) {
        if (static_cast<size_t>(n) > kDirMost) return 90;
        dir.assign(buf.data(), strnlen(buf.data(), static_cast<size_t>(n)));
        found = true;
      }
    }
    if (!found) {
      if (dd->dirPath == nullptr || dd->dirPath[0] == '\0') return 47;
      dir = dd->dirPath;
    }
    setName = set.c_str();
    directory = dir.c_str();
  }
  uint8_t *type = pb->bytes + HOI_KEY_TYPE;
  uint8_t *value = pb->bytes + HOI_KEY_VAL;
  mlh_ack(MLH_ACKLEN, kAckList, type, value, static_cast<int16_t>(hoi_pbu16(pb, HOI_CUR_ROW)), setName,
          directory);
  *value = static_cast<uint8_t>(*value & 0x7F);
  mlh_erase();
  return *type == 3 && *value == 0 ? 41 : 0;
}

int mlh_send(HOI_DD *dd) {
  if (dd == nullptr || dd->pb == nullptr) return 0;
  const uint32_t sub = hoi_pbu32(dd->pb, HOI_SUB_FUN);
  if (sub == 0x80000000u) {
    mlh_redsp();
    return 0;
  }
  if ((sub & 0x1) != 0) {
    mlh_erase();
    return 0;
  }
  if (dd->level == nullptr) return 95;
  std::vector<char> text(65537, '\0');  // an item holds less than 64 KiB
  if (tlv_rnid(dd->level, 0xC706, static_cast<int32_t>(text.size()) - 1, text.data()) <= 0) return 95;
  uint32_t attr = 1;
  uint8_t a[4] = {};
  if (tlv_rnid(dd->level, 0xC407, 4, a) == 4) {
    attr = static_cast<uint32_t>(a[0]) << 24 | static_cast<uint32_t>(a[1]) << 16 |
           static_cast<uint32_t>(a[2]) << 8 | a[3];
  }
  tlv_dall(dd->level);
  if (mlh_write(attr, text.data(), sub) < 0) return 28;
  if ((sub & 0x4) != 0) vth_bekb(1);
  return 0;
}

}  // extern "C"
