// The clipboard (pm_clip...): formats with byte blocks, opened by one thread
// at a time, and the registered formats (atoms by name).
//
// The process keeps its own copy of what it put on the clipboard. On a back
// end with a screen (x11) closing the clipboard after a change offers that
// copy to the other programs (the back end owns the screen's selection and
// answers them); while another program holds the screen's clipboard, reads
// go to that program through the back end and are kept until the clipboard
// is closed. The headless back end offers nothing: the clipboard then stays
// inside the process.
//
// Registered formats are shared by the processes of one user through the
// file $VEQ_RUNDIR/atoms: one name per line, each line ended by '\n', names
// of 1 to 255 bytes without NUL or '\n'; the name on line i (counted from 0)
// is format PM_CF_FIRST_PRIVATE + i. Lines are only ever appended, under an
// exclusive flock of the file, so a number keeps its name while the run
// directory lives.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "pm_internal.h"
#include "veq/kernel/base.h"
#include "veq/pm_ctl.h"
#include "veq/pm_dde.h"

namespace veq::pm {
namespace {

constexpr size_t kMaxName = 255;
constexpr size_t kMaxFormats = 0x10000 - PM_CF_FIRST_PRIVATE;

// The registered formats as far as this process has seen the shared file.
struct atom_table {
  std::mutex mu;
  std::vector<std::string> names;  // index = format - PM_CF_FIRST_PRIVATE
};

atom_table &atoms() {
  static atom_table t;
  return t;
}

bool valid_name(const std::string &n) {
  return !n.empty() && n.size() <= kMaxName && n.find('\n') == std::string::npos;
}

// Reads the whole file into t.names (t.mu and the file's lock held).
bool load_atoms(int fd, atom_table &t) {
  std::string all;
  char buf[4096];
  if (::lseek(fd, 0, SEEK_SET) < 0) return false;
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) return false;
    if (n == 0) break;
    all.append(buf, static_cast<size_t>(n));
  }
  t.names.clear();
  size_t start = 0;
  for (size_t nl; (nl = all.find('\n', start)) != std::string::npos; start = nl + 1)
    t.names.push_back(all.substr(start, nl - start));
  return true;  // a last line without '\n' is a write cut short: ignored
}

struct fd_closer {
  int fd;
  ~fd_closer() {
    if (fd >= 0) ::close(fd);
  }
};

// Looks `name` up in the shared file, appending it when `add` (t.mu held).
// The format, 0 when unknown (or when the file cannot be used).
PM_ATOM atom_from_file(atom_table &t, const std::string &name, bool add) {
  std::string path;
  if (kernel::rundir(path) != kernel::err::ok) return 0;
  path += "/atoms";
  fd_closer f{::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)};
  if (f.fd < 0 || ::flock(f.fd, LOCK_EX) != 0) return 0;
  if (!load_atoms(f.fd, t)) return 0;
  auto it = std::find(t.names.begin(), t.names.end(), name);
  if (it != t.names.end()) return PM_CF_FIRST_PRIVATE + static_cast<PM_ATOM>(it - t.names.begin());
  if (!add || t.names.size() >= kMaxFormats) return 0;
  // Appends after the last complete line (a cut-short line is overwritten).
  off_t end = 0;
  for (auto &n : t.names) end += static_cast<off_t>(n.size() + 1);
  std::string line = name + '\n';
  if (::pwrite(f.fd, line.data(), line.size(), end) != static_cast<ssize_t>(line.size()) ||
      ::ftruncate(f.fd, end + static_cast<off_t>(line.size())) != 0)
    return 0;
  t.names.push_back(name);
  return PM_CF_FIRST_PRIVATE + static_cast<PM_ATOM>(t.names.size() - 1);
}

PM_ATOM find_atom(const std::string &name, bool add) {
  if (!valid_name(name)) return 0;
  atom_table &t = atoms();
  std::lock_guard lk(t.mu);
  auto it = std::find(t.names.begin(), t.names.end(), name);
  if (it != t.names.end()) return PM_CF_FIRST_PRIVATE + static_cast<PM_ATOM>(it - t.names.begin());
  return atom_from_file(t, name, add);
}

