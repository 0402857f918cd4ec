// Multi-file archive: files packed into one structured data packet (the
// layout is in veq/mfil.h).
//
// An open archive is either new (a writable packet whose root level is
// open for appending entries) or read from a file (a read handle over the
// file's bytes, kept in a block of the general heap, with the root level
// entered when it holds anything).
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "veq/mfil.h"
#include "veq/osd.h"
#include "veq/sdp.h"

struct COM_MFILES {
  SDP_ADM *h = nullptr;
  unsigned char *block = nullptr;  // the file's bytes (read archives)
  bool writable = false;
  bool entered = false;  // the cursor level is the root's content
};

namespace {

enum : int { NID_ROOT = 1026, NID_ENTRY = 100, NID_NAME = 200, NID_DATA = 201, NID_NOTE = 202 };
constexpr uint32_t kNewSize = 16384;

// An entry as found: its items, each null when missing.
struct Entry {
  const SDP_ITEM *name = nullptr, *data = nullptr, *note = nullptr;
};

void drop(COM_MFILES *m) {
  if (!m) return;
  sdp_close(m->h);
  osd_hfile_memFree(m->block);
  delete m;
}

int fail(COM_MFILES *m) {
  drop(m);
  return COM_MF_FAILED;
}

// The text of an item: its data up to the first NUL, never past its end.
std::string text(const SDP_ITEM *it) {
  if (!it) return {};
  const char *d = reinterpret_cast<const char *>(sdp_data(it));
  return std::string(d, strnlen(d, sdp_dlength(it)));
}

// Every entry of the archive, in order, that has a name item.
std::vector<Entry> entries(COM_MFILES *m) {
  std::vector<Entry> out;
  if (!m || !m->entered) return out;
  SDP_ADM *h = m->h;
  for (SDP_ITEM *it = sdp_first(h); it; it = sdp_next(h, SDP_ANY)) {
    if (!sdp_constr(it) || sdp_nid(it) != NID_ENTRY || !sdp_nrdlev(h)) continue;
    Entry e;
    for (SDP_ITEM *c = sdp_current(h); c; c = sdp_next(h, SDP_ANY)) {
      int nid = sdp_nid(c);
      if (nid == NID_NAME && !e.name) e.name = c;
      else if (nid == NID_DATA && !e.data) e.data = c;
      else if (nid == NID_NOTE && !e.note) e.note = c;
    }
    sdp_erdlev(h);
    if (e.name) out.push_back(e);
  }
  return out;
}

const Entry *findEntry(const std::vector<Entry> &all, const std::string &name) {
  for (const Entry &e : all)
    if (e.data && osd_str_stricmp(text(e.name).c_str(), name.c_str()) == 0) return &e;
  return nullptr;
}

std::string lastComponent(const std::string &p) {
  size_t s = p.find_last_of("\\/");
  return s == std::string::npos ? p : p.substr(s + 1);
}

// Puts s into out of size bytes, or refuses (92) with an empty out.
int put(const std::string &s, char *out, int size) {
  if (!out || size <= 0) return COM_MF_TOOSMALL;
  if (s.size() >= static_cast<size_t>(size)) {
    out[0] = '\0';
    return COM_MF_TOOSMALL;
  }
  std::memcpy(out, s.c_str(), s.size() + 1);
  return 0;
}

// Reads a whole file into a general-heap block of size + extra bytes (the
// extra bytes zeroed). Null when it is missing, empty or not read whole.
unsigned char *readWhole(const char *path, uint32_t &size, size_t extra) {
  struct stat st;
  if (!path || osd_file_stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
      st.st_size > 0x7FFFFFF0)
    return nullptr;
  size = static_cast<uint32_t>(st.st_size);
  auto *block = static_cast<unsigned char *>(osd_hfile_mem(size + extra));
  if (!block) return nullptr;
  std::memset(block + size, 0, extra);
  int fd = osd_hfile_openRead(path);
  uint32_t got = 0;
  while (fd >= 0 && got < size) {
    int n = osd_hfile_read(fd, block + got, size - got);
    if (n <= 0) break;
    got += static_cast<uint32_t>(n);
  }
  if (fd >= 0) osd_hfile_close(fd);
  if (got < size) {
    osd_hfile_memFree(block);
    return nullptr;
  }
  return block;
}

int appendEntry(COM_MFILES *m, const std::string &name, const void *bytes, uint32_t len, int type,
                const char *comment) {
  if (!m) return COM_MF_FAILED;
  if (!m->writable) return fail(m);
  SDP_ADM *h = m->h;
  bool ok = sdp_naplev(h, 0, 2, 4, NID_ENTRY) &&
            sdp_append(h, 1, 0, 2, 7, NID_NAME, static_cast<uint32_t>(name.size() + 1), name.c_str()) &&
            sdp_append(h, 1, 0, 2, type, NID_DATA, len, bytes) &&
            (!comment || !*comment ||
             sdp_append(h, 1, 0, 2, 7, NID_NOTE, static_cast<uint32_t>(std::strlen(comment) + 1), comment)) &&
            sdp_eaplev(h);
  return ok ? 0 : fail(m);
}

}  // namespace

