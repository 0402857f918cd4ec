// Help texts in the help window and help sections in the help dialogue
// (veq/hth.h).
#include <cstring>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_misc.h"
#include "veq/env.h"
#include "veq/hoi_cust.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_pb.h"
#include "veq/hoi_serv.h"
#include "veq/hth.h"
#include "veq/skh.h"
#include "veq/ssm_rec.h"
#include "veq/tlv.h"
#include "veq/vth.h"
#include "veq/vth_key.h"

HTH_GLOB *hth_glob = nullptr;

namespace {

HTH_GLOB g_help{};
std::string g_text;  // the text the help window shows

// Keys that end the wait in the help window: 3/24; 8/5, 8/26, 8/8.
constexpr uint8_t kWindowKeys[14] = {0xC4, 3, 0, 5, 24, 0, 0xC4, 8, 0, 7, 5, 26, 8, 0};
// In a help section: 3/24; 8/1, 5, 26, 2, 8, 12, 13, 17.
constexpr uint8_t kSectionKeys[18] = {0xC4, 3, 0, 5, 24, 0, 0xC4, 8, 0, 12, 1, 5, 26, 2, 8, 12, 13, 17};

int helpOpInit(HOI_DD *dd) { return hth_init(dd); }
int helpOpNull(HOI_DD *) { return com_nullf(); }
int helpOpNimpl(HOI_DD *) { return com_nimpl(); }
int helpOpSend(HOI_DD *dd) { return hth_send(dd); }

const HTH_OTAB kHelpOtab{{{helpOpInit, helpOpNull, helpOpNull, helpOpNull, helpOpNimpl, helpOpSend}}, 6};

HTH_GLOB &glob() {
  if (hth_glob == nullptr) hth_glob = &g_help;
  return *hth_glob;
}

int drawText(VTH_LS *ls, int32_t, int32_t, int32_t, int32_t, intptr_t, intptr_t, intptr_t) {
  vth_geds(ls, 0, 0, 0, g_text.c_str(), static_cast<int32_t>(g_text.size()));
  return 0;
}

int outcome(uint8_t type, uint8_t value, int otherwise) {
  if ((value & 0x7F) == 15) return 3;
  if (type == 3 && value == 0) return 41;
  return otherwise;
}

// Closes the help dialogue and frees its block; the close's result.
int closeDialogue() {
  HTH_GLOB &g = glob();
  int rc = 0;
  if (g.dialogueOpen != 0) rc = hoi_func(0x8003, 0x4000, &g.pb);
  if (rc != 0) return rc;
  if (g.pb != nullptr) hoi_sr(2, 0, &g.pb);
  g.pb = nullptr;
  g.dialogueOpen = 0;
  return 0;
}

}  // namespace

