// Cassettes and module settings: the cassette status with its completion
// from the configured codes, the values status, fill levels, the status
// and configuration of cassettes, cassettes on and off, the alarm, the
// emptying of a cassette and the balance of the totals.
#include <algorithm>
#include <cstring>

#include "cl_int.h"

using namespace cashlink;

namespace {

bool is_open() { return cl_st().state == 'O' && cl_st().connected; }
bool simulad() { return cl_st().conf.simulad; }
bool has_code(const char *c) { return c[0] && std::strcmp(c, "0000") != 0; }

cl_cassette from_cash(const cl_cash &c, char letter) {
  cl_cassette r;
  std::memcpy(r.code, c.code, 4);
  r.count = c.count;
  r.cap = c.cap;
  r.flag = c.flag;
  r.letter = letter;
  r.value = cl_code_value(c.code);
  return r;
}

int cassettes(cl_cassette (&out)[8]) {
  for (cl_cassette &c : out) c = cl_cassette();
  cl_cash cash[24];
  if (const int rc = cl_cash_data(cash); rc != 0) return rc;
  bool complete = true;
  if (!iSCX70) {
    for (int i = 0; i < 8; ++i) {
      const char letter = static_cast<char>('A' + i);
      if (cash[i].cas == letter) {
        out[i] = from_cash(cash[i], letter);
      } else {
        std::memcpy(out[i].code, "0000", 4);
        out[i].flag = 'N';
        out[i].letter = letter;
        if (i < 4) complete = false;
      }
    }
  } else {
    out[0] = from_cash(cash[0], 'A');
    out[1] = from_cash(cash[1], 'B');
    int next = 2;
    for (int p = 2; p < 24; ++p) {
      const cl_cash &c = cash[p];
      if (!has_code(c.code) || c.code[0] == 'X') continue;
      int r = -1;
      for (int i = 2; i < next && r < 0; ++i)
        if (std::strncmp(out[i].code, c.code, 3) == 0) r = i;
      if (r < 0) {
        if (next < 8) out[next++] = from_cash(c, c.cas);
        continue;
      }
      cl_cassette &m = out[r];
      m.count = static_cast<int16_t>(m.count + c.count);
      m.cap = c.cas == '8' ? c.cap : static_cast<int16_t>(m.cap + c.cap);
      if (c.flag == 'Y') m.flag = 'Y';
      if (m.code[3] != c.code[3]) m.code[3] = '*';
    }
    complete = has_code(out[0].code) && has_code(out[1].code);
  }
  if (complete) return 0;
  std::string codes[24];
  if (cl_codes(codes) != 0) {
    for (int i = 0; i < 8; ++i) out[i] = from_cash(cash[i], cash[i].cas);
    return 0;
  }
  for (int i = 0; i < 8; ++i) {
    if (codes[i].empty() || codes[i] == "0000") continue;
    const char letter = static_cast<char>('A' + i);
    cl_cassette r;
    std::memcpy(r.code, codes[i].data(), std::min<std::size_t>(codes[i].size(), 4));
    r.letter = letter;
    r.flag = 'N';
    r.value = cl_code_value(r.code);
    if (iSCX70) {
      r.cap = 400;
    } else {
      for (const cl_cash &c : cash) {
        if (c.cas != letter) continue;
        r.count = c.count;
        r.cap = c.cap;
        r.flag = c.flag;
        break;
      }
    }
    out[i] = r;
  }
  return 0;
}

bool letter_ok(char letter, bool with_i) {
  switch (CMTYPE) {
    case 0: return letter == 'A' || letter == 'B' || letter == '8' || (with_i && letter == 'I');
    case 1: return letter >= 'A' && letter <= 'F';
    default: return letter >= 'A' && letter <= 'H';
  }
}

// Command S for the groups "code,flag,letter": the device's result.
int send_status(const std::string &groups) {
  if (cl_command('S', std::string(1, cl_st().side) + "," + groups, 50) != 0) return 1;
  return cl_result();
}

// The S groups of a cassette: its configured code, or every enabled
// variant when it holds several.
int cassette_status(char letter, char status) {
  std::string codes[24];
  if (const int rc = cl_codes(codes); rc != 0) return rc;
  cl_cfg cfg[24];
  if (const int rc = cl_config(cfg); rc != 0) return rc;
  const int idx = letter == '8' ? -1 : letter - 'A';
  const std::string code = idx >= 0 && idx < 24 ? codes[idx] : std::string();
  std::string groups;
  auto add = [&](const char *c) {
    if (!groups.empty()) groups += ",";
    groups += std::string(c) + "," + status + "," + letter;
  };
  if (idx >= 0 && code.size() == 4 && code[3] != '*') {
    add(code.c_str());
  } else {
    for (const cl_cfg &c : cfg) {
      if (!c.code[0] || c.status != 'Y') continue;
      const bool here = idx >= 0 ? (code.size() >= 3 && std::strncmp(c.code, code.c_str(), 3) == 0)
                                 : (c.flags[0] != 'Y' && c.flags[1] != 'Y');
      if (here) add(c.code);
    }
  }
  if (groups.empty()) return 4;
  return send_status(groups);
}

}  // namespace

