// Inner parts of the EHLLAPI provider: the '@' mnemonic reader, the reader
// of s3270's replies and the emulator processes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "veq/hllapi.h"
#include "veq/kernel/process.h"

namespace veq::hllapi {

// One step of a Send Key: text typed as it stands, or an emulator action.
struct hl_step {
  bool text = false;
  std::string value;  // the text (Latin-1), or the action ("Enter", "PF(3)")
};

// Reads the keys of a Send Key: runs of text and '@' mnemonics. 0, or 2 for
// an unknown mnemonic, a lone '@' at the end or a control character.
int hl_parse_keys(std::string_view keys, std::vector<hl_step> &out);

// The s3270 command that types a Latin-1 text: String("...") with the
// quote and the backslash escaped and the text in UTF-8.
std::string hl_string_command(std::string_view latin1);

// The status line of s3270.
struct hl_status {
  char keyboard = '?';     // 'U' unlocked, 'L' locked, 'E' operator error
  bool connected = false;  // "C(host)"
  int row = 0, col = 0;    // the cursor, from 0
};

// One reply: its data lines (text behind "data: "), the status, ok/error.
struct hl_reply {
  std::vector<std::string> data;
  hl_status status;
  bool ok = false;
};

// Reads one whole reply (its lines up to "ok" or "error"). False when it
// is cut or garbled: no status line of a 24 x 80 screen, stray lines.
bool hl_parse_reply(std::string_view text, hl_reply &r);
// The length of the first whole reply in buf (through the "ok" or "error"
// line), or 0 when it has not come yet.
std::size_t hl_reply_end(std::string_view buf);

// UTF-8 from s3270 to Latin-1 (characters beyond it become '?').
std::string hl_latin1(std::string_view utf8);

// One s3270 process and its script link.
class hl_emulator {
 public:
  hl_emulator() = default;
  ~hl_emulator();
  hl_emulator(const hl_emulator &) = delete;
  hl_emulator &operator=(const hl_emulator &) = delete;
  // Starts s3270; false when it cannot be started.
  bool start();
  // Runs one command: 0 with the reply (ok or error), or 9 when the
  // emulator has ended, does not answer within `limit` seconds or answers
  // garbage (it is then marked dead).
  int run(const std::string &command, hl_reply &r, int limit);
  // Sends an AID key without waiting: s3270 answers it only once the host
  // has unlocked the keyboard, and collect() takes that answer later.
  int post(const std::string &command);
  // The answer of a posted key: 0 (none is owed, or it came within
  // limit_ms; r then holds it), 4 when it has not come yet, 9 when the
  // emulator has ended or answered garbage.
  int collect(hl_reply &r, int limit_ms);
  bool owed() const { return owed_; }
  bool dead() const { return dead_; }
  bool running() const { return fd_ >= 0 && !dead_; }
  pid_t pid() const { return proc_.pid(); }
  // Ends the process (SIGKILL) and reaps it.
  void stop();

 private:
  veq::kernel::child proc_;
  int fd_ = -1;
  bool dead_ = false;
  bool owed_ = false;
  std::string buf_;
  int send_line(const std::string &command);
  // 0 with the reply, 4 at the limit, 9 on an end or garbage.
  int receive(hl_reply &r, int limit_ms);
};

// The process id of the emulator of session letter c, or 0 (for tests and
// diagnostics).
pid_t hl_session_pid(char c);

// Seconds that one reply of s3270 may take (VEQ_HLLAPI_REPLY, default 10).
int hl_reply_limit();

}  // namespace veq::hllapi
