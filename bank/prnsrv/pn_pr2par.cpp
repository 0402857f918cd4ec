// The PA module's parameter sets, printing and magnetic stripe: the reader
// that turns the configuration's sections into the printer's escape
// sequences, and the operations SetParameters, SetPosition, SetTextAttr,
// Write and Read.
//
// Sets (100 bytes each, zero-filled beyond what is told):
//   layout  the text ESC '&' nn, ESC 'a' '3' or ESC <pitch>, ESC 0x27 <type>,
//           ESC '#' '1' ESC 'T' nnn or ESC '#' '0', ESC 'M' nnn, ESC 'J' nnn,
//           ESC 'Q' nnn, ESC 'Z' (n: decimal digits with leading zeros);
//   print   ESC 'R' nnn, ESC '[' nnn, ESC '3'|'4', ESC '('|')', ESC 'd'|'e',
//           ESC '*' '0'|'3'|'4' or ESC '+', ESC 0x60 '0'|'1' or ESC '{';
//   SPECIAL the SpecialSet of the module interface;
//   MSF     the passbook width and offset, 16 bits each, at offsets 0, 2.
#include <cstdlib>
#include <cstring>

#include "pn_int.h"
#include "pn_pr2.h"

namespace veq::prnsrv {

using namespace std::chrono_literals;

namespace {

constexpr char ESC = 0x1B;

int clampInt(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Appends ESC, the letter and, when digits > 0, the value in that many
// digits (the value held to what the digits can show).
void seq(std::string &out, char letter, int value = -1, int digits = 0) {
  out += ESC;
  out += letter;
  if (digits > 0) {
    const int max = digits == 2 ? 99 : digits == 3 ? 999 : 9999;
    char d[8];
    std::snprintf(d, sizeof d, "%0*d", digits, clampInt(value, 0, max));
    out += d;
  }
}

void store(unsigned char *set, const std::string &s) {
  std::memset(set, 0, SET_SIZE);
  std::memcpy(set, s.data(), s.size() < SET_SIZE ? s.size() : SET_SIZE - 1);
}

// A number key as "LineSpacing" and "LeftMargin" read it: a value that
// begins with '0' is 0; a missing one and a value that reads as 0 log.
int zeroOk(const char *name, const char *key, const char *noValid, const char *none) {
  static const char *tag = "PA_Pr2OS2Pars";
  const char *v = FIL_ReadItem(key);
  if (!v) {
    LOG_Printf(LOG_WARNING, none, tag, name);
    return 0;
  }
  if (v[0] == '0') return 0;
  const int n = std::atoi(v);
  if (n == 0) LOG_Printf(LOG_WARNING, noValid, tag, name);
  return n;
}

// A number key whose 0 and absence take a default.
int withDefault(const char *name, const char *key, int def, const char *noValid, const char *none) {
  static const char *tag = "PA_Pr2OS2Pars";
  const char *v = FIL_ReadItem(key);
  if (!v) {
    LOG_Printf(LOG_WARNING, none, tag, name);
    return def;
  }
  const int n = std::atoi(v);
  if (n == 0) {
    LOG_Printf(LOG_WARNING, noValid, tag, name);
    return def;
  }
  return n;
}

// A number key with a default for its absence only.
int numberOr(const char *name, const char *key, int def, const char *none) {
  const char *v = FIL_ReadItem(key);
  if (!v) {
    LOG_Printf(LOG_WARNING, none, "PA_Pr2OS2Pars", name);
    return def;
  }
  return std::atoi(v);
}

// The first character of a key's value, or 0 (logged) when it is missing.
char firstChar(const char *name, const char *key, const char *none) {
  const char *v = FIL_ReadItem(key);
  if (!v) {
    LOG_Printf(LOG_WARNING, none, "PA_Pr2OS2Pars", name);
    return 0;
  }
  return v[0];
}

}  // namespace

void PR2_BuildLayout(const char *name, unsigned char *set) {
  static const char *tag = "PA_Pr2OS2Pars";
  std::string out;
  const int ls = zeroOk(name, "LineSpacing", "%s: no valid LineSpacing defined for %s", "%s: no LineSpacing defined for %s");
  const int unit = ls ? ls : 40;
  seq(out, '&', ls, 2);
  if (const char *v = FIL_ReadItem("Pitch"); !v) {
    LOG_Printf(LOG_WARNING, "%s: no Pitch defined for %s", tag, name);
    seq(out, '=');
  } else if (std::atoi(v) == 15) {
    seq(out, 'a');
    out += '3';
  } else if (std::atoi(v) == 10) {
    seq(out, '<');
  } else if (std::atoi(v) == 12) {
    seq(out, '=');
  } else if (std::strncmp(v, "prop", 4) == 0) {
    seq(out, '?');
  } else if (std::strncmp(v, "cond", 4) == 0) {
    seq(out, '>');
  } else {
    LOG_Printf(LOG_WARNING, "%s: no valid Pitch defined for %s", tag, name);
    seq(out, '=');
  }
  const char t = firstChar(name, "Type", "%s: Type not defined for %s");
  seq(out, '\'');
  out += t == '2' ? 'A' : t == '3' ? 'D' : t == '4' ? 'F' : '@';
  int top = 0;
  if (const char *v = FIL_ReadItem("TopMargin"); !v) {
    LOG_Printf(LOG_WARNING, "%s: no TopMargin used by %s", tag, name);
    seq(out, '#');
    out += '0';
  } else {
    top = std::atoi(v);
    if (top == 0) {
      top = 70;
      LOG_Printf(LOG_WARNING, "%s: no valid TopMargin defined for %s", tag, name);
    }
    seq(out, '#');
    out += '1';
    seq(out, 'T', top, 3);
  }
  const int bottom = withDefault(name, "BottomMargin", 999, "%s: no valid BottomMargin defined for %s",
                                 "%s: no BottomMargin defined for %s");
  seq(out, 'M', bottom, 3);
  const int left = zeroOk(name, "LeftMargin", "%s: no valid LeftMargin defined for %s", "%s: no LeftMargin defined for %s");
  seq(out, 'J', left, 3);
  const int lines = withDefault(name, "NoOfLines", 68, "%s: no valid NoOfLines defined for %s",
                                "%s: NoOfLines not defined for %s");
  // Page length in lines; the values are held to the fields' ranges first
  // so that no sum overflows.
  const long page = clampInt(top, -999, 999) / unit + 1L + clampInt(lines, -999, 999) +
                    (bottom == 999 ? 1 : clampInt(bottom, -999, 999));
  seq(out, 'Q', static_cast<int>(page), 3);
  seq(out, 'Z');
  store(set, out);
}

void PR2_BuildPrint(const char *name, unsigned char *set) {
  std::string out;
  const int font = numberOr(name, "Font", 2, "%s: no Font defined for %s");
  seq(out, 'R', font, 3);
  const int cs = numberOr(name, "CharSet", 10, "%s: no CharSet defined for %s");
  seq(out, '[', cs, 3);
  const char ex = firstChar(name, "Expanded", "%s: no Expanded defined for %s");
  seq(out, ex == '1' ? '3' : '4');
  const char bo = firstChar(name, "Bold", "%s: no Bold defined for %s");
  seq(out, bo == '1' || bo == 0 ? '(' : ')');
  const char dh = firstChar(name, "DoubleHeight", "%s: no DoubleHeight defined for %s");
  seq(out, dh == '1' ? 'd' : 'e');
  const char ul = firstChar(name, "Underline", "%s: no Underline defined for %s");
  if (ul == '1' || ul == '2' || ul == '3') {
    seq(out, '*');
    out += ul == '1' ? '0' : ul == '2' ? '3' : '4';
  } else {
    seq(out, '+');
  }
  const char sa = firstChar(name, "ScriptAttr", "%s: no ScriptAttributes defined for %s");
  if (sa == '1' || sa == '2') {
    seq(out, '`');
    out += sa == '1' ? '0' : '1';
  } else {
    seq(out, '{');
  }
  store(set, out);
}

void PR2_BuildSpecial(const char *name, unsigned char *set) {
  SpecialSet sp;
  const char *v = FIL_ReadItem("KWEPos");
  sp.pos = v ? clampInt(std::atoi(v), 0, 255) : 3;
  v = FIL_ReadItem("KWENoOfLines");
  sp.lines = v ? clampInt(std::atoi(v), 0, 255) : 61;
  v = FIL_ReadItem("KWEMessage");
  const char *msg = !v ? "Por favor!" : std::strlen(v) > 80 ? "Message > 80 characters!" : v;
  std::snprintf(sp.message, sizeof sp.message, "%s", msg);
  (void)name;
  static_assert(sizeof(SpecialSet) <= SET_SIZE);
  std::memset(set, 0, SET_SIZE);
  std::memcpy(set, &sp, sizeof sp);
}

void PR2_BuildMsf(const char *, unsigned char *set) {
  std::memset(set, 0, SET_SIZE);
  // Each value is taken before the next read reuses the reader's buffer.
  const char *w = FIL_ReadItem("PassbookWidth");
  const int16_t width = static_cast<int16_t>(w ? std::atoi(w) : 0);
  const char *o = FIL_ReadItem("PassbookOffset");
  const int16_t offset = static_cast<int16_t>(o ? std::atoi(o) : 0);
  std::memcpy(set, &width, 2);
  std::memcpy(set + 2, &offset, 2);
}

int PA_Pr2OS2Pars(const char *file) {
  struct Kind {
    const char *list;
    void (*build)(const char *, unsigned char *);
  };
  static const Kind kinds[] = {
      {"LayoutList", PR2_BuildLayout},
      {"PrintList", PR2_BuildPrint},
      {"FixList", PR2_BuildSpecial},
      {"MsfList", PR2_BuildMsf},
  };
  for (const Kind &k : kinds) {
    for (void *o = LST_GetFirstObject(k.list); o; o = LST_GetNextObject(k.list)) {
      const std::string name = LST_GetObjectName(k.list);
      // A set whose section is missing keeps its zeroed data.
      if (FIL_OpenSublist(file, name.c_str()) != 0) continue;
      k.build(name.c_str(), static_cast<unsigned char *>(o));
    }
  }
  return 0;
}

namespace {

// A command of the module, written whole or logged as failed with the
// port recovered: 0, or the recovery's result.
int sendOrRecover(const std::string &bytes, const char *failText, const char *tag) {
  std::size_t put = 0;
  const int rc = WriteCOM(bytes.data(), bytes.size(), put);
  if (rc != 0) return rc;
  if (put < bytes.size()) {
    LOG_Printf(LOG_ERROR, failText, tag);
    return PR2_RecoverPort();
  }
  return 0;
}

int PR2_SetParameters(int, int kind, const void *set) {
  static const char *tag = "PR2_SetParameters";
  // SPECIAL sets go to the teller program, never to the printer.
  if (kind == PK_SPECIAL) return IO_SetSpecial(set);
  LOG_Printf(LOG_INFO, ">%s", tag);
  auto done = [&](int r) {
    LOG_Printf(LOG_INFO, "<%s", tag);
    return r;
  };
  int rc = CheckIfOnline();
  if (rc == 24) rc = PR2_StatusRequest(tag);
  if (rc != 0) return done(rc);
  std::string head;
  seq(head, 'S');
  head += '5';
  seq(head, 'n');
  if (!PR2_Send(head.data(), head.size(), &rc)) return done(rc ? rc : PR2_RecoverPort());
  const auto *b = static_cast<const unsigned char *>(set);
  switch (kind) {
    case PK_LAYOUT: {
      if ((rc = PR2_StatusRequest(tag)) != 0) {
        LOG_Printf(LOG_ERROR, "%s: PRINTER ERROR, rc=%d", tag, rc);
        return done(rc);
      }
      const std::string text(reinterpret_cast<const char *>(b), strnlen(reinterpret_cast<const char *>(b), SET_SIZE));
      return done(sendOrRecover(text, "%s: set LAYOUT PARs failed", tag));
    }
    case PK_PRINT: {
      std::size_t n = SET_SIZE;
      while (n > 0 && b[n - 1] == 0) --n;
      return done(sendOrRecover(std::string(reinterpret_cast<const char *>(b), n), "%s: set PRINT PARs failed", tag));
    }
    case PK_MSF: {
      int16_t width = 0;
      std::memcpy(&width, b, 2);
      std::string m;
      seq(m, '|');
      m += 'B';
      char d[8];
      std::snprintf(d, sizeof d, "%04d", clampInt(width, 0, 9999));
      m += d;
      std::size_t put = 0;
      WriteCOM(m.data(), m.size(), put);
      return done(0);
    }
  }
  LOG_Printf(LOG_ERROR, "%s: illegal request %d", tag, kind);
  return done(1);
}

int PR2_SetPosition(int, int mode) {
  static const char *tag = "PR2_SetPosition";
  LOG_Printf(LOG_INFO, ">%s", tag);
  auto done = [&](int r) {
    LOG_Printf(LOG_INFO, "<%s", tag);
    return r;
  };
  if (CheckIfOnline() != 0) return done(23);
  const int line = call().printline;
  std::string cmd;
  switch (mode) {
    case SP_EJECT: seq(cmd, 'O'); break;
    case SP_ABS: seq(cmd, 'L', line - 1, 3); break;
    case SP_REL: seq(cmd, 'I', line, 3); break;
    default:
      LOG_Printf(LOG_ERROR, "%s: illegal request %d", tag, mode);
      return done(1);
  }
  int rc = sendOrRecover(cmd, "%s: PRINTER ERROR", tag);
  if (rc == 0 && mode == SP_EJECT) rc = PR2_StatusRequest(tag);
  return done(rc);
}

int PR2_SetTextAttr(int, char attr) {
  static const char *tag = "PR2_SetTextAttr";
  LOG_Printf(LOG_INFO, ">%s", tag);
  auto done = [&](int r) {
    LOG_Printf(LOG_INFO, "<%s", tag);
    return r;
  };
  if (CheckIfOnline() != 0) return done(23);
  std::string cmd;
  switch (attr) {
    case 'A': seq(cmd, '*'); cmd += '4'; break;
    case 'B': seq(cmd, '('); break;
    case 'D': seq(cmd, '3'); break;
    case 'O': seq(cmd, '*'); cmd += '3'; break;
    case 'U': seq(cmd, '*'); cmd += '0'; break;
    case 'a':
    case 'o':
    case 'u': seq(cmd, '+'); break;
    case 'b': seq(cmd, ')'); break;
    case 'd': seq(cmd, '4'); break;
    default:
      LOG_Printf(LOG_WARNING, "%s: Text attribute: %c not defined", tag, attr ? attr : ' ');
      return done(0);
  }
  std::size_t put = 0;
  return done(WriteCOM(cmd.data(), cmd.size(), put));
}

int PR2_Write(int sd, const char *data, int len) {
  static const char *tag = "PR2_Write";
  LOG_Printf(LOG_INFO, ">%s", tag);
  auto done = [&](int r) {
    if (sd >= 0 && sd < NSUBDEV) device().sub[sd].deferred = r;
    LOG_Printf(LOG_INFO, "<%s", tag);
    return r;
  };
  if (CheckIfOnline() != 0) return done(23);
  const std::size_t n = len > 0 ? static_cast<std::size_t>(len) : 0;
  if (sd == printer().pos[POS_MSF]) {
    std::string cmd;
    seq(cmd, 't');
    cmd.append(data, n);
    cmd += '\x1d';
    cmd += ESC;
    cmd += '\\';
    std::size_t put = 0;
    const int rc = WriteCOM(cmd.data(), cmd.size(), put);
    return done(rc != 0 ? rc : PR2_StatusRequest(tag));
  }
  std::size_t put = 0;
  const int rc = WriteCOM(data, n, put);
  if (rc == 0 && put == n) {
    std::string adv;
    seq(adv, 'I', 0, 3);
    WriteCOM(adv.data(), adv.size(), put);
    return done(0);
  }
  LOG_Printf(LOG_ERROR, "PR2_Write: PRINTER ERROR when %d character(s) written", static_cast<int>(put));
  PR2_RecoverPort();
  return done(rc != 0 ? rc : 22);
}

int PR2_Read(int sd, char *buf, int size) {
  static const char *tag = "PR2_Read";
  Pr2State &s = pr2();
  if (!buf || size < 1) return -15;
  buf[0] = '\0';
  int rc = 0;
  if (!PR2_Send("\x1b]", 2, &rc)) {
    LOG_Printf(LOG_ERROR, "%s: read msf status request failed rc=%d", tag, rc);
    return -22;
  }
  std::size_t have = 0;
  const std::size_t cap = static_cast<std::size_t>(size);
  for (int i = 0; i < 50; ++i) {
    if ((rc = CheckIfOnline()) != 0) {
      if (sd >= 0 && sd < NSUBDEV) device().sub[sd].deferred = rc;
      return -rc;
    }
    std::size_t waiting = 0;
    s.port.pending(waiting);
    if (waiting > 0) {
      if (have + waiting + 1 > cap) return -15;
      std::size_t got = 0;
      s.port.read(buf + have, waiting, got, 0ns, *s.clk);
      have += got;
      buf[have] = '\0';
      if (have > 0 && buf[have - 1] == 0x1C) break;
    } else {
      PR2_WaitInput(100ms);
    }
  }
  std::string data;
  bool dup = false;
  if (!PR2_Stripe(buf, have, data, dup)) {
    LOG_Printf(LOG_ERROR, "%s: MSF read failed", tag);
    return -PR2_StatusRequest(tag);
  }
  if (dup) LOG_Printf(LOG_WARNING, "%s: Duplicate stripe not checked", tag);
  std::memcpy(buf, data.data(), data.size());
  buf[data.size()] = '\0';
  if (sd >= 0 && sd < NSUBDEV) device().sub[sd].deferred = 0;
  return static_cast<int>(data.size());
}

int PR2_Close(int sd) { return PR2_ClosePrinter(sd); }
int PR2_Open(int sd) { return PR2_OpenPrinter(sd); }
int PR2_BufferSize() { return PR2_GetBufferSize(); }

}  // namespace

bool PR2_Stripe(const char *reply, std::size_t n, std::string &data, bool &duplicate) {
  duplicate = false;
  data.clear();
  if (!reply || n < 3 || reply[0] != ESC || reply[1] != 's' || reply[n - 1] != 0x1C || reply[n - 2] == 0x7F)
    return false;
  std::string d(reply + 2, n - 3);
  for (std::size_t i = 1; i < d.size(); ++i)
    if (d[i] == 'A' && d[i - 1] != 'A') {
      d.resize(i);
      break;
    }
  duplicate = !d.empty() && d[0] == 'A';
  data = std::move(d);
  return true;
}

const PrinterModule pr2_module = {
    PR2_Open,      PR2_Close,       PR2_Read,        PR2_Write,         PR2_SetPosition,
    PR2_SetParameters, PR2_GetStatus, PR2_CheckPaper, PR2_BufferSize, PR2_SetTextAttr,
};

}  // namespace veq::prnsrv
