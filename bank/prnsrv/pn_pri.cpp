// The work behind "Print", "Read", "WriteMSF" and "Release": positioning
// on the print line, printing with and without '%' text attributes, the
// OCR and MSF set-up and reads, writing a stripe and releasing the
// document.
#include <cstring>

#include "pn_int.h"
#include "veq/ups.h"

namespace veq::prnsrv {

namespace {

// The loaded form of the call's sub-device prints with '%' attributes.
bool useTextAttr() {
  const CallRecord &c = call();
  if (c.subdev < 0 || c.loaded[c.subdev].empty()) return false;
  const auto *f = static_cast<const FormRecord *>(LST_GetObject("FormList", c.loaded[c.subdev].c_str()));
  return f && std::strcmp(f->names[FR_TEXTATTR], "YES") == 0;
}

// Writes the buffer through the module and empties it.
int flush(std::string &buf, const char *tag, const char *what) {
  if (buf.empty()) return 0;
  LOG_Printf(LOG_INFO, what, tag, static_cast<int>(buf.size()));
  const int rc = module()->write(call().subdev, buf.data(), static_cast<int>(buf.size()));
  buf.clear();
  if (rc != 0) LOG_Printf(LOG_ERROR, "%s: write failed, error = %d", tag, rc);
  return rc;
}

// The end of a print: the module's status unless the print is spooled.
int statusAfterWrite(const char *tag) {
  if (call().options & OPT_SPOOL) return 0;
  LOG_Printf(LOG_INFO, "%s: check status after Write", tag);
  return module()->getstatus();
}

// A read of the module into a buffer of `size` characters: the count, or a
// negative code.
int readInto(int pos, std::string &out, int size) {
  std::vector<char> b(static_cast<std::size_t>(size) + 1, '\0');
  const int n = module()->read(printer().pos[pos], b.data(), size);
  b[static_cast<std::size_t>(size)] = '\0';
  out = b.data();
  return n;
}

}  // namespace

int USR_OcrSetup() {
  static const char *tag = "USR_OcrSetup";
  const CallRecord &c = call();
  const int ocr = printer().pos[POS_OCR];
  struct Step {
    const std::string *name;
    const char *list;
    int kind;
    const char *missing;
  };
  const Step steps[] = {
      {&c.ocrdoc, "DocList", PK_DOC, "%s: document parameters %s not found in list %s"},
      {&c.ocrlayout, "LayoutList", PK_LAYOUT, "%s: layout parameters %s not found in list %s"},
      {&c.ocrprint, "PrintList", PK_PRINT, "%s: print parameters %s not found in list %s"},
  };
  for (const Step &s : steps) {
    if (s.name->empty()) continue;
    const void *set = LST_GetObject(s.list, s.name->c_str());
    if (!set) {
      LOG_Printf(LOG_ERROR, s.missing, tag, s.name->c_str(), s.list);
      return 13;
    }
    if (const int rc = module()->setparameters(ocr, s.kind, set); rc != 0) return rc;
  }
  if (c.ocrset == "PRNSRV_ERRVAL") {
    LOG_Printf(LOG_ERROR, "%s: invalid OCR parameter name", tag);
    return 13;
  }
  const void *set = LST_GetObject("OcrList", c.ocrset.c_str());
  if (!set) {
    LOG_Printf(LOG_ERROR, "%s: OCR parameters %s not found in list %s", tag, c.ocrset.c_str(), "OcrList");
    return 13;
  }
  return module()->setparameters(ocr, PK_OCR, set);
}

int PRI_Position() {
  const CallRecord &c = call();
  if (c.printline == 0) return 0;
  const PrinterRecord &p = printer();
  int mode = SP_ABS;
  if (c.subdev == p.pos[POS_JRNL]) mode = SP_REL;
  else if (c.options & OPT_RELPOS) mode = SP_REL;
  return module()->setposition(c.subdev, mode);
}

int PRI_Write(const char *text, std::size_t len) {
  static const char *tag = "PRI_Write";
  if (useTextAttr()) return PRI_ScanWrite(text, len);
  const std::size_t size = static_cast<std::size_t>(device().bufsize > 0 ? device().bufsize : 0);
  std::string buf;
  try {
    buf.reserve(size + 1);
  } catch (...) {
    return 24;
  }
  for (std::size_t at = 0; at < len;) {
    const char *nl = static_cast<const char *>(std::memchr(text + at, '\n', len - at));
    const std::size_t n = nl ? static_cast<std::size_t>(nl - (text + at)) + 1 : len - at;
    if (n > size) {
      LOG_Printf(LOG_ERROR, "%s: line too long (%d bytes) max is %d", tag, static_cast<int>(n), static_cast<int>(size));
      return 15;
    }
    const bool addCr = text[at + n - 1] == '\n' && (n < 2 || text[at + n - 2] != '\r');
    if (buf.size() + n + (addCr ? 1 : 0) + 2 > size)
      if (const int rc = flush(buf, tag, "%s: write %d bytes"); rc != 0) return rc;
    buf.append(text + at, n);
    if (addCr) buf += '\r';
    at += n;
  }
  if (const int rc = flush(buf, tag, "%s: write last %d bytes"); rc != 0) return rc;
  return statusAfterWrite(tag);
}

int PRI_ScanWrite(const char *text, std::size_t len) {
  static const char *tag = "PRI_ScanWrite";
  LOG_Printf(LOG_INFO, "> %s", tag);
  auto done = [&](int r) {
    LOG_Printf(LOG_INFO, "< %s", tag);
    return r;
  };
  const std::size_t size = static_cast<std::size_t>(device().bufsize > 0 ? device().bufsize : 0);
  std::string buf;
  try {
    buf.reserve(size + 1);
  } catch (...) {
    return done(24);
  }
  for (std::size_t at = 0; at < len;) {
    std::size_t q = at;
    while (q < len && text[q] != '\n' && text[q] != '%') ++q;
    const bool newline = q < len && text[q] == '\n';
    const std::size_t n = q - at + (newline ? 1 : 0);
    if (n > size) {
      LOG_Printf(LOG_ERROR, "%s: line too long (%d bytes) max is %d", tag, static_cast<int>(n), static_cast<int>(size));
      return done(15);
    }
    if (buf.size() + n + (newline ? 1 : 0) + 2 > size)
      if (const int rc = flush(buf, tag, "%s: write %d bytes"); rc != 0) return done(rc);
    buf.append(text + at, n);
    if (newline) buf += '\r';
    at += n;
    if (q >= len || newline) continue;
    // At '%': "%%" is one percent sign, any other character an attribute.
    const char a = q + 1 < len ? text[q + 1] : '\0';
    if (a == '%') {
      if (buf.size() + 3 > size)
        if (const int rc = flush(buf, tag, "%s: write %d bytes"); rc != 0) return done(rc);
      buf += '%';
      at = q + 2;
      continue;
    }
    if (const int rc = flush(buf, tag, "%s: write %d bytes"); rc != 0) return done(rc);
    if (const int rc = module()->settextattr(call().subdev, a); rc != 0) {
      LOG_Printf(LOG_ERROR, "%s: Set Text Attribute failed, error = %d", tag, rc);
      return done(rc);
    }
    at = q + 1 + (a != '\0' && a != '\n' ? 1 : 0);
  }
  if (const int rc = flush(buf, tag, "%s: write last %d bytes"); rc != 0) return done(rc);
  return done(statusAfterWrite(tag));
}

int USR_MsfSetup() {
  static const char *tag = "USR_MsfSetup";
  const CallRecord &c = call();
  if (c.msfset == "PRNSRV_ERRVAL") {
    LOG_Printf(LOG_ERROR, "%s: invalid MSF parameter name", tag);
    return 13;
  }
  const void *set = LST_GetObject("MsfList", c.msfset.c_str());
  if (!set) {
    LOG_Printf(LOG_ERROR, "%s: parameters for MSFform %s not found in list %s", tag, c.msfset.c_str(), "MsfList");
    return 13;
  }
  return module()->setparameters(printer().pos[POS_MSF], PK_MSF, set);
}

int MSF_Write(const std::string &text) {
  static const char *tag = "MSF_Write";
  if (text.size() > 105) {
    LOG_Printf(LOG_WARNING, "%s: Too many MSF characters (%d), error = %d", tag, static_cast<int>(text.size()), 15);
    return 15;
  }
  if (text.empty()) {
    LOG_Printf(LOG_ERROR, "%s: Empty MSF string, error = %d", tag, 13);
    return 13;
  }
  int rc = module()->write(printer().pos[POS_MSF], text.data(), static_cast<int>(text.size()));
  if (rc < 0) {
    LOG_Printf(LOG_ERROR, "%s: MSF write failed, error = %d", tag, rc);
    rc = -rc;
  }
  return rc;
}

int USR_RelDoc() {
  static const char *tag = "USR_RelDoc";
  const CallRecord &c = call();
  const PrinterRecord &p = printer();
  if (c.subdev == p.pos[POS_JRNL]) {
    int mode = 0;
    if (c.options & OPT_PERFORATE) mode = SP_PERFORATE;
    else if (c.options & OPT_CUT) mode = SP_CUT;
    if (mode == 0) return 0;
    const int rc = module()->setposition(c.subdev, mode);
    if (rc != 0) LOG_Printf(LOG_ERROR, "%s: cut/perforate failed", tag);
    return rc;
  }
  if (c.subdev == p.pos[POS_HCT]) {
    if (!(c.options & OPT_CUT)) return 0;
    if (module()->setposition(c.subdev, SP_CUT) != 0) LOG_Printf(LOG_ERROR, "%s: cut failed (ignored)", tag);
    return 0;
  }
  const int rc = module()->setposition(c.subdev, SP_EJECT);
  return rc == 21 ? 0 : rc;
}

int USR_Read() {
  static const char *tag = "USR_Read";
  CallRecord &c = call();
  Subdev &s = device().sub[c.subdev];
  s.status.clear();
  s.data.clear();
  const bool msf = c.options & OPT_MSF;
  if (const int rc = msf ? ADM_CheckMsf() : ADM_CheckOcr(); rc != 0) return rc;
  const bool nowait = c.options & OPT_NOWAIT;
  ADM_NowaitStep(false);
  std::string data;
  int rc = module()->getstatus();
  if (rc == 0 && msf) {
    rc = USR_MsfSetup();
    if (rc == 0) {
      const int n = readInto(POS_MSF, data, 105);
      if (n < 0) {
        rc = -n;
        LOG_Printf(LOG_ERROR, "%s: read failed, error = %d", tag, rc);
      } else if (n < 1 || static_cast<std::size_t>(n) > data.size()) {
        LOG_Printf(LOG_ERROR, "%s: incorrect MSF read", tag);
        if (!data.empty()) {
          LOG_Printf(LOG_ERROR, "-M-S-F--E-R-R-O-R-> %s", data.c_str());
          rc = 22;
        } else {
          LOG_Printf(LOG_ERROR, "-M-S-F--E-R-R-O-R-> Blank stripe");
          rc = 25;
        }
      } else {
        data.resize(static_cast<std::size_t>(n));
        LOG_Printf(LOG_INFO, "%s: %d MSF-characters read", tag, n);
        LOG_Printf(LOG_INFO, "-M-S-F-> %s", data.c_str());
      }
    }
  } else if (rc == 0 && nowait) {
    // The asynchronous OCR read belongs to the modules that read on a
    // thread of their own; this one starts it and is done.
    std::string none;
    const int n = readInto(POS_OCR, none, 120);
    rc = n < 0 ? -n : 0;
    if (rc == 0) return 0;
  } else if (rc == 0) {
    rc = USR_OcrSetup();
    if (rc == 0) rc = PRI_Position();
    if (rc == 0) {
      const int n = readInto(POS_OCR, data, 120);
      if (n < 0) {
        rc = -n;
        LOG_Printf(LOG_ERROR, "%s: read failed, error = %d", tag, rc);
      } else if (n < 1 || static_cast<std::size_t>(n) > data.size()) {
        LOG_Printf(LOG_INFO, "%s: no OCR-characters found", tag);
        LOG_Printf(LOG_WARNING, "-O-C-R--E-R-R-O-R-> %s", data.c_str());
        rc = 604;
      } else {
        data.resize(static_cast<std::size_t>(n));
        LOG_Printf(LOG_INFO, "%s: %d OCR-characters read", tag, n);
        LOG_Printf(LOG_INFO, "-O-C-R-> %s", data.c_str());
      }
    }
  }
  if (rc == 0) {
    if (nowait) s.data = data.substr(0, 129);
    else if (PAC_PackItem(data.c_str(), "data") != 0) rc = 5;
    if (rc == 0 && (c.options & OPT_RELEASE)) rc = USR_RelDoc();
  } else if (nowait) {
    s.data.clear();
  }
  // A failed OCR read on the AP printer: a caller that does not wait is
  // waiting for the signal that the read is over.
  if (rc != 0 && nowait && !msf && (printer().type == 27 || printer().type == 18))
    if (ups_osd_signal(c.client, 17) != 0) LOG_Printf(LOG_ERROR, "%s: Unable to send signal\n", tag);
  if (nowait) {
    s.deferred = rc;
    return rc;
  }
  const int p = PAC_PackItem(s.status.c_str(), "rc");
  return rc != 0 ? rc : p;
}

}  // namespace veq::prnsrv
