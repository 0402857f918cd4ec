// The TE module: the R4832/33 teller printer (types 31 to 33) through its
// driver library TEP32 (TEPINIT, DRVTP32). Document station, journal, OCR
// reader and stripe reader; every read runs to its end on the request
// thread. The last rendition and print sets sent are kept, so that the
// text attributes can change one byte and send them again.
#include <cstring>

#include "pn_drv.h"
#include "pn_int.h"

namespace veq::prnsrv {

namespace {

struct TeState {
  DrvLib lib;
  bool initCalled = false;
  DrvStatus st;
  unsigned char rendCache[10] = {};
  unsigned char printCache[8] = {};
  TeState() {
    TE_DefaultRend(rendCache);
    TE_DefaultPrint(printCache);
  }
};

TeState &te() {
  static TeState s;
  return s;
}

constexpr DrvFamily kFam = DrvFamily::te;

int tepDecode() { return DRV_CheckRc(te().st, kFam); }

int tepCall3(uint16_t fn, void *p2, void *p3) { return DRV_Call(te().lib, te().st, fn, p2, p3); }

int tepRequest(const unsigned char *blk) { return DRV_Request(te().lib, te().st, blk); }

int tepSendSet(const void *set, std::size_t n, int dev, int code) {
  unsigned char blk[SET_SIZE] = {};
  std::memcpy(blk, set, n);
  blk[0] = static_cast<unsigned char>(dev);
  blk[1] = static_cast<unsigned char>(code);
  return tepRequest(blk);
}

}  // namespace

int TEP_Initialize() {
  static const char *tag = "TEP_Initialize";
  DrvTrace t(tag);
  TeState &s = te();
  if (const int rc = DRV_Load(s.lib, kFam, tag, "TEP32", "TEPINIT", "DRVTP32"); rc != 0) return rc;
  if (!s.initCalled) {
    const std::string line = DRV_LineText(device().port, kFam, tag);
    if (s.lib.init(line.c_str()) != 0) {
      LOG_Printf(LOG_ERROR, "%s: Unable to initiate the 4832/33 printer", tag);
      return 22;
    }
    s.initCalled = true;
  }
  return 0;
}

int TEP_InitPrinter() {
  static const char *tag = "TEP_InitPrinter";
  DrvTrace t(tag);
  int r = 0;
  const unsigned char reinit[2] = {0x63, 0x01};
  if (const int rc = tepRequest(reinit); rc != 0) {
    LOG_Printf(LOG_ERROR, "%s: Reinitialize failed, rc=%d", tag, rc);
    r = tepDecode();
  } else {
    const unsigned char normal[2] = {0x63, 0x13};
    if (const int rc2 = tepRequest(normal); rc2 != 0) {
      LOG_Printf(LOG_ERROR, "%s: Set normal operation state failed, rc=%d", tag, rc2);
      r = tepDecode();
    }
  }
  device().selected = -1;
  return r;
}

int TEP_GetStatus() {
  static const char *tag = "TEP_GetStatus";
  DrvTrace t(tag);
  const unsigned char blk[2] = {0x63, 0x10};
  if (const int rc = tepRequest(blk); rc != 0) {
    LOG_Printf(LOG_ERROR, "%s: PRINTER ERROR, rc = %d", tag, rc);
    return tepDecode();
  }
  if (const unsigned bits = te().st.reason() & ~2u; bits != 0) LOG_Printf(LOG_INFO, "%s: status bits %02X", tag, bits);
  return 0;
}

int TEP_CheckPaper() {
  DrvTrace t("TEP_CheckPaper");
  const int rc = TEP_GetStatus();
  if (rc == 0 && (te().st.reason() & 2)) return 21;
  return rc;
}

int TEP_SelectSubdev(int sd) {
  static const char *tag = "TEP_SelectSubdev";
  LOG_Printf(LOG_INFO, "> %s: subdev=%d", tag, sd);
  DeviceState &d = device();
  if (d.selected == sd) {
    LOG_Printf(LOG_INFO, "< %s", tag);
    return 0;
  }
  const unsigned char blk[3] = {0x63, 0x02, static_cast<unsigned char>(DRV_Device(sd))};
  int r = 0;
  if (const int rc = tepRequest(blk); rc != 0) {
    LOG_Printf(LOG_ERROR, "%s: Select subdevice failed, rc = %d", tag, rc);
    r = tepDecode();
    d.selected = -1;
  } else {
    d.selected = sd;
  }
  LOG_Printf(LOG_INFO, "< %s", tag);
  return r;
}

namespace {

int TEP_OpenPrinter(int sd) {
  static const char *tag = "TEP_OpenPrinter";
  DrvTrace t(tag);
  DeviceState &d = device();
  const int32_t client = call().client;
  if (sd < 0 || sd >= NSUBDEV) return 12;
  if (d.sub[sd].owner != 0 || (d.portstate == 1 && d.opener != client)) return 2;
  DRV_AssignDevices(sd);
  d.sub[sd].owner = client;
  if (d.portstate == 0) {
    if (const int rc = TEP_Initialize(); rc != 0) {
      d.sub[sd].owner = 0;
      return rc;
    }
    uint16_t w1 = 0, w2 = 0;
    if (const int rc = tepCall3(DRV_OPEN, &w1, &w2); rc != 0) {
      LOG_Printf(LOG_ERROR, "%s: Open printer failed, rc=%d", tag, rc);
      d.portstate = 0;
      const int r = tepDecode();
      d.sub[sd].owner = 0;
      return r;
    }
    if (const int rc = TEP_InitPrinter(); rc != 0) {
      d.sub[sd].owner = 0;
      return rc;
    }
    d.portstate = 1;
    d.opener = client;
    ADM_ClearForms();
  } else {
    call().loaded[sd].clear();
  }
  return 0;
}

int TEP_ClosePrinter(int sd) {
  static const char *tag = "TEP_ClosePrinter";
  DrvTrace t(tag);
  DeviceState &d = device();
  int owners = 0;
  for (const Subdev &s : d.sub)
    if (s.owner != 0) ++owners;
  if (owners <= 1 && d.portstate == 1) {
    uint16_t w1 = 0, w2 = 0;
    if (const int rc = tepCall3(DRV_CLOSE, &w1, &w2); rc != 0) {
      LOG_Printf(LOG_ERROR, "%s: Close COM-port, rc=%d", tag, rc);
      tepDecode();
    }
    d.portstate = 0;
    d.opener = 0;
    d.selected = -1;
  }
  if (sd >= 0 && sd < NSUBDEV) d.sub[sd].owner = 0;
  return 0;
}

int TEP_Read(int sd, char *buf, int size) {
  static const char *tag = "TEP_Read";
  DrvTrace t(tag);
  if (!buf || size < 1) return -15;
  // A count beyond what the driver copied finds zeros, not old bytes.
  std::memset(buf, 0, static_cast<std::size_t>(size));
  if (const int rc = TEP_SelectSubdev(sd); rc != 0) return -rc;
  const int max = size < 120 ? size : 120;
  uint16_t count = 0, work = 0;
  DrvTransfer tb{static_cast<uint16_t>(max), &count, buf};
  if (const int rc = tepCall3(DRV_READ, &tb, &work); rc != 0) {
    LOG_Printf(LOG_ERROR, "%s: PRINTER ERROR, iRc = %d", tag, rc);
    int cp = TEP_CheckPaper();
    if (cp == 0) cp = 22;
    if (sd >= 0 && sd < NSUBDEV) device().sub[sd].deferred = cp;
    return -cp;
  }
  if (count == 0) return 0;
  const int n = count < max ? count : max - 1;
  buf[n] = '\0';
  return n;
}

int TEP_Write(int sd, const char *data, int len) {
  static const char *tag = "TEP_Write";
  DrvTrace t(tag);
  auto done = [&](int r) {
    if (sd >= 0 && sd < NSUBDEV) device().sub[sd].deferred = r;
    return r;
  };
  if (const int rc = TEP_SelectSubdev(sd); rc != 0) return done(rc);
  std::string text(data ? data : "", len > 0 ? static_cast<std::size_t>(len) : 0);
  if (text.size() > 0xFFFF) text.resize(0xFFFF);
  uint16_t count = 0, work = 0;
  DrvTransfer tb{static_cast<uint16_t>(text.size()), &count, text.data()};
  if (const int rc = tepCall3(DRV_WRITE, &tb, &work); rc != 0) {
    LOG_Printf(LOG_ERROR, "%s: PRINTER ERROR, rc=%d", tag, rc);
    return done(tepDecode());
  }
  return done(0);
}

int TEP_SetPosition(int sd, int mode) {
  static const char *tag = "TEP_SetPosition";
  DrvTrace t(tag);
  const int line = call().printline;
  unsigned char blk[4] = {static_cast<unsigned char>(DRV_Device(sd)), 0, static_cast<unsigned char>(line & 0xFF),
                          static_cast<unsigned char>((line >> 8) & 0xFF)};
  switch (mode) {
    case SP_EJECT: blk[1] = 9; break;
    case SP_ABS: blk[1] = 14; break;
    case SP_REL: blk[1] = 15; break;
    case SP_CUT:
      // The cutter belongs to the journal, whatever the sub-device.
      blk[0] = 2;
      blk[1] = 13;
      break;
    default: LOG_Printf(LOG_ERROR, "%s: illegal request %d", tag, mode); return 1;
  }
  if (const int rc = tepRequest(blk); rc != 0) {
    LOG_Printf(LOG_ERROR, "%s: PRINTER ERROR, rc = %d", tag, rc);
    return tepDecode();
  }
  return 0;
}

int TEP_SetParameters(int sd, int kind, const void *set) {
  static const char *tag = "TEP_SetParameters";
  if (kind == PK_SPECIAL) return IO_SetSpecial(set);
  DrvTrace t(tag);
  if (!set) return 3;
  TeState &s = te();
  const int dev = DRV_Device(sd);
  const auto *b = static_cast<const unsigned char *>(set);
  int rc = 0;
  switch (kind) {
    case PK_DOC:
      rc = tepSendSet(b, SET_SIZE, dev, 8);
      if (rc != 0 && s.st.parity() && TEP_GetStatus() == 0) rc = tepSendSet(b, SET_SIZE, dev, 8);
      break;
    case PK_LAYOUT: rc = tepSendSet(b, SET_SIZE, dev, 7); break;
    case PK_REND:
      std::memcpy(s.rendCache, b, sizeof s.rendCache);
      s.rendCache[0] = static_cast<unsigned char>(dev);
      s.rendCache[1] = 6;
      rc = tepSendSet(b, SET_SIZE, dev, 6);
      break;
    case PK_PRINT:
      // The OCR and stripe positions take no print set.
      if (dev == 3 || dev == 4) return 0;
      std::memcpy(s.printCache, b, sizeof s.printCache);
      s.printCache[0] = static_cast<unsigned char>(dev);
      s.printCache[1] = 5;
      rc = tepSendSet(b, SET_SIZE, dev, 5);
      break;
    case PK_OCR: rc = tepSendSet(b, SET_SIZE, 3, 11); break;
    case PK_MSF: rc = tepSendSet(b, SET_SIZE, 4, 27); break;
    default: LOG_Printf(LOG_ERROR, "%s: illegal put-parameter request %d", tag, kind); return 3;
  }
  if (rc != 0) {
    LOG_Printf(LOG_ERROR, "%s: PRINTER ERROR, rc = %d", tag, rc);
    return tepDecode();
  }
  return 0;
}

int TEP_SetTextAttr(int sd, char attr) {
  static const char *tag = "TEP_SetTextAttr";
  DrvTrace t(tag);
  TeState &s = te();
  unsigned char copy[SET_SIZE] = {};
  switch (attr) {
    case 'U':
    case 'u':
      s.rendCache[9] = attr == 'U' ? 1 : 0;
      std::memcpy(copy, s.rendCache, sizeof s.rendCache);
      return TEP_SetParameters(sd, PK_REND, copy);
    case 'D':
    case 'd':
      s.printCache[6] = attr == 'D' ? 1 : 0;
      std::memcpy(copy, s.printCache, sizeof s.printCache);
      return TEP_SetParameters(sd, PK_PRINT, copy);
    case 'B':
    case 'b':
    case 'O':
    case 'o':
    case 'A':
    case 'a': return 0;
  }
  LOG_Printf(LOG_WARNING, "%s: Text attribute: %c not defined", tag, attr ? attr : ' ');
  return 0;
}

int TEP_BufferSize() { return 512; }

}  // namespace

const PrinterModule tep_module = {
    TEP_OpenPrinter,   TEP_ClosePrinter, TEP_Read,       TEP_Write,      TEP_SetPosition,
    TEP_SetParameters, TEP_GetStatus,    TEP_CheckPaper, TEP_BufferSize, TEP_SetTextAttr,
};

void TEP_Reset() {
  TeState &s = te();
  s.initCalled = false;
  TE_DefaultRend(s.rendCache);
  TE_DefaultPrint(s.printCache);
}

}  // namespace veq::prnsrv
