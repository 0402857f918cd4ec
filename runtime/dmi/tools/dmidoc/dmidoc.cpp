// dmidoc: stored documents as the document filing handler carries them.
//   dmidoc --make FILE   packs a sample payment form (two pages, a ruler,
//                        three sections) and writes the document to FILE
//   dmidoc FILE          builds the dialogue's form again from FILE and
//                        prints its groups, title, pages, rulers and
//                        sections
// Runs the runtime headless in-process; the sections are kept by a small
// editor of this program holding one line of text each (item "tu").
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_rtb.h"
#include "veq/bind_tbid.h"
#include "veq/dmi_run.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_ddrtb.h"
#include "veq/hoi_func.h"
#include "veq/hoi_pb.h"
#include "veq/srh.h"
#include "veq/ssm.h"
#include "veq/ssm_rec.h"
#include "veq/usage.h"
#include "veq/vth.h"
#include "veq/vth_pm.h"

namespace {

constexpr uint16_t kDocument = 0xB458;
std::map<const SSM_SD *, std::string> g_lines;

int newsec(KOZ_PB *, TLV_ADM *, SSM_SD *sd, const char *) {
  g_lines[sd] = "";
  return 0;
}
int del(SSM_SD *sd) {
  g_lines.erase(sd);
  return 0;
}
int pded(SSM_SD *sd, TLV_ADM *buf) {
  TLV_ADM *rec = tlv_loa(buf, static_cast<uint16_t>(0xD401 + sd->type), nullptr, nullptr);
  if (rec == nullptr) return 51;
  TLV_ADM *d = tlv_loa(rec, TLV_NAMEDCONS, "d", nullptr);
  bool ok = d != nullptr && com_psattr(sd, d) == 0;
  if (d != nullptr && tlv_lcl(d) < 0) ok = false;
  const std::string &t = g_lines[sd];
  if (ok) ok = tlv_witem(rec, TLV_TEXT, "tu", static_cast<int32_t>(t.size() + 1), t.c_str()) != nullptr;
  if (tlv_lcl(rec) < 0) ok = false;
  return ok ? 0 : 51;
}
int uded(SSM_SD *sd, TLV_ADM *rec) {
  char tu[256] = {};
  tlv_ritem(rec, TLV_TEXT, "tu", sizeof tu - 1, tu);
  g_lines[sd] = tu;
  return 0;
}
int rulerPded(SSM_SD *, TLV_ADM *d) {
  return tlv_witem(d, TLV_BYTES, "ma", 5, "1 60") != nullptr ? 0 : 51;
}

struct Runtime {
  KOZ_PB *pb = nullptr;
  HOI_DD *dd = nullptr;
  TLV_ADM *curr = nullptr, *dial = nullptr;
  COM_RTBRIDGE bridge{};
  SSM_EOPS ops{}, rulerOps{};
  SSM_EROW row{}, rulerRow{};
  bool ok = false;
  Runtime() {
    setenv("VEQ_DISPLAY", "headless", 1);
    setenv("VEQ_OPT", "W", 1);
    if (comOpenDll() == nullptr || hoi_pball(&pb, 0) != 0 || hoi_ddstart(pb) != 0) return;
    curr = tlv_openUsr("curr", 0, 4096);
    dial = tlv_openUsr("dial", 0, 4096);
    hoi_cddr()->curr = hoi_cddr()->globalCurr = curr;
    hoi_cddr()->dial = dial;
    if (curr == nullptr || dial == nullptr || vth_pmin() != 1) return;
    KOZ_PB *call = pb;
    if (hoi_func(0, 0, &call) != 0) return;
    VTH_LS *prim = vth_opls("Desk", 30, 100, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
    if (prim == nullptr || vth_opwi(prim, 0, 0, 0, 0, 0, 30, 100) == nullptr) return;
    if (hoi_func(2, 0x80, &call) != 0) return;
    dd = hoi_cddr()->cur;
    if (dd == nullptr || dd->dmi == nullptr || dmi_global == nullptr) return;
    dd->mode = HOI_DD_MODEL;
    hoi_rtbridge(&bridge);
    comSetRtBridge(&bridge);
    ops = ssm_zeroedit;
    ops.newsec = newsec;
    ops.del = del;
    ops.pded = pded;
    ops.uded = uded;
    row = {&ops, 1, 1, 0, 0};
    rulerOps = ssm_zeroedit;
    rulerOps.pded = rulerPded;
    rulerRow = {&rulerOps, 1, 1, 0, 0};
    ssm_esetrow(SSM_PLAIN, &row);
    ssm_esetrow(SSM_RULER, &rulerRow);
    // The filing handler's block and level (no filing subroutine runs).
    ok = srh_sr(1, nullptr, &dmi_global->filing) == 0 && srh_level() != nullptr;
  }
  int host(uint16_t mainFun, uint32_t subFun) {
    KOZ_PB *p = dd->pb;
    return hoi_func(mainFun, subFun, &p);
  }
  bool section(const char *line) {
    KOZ_PB *p = dd->pb;
    hoi_pbclr(p, 0x10);
    std::memset(p->bytes + HOI_SEC, 0, HOI_SEC_SIZE);
    hoi_pbput16(p, HOI_SEC_LEN, 1);
    p->bytes[HOI_SEC_PLACE] = SSM_BODY;
    p->bytes[HOI_SEC_EXP] = 2;
    if (host(0x4007, 0x101) != 0) return false;
    g_lines[ssm_sdsrch(dd, hoi_pbu16(p, HOI_SEC_SEQ_NO))] = line;
    return true;
  }
  bool ruler(const char *name) {
    KOZ_PB *p = dd->pb;
    hoi_pbclr(p, 0x10);
    std::memset(p->bytes + HOI_SEC, 0, HOI_SEC_SIZE);
    hoi_pbput16(p, HOI_SEC_WIDTH, 60);
    if (host(0x4007, 0x401) != 0) return false;
    SSM_SD *r = ssm_sdsrch(dd, hoi_pbu16(p, HOI_SEC_SEQ_NO));
    TLV_ADM *infb = r != nullptr ? ssm_infb(r, 1) : nullptr;
    return infb != nullptr &&
           tlv_witem(infb, TLV_TEXT, "rs", static_cast<int32_t>(std::strlen(name) + 1), name) != nullptr;
  }
};

std::string itemName(const TLV_ITEM *item) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%04X", tlv_typeGet(item));
  return (tlv_typeGet(item) & TLV_T_FID) != 0 ? std::string(tlv_dataFid(const_cast<TLV_ITEM *>(item))) : hex;
}

int make(Runtime &rt, const char *file) {
  KOZ_PB *p = rt.dd->pb;
  const char title[] = "Payment";
  HOI_PBD *d = hoi_fpbd(p);
  tlv_dall(d->level);
  tlv_wnid(d->level, 0xC714, sizeof title, title);
  hoi_pbput16(p, HOI_SEC_LEN, 12);
  hoi_pbput16(p, HOI_SEC_WIDTH, 60);
  tlv_witem(dmi::dial(rt.dd), TLV_TEXT, "amount", 7, "120.50");
  dmi::state(rt.dd)->document = 1;
  if (rt.host(0x8002, 0x2000) != 0 || !rt.ruler("wide") || !rt.section("Payee: Ann Smith") ||
      !rt.section("Amount: 120.50") || rt.host(0x8002, 0x1000) != 0 || !rt.section("Reference: contract-7")) {
    std::fprintf(stderr, "dmidoc: the sample form could not be built\n");
    return 1;
  }
  if (const int rc = dmi_pdoc(rt.dd); rc != 0) {
    std::fprintf(stderr, "dmidoc: packing failed with %d\n", rc);
    return 1;
  }
  TLV_ITEMREF *r = tlv_sitem(srh_level(), kDocument, nullptr);
  if (r == nullptr) return 1;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(r->value), r->item + tlv_length(r->item) - r->value);
  if (!out) {
    std::fprintf(stderr, "dmidoc: cannot write %s\n", file);
    return 1;
  }
  std::printf("%s: %ld bytes\n", file, static_cast<long>(r->item + tlv_length(r->item) - r->value));
  return 0;
}

