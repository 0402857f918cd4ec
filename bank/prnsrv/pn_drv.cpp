// What the AP and TE modules share: loading their driver library and
// calling it, the serial line text for its initialisation, the decoding of a failed
// request's status block into a result and the operator's log text, and
// the split of an OCR cheque line into its fields.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "pn_drv.h"
#include "pn_int.h"

namespace veq::prnsrv {

namespace {

// One reason of an error group: its text, result and log level.
struct ErrText {
  int reason;
  const char *text;  // null: the group's text alone
  int rc;
  int level;
};

// Request errors (group 1) of both libraries.
const ErrText kRequestErrors[] = {
    {1, "illegal subdev", 22, 1},
    {2, "illegal length", 22, 1},
    {3, "unknown request", 22, 1},
    {4, "invalid parameter", 22, 1},
    {5, "device already opened", 22, 1},
    {6, "not opened by this thread", 2, 1},
    {7, "other request in progress", 22, 1},
    {8, "unable to create semaphore", 22, 1},
    {9, "unable to wait for semaphore", 22, 1},
    {10, "unable to clear semaphore", 22, 1},
    {11, "unable to open semaphore", 22, 1},
    {12, "unable to set  semaphore", 22, 1},
    {13, "unable to close semaphore", 22, 1},
    {14, "unable to create pipe", 22, 1},
    {15, "unable to write pipe", 22, 1},
    {16, "unable to read pipe", 22, 1},
    {17, "unable to read pipe", 22, 1},
    {18, "unable to close pipe", 22, 1},
    {19, "unable to peek pipe", 22, 1},
    {20, "unable to allocate segment", 22, 1},
    {21, "unable to give segment", 22, 1},
    {22, "unable to free segment", 22, 1},
};

// General errors (group 2) of the AP library; the TE library's differ in
// the timeout's result, the abort's text and two stripe errors.
const ErrText kApGeneralErrors[] = {
    {1, "subdevice number error", 22, 1},
    {2, "recieve timeout reached", 23, 1},
    {3, "unexpected returnmessage", 22, 1},
    {4, "subdevice not there", 22, 1},
    {5, "paper not in device", 21, 2},
    {6, "ran out of retries", 22, 1},
    {7, "device not operable", 23, 1},
    {8, "requ.aborted (by TP27_ABORT)", 22, 1},
};
const ErrText kTeGeneralErrors[] = {
    {1, "subdevice number error", 22, 1},
    {2, "recieve timeout reached", 22, 1},
    {3, "unexpected returnmessage", 22, 1},
    {4, "subdevice not there", 22, 1},
    {5, "paper not in device", 21, 2},
    {6, "ran out of retries", 22, 1},
    {7, "device not operable", 23, 1},
    {8, "requ.aborted (by TP32_ABORT)", 22, 1},
    {9, "MSF write error (reject)", 22, 1},
    {10, "MSF read error (reject)", 22, 1},
};

// Communication errors (group 3): all of them 23.
const ErrText kCommErrors[] = {
    {1, "mode not supp, or inv handle", 23, 1},
    {2, "receive queue overflow", 23, 1},
    {3, "character lost (overrun)", 23, 1},
    {4, "hardware parity error", 23, 1},
    {5, "hardware framing error", 23, 1},
    {6, "hardware break condition", 23, 1},
    {7, "CTS timeout", 23, 1},
    {8, "DSR timeout", 23, 1},
    {9, "RLSD timeout", 23, 1},
    {10, "transmit queue overflow", 23, 1},
    {11, "unknown communication error", 23, 1},
    {17, "send error on comport", 23, 1},
    {18, "receive error on comport", 23, 1},
    {19, "err check character in queue", 23, 1},
    {20, "err check MCR status", 23, 1},
};

// Soft errors (group 4) of the AP printer.
const ErrText kApSoftErrors[] = {
    {1, "Column position outside left margin", 22, 1},
    {2, "Column position outside right margin", 22, 1},
    {3, "Line number outside page", 22, 1},
    {7, "Document pulled out after grasp and before FF", 21, 1},
    {8, "Document too long for bottom sync", 22, 1},
    {9, "Error detected in PROM generator", 22, 1},
    {10, "Loading character set checksum error", 22, 1},
    {11, "Loading character set memory overflow", 22, 1},
    {12, "Selected pitch not available", 22, 1},
    {13, "Selected matrix/font not available", 22, 1},
    {14, "Attempt to delete a PROM character set", 22, 1},
    {15, "Selected mode/matrix not allowed", 22, 1},
    {16, "RAM generator excluded because too many generators", 22, 1},
    {17, "Sloped character (italic) outside right margin", 22, 1},
    {18, "PROM generator excluded because too many generators", 22, 1},
    {19, "Too many tabulators set", 22, 1},
    {20, "Selected subdevice not available", 22, 1},
    {21, "Order code/sequence not implemented", 22, 1},
    {22, "Order code/sequence error", 22, 1},
    {23, "Rx Data parity error", 22, 1},
    {24, "Rx Data framing error", 22, 1},
    {25, "Rx Data overrun error", 22, 1},
    {26, "Rx Data low (break)", 22, 1},
    {27, "Rx Data Overflow (i e CT 133/pin 9 ignored)", 22, 1},
    {28, "Wrong combination of commands", 22, 1},
    {29, "More than 21 parameters following CSI", 22, 1},
    {30, "Attempt to write on OCR subdevice", 22, 1},
    {31, "Parameter outside specified range", 22, 1},
    {32, "Function not available on selected subdevice", 22, 1},
    {59, "FF mark not detected during FF order max time", 22, 1},
};

// Hard errors (group 6) of the AP printer.
const ErrText kApHardErrors[] = {
    {0, "Cover open", 23, 1},
    {1, "Print processor FW error (allocation error )", 22, 1},
    {3, "Internal program CPB block handling error", 23, 1},
    {5, "Defect home sensor", 22, 1},
    {6, "Defect home sensor or carriage stopped before mechanical right side", 22, 1},
    {7, "Cover open", 23, 1},
    {9, nullptr, 23, 1},
    {10, "Illegal combination of options (hard copy, receipt, journal)", 22, 1},
    {16, "OCR error, PDC sensor indicates out of limits", 22, 1},
    {17, "Head release short error, PDC sensor out of limits", 22, 1},
    {18, "Head release book error, PDC sensor out of limits", 22, 1},
    {20, "Head attach early position not reached", 22, 1},
    {21, "Head release long error, PDC sensor out of limits", 22, 1},
    {22, "Head attach normal error, 0.4 and 0.8 pos at same time", 22, 1},
    {23, "PDC time out error", 22, 1},
    {24, "Wrong combination of device (hard copy, receipt)", 22, 1},
    {25, "PDC calibration error, too small difference between OCR and HRL", 22, 1},
    {26, "Platen alignment error", 22, 1},
    {27, "PDC comparator error (low supply voltage)", 22, 1},
    {28, "PDC HRL error, difference to HRM pos not big enough", 22, 1},
    {29, "PDC calibration error, HAB voltage too low", 22, 1},
    {30, "PDC calibration: too few voltage values for PDC curve", 22, 1},
    {31, "PDC calibration: measured values outside limit", 22, 1},
    {32, "PDC calibration: 0.8mm position outside PDC curve", 22, 1},
    {33, "PDC calibration: 0.4mm position outside PDC curve", 22, 1},
    {34, "PDC calibration: platen too far away or too close", 22, 1},
    {37, "No suitable carriage table found", 22, 1},
    {38, "Carriage motor/driver error (carriage cannot reach requested position", 22, 1},
    {39, "Carriage timeout error (DMA error)", 22, 1},
    {50, "Document has not passed sensor after FormFeed", 22, 1},
    {52, "HC/R/JRNL timeout, DMA error", 22, 1},
    {53, "Journal motor/sensor error", 22, 1},
    {55, "Suggested step motor table does not exist", 22, 1},
    {58, "Unexpected step motor table value (0) found", 22, 1},
    {61, "V/H driver timeout", 22, 1},
    {62, "V/H not defined error code (program error)", 22, 1},
    {63, "V/H wanted position not reached", 22, 1},
    {64, "SDI-2 production test, OK", 22, 1},
    {65, "SDI-2 prod test, mismatch on signals 1", 22, 1},
    {66, "SDI-2 prod test, mismatch on data", 22, 1},
    {67, "SDI-2 prod test, mismatch on signals 2", 22, 1},
    {68, "SDI-2 prod test, mismatch on signals 3", 22, 1},
    {69, "SDI-2 prod test, mismatch on signals 4", 22, 1},
    {70, "Too high current for step motor ", 22, 1},
    {75, "Document, grasp timeout, DMA error ", 22, 1},
    {76, "VH timeout, step motor disable/sensor error", 22, 1},
    {77, "Grasp timeout, step motor disabled/sensor error", 22, 1},
    {78, "Document timeout, step motor disabled/sensor error", 22, 1},
    {79, "HC/R/JRNL t-o, step motor disabled", 22, 1},
};

// A group: its heading, its reasons and what an unknown reason says.
struct ErrGroup {
  const char *heading;  // "%s: SOFT ERROR," and the like
  const ErrText *rows;
  std::size_t n;
  const char *other;  // a whole text ("%s: ...") for an unknown reason
  int otherRc;
};

template <std::size_t N>
ErrGroup group(const char *heading, const ErrText (&rows)[N], const char *other, int otherRc) {
  return {heading, rows, N, other, otherRc};
}

std::string format(const char *fmt, const char *tag) {
  char b[160];
  std::snprintf(b, sizeof b, fmt, tag);
  return b;
}

}  // namespace

int DRV_Call(DrvLib &lib, DrvStatus &st, uint16_t fn, void *p2, void *p3) {
  if (!lib.request) {
    std::memset(st.b, 0, sizeof st.b);
    st.b[0] = 1;
    st.b[6] = 2;
    st.b[7] = 7;
    return 1;
  }
  unsigned char work[64] = {};
  return lib.request(fn, work, p2, p3, st.b);
}

int DRV_Request(DrvLib &lib, DrvStatus &st, const unsigned char *blk) {
  unsigned char work[64] = {};
  return DRV_Call(lib, st, DRV_REQUEST, work, const_cast<unsigned char *>(blk));
}

int DRV_Device(int sd) { return sd >= 0 && sd < NSUBDEV ? device().sub[sd].drvdev : 12; }

void DRV_AssignDevices(int sd) {
  DeviceState &d = device();
  const PrinterRecord &p = printer();
  if (sd == p.pos[POS_DOC]) {
    d.sub[sd].drvdev = 0;
    if (p.pos[POS_OCR] >= 0) d.sub[p.pos[POS_OCR]].drvdev = 3;
    if (p.pos[POS_MSF] >= 0) d.sub[p.pos[POS_MSF]].drvdev = 4;
  } else if (sd == p.pos[POS_HCT]) {
    d.sub[sd].drvdev = 1;
  } else if (sd == p.pos[POS_JRNL]) {
    d.sub[sd].drvdev = 2;
  } else {
    d.sub[sd].drvdev = 12;
  }
}

DrvTrace::DrvTrace(const char *t) : tag(t) { LOG_Printf(LOG_INFO, "> %s", tag); }
DrvTrace::~DrvTrace() { LOG_Printf(LOG_INFO, "< %s", tag); }

int DRV_Load(DrvLib &lib, DrvFamily fam, const char *tag, const char *name, const char *initName,
             const char *reqName) {
  if (lib.loaded()) return 0;
  const bool ap = fam == DrvFamily::ap;
  if (ap) LOG_Printf(LOG_INFO, "%s: DosLoadModule %s.DLL ", tag, name);
  if (!lib.mod.loaded()) {
    const veq::kernel::err e = veq::kernel::module::load(name, lib.mod);
    if (e != veq::kernel::err::ok) {
      // The system's codes: 2 file not found, 31 the load failed.
      const int rc = e == veq::kernel::err::not_found ? 2 : 31;
      if (ap) LOG_Printf(LOG_ERROR, "%s: Unable to access %s.DLL rc=%d", tag, name, rc);
      else LOG_Printf(LOG_ERROR, "%s: Unable to access %s.DLL ", tag, name);
      return 22;
    }
  }
  const char *names[2] = {initName, reqName};
  void *fns[2] = {};
  for (int i = 0; i < 2; ++i) {
    if (ap) LOG_Printf(LOG_INFO, "%s: DosGetProcAddr %s ", tag, names[i]);
    fns[i] = lib.mod.symbol(names[i]);
    if (!fns[i]) {
      // 182: no such entry point.
      if (ap && i == 0) LOG_Printf(LOG_ERROR, "%s: Unable to access function %s in %s  rc=%d ", tag, names[i], name, 182);
      else if (ap) LOG_Printf(LOG_ERROR, "%s: Unable to access function %s in %s  rc=%d", tag, names[i], name, 182);
      else LOG_Printf(LOG_ERROR, "%s: Unable to access function %s in %s ", tag, names[i], name);
      return 22;
    }
  }
  lib.init = reinterpret_cast<DrvInitFn>(fns[0]);
  lib.request = reinterpret_cast<DrvRequestFn>(fns[1]);
  return 0;
}

std::string DRV_LineText(const std::string &port, DrvFamily fam, const char *tag) {
  static const struct {
    const char *word;
    char letter;
  } kWords[] = {{"ODD", 'O'}, {"EVEN", 'E'}, {"NONE", 'N'}};
  for (const auto &w : kWords) {
    const auto at = port.find(w.word);
    if (at == std::string::npos) continue;
    std::string line = port;
    line.replace(at, std::strlen(w.word), 1, w.letter);
    return line + " ";
  }
  const std::string prefix = fam == DrvFamily::ap ? "APP_InitPrinter" : tag;
  LOG_Printf(LOG_WARNING, "%s: COM parameter error, use default", prefix.c_str());
  LOG_Printf(LOG_WARNING, "%s: Default=COM1:9600,ODD,8,1,200", prefix.c_str());
  return "COM1:9600,O,8,1,200";
}

DrvDecoded DRV_Decode(const DrvStatus &st, DrvFamily fam, const char *tag) {
  const bool ap = fam == DrvFamily::ap;
  DrvDecoded d;
  d.keepForms = st.group() == 2 && st.reason() == 5;
  if (st.rc() == 2) {
    char b[120];
    std::snprintf(b, sizeof b, "%s: unexpected DOS error code %u returned", tag, st.doserr());
    d.text = b;
    return d;
  }
  ErrGroup g{};
  switch (st.group()) {
    case 1: g = group("%s: Request Error, ", kRequestErrors, "%s: Request Error, not specified III", 22); break;
    case 2:
      g = ap ? group("%s: GENERAL Error, ", kApGeneralErrors, "%s: General Error, not specified", 22)
             : group("%s: GENERAL Error, ", kTeGeneralErrors, "%s: General Error, not specified", 22);
      break;
    case 3: g = group("%s: COMMUNICATION Error, ", kCommErrors, "%s: COMMUNICATION Error, not specified", 23); break;
    case 4:
      if (!ap) {
        d.text = format("%s: DEVICE STATUS Error", tag);
        return d;
      }
      g = group("%s: SOFT ERROR, ", kApSoftErrors, "%s: SOFT ERROR, error code not defined", 22);
      break;
    case 6:
      if (ap) {
        g = group("%s: HARD ERROR, ", kApHardErrors, "%s: HARD ERROR, error code not defined", 22);
        break;
      }
      [[fallthrough]];
    default: d.text = format("%s: error code not defined", tag); return d;
  }
  for (std::size_t i = 0; i < g.n; ++i) {
    const ErrText &r = g.rows[i];
    if (r.reason != static_cast<int>(st.reason())) continue;
    d.rc = r.rc;
    d.level = r.level;
    std::string head = format(g.heading, tag);
    if (!r.text) head.pop_back();  // the heading alone, without its blank
    d.text = head + (r.text ? r.text : "");
    return d;
  }
  d.rc = g.otherRc;
  d.text = format(g.other, tag);
  return d;
}

int DRV_CheckRc(const DrvStatus &st, DrvFamily fam) {
  const char *tag = fam == DrvFamily::ap ? "APP_CheckRc" : "TEP_CheckRc";
  if (fam == DrvFamily::ap)
    LOG_Printf(LOG_WARNING, "%s: rc= %u, doserr=%u, errcode=%u, errgrp=%u, reason=%u", tag, st.rc(), st.doserr(),
               st.errcode(), st.group(), st.reason());
  else
    LOG_Printf(LOG_WARNING, "%s: rc= %u,  doserr=%u,  errcode=%u,  errgrp=%u,  reason=%u ", tag, st.rc(), st.doserr(),
               st.errcode(), st.group(), st.reason());
  const DrvDecoded d = DRV_Decode(st, fam, tag);
  if (!d.keepForms) ADM_ClearForms();
  LOG_Printf(d.level, "%s", d.text.c_str());
  return d.rc;
}

int DRV_SplitCheque(const std::string &in, std::vector<std::pair<std::string, std::string>> &items) {
  items.clear();
  if (in.empty()) return 604;
  std::string line = std::isdigit(static_cast<unsigned char>(in[0])) ? "C" + in : in;
  if (line.size() > 127) line.resize(127);
  struct Field {
    std::size_t start = 0, end = 0;
    bool unreadable = false;
  };
  Field f[6];
  int starts = 0;   // field starts, also those beyond the sixth
  int cur = -1;     // the last started field (index into f while below 6)
  std::size_t count = 0;  // characters since the last field start
  const auto isUnreadable = [](char c) { return c == '?' || c == '!'; };
  const bool ninthDigit = line.size() > 8 && std::isdigit(static_cast<unsigned char>(line[8]));
  auto startField = [&](std::size_t at) {
    if (cur >= 0 && cur < 6) f[cur].end = at - 1;
    if (starts < 6) f[starts] = Field{at, line.size(), false};
    cur = starts++;
    count = 0;
  };
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      ++count;
      continue;
    }
    if (!isUnreadable(c)) {
      startField(i + 1);
      continue;
    }
    if (cur < 0) {
      // Before any field: the line begins with an unreadable character.
      if (!ninthDigit) startField(i + 1);
      continue;
    }
    const bool atEnd = (cur == 0 && count == 7) || ((cur == 1 || cur == 2) && count == 4) || (cur == 3 && count == 10);
    if (atEnd) {
      startField(i + 1);
    } else {
      if (cur < 6) f[cur].unreadable = true;
      ++count;
    }
  }
  if (starts < 4 || starts > 6) return 604;
  static const struct {
    const char *item;
    std::size_t len;  // 0: any length
  } kItems[] = {{"tal", 7}, {"bco", 4}, {"ofi", 4}, {"cta", 10}, {"trn", 4}, {"imp", 0}};
  for (int i = 0; i < starts; ++i) {
    const Field &x = f[i];
    const std::size_t len = x.end > x.start ? x.end - x.start : 0;
    if (x.unreadable || (kItems[i].len && len != kItems[i].len)) continue;
    items.emplace_back(kItems[i].item, line.substr(x.start, len));
  }
  return 0;
}

}  // namespace veq::prnsrv
