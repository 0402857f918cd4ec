// The dialogue-model creator's entry, options, start-up, main loop and
// close-down (creMain, zdl_main, zev_01_initiate, zev_02_close_down,
// zev_03_koz_term, zev_info). A close-down from any depth throws ZEV_CLOSE,
// which zdl_main catches.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "veq/awi.h"
#include "veq/bind.h"
#include "veq/bind_fih.h"
#include "veq/bind_misc.h"
#include "veq/bind_tlv.h"
#include "veq/tlv_levl.h"
#include "veq/crf.h"
#include "veq/wcu.h"
#include "veq/wcu_cust.h"
#include "veq/zev.h"

using namespace zev;

extern "C" {

const char *zev_relid = "";
char zev_path[82] = "";
int zev_guidance = 0;
int zev_fih_open = 0;
int zev_awi_open = 0;
KOZ_PB *zev_pb = nullptr;
TLV_ADM *zev_msg = nullptr;
TLV_ADM *zev_ttl = nullptr;
char zev_file[15] = "";
char zev_mode = 'I';
int zev_modified = 0;
TLV_ADM *zev_loaded = nullptr;
char zev_objname[33] = "";

}  // extern "C"

namespace {

const char *const kInfo[] = {
    "NAME",
    "\tZEV - Ridedozo Dader Iraduru\t\t\t\t\tVEQ",
    "",
    "SYNOPSIS",
    "\tveq_aui.exe [veq environment variables] -end veqdmc.exe [-p] [ file [ object ]]",
    "",
    "DESCRIPTION",
    "\tZEV is a tool for creation and updating of VEQ models.",
    "\tModel set objects (DM) are stored on VEQ files.",
    "\tZEV itself is a VEQ application.",
    "\tNamed pipes used.",
    "",
    "OPERANDS",
    "\tfile\t\tdefault name of VEQ file",
    "\tobject\t \tdefault name of model set",
    "",
    "OPTIONS",
    "\t-p\t \twith Basic processing guidance",
    "",
    "ENVIRONMENT",
    "\tVEQ_VCTRL=\tEnable version control on VEQ objects. A dialogue",
    "\t\t\tmodel 'start' in VEQ file 'veqvctrl' will be invoked",
    "\t\t\tin connection with filing operations.",
    "\tZEV_FNAME=\tName of ZEV's VEQ file",
    "\t\t\tIf omitted, the file zev is used.",
    "\tKOZ_BFILE=\tName of backup file for VEQ Creators.",
    "\t\t\tIf omitted, the backup function not active.",
    "",
    nullptr,
};

TLV_ADM *generate(const char *version) { return dmm_40_gen_obj(version); }

// The first argument behind the DLL name that begins with '-' and holds
// text after it.
bool hasOpt(const char *text) {
  char **argv = koz_argv();
  for (int i = 1; argv != nullptr && i < koz_argc(); ++i) {
    if (argv[i] != nullptr && argv[i][0] == '-' && std::strstr(argv[i] + 1, text) != nullptr) return true;
  }
  return false;
}

bool isLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0xC0; }

// The default object file name of the first operand: at most 14
// characters; a name without '.' or with an extension other than ".koz"
// only when ".koz" would still fit.
std::string fileName(const char *op) {
  std::string n(op, strnlen(op, 14));
  const size_t dot = n.find('.');
  if (dot == std::string::npos || n.substr(dot) != ".koz") {
    if (n.size() + 4 > 14) n.clear();
  }
  return n;
}

// The arguments left once the options are taken out.
int g_argc = 0;

// The first and second operand behind the DLL name.
const char *operand(int n) {
  char **argv = koz_argv();
  int seen = 0;
  for (int i = 1; argv != nullptr && i < g_argc; ++i) {
    if (argv[i] == nullptr) continue;
    if (++seen == n) return argv[i];
  }
  return nullptr;
}

}  // namespace