extern "C" {

COM_MFILES *com_MultiFilesOpen(const char *path) {
  auto *m = new (std::nothrow) COM_MFILES;
  if (!m) return nullptr;
  struct stat st;
  if (!path || !*path || osd_file_stat(path, &st) != 0) {
    m->h = sdp_open(nullptr, kNewSize);
    if (!m->h || !sdp_naplev(m->h, 1, 1, 4, NID_ROOT)) {
      drop(m);
      return nullptr;
    }
    m->writable = m->entered = true;
    return m;
  }
  uint32_t size = 0;
  m->block = readWhole(path, size, 5);
  // A customizing object (0xB456) is no archive; the packet must lie within
  // the file.
  if (!m->block || size < 4 || (m->block[0] == 0xB4 && m->block[1] == 0x56) ||
      sdp_length(m->block) > size || !(m->h = sdp_oprdl(nullptr, m->block, size))) {
    drop(m);
    return nullptr;
  }
  // An archive without entries has an empty root, which is not entered.
  SDP_ITEM *root = sdp_current(m->h);
  m->entered = root && sdp_constr(root) && sdp_nrdlev(m->h);
  return m;
}

int com_MultiFilesAppend(COM_MFILES *h, const char *path, const char *name, const char *comment) {
  if (!h) return COM_MF_FAILED;
  uint32_t size = 0;
  unsigned char *bytes = readWhole(path, size, 0);
  if (!bytes) return fail(h);
  std::string n = name && *name ? std::string(name) : lastComponent(path);
  int rc = appendEntry(h, n, bytes, size, 4, comment);
  osd_hfile_memFree(bytes);
  return rc;
}

int com_MultiFilesAppendText(COM_MFILES *h, const char *name, const char *text, const char *comment) {
  if (!h) return COM_MF_FAILED;
  if (!name || !text) return fail(h);
  return appendEntry(h, name, text, static_cast<uint32_t>(std::strlen(text) + 1), 7, comment);
}

int com_MultiFilesList(COM_MFILES *h, char *out, int size) {
  std::vector<Entry> all = entries(h);
  std::string s;
  for (const Entry &e : all) s += "<li>" + text(e.name);
  int rc = put(s, out, size);
  return rc ? rc : all.empty() ? COM_MF_NONE : 0;
}

int com_MultiFilesExtList(COM_MFILES *h, char *out, int size) {
  std::vector<Entry> all = entries(h);
  std::string s;
  for (const Entry &e : all) {
    std::string name = text(e.name);
    size_t cut = name.find_last_of("\\/");
    std::string dir = cut == std::string::npos ? std::string() : name.substr(0, cut);
    char num[16];
    std::snprintf(num, sizeof num, "%d", e.data ? static_cast<int>(sdp_dlength(e.data)) : 0);
    s += "<li>" + lastComponent(name) + "\t" + num + "\t" + dir + "\t" + text(e.note);
  }
  int rc = put(s, out, size);
  return rc ? rc : all.empty() ? COM_MF_NONE : 0;
}

int com_MultiFilesGet(COM_MFILES *h, const char *target, const char *name) {
  if (!h || !target) return COM_MF_NONE;
  std::vector<Entry> all = entries(h);
  const Entry *e = findEntry(all, name && *name ? std::string(name) : lastComponent(target));
  if (!e) return COM_MF_NONE;
  int fd = osd_hfile_openCreate(target);
  if (fd < 0) return fail(h);
  const SDP_ITEM *d = sdp_data(e->data);
  uint32_t left = sdp_dlength(e->data);
  bool ok = true;
  while (ok && left > 0) {
    int n = osd_hfile_write(fd, d, left);
    ok = n > 0;
    if (ok) {
      d += n;
      left -= static_cast<uint32_t>(n);
    }
  }
  if (osd_hfile_close(fd) != 0) ok = false;
  return ok ? 0 : fail(h);
}

int com_MultiFilesGetText(COM_MFILES *h, const char *name, char *out, int size) {
  std::vector<Entry> all = entries(h);
  const Entry *e = findEntry(all, name ? name : "");
  if (!e) return COM_MF_NONE;
  return put(text(e->data), out, size);
}

int com_MultiFilesClose(COM_MFILES *h, const char *path) {
  if (!h) return 0;
  if (!path || !*path) {
    drop(h);
    return 0;
  }
  if (!h->writable || !sdp_eaplev(h->h)) return fail(h);
  int fd = osd_hfile_openCreate(path);
  if (fd < 0) return fail(h);
  const SDP_ITEM *p = sdp_buffer(h->h);
  uint32_t left = sdp_bufused(h->h);
  bool ok = true;
  while (ok && left > 0) {
    int n = osd_hfile_write(fd, p, left);
    ok = n > 0;
    if (ok) {
      p += n;
      left -= static_cast<uint32_t>(n);
    }
  }
  if (osd_hfile_close(fd) != 0) ok = false;
  drop(h);
  return ok ? 0 : COM_MF_FAILED;
}

}  // extern "C"
