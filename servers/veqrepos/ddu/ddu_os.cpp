// System services of the repository: memory, the message table, the
// transaction log, the command input with its tokeniser, the output file,
// the requester's identity, the environment and the dictionary's dates.
//
// The transaction log is written in the syntax of the command input, so that
// a log can be run again as a command file: a word that holds '#', an
// apostrophe, a line end, a double quote, a blank or ';' (or is empty) is
// written quoted: a double quote, the text with double quotes and
// apostrophes doubled and each inner line end as apostrophe, blank,
// apostrophe, then a double quote.
//
// Dictionary dates are one signed 32-bit number: 0 for no date, else
// ((C*100 + Y - 1990) * 372 + (M-1) * 31 + (D-1)) * 86,400 + h * 3,600 +
// m * 60 + s + 1, a calendar of 31-day months and 372-day years from 1990.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "dd.h"
#include "veq/bind.h"
#include "veq/bind_env.h"
#include "veq/bind_misc.h"
#include "veq/bind_osd.h"
#include "veq/com_below.h"
#include "veq/osd.h"

namespace {

constexpr int kMessages = 37;
constexpr std::size_t kMessageArea = 2048;
constexpr int kInputs = 10;
constexpr std::size_t kLineMax = 255;
constexpr std::size_t kTokenMax = 10000;

struct input {
  int kind = 0;  // 1 a file, otherwise standard input
  FILE *f = nullptr;
  std::string line;       // the current line (at most 255 characters)
  std::size_t at = 0;     // next character of line
  bool have = false;      // a line is loaded
  bool split = false;     // the line was cut at 255 characters
  bool comment = false;
  int32_t number = 0;
  int16_t position = 0;
};

struct os_state {
  bool in_quote = false;  // the tokeniser is inside a quoted text
  std::string messages[kMessages];
  FILE *log = nullptr;
  int line_len = 0;
  std::vector<input> inputs;
  FILE *out = nullptr;
  ddos_date parts;
  FILE *in_stream = nullptr, *out_stream = nullptr, *err_stream = nullptr;
  std::string client_log;  // a client's log: its name below the client folder
};

os_state &os() {
  static os_state s;
  return s;
}

bool isStd(const std::string &name) { return name == "stdout" || name == "stderr"; }

FILE *openMapped(const std::string &path, const char *mode) {
  char mapped[1024];
  if (!osd_path_map(path.c_str(), mapped, sizeof mapped)) return nullptr;
  return std::fopen(mapped, mode);
}

// The log file for appending. A client's log (a server's, named below the
// client folder) is opened there one folder at a time every time, so a
// link a client puts in its place between two writes is not followed.
FILE *openLog(const std::string &path) {
  const std::string &client = os().client_log;
  return client.empty() ? openMapped(path, "a") : ddos_open_client(client, "a");
}

void logPut(const std::string &s) {
  os_state &o = os();
  if (o.log) std::fwrite(s.data(), 1, s.size(), o.log);
}

// After every write: a log file is closed and opened again for appending,
// so that it stays whole when the process ends abruptly.
void logCycle() {
  os_state &o = os();
  dd_context &c = dd_ctx();
  if (!o.log) return;
  std::fflush(o.log);
  if (isStd(c.log_file)) return;
  std::fclose(o.log);
  o.log = openLog(c.log_file);
}

// The current time as "hh:mm:ss".
std::string clockText() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char b[32];
  std::snprintf(b, sizeof b, "%.2d:%.2d:%.2d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return b;
}

bool needsQuote(const std::string &t) {
  if (t.empty()) return true;
  for (char ch : t)
    if (ch == '#' || ch == '\'' || ch == '\n' || ch == '"' || ch == ' ' || ch == ';') return true;
  return false;
}

}  // namespace

void *ddos_malloc(std::size_t n) {
  void *p = std::malloc(n + 1);
  if (!p) throw dd_out_of_memory{};
  static_cast<char *>(p)[0] = 0;
  return p;
}

void ddos_free(void *p) {
  if (p) std::free(p);
}

void ddosuerror(int32_t reason, int32_t place) {
  dd_context &c = dd_ctx();
  c.e.err = 2;
  c.e.O1 = reason;
  c.e.O2 = place;
}

