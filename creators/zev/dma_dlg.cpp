// The step attribute dialogue: a step's "d" items copied into a working
// copy, edited in the step type's attribute form (or the ruler section of
// type 11), with the commands and push buttons of the forms, and copied
// back when accepted.
#include <cstring>

#include "dma_int.h"
#include "veq/tlv_levl.h"
#include "veq/bind_tbid.h"
#include "veq/wcu_menu.h"

using namespace dma;

extern "C" {

const DMA_ROW dma_rows[DMA_ROWS] = {
    {},
    {},
    {},
    {"ex", "ex", "EXPATT", nullptr, 0, 0, -2, 7, "EXPTITLE", 9, DMA_FORM, 0},
    {"ex", "si", "EXSATT", nullptr, 0, 0, -2, 12, "EXSTITLE", 9, DMA_FORM, 0},
    {"ex", "wa", "EXWATT", nullptr, 0, 0, -2, 12, "EXWTITLE", 9, DMA_FORM, 0},
    {"ho", "cb", nullptr, "bu", 32, 12, -2, -2, "HCBTITLE", 13, DMA_SOURCE, 30},
    {"ho", "rb", nullptr, "bu", 32, 12, -2, -2, "HRBTITLE", 13, DMA_SOURCE, 30},
    {"ho", "rmfi", "HRFATT", nullptr, 0, 0, -2, 8, "HRMTITLE", 13, DMA_FORM, 0},
    {"ho", "cd", nullptr, "fi", 32, 12, -2, -2, "HCDTITLE", 13, DMA_SOURCE, 30},
    {"fu", "sr", "FSRATT", nullptr, 0, 0, -2, 9, "FSRTITLE", 15, DMA_FORM, 0},
    {"fu", "dl", "FDLATT", nullptr, 0, 0, -2, 9, "FDLTITLE", 15, DMA_FORM, 0},
    {"fu", "rt", "FRTATT", nullptr, 0, 0, -2, 9, "FRTTITLE", 15, DMA_FORM, 0},
    {"fu", "hc", "FHCATT", nullptr, 0, 0, -2, 9, "FHCTITLE", 15, DMA_FORM, 0},
    {"fu", "dp", "FDPATT", nullptr, 0, 0, -2, 9, "FDPTITLE", 15, DMA_FORM, 0},
    {"ho", "rf", nullptr, "fi", 32, 12, -2, -2, "HRFTITLE", 14, DMA_SOURCE, 30},
    {"ho", "ro", nullptr, "fi", 32, 12, -2, -2, "HROTITLE", 14, DMA_SOURCE, 30},
    {"p1", nullptr, nullptr, "p1", 80, 12, 1, -2, "EPPTITLE", 10, DMA_SOURCE, 78},
    {"ev", nullptr, nullptr, "ev", 80, 12, 1, -2, "EEVTITLE", 11, DMA_SOURCE, 78},
    {"re", nullptr, nullptr, "re", 80, 12, 1, -2, "ERETITLE", 12, DMA_SOURCE, 78},
    {},
    {"fo", nullptr, "RULATT", nullptr, 0, 0, -2, 8, "RLRTITLE", 0, DMA_FORM, 0},
    {"ho", "eb", nullptr, nullptr, 0, 0, 0, 0, nullptr, 14, DMA_NONE, 0},
    {"fu", "ef", "FEFATT", nullptr, 0, 0, -2, 9, "FEFTITLE", 15, DMA_FORM, 0},
    {"ho", "de", "HDSATT", nullptr, 0, 0, -2, 9, "HDSTITLE", 13, DMA_FORM, 0},
    {"ho", "ud", "HSDATT", nullptr, 0, 0, -2, 9, "HSDTITLE", 13, DMA_FORM, 0},
    {"ho", "dc", "HDCATT", nullptr, 0, 0, -2, 9, "HDCTITLE", 13, DMA_FORM, 0},
    {"tp", nullptr, nullptr, "tp", 80, 12, 1, -2, "TPTITLE", 10, DMA_SOURCE, 78},
    {"it", nullptr, nullptr, "it", 80, 12, 1, -2, "ITTITLE", 10, DMA_SOURCE, 78},
    {"fu", "nd", "GADATT", nullptr, 0, 0, -2, 9, "GNDTITLE", 17, DMA_FORM, 0},
    {"fu", "ep", "GREATT", nullptr, 0, 0, -2, 9, "GSRTITLE", 17, DMA_FORM, 0},
    {"fu", "em", "GRMATT", nullptr, 0, 0, -2, 9, "GRBTITLE", 17, DMA_FORM, 0},
    {"fu", "at", "GANATT", nullptr, 0, 0, -2, 9, "GATTITLE", 17, DMA_FORM, 0},
};

const char *const dma_warnings[18] = {nullptr,     "WRN01QUIT", "WRN02SBST", "WRN03DELG", "WRN04DELS", "WRN05TITL",
                                      "WRN06CONF", "WRN07STNO", "WRN08RLNO", "WRN09EXNO", "WRN10PPNO", "WRN11EVNO",
                                      "WRN12RENO", "WRN13HKNO", "WRN14FINO", "WRN15FUNO", "WRN16PNTA", "WRN17GRNO"};

}  // extern "C"

