// The command set: request texts, the reply header, the device's result
// codes, the field tokeniser and the readers of the module's data (cash
// data G, configuration R, versions V, unit status E, sensors T/E and the
// pass-through queries).
//
// Request: "<letter>,<seq>,<fields>" (X and Y carry no sequence number).
// Reply block, from its STX: byte 1 the block character, then fields:
// letter, echoed sequence number, then for E, V, H and B the result; for
// the others F skips one field, T two, the rest carry the side; I skips
// one more field, J names the real letter; then the result. The data
// fields follow (CX80Response is their offset from the STX).
#include <sys/types.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "cl_int.h"

extern "C" {
char CX80Side = 0;
int16_t CX80Response = 0;
int32_t iSCX70 = 0;
char VersionCX80[5] = {};
int16_t CMTYPE = 1;
}

namespace cashlink {

namespace {

cl_tok reply_tok;

const char *const device_texts[100] = {
    "", "OK", "Software Error", "Sintax Error", "Context Error", "Cover Open", "Safe Open", "Feeder Open",
    "Cassette Unlooked", "Banknote on right Output", "Banknote on left Output", "Banknote on front Output",
    "No Input Note", "Denomination Full", "Denomination Empty", "Missfeeding", "Feeder jam", "Identify unit jam",
    "Upper track jam", "Cross point jam", "Lower track jam", "Output track jam", "Cassette A jam",
    "Cassette B jam", "Cassette C jam", "Cassette D jam", "Cassette E jam", "Cassette F jam", "Cassette G jam",
    "Cassette H jam", "CX80 out of Service", "Deposit out of Service", "Cassette A out of Service",
    "Cassette B out of Service", "Cassette C out of Service", "Cassette D out of Service",
    "Cassette E out of Service", "Cassette F out of Service", "Cassette G out of Service",
    "Cassette H out of Service", "Cassette A  CNT", "Cassette B  CNT", "Cassette C  CNT", "Cassette D  CNT",
    "Cassette E  CNT", "Cassette F  CNT", "Cassette G  CNT", "Cassette H  CNT", "Internal Cummunication Error",
    "Note overflow", "Count Error", "", "", "", "", "", "", "", "", "", "Journal Init", "Journal full",
    "Journal Partial Init", "Journal Partial full", "Note on Feeder Input", "Wrong Key", "No Cassette Enable",
    "Wrong Side", "Request over limit", "Cassette not present", "Cassette/Denom not empty",
    "Denomination not present", "No Journal Option", "Record not present", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "CX80 Blocked", "Powered-off"};

// Status texts of a unit (command E) by kind: feeder, controller, reader,
// cassette. The row of "41Busy" has no text, so 41 is not found.
struct status_row {
  const char *code;
  const char *text[4];
};
const status_row status_rows[] = {
    {"01", {"Not Ready", "Not Ready", "Not Ready", "Not Ready"}},
    {"02", {"Sintax Error", "Sintax Error", "Sintax Error", "Sintax Error"}},
    {"03", {"Feeder Jam", "Controller Jam", "Reader Jam", "Cassette Jam"}},
    {"04", {"MisFeeding Error", "Controller Error", "Download Error", "Cassette Full"}},
    {"05", {"Double Feeding", "Controller Error", "OverRun Error", "Cassette Empty"}},
    {"40", {"OK", "OK", "OK", "OK"}},
};

const char *status_text(int kind, const char *code) {
  for (const status_row &r : status_rows)
    if (std::strncmp(r.code, code, 2) == 0) return r.text[kind];
  return "Unknow status";
}

void put_text(uint8_t *rec, int off, int room, const char *text) {
  std::memset(rec + off, 0, static_cast<std::size_t>(room));
  std::memcpy(rec + off, text, std::min<std::size_t>(std::strlen(text), static_cast<std::size_t>(room - 1)));
}

// Unit names of the records of E and V; CX70: the ninth is "Cassette 8".
std::string unit_name(int i) {
  if (i == 0) return "Feeder";
  if (i == 1) return "Controller";
  if (i == 2) return "Reader";
  if (i == 8 && iSCX70) return "Cassette 8";
  return std::string("Cassette ") + static_cast<char>('A' + i - 3);
}

int unit_count() { return CMTYPE == 2 ? 11 : 9; }

bool open_now() { return cl_st().state == 'O'; }

int hexval(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
// 1 when c[i] is a hex digit with `bit` set (or clear, when `clear`).
int16_t bit_of(const std::string &a, std::size_t i, int bit, bool clear = false) {
  if (i >= a.size()) return 0;
  const int v = hexval(a[i]);
  if (v < 0) return 0;
  const bool set = (v >> bit) & 1;
  return clear ? !set : set;
}

// Pass-through mode: X or Y, the result from the third reply field, then
// the port reopened under `name`. 0, 1 on link failure, 2 when not
// connected, 5 when the device refused.
int pass_through(char letter, const char *name) {
  cl_state &st = cl_st();
  if (!st.connected) return 2;
  if (cl_command(letter, "1", 5, false) != 0) return 1;
  cl_tok t;
  t.set(BufferSend + 2, std::strlen(BufferSend + 2));
  t.next();
  t.next();
  CX80Error = static_cast<uint8_t>(t.number());
  const int rc = cl_result();
  cl_link_state &l = cl_link();
  l.serial.close(l.port);
  l.serial.name_file(l.port, name);
  if (l.serial.open(l.port, static_cast<uint16_t>(st.conf.speed), st.conf.parity, st.conf.bits, st.conf.stop) != 0)
    return 1;
  return rc;
}

// A raw query in pass-through mode: the answer of 1-second reads until
// one brings nothing.
std::string raw_query(const char *query) {
  cl_link_state &l = cl_link();
  TraceHexa("Send :\n", query);
  l.serial.send(l.port, query, static_cast<uint16_t>(std::strlen(query)), 5);
  std::string answer;
  for (;;) {
    char b[256] = {};
    uint16_t got = 0;
    const int16_t rc = l.serial.receive(l.port, b, &got, 1);
    if (rc != 0 || got == 0) {
      TraceHexa(rc == 1 ? "Received 1:\n" : "Received def:\n", answer.c_str());
      break;
    }
    answer.append(b, got);
    if (answer.size() > 1024) break;
  }
  TraceHexa("Received :\n", answer.c_str());
  return answer;
}

}  // namespace

// ---- tokeniser -------------------------------------------------------------

void cl_tok::set(const char *text, std::size_t n) {
  n = std::min(n, sizeof buf_ - 1);
  std::memset(buf_, 0, sizeof buf_);
  if (text) std::memcpy(buf_, text, n);
  len_ = strnlen(buf_, n);
  pos_ = 0;
}

std::string cl_tok::next() {
  if (pos_ >= len_) return {};
  const char *start = buf_ + pos_;
  const char *comma = static_cast<const char *>(std::memchr(start, ',', len_ - pos_));
  const std::size_t n = comma ? static_cast<std::size_t>(comma - start) : len_ - pos_;
  pos_ += n + (comma ? 1 : 0);
  return std::string(start, n);
}

long cl_tok::number() {
  const std::string f = next();
  std::size_t i = 0;
  while (i < f.size() && f[i] == ' ') ++i;
  bool neg = false;
  if (i < f.size() && (f[i] == '-' || f[i] == '+')) neg = f[i++] == '-';
  long v = 0;
  for (; i < f.size() && std::isdigit(static_cast<unsigned char>(f[i])); ++i) {
    v = v * 10 + (f[i] - '0');
    if (v > 99999999) break;  // far past any count of the module
  }
  return neg ? -v : v;
}

char cl_tok::first() {
  const std::string f = next();
  return f.empty() ? 0 : f[0];
}

cl_tok &cl_reply() { return reply_tok; }

// ---- header, results, exchange ---------------------------------------------

char cl_parse_header(const uint8_t *b, std::size_t n) {
  if (n < 3) return 0;
  cl_tok t;
  t.set(reinterpret_cast<const char *>(b) + 2, n - 2);
  char letter = t.first();
  t.next();  // the echoed sequence number
  if (!std::strchr("EVHB", letter) || letter == 0) {
    if (letter == 'F') {
      t.next();
    } else if (letter == 'T') {
      t.next();
      t.next();
    } else {
      CX80Side = t.first();
    }
    if (letter == 'I') t.next();
    if (letter == 'J') letter = t.first();
  }
  CX80Error = static_cast<uint8_t>(t.number());
  CX80Response = static_cast<int16_t>(2 + t.offset());
  return letter;
}

int cl_command(char letter, const std::string &fields, int32_t timeout, bool seq) {
  std::string text(1, letter);
  if (seq) text += "," + std::to_string(IncrementSequentialNumber());
  if (!fields.empty()) text += "," + fields;
  std::memset(BufferSend, 0, sizeof BufferSend);
  std::memcpy(BufferSend, text.data(), std::min(text.size(), sizeof BufferSend - 1));
  cl_link().expected = letter;
  cl_publish();
  if (SendCommand(timeout) != 0) return 1;
  const std::size_t len = strnlen(BufferSend, sizeof BufferSend);
  const std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(std::max<int16_t>(CX80Response, 0)), len);
  reply_tok.set(BufferSend + at, len - at);
  return 0;
}

int cl_result() {
  cl_st().last_device = CX80Error;
  return CX80Error == 1 ? 0 : CX80Error == 0 ? 1 : 5;
}

const char *cl_device_text(int code) { return code >= 0 && code < 100 ? device_texts[code] : ""; }

int cl_query_model(std::string &model) {
  if (cl_command('T', "0,1", 10) != 0) return 1;
  const int rc = cl_result();
  model = reply_tok.next().substr(0, 15);
  CMTYPE = static_cast<int16_t>(model == "CX70" ? 0 : model == "CX80" ? 1 : 2);
  return rc;
}

int cl_send_date() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char f[32];
  std::snprintf(f, sizeof f, "0,%02d,%02d,%02d,%02d", tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min);
  if (cl_command('F', f, 10) != 0) return 1;
  return cl_result();
}

