// Creator object filing (veq/crf.h).
#include "veq/crf.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "veq/bind_env.h"
#include "veq/bind_fih.h"
#include "veq/bind_tlv.h"
#include "veq/tlv_levl.h"
#include "veq/wcu.h"
#include "veq/wcu_cust.h"

namespace {

void realSleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

CRF_OPS g_ops{fih_Read, fih_Write, fih_Delete, realSleep};
TLV_ADM *g_msg = nullptr;  // the message object, loaded on the first command

int32_t detailOf(int32_t *st) { return st != nullptr ? st[1] : 0; }

struct TypeRow {
  const char *text, *nameItem;
};
constexpr TypeRow kTypes[] = {{"DM", "koz_dmname"}, {"BS", "koz_bsname"}, {"DS", "koz_dsname"},
                              {"SK", "koz_skname"}, {"CT", "koz_ctname"}, {"FD", "koz_fdname"},
                              {"UK", "koz_ukname"}};

const char *nameItemOf(const char *typeText) {
  for (const TypeRow &r : kTypes) {
    if (std::strcmp(r.text, typeText) == 0) return r.nameItem;
  }
  return nullptr;
}

const char *opName(int op) {
  switch (op) {
    case CRF_STORE: return "store";
    case CRF_RETRIEVE: return "retrieve";
    case CRF_REPLACE: return "replace";
    case CRF_DELETE: return "delete";
    default: return "";
  }
}

// The message key of a failed file operation, "" for no message, or null
// when the result goes back to the creator.
const char *messageKey(int op, int rc, int detail) {
  const bool retrieve = op == CRF_RETRIEVE;
  switch (rc) {
    case 20:
      switch (detail) {
        case 1: return "ERR23FNTF";
        case 0: return "ERR25INTF";
        case 2: return retrieve ? "ERR43REAC" : "ERR44WRAC";
        case 3: return "ERR45OBPR";
        default: return "";
      }
    case 27: return retrieve ? "ERR27NFRM" : nullptr;
    case 30: return detail == 6 ? "ERR23FNTF" : nullptr;
    case 40: return retrieve ? nullptr : "ERR24";
    default: return nullptr;
  }
}

// The version-control request into "veqtmp" and the model "start" of
// "veqvctrl"; its result is not looked at.
void versionControl(const char *file, const char *name, const char *typeText, int op, KOZ_PB **pb) {
  const char *names[] = {"filename", "objname", "objtype", "operation", nullptr};
  const char *values[] = {file, name, typeText, opName(op), nullptr};
  wcu_upd_buf_field(values, names, "veqtmp", pb);
  wcu_dmod("start", "veqvctrl", pb);
}

}  // namespace

void crf_set_ops(const CRF_OPS *ops) {
  g_ops = CRF_OPS{fih_Read, fih_Write, fih_Delete, realSleep};
  if (ops == nullptr) return;
  if (ops->read != nullptr) g_ops.read = ops->read;
  if (ops->write != nullptr) g_ops.write = ops->write;
  if (ops->del != nullptr) g_ops.del = ops->del;
  if (ops->sleepMs != nullptr) g_ops.sleepMs = ops->sleepMs;
}

void crf_reset(void) {
  if (g_msg != nullptr) tlv_close(g_msg);
  g_msg = nullptr;
}

CRF_RES crf_open_wph(const char *path) {
  int32_t *st = nullptr;
  int rc = fih_Open(&st);
  if (rc != 0) return {rc, detailOf(st)};
  if (path != nullptr) {
    st = nullptr;
    rc = fih_TestDirectory(&st, path, nullptr);
    if (rc != 0) return {rc, detailOf(st)};
  }
  return {0, 0};
}

CRF_RES crf_close_wph(void) { return {fih_Close(), 0}; }