void ddos_set_streams(FILE *in, FILE *out, FILE *err) {
  os_state &o = os();
  o.in_stream = in;
  o.out_stream = out;
  o.err_stream = err;
}
FILE *ddos_stdin() { return os().in_stream ? os().in_stream : stdin; }
FILE *ddos_stdout() { return os().out_stream ? os().out_stream : stdout; }
FILE *ddos_stderr() { return os().err_stream ? os().err_stream : stderr; }

// --- messages ----------------------------------------------------------------

std::string ddos_default_mesfile() {
  const char *root = osd_veqroot();
  return std::string(root ? root : "") + "\\repos\\mess\\hvd.mes";
}

void ddos_init_MESSAGES(const char *path) {
  os_state &o = os();
  for (auto &m : o.messages) m.clear();
  FILE *f = path ? openMapped(path, "r") : nullptr;
  if (!f) return;
  std::size_t used = 0;
  char buf[1025];
  while (std::fgets(buf, sizeof buf, f)) {
    std::string line(buf);
    const bool whole = !line.empty() && line.back() == '\n';
    if (whole) line.pop_back();
    if (!whole) {  // the rest of a longer line is dropped
      int ch;
      while ((ch = std::fgetc(f)) != EOF && ch != '\n') {}
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#' || line[0] == ':') continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    long n = 0;
    bool out = false;
    for (std::size_t i = 0; i < colon && !out; ++i) {
      n = n * 10 + (line[i] - '0');
      if (n < 0 || n >= kMessages) out = true;
    }
    if (out || n < 0 || n >= kMessages) continue;
    std::string text;
    for (std::size_t i = colon + 1; i < line.size(); ++i) {
      char ch = line[i];
      if (ch == '\\' && i + 1 < line.size()) {
        const char nx = line[++i];
        ch = nx == 'n' ? '\n' : nx == 't' ? '\t' : nx == 'f' ? '\f' : nx;
      }
      text += ch;
    }
    // One area of 2,048 bytes holds all texts with their ends.
    if (used >= kMessageArea) text.clear();
    else if (text.size() + 1 > kMessageArea - used) text.resize(kMessageArea - used - 1);
    used += text.size() + 1;
    o.messages[n] = text;
  }
  std::fclose(f);
}

const char *ddos_message(int n) { return n >= 0 && n < kMessages ? os().messages[n].c_str() : ""; }

// --- transaction log -----------------------------------------------------------

void ddos_open_log(int mode, const char *path) {
  dd_context &c = dd_ctx();
  os_state &o = os();
  c.log_mode = static_cast<int16_t>(mode);
  c.log_file = path ? path : "";
  if (mode == DD_LOG_NO) return;
  if (c.log_file == "stdout") o.log = ddos_stdout();
  else if (c.log_file == "stderr") o.log = ddos_stderr();
  else {
    o.log = openLog(c.log_file);
    if (!o.log) {
      ddosuerror(errno, 101);
      return;
    }
  }
  o.line_len = 0;
  c.log_running = true;
}

void ddos_close_log() {
  dd_context &c = dd_ctx();
  os_state &o = os();
  if (!c.log_now || !o.log) return;
  if (!isStd(c.log_file)) std::fclose(o.log);
  else std::fflush(o.log);
  o.log = nullptr;
}

void ddos_start_log(int mode, const char *path, const char *client) {
  if (dd_ctx().log_running) {
    ddosuerror(220, 102);
    return;
  }
  os().client_log = client ? client : "";
  ddos_open_log(mode, path);
}

void ddos_stop_log() {
  dd_context &c = dd_ctx();
  if (!c.log_running) {
    ddosuerror(219, 103);
    return;
  }
  c.log_mode = DD_LOG_NO;
  c.log_now = true;  // so that the close below closes the file
  ddos_close_log();
  c.log_now = false;
  c.log_running = false;
  os().client_log.clear();
}

std::string ddos_quote(const std::string &text) {
  std::string q = "\"";
  int col = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '\n') {
      if (i + 1 == text.size()) break;  // a final line end ends the form
      q += col >= 50 ? "'\n\t'" : "' '";
      if (col >= 50) col = 0;
      continue;
    }
    if (ch == '"' || ch == '\'') q += ch;
    q += ch;
    ++col;
  }
  return q + "\"";
}