// The name of a registered format; false when unknown.
bool atom_name(PM_ATOM format, std::string &name) {
  if (format < PM_CF_FIRST_PRIVATE) return false;
  size_t i = format - PM_CF_FIRST_PRIVATE;
  atom_table &t = atoms();
  std::lock_guard lk(t.mu);
  if (i >= t.names.size()) atom_from_file(t, std::string(), false);  // registered elsewhere?
  if (i >= t.names.size()) return false;
  name = t.names[i];
  return true;
}

// ---- The clipboard ----

struct clip_state {
  std::mutex mu;
  std::condition_variable cv;
  PM_HAB opener = 0;
  std::map<PM_ATOM, std::string> data;  // what this process put there
  bool changed = false;                 // emptied or set since opened
  // Another program holds the screen's clipboard (checked on opening);
  // what was read from it while open, nullopt for a format it lacks.
  bool foreign = false;
  std::map<PM_ATOM, std::optional<std::string>> fetched;
  std::optional<std::vector<PM_ATOM>> foreign_formats;
};

clip_state &clip() {
  static clip_state s;
  return s;
}

backend *the_backend() {
  if (!core_start()) return nullptr;
  std::lock_guard lk(core().mu);
  return core().back.get();
}

// A thread whose queue went away cannot close the clipboard any more.
bool opener_alive(PM_HAB hab) {
  std::lock_guard lk(core().mu);
  auto it = core().queues.find(hab);
  return it != core().queues.end() && it->second->alive;
}

// CF_TEXT holds no NUL: a block given with its terminator ends there.
std::string text_block(const std::string &s) { return s.substr(0, s.find('\0')); }

// The open clipboard's state when `hab` is the calling thread's and has it open.
clip_state *opened_by(PM_HAB hab) {
  if (!hab || hab != pm_queryThreadHab()) return nullptr;
  clip_state &c = clip();
  return c.opener == hab ? &c : nullptr;
}

}  // namespace
}  // namespace veq::pm

using namespace veq::pm;

