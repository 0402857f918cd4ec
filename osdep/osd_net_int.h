// Internals of the network-name and printer-queue module (osd_net.cpp),
// kept apart so that the tests can check the texts and their cutting
// against queue lists of their own. Not installed.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace osdi {

// One print queue as the spooler lists it.
struct PrintQueue {
  std::string description;  // the queue's comment
  std::string driver;       // the printer driver (make and model)
  bool isDefault = false;   // the application-default queue
};

// Copies a name into a cleared buffer of `size` bytes (at most size - 1
// characters) and replaces trailing characters below '!' (blanks, control
// characters) by NUL, from the last byte backwards.
inline void netName(const std::string &name, char *buf, size_t size) {
  std::memset(buf, 0, size);
  std::memcpy(buf, name.data(), std::min(name.size(), size - 1));
  for (size_t i = size; i-- > 0;) {
    if (static_cast<unsigned char>(buf[i]) >= '!') break;
    buf[i] = '\0';
  }
}

// The printer text "<description>;<driver>" of a queue, cut to size bytes
// with its last byte always NUL.
inline void prntText(const PrintQueue &q, char *buf, int size) {
  if (!buf || size <= 0) return;
  const std::string text = q.description + ";" + q.driver;
  const size_t n = std::min(text.size() + 1, static_cast<size_t>(size));
  std::memcpy(buf, text.c_str(), n);
  buf[n - 1] = '\0';
}

// The descriptions of all queues, each followed by its NUL, in list order;
// the first min(total, size) bytes go to buf. Returns that number (a cut
// list may end inside a name).
inline int prntList(const std::vector<PrintQueue> &queues, char *buf, int size) {
  std::string all;
  for (const PrintQueue &q : queues) {
    all += q.description;
    all += '\0';
  }
  const size_t n = std::min(all.size(), static_cast<size_t>(size > 0 && buf ? size : 0));
  if (n) std::memcpy(buf, all.data(), n);
  return static_cast<int>(n);
}

}  // namespace osdi