namespace {

// The window of a step type's form: the attribute form with its title and
// placement, and the short form of the types 0, 7, 8 and 9.
struct Place {
  int16_t width, len, col, row;
};
struct Short {
  const char *form;
  Place place;
};
const Place kPlaces[DMM_TYPES] = {
    {0, 0, -2, 3}, {0, 0, -2, 3}, {0, 0, -2, 3}, {0, 0, -2, 3},  {0, 0, -2, 3}, {0, 0, -2, 3}, {0, 0, -2, 3},
    {0, 0, -2, 3}, {0, 0, -2, 3}, {0, 0, -2, 3}, {0, 0, -2, 3},  {80, 0, -2, 3}, {0, 0, -2, 3}, {0, 0, -2, 3},
    {0, 0, -2, 3}, {0, 0, 0, 0},  {0, 0, 0, 0},  {0, 0, -2, 3},  {0, 0, -2, 3}, {0, 0, -2, 3}, {0, 0, -2, 3},
    {0, 0, -2, 3}, {0, 0, -2, 3}, {0, 0, 0, 0},  {0, 0, 0, 0},   {0, 0, 0, 0}};
Short shortForm(int type) {
  switch (type) {
    case 0: return {"SDIATS", {42, 12, -2, 3}};
    case 7: return {"DATATS", {40, 11, -2, 3}};
    case 8: return {"TXTATS", {36, 10, -2, 3}};
    case 9: return {"PRSATS", {40, 9, -2, 3}};
    default: return {nullptr, {}};
  }
}

// The soft keys of a short form, their instance number while shown.
uint16_t g_softKeys = 0;

int insertSoftKeys(Block &b) {
  b.setSec("SKSECT");
  koz_put16(b.operator->(), HOI_CUR_ROW, 13);
  if (int rc = b.call(0x3805, 3)) return rc;
  g_softKeys = koz_u16(b.operator->(), HOI_SEC_SEQ_NO);
  return 0;
}
int removeSoftKeys(Block &b) {
  koz_put16(b.operator->(), HOI_SEC_SEQ_NO, g_softKeys);
  return b.call(0x3805, 0x100);
}

// Runs a row's handler on the working copy.
DMA_RESULT runRow(TLV_ADM *wc, int type, int row) {
  return dma_rows[row].handler == DMA_SOURCE ? dma_psrc(wc, type, row) : dma_dsrc(wc, type, row);
}

// The rciv form dialogue's state between its commands.
struct Form {
  Block &b;
  int mode;
  TLV_ADM *attr, *wc;
  int type;
  uint16_t dial;
  bool shortShown;
  std::string cf;
};

// 28/1: the standard texts.
DMA_RESULT standardTexts(Form &f) {
  if (f.shortShown) {
    if (int rc = removeSoftKeys(f.b)) return result(rc);
  }
  const std::string yes = dbText(f.b, "YES");
  if (f.cf == "stdtxt") {
    if (int rc = putField(f.b, "stdtxt", yes)) return result(rc);
    const DMA_RESULT r = dma_opta(f.wc, 0, 0, f.dial);
    if (ending(r)) return r;
    if (r.rc != 3) {
      if (int rc = readFields(f.b, f.wc)) return result(rc);
    }
    if (!has(f.wc, "dc1")) {
      if (int rc = putField(f.b, "stdtxt", dbText(f.b, "NO"))) return result(rc);
    }
    f.cf = "stdtxt";
  }
  if (f.shortShown) {
    if (int rc = insertSoftKeys(f.b)) return result(rc);
  }
  return result(0);
}

// 28/2: the standard texts deleted after the warning.
DMA_RESULT deleteTexts(Form &f) {
  if (f.cf != "stdtxt") return result(0);
  if (has(f.wc, "dc1")) {
    const int yes = warn(7, f.dial);
    if (yes < 0) return result(-yes);
    if (yes == 1) {
      tlv_dall(f.wc);
      if (int rc = readFields(f.b, f.wc)) return result(rc);
    } else if (int rc = putField(f.b, "stdtxt", dbText(f.b, "YES"))) {
      return result(rc);
    }
  }
  f.cf = "stdtxt";
  return result(0);
}

// 28/20: the detail of the current choice of an execute, hook or function
// step.
DMA_RESULT details(Form &f) {
  const char *item = f.type == 10 ? "ex" : f.type == 21 ? "ho" : (f.type == 18 || f.type == 4) ? "fu" : nullptr;
  if (item == nullptr) return result(0);
  if (!has(f.wc, item)) return result(51);
  std::string value = zev::text(f.wc, item);
  if (f.type == 21 && (value == "ro" || value == "rf" || value == "eb")) value = "rmfi";
  int row = -1;
  for (int n = 0; n < DMA_ROWS && row < 0; ++n) {
    if (dma_rows[n].value != nullptr && value == dma_rows[n].value) row = n;
  }
  if (row < 0 || (dma_rows[row].form == nullptr && dma_rows[row].source == nullptr)) return result(0);
  if (int rc = readFields(f.b, f.wc)) return result(rc);
  const DMA_RESULT r = runRow(f.wc, f.type, row);
  if (ending(r)) return r;
  if (dma_rows[row].handler == DMA_SOURCE && !has(f.wc, dma_rows[row].source)) {
    if (int rc = putField(f.b, f.cf, "")) return result(rc);
  }
  return result(0);
}

// 29/2: an object name chosen from the object menu of the file the form
// names.
DMA_RESULT chooseObject(Form &f) {
  const char *fileField = nullptr;
  int letter = 'I';
  if (f.cf == "ob") {
    fileField = "fn";
    letter = (f.type == 7 || f.type == 14) ? 'S' : 'I';
  } else if (f.cf == "sn") {
    fileField = "sf";
    letter = 'K';
  } else if (f.cf == "rn") {
    fileField = "rf";
  } else {
    return result(0);
  }
  char file[WCU_VALUE_ROOM] = {};
  if (wcu_g_sb(fileField, file, f.b.pp()) != 0) file[0] = '\0';
  std::string name = file;
  if (name.empty()) name = dbText(f.b, "koz_filename");
  if (name.empty()) return result(0);
  std::string chosen;
  int kt = 0, kv = 0;
  const int r = wcu_obj_menu(name.c_str(), letter, chosen, &kt, &kv, f.dial, 0);
  if (r >= 4) return result(r);
  if (r == 3) {
    if (kt == 8 && kv == 15) return result(3, 0, 8, 15);
    if (kt == 0 && kv == 0) {
      int answer = 0;
      if (int rc = wcu_message(zev_msg, "ERR42EMLI", &answer, f.dial)) return result(rc);
    }
    return result(0);
  }
  if (int rc = putField(f.b, f.cf, chosen)) return result(rc);
  return result(0);
}

// 29/n: a choice button of the attribute form.
DMA_RESULT choice(Form &f, int n) {
  const DMA_ROW &row = dma_rows[n];
  if (row.item == nullptr) return result(0);
  bool open = true;
  if (has(f.wc, row.item) && (row.value == nullptr || zev::text(f.wc, row.item) != row.value)) {
    const int yes = warn(row.warning, f.dial);
    if (yes < 0) return result(-yes);
    if (yes == 1) {
      tlv_dall(f.wc);
    } else {
      open = false;
    }
  }
  if (open) {
    if (row.form == nullptr && row.source == nullptr) return result(0);
    if (int rc = readFields(f.b, f.wc)) return result(rc);
    const DMA_RESULT r = runRow(f.wc, f.type, n);
    if (ending(r)) return r;
  }
  const bool sourceGone = open && row.handler == DMA_SOURCE && !has(f.wc, row.source);
  if (sourceGone || f.type == 21 || (f.type == 4 && !has(f.wc, "ho"))) {
    if (int rc = putField(f.b, f.cf, "")) return result(rc);
  }
  std::string shown;
  if (has(f.wc, row.item)) {
    std::string key = displayKey(zev::text(f.wc, row.item));
    if (f.type == 4) key = "G" + key;
    shown = dbText(f.b, key);
  }
  if (int rc = putField(f.b, f.cf, shown)) return result(rc);
  return result(0);
}

// Fills the form from the working copy and shows which compiled Basic
// items the step holds.
int fill(Form &f) {
  if (int rc = f.b.call(5, 0x4001)) return rc;
  if (int rc = send(f.b, f.wc)) return rc;
  for (const char *name : {"g", "p", "s", "q"}) {
    if (int rc = putField(f.b, name, has(f.attr, name) ? "cd" : "em")) return rc;
  }
  return 0;
}

}  // namespace

