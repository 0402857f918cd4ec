// Cached profile editor: one profile file held in memory per process.
//
// The file is a list of entries in file order: section headers ("[name]"),
// value lines ("name=value") and comment lines (first non-blank ';'). Names
// are compared without regard to case. Reads and changes work on the list;
// the file is written back on a flush call, when another file is touched,
// and at process exit (so changes of a program that never flushes are not
// lost). Writing replaces the file as a whole (osdi::replaceFile).
//
// Loading: the lines are read as veq/com_prof.h says (section headers,
// value lines and comments; other lines are dropped). Lines of any length
// are read whole.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "osd_int.h"
#include "veq/com_prof.h"

namespace {

enum Kind { SECTION, VALUE, COMMENT };

struct Entry {
  Kind kind;
  std::string text;   // section name, value name, or the whole comment
  std::string value;  // value lines only
};

bool sameName(const std::string &a, const char *b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Copies text into buf of size bytes as the callers expect: at most size
// bytes, the last byte forced to NUL; returns the length placed.
int place(const std::string &text, char *buf, int size) {
  size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
  std::memcpy(buf, text.data(), n);
  buf[n] = '\0';
  buf[size - 1] = '\0';
  return static_cast<int>(std::strlen(buf));
}

class Cache {
 public:
  ~Cache() {  // process exit: changes never flushed still reach the file
    if (dirty_) save();
  }

  std::mutex m;

  // Makes file the cached one. False when the previous file had changes
  // that could not be written (the cache then stays as it was).
  bool use(const char *file) {
    if (cached_ && sameName(path_, file)) return true;
    if (cached_ && dirty_ && !save()) return false;
    drop();
    load(file);
    return true;
  }

  // Flush: writes the cache to file when it is the cached one, then drops it.
  bool flush(const char *file) {
    if (!cached_ || !sameName(path_, file)) return false;
    if (!save()) return false;
    drop();
    return true;
  }

  // Index of the section header, or -1.
  long findSection(const char *section) const {
    for (size_t i = 0; i < list_.size(); ++i)
      if (list_[i].kind == SECTION && sameName(list_[i].text, section)) return static_cast<long>(i);
    return -1;
  }
  // End of the section that starts at header index sec (the next header).
  size_t sectionEnd(long sec) const {
    size_t i = static_cast<size_t>(sec) + 1;
    while (i < list_.size() && list_[i].kind != SECTION) ++i;
    return i;
  }
  // Index of the value line of that name in the section, or -1.
  long findValue(long sec, const char *name) const {
    for (size_t i = static_cast<size_t>(sec) + 1, e = sectionEnd(sec); i < e; ++i)
      if (list_[i].kind == VALUE && sameName(list_[i].text, name)) return static_cast<long>(i);
    return -1;
  }

  const std::vector<Entry> &list() const { return list_; }

  bool removeSection(const char *section) {
    long sec = findSection(section);
    if (sec < 0) return false;
    list_.erase(list_.begin() + sec, list_.begin() + static_cast<long>(sectionEnd(sec)));
    dirty_ = true;
    return true;
  }

  // Removes every value line of that name in the section (duplicates too,
  // so that the name is really gone).
  bool removeValue(const char *section, const char *name) {
    long sec = findSection(section);
    if (sec < 0) return false;
    bool any = false;
    for (long v; (v = findValue(sec, name)) >= 0; any = true) list_.erase(list_.begin() + v);
    if (any) dirty_ = true;
    return any;
  }

  void set(const char *section, const char *name, const char *value) {
    long sec = findSection(section);
    if (sec < 0) {
      list_.push_back({SECTION, section, {}});
      sec = static_cast<long>(list_.size()) - 1;
    }
    long v = findValue(sec, name);
    if (v >= 0)
      list_[static_cast<size_t>(v)].value = value;
    else
      list_.insert(list_.begin() + static_cast<long>(sectionEnd(sec)), {VALUE, name, value});
    dirty_ = true;
  }

 private:
  bool cached_ = false;
  bool dirty_ = false;
  std::string path_;
  std::vector<Entry> list_;

  void drop() {
    list_.clear();
    path_.clear();
    cached_ = false;
    dirty_ = false;
  }

  void load(const char *file) {
    path_ = file;
    cached_ = true;
    osdi::TextFile tf;
    if (!osdi::readTextFile(osdi::mapPath(file), tf)) return;  // empty list
    for (const std::string &raw : tf.lines) {
      ComProfLine l = com_prof_line(raw);
      if (l.kind == ComProfKind::section)
        list_.push_back({SECTION, std::move(l.name), {}});
      else if (l.kind == ComProfKind::comment)
        list_.push_back({COMMENT, std::move(l.name), {}});
      else if (l.kind == ComProfKind::value)
        list_.push_back({VALUE, std::move(l.name), std::move(l.value)});
    }
  }

  bool save() {
    std::string out;
    for (size_t i = 0; i < list_.size(); ++i) {
      const Entry &e = list_[i];
      if (e.kind == COMMENT) {
        out += e.text + '\n';
      } else if (e.kind == SECTION) {
        if (i) out += '\n';
        out += '[' + e.text + "]\n";
      } else {
        out += e.text + '=' + e.value + '\n';
      }
    }
    if (osdi::replaceFile(osdi::mapPath(path_.c_str()), out) != 0) return false;
    dirty_ = false;
    return true;
  }
};

Cache &cache() {
  static Cache c;
  return c;
}

}  // namespace

extern "C" {

int osd_prof_GetPrivateProfileStr(const char *section, const char *name, const char *deflt,
                                  char *buf, int size, const char *file) {
  if (buf && size >= 1) buf[0] = '\0';
  if (!section || !deflt || !buf || !file || size <= 1) return 0;
  Cache &c = cache();
  std::lock_guard<std::mutex> lock(c.m);
  if (!c.use(file)) return 0;
  long sec = c.findSection(section);
  if (sec < 0) {
    place(deflt, buf, size);
    if (!name) buf[size - 2] = '\0';  // the default then reads as a list
    return static_cast<int>(std::strlen(buf));
  }
  if (!name) {
    // Names each followed by a NUL, the list by one more, all within size.
    size_t room = static_cast<size_t>(size) - 2, pos = 0;
    for (size_t i = static_cast<size_t>(sec) + 1, e = c.sectionEnd(sec); i < e && pos < room; ++i) {
      const Entry &en = c.list()[i];
      if (en.kind != VALUE) continue;
      size_t n = std::min(en.text.size(), room - pos);
      std::memcpy(buf + pos, en.text.data(), n);
      pos += n;
      buf[pos++] = '\0';
    }
    buf[pos] = '\0';
    if (pos == 0) buf[1] = '\0';
    return static_cast<int>(pos) - 1;
  }
  long v = c.findValue(sec, name);
  return place(v >= 0 ? com_prof_unquote(c.list()[static_cast<size_t>(v)].value) : std::string(deflt), buf, size);
}

int osd_prof_GetPrivateProfileInt(const char *section, const char *name, int deflt, const char *file) {
  if (!section || !name || !file) return deflt;
  Cache &c = cache();
  std::lock_guard<std::mutex> lock(c.m);
  if (!c.use(file)) return 0;
  long sec = c.findSection(section);
  long v = sec < 0 ? -1 : c.findValue(sec, name);
  if (v < 0) return deflt;
  std::string text = com_prof_unquote(c.list()[static_cast<size_t>(v)].value);
  if (text.empty()) return deflt;
  // Decimal, 0x hexadecimal or 0 octal, as strtol with base 0 reads them.
  errno = 0;
  long n = std::strtol(text.c_str(), nullptr, 0);
  if (n > INT_MAX) return INT_MAX;
  if (n < INT_MIN) return INT_MIN;
  return static_cast<int>(n);
}

int osd_prof_WritePrivateProfileStr(const char *section, const char *name, const char *value,
                                    const char *file) {
  if (!file) return 0;
  Cache &c = cache();
  std::lock_guard<std::mutex> lock(c.m);
  if (!section && !name && !value) return c.flush(file) ? 1 : 0;
  if (!section || !c.use(file)) return 0;
  if (!name) return c.removeSection(section) ? 1 : 0;
  if (!value) return c.removeValue(section, name) ? 1 : 0;
  c.set(section, name, value);
  return 1;
}

}  // extern "C"