extern "C" {

const HTH_OTAB *hth_otab(void) { return &kHelpOtab; }

int hth_init(HOI_DD *) {
  hth_glob = &g_help;
  g_help = HTH_GLOB{};
  return 0;
}

int hth_erase(void) {
  HTH_GLOB &g = glob();
  if (g.windowOpen != 0 && g.window != nullptr) vth_clls(g.window);
  g.window = nullptr;
  g.windowOpen = 0;
  if (g.dialogueOpen != 0) {
    if (const int rc = hoi_func(0x8003, 0x4000, &g.pb); rc != 0) return rc;
  }
  if (g.pb != nullptr) hoi_sr(2, 0, &g.pb);
  g.pb = nullptr;
  g.dialogueOpen = 0;
  return 0;
}

int hth_dmlin(const char *text, uint8_t *type, uint8_t *value) {
  uint8_t t = 0, v = 0;
  if (type == nullptr) type = &t;
  if (value == nullptr) value = &v;
  *type = 0;
  *value = 0;
  const std::string shown = text != nullptr ? text : hoi_custom("ht2");
  if (const int rc = hth_erase(); rc != 0) return rc;
  HTH_GLOB &g = glob();
  g_text = shown;
  const std::string title = hoi_custom("ht1");
  g.window = vth_opls(title.c_str(), 1, 78, 1, 0, 1, drawText, 0, 0, 0);
  if (g.window == nullptr) return 28;
  vth_opwi(g.window, 0, 0, 0, 18, 0, 5, 80);
  g.windowOpen = 1;
  vth_puat(g.window, 0, 1);
  vth_geds(g.window, 0, 0, 0, g_text.c_str(), static_cast<int32_t>(g_text.size()));
  skh_qbar();
  SKH_BAR *bar = nullptr;
  skh_gact(g.window, -1, 0, 0, hoi_objdir(), "HTH_SK>pb", &bar);
  for (;;) {
    vth_kack(g.window, 0, 0, -225, sizeof kWindowKeys, kWindowKeys, type, value, nullptr);
    const int val = *value & 0x7F;
    if (*type != 3 || val < 50 || val > 53) break;
    int32_t entry = 0;
    vth_fifo(0, &entry);
    vth_fifo(0, &entry);
  }
  if (bar != nullptr) skh_qdel(bar);
  skh_qfree();
  if (g.window != nullptr) vth_clls(g.window);
  g.window = nullptr;
  g.windowOpen = 0;
  return outcome(*type, *value, 0);
}

int hth_move(int row, int last, int value) {
  switch (value) {
    case 1: return row > 0 ? row - 1 : 0;
    case 2:
    case 17: return row < last ? row + 1 : (last > 0 ? last : 0);
    case 12: return 0;
    case 13: return last > 0 ? last : 0;
    default: return -1;
  }
}

int hth_ddsec(HOI_DD *, const char *sec, const char *doc, uint8_t *type, uint8_t *value) {
  uint8_t t = 0, v = 0;
  if (type == nullptr) type = &t;
  if (value == nullptr) value = &v;
  *type = 0;
  *value = 0;
  if (const int rc = hth_erase(); rc != 0) return rc;
  HTH_GLOB &g = glob();
  if (const int rc = hoi_sr(1, 0, &g.pb, 0); rc != 0) {
    g.pb = nullptr;
    return rc;
  }
  const std::string document = doc != nullptr ? doc : "";
  hoi_sr(3, HOI_SR_CLEARFIRST, &g.pb, document.c_str(), 0xC704, static_cast<int>(document.size() + 1));
  hoi_func(0x8002, 1, &g.pb);
  g.dialogueOpen = 1;
  std::memset(g.pb->bytes + HOI_SEC, 0, HOI_SEC_SIZE);
  if (sec != nullptr) std::memcpy(g.pb->bytes + HOI_SEC, sec, strnlen(sec, HOI_SEC_SIZE - 1));
  g.pb->bytes[HOI_SEC_PLACE] = 17;
  const std::string title = hoi_custom("ht1");
  hoi_sr(3, HOI_SR_CLEARFIRST, &g.pb, title.c_str(), 0xC714, static_cast<int>(title.size() + 1));
  const int attached = hoi_func(0x4007, 1, &g.pb);
  if (attached != 0) {
    hoi_func(0x8003, 0x4000, &g.pb);
    g.dialogueOpen = 0;
    hoi_sr(2, 0, &g.pb);
    g.pb = nullptr;
    return hth_dmlin(nullptr, type, value);
  }
  const int last = static_cast<int>(hoi_pbu16(g.pb, HOI_SEC_LEN)) - 1;
  skh_qbar();
  SKH_BAR *bar = nullptr;
  skh_gact(nullptr, static_cast<int16_t>(hoi_pbu16(g.pb, HOI_FORM_NO)), 0,
           static_cast<int16_t>(hoi_pbu16(g.pb, HOI_DIAL_NO)), hoi_objdir(), "HTH_SK>pb", &bar);
  SSM_FD *fd = nullptr;
  SSM_SD *sd = nullptr;
  HOI_DD *cur = hoi_cddr() != nullptr ? hoi_cddr()->cur : nullptr;
  VTH_LS *ls = nullptr;
  if (cur != nullptr && ssm_cfps(cur, &fd, nullptr, &sd) == 0 && sd != nullptr) {
    ssm_displ(cur, sd->row);
  }
  if (fd != nullptr) ls = fd->lwin;
  int row = 0;
  for (;;) {
    vth_kack(ls, row, 0, -225, sizeof kSectionKeys, kSectionKeys, type, value, nullptr);
    if (*type != 8) break;
    const int next = hth_move(row, last, *value & 0x7F);
    if (next < 0) break;
    row = next;
  }
  if (bar != nullptr) skh_qdel(bar);
  skh_qfree();
  closeDialogue();
  return outcome(*type, *value, attached);
}

int hth_send(HOI_DD *dd) {
  if (dd == nullptr || dd->pb == nullptr) return 0;
  KOZ_PB *pb = dd->pb;
  const uint32_t sub = hoi_pbu32(pb, HOI_SUB_FUN);
  if ((sub & 0x1) != 0) return hth_erase();
  uint8_t *type = pb->bytes + HOI_KEY_TYPE;
  uint8_t *value = pb->bytes + HOI_KEY_VAL;
  int rc = 0;
  std::vector<char> buf(65537, '\0');  // an item holds less than 64 KiB
  const int32_t room = static_cast<int32_t>(buf.size()) - 1;
  if ((sub & 0x400) != 0) {
    std::string doc;
    if (dd->level != nullptr && tlv_rnid(dd->level, 0xC704, room, buf.data()) > 0) {
      com_clpath(buf.data());
      doc = buf.data();
    } else if (dd->dirPath != nullptr && dd->dirPath[0] != '\0') {
      doc = dd->dirPath;
    } else {
      return 47;
    }
    const auto *s = reinterpret_cast<const char *>(pb->bytes + HOI_SEC);
    const std::string sec(s, strnlen(s, HOI_SEC_SIZE));
    rc = hth_ddsec(dd, sec.c_str(), doc.c_str(), type, value);
  } else {
    if (dd->level == nullptr || tlv_rnid(dd->level, 0xC706, room, buf.data()) <= 0) return 95;
    const std::string text = buf.data();
    rc = hth_dmlin(text.c_str(), type, value);
  }
  if (dd->level != nullptr) tlv_dall(dd->level);
  return rc;
}

const char *hth_text(void) { return g_text.c_str(); }

}  // extern "C"
