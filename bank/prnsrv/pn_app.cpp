// The AP module: the R4818 passbook printer (types 27 and 18) through its
// driver library APP18 (APPINIT, DRVAPP). Document station, hard copy or
// receipt, journal, OCR reader, stripe reader and position features; the
// OCR line of a cheque is read on a thread of its own when the caller does
// not wait, and the caller is told through its signal queue.
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "pn_drv.h"
#include "pn_int.h"
#include "pn_pr2.h"
#include "veq/kernel/clock.h"
#include "veq/ups.h"

namespace veq::prnsrv {

int USR_OcrSetup();

namespace {

namespace k = veq::kernel;
using namespace std::chrono_literals;

struct ApState {
  DrvLib lib;
  bool initCalled = false;  // APPINIT answered 0
  bool extSent = false;     // the extended modes went out
  bool pipeOpen = false;    // the driver's port
  DrvStatus st;
  unsigned char printCache[8] = {};
  unsigned char ocrCache[12] = {};
  std::atomic<bool> abort{false};
  std::atomic<bool> chequeMarker{false};
  k::thread reader;
  ApState() {
    AP_DefaultPrint(printCache);
    AP_DefaultOcr(ocrCache);
  }
  ~ApState() {
    abort = true;
    if (reader.joinable()) reader.join();
  }
};

ApState &ap() {
  static ApState s;
  return s;
}

constexpr DrvFamily kFam = DrvFamily::ap;

int decode() { return DRV_CheckRc(ap().st, kFam); }

int call3(uint16_t fn, void *p2, void *p3) { return DRV_Call(ap().lib, ap().st, fn, p2, p3); }

int request(const unsigned char *blk) { return DRV_Request(ap().lib, ap().st, blk); }

int openPipe(const char *tag) {
  uint16_t w1 = 0, w2 = 0;
  if (call3(DRV_OPEN, &w1, &w2) != 0) {
    call3(DRV_CLOSE, &w1, &w2);
    if (const int rc = call3(DRV_OPEN, &w1, &w2); rc != 0) {
      LOG_Printf(LOG_ERROR, "%s:Unable to open printer, rc = %d", tag, rc);
      return decode();
    }
  }
  ap().pipeOpen = true;
  return 0;
}

void closePipe(const char *tag) {
  uint16_t w1 = 0, w2 = 0;
  int rc = call3(DRV_CLOSE, &w1, &w2);
  if (rc != 0) {
    LOG_Printf(LOG_INFO, "%s: Close COM port, rc = %d", tag, rc);
    if (ap().st.parity()) call3(DRV_CLOSE, &w1, &w2);
  }
  ap().pipeOpen = false;
}

}  // namespace

int APP_GetStatus() {
  static const char *tag = "APP_GetStatus";
  DrvTrace t(tag);
  const unsigned char blk[2] = {0x63, 0x10};
  int rc = request(blk);
  if (rc != 0 && ap().st.parity()) rc = request(blk);
  if (rc != 0) {
    LOG_Printf(LOG_ERROR, "APP_GetStatus: PRINTER ERROR, rc = %d", rc);
    return decode();
  }
  // Bits other than "no document" are told, not acted on.
  if (const unsigned bits = ap().st.reason() & ~1u; bits != 0)
    LOG_Printf(LOG_INFO, "%s: status bits %02X", tag, bits);
  return 0;
}

int APP_CheckPaper() {
  const int rc = APP_GetStatus();
  if (rc == 0 && (ap().st.reason() & 1)) return 21;
  return rc;
}

int APP_InitPrinter() {
  static const char *tag = "APP_InitPrinter";
  ApState &s = ap();
  LOG_Printf(LOG_INFO, "APP_InitPrinter: initialize printer");
  if (const int rc = DRV_Load(s.lib, kFam, tag, "APP18", "APPINIT", "DRVAPP"); rc != 0) return rc;
  if (!s.initCalled) {
    const std::string line = DRV_LineText(device().port, kFam, tag);
    LOG_Printf(LOG_INFO, "%s: > APPINIT", tag);
    const int rc = s.lib.init(line.c_str());
    LOG_Printf(LOG_INFO, "%s: < APPINIT", tag);
    if (rc != 0) {
      LOG_Printf(LOG_ERROR, "%s:Unable to initiate the 4818 printer", tag);
      return 23;
    }
    s.initCalled = true;
  }
  if (!s.extSent) {
    const bool opened = !s.pipeOpen;
    if (opened)
      if (const int rc = openPipe(tag); rc != 0) return rc;
    unsigned char blk[21] = {0, 26, 0, 0, 1};
    if (const int rc = request(blk); rc != 0) {
      LOG_Printf(LOG_ERROR, "%s:Unable to send Set/Reset modes extended, rc=%d", tag, rc);
      const int r = decode();
      if (opened) closePipe(tag);
      return r;
    }
    s.extSent = true;
    if (opened) closePipe(tag);
  }
  device().selected = -1;
  return 0;
}

int APP_SelectSubdev(int sd) {
  static const char *tag = "APP_SelectSubdev";
  DeviceState &d = device();
  LOG_Printf(LOG_INFO, "%s: select subdevice %d", tag, sd);
  if (d.selected == sd) {
    LOG_Printf(LOG_INFO, "%s: subdevice is already selected", tag);
    return 0;
  }
  const unsigned char blk[3] = {0x63, 0x02, static_cast<unsigned char>(DRV_Device(sd))};
  if (const int rc = request(blk); rc != 0) {
    LOG_Printf(LOG_ERROR, "%s: PRINTER ERROR, rc = %d", tag, rc);
    const int r = decode();
    if (ap().st.parity()) APP_GetStatus();
    d.selected = -1;
    return r;
  }
  d.selected = sd;
  return 0;
}

namespace {

int APP_OpenPrinter(int sd) {
  DrvTrace t("APP_OpenPrinter");
  DeviceState &d = device();
  const int32_t client = call().client;
  if (sd < 0 || sd >= NSUBDEV) return 12;
  if (d.sub[sd].owner != 0 || (d.portstate == 1 && d.opener != client)) return 2;
  DRV_AssignDevices(sd);
  if (d.portstate == 0) {
    if (!ap().pipeOpen) {
      if (const int rc = APP_InitPrinter(); rc != 0) return rc;
      if (const int rc = openPipe("APP_OpenPrinter"); rc != 0) return rc;
    }
    ADM_ClearForms();
    d.portstate = 1;
    d.opener = client;
  } else {
    call().loaded[sd].clear();
  }
  d.sub[sd].owner = client;
  return 0;
}

int APP_ClosePrinter(int sd) {
  DrvTrace t("APP_ClosePrinter");
  DeviceState &d = device();
  int owners = 0;
  for (const Subdev &s : d.sub)
    if (s.owner != 0) ++owners;
  if (owners == 1 && ap().pipeOpen) {
    closePipe("APP_ClosePipe");
    d.portstate = 0;
    d.opener = 0;
    d.selected = -1;
  }
  if (sd >= 0 && sd < NSUBDEV) d.sub[sd].owner = 0;
  return 0;
}

// The read of Read: select, paper check, the driver's read and a status
// request; the count, or a negative code. `split`: a cheque line read with
// OCR font 0 or 1 is split into its items now.
int readNow(int sd, char *buf, int size, bool split) {
  static const char *tag = "APP_Read";
  if (!buf || size < 1) return -15;
  // A count beyond what the driver copied finds zeros, not old bytes.
  std::memset(buf, 0, static_cast<std::size_t>(size));
  if (const int rc = APP_SelectSubdev(sd); rc != 0) return -rc;
  if (const int rc = APP_CheckPaper(); rc != 0) return -rc;
  uint16_t count = 0, work = 0;
  const uint16_t max = static_cast<uint16_t>(size > 0xFFFF ? 0xFFFF : size);
  DrvTransfer tb{max, &count, buf};
  if (const int rc = call3(DRV_READ, &tb, &work); rc != 0) {
    LOG_Printf(LOG_ERROR, "APP_Read: PRINTER ERROR, rc = %d", rc);
    const int cp = APP_CheckPaper();
    return cp != 0 ? -cp : -22;
  }
  if (const int rc = APP_GetStatus(); rc != 0) return -rc;
  if (count > 0) {
    const int n = count < size ? count : size - 1;
    buf[n] = '\0';
    if (sd >= 0 && sd < NSUBDEV) device().sub[sd].data = std::string(buf).substr(0, 129);
  }
  if (split && sd == printer().pos[POS_OCR] && ap().ocrCache[11] <= 1 && count > 0) {
    std::vector<std::pair<std::string, std::string>> items;
    if (DRV_SplitCheque(buf, items) != 0) return -604;
    for (const auto &[name, value] : items) PAC_PackItem(value.c_str(), name.c_str());
  }
  (void)tag;
  return count;
}

// The asynchronous OCR read, on its own thread: waits for the cheque,
// reads its line, keeps the result for "GetStatus" and tells the client.
void thr_read(int32_t client, int callSd, int ocrSd, int options) {
  static const char *tag = "thr_read";
  ApState &s = ap();
  char buf[121] = {};
  int rc = 0, n = -1;
  while (!s.abort.load()) {
    rc = APP_CheckPaper();
    if (rc == 0) rc = USR_OcrSetup();
    if (rc == 0) s.chequeMarker = s.ocrCache[11] <= 1;
    if (rc == 0) rc = APP_SelectSubdev(ocrSd);
    if (rc == 0) rc = PRI_Position();
    if (rc == 0) {
      n = readNow(ocrSd, buf, 120, false);
      if (n < 0) rc = -n;
    }
    if (rc == 21) {
      // No cheque yet: the teller is still to insert it.
      n = -1;
      rc = 0;
      PR2_Sleep(500ms);
      continue;
    }
    break;
  }
  Subdev &sub = device().sub[callSd];
  int result = 0;
  if (rc == 0 && n <= 0) {
    LOG_Printf(LOG_INFO, "%s: no OCR-characters found", tag);
    LOG_Printf(LOG_WARNING, "-O-C-R--E-R-R-O-R-> %s", buf);
    sub.data.clear();
    result = 604;
  } else if (rc != 0) {
    sub.data.clear();
    result = rc < 0 ? -rc : rc;
  } else if (static_cast<std::size_t>(n) > std::strlen(buf)) {
    // A count beyond the text read: nothing usable came back.
    LOG_Printf(LOG_WARNING, "-O-C-R--E-R-R-O-R-> %s", buf);
    sub.data.clear();
    result = 604;
  } else {
    LOG_Printf(LOG_INFO, "%s: %d OCR-characters read", tag, n);
    LOG_Printf(LOG_INFO, "-O-C-R-> %s", buf);
    sub.data = std::string(buf).substr(0, 129);
  }
  if (result == 0 && (options & OPT_RELEASE)) result = USR_RelDoc();
  sub.deferred = result;
  const bool aborted = s.abort.load();
  if (aborted) sub.data.clear();
  busy() = false;
  if (!aborted)
    if (const int r = ups_osd_signal(client, 17); r != 0) LOG_Printf(LOG_ERROR, "%s:DosFlagProcess failed , rc = %d", tag, r);
}

int APP_Read(int sd, char *buf, int size) {
  static const char *tag = "APP_Read";
  DrvTrace t(tag);
  LOG_Printf(LOG_INFO, "%s: Read OCR/MSF", tag);
  const CallRecord &c = call();
  if ((c.options & OPT_NOWAIT) && sd == printer().pos[POS_OCR] && c.subdev >= 0) {
    ApState &s = ap();
    s.abort = false;
    busy() = true;
    if (s.reader.joinable()) s.reader.join();
    const int32_t client = c.client;
    const int callSd = c.subdev, options = c.options;
    if (s.reader.start([=] { thr_read(client, callSd, sd, options); }, k::min_stack) != k::err::ok) {
      LOG_Printf(LOG_ERROR, "%sUnable to create read thread", tag);
      busy() = false;
      return -22;
    }
    std::this_thread::yield();
    return 0;
  }
  return readNow(sd, buf, size, true);
}

int APP_Write(int sd, const char *data, int len) {
  static const char *tag = "APP_Write";
  DrvTrace t(tag);
  auto done = [&](int r) {
    if (sd >= 0 && sd < NSUBDEV) device().sub[sd].deferred = r;
    return r;
  };
  if (const int rc = APP_SelectSubdev(sd); rc != 0) return done(rc);
  std::string text(data ? data : "", len > 0 ? static_cast<std::size_t>(len) : 0);
  const bool msf = sd == printer().pos[POS_MSF];
  if (msf) {
    if (text.size() > 119) text.resize(119);
    text += '\r';
  }
  if (text.size() > 0xFFFF) text.resize(0xFFFF);
  uint16_t count = 0, work = 0;
  DrvTransfer tb{static_cast<uint16_t>(text.size()), &count, text.data()};
  if (const int rc = call3(DRV_WRITE, &tb, &work); rc != 0) {
    LOG_Printf(LOG_ERROR, "%s: PRINTER ERROR, rc=%d", tag, rc);
    int r = decode();
    if (ap().st.parity()) APP_GetStatus();
    if (msf) r = APP_GetStatus();
    return done(r);
  }
  return done(0);
}

int APP_SetPosition(int sd, int mode) {
  static const char *tag = "APP_SetPosition";
  DrvTrace t(tag);
  const int dev = DRV_Device(sd);
  const int line = call().printline;
  unsigned char blk[4] = {static_cast<unsigned char>(dev), 0, 0, 0};
  switch (mode) {
    case SP_EJECT: blk[1] = 9; break;
    case SP_ABS: blk[1] = 14; break;
    case SP_REL: blk[1] = 15; break;
    case SP_CUT:
    case SP_PERFORATE: blk[1] = 13; break;
    default: LOG_Printf(LOG_ERROR, "%s: illegal request %d", tag, mode); return 1;
  }
  blk[2] = static_cast<unsigned char>(line & 0xFF);
  blk[3] = static_cast<unsigned char>((line >> 8) & 0xFF);
  if (const int rc = request(blk); rc != 0) {
    LOG_Printf(LOG_ERROR, "%s: PRINTER ERROR, rc = %d", tag, rc);
    const int r = decode();
    if (ap().st.parity()) APP_GetStatus();
    return r;
  }
  if (mode == SP_ABS || mode == SP_REL) return 0;
  int r = APP_GetStatus();
  // The document taken out before the eject is what the eject wanted.
  if (r != 0 && mode == SP_EJECT && ap().st.group() == 4 && ap().st.reason() == 7) r = 0;
  return r;
}

// Sends a set: its first `n` bytes with the device number and request code.
int sendSet(const void *set, std::size_t n, int dev, int code) {
  unsigned char blk[SET_SIZE] = {};
  std::memcpy(blk, set, n);
  blk[0] = static_cast<unsigned char>(dev);
  blk[1] = static_cast<unsigned char>(code);
  return request(blk);
}

int APP_SetParameters(int sd, int kind, const void *set) {
  static const char *tag = "APP_SetParameters";
  if (kind == PK_SPECIAL) return IO_SetSpecial(set);
  DrvTrace t(tag);
  if (!set) return 22;
  ApState &s = ap();
  const int dev = DRV_Device(sd);
  const auto *b = static_cast<const unsigned char *>(set);
  int rc = 0;
  switch (kind) {
    case PK_DOC:
      rc = sendSet(b, SET_SIZE, dev, 8);
      if (rc != 0 && s.st.parity()) {
        int r = APP_GetStatus();
        if (r == 23) r = APP_GetStatus();
        if (r == 0) rc = sendSet(b, SET_SIZE, dev, 8);
      }
      if (rc == 0 && printer().pos[POS_PDF] >= 0) {
        unsigned char pf[21] = {static_cast<unsigned char>(dev), 26};
        pf[17] = b[10];
        pf[19] = b[12];
        pf[20] = b[11];
        request(pf);
      }
      break;
    case PK_LAYOUT: rc = sendSet(b, SET_SIZE, dev, 7); break;
    case PK_REND: rc = sendSet(b, SET_SIZE, dev, 6); break;
    case PK_PRINT:
      if (dev == 0) {
        std::memcpy(s.printCache, b, sizeof s.printCache);
        s.printCache[0] = 0;
        s.printCache[1] = 5;
        const unsigned char ta[3] = {0, 31, 2};
        if (const int r = request(ta); r != 0) {
          LOG_Printf(LOG_ERROR, "%s: PRINTER ERROR, rc = %d", tag, r);
          return decode();
        }
      }
      rc = sendSet(b, SET_SIZE, dev, 5);
      break;
    case PK_OCR:
      std::memcpy(s.ocrCache, b, sizeof s.ocrCache);
      s.ocrCache[0] = 3;
      s.ocrCache[1] = 11;
      rc = sendSet(b, SET_SIZE, 3, 11);
      break;
    case PK_MSF: rc = sendSet(b, SET_SIZE, 4, 32); break;
    default: LOG_Printf(LOG_ERROR, "%s: illegal put-parameter request %d", tag, kind); return 22;
  }
  if (rc != 0) {
    LOG_Printf(LOG_ERROR, "%s: PRINTER ERROR, rc = %d", tag, rc);
    return decode();
  }
  return 0;
}

int APP_SetTextAttr(int sd, char attr) {
  static const char *tag = "APP_SetTextAttr";
  DrvTrace t(tag);
  const PrinterRecord &p = printer();
  if (sd < 0 || (sd != p.pos[POS_DOC] && sd != p.pos[POS_HCT] && sd != p.pos[POS_JRNL])) return 0;
  ApState &s = ap();
  const int dev = DRV_Device(sd);
  int rc = 0;
  switch (attr) {
    case 'B':
    case 'b':
    case 'U':
    case 'u': {
      const unsigned char code = attr == 'B' ? 1 : attr == 'b' ? 2 : attr == 'U' ? 3 : 4;
      const unsigned char blk[3] = {static_cast<unsigned char>(dev), 31, code};
      rc = request(blk);
      break;
    }
    case 'D':
    case 'd':
      s.printCache[6] = attr == 'D' ? 1 : 0;
      rc = sendSet(s.printCache, sizeof s.printCache, dev, 5);
      break;
    case 'O':
    case 'o':
    case 'A':
    case 'a': return 0;
    default: LOG_Printf(LOG_WARNING, "%s: Text attribute: %c not defined", tag, attr ? attr : ' '); return 0;
  }
  if (rc != 0) {
    const int r = decode();
    if (s.st.parity()) APP_GetStatus();
    return r;
  }
  return 0;
}

int APP_BufferSize() { return 512; }

}  // namespace

const PrinterModule app_module = {
    APP_OpenPrinter,   APP_ClosePrinter, APP_Read,       APP_Write,      APP_SetPosition,
    APP_SetParameters, APP_GetStatus,    APP_CheckPaper, APP_BufferSize, APP_SetTextAttr,
};

bool APP_IsModule() { return module() == &app_module; }

int APP_Abort() {
  ap().abort = true;
  return 0;
}

int APP_AfterStatus(int rc, const std::string &data) {
  ApState &s = ap();
  if (!s.chequeMarker.exchange(false) || rc != 0) return rc;
  std::vector<std::pair<std::string, std::string>> items;
  if (DRV_SplitCheque(data, items) != 0) return 604;
  for (const auto &[name, value] : items) PAC_PackItem(value.c_str(), name.c_str());
  return 0;
}

void APP_Reset() {
  ApState &s = ap();
  s.abort = true;
  if (s.reader.joinable()) s.reader.join();
  s.abort = false;
  s.chequeMarker = false;
  s.initCalled = false;
  s.extSent = false;
  s.pipeOpen = false;
  AP_DefaultPrint(s.printCache);
  AP_DefaultOcr(s.ocrCache);
}

}  // namespace veq::prnsrv
