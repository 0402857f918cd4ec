// REQBRIDGE's modules: the command line, the communication file's text, the
// log and the pop-up.
//
// Communication file: three lines separated by '\n', without a final line
// end: the sender's or destination's name, the request name or message
// text, the data. Each line carries at most 255 characters; the reader takes
// at most the file's first 769 bytes, up to a NUL byte if one comes first.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace reqbridge {

inline constexpr std::size_t rb_value_max = 127;  // option values are cut to this
inline constexpr std::size_t rb_line_max = 255;
inline constexpr std::size_t rb_read_max = 769;

struct options {
  std::string app;    // -a; "TELE" names the log and the semaphore while missing
  std::string file;   // -f
  std::string start;  // -p
  long period = 1000;  // -t, milliseconds; 0 (or less) means 1000
  int level = 1;       // -v
  bool again = false;  // -g
  bool has_app = false, has_file = false, has_start = false;
  int wrong = 0;  // index of the first wrong argument, 0 when none
};

// Parses argv: '-', a letter and a value joined to it or in the next
// argument (which must not begin with '-'); stops at the first argument
// that does not begin with '-'. -g takes an optional value, ignored.
options parse_options(int argc, const char *const *argv);

struct message {
  std::string name;     // line 1
  std::string request;  // line 2
  std::string data;     // line 3
};

// Splits what was read from the file. False when the text holds no line
// end (nothing to do yet).
bool split_message(const char *bytes, std::size_t size, message &out);
// The file's text for the application: app, name and data on three lines.
std::string compose_message(const std::string &app, const std::string &name, const std::string &data);
// True when line 1 of the text begins with the application's name: a
// message still waiting for the application.
bool waiting_for_app(const message &m, const std::string &app);

// The log: "[dd/mm]hh:mm:ss.mmm:" and the text, written when `level` is at
// most the log level. log_open: the file created anew with mode 0600, never
// through a symbolic link. Until it is open, lines go to standard error.
bool log_open(const std::string &path, int level);
void log_line(int level, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// The console pop-up: on a terminal, rows 9 to 19 in reverse video with the
// text centred on row 11, then one key; without one, the text goes to
// standard error and to the log.
void popup(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// The usage lines, to the log.
void log_usage();

}  // namespace reqbridge
