// Fuzz target: the reply-header parse and the data readers fed a peer's
// reply. A device in the process answers every command with the input as
// its reply body (after the command's letter, split into blocks of at most
// 76 characters, control characters made commas), and the readers of every
// reply kind run over it: cash data, configuration pages and codes,
// cassette status, versions, unit status and sensors, deposits, paid notes,
// rejected notes and an emptied cassette. Nothing may read or write outside
// BufferSend, the tokeniser or the callers' records.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>

#include "cl_int.h"

namespace {

std::string body;
std::deque<std::string> queue;  // units the device sends next
std::deque<std::string> blocks;  // the reply's blocks still to send
bool sent_frame = false;

std::string block(char bc, const std::string &text, char end) {
  std::string b = std::string(1, '\x02') + bc + text + end;
  unsigned sum = 0;
  for (std::size_t i = 1; i < b.size(); ++i) sum += static_cast<unsigned char>(b[i]);
  return b + static_cast<char>(sum & 0x7f);
}

int32_t dev_send(int16_t, const void *buf, uint16_t n, uint32_t) {
  const auto *b = static_cast<const uint8_t *>(buf);
  if (n == 0) return 0;
  if (b[0] == 0x05 && n == 1) {
    queue.push_back("\x10" "0");
  } else if (b[0] == 0x02 && n > 3) {
    sent_frame = true;
    const char letter = static_cast<char>(b[2]);
    std::string reply = std::string(1, letter) + body;
    blocks.clear();
    for (std::size_t at = 0; at < reply.size() || at == 0; at += 76) {
      const bool last = at + 76 >= reply.size();
      blocks.push_back(block(blocks.size() % 2 ? '0' : '1', reply.substr(at, 76), last ? '\x03' : '\x17'));
      if (last) break;
    }
    queue.push_back("\x10" "1");
  } else if (b[0] == 0x04 && n == 1 && sent_frame) {
    sent_frame = false;
    queue.push_back("\x05");
  } else if (b[0] == 0x10 && n == 2) {
    if (!blocks.empty()) {
      queue.push_back(blocks.front());
      blocks.pop_front();
    } else {
      queue.push_back("\x04");
    }
  }
  return 0;
}

int16_t dev_receive(int16_t, void *buf, uint16_t *count, uint32_t) {
  *count = 0;
  if (queue.empty()) return 1;
  const std::string u = queue.front();
  queue.pop_front();
  std::memcpy(buf, u.data(), u.size());
  *count = static_cast<uint16_t>(u.size());
  return 0;
}
int16_t dev_open(int16_t, uint16_t, char, int16_t, int16_t) { return 0; }
int16_t dev_close(int16_t) { return 0; }
int16_t dev_name(int16_t, const char *) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  using namespace cashlink;
  static veq::kernel::manual_clock pause;
  if (size == 0) return 0;
  // The first byte picks the model; the rest is the reply body.
  const uint8_t model = data[0] % 3;
  body.clear();
  for (std::size_t i = 1; i < size && body.size() < 2000; ++i) {
    const char c = static_cast<char>(data[i]);
    body += (c == 2 || c == 3 || c == 4 || c == 5 || c == 0x10 || c == 0x15 || c == 0x17 || c == 0) ? ',' : c;
  }
  cl_parse_header(data, size);
  cl_state &st = cl_st();
  st = cl_state();
  st.connected = true;
  st.state = 'O';
  st.side = 'L';
  st.clk = &pause;
  st.conf.values = "/nonexistent-cashlink-fuzz/VALUES.INI";
  st.conf.currency = "EUR";
  cl_link_state &l = cl_link();
  l = cl_link_state();
  l.serial = {dev_open, dev_close, dev_send, dev_receive, dev_name};
  l.clk = &pause;
  iSCX70 = model == 0;
  CMTYPE = static_cast<int16_t>(model);
  std::memcpy(VersionCX80, model == 2 ? "0717" : "0900", 5);
  std::memset(GTotals, 0, sizeof GTotals);
  SetCurrency("EUR");
  queue.clear();
  blocks.clear();

  uint8_t cash[24 * CL_CASH], cfg[24 * CL_CONFIG], cas[8 * CL_CASSETTE], vals[24 * CL_CASSETTE];
  uint8_t units[11 * CL_UNIT], notes24[24 * CL_NOTE], res[24 * CL_NOTE];
  int16_t words[16], a = 0, b = 0, c = 0;
  GetCashData(cash);
  GetConfig(cfg);
  CX80GetCassettesStatus(cas);
  CX80GetValuesStatus(vals);
  CX80GetCassetteLevel(cas);
  CX80GetVersion(units);
  CX80PhotosInputOutput(words);
  CX80StartDeposit();
  CX80Deposit(&a, &b, &c, notes24);
  CX80CountNotes(&a, &b, &c, notes24);
  CX80RejectedDeposit(notes24);
  std::memset(res, 0, sizeof res);
  cl_note one;
  one.value = 1000;
  one.count = 3;
  std::memcpy(one.cur, "EUR", 3);
  cl_note_put(res, 0, one);
  CX80Dispense(res, notes24);
  int32_t total = 0;
  CX80CalculateRequested(1, 7000, nullptr, &total, res, "EUR");
  CX80EmptyCassette("EUKA", &a);
  CX80SetCassetteConfig("EUK*", 'A', 'Y');
  st.state = 'C';
  return 0;
}
