// The page layout dialogue "LAYOUT" and the document model choice "DMOD"
// (veq/eui.h). The layout dialogue edits the model's layout data as the
// form's fields; the model choice reads the model object the operator
// names, shows its comment, asks whether to load it and attaches it to the
// dialogue in place of the one running.
#include <cstring>
#include <string>

#include "veq/bind_pool.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/com_pool.h"
#include "veq/dmi_run.h"
#include "veq/eui.h"
#include "veq/hoi_cust.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_func.h"
#include "veq/hoi_item.h"
#include "veq/hoi_serv.h"
#include "veq/tlv_levl.h"

namespace {

constexpr uint16_t kFields = 0xD401, kDirItem = 0xC704;

bool is(const KOZ_PB *pb, int type, int value) {
  return pb->bytes[HOI_KEY_TYPE] == type && (pb->bytes[HOI_KEY_VAL] & 0x7F) == value;
}

void copyKey(const KOZ_PB *from, KOZ_PB *to) {
  to->bytes[HOI_KEY_TYPE] = from->bytes[HOI_KEY_TYPE];
  to->bytes[HOI_KEY_VAL] = from->bytes[HOI_KEY_VAL];
}

int finish(HOI_DD *dd, int rc) {
  hoi_pbput32(dd->pb, HOI_RC, static_cast<uint32_t>(rc));
  return rc;
}

// The mode to go back to, read when the command starts.
int remembered(HOI_DD *dd) {
  const DMI_STATE *st = dmi::state(dd);
  return st != nullptr ? st->pmode : 0;
}

TLV_ADM *level(KOZ_PB *pb) {
  HOI_PBD *d = hoi_fpbd(pb);
  return d != nullptr ? d->level : nullptr;
}

// The layout data as the list the form shows: false when no list can be
// opened.
bool putLayout(KOZ_PB *pb, TLV_ADM *layout) {
  TLV_ADM *lv = level(pb);
  if (lv == nullptr) return false;
  for (int i = 0; i < 4 && tlv_sitem(lv, kFields, nullptr) != nullptr && tlv_dcur(lv) == 0; ++i) {
  }
  TLV_ADM *list = tlv_loa(lv, kFields, nullptr, nullptr);
  if (list == nullptr) return false;
  const bool copied = layout == nullptr || tlv_cprepl(layout, list) == 0;
  return tlv_lcl(list) >= 0 && copied;
}

// The form's list after input, whole, as the new layout data (items the
// form does not know are kept as they come): false without a list.
bool takeLayout(KOZ_PB *pb, DMI_STATE *st) {
  TLV_ADM *list = tlv_lor(level(pb), kFields, nullptr, nullptr);
  if (list == nullptr) return false;
  if (st->layout == nullptr) st->layout = tlv_open(nullptr, 0, 0, nullptr, 0, nullptr);
  const bool taken = st->layout != nullptr && tlv_mvbidb(list, st->layout) == 0;
  tlv_close(list);
  return taken;
}

std::string cut(std::string s, size_t most) {
  if (s.size() > most) s.resize(most);
  return s;
}

std::string currText(const char *name) {
  HOI_ROOT *root = hoi_cddr();
  const char *t = root != nullptr ? hoi_itext(root->globalCurr, name) : nullptr;
  return t != nullptr ? t : "";
}

// A field of the form's last list, of any length.
std::string field(KOZ_PB *pb, const char *name) {
  const char *value = nullptr;
  int len = 0;
  KOZ_PB *p = pb;
  if (hoi_sr(21, 0, &p, &value, name, &len) != 0 || value == nullptr || len <= 0) return "";
  return std::string(value, strnlen(value, static_cast<size_t>(len)));
}

bool showModel(KOZ_PB *pb, const std::string &fn, const std::string &ob, const std::string &c) {
  KOZ_PB *p = pb;
  if (hoi_sr(7, 0x80, &p, "fn\0ob\0c\0", nullptr, fn.c_str(), 2, ob.c_str(), 2, c.c_str(), 2, nullptr) != 0)
    return false;
  hoi_func(5, 0x2001000, &p);
  return true;
}

// The comment of the first model of the object read ahead: its head's
// item "c", or the text of "eu21".
std::string comment(const DMI_STATE *st) {
  uint32_t start = 0, len = 0;
  if (st->preload != nullptr && dmi_emds(st->preload, st->preloadSize, 0, nullptr, &start, &len, nullptr) == 0) {
    dmi::Item head, c;
    uint8_t *at = st->preload + start;
    if (dmi::item(at, at + len, &head) && head.constr() && dmi::find(head.value, head.end, "c", &c) &&
        !c.constr() && c.text() != nullptr && c.text()[0] != '\0')
      return c.text();
  }
  return hoi_custom("eu21");
}

// The model object read ahead and not loaded goes back to the pool.
void dropRead(DMI_STATE *st) {
  if (st->preload != nullptr && dmi_global != nullptr && dmi_global->pool != nullptr) {
    dmi_global->pool->buf = st->preload;
    com_pool(7, dmi_global->pool);
  }
  st->preload = nullptr;
  st->preloadSize = 0;
}

int error(KOZ_PB *pb, KOZ_PB *caller, const char *key) {
  const std::string text = hoi_custom(key);
  return eui_msg(text.c_str(), pb, caller, "VEQ_SK", 31, 8);
}

}  // namespace