extern "C" {

VEQ_API int pm_clipOpen(PM_HAB hab) {
  if (!hab || hab != pm_queryThreadHab() || !opener_alive(hab)) return 0;
  backend *b = the_backend();
  if (!b) return 0;
  clip_state &c = clip();
  std::unique_lock lk(c.mu);
  if (c.opener == hab) return 1;
  // Waits for the other thread to close it, looking every second whether
  // that thread still has its queue.
  while (c.opener && opener_alive(c.opener))
    c.cv.wait_for(lk, std::chrono::seconds(1));
  c.opener = hab;
  c.changed = false;
  c.fetched.clear();
  c.foreign_formats.reset();
  c.foreign = b->clip_foreign();
  return 1;
}

VEQ_API int pm_clipEmpty(PM_HAB hab) {
  clip_state &c = clip();
  std::lock_guard lk(c.mu);
  if (!opened_by(hab)) return 0;
  c.data.clear();
  c.changed = true;
  c.foreign = false;
  c.fetched.clear();
  c.foreign_formats.reset();
  return 1;
}

VEQ_API int pm_clipSetData(PM_HAB hab, PM_ATOM format, const void *data, size_t len) {
  if (!format || (!data && len)) return 0;
  clip_state &c = clip();
  std::lock_guard lk(c.mu);
  if (!opened_by(hab)) return 0;
  if (c.foreign) {
    // The other program's contents were never ours to keep: this process
    // takes the clipboard over with what it sets from now on.
    c.data.clear();
    c.foreign = false;
    c.fetched.clear();
    c.foreign_formats.reset();
  }
  std::string block(static_cast<const char *>(data), len);
  c.data[format] = format == CF_TEXT ? text_block(block) : std::move(block);
  c.changed = true;
  return 1;
}

VEQ_API int64_t pm_clipQueryData(PM_HAB hab, PM_ATOM format, void *buf, size_t size) {
  clip_state &c = clip();
  std::unique_lock lk(c.mu);
  if (!opened_by(hab) || !format) return -1;
  const std::string *block = nullptr;
  if (!c.foreign) {
    auto it = c.data.find(format);
    if (it != c.data.end()) block = &it->second;
  } else {
    auto it = c.fetched.find(format);
    if (it == c.fetched.end()) {
      std::string name;
      std::optional<std::string> got;
      if (format == CF_TEXT || atom_name(format, name)) {
        backend *b = the_backend();
        std::string bytes;
        // Only this thread uses the open clipboard: the wait for the other
        // program needs no lock.
        lk.unlock();
        bool ok = b && b->clip_fetch(name, bytes);
        lk.lock();
        if (ok) got = format == CF_TEXT ? text_block(bytes) : std::move(bytes);
      }
      it = c.fetched.emplace(format, std::move(got)).first;
    }
    if (it->second) block = &*it->second;
  }
  if (!block) return -1;
  if (buf && size) {
    if (format == CF_TEXT) {
      size_t n = std::min(block->size(), size - 1);
      std::memcpy(buf, block->data(), n);
      static_cast<char *>(buf)[n] = '\0';
    } else {
      std::memcpy(buf, block->data(), std::min(block->size(), size));
    }
  }
  return static_cast<int64_t>(block->size());
}

VEQ_API PM_ATOM pm_clipEnumFormats(PM_HAB hab, PM_ATOM format) {
  clip_state &c = clip();
  std::unique_lock lk(c.mu);
  if (!opened_by(hab)) return 0;
  if (!c.foreign) {
    auto it = c.data.upper_bound(format);
    return it == c.data.end() ? 0 : it->first;
  }
  if (!c.foreign_formats) {
    backend *b = the_backend();
    std::vector<std::string> names;
    lk.unlock();
    if (!b || !b->clip_names(names)) names.clear();
    std::vector<PM_ATOM> formats;
    // Only formats this system registered are known by number.
    for (auto &n : names) {
      PM_ATOM f = n.empty() ? CF_TEXT : find_atom(n, false);
      if (f) formats.push_back(f);
    }
    std::sort(formats.begin(), formats.end());
    formats.erase(std::unique(formats.begin(), formats.end()), formats.end());
    lk.lock();
    c.foreign_formats = std::move(formats);
  }
  for (PM_ATOM f : *c.foreign_formats)
    if (f > format) return f;
  return 0;
}

VEQ_API int pm_clipClose(PM_HAB hab) {
  clip_state &c = clip();
  std::lock_guard lk(c.mu);
  if (!opened_by(hab)) return 0;
  if (c.changed) {
    // Formats without a name (bitmaps, palettes) stay inside the process.
    std::map<std::string, std::string> offer;
    for (auto &[f, bytes] : c.data) {
      std::string name;
      if (f == CF_TEXT)
        offer[""] = bytes;
      else if (atom_name(f, name))
        offer[name] = bytes;
    }
    // Under the lock, so that offers reach the screen in the order of the
    // changes.
    if (backend *b = the_backend()) b->clip_offer(offer);
  }
  c.opener = 0;
  c.fetched.clear();
  c.foreign_formats.reset();
  c.cv.notify_all();
  return 1;
}

VEQ_API PM_ATOM pm_clipRegisterFormat(const char *name) {
  if (!name) return 0;
  return find_atom(name, true);
}

VEQ_API int32_t pm_clipQueryFormatName(PM_ATOM format, char *buf, int32_t size) {
  std::string name;
  if (format == CF_TEXT)
    name = "TEXT";
  else if (!atom_name(format, name))
    return 0;
  if (buf && size > 0) {
    size_t n = std::min(name.size(), static_cast<size_t>(size - 1));
    std::memcpy(buf, name.data(), n);
    buf[n] = '\0';
  }
  return static_cast<int32_t>(name.size());
}

}  // extern "C"

// ---- Atoms: the table of the registered formats ----

VEQ_API PM_ATOM pm_addAtom(const char *name) { return pm_clipRegisterFormat(name); }

VEQ_API PM_ATOM pm_findAtom(const char *name) { return name ? find_atom(name, false) : 0; }

VEQ_API int pm_deleteAtom(PM_ATOM atom) {
  std::string name;
  return atom_name(atom, name) ? 1 : 0;
}

VEQ_API int32_t pm_queryAtomName(PM_ATOM atom, char *buf, int32_t size) {
  return atom == CF_TEXT ? 0 : pm_clipQueryFormatName(atom, buf, size);
}