namespace zev {

void reset(void) {
  dmm_98_del_object();
  for (DMM_STEP *&c : dmm_clip) {
    if (c != nullptr) {
      if (c->attr != nullptr) tlv_close(c->attr);
      delete c;
      c = nullptr;
    }
  }
  if (dmm_hdr != nullptr) tlv_close(dmm_hdr);
  dmm_hdr = nullptr;
  if (zev_msg != nullptr) tlv_close(zev_msg);
  if (zev_ttl != nullptr) tlv_close(zev_ttl);
  if (zev_loaded != nullptr) tlv_close(zev_loaded);
  zev_msg = zev_ttl = zev_loaded = nullptr;
  zev_path[0] = zev_file[0] = zev_objname[0] = '\0';
  zev_guidance = zev_modified = 0;
  zev_mode = 'I';
  resetGraph();
  closeDefaults();
}

// The model, the clipboard and the buffers are freed when the runtime
// unloads the library (or the program ends), not at the end of a run: a
// host may still read them after the run.
struct Unload {
  ~Unload() {
    zev_pb = nullptr;  // no runtime calls any more
    try {
      reset();
    } catch (const ZEV_CLOSE &) {
    }
  }
} g_unload;

}  // namespace zev

extern "C" {

void zev_info(void) { com_info(kInfo, "ZEV"); }

void zev_02_close_down(int code) {
  if (zev_fih_open != 0) {
    fih_Close();
    zev_fih_open = 0;
  }
  int res = 0;
  if (zev_awi_open != 0) {
    awi(&res, 16);
    zev_awi_open = 0;
  } else {
    awi(&res, 1, nullptr, nullptr, 0);
    awi(&res, 16);
  }
  zev_pb = nullptr;
  throw ZEV_CLOSE{code == 0 ? 101 : code};
}

void zev_03_koz_term(int op, KOZ_PB *pb) {
  int code = 2;
  if (pb != nullptr && koz_s16(pb, HOI_RC) == 51) code = 1;
  else if (op == 1 || op == 0x8000) code = 6;
  zev_02_close_down(code);
}

void zev_01_initiate(void) {
  int32_t *st = nullptr;
  if (fih_Open(&st) != 0) zev_02_close_down(6);
  zev_fih_open = 1;
  std::string path;
  const char *dir = koz_genv("ZEV_DIR");
  if (dir != nullptr && dir[0] != '\0') {
    if (std::strlen(dir) > 80) zev_02_close_down(4);
    path = std::string(dir) + "/";
  }
  const char *fname = koz_genv("ZEV_FNAME");
  path += fname != nullptr && fname[0] != '\0' ? fname : "zev.koz";
  if (path.size() > 81) path.resize(81);
  std::snprintf(zev_path, sizeof zev_path, "%s", path.c_str());
  st = nullptr;
  if (const int t = fih_TestDirectory(&st, zev_path, nullptr); t != 0) zev_02_close_down(t == 20 ? 4 : 3);
  int res = 0;
  if (awi(&res, 1, nullptr, zev_03_koz_term, 0) != 0) zev_02_close_down(6);
  zev_awi_open = 1;
  zev_pb = awi_pb();
  if (koz_sr(3, 0x80, &zev_pb, reinterpret_cast<intptr_t>(zev_path), KOZ_IT_FILE, 0) != 0) {
    zev_02_close_down(koz_s16(zev_pb, HOI_RC) != 0 ? koz_s16(zev_pb, HOI_RC) : 51);
  }
  call(0x8002, 0x82);
  koz_puts(zev_pb, HOI_SEC, HOI_SEC_SIZE, "INIT");
  if (koz_func(0x4007, 0x4000, &zev_pb) != 0 || koz_s16(zev_pb, HOI_RC) != 0) {
    const int16_t rc = koz_s16(zev_pb, HOI_RC);
    koz_func(0x8003, 0x4000, &zev_pb);
    koz_put16(zev_pb, HOI_RC, rc);
    zev_03_koz_term(0x4007, zev_pb);
  }
  koz_func(0x400A, 0x4000, &zev_pb);
  char exitText[8] = "";
  wcu_g_nb("veqcomm", "exit", exitText, 6, &zev_pb);
  if (std::atoi(exitText) == 1) zev_02_close_down(0);
  if (awi(&res, 2, 1, 0, 0, 0, 0, zev_path) != 0) zev_03_koz_term(0x8002, zev_pb);
  zev_pb = awi_pb();
  if (int rc = wcu_get_cust("DMCMSG", &zev_msg, &zev_pb)) zev_02_close_down(rc);
  if (int rc = wcu_get_cust("DMCTTL", &zev_ttl, &zev_pb)) zev_02_close_down(rc);
  // A customizing object holds one row of texts; the rest of the messages
  // and titles follow in the objects below (the runtime ends the dialogue
  // on an object the file lacks, so only these are read; one that cannot
  // be read leaves its texts out).
  for (auto [name, into] : {std::pair{"DMCMS1", zev_msg}, std::pair{"DMCMS2", zev_msg},
                            std::pair{"DMCTT1", zev_ttl}, std::pair{"DMCTT2", zev_ttl}}) {
    TLV_ADM *more = nullptr;
    if (wcu_get_cust(name, &more, &zev_pb) != 0) continue;
    const int rc = tlv_cprepl(more, into);
    tlv_close(more);
    if (rc != 0) zev_02_close_down(1);
  }
  if (int rc = dma_defa(&zev_pb)) zev_02_close_down(rc);
  zev_mode = 'I';
  zev_modified = 0;
  if (int rc = wcu_p_nb("veqabout", "object_modified", "no", 2, &zev_pb)) zev_02_close_down(rc);
  zev_loaded = nullptr;
  const char *op1 = operand(1);
  const char *op2 = operand(2);
  std::snprintf(zev_file, sizeof zev_file, "%s", op1 != nullptr ? fileName(op1).c_str() : "");
  zev_objname[0] = '\0';
  if (op2 != nullptr && isLetter(static_cast<unsigned char>(op2[0]))) {
    std::snprintf(zev_objname, sizeof zev_objname, "%.32s", op2);
    const CRF_RES r = crf_read(zev_file, zev_objname, zev_mode, &zev_loaded, dmm_51_valid_obj_format);
    if (r.rc != 0 && r.rc != 20 && r.rc != 27 && r.rc != 30 && r.rc != 40) zev_02_close_down(r.rc);
  }
  if (int rc = wcu_p_db("koz_filename", zev_file, &zev_pb)) zev_02_close_down(rc);
  if (int rc = wcu_p_db("koz_dmname", zev_objname, &zev_pb)) zev_02_close_down(rc);
  if (int rc = wcu_p_db("koz_objtype", "DM", &zev_pb)) zev_02_close_down(rc);
}

int zdl_main(void) {
  try {
    if (hasOpt("date")) {
      com_date("ZEV");
      zev_02_close_down(0);
    }
    if (hasOpt("info") || hasOpt("help")) {
      zev_info();
      zev_02_close_down(0);
    }
    int argc = koz_argc();
    zev_guidance = wcu_gopt("p", &argc, koz_argv());
    g_argc = wcu_dopt(argc, koz_argv());
    zev_01_initiate();
    dmm_05_init(zev_path);
    for (;;) {
      dmm_00_main(zev_path);
      if (zev_pb->bytes[HOI_KEY_TYPE] != 28) continue;
      const int kv = zev_pb->bytes[HOI_KEY_VAL];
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
        if (int rc = dmm_30_syntax(&ok)) zev_02_close_down(rc);
        if (ok == 0) continue;
      }
      CRF_REQ req{&zev_modified,
                  "DMCTTL",
                  "DMCMSG",
                  op == CRF_RETRIEVE ? dmm_51_valid_obj_format : nullptr,
                  (op == CRF_STORE || op == CRF_REPLACE) ? generate : nullptr,
                  &zev_loaded,
                  uint8_t(zev_mode),
                  koz_u16(zev_pb, HOI_DIAL_NO)};
      const CRF_RES r = crf_main(op, &req);
      if (r.rc != 0) zev_02_close_down(r.rc);
    }
  } catch (const ZEV_CLOSE &c) {
    return c.code == 101 ? 0 : c.code;
  }
}

}  // extern "C"

int creMain(void) {
  com_i_argx();
  zev_relid = veq_ident(4);
  const int rc = zdl_main();
  if (koz_dll() == 1) return rc & 0xFFFF;
  std::exit(rc);
}