void ddos_log_quote(const char *text) {
  os_state &o = os();
  const std::string t = text ? text : "";
  const std::string w = needsQuote(t) ? ddos_quote(t) : t;
  logPut(" " + w);
  o.line_len += static_cast<int>(w.size()) + 1;
  if (o.line_len >= 50) {
    logPut("\n\t");
    o.line_len = 0;
  }
}

void ddos_write_log(int kind, const char *text) {
  os_state &o = os();
  if (!dd_ctx().log_now || !o.log) return;
  if (kind == 2) {
    logPut(text ? text : "");
    o.line_len = 0;
  } else if (kind == 1) {
    ddos_log_quote(text);
  } else if (kind == 4) {
    logPut(clockText());
    o.line_len = 0;
  }
  logCycle();
}

void ddos_log_stamp() { ddos_log_text(clockText().c_str()); }

void ddos_log_text(const char *text) {
  os_state &o = os();
  if (!o.log) return;
  logPut(text ? text : "");
  o.line_len = 0;
  logCycle();
}

// --- command input -------------------------------------------------------------

std::string ddos_expand(const char *path, bool &ok) {
  ok = true;
  std::string p = path ? path : "";
  const std::size_t dollar = p.find('$');
  if (dollar == std::string::npos) return p;
  std::size_t end = p.find_first_of("/\\", dollar + 1);
  if (end == std::string::npos) end = p.size();
  const std::string name = p.substr(dollar + 1, end - dollar - 1);
  const char *value = ddos_getenv(name.c_str());
  if (!value) {
    ok = false;
    return p;
  }
  std::string r = p.substr(0, dollar) + value + p.substr(end);
  for (char &ch : r)
    if (ch == '/') ch = '\\';
  return r;
}

void ddos_open_inp(int kind, const char *path) {
  os_state &o = os();
  if (static_cast<int>(o.inputs.size()) >= kInputs) {
    ddosuerror(214, 105);
    return;
  }
  input in;
  in.kind = kind;
  if (kind == 1) {
    bool ok = false;
    const std::string p = ddos_expand(path, ok);
    if (ok) in.f = openMapped(p, "r");
    if (!in.f) {
      ddosuerror(213, 104);
      return;
    }
  } else {
    in.f = ddos_stdin();
  }
  o.inputs.push_back(std::move(in));
}

void ddos_close_inp() {
  os_state &o = os();
  if (o.inputs.empty()) return;
  input &in = o.inputs.back();
  if (in.kind == 1 && in.f) std::fclose(in.f);
  o.inputs.pop_back();
}

void ddos_close_all_inp() {
  while (!os().inputs.empty()) ddos_close_inp();
}

int ddos_inp_depth() { return static_cast<int>(os().inputs.size()); }

namespace {

// The next character of the current input: line ends, tabs, form feeds,
// comment lines and the cut of an over-long line read as blanks; -1 at the
// end.
int nextChar() {
  os_state &o = os();
  if (o.inputs.empty()) return -1;
  input &in = o.inputs.back();
  if (!in.have || in.at >= in.line.size()) {
    if (in.have) {  // the end of the line (or of its first part) is a blank
      in.have = false;
      // Inside a quoted text a long line's parts join without one, so that
      // a long text written on one line reads back unchanged.
      if (!(in.split && o.in_quote)) return ' ';
    }
    in.line.clear();
    in.at = 0;
    int ch = 0;
    const bool cont = in.split;
    in.split = false;
    while ((ch = std::fgetc(in.f)) != EOF && ch != '\n') {
      in.line += static_cast<char>(ch);
      if (in.line.size() == kLineMax) {
        in.split = true;
        break;
      }
    }
    if (ch == EOF && in.line.empty() && !cont) return -1;
    if (!cont) {
      ++in.number;
      in.position = 0;
      in.comment = !in.line.empty() && in.line[0] == '#';
    }
    in.have = true;
    if (in.line.empty()) {
      in.have = false;
      return ' ';
    }
  }
  const char ch = in.line[in.at++];
  ++in.position;
  if (in.comment || ch == '\t' || ch == '\f' || ch == '\r') return ' ';
  return static_cast<unsigned char>(ch);
}

void pushBack() {
  os_state &o = os();
  if (o.inputs.empty()) return;
  input &in = o.inputs.back();
  if (in.have && in.at > 0) {
    --in.at;
    --in.position;
  }
}

void notePosition() {
  os_state &o = os();
  if (o.inputs.empty()) return;
  dd_ctx().line = o.inputs.back().number;
  dd_ctx().position = o.inputs.back().position;
}

}  // namespace

