// SRVTEST, the command-line test client of the servers: its settings, the
// request parser and the script reader.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace veq::srvtest {

constexpr std::size_t kNameMax = 31;  // server and buffer names

struct settings {
  std::string server;        // UPXSERVER
  std::string buffer;        // UPXBUFFER
  std::string buffer2;       // UPXBUFFERV, empty: none
  bool echo = true;
  std::string request;       // joined lines of the request in hand
  bool continued = false;    // the last line ended in '\'
  std::time_t mark = 0;      // start of the time line
  std::FILE *out = stdout;
};

// One parameter of a request: a text, or a field group (a buffer).
struct param {
  bool group = false;
  std::string text;
  std::vector<std::pair<std::string, std::string>> fields;
};

// The parameters of a request text, the function name first.
std::vector<param> tst_parse(const std::string &request);
// Runs the request text: one call of the server, then the result lines.
int tst_call(settings &s);
// Handles one line of the script.
void tst_line(settings &s, const std::string &line);

}  // namespace veq::srvtest
