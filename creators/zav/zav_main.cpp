// The Basic Subroutine Creator's start, application loop and close-down
// (creMain, wcu_amain, wcu_init, zav_info).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/bind_misc.h"
#include "veq/bind_tlv.h"
#include "veq/crf.h"
#include "veq/wcu.h"
#include "veq/wcu_cust.h"
#include "veq/zav.h"

using namespace zav;

namespace {

const char *const kInfo[] = {
    "NAME",
    "\tZAV - Basic Subroutine Creator\t\t\t\t\tVEQ",
    "",
    "SYNOPSIS",
    "\tveq_aui.exe [veq environment variables] -end veqbsc.exe [ file [ object ]]",
    "",
    "DESCRIPTION",
    "\tZAV is a tool for creation and updating of Basic subroutines in VEQ.",
    "\tBasic subroutine set objects (BS) are stored on VEQ files.",
    "\tZAV itself is a VEQ application.",
    "\tNamed pipes used.",
    "",
    "OPERANDS",
    "\tfile\t\tdefault name of VEQ file",
    "\tobject\t \tdefault name of Basic subroutine set",
    "",
    "ENVIRONMENT",
    "\tVEQ_VCTRL=\tEnable version control on VEQ objects. A dialogue",
    "\t\t\tmodel 'start' in VEQ file 'veqvctrl' will be invoked",
    "\t\t\tin connection with filing operations.",
    "\tZAV_FNAME=\tName of ZAV's VEQ file",
    "\t\t\tIf omitted, the file zav is used.",
    "\tKOZ_BFILE=\tName of backup file for VEQ Creators.",
    "\t\t\tIf omitted, the backup function not active.",
    "",
    nullptr,
};

// The index of the first argument behind the DLL name that begins with '-'
// and holds all the letters; 0 when none.
int findOpt(const char *letters) {
  char **argv = koz_argv();
  for (int i = 1; argv != nullptr && i < koz_argc(); ++i) {
    const char *a = argv[i];
    if (a == nullptr || a[0] != '-') continue;
    bool all = true;
    for (const char *l = letters; *l != '\0' && all; ++l) all = std::strchr(a + 1, *l) != nullptr;
    if (all) return i;
  }
  return 0;
}

const char *nameItemOf(int letter) {
  switch (letter) {
    case 'V': return "koz_bsname";
    case 'I': return "koz_dmname";
    case 'S': return "koz_dsname";
    default: return nullptr;
  }
}

int closeLoaded(TLV_ADM **loaded) {
  if (*loaded == nullptr) return 0;
  const int c = tlv_close(*loaded);
  *loaded = nullptr;
  return c != 0 ? 51 : 0;
}

int valid(const uint8_t *top, int *ok) { return zav_s06_valid_obj_format(top, ok); }
TLV_ADM *generate(const char *version) { return zav_s04_gen_obj(version); }

uint16_t g_dialNo = 0;
KOZ_PB *g_startPb = nullptr;

}  // namespace

