// libocrtest.so: a reader driver for the tests of the cheque-reader server,
// with the nine entry points of the reader driver. What each call answers
// comes from a script (OCRTEST_SCRIPT), read afresh by OCROPEN, one line a
// call of that entry in order:
//   <ENTRY> <result> [wait=<path>] [len=<n>] [data=<text>]
// ENTRY is OCROPEN, OCRREAD, ... (OCRERROR: the result is the error number
// and data its text); wait=<path> makes the call wait until the file
// exists; len=<n> reports n bytes whatever the data (at most 256 are
// written); data runs to the end of the line, with \xHH for any byte.
// Without a line left an entry answers 0 (OCRREAD: 21, nothing read, after
// 1 ms). Every call is written to OCRTEST_LOG as one line: the entry and
// its arguments (OCROPEN: the 32 record bytes in hex).
// Built twice: libocrtest_noback.so lacks OCRBACK.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

#define OCR_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct answer {
  int result = 0;
  std::string wait, data;
  long len = -1;
};

std::mutex g_mu;
std::map<std::string, std::deque<answer>> g_script;

std::string unescape(const std::string &t) {
  std::string out;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\\' && i + 3 < t.size() + 0 && t[i + 1] == 'x') {
      out += static_cast<char>(std::strtol(t.substr(i + 2, 2).c_str(), nullptr, 16));
      i += 3;
    } else {
      out += t[i];
    }
  }
  return out;
}

void load() {
  g_script.clear();
  const char *path = std::getenv("OCRTEST_SCRIPT");
  if (!path) return;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t sp = line.find(' ');
    const std::string entry = line.substr(0, sp);
    answer a;
    std::string rest = sp == std::string::npos ? "" : line.substr(sp + 1);
    a.result = std::atoi(rest.c_str());
    const std::size_t d = rest.find("data=");
    if (d != std::string::npos) {
      a.data = unescape(rest.substr(d + 5));
      rest = rest.substr(0, d);
    }
    const std::size_t w = rest.find("wait=");
    if (w != std::string::npos) a.wait = rest.substr(w + 5, rest.find(' ', w) - w - 5);
    const std::size_t l = rest.find("len=");
    if (l != std::string::npos) a.len = std::atol(rest.c_str() + l + 4);
    g_script[entry].push_back(a);
  }
}

bool next(const char *entry, answer &a) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto &q = g_script[entry];
  if (q.empty()) return false;
  a = q.front();
  q.pop_front();
  return true;
}

void note(const std::string &line) {
  const char *path = std::getenv("OCRTEST_LOG");
  if (!path) return;
  std::lock_guard<std::mutex> lock(g_mu);
  if (FILE *f = std::fopen(path, "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

void wait_for(const std::string &path) {
  while (!path.empty() && access(path.c_str(), F_OK) != 0) usleep(1000);
}

uint16_t simple(const char *entry, const std::string &args) {
  note(std::string(entry) + " " + args);
  answer a;
  if (!next(entry, a)) return 0;
  wait_for(a.wait);
  return static_cast<uint16_t>(a.result);
}

}  // namespace

OCR_EXPORT uint16_t OCROPEN(uint16_t *handle, const void *config) {
  {
    std::lock_guard<std::mutex> lock(g_mu);
    load();
  }
  std::string hex;
  char b[4];
  for (int i = 0; i < 32; ++i) {
    std::snprintf(b, sizeof b, "%02x", static_cast<const unsigned char *>(config)[i]);
    hex += b;
  }
  const uint16_t rc = simple("OCROPEN", hex);
  if (rc == 0 && handle) *handle = 7;
  return rc;
}

OCR_EXPORT uint16_t OCRREAD(uint16_t handle, char *data, uint16_t *length, uint16_t kind, char pocket) {
  note("OCRREAD " + std::to_string(handle) + " " + std::to_string(kind) + " " + std::string(1, pocket));
  answer a;
  if (!next("OCRREAD", a)) {
    usleep(1000);
    *length = 0;
    return 21;
  }
  wait_for(a.wait);
  const std::size_t n = std::min<std::size_t>(a.data.size(), 256);
  std::memcpy(data, a.data.data(), n);
  *length = static_cast<uint16_t>(a.len >= 0 ? a.len : static_cast<long>(n));
  return static_cast<uint16_t>(a.result);
}

OCR_EXPORT uint16_t OCRENDOSA(uint16_t handle, uint16_t back_out, char pocket) {
  return simple("OCRENDOSA", std::to_string(handle) + " " + std::to_string(back_out) + " " + std::string(1, pocket));
}
OCR_EXPORT uint16_t OCREJECT(uint16_t handle, char pocket) {
  return simple("OCREJECT", std::to_string(handle) + " " + std::string(1, pocket));
}
#ifndef OCRTEST_NO_BACK
OCR_EXPORT uint16_t OCRBACK(uint16_t handle) { return simple("OCRBACK", std::to_string(handle)); }
#endif
OCR_EXPORT uint16_t OCRSTATUS(uint16_t handle) { return simple("OCRSTATUS", std::to_string(handle)); }
OCR_EXPORT uint16_t OCRRESET(uint16_t handle) { return simple("OCRRESET", std::to_string(handle)); }
OCR_EXPORT uint16_t OCRCLOSE(uint16_t handle) { return simple("OCRCLOSE", std::to_string(handle)); }

OCR_EXPORT uint16_t OCRERROR(char *text, uint16_t size) {
  note(std::string("OCRERROR ") + std::string(text, strnlen(text, size)) + " " + std::to_string(size));
  answer a;
  if (!next("OCRERROR", a)) return 0;
  std::snprintf(text, size, "%s", a.data.c_str());
  return static_cast<uint16_t>(a.result);
}