// Model status (command E) into unit records; the result of the exchange
// (1 when it failed). `nums` gets the status numbers of units 0 to 7.
int cl_module_status(uint8_t *units, int nums[8]) {
  const int n = unit_count();
  for (int i = 0; i < 8; ++i) nums[i] = -1;
  for (int i = 0; i < n; ++i) {
    uint8_t *r = units + i * CL_UNIT;
    std::memset(r, 0, CL_UNIT);
    put_text(r, 0, 15, unit_name(i).c_str());
  }
  if (cl_st().conf.simulad) {
    for (int i = 0; i < n; ++i) {
      std::memcpy(units + i * CL_UNIT + 15, "40", 2);
      put_text(units + i * CL_UNIT, 25, 20, "OK");
      if (i < 8) nums[i] = 40;
    }
    return 0;
  }
  if (cl_command('E', "", 10) != 0) return 1;
  if (CX80Error == 31) CX80Error = 1;  // its result is not evaluated
  for (int i = 0; i < n; ++i) {
    const std::string f = reply_tok.next();
    if (f.empty()) break;
    uint8_t *r = units + i * CL_UNIT;
    char code[3] = {f.size() > 1 ? f[1] : '\0', f.size() > 2 ? f[2] : '\0', 0};
    std::memcpy(r + 15, code, 2);
    if (i >= 3) r[45] = static_cast<uint8_t>(f[0]);
    put_text(r, 25, 20, status_text(std::min(i, 3), code));
    if (i < 8) nums[i] = std::isdigit(static_cast<unsigned char>(code[0])) &&
                                 std::isdigit(static_cast<unsigned char>(code[1]))
                             ? (code[0] - '0') * 10 + (code[1] - '0')
                             : -1;
  }
  return 0;
}