extern "C" {

int eui_layout(HOI_DD *dd) {
  if (dd == nullptr || dd->pb == nullptr) return 90;
  DMI_STATE *st = dmi::state(dd);
  const int letter = remembered(dd);
  KOZ_PB *pb = nullptr;
  SLH_MODE *mode = nullptr;
  const std::string title = hoi_custom("eu65");
  int rc = eui_dlg(title.c_str(), "LAYOUT", &pb, &mode);
  if (rc != 0) return finish(dd, rc);
  int result = 0;
  for (;;) {
    hoi_func(5, 0x4001, &pb);
    if (!putLayout(pb, st != nullptr ? st->layout : nullptr)) {
      result = 51;
      break;
    }
    hoi_func(5, 0x2001000, &pb);
    rc = eui_receiv(pb, 1, nullptr);
    copyKey(pb, dd->pb);
    if (rc == 0) {
      if (st != nullptr && !takeLayout(pb, st)) result = 51;
      break;
    }
    if (is(pb, 8, 9)) continue;
    result = is(pb, 3, 24) ? 0 : rc;
    break;
  }
  eui_cld(dd, &pb, letter, mode);
  return finish(dd, result);
}

int eui_dmod(HOI_DD *dd) {
  if (dd == nullptr || dd->pb == nullptr) return 90;
  DMI_STATE *st = dmi::state(dd);
  if (st == nullptr) return finish(dd, 90);
  const int letter = remembered(dd);
  KOZ_PB *pb = nullptr;
  SLH_MODE *mode = nullptr;
  const std::string title = hoi_custom("eu23");
  int rc = eui_dlg(title.c_str(), "DMOD", &pb, &mode);
  if (rc != 0) return finish(dd, rc);
  int result = 0;
  bool keep = false, load = false;
  std::string fn, ob;
  for (;;) {
    if (!keep) {
      std::string file = cut(currText("!file"), 11);
      if (file.empty() && dd->dirPath != nullptr && std::strchr(dd->dirPath, '/') == nullptr) file = cut(dd->dirPath, 11);
      if (!showModel(pb, file, cut(currText("!obj"), 8), "")) {
        result = 51;
        break;
      }
    }
    keep = false;
    rc = eui_receiv(pb, 1, nullptr);
    copyKey(pb, dd->pb);
    if (rc != 0) {
      if (is(pb, 8, 9)) continue;
      result = is(pb, 3, 24) ? 0 : rc;
      break;
    }
    fn = field(pb, "fn");
    ob = field(pb, "ob");
    // Reading the object publishes its names in "curr"; a model that is
    // not loaded leaves them as they were.
    const std::string oldFile = currText("!file"), oldDir = currText("!dir"), oldObj = currText("!obj");
    rc = dmi_aread(1, dd, pb, ob.c_str(), fn.c_str(), nullptr);
    dmi::currText("!file", oldFile.c_str());
    dmi::currText("!dir", oldDir.c_str());
    dmi::currText("!obj", oldObj.c_str());
    if (rc != 0) {
      dropRead(st);
      result = error(pb, dd->pb, "eu28");
      break;
    }
    if (!showModel(pb, fn, ob, comment(st))) {
      dropRead(st);
      result = 51;
      break;
    }
    const std::string question = hoi_custom("eu26");
    result = eui_msg(question.c_str(), pb, dd->pb, "VEQ_SK", 25, 16);
    copyKey(pb, dd->pb);
    if (result == 0 && pb->bytes[HOI_KEY_TYPE] == 8) {
      const int kv = pb->bytes[HOI_KEY_VAL] & 0x7F;
      if (kv == 7 || kv == 9) {
        dropRead(st);
        keep = kv == 7;
        continue;
      }
      load = kv == 5;
    }
    if (!load) dropRead(st);
    break;
  }
  if (!load) {
    eui_cld(dd, &pb, letter, mode);
    return finish(dd, result);
  }
  // The system dialogue is closed first: the model is attached to the
  // dialogue that asked for it.
  eui_cld(dd, &pb, 0, mode);
  KOZ_PB *own = dd->pb;
  std::memset(own->bytes + HOI_SEC, 0, HOI_SEC_SIZE);
  std::memcpy(own->bytes + HOI_SEC, ob.data(), std::min<size_t>(ob.size(), HOI_SEC_SIZE - 1));
  hoi_sr(3, 0, &own, fn.c_str(), static_cast<int>(kDirItem), 0);
  rc = hoi_func(0x4007, 0x4000, &own);
  dropRead(st);  // still there when the attach failed before taking it
  if (rc != 0) {
    error(own, nullptr, "eu28");
    if (letter != 0) dmi_switch(dd, 1, letter);
    return finish(dd, rc);
  }
  dmi::currText("!file", cut(fn, 11).c_str());
  dmi::currText("!dir", cut(dmi::dirShown(fn), 42).c_str());
  dmi::currText("!obj", cut(ob, 8).c_str());
  dmi_switch(dd, 1, 'A');
  st->pmode = 'E';
  return finish(dd, 0);
}

}  // extern "C"
