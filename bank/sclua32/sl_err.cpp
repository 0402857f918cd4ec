// Error texts of SCLUA32: the session's failure report, the verb dumps, the
// trace of a received unit and the names of the codes.
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <sys/time.h>

#include "sl_int.h"
#include "veq/trace32.h"

namespace sclua {

namespace {

void (*g_stamp)(int *) = nullptr;

void add(std::string &s, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void add(std::string &s, const char *fmt, ...) {
  char b[512];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(b, sizeof b, fmt, ap);
  va_end(ap);
  s += b;
}

// Printable characters of the EBCDIC display: code page 037's letters,
// digits and signs; '.' for everything else and for '^', '[' and ']'.
char ebcdic_display(uint8_t c) {
  static const char *const kRows[16] = {
      "................", "................", "................", "................",
      " ...........<(+|", "&.........!$*);.", "-/.........,%_>?", ".........`:#@'=\"",
      ".abcdefghi......", ".jklmnopqr......", ".~stuvwxyz......", "................",
      "{ABCDEFGHI......", "}JKLMNOPQR......", "\\.STUVWXYZ......", "0123456789......"};
  return kRows[c >> 4][c & 15];
}

void header(std::string &s, const char *label) {
  const stamp t = now_stamp();
  s = "\r\n";
  add(s, "%02d/%02d/%02d %02d:%02d:%02d %02d", t.d, t.mo, t.y % 100, t.h, t.mi, t.s, t.hs);
  add(s, "   %s\r\n", label);
}

const char *verb_name(uint16_t op) {
  switch (op) {
    case LUA_OPCODE_RUI_INIT: return "Open";
    case LUA_OPCODE_RUI_TERM: return "Close";
    case LUA_OPCODE_RUI_READ: return "Receive";
    case LUA_OPCODE_RUI_WRITE: return "Send";
    case LUA_OPCODE_RUI_PURGE: return "Purge";
    case LUA_OPCODE_RUI_BID: return "Bid";
    default: return "";
  }
}

void finish(record &r) {
  if (r.err.size() > kErrText - 1) r.err.resize(kErrText - 1);
  if (trace_level() > 4) TRC_printf("%s", r.err.c_str());
}

struct named16 {
  uint16_t code;
  const char *name;
};
struct named32 {
  uint32_t code;
  const char *name;
};

const named16 kLuaPrim[] = {
    {0x0000, "LUA_OK"}, {0x0100, "LUA_PARAMETER_CHECK"}, {0x0200, "LUA_STATE_CHECK"},
    {0x0F00, "LUA_SESSION_FAILURE"}, {0x1400, "LUA_UNSUCCESSFUL"}, {0x1800, "LUA_NEGATIVE_RSP"},
    {0x2100, "LUA_CANCELLED"}, {0x3000, "LUA_IN_PROGRESS"}, {0x4000, "LUA_STATUS"},
    {0x01F0, "LUA_COMM_SUBSYSTEM_ABENDED"}, {0x02F0, "LUA_COMM_SUBSYSTEM_NOT_LOADED"},
    {0x03F0, "LUA_INVALID_PROCESS"}, {0x11F0, "LUA_UNEXPECTED_DOS_ERROR"}, {0x15F0, "LUA_STACK_TOO_SMALL"},
    {0xFFFF, "LUA_INVALID_VERB"}};

const named32 kLuaSec[] = {
    {0x01000000, "LUA_INVALID_LUNAME"}, {0x02000000, "LUA_BAD_SESSION_ID"}, {0x03000000, "LUA_DATA_TRUNCATED"},
    {0x04000000, "LUA_BAD_DATA_PTR"}, {0x05000000, "LUA_DATA_SEG_LENGTH_ERROR"},
    {0x06000000, "LUA_RESERVED_FIELD_NOT_ZERO"}, {0x07000000, "LUA_INVALID_POST_HANDLE"},
    {0x09000000, "LUA_INVALID_FLOW"}, {0x0B000000, "LUA_NO_DATA"}, {0x0C000000, "LUA_PURGED"},
    {0x0D000000, "LUA_BID_ALREADY_ENABLED"}, {0x0F000000, "LUA_NO_READ_TO_PURGE"},
    {0x10000000, "LUA_NO_RUI_SESSION"}, {0x11000000, "LUA_INVALID_OPCODE"}, {0x14000000, "LUA_LINK_NOT_STARTED"},
    {0x200A0000, "LUA_SC_PROTOCOL_VIOLATION"}, {0x08010000, "LUA_RESOURCE_NOT_AVAILABLE"},
    {0x08190000, "LUA_RR_NOT_SUPPORTED"}, {0x08000000, "LUA_RESOURCE_UNAVAILABLE"},
    {0x08260000, "LUA_FUNCTION_NOT_SUPPORTED"}, {0x40030000, "LUA_NAU_INOPERATIVE"}};

const named16 kSc[] = {
    {0x5100, "SC_ERR_NODATA"}, {0x5200, "SC_ERR_READY"}, {0x5300, "SC_ERR_NOTREADY"},
    {0x5400, "SC_ERR_ENDREQUESTED"}, {0x5500, "SC_ERR_NEGVTAM"}, {0x5501, "SC_ERR_NEGIMS"},
    {0x5600, "SC_ERR_CANCEL"}, {0x5700, "SC_ERR_MESSNUL"}, {0x5A00, "SC_ERR_EXR"}, {0x5B00, "SC_ERR_SSCPDATA"},
    {0x5C00, "SC_ERR_MESSNOTSUP"}, {0x5D00, "SC_ERR_SEND_MESSNOTSUP"}, {0x5E00, "SC_ERR_LUNAME"},
    {0x5F00, "SC_ERR_HOSTAPP"}, {0x6000, "SC_ERR_SECRC"}, {0x6100, "SC_ERR_RESVER"}, {0x6200, "SC_ERR_OS2"},
    {0x6300, "SC_ERR_TIMEOUT"}, {0x6400, "SC_ERR_NO_OUTPUT"}, {0x6500, "SC_ERR_BUFFER"},
    {0x6600, "SC_ERR_BUFFERL"}, {0x6700, "SC_ERR_BUFFERS"}, {0x6800, "SC_ERR_BUFFERD"},
    {0x7700, "SC_ERR_SESSION_CLOSE"}, {0x7A00, "SC_ERR_SEND_RCV_EXP"}, {0x7A01, "SC_ERR_SEND_RCV_NORM"},
    {0x7B00, "SC_ERR_RSP_POS"}, {0x7C00, "SC_ERR_MESSTYPE"}};

}  // namespace

stamp now_stamp() {
  int p[7];
  if (g_stamp) {
    g_stamp(p);
  } else {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    std::tm tm{};
    localtime_r(&tv.tv_sec, &tm);
    p[0] = tm.tm_mday; p[1] = tm.tm_mon + 1; p[2] = tm.tm_year + 1900;
    p[3] = tm.tm_hour; p[4] = tm.tm_min; p[5] = tm.tm_sec; p[6] = static_cast<int>(tv.tv_usec / 10000);
  }
  return {p[0], p[1], p[2], p[3], p[4], p[5], p[6]};
}

const char *lua_prim_name(uint16_t code) {
  for (const auto &n : kLuaPrim)
    if (n.code == code) return n.name;
  return nullptr;
}
const char *lua_sec_name(uint32_t code) {
  for (const auto &n : kLuaSec)
    if (n.code == code) return n.name;
  return nullptr;
}
const char *sc_code_name(uint16_t code) {
  for (const auto &n : kSc)
    if (n.code == code) return n.name;
  return nullptr;
}

void sc_i_tr_errcom(record &r, const char *label, uint16_t prc, uint32_t src) {
  header(r.err, label);
  add(r.err, "** Erreur ** prc=%04x  src=%08lx\r", prc, static_cast<unsigned long>(src));
  finish(r);
}

void sc_i_tr_verb(record &r, const char *label, const lua_verb_record &v, bool failure) {
  std::string &s = r.err;
  header(s, label);
  char lun[9] = {};
  for (int i = 0; i < 8; ++i) lun[i] = v.luname[i] ? v.luname[i] : ' ';
  if (!v.luname[0]) lun[0] = '\0';
  add(s, "%-7s ", verb_name(v.opcode));
  add(s, "lun:%-8s ", lun);
  add(s, "sid:%08lx ", static_cast<unsigned long>(v.sid));
  s += "th:";
  for (int i = 0; i < 6; ++i) add(s, "%02x", v.th[i]);
  s += " rh:";
  for (int i = 0; i < 3; ++i) add(s, "%02x", v.rh[i]);
  add(s, " f1:%02x\r\n", v.flag1);
  add(s, "mt:%02x ", v.message_type);
  add(s, "f2:%02x ", v.flag2);
  add(s, "ml:%04x ", v.max_length);
  add(s, "dl:%04x ", v.data_length);
  add(s, "pb:%08lx ", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(v.data_ptr) & 0xFFFFFFFFu));
  add(s, "prc=%04x ", v.prim_rc);
  add(s, "src=%08lx ", static_cast<unsigned long>(v.sec_rc));
  const uint8_t *data;
  std::size_t n;
  if (v.opcode == LUA_OPCODE_RUI_BID) {
    s += "peek_data:\r\n";
    data = v.peek_data;
    n = std::min<std::size_t>(12, v.data_length);
  } else {
    s += "buffer:\r\n";
    data = static_cast<const uint8_t *>(v.data_ptr);
    n = data ? std::min<std::size_t>(320, v.data_length) : 0;
  }
  for (std::size_t off = 0; off < n; off += 16) {
    std::string line;
    add(line, " %4.4x   ", static_cast<unsigned>(off));
    const std::size_t end = std::min(n, off + 16);
    for (std::size_t i = off; i < end; ++i) {
      add(line, "%02x ", data[i]);
      if ((i - off) % 4 == 3) line += ' ';
    }
    if (line.size() < 60) line.resize(60, ' ');
    line += ' ';
    for (std::size_t i = off; i < end; ++i) line += ebcdic_display(data[i]);
    s += line + "\r\n";
  }
  if (failure) {
    s += "\n** Erreur ** ";
    add(s, "%-7s ", verb_name(v.opcode));
    add(s, "prc=%04x  src=%08lx\r\n", v.prim_rc, static_cast<unsigned long>(v.sec_rc));
    const char *pn = lua_prim_name(v.prim_rc);
    if (!pn) pn = sc_code_name(v.prim_rc);
    if (pn) add(s, "prc: %s ", pn);
    else s += "prc:                               ";
    const char *sn = lua_sec_name(v.sec_rc);
    if (sn) add(s, "src: %s\n", sn);
    else s += "src:                                \n";
  }
  finish(r);
}

void sc_i_tr_lua(const record &r, const lua_verb_record &v) {
  (void)r;
  static const struct {
    uint8_t code;
    const char *name;
  } kTypes[] = {{0xC8, "BID"},   {0x31, "BIND"},      {0x70, "BIS"},        {0x83, "CANCEL"}, {0x84, "CHASE"},
                {0xA1, "CLEAR"}, {0xD0, "CRV"},       {0x01, "LU_DATA"},    {0x04, "LUSTAT_LU"},
                {0x14, "LUSTAT_SSCP"}, {0x81, "QC"},  {0x80, "QEC"},        {0x82, "RELQ"},   {0x02, "RSP"},
                {0x05, "RTR"},   {0x71, "SBI"},       {0xC0, "SHUTD"},      {0xC9, "SIGNAL"}, {0xA0, "SDT"},
                {0x11, "SSCP_DATA"}, {0xA2, "STSN"},  {0x32, "UNBIND"}};
  const char *name = "UNKNOWN";
  for (const auto &t : kTypes)
    if (t.code == v.message_type) name = t.name;
  std::string s;
  add(s, "%s: %s (X'%.2x') rh=", "sci_rec", name, v.message_type);
  for (int i = 0; i < 3; ++i) add(s, "%.2x", v.rh[i]);
  const struct { int byte; uint8_t bit; const char *t; } kBits[] = {
      {0, 0x04, " - SDI"}, {0, 0x02, " - BCI"}, {0, 0x01, " - ECI"}, {1, 0x80, " - DR1I"}, {1, 0x20, " - DR2I"},
      {1, 0x10, " - ERI"}, {2, 0x80, " - BBI"}, {2, 0x40, " - EBI"}, {2, 0x20, " - CDI"}};
  for (const auto &b : kBits)
    if (v.rh[b.byte] & b.bit) s += b.t;
  add(s, "\n%s: lua_flag1=", "sci_rec");
  const char *f1[] = {" lu_norm", " lu_exp", " sscp_norm", " sscp_exp", " nowait", " close_abend", " reserv1", " bid_enable"};
  for (int i = 0; i < 8; ++i)
    if (v.flag1 & (1 << i)) s += f1[i];
  add(s, "\n%s: lua_flag2=", "sci_rec");
  const struct { uint8_t bit; const char *t; } f2[] = {{0x08, " sscp_exp"}, {0x04, " sscp_norm"}, {0x02, " lu_exp"},
                                                        {0x01, " lu_norm"}, {0x40, " async"}, {0x80, " bid_enable"}};
  for (const auto &b : f2)
    if (v.flag2 & b.bit) s += b.t;
  add(s, "\n%s: lua_data_length=%d\n", "sci_rec", v.data_length);
  TRC_printf("%s", s.c_str());
}

}  // namespace sclua

SL_API void sclua32_set_stamp(void (*fn)(int *parts)) { sclua::g_stamp = fn; }
