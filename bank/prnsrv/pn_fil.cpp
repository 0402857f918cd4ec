// The reader of the printer configuration file: sections that begin with a
// header line "%%<name>" and end at the next header or the end of the file;
// inside them lines "key = value", a value in double quotes keeping its
// blanks, the first '#' ending a line unless a double quote stands before
// it. Lines are read in pieces of at most 99 characters and may end in CR
// LF or LF. Keys and section names are compared exactly.
#include <cstdio>
#include <cstring>

#include "pn_int.h"
#include "veq/osd.h"

namespace veq::prnsrv {

namespace {

constexpr std::size_t LINE = 100;

struct IniReader {
  std::FILE *file = nullptr;
  std::string path;
  long section = 0;  // just after the current section's header line
  char line[LINE] = {};
  char value[LINE] = {};
};

IniReader &rd() {
  static IniReader r;
  return r;
}

// The next piece of a line, without its CR and LF; false at the end.
bool nextLine(IniReader &r) {
  if (!std::fgets(r.line, sizeof r.line, r.file)) return false;
  std::size_t n = std::strlen(r.line);
  while (n > 0 && (r.line[n - 1] == '\n' || r.line[n - 1] == '\r')) r.line[--n] = '\0';
  return true;
}

bool isHeader(const char *l) { return l[0] == '%' && l[1] == '%'; }

// The name of a header line: from behind "%%" to a blank, tab or '#'.
std::string headerName(const char *l) {
  std::string n;
  for (const char *p = l + 2; *p && *p != ' ' && *p != '\t' && *p != '#' && *p != '\n'; ++p) n += *p;
  return n;
}

// Splits a line into key and value; false for a line without '='.
bool keyValue(char *l, std::string &key, std::string &value) {
  for (char *p = l; *p; ++p)
    if (*p == '#' && (p == l || p[-1] != '"')) {
      *p = '\0';
      break;
    }
  char *eq = std::strchr(l, '=');
  if (!eq) return false;
  key.clear();
  for (char *p = l; *p && *p != ' ' && *p != '\t' && *p != '='; ++p) key += *p;
  const char *v = eq + 1;
  while (*v == ' ' || *v == '\t') ++v;
  value.clear();
  if (*v == '"') {
    for (++v; *v && *v != '"'; ++v) value += *v;
  } else {
    for (; *v && *v != ' ' && *v != '\t' && *v != '\n'; ++v) value += *v;
  }
  return true;
}

bool openFile(IniReader &r, const char *file) {
  if (r.file && r.path == file) return true;
  if (r.file) std::fclose(r.file);
  r.file = nullptr;
  LOG_Printf(LOG_WARNING, "%s: open configuration file %s", "FIL_OpenSublist", file);
  char mapped[4096];
  if (!osd_path_map(file, mapped, sizeof mapped)) return false;
  r.file = std::fopen(mapped, "rb");
  if (!r.file) return false;
  r.path = file;
  r.section = 0;
  return true;
}

// Searches a header line of `name` from the current position to the end.
bool findSection(IniReader &r, const char *name) {
  while (nextLine(r))
    if (isHeader(r.line) && headerName(r.line) == name) return true;
  return false;
}

}  // namespace

int FIL_OpenSublist(const char *file, const char *section) {
  static const char *tag = "FIL_OpenSublist";
  IniReader &r = rd();
  if (!file || !*file || !section || !openFile(r, file)) {
    LOG_Printf(LOG_ERROR, "%s: can't open file %s", tag, file ? file : "");
    return 31;
  }
  bool found = findSection(r, section);
  if (!found) {
    LOG_Printf(LOG_INIT, "%s: can't find sublist %s, must reposition", tag, section);
    std::clearerr(r.file);
    std::fseek(r.file, 0, SEEK_SET);
    found = findSection(r, section);
  }
  if (!found) {
    LOG_Printf(LOG_WARNING, "%s: sublist %s not found", tag, section);
    std::clearerr(r.file);
    std::fseek(r.file, r.section, SEEK_SET);
    return 31;
  }
  r.section = std::ftell(r.file);
  return 0;
}

const char *FIL_ReadItem(const char *key) {
  static const char *tag = "FIL_ReadItem";
  IniReader &r = rd();
  if (!r.file) {
    LOG_Printf(LOG_ERROR, "%s: file not opened!!!", tag);
    return nullptr;
  }
  if (!key) {
    LOG_Printf(LOG_INFO, "%s: keyword is NULL pointer", tag);
    return nullptr;
  }
  std::string k, v;
  for (int pass = 0; pass < 2; ++pass) {
    while (nextLine(r)) {
      if (isHeader(r.line)) break;
      if (!keyValue(r.line, k, v) || k != key) continue;
      if (v.empty()) {
        LOG_Printf(LOG_WARNING, "%s: could not find keyword %s", tag, key);
        return nullptr;
      }
      std::snprintf(r.value, sizeof r.value, "%s", v.c_str());
      LOG_Printf(LOG_INIT, "%s: keyword %s found, data is %s", tag, key, r.value);
      return r.value;
    }
    std::clearerr(r.file);
    std::fseek(r.file, r.section, SEEK_SET);
    if (pass == 0) LOG_Printf(LOG_INIT, "%s: can't find keyword %s, must reposition", tag, key);
  }
  LOG_Printf(LOG_INIT, "%s: could not find keyword %s", tag, key);
  return nullptr;
}

void FIL_CloseSublist() { LOG_Printf(LOG_INIT, "FIL_CloseSublist: close config-file requested, do nothing"); }

void FIL_QuickDirty() {
  IniReader &r = rd();
  if (!r.file) return;
  LOG_Printf(LOG_WARNING, "FIL_QuickDirty: close configuration file");
  std::fclose(r.file);
  r.file = nullptr;
  r.path.clear();
  r.section = 0;
}

}  // namespace veq::prnsrv