int show(Runtime &rt, const char *file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "dmidoc: cannot read %s\n", file);
    return 1;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() > TLV_MAXBUF - 256) {
    std::fprintf(stderr, "dmidoc: %s is larger than a document can be\n", file);
    return 1;
  }
  TLV_ADM *level = srh_level();
  tlv_ditem(level, kDocument, nullptr);
  if (tlv_wnid(level, kDocument, static_cast<int32_t>(bytes.size()), bytes.data()) == nullptr) return 1;
  std::string groups;
  if (TLV_ADM *doc = tlv_lor(level, kDocument, nullptr, nullptr)) {
    for (TLV_ITEMREF *r = tlv_sstart(doc); r != nullptr; r = tlv_snext(doc)) groups += " " + itemName(r->item);
    tlv_close(doc);
  }
  std::printf("items:%s\n", groups.c_str());
  const int rc = dmi_udoc(rt.dd);
  std::printf("restored: %d\n", rc);
  SSM_FD *fd = nullptr;
  ssm_cfps(rt.dd, &fd, nullptr, nullptr);
  if (fd == nullptr) {
    std::printf("no form\n");
    return rc == 0 || rc == 20 ? 0 : 1;
  }
  std::printf("title: %s\n", fd->title != nullptr ? fd->title : "");
  int n = 0;
  for (SSM_PD *pd = ssm_firstpd(fd); pd != nullptr; pd = ssm_nextpd(pd)) {
    std::printf("page %d\n", ++n);
    for (SSM_SD *r = ssm_first(&pd->rulers); r != nullptr; r = ssm_next(r)) {
      char rs[40] = {};
      tlv_ritem(r->infb, TLV_BYTES, "rs", sizeof rs - 1, rs);
      std::printf("  ruler %s\n", rs);
    }
    for (SSM_SD *sd = ssm_first(&pd->sects); sd != nullptr; sd = ssm_next(sd))
      std::printf("  section type %d: %s\n", sd->type, g_lines[sd].c_str());
  }
  char amount[32] = {};
  tlv_ritem(dmi::dial(rt.dd), TLV_TEXT, "amount", sizeof amount - 1, amount);
  std::printf("dial.amount: %s\n", amount);
  return rc == 0 || rc == 20 ? 0 : 1;
}

const char *const kUsage[] = {
    "usage: dmidoc --make FILE | dmidoc FILE",
    "    --make packs a sample payment form (two pages, a ruler, three sections)",
    "    into the stored document FILE; without it the form is built again from",
    "    FILE and its groups, title, pages, rulers and sections are printed.",
    nullptr,
};

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "dmidoc")) return 0;
  const bool making = argc == 3 && std::strcmp(argv[1], "--make") == 0;
  if (!making && argc != 2) return veq_usageFail(kUsage, 2);
  Runtime rt;
  if (!rt.ok) {
    std::fprintf(stderr, "dmidoc: the runtime did not start\n");
    return 1;
  }
  return making ? make(rt, argv[2]) : show(rt, argv[1]);
}