CRF_RES crf_read(const char *file, const char *name, int type, TLV_ADM **object, CRF_VALID validator) {
  if (file == nullptr || name == nullptr || object == nullptr) return {90, 0};
  uint8_t *buf = nullptr;
  if (fih_BufAlloc(1024, &buf) != 0) return {51, 0};
  int32_t *st = nullptr;
  int rc = 0;
  for (int attempt = 1;; ++attempt) {
    st = nullptr;
    rc = g_ops.read(&st, type, name, file, &buf);
    if (rc == 30 && detailOf(st) == 1 && attempt == 1) {
      g_ops.sleepMs(CRF_BUSY_WAIT_MS);
      continue;
    }
    break;
  }
  if (rc != 0) {
    const CRF_RES res{rc, detailOf(st)};
    fih_BufFree(&buf);
    return res;
  }
  int16_t cell = 0;
  const int32_t size = fih_BufSize(&buf, &cell) == 0 ? static_cast<uint16_t>(cell) : 0;
  // The validator reads the top item as far as its own length says: an
  // object shorter than that is not of any creator's form.
  int valid = 0;
  if (size >= 4 && int32_t(uint16_t(buf[2] << 8 | buf[3])) <= size) {
    if (validator != nullptr) {
      if (int v = validator(buf, &valid)) {
        fih_BufFree(&buf);
        return {v, 0};
      }
    } else {
      valid = 1;
    }
  }
  if (valid == 0) {
    fih_BufFree(&buf);
    return {27, 0};
  }
  bool opened = false;
  if (*object == nullptr) {
    *object = tlv_open(nullptr, size, 0, nullptr, 0, nullptr);
    opened = *object != nullptr;
    if (*object == nullptr) {
      fih_BufFree(&buf);
      return {51, 0};
    }
  }
  if (tlv_wall(*object, size, buf) == 0) {
    if (opened) {
      tlv_close(*object);
      *object = nullptr;
    }
    fih_BufFree(&buf);
    return {51, 0};
  }
  if (fih_BufFree(&buf) != 0) return {51, 0};
  return {0, 0};
}

CRF_RES crf_write(const char *file, const char *name, int type, TLV_ADM **object) {
  if (file == nullptr || name == nullptr || object == nullptr || *object == nullptr) return {90, 0};
  const int32_t len = tlv_opt(*object);
  if (len <= 0 || len > 65535) return {51, 0};
  uint8_t *buf = nullptr;
  if (fih_BufAlloc(uint16_t(len), &buf) != 0) return {51, 0};
  if (tlv_cpopt(*object, len, buf) <= 0) {
    fih_BufFree(&buf);
    return {51, 0};
  }
  int32_t *st = nullptr;
  int rc = 0;
  for (int attempt = 1;; ++attempt) {
    st = nullptr;
    rc = g_ops.write(&st, type, name, file, &buf);
    if (rc == 30 && detailOf(st) == 1 && attempt == 1) {
      g_ops.sleepMs(CRF_BUSY_WAIT_MS);
      continue;
    }
    break;
  }
  if (rc != 0) {
    const CRF_RES res{rc, detailOf(st)};
    fih_BufFree(&buf);
    return res;
  }
  const int closed = tlv_close(*object);
  *object = nullptr;
  const int freed = fih_BufFree(&buf);
  if (closed != 0 || freed != 0) return {51, 0};
  return {0, 0};
}

CRF_RES crf_delete(const char *file, const char *name, int type) {
  if (file == nullptr || name == nullptr) return {90, 0};
  int32_t *st = nullptr;
  int rc = 0;
  for (int attempt = 1;; ++attempt) {
    st = nullptr;
    rc = g_ops.del(&st, type, name, file);
    if (rc == 30 && detailOf(st) == 1 && attempt == 1) {
      g_ops.sleepMs(CRF_BUSY_WAIT_MS);
      continue;
    }
    break;
  }
  return {rc, rc != 0 ? detailOf(st) : 0};
}