void ddos_token(ddos_tok &tok) {
  tok = ddos_tok{};
  int ch;
  do ch = nextChar();
  while (ch == ' ');
  notePosition();
  if (ch < 0) {
    tok.status = 1;
    return;
  }
  std::string &t = tok.text;
  bool tooLong = false;
  auto put = [&](char c) {
    if (t.size() >= kTokenMax) tooLong = true;
    else t += c;
  };
  if (ch != '"') {
    for (; ch >= 0 && ch != ' '; ch = nextChar()) put(static_cast<char>(ch));
    if (t == ";") tok.kind = 1;
  } else {
    struct quoted {
      quoted() { os().in_quote = true; }
      ~quoted() { os().in_quote = false; }
    } inside;
    for (;;) {
      ch = nextChar();
      if (ch < 0) {  // the quote is never closed
        tok.status = 3;
        break;
      }
      if (ch == '"') {
        // A split right after the closing quote still ends the text.
        os().in_quote = false;
        const int nx = nextChar();
        if (nx == ' ' || nx < 0) break;
        if (nx == '"') {
          os().in_quote = true;
          put('"');
          continue;
        }
        pushBack();
        tok.status = 3;
        break;
      }
      if (ch == '\'') {
        int nx = nextChar();
        if (nx == '\'') {
          put('\'');
          continue;
        }
        if (nx == ' ') {
          while ((nx = nextChar()) == ' ') {}
          if (nx == '\'') {
            put('\n');
            continue;
          }
        }
        if (nx >= 0) pushBack();
        tok.status = 3;
        break;
      }
      put(static_cast<char>(ch));
    }
  }
  if (tooLong && tok.status == 0) tok.status = 4;
}

// --- output file -----------------------------------------------------------------

int ddos_open_out(const char *path) {
  os_state &o = os();
  ddos_close_out();
  bool ok = false;
  const std::string p = ddos_expand(path, ok);
  if (ok) o.out = openMapped(p, "w");
  if (!o.out) {
    ddosuerror(231, 106);
    return 1;
  }
  return 0;
}

void ddos_output(const char *text) {
  if (os().out && text) std::fputs(text, os().out);
}

std::string ddos_word(const std::string &text) {
  if (text.empty()) return text;
  return needsQuote(text) ? ddos_quote(text) : text;
}

void ddos_output_quote(const char *text) { ddos_output(ddos_quote(text ? text : "").c_str()); }

void ddos_close_out() {
  os_state &o = os();
  if (o.out) std::fclose(o.out);
  o.out = nullptr;
}

// --- identity and environment ------------------------------------------------------

const char *ddos_get_user(uint32_t) { return "HVDUSER"; }
const char *ddos_get_group(uint32_t) { return "HVDGROUP"; }
int32_t ddos_get_user_id(const char *) { return 1; }
int32_t ddos_get_group_id(const char *) { return 1; }
int32_t ddos_uid() { return 1; }
int32_t ddos_gid() { return 1; }
int32_t ddos_pid() { return osd_process_getId(); }
// The workstation's node name, as clients name theirs in requests.
const char *ddos_nodename() { return com_gndnam(); }

const char *ddos_getenv(const char *name) { return veq_getenv(name); }

int ddos_putenv(const char *name, const char *value) {
  const std::string e = std::string(name ? name : "") + "=" + (value ? value : "");
  return veq_putenv(e.c_str());
}

void ddos_signals() {}

// --- dates ------------------------------------------------------------------------

int32_t ddos_get_time() { return static_cast<int32_t>(std::time(nullptr)); }

int32_t ddos_boot_time() {
  timespec up{};
  if (clock_gettime(CLOCK_BOOTTIME, &up) != 0) return 0;
  return static_cast<int32_t>(std::time(nullptr) - up.tv_sec);
}

ddos_date &ddos_parts() { return os().parts; }