// Cash data (command G) into 24 records: 0, 1, 5.
int cl_cash_data(cl_cash (&out)[24]) {
  for (cl_cash &c : out) c = cl_cash();
  if (cl_command('G', std::string(1, cl_st().side), 80) != 0) return 1;
  const int rc = cl_result();
  const int max = iSCX70 ? 24 : 8;
  int stored = 0;
  for (int groups = 0; stored < max && groups < 64; ++groups) {
    const std::string code = reply_tok.next();
    if (code.empty()) break;
    cl_cash c;
    std::memcpy(c.code, code.data(), std::min<std::size_t>(code.size(), 4));
    c.count = static_cast<int16_t>(reply_tok.number());
    c.cap = static_cast<int16_t>(reply_tok.number());
    c.cas = reply_tok.first();
    c.flag = reply_tok.first();
    if (c.flag == 'O') c.flag = 'N';
    if (c.cas != '8' && !(c.cas >= 'A' && c.cas < 'A' + max)) continue;
    out[stored++] = c;
  }
  return rc;
}

// The configured codes (command R without a page): one per position.
int cl_codes(std::string (&codes)[24]) {
  for (std::string &c : codes) c.clear();
  if (cl_command('R', std::string(1, cl_st().side), 80) != 0) return 1;
  const int rc = cl_result();
  reply_tok.next();
  const int n = CMTYPE == 0 ? 24 : CMTYPE == 1 ? 6 : 8;
  for (int i = 0; i < n; ++i) codes[i] = reply_tok.next().substr(0, 4);
  return rc;
}