namespace dma {
std::string displayKey(const std::string &value) {
  std::string v = value;
  if (v == "ro" || v == "rf" || v == "eb") v = "rmfi";
  if (v == "dlsd") v = "ds";
  std::string out(v.size(), '\0');
  dma_toup(v.c_str(), out.data());
  return out;
}
}  // namespace dma

extern "C" {

DMA_RESULT dma_main(int mode, const char *path, TLV_ADM *attr, int32_t *undef) {
  TLV_ITEMREF *d = attr != nullptr ? tlv_sitem(attr, TLV_BYTES, "d") : nullptr;
  if (d == nullptr || tlv_typeConstructor(d->item) == 0) return result(51);
  const uint16_t dType = tlv_typeGet(d->item);
  const int type = int(dType) - 0xDC00;
  if (type < 0 || type >= DMM_TYPES || path == nullptr) return result(51);
  TLV_ADM *dl = tlv_low(attr, dType, "d", nullptr);
  if (dl == nullptr) return result(51);
  TLV_ADM *wc = copyOf(dl);
  if (wc == nullptr) {
    tlv_lcl(dl);
    return result(51);
  }
  Closer wcGuard{wc};
  DMA_RESULT r = result(51);
  {
    Block b;
    if (!b.ok() || koz_sr(3, 0x80, b.pp(), reinterpret_cast<intptr_t>(path), KOZ_IT_FILE, 0) != 0) {
      tlv_lcl(dl);
      return result(51);
    }
    if (int rc = b.call(0x8002, 1)) {
      tlv_lcl(dl);
      return result(rc);
    }
    const uint16_t dialNo = koz_u16(b.operator->(), HOI_DIAL_NO);
    r = type == 11 ? dma_rlrc(mode, attr, wc, type, dialNo) : dma_rciv(mode, attr, wc, type, dialNo);
    if (ending(r)) {
      tlv_lcl(dl);
      return r;
    }
    if (r.rc == 0 && !(r.keyType == 3 && r.keyValue == 24)) {
      if (replace(dl, wc) != 0) r = result(51);
      else if (undef != nullptr) *undef = 0;
    }
    if (int rc = b.call(0x8003, 0x4000); rc != 0 && r.rc == 0) r = result(rc);
  }
  if (tlv_lcl(dl) < 0 && r.rc == 0) r = result(51);
  return r;
}

DMA_RESULT dma_rciv(int mode, TLV_ADM *attr, TLV_ADM *wc, int type, uint16_t dialNo) {
  if (type < 0 || type >= DMM_TYPES || dmm_types[type].section == nullptr || wc == nullptr) return result(51);
  Block b;
  if (!b.ok()) return result(51);
  koz_put16(b.operator->(), HOI_DIAL_NO, dialNo);
  Form f{b, mode, attr, wc, type, dialNo, false, {}};
  for (;;) {
    // The form: the short form of mode 1, else the attribute form.
    const Short sf = shortForm(type);
    f.shortShown = f.mode == 1 && sf.form != nullptr;
    const char *form = f.shortShown ? sf.form : dmm_types[type].section;
    const Place p = f.shortShown ? sf.place : kPlaces[type];
    if (f.shortShown) {
      if (int rc = insertSoftKeys(b)) return result(rc);
    }
    if (int rc = openWindow(b, dmm_types[type].title, p.width, p.len, p.col, p.row)) return result(rc);
    if (int rc = attach(b, form)) return result(rc);
    int kt = 0, kv = 0;
    bool refill = true;
    while (refill) {
      refill = false;
      if (int rc = fill(f)) return result(rc);
      int preset = 0;
      for (;;) {
        const int rc = b.input(4, 0x4000, preset);
        if (inputEnds(rc)) return result(rc, b.extRc());
        preset = 2;
        f.cf = b.cfId();
        kt = b.keyType();
        kv = b.keyVal();
        if (kt == 8 && kv == 15) return result(rc, 0, 8, 15);
        if (kt == 8 && kv == 9) {
          refill = true;
          break;
        }
        if ((kt == 8 && kv == 5) || (kt == 3 && kv == 24) || (kt == 29 && kv == 1)) break;
        DMA_RESULT r = result(0);
        if (kt == 28 && kv == 1) r = standardTexts(f);
        else if (kt == 28 && kv == 2) r = deleteTexts(f);
        else if (kt == 28 && kv == 20) r = details(f);
        else if (kt == 29 && kv == 2) r = chooseObject(f);
        else if (kt == 29 && kv >= 3 && kv < DMA_ROWS) r = choice(f, kv);
        else continue;
        if (ending(r) || r.rc != 0) return r;
        b.setCf(f.cf);
      }
    }
    if (kt == 29 && kv == 1) {
      // The full form keeps what was typed into the short one.
      f.mode = 2;
      if (int rc = readFields(b, wc)) return result(rc);
      if (f.shortShown) {
        if (int rc = removeSoftKeys(b)) return result(rc);
      }
      if (int rc = b.call(0x8003, 0x2000)) return result(rc);
      continue;
    }
    if (!(kt == 3 && kv == 24)) {
      if (int rc = readFields(b, wc)) return result(rc);
      zev::markModified();
    }
    if (int rc = b.call(0x8003, 0x2000)) return result(rc);
    if (f.shortShown) {
      if (int rc = removeSoftKeys(b)) return result(rc);
    }
    return result(0, 0, kt, kv);
  }
}

DMA_RESULT dma_rlrc(int mode, TLV_ADM *attr, TLV_ADM *wc, int type, uint16_t dialNo) {
  (void)mode;
  (void)attr;
  (void)type;
  if (wc == nullptr) return result(51);
  Block b;
  if (!b.ok()) return result(51);
  koz_put16(b.operator->(), HOI_DIAL_NO, dialNo);
  const Place &p = kPlaces[11];
  if (int rc = openWindow(b, "RLNTITLE", p.width, p.len, p.col, p.row)) return result(rc);
  koz_put16(b.operator->(), HOI_SEC_WIDTH, 200);
  if (int rc = b.call(0x4007, 0x401)) return result(rc);
  // Ruler items travel as list 0xD41A.
  auto sendRuler = [&](int t) {
    if (koz_sr(9, 0x10, b.pp()) != 0) return 51;
    const int32_t used = tlv_admEffSize(wc);
    if (used < 0) return 51;
    if (used > 0 && koz_sr(3, 1, b.pp(), reinterpret_cast<intptr_t>(tlv_admBufStart(wc)), 0xD41A, used) != 0) return 51;
    return b.call(0x0405, uint32_t(t));
  };
  auto takeRuler = [&]() {
    void *data = nullptr;
    int length = 0;
    if (koz_sr(20, 0, b.pp(), reinterpret_cast<intptr_t>(&data), 0xD41A, reinterpret_cast<intptr_t>(&length)) != 0)
      length = 0;  // an empty ruler
    tlv_dall(wc);
    if (length > 0 && tlv_wall(wc, length, data) == 0) return 51;
    return tlv_opt(wc) < 0 ? 51 : 0;
  };
  int t = has(wc, "ma") ? 0 : 8;
  if (int rc = sendRuler(t)) return result(rc);
  koz_put16(b.operator->(), HOI_CUR_ROW, 0);
  koz_put16(b.operator->(), HOI_CUR_COL, 1);
  int kt = 0, kv = 0;
  for (;;) {
    const int rc = b.input(0x0404, 0, 0);
    if (inputEnds(rc)) return result(rc, b.extRc());
    kt = b.keyType();
    kv = b.keyVal();
    if (kt == 8 && kv == 15) return result(rc, 0, 8, 15);
    if ((kt == 8 && kv == 5) || (kt == 3 && kv == 24)) break;
    if (kt == 8 && kv == 9 && t == 0) {
      if (int r = sendRuler(t)) return result(r);
    } else if (kt == 8 && kv == 99) {
      if (int r = takeRuler()) return result(r);
      const DMA_RESULT r = dma_dsrc(wc, 11, 21);
      if (ending(r)) return r;
      t = has(wc, "ma") ? 0 : 8;
      if (int r2 = sendRuler(t)) return result(r2);
    }
  }
  if (!(kt == 3 && kv == 24)) {
    if (int rc = takeRuler()) return result(rc);
    zev::markModified();
  }
  if (int rc = b.call(0x8003, 0x2000)) return result(rc);
  return result(0, 0, kt, kv);
}

}  // extern "C"