extern "C" {

int16_t CX80GetCassettesStatus(void *cassettes8) {
  if (!cassettes8) return 4;
  if (!is_open()) return 2;
  cl_cassette out[8];
  const int rc = cassettes(out);
  for (int i = 0; i < 8; ++i) cl_cassette_put(cassettes8, i, out[i]);
  return static_cast<int16_t>(rc);
}

int16_t CX80GetValuesStatus(void *records24) {
  if (!records24) return 4;
  if (!is_open()) return 2;
  cl_cfg cfg[24];
  const int rc = cl_config(cfg);
  for (int i = 0; i < 24; ++i) {
    cl_cassette r;
    std::memcpy(r.code, cfg[i].code, 6);
    r.code[6] = 0;
    r.flag = cfg[i].status;
    for (int f = 0; f < 6 && !r.letter; ++f)
      if (cfg[i].flags[f] == 'Y') r.letter = static_cast<char>('A' + f);
    r.value = cfg[i].value;
    cl_cassette_put(records24, i, r);
  }
  return static_cast<int16_t>(rc);
}

int16_t CX80GetCassetteLevel(void *cassettes8) {
  if (!cassettes8) return 4;
  if (!is_open()) return 2;
  cl_cassette out[8];
  if (const int rc = cassettes(out); rc != 0) return static_cast<int16_t>(rc);
  const std::string was(CX80Currency, strnlen(CX80Currency, 3));
  int rc = 0;
  for (int i = 0; i < 8 && rc == 0; ++i) {
    cl_cassette &c = out[i];
    if (c.flag != 'Y') {
      c.cap = 0;
      continue;
    }
    int16_t low[8], high[8];
    const std::string cur = cl_code_currency(c.code);
    int r = cl_values_read(3, cur.c_str(), low);
    if (r == 70) r = cl_values_read(4, cur.c_str(), high);
    if (r != 70) {
      rc = r;
      break;
    }
    if (low[i] != 0) c.cap = static_cast<int16_t>(c.count < low[i] ? 1 : c.count > high[i] ? 2 : 3);
    else c.cap = 1;
  }
  SetCurrency(was.c_str());  // the marks' currency does not stay current
  for (int i = 0; i < 8; ++i) cl_cassette_put(cassettes8, i, out[i]);
  return static_cast<int16_t>(rc);
}

int16_t CX80SetCassetteStatus(char letter, char status) {
  if (!is_open()) return 2;
  if (simulad()) return 0;
  const bool ok = iSCX70 ? (letter == '8' || letter == 'A' || letter == 'B') : (letter >= 'A' && letter <= 'F');
  if (!ok) return 4;
  return static_cast<int16_t>(cassette_status(letter, status));
}

int16_t CX80SetValueStatus(int32_t value, char flag, const char *currency) {
  if (!is_open()) return 2;
  if (simulad()) return 0;
  if (value == 0 || (flag != 'Y' && flag != 'N') || !currency || !cl_currency_valid(currency)) return 4;
  cl_cash cash[24];
  if (const int rc = cl_cash_data(cash); rc != 0) return static_cast<int16_t>(rc);
  std::string groups;
  for (const cl_cash &c : cash) {
    if (!has_code(c.code) || cl_code_value(c.code) != value || cl_code_currency(c.code) != currency) continue;
    if (!groups.empty()) groups += ",";
    groups += std::string(c.code) + "," + flag + "," + c.cas;
  }
  if (groups.empty()) return 0;
  return static_cast<int16_t>(send_status(groups));
}

int16_t CX80SetCassetteConfig(const char *code, char letter, char flag) {
  if (!is_open()) return 2;
  if (simulad()) return 0;
  if (!cl_totals_read()) return 53;
  if (flag != 'Y' && flag != 'N') return 4;
  const std::size_t len = code ? strnlen(code, 8) : 0;
  if (len == 0 || (len >= 3 && code[2] == '*' && (len < 4 || code[3] != '*'))) return 4;
  if (!letter_ok(letter, true)) return 4;
  auto device = [](int rc) {
    if (rc == 5 && CX80Error == 4) {
      cl_reply().next();
      const long detail = cl_reply().number();
      if (detail >= 1 && detail <= 4) return static_cast<int>(57 + detail);
    }
    return rc;
  };
  const std::string c(code, std::min<std::size_t>(len, 4));
  int rc = 0;
  if (c.size() == 4 && c[3] == '*' && c[2] != '*') {
    cl_cfg cfg[24];
    if (const int r = cl_config(cfg); r != 0) return static_cast<int16_t>(r);
    bool any = false;
    for (const cl_cfg &e : cfg) {
      if (!e.code[0] || std::strncmp(e.code, c.c_str(), 3) != 0 || e.code[3] == 'T' || e.code[3] == 'U') continue;
      any = true;
      rc = device(send_status(std::string(e.code, strnlen(e.code, 4)) + "," + flag + "," + letter));
      if (rc != 0) break;
    }
    if (!any) return 58;
  } else {
    rc = device(send_status(c + "," + flag + "," + letter));
  }
  if (rc != 0) return static_cast<int16_t>(rc);
  cl_cash cash[24];
  if (cl_cash_data(cash) == 0) {
    uint8_t raw[24 * CL_CASH];
    for (int i = 0; i < 24; ++i) cl_cash_put(raw, i, cash[i]);
    TotalsSetCashData(raw);
    if (!cl_totals_write()) return 53;
  }
  return 0;
}

int16_t CX80CassetteOnOff(char letter, char flag) {
  if (simulad()) return 0;
  if ((flag != 'Y' && flag != 'N') || !letter_ok(letter, false)) return 4;
  if (!cl_st().connected) return 2;
  if (cl_command('T', std::string(1, letter) + "," + (flag == 'Y' ? '1' : '0'), 10) != 0) return 1;
  return static_cast<int16_t>(cl_result());
}

int16_t CX80SetAlarmStatus(int16_t alarm) {
  cl_state &st = cl_st();
  switch (alarm) {
    case 2:
      st.alarm = 1;
      if (simulad()) return 0;
      if (cl_command('W', std::string(1, st.side) + ",9999,00", 80) != 0) return 1;
      return static_cast<int16_t>(cl_result());
    case 3:
    case 9:
      st.alarm = alarm == 3 ? 1 : 0;
      if (simulad()) return 0;
      if (cl_command('B', std::to_string(st.alarm), 10) != 0) return 1;
      return static_cast<int16_t>(cl_result());
    default:
      st.alarm = alarm;
      return 0;
  }
}

int16_t CX80GetAlarmStatus(int16_t *alarm) {
  if (!alarm) return 4;
  *alarm = cl_st().alarm;
  return 0;
}

int16_t CX80EmptyCassette(const char *code, int16_t *count) {
  if (!is_open()) return 2;
  if (simulad()) return 0;
  if (!code || !count || strnlen(code, 5) != 4) return 4;
  cl_state &st = cl_st();
  if (cl_command('I', std::string(1, st.side) + "," + code + "," + st.conf.key + ",1", 10) != 0) return 1;
  const int rc = cl_result();
  cl_reply().next();
  *count = static_cast<int16_t>(cl_reply().number());
  if (code[2] == '*' && cl_totals_read()) {
    for (int i = 0; i < 24; ++i) {
      uint8_t *e = GTotals + i * CL_TOTAL;
      if (std::strncmp(reinterpret_cast<char *>(e + CL_TOT_CODE), code, 4) != 0) continue;
      std::memset(e + CL_TOT_MARK, 0, 4);
      std::memset(e + CL_TOT_OPENING, 0, CL_TOT_VALUE - CL_TOT_OPENING);
      std::memset(e + CL_TOT_AMOUNT, 0, 4);
    }
    if (!cl_totals_write()) return 53;
  }
  return static_cast<int16_t>(rc);
}

int16_t CX80GetTotals(void *entries24) {
  if (!entries24) return 4;
  if (!is_open()) return 2;
  return static_cast<int16_t>(cl_totals_balance(false, static_cast<uint8_t *>(entries24)));
}

int16_t CX80CloseAccount(void) {
  if (!is_open()) return 2;
  return static_cast<int16_t>(cl_totals_balance(true, nullptr));
}

}  // extern "C"