// The configuration pages '0' and '1' into 24 entries: 0, 1, 5.
int cl_config(cl_cfg (&out)[24]) {
  for (cl_cfg &c : out) c = cl_cfg();
  int kept = 0;
  const int flags = CMTYPE == 2 ? 8 : 6;
  for (char page : {'0', '1'}) {
    if (cl_command('R', std::string(1, cl_st().side) + "," + page, 80) != 0) return 1;
    if (const int rc = cl_result(); rc != 0) return rc;
    reply_tok.next();
    for (int i = 0; i < (CMTYPE == 2 ? 8 : 6); ++i) reply_tok.next();
    for (int e = 0; e < 12 && kept < 24; ++e) {
      const std::string code = reply_tok.next();
      if (code.empty()) break;
      cl_cfg c;
      std::memcpy(c.code, code.data(), std::min<std::size_t>(code.size(), 8));
      c.n1 = static_cast<int32_t>(reply_tok.number());
      c.n2 = static_cast<int32_t>(reply_tok.number());
      c.status = reply_tok.first();
      for (int f = 0; f < 8; ++f) c.flags[f] = f < flags ? reply_tok.first() : 'N';
      c.value = cl_code_value(c.code);
      if (c.n2 != 0) out[kept++] = c;
    }
  }
  return 0;
}

}  // namespace cashlink

using namespace cashlink;

extern "C" {

int16_t IncrementSequentialNumber(void) {
  int &seq = cl_st().seq;
  if (++seq > 9) seq = 1;
  return static_cast<int16_t>(seq);
}

int16_t GetErrorFlag(void) { return static_cast<int16_t>(cl_result()); }

int16_t GetCashData(void *cash24) {
  if (!cash24) return 4;
  if (!open_now()) return 2;
  cl_cash c[24];
  const int rc = cl_cash_data(c);
  for (int i = 0; i < 24; ++i) cl_cash_put(cash24, i, c[i]);
  return static_cast<int16_t>(rc);
}

int16_t GetConfig(void *entries24) {
  if (!entries24) return 4;
  if (!open_now()) return 2;
  cl_cfg c[24];
  const int rc = cl_config(c);
  for (int i = 0; i < 24; ++i) cl_cfg_put(entries24, i, c[i]);
  return static_cast<int16_t>(rc);
}

int16_t CX80SetDataCX80(void) {
  if (cl_st().conf.simulad) return 0;
  return static_cast<int16_t>(cl_send_date());
}

int16_t CX80GetVersion(void *units) {
  if (!units) return 4;
  if (!open_now()) return 2;
  static const char ids[] = "123ABCDEFGH";
  const int n = unit_count();
  int rc = 0;
  for (int i = 0; i < n; ++i) {
    uint8_t *r = static_cast<uint8_t *>(units) + i * CL_UNIT;
    std::memset(r, 0, CL_UNIT);
    put_text(r, 0, 15, unit_name(i).c_str());
    if (cl_st().conf.simulad) {
      put_text(r, 15, 10, "version");
      put_text(r, 25, 20, "release");
      continue;
    }
    const char id = i == 8 && iSCX70 ? '8' : ids[i];
    rc = cl_command('V', std::string(1, id), 10);
    if (rc != 0) continue;
    const std::string release = reply_tok.next(), version = reply_tok.next();
    put_text(r, 25, 5, release.substr(0, 4).c_str());
    put_text(r, 15, 5, version.substr(0, 4).c_str());
  }
  return static_cast<int16_t>(rc);
}

int16_t CX80PhotosInputOutput(int16_t *w) {
  if (!w) return 4;
  std::fill(w, w + 16, int16_t{0});
  if (!open_now()) return 2;
  if (cl_st().conf.simulad) return 0;
  const std::string fw(VersionCX80, strnlen(VersionCX80, 4));
  if (fw == "0717" || fw == "0800" || fw == "J800") {
    if (pass_through('X', "CX80Tran") == 0) {
      const std::string a = raw_query("E107"), b = raw_query("E201");
      w[4] = bit_of(a, 5, 3);
      w[5] = bit_of(a, 5, 2);
      w[3] = bit_of(a, 7, 3);
      w[0] = b.size() > 4 && (b[4] == '2' || b[4] == '3');
      w[1] = bit_of(b, 2, 2);
      w[2] = bit_of(b, 2, 0);
      w[7] = bit_of(b, 6, 2, true);
      w[6] = bit_of(b, 7, 2, true);
      pass_through('Y', caFile);
    }
  } else {
    if (cl_command('T', "0,0", 10) != 0) return 1;
    for (int i = 0; i < 8; ++i) w[i] = static_cast<int16_t>(reply_tok.number());
  }
  uint8_t units[11 * CL_UNIT];
  int nums[8];
  if (cl_module_status(units, nums) != 0) return 1;
  for (int i = 0; i < 8; ++i)
    w[8 + i] = static_cast<int16_t>(nums[i] == 40 ? 0 : nums[i] == 5 ? 1 : nums[i] == 4 ? 2 : nums[i] == 0 ? 5 : 3);
  return 0;
}

}  // extern "C"
