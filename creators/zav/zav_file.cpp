// The file dialogue of the filing commands that name a set (veq/zav.h): a
// window with the creator file's form "BSCFIL", whose fields are the
// dialogue buffer's "koz_filename", "koz_bsname" and "koz_objtype", the
// items the filing reads the file and set from.
#include <string>

#include "veq/bind_tlv.h"
#include "veq/crf.h"
#include "veq/wcu.h"
#include "veq/wcu_cust.h"
#include "veq/zav.h"

using namespace zav;

namespace {

TLV_ADM *g_titles = nullptr;  // "FILTTL", loaded on the first dialogue

const char *titleKey(int operation) {
  switch (operation) {
    case CRF_STORE: return "STORE";
    case CRF_RETRIEVE: return "RETRIEVE";
    case CRF_DELETE: return "DELETE";
    default: return nullptr;
  }
}

// The form's input fields in their order; the object type stays protected.
constexpr const char *kFields[] = {"koz_filename", "koz_bsname"};
constexpr int kFieldCount = int(sizeof kFields / sizeof kFields[0]);

}  // namespace

extern "C" {

int zav_f01_file_dialogue(int operation, uint16_t dialNo) {
  const char *key = titleKey(operation);
  if (key == nullptr) return 90;
  KOZ_PB *pb = nullptr;
  if (int rc = koz_sr(1, 0, &pb, 512)) return rc;
  koz_put16(pb, HOI_DIAL_NO, dialNo);
  auto done = [&pb](int rc) {
    if (koz_sr(2, 0, &pb) != 0 && rc == 0) return 51;
    return rc;
  };
  if (g_titles == nullptr) {
    // Loaded through a block of its own: the window's block starts clean.
    KOZ_PB *load = nullptr;
    if (int rc = koz_sr(1, 0, &load, 512)) return done(rc);
    koz_put16(load, HOI_DIAL_NO, dialNo);
    const int rc = wcu_get_cust("FILTTL", &g_titles, &load);
    koz_sr(2, 0, &load);
    if (rc != 0) return done(rc);
  }
  const std::string title = text(g_titles, key);
  if (title.empty()) return done(51);
  koz_sr(3, 0x80, &pb, reinterpret_cast<intptr_t>(title.c_str()), KOZ_IT_TITLE, 0);
  koz_put16(pb, HOI_SEC_WIDTH, 0);
  koz_put16(pb, HOI_SEC_LEN, 0);
  koz_put16(pb, HOI_CUR_ROW, 1);
  koz_put16(pb, HOI_CUR_COL, 1);
  if (int rc = call(&pb, 0x8002, 0x2000)) return done(rc);
  // A section of the window (not a customizing object) on a form of its
  // own, so that all its rows take input.
  pb->bytes[HOI_SEC_PLACE] = 0;
  koz_put16(pb, HOI_FORM_NO, 0xFFFF);
  koz_puts(pb, HOI_SEC, HOI_SEC_SIZE, "BSCFIL");
  int rc = call(&pb, 0x4007, 1);
  // The form shows the names the buffer holds and the object type.
  for (const char *f : kFields) {
    char value[WCU_VALUE_ROOM] = "";
    if (rc == 0) rc = wcu_g_db(f, value, &pb);
    if (rc == 0) rc = wcu_p_sb(f, value, &pb);
  }
  if (rc == 0) rc = wcu_p_sb("koz_objtype", "BS", &pb);
  // The form's input: Tab and Backtab move between its fields inside the
  // runtime; Enter takes the names; quit and the window's close cancel; any
  // other key that ends the input starts it again in the file's field.
  std::string open;
  for (const char *f : kFields) open += std::string(f) + '\0';
  open += '\0';
  bool cancelled = false;
  while (rc == 0) {
    // The receive answers in the block's items: the open fields each time.
    if ((rc = koz_sr(5, 0x80, &pb, reinterpret_cast<intptr_t>(open.data()))) != 0) break;
    koz_puts(pb, HOI_CF_ID, HOI_CF_ID_SIZE, kFields[0]);
    koz_put16(pb, HOI_RC, 2);
    const int r = call(&pb, 0x0004, 0x1000);
    if (r == 4 && koz_u32(pb, HOI_EXT_RC) == 5) {
      rc = 4;
      break;
    }
    if (r > 4) {
      rc = r;
      break;
    }
    if (r == 4) continue;  // a field exit: the input goes on
    const int kt = pb->bytes[HOI_KEY_TYPE], kv = pb->bytes[HOI_KEY_VAL];
    if ((kt == 8 && kv == 15) || (kt == 3 && kv == 24)) {
      cancelled = true;
      break;
    }
    if (kt == 8 && kv == 5) break;
  }
  // The names typed go to the dialogue buffer, where the filing reads them.
  for (int i = 0; rc == 0 && !cancelled && i < kFieldCount; ++i) {
    char value[WCU_VALUE_ROOM] = "";
    if ((rc = wcu_g_sb(kFields[i], value, &pb)) == 0) rc = wcu_p_db(kFields[i], value, &pb);
  }
  if (rc == 0) rc = wcu_p_db("koz_objtype", "BS", &pb);
  call(&pb, 0x8003, 0x2000);
  rc = done(rc);
  if (rc != 0) return rc;
  return cancelled ? 3 : 0;
}

}  // extern "C"