void ddos_convert_time(int32_t t) {
  const std::time_t tt = t;
  std::tm tm{};
  localtime_r(&tt, &tm);
  ddos_date &d = os().parts;
  d.century = static_cast<int16_t>(tm.tm_year / 100 + 19);
  d.year = static_cast<int16_t>(tm.tm_year % 100);
  d.month = static_cast<int16_t>(tm.tm_mon + 1);
  d.day = static_cast<int16_t>(tm.tm_mday);
  d.hour = static_cast<int16_t>(tm.tm_hour);
  d.minute = static_cast<int16_t>(tm.tm_min);
  d.second = static_cast<int16_t>(tm.tm_sec);
}

int32_t ddos_convert_timestamp() {
  const ddos_date &d = os().parts;
  const uint32_t days = static_cast<uint32_t>((d.century * 100 + d.year - 1990) * 372 + (d.month - 1) * 31 + (d.day - 1));
  const uint32_t v = days * 86400u + static_cast<uint32_t>(d.hour * 3600 + d.minute * 60 + d.second) + 1u;
  return static_cast<int32_t>(v);
}

void ddos_convert_sqltime(int32_t v) {
  ddos_date &d = os().parts;
  int64_t r = static_cast<int64_t>(v) - 1;
  d.second = static_cast<int16_t>(r % 60);
  r /= 60;
  d.minute = static_cast<int16_t>(r % 60);
  r /= 60;
  d.hour = static_cast<int16_t>(r % 24);
  r /= 24;
  d.day = static_cast<int16_t>(r % 31 + 1);
  r /= 31;
  d.month = static_cast<int16_t>(r % 12 + 1);
  r /= 12;
  const int64_t year = 1990 + r;
  d.century = static_cast<int16_t>(year / 100);
  d.year = static_cast<int16_t>(year % 100);
}

// --- files that a client names ---------------------------------------------------

namespace {

// The folder of the files that clients name: VEQ_REPOSFILES, else
// repos/files under the installation root.
std::string clientFolder() {
  if (const char *s = ddos_getenv("VEQ_REPOSFILES"); s && *s) return s;
  const char *root = osd_veqroot();
  std::string p = std::string(root ? root : "") + "\\repos\\files";
  char mapped[1024];
  return osd_path_map(p.c_str(), mapped, sizeof mapped) ? std::string(mapped) : p;
}

// The parts of a relative name; false for an absolute name, "..", '$' or
// a drive.
bool clientParts(const std::string &name, std::vector<std::string> &parts) {
  if (name.find('$') != std::string::npos || name.find(':') != std::string::npos) return false;
  return com_below_parts(name, parts);
}

}  // namespace

bool ddos_client_path(const std::string &name, std::string &full) {
  std::vector<std::string> parts;
  if (!clientParts(name, parts)) return false;
  const std::string folder = clientFolder();
  full = folder;
  for (const std::string &p : parts) full += "/" + p;
  // No link on the way, nor the file itself (a part not there yet is none).
  const ComBelowFd dir = com_below_dir(folder.c_str(), parts, parts.size() - 1);
  if (!dir) return errno == ENOENT;
  struct stat st{};
  return com_below_stat(dir.get(), parts.back().c_str(), st) != 0 || !S_ISLNK(st.st_mode);
}

FILE *ddos_open_client(const std::string &name, const char *mode) {
  std::vector<std::string> parts;
  if (!clientParts(name, parts)) return nullptr;
  const bool read = mode[0] == 'r';
  const int flags = read ? O_RDONLY : O_WRONLY | O_CREAT | (mode[0] == 'a' ? O_APPEND : O_TRUNC);
  const int fd = com_open_below(clientFolder().c_str(), parts, flags, 0640);
  if (fd < 0) return nullptr;
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  FILE *f = ::fdopen(fd, mode);
  if (!f) ::close(fd);
  return f;
}

void ddos_push_inp(FILE *f) {
  if (static_cast<int>(os().inputs.size()) >= kInputs) {
    std::fclose(f);
    ddosuerror(214, 105);
    return;
  }
  input in;
  in.kind = 1;
  in.f = f;
  os().inputs.push_back(std::move(in));
}

void ddos_set_out(FILE *f) {
  ddos_close_out();
  os().out = f;
}