extern "C" {

void zav_info(void) { com_info(kInfo, "ZAV"); }

int wcu_init(const char *file, const char *object, const char *typeText, const char *path, uint16_t *dialNo,
             TLV_ADM **msg, TLV_ADM **loaded) {
  if (dialNo == nullptr || msg == nullptr || loaded == nullptr || typeText == nullptr || path == nullptr) return 90;
  if (*dialNo == 0) {
    if (g_startPb == nullptr) {
      if (int rc = koz_sr(1, 0, &g_startPb, 512)) return rc;
    }
    if (koz_sr(3, 0x80, &g_startPb, reinterpret_cast<intptr_t>(path), KOZ_IT_FILE, 0) != 0) return 51;
    if (int rc = call(&g_startPb, 0x8002, 0x82)) return rc;
    koz_puts(g_startPb, HOI_SEC, HOI_SEC_SIZE, "INIT");
    if (int rc = call(&g_startPb, 0x4007, 0x4000)) {
      call(&g_startPb, 0x8003, 0x4000);
      return rc;
    }
    call(&g_startPb, 0x400A, 0x4000);
    koz_put16(g_startPb, HOI_SEC_LEN, 0);
    koz_put16(g_startPb, HOI_SEC_WIDTH, 0);
    if (koz_sr(3, 0x80, &g_startPb, reinterpret_cast<intptr_t>(path), KOZ_IT_FILE, 0) != 0) return 51;
    if (int rc = call(&g_startPb, 0x8002, 2)) return rc;
    *dialNo = koz_u16(g_startPb, HOI_DIAL_NO);
    if (*msg == nullptr) {
      if (int rc = wcu_get_cust("CREMSG", msg, &g_startPb)) return rc;
    }
  }
  const char *nameItem = nameItemOf(typeText[0]);
  if (nameItem == nullptr) return 95;
  koz_put16(g_startPb, HOI_DIAL_NO, *dialNo);
  if (int rc = wcu_p_db("koz_filename", file != nullptr ? file : "", &g_startPb)) return rc;
  if (int rc = wcu_p_db(nameItem, object != nullptr ? object : "", &g_startPb)) return rc;
  if (int rc = wcu_p_db("koz_objtype", "BS", &g_startPb)) return rc;
  // The model may have changed them: read back into areas of 14 and 32
  // characters; a longer value is not taken.
  char f[WCU_VALUE_ROOM], o[WCU_VALUE_ROOM];
  if (int rc = wcu_g_db("koz_filename", f, &g_startPb)) return rc;
  if (int rc = wcu_g_db(nameItem, o, &g_startPb)) return rc;
  if (std::strlen(f) > 14 || std::strlen(o) > 32 || f[0] == '\0' || o[0] == '\0') return 0;
  const CRF_RES r = crf_read(f, o, typeText[0], loaded, valid);
  if (r.rc == 0 || r.rc == 20 || r.rc == 27 || r.rc == 30 || r.rc == 40) return 0;
  return r.rc;
}

int wcu_amain(const char *file, const char *object, const char *typeText, const char *path) {
  const std::string f = wcu_def_file(file);
  const std::string o = wcu_def_object(object, f);
  TLV_ADM *msg = nullptr;
  TLV_ADM *loaded = nullptr;
  g_dialNo = 0;
  if (int rc = wcu_init(f.c_str(), o.c_str(), typeText, path, &g_dialNo, &msg, &loaded)) {
    closeLoaded(&loaded);
    if (msg != nullptr) tlv_close(msg);
    return rc;
  }
  if (msg != nullptr) tlv_close(msg);  // the creator's own messages come from "BSCMSG"
  if (int rc = zav_s01_init_modelling(g_dialNo)) {
    zav_s02_end_modelling();
    closeLoaded(&loaded);
    return rc;
  }
  KOZ_PB *pb = nullptr;
  if (int rc = koz_sr(1, 0, &pb, 512)) {
    zav_s02_end_modelling();
    closeLoaded(&loaded);
    return rc;
  }
  char exitText[8] = "";
  wcu_g_nb("veqcomm", "exit", exitText, 5, &pb);
  if (std::strcmp(exitText, "1") == 0) {
    zav_s02_end_modelling();
    closeLoaded(&loaded);
    koz_sr(2, 0, &pb);
    return 0;
  }
  koz_put16(pb, HOI_DIAL_NO, g_dialNo);
  wcu_p_nb("veqabout", "object_modified", "no", 2, &pb);
  int modified = 0;
  int result = 0;
  for (;;) {
    if (loaded != nullptr) {
      if ((result = zav_s08_delete()) != 0) break;
      if ((result = zav_s05_unpack(loaded)) != 0) break;
      if ((result = closeLoaded(&loaded)) != 0) break;
      modified = 0;
      if ((result = zav_s09_display()) != 0) break;
    }
    int kt = 0, kv = 0;
    if ((result = zav_s00_main(path, &kt, &kv, &modified)) != 0) break;
    if (kt == 8 && kv == 15) break;
    if (kt != 28) continue;
    int op = -1;
    bool check = false;
    switch (kv) {
      case 21: op = CRF_STORE, check = true; break;
      case 34: op = CRF_STORE; break;
      case 22: op = CRF_RETRIEVE; break;
      case 23: op = CRF_REPLACE, check = true; break;
      case 24: op = CRF_DELETE; break;
      default: break;
    }
    if (op < 0) continue;
    if (check) {
      int ok = 0;
      if ((result = zav_s07_syntax(&ok)) != 0) break;
      if (ok == 0) continue;
    }
    // Store, retrieve and delete name their set in the file dialogue;
    // replace files the set under the names it has.
    if (op != CRF_REPLACE) {
      const int named = zav_f01_file_dialogue(op, g_dialNo);
      if (named == 3) continue;
      if ((result = named) != 0) break;
    }
    CRF_REQ req{&modified, "FILTTL", "FILMSG", op == CRF_RETRIEVE ? valid : nullptr,
                (op == CRF_STORE || op == CRF_REPLACE) ? generate : nullptr, &loaded, uint8_t(typeText[0]), g_dialNo};
    const CRF_RES r = crf_main(op, &req);
    zav_modified = modified;
    if ((result = r.rc) != 0) break;
  }
  const int e = zav_s02_end_modelling();
  const int c = closeLoaded(&loaded);
  if (result == 0) result = e != 0 ? e : c;
  const int fr = koz_sr(2, 0, &pb);
  if (result == 0) result = fr;
  return result;
}

}  // extern "C"

int creMain(void) {
  com_i_argx();
  if (findOpt("date") != 0) {
    com_date("ZAV");
    return 0;
  }
  if (findOpt("info") != 0 || findOpt("help") != 0) {
    zav_info();
    return 0;
  }
  int argc = wcu_dopt(koz_argc(), koz_argv());
  char **argv = koz_argv();
  const char *a1 = argc > 1 ? argv[1] : nullptr;
  const char *a2 = argc > 2 ? argv[2] : nullptr;
  const std::string path = wcu_cre_path("ZAV_DIR", "ZAV_FNAME", "zav.koz");
  int result = 0;
  const CRF_RES open = path.empty() ? CRF_RES{90, 0} : crf_open_wph(path.c_str());
  KOZ_PB *pb = nullptr;
  if (open.rc != 0) {
    result = open.rc;
    if (koz_sr(1, 0, &pb, 0) == 0) {
      call(&pb, 0x8000, 0);
      call(&pb, 0x8001, 0);
      koz_sr(2, 0, &pb);
    }
  } else {
    int rc = koz_sr(1, 0, &pb, 0);
    if (rc != 0) {
      result = rc;
    } else {
      rc = call(&pb, 0x8000, 0);
      if (rc != 0) {
        result = rc;
      } else {
        result = wcu_amain(a1, a2, "V", path.c_str());
        const int k = call(&pb, 0x8001, 0);
        if (result == 0) result = k;
      }
      const int fr = koz_sr(2, 0, &pb);
      if (result == 0) result = fr;
    }
    const CRF_RES cl = crf_close_wph();
    if (result == 0) result = cl.rc;
  }
  (void)argc;
  if (koz_dll() == 1) return 0;
  std::exit(result);
}
