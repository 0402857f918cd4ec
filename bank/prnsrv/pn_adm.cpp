// The common checks of the services: the addressed sub-device, the data
// parameter, the options, the OCR and MSF checks, the packing of reply
// items and the NOWAIT step.
#include <cctype>
#include <cstring>

#include "pn_int.h"
#include "veq/ups.h"
#include "veq/upx.h"

namespace veq::prnsrv {

namespace {

// Parameter i as a text, or null when it is missing or a buffer.
const char *textPar(int argc, char **argv, int i, bool *isBuffer = nullptr) {
  if (isBuffer) *isBuffer = false;
  if (i >= argc || !argv[i]) return nullptr;
  int type = 0;
  if (veq_get_par(static_cast<unsigned>(i), &type) && type == UPS_T_TLV) {
    if (isBuffer) *isBuffer = true;
    return nullptr;
  }
  return argv[i];
}

bool isNumber(const char *s) {
  if (!*s) return false;
  for (const char *p = s; *p; ++p)
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  return true;
}

}  // namespace

CallRecord &call() {
  static CallRecord c;
  return c;
}

void ADM_ClearForms() {
  for (std::string &f : call().loaded) f.clear();
}

int ADM_GetSubdev(int argc, char **argv) {
  const char *name = textPar(argc, argv, 2);
  if (!name) return 3;
  const PrinterRecord &p = printer();
  for (int pos = 0; pos < NPOS; ++pos) {
    const char *sn = IO_PosName(pos);
    if (sn && std::strcmp(sn, name) == 0 && IO_PosKey(p.kind, pos) && p.pos[pos] >= 0) {
      call().subdev = p.pos[pos];
      LOG_Printf(LOG_INFO, "%s: subdevice is %s (ix %d)", "ADM_GetSubdev", name, p.pos[pos]);
      return 0;
    }
  }
  LOG_Printf(LOG_ERROR, "%s: subdev %s doesn't exist", "ADM_GetSubdev", name);
  return 12;
}

int ADM_GetPars(int argc, char **argv) {
  CallRecord &c = call();
  bool buffer = false;
  const char *d = textPar(argc, argv, 3, &buffer);
  if (!d) {
    if (!buffer) return 3;
    // A buffer where the data belongs: no text to take.
    LOG_Printf(LOG_WARNING, "%s: data is not a text", "ADM_GetPars");
    return 3;
  }
  if (std::strncmp(d, "nobuf", 5) == 0 || std::strncmp(d, "NOBUF", 5) == 0) {
    c.hasdata = false;
    c.data.clear();
    LOG_Printf(LOG_INFO, "%s: NOBUF - no data buffer", "ADM_GetPars");
  } else {
    c.hasdata = true;
    c.data = d;
  }
  ADM_GetOpts(argc, argv, 4);
  return 0;
}

void ADM_GetOpts(int argc, char **argv, int from) {
  static const char *tag = "ADM_GetOpts";
  CallRecord &c = call();
  c.options |= OPT_RELEASE;
  for (int i = from; i < argc; ++i) {
    const char *o = textPar(argc, argv, i);
    if (!o || !*o) continue;
    if (std::strcmp(o, "nowait") == 0) {
      c.options |= OPT_NOWAIT;
      LOG_Printf(LOG_INFO, "%s: NOWAIT requested", tag);
    } else if (std::strcmp(o, "noreldoc") == 0) {
      c.options &= ~OPT_RELEASE;
      LOG_Printf(LOG_INFO, "%s: NORELEASE requested", tag);
    } else if (std::strcmp(o, "relpos") == 0) {
      c.options |= OPT_RELPOS;
      LOG_Printf(LOG_INFO, "%s: RELATIVE positioning requested", tag);
    } else if (std::strcmp(o, "msf") == 0) {
      c.options |= OPT_MSF;
      LOG_Printf(LOG_INFO, "%s: read MSF requested", tag);
    } else if (std::strcmp(o, "perforate") == 0) {
      c.options |= OPT_PERFORATE;
      LOG_Printf(LOG_INFO, "%s: PERFORATE journal requested", tag);
    } else if (std::strcmp(o, "cut") == 0) {
      c.options |= OPT_CUT;
      LOG_Printf(LOG_INFO, "%s: CUT journal or hardcopy requested", tag);
    } else if (std::strcmp(o, "spool") == 0) {
      c.options |= OPT_SPOOL;
      LOG_Printf(LOG_INFO, "%s: spooled printing requested\n", tag);
    } else if (isNumber(o) && std::strlen(o) <= 9 && std::atoi(o) != 0) {
      c.printline = std::atoi(o);
      LOG_Printf(LOG_INFO, "%s: print on line %d", tag, c.printline);
    } else {
      LOG_Printf(LOG_WARNING, "%s: invalid parameter %s specified (ignored)", tag, o);
    }
  }
}

int ADM_CheckOcr() {
  static const char *tag = "ADM_CheckOcr";
  if (call().subdev != printer().pos[POS_DOC]) {
    LOG_Printf(LOG_ERROR, "%s: illegal subdevice specified, error = %d", tag, 12);
    return 12;
  }
  if (printer().pos[POS_OCR] < 0) {
    LOG_Printf(LOG_ERROR, "%s: OCR not defined, error = %d", tag, 1);
    return 1;
  }
  if (call().ocrset.empty()) {
    LOG_Printf(LOG_ERROR, "%s: no OCR form defined, error = %d", tag, 1);
    return 1;
  }
  return 0;
}

int ADM_CheckMsf() {
  static const char *tag = "ADM_CheckMsf";
  if (call().subdev != printer().pos[POS_DOC]) {
    LOG_Printf(LOG_ERROR, "%s: illegal subdevice specified, error = %d", tag, 12);
    return 12;
  }
  if (printer().pos[POS_MSF] < 0) {
    LOG_Printf(LOG_ERROR, "%s: MSF not defined, error = %d", tag, 1);
    return 1;
  }
  if (call().msfset.empty()) {
    LOG_Printf(LOG_ERROR, "%s: no MSF form defined, error = %d", tag, 1);
    return 1;
  }
  return 0;
}

int PAC_PackItem(const char *text, const char *item) {
  LOG_Printf(LOG_INFO, "PAC_PackItem: put %s = %.10s... in retd", item, text ? text : "");
  const int rc = veq_pack(1, UPS_T_TEXT, text ? text : "", item, nullptr);
  if (rc != 0) {
    LOG_Printf(LOG_ERROR, "PAC_PackItem: error %d returned by VEQ_PACK", rc);
    return 5;
  }
  return 0;
}

void ADM_NowaitStep(bool spool) {
  CallRecord &c = call();
  if (!(c.options & OPT_NOWAIT) || c.subdev < 0) return;
  device().sub[c.subdev].nowait = spool ? 2 : 1;
  veq_return(0);
  veq_schedule(0);
}

}  // namespace veq::prnsrv
