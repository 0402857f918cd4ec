// Data Section Creator: filing of section objects (store, replace,
// retrieve, delete), the test run, the version-control request and the
// data-dictionary load.
#include <ctime>

#include "veq/bind_fih.h"
#include "veq/pcconv.h"
#include "veq/rez.h"
#include "veq/wcu.h"
#include "veq/wcu_menu.h"

namespace rez {

namespace {

const char *opText(int code) {
  switch (code) {
    case 21: return "store";
    case 22: return "retrieve";
    case 23: return "replace";
    case 24: return "delete";
    default: return "";
  }
}

// The status word of a request, read before its buffer is freed (the
// status lives with the buffer's request).
int32_t statusOf(const int32_t *status) { return status != nullptr ? status[1] : -1; }

// The reason of a refused request: 1 not found, 0 interface error, 2 no
// access, 3 protected (the object-file layer's status 0, 1, 2, 3).
int reasonOf(int32_t status) {
  switch (status) {
    case 0: return 1;
    case 2: return 2;
    case 3: return 3;
    default: return 0;
  }
}

// Reports a failed object-file request; 1 after a report (or a refusal
// without one), a fatal result closes down with 3.
int report(int rc, int32_t status, bool reading) {
  if (rc == 40 || rc == 47) {
    dsr_02_message_fmt("ERR25DISKERR", {long(status >= 0 ? status : rc)});
    return 1;
  }
  if (rc == 20) {
    switch (reasonOf(status)) {
      case 1: dsr_02_message("ERR24NOFILE"); break;
      case 0: dsr_02_message("ERR25INTF"); break;
      case 2: dsr_02_message(reading ? "ERR43REAC" : "ERR44WRAC"); break;
      case 3: dsr_02_message("ERR45OBPR"); break;
      default: break;
    }
    return 1;
  }
  dsr_01_close_down(3);
}

void vctrl(const std::string &file, const std::string &obj, int code) {
  State &s = st();
  const char *v = koz_genv("VEQ_VCTRL");
  if (v == nullptr) return;
  KOZ_PB *pb = awi_pb();
  if (if_buf(file.c_str(), obj.c_str(), "DS", opText(code), &pb) == 0) wcu_dmod("start", "veqvctrl", &pb);
  s.vctrlRun = true;
}

void notModified() {
  State &s = st();
  s.section.changed = false;
  KOZ_PB *pb = awi_pb();
  if (int rc = wcu_p_nb("veqabout", "object_modified", "no", 2, &pb)) dsr_01_close_down(rc);
}

void filing(const std::string &path, const std::string &file, const std::string &obj) {
  State &s = st();
  const int code = s.proc.filing;
  switch (code) {
    case 21:
    case 23:
      if (dsf_02_write(path, obj) == 0) {
        s.section.objName = obj;
        s.section.fileName = file;
        dsf_08_dd_load();
        vctrl(file, obj, code);
        notModified();
      }
      s.proc.filing = 2;
      break;
    case 22:
      vctrl(file, obj, code);
      if (dsf_04_retrieve(path, obj, false) == 0) {
        s.section.objName = obj;
        s.section.fileName = file;
        s.section.changed = false;
        dsf_08_dd_load();
      } else {
        s.proc.filing = 2;
      }
      break;
    case 24:
      dsf_08_dd_load();
      if (dsf_05_delete(path, obj) == 0) vctrl(file, obj, code);
      s.proc.filing = 2;
      break;
    default:
      // No operation: back to the screen editor.
      s.proc.filing = 2;
      break;
  }
}

// A name read back from the dialogue: refused when it does not fit.
bool nameFits(const char *text, size_t room, const char *key) {
  if (std::strlen(text) <= room) return true;
  dsr_02_message(key);
  return false;
}

}  // namespace

int dsf_00_main(int code) {
  State &s = st();
  s.proc.filing = code;
  if (code == 14) {
    dsf_06_test(s.section.fileName.empty() ? s.creFile : s.section.fileName, "DSCTMP");
    s.proc.filing = 2;
    return 2;
  }
  if (code != 21 && code != 22 && code != 23 && code != 24) {
    // No operation (13 among them): back to the screen editor.
    s.proc.filing = 2;
    return 2;
  }
  char full[300] = {}, file[300] = {}, obj[300] = {};
  AWI_ITEM items[] = {{"koz_fullpath", 1, full, sizeof full}, {"koz_filename", 1, file, sizeof file},
                      {"koz_dsname", 1, obj, sizeof obj}, {nullptr, 0, nullptr, 0}};
  int r = 0;
  awi(&r, 8, items);
  std::string f(file);
  if (const size_t bs = f.find_last_of('\\'); bs != std::string::npos) f = f.substr(bs + 1);
  if (f.size() > 4 && f.compare(f.size() - 4, 4, ".koz") == 0) f.resize(f.size() - 4);
  std::string path = full[0] != '\0' ? std::string(full) : f;
  if (!nameFits(obj, 32, "ERR06SEC2LONG") || !nameFits(f.c_str(), 14, "ERR07FIL2LONG") ||
      !nameFits(path.c_str(), 80, "ERR07FIL2LONG")) {
    s.proc.filing = 2;
    return 2;
  }
  filing(path, f, obj);
  return s.proc.filing;
}

int dsf_02_write(const std::string &path, const std::string &name) {
  State &s = st();
  dsc::Object &o = s.sss;
  const uint32_t total = dsc::rd16(o.data(), dsc::H_LENGTH);
  if (total < dsc::kHeadLen || total > o.size()) dsr_01_close_down(1);
  uint8_t *buf = nullptr;
  if (fih_BufAlloc(uint16_t(total), &buf) != 0 || buf == nullptr) dsr_01_close_down(1);
  // The header stamp: name prefix, today, written by the creator, version,
  // update counter.
  std::memset(o.data(), 0, 6);
  std::memcpy(o.data(), name.data(), name.size() < 6 ? name.size() : 6);
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  dsc::wr16(o.data(), dsc::H_DATE, uint32_t((tm.tm_year % 100) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday));
  uint32_t flags = dsc::rd16(o.data(), dsc::H_FLAGS);
  flags = (flags & 0x07FF) | 0x10 | uint32_t(s.section.version & 0x1F) << 11;
  dsc::wr16(o.data(), dsc::H_FLAGS, flags);
  o[dsc::H_UPDATE] = s.proc.filing == 23 ? uint8_t(s.section.updateCounter + 1) : 1;
  std::memcpy(buf, o.data(), total);
  com_pcwr(buf);
  int32_t *status = nullptr;
  const int rc = fih_Write(&status, 'S', name.c_str(), path.c_str(), &buf);
  const int32_t st = statusOf(status);
  int result = 0;
  if (rc != 0) result = report(rc, st, false);
  else s.section.updateCounter = o[dsc::H_UPDATE];
  if (fih_BufFree(&buf) != 0) dsr_01_close_down(1);
  return result;
}

int dsf_04_retrieve(const std::string &path, const std::string &name, bool silent) {
  State &s = st();
  uint8_t *buf = nullptr;
  if (fih_BufAlloc(1024, &buf) != 0 || buf == nullptr) dsr_01_close_down(1);
  int32_t *status = nullptr;
  const int rc = fih_Read(&status, 'S', name.c_str(), path.c_str(), &buf);
  const int32_t st = statusOf(status);
  int16_t size = 0;
  fih_BufSize(&buf, &size);
  dsc::Object obj;
  if (rc == 0) obj.assign(buf, buf + uint16_t(size));
  fih_BufFree(&buf);
  if (rc != 0) {
    if (silent) return 1;
    return report(rc, st, true);
  }
  if (obj.size() < dsc::kHeadLen) return silent ? 1 : (dsr_02_message("ERR29OBJVERS"), 1);
  const uint8_t version = obj[dsc::H_VERSION];
  dsc::Ses probe;
  if (version < dsc::kVersionMin || version > dsc::kVersionMax || dsc::dsc_check(obj) ||
      dsc::dsr_13_make_sect_edit_struct(obj, probe)) {
    if (!silent) dsr_02_message("ERR29OBJVERS");
    return 1;
  }
  const uint32_t total = dsc::rd16(obj.data(), dsc::H_LENGTH);
  obj.resize(total + 72);
  dsc::dsc_raise_version(obj);
  s.sss = std::move(obj);
  s.section.version = s.sss[dsc::H_VERSION] >> 3;
  s.section.updateCounter = s.sss[dsc::H_UPDATE];
  s.section.objName = name;
  return 0;
}

int dsf_05_delete(const std::string &path, const std::string &name) {
  int32_t *status = nullptr;
  const int rc = fih_Delete(&status, 'S', name.c_str(), path.c_str());
  return rc == 0 ? 0 : report(rc, statusOf(status), false);
}

void dsf_06_test(const std::string &file, const std::string &name) {
  State &s = st();
  const uint32_t total = dsc::rd16(s.sss.data(), dsc::H_LENGTH);
  uint8_t *buf = nullptr;
  if (fih_BufAlloc(uint16_t(total), &buf) != 0 || buf == nullptr) dsr_01_close_down(3);
  std::memcpy(buf, s.sss.data(), total);
  std::memcpy(buf, name.c_str(), 6);
  com_pcwr(buf);
  int32_t *status = nullptr;
  const int rc = fih_WritePool(&status, 'S', name.c_str(), file.c_str(), &buf);
  fih_BufFree(&buf);
  if (rc != 0) dsr_01_close_down(3);
  KOZ_PB *pb = nullptr;
  if (koz_sr(1, 0, &pb, 512) != 0 || pb == nullptr) return;
  auto ok = [&](uint16_t mainFun, uint32_t sub) { return koz_func(mainFun, sub, &pb) == 0 && koz_s16(pb, HOI_RC) == 0; };
  bool open = ok(0x2005, 1);
  if (open && !file.empty()) open = koz_sr(3, 128, &pb, reinterpret_cast<intptr_t>(file.c_str()), KOZ_IT_FILE, 0) == 0;
  if (open) {
    koz_puts(pb, HOI_SEC, HOI_SEC_SIZE, name.c_str());
    koz_put16(pb, HOI_FORM_NO, -1);
    open = ok(0x4007, 1);
  }
  if (!open) {
    koz_sr(2, 0, &pb);
    return;
  }
  for (int rounds = 0; rounds < 100000; ++rounds) {
    koz_func(4, 0x4000, &pb);
    const int rc2 = koz_s16(pb, HOI_RC), kt = pb->bytes[HOI_KEY_TYPE], kv = pb->bytes[HOI_KEY_VAL];
    char cf[HOI_CF_ID_SIZE];
    koz_gets(pb, HOI_CF_ID, HOI_CF_ID_SIZE, cf);
    const long ext = long(int32_t(koz_u32(pb, HOI_EXT_RC))), exitNo = koz_u16(pb, HOI_EXIT_NO);
    if (rc2 == 4) {
      rez_warn_format("FIELDEXIT", {exitNo, std::string(cf)});
      continue;
    }
    if (rc2 >= 20) break;
    if (kt == 8 && (kv == 4 || kv == 11 || kv == 1 || kv == 12 || kv == 14)) continue;
    if (kt == 8 && kv == 9) {
      koz_func(5, 0x4008, &pb);
      continue;
    }
    const bool ending = kt == 8 && (kv == 5 || kv == 2 || kv == 3 || kv == 10 || kv == 13);
    if (kt == 8 && kv == 15) break;
    if (ending && rc2 == 0) break;
    rez_warn_format("KEYTYPEVAL", {long(rc2), ext, exitNo, std::string(cf), long(kt), long(kv)});
    if (rc2 >= 10 || kt == 30 || ending) break;
  }
  koz_func(0x4008, 0x4000, &pb);
  koz_sr(2, 0, &pb);
}

int dsf_07_menu(const char *file, int letter) {
  KOZ_PB *rec = awi_rec_pb();
  if (rec == nullptr) return 3;
  char field[HOI_CF_ID_SIZE] = {};
  koz_gets(rec, HOI_CF_ID, HOI_CF_ID_SIZE, field);
  const int dialNo = koz_s16(rec, HOI_DIAL_NO);
  std::string chosen;
  int kt = 0, kv = 0;
  const int rc = file != nullptr ? wcu_obj_menu(file, letter, chosen, &kt, &kv, dialNo, 0)
                                 : wcu_fil_menu(chosen, &kt, &kv, dialNo, 0);
  if (rc > 3) dsr_01_close_down(rc);
  if (rc == 3 && kt == 0) dsr_02_message("ERR42EMLI");
  if (rc == 3 && kt == 8 && kv == 15 && dsr_02_message("WRN01QUIT")) dsr_01_close_down(0);
  if (rc == 0 && field[0] != '\0') {
    AWI_ITEM items[] = {{field, 1, chosen.data(), 0}, {nullptr, 0, nullptr, 0}};
    int r = 0;
    awi(&r, 7, items);
  }
  koz_puts(rec, HOI_CF_ID, HOI_CF_ID_SIZE, field);
  return rc;
}

int if_buf(const char *file, const char *obj, const char *type, const char *op, KOZ_PB **pb) {
  std::string f = file != nullptr ? file : "";
  if (const size_t slash = f.find_last_of("\\/"); slash != std::string::npos) f = f.substr(slash + 1);
  AWI_ITEM items[] = {{"filename", 1, f.data(), 0},
                      {"objname", 1, const_cast<char *>(obj), 0},
                      {"objtype", 1, const_cast<char *>(type), 0},
                      {"operation", 1, const_cast<char *>(op), 0},
                      {nullptr, 0, nullptr, 0}};
  if (awi_putitems(pb, items) != 0) return 51;
  koz_puts(*pb, HOI_CF_ID, HOI_CF_ID_SIZE, "veqtmp");
  if (koz_func(0x4805, 1, pb) != 0) return koz_s16(*pb, HOI_RC) != 0 ? koz_s16(*pb, HOI_RC) : 90;
  return koz_s16(*pb, HOI_RC);
}

void dsf_08_dd_load() {
  State &s = st();
  int32_t secType = s.sss.size() > dsc::H_PL ? s.sss[dsc::H_PL] : 0;
  AWI_ITEM items[] = {{"sec_type", 2, &secType, 0}, {nullptr, 0, nullptr, 0}};
  int r = 0;
  awi(&r, 22, "FLDOP", items);
  KOZ_PB *pb = awi_pb();
  wcu_dmod("rmload", "veqcre", &pb);
}

}  // namespace rez