CRF_RES crf_main(int operation, CRF_REQ *req) {
  if (req == nullptr) return {90, 0};
  if (operation < CRF_STORE || operation > CRF_DELETE) return {0, 0};
  KOZ_PB *pb = nullptr;
  int rc = koz_sr(1, 0, &pb, 512);
  if (rc != 0 || pb == nullptr) return {rc != 0 ? rc : 51, 0};
  koz_put16(pb, HOI_DIAL_NO, req->dialNo);
  auto fail = [&pb](int code, int32_t detail) {
    koz_sr(2, 0, &pb);
    return CRF_RES{code, detail};
  };
  if (g_msg == nullptr) {
    if (int r = wcu_get_cust(req->msgObj != nullptr ? req->msgObj : "", &g_msg, &pb)) return fail(r, 0);
  }
  char full[WCU_VALUE_ROOM], fname[WCU_VALUE_ROOM], typeText[WCU_VALUE_ROOM], name[WCU_VALUE_ROOM];
  wcu_g_db("koz_fullpath", full, &pb);
  if (int r = wcu_g_db("koz_filename", fname, &pb)) return fail(r, 0);
  if (int r = wcu_g_db("koz_objtype", typeText, &pb)) return fail(r, 0);
  const char *path = full[0] != '\0' ? full : fname;
  const char *nameItem = nameItemOf(typeText);
  if (nameItem == nullptr) return fail(95, 0);
  req->type = uint8_t(fih_cftyp(typeText));
  if (int r = wcu_g_db(nameItem, name, &pb)) return fail(r, 0);
  const bool vctrl = koz_genv("VEQ_VCTRL") != nullptr;

  CRF_RES res{0, 0};
  auto afterChange = [&]() -> int {
    if (req->modified != nullptr) *req->modified = 0;
    if (int r = wcu_p_nb("veqabout", "object_modified", "no", 2, &pb)) return r;
    wcu_dmod("rmload", "veqcre", &pb);
    return 0;
  };
  if (operation == CRF_STORE || operation == CRF_REPLACE) {
    tlv_cerrno();
    TLV_ADM *obj = req->generator != nullptr ? req->generator(operation == CRF_STORE ? "1" : nullptr) : nullptr;
    if (req->object != nullptr) *req->object = obj;
    if (obj == nullptr) {
      if (tlv_gerrno() != 21) return fail(51, 0);
      int answer = 0;
      if (int r = wcu_message(g_msg, "ERR34OVF", &answer, req->dialNo)) return fail(r, 0);
      const int fr = koz_sr(2, 0, &pb);
      return {fr, 0};
    }
    res = crf_write(path, name, req->type, req->object);
    if (res.rc == 0) {
      if (int r = afterChange()) return fail(r, 0);
      if (vctrl) versionControl(fname, name, typeText, operation, &pb);
    }
  } else if (operation == CRF_RETRIEVE) {
    if (vctrl) versionControl(fname, name, typeText, operation, &pb);
    res = crf_read(path, name, req->type, req->object, req->validator);
    if (res.rc == 0) {
      if (int r = afterChange()) return fail(r, 0);
    }
  } else {
    wcu_dmod("rmload", "veqcre", &pb);
    res = crf_delete(path, name, req->type);
    if (res.rc == 0 && vctrl) versionControl(fname, name, typeText, operation, &pb);
  }
  if (res.rc != 0) {
    const char *key = messageKey(operation, res.rc, res.detail);
    if (key == nullptr) return fail(res.rc, res.detail);
    if (key[0] != '\0') {
      if (std::strcmp(key, "ERR24") == 0) {
        // The detail number through the text "ERR24DISC" used as a format
        // of one integer; never handed to printf as it stands.
        const std::string format = wcu_cust_text(g_msg, "ERR24DISC");
        if (format.empty()) return fail(51, res.detail);
        const std::string text = wcu_fmt1(format.c_str(), res.detail);
        if (tlv_witem(g_msg, TLV_TEXT, "ERR24", int32_t(text.size() + 1), text.c_str()) == nullptr) {
          return fail(51, res.detail);
        }
      }
      int answer = 0;
      if (int r = wcu_message(g_msg, key, &answer, req->dialNo)) return fail(r, res.detail);
    }
  }
  if (int fr = koz_sr(2, 0, &pb)) return {fr, res.detail};
  return {0, res.detail};
}
