// The readers of the AP and TE modules' parameter sets (AP_Tp27OS2Pars,
// TE_Tp32DosPars): each set's bytes from its section of the configuration
// file, numbers cut to their field (one byte, or a 16-bit little-endian
// word), the defaults of missing keys logged at level 2.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pn_drv.h"
#include "pn_int.h"

namespace veq::prnsrv {

namespace {

const char *const kApTag = "AP_Tp27OS2Pars";
const char *const kTeTag = "TE_Tp32DosPars";

void put16(unsigned char *p, long v) {
  p[0] = static_cast<unsigned char>(v & 0xFF);
  p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

// A key's value, or null with the missing-key text logged ("%s: no %s
// defined for %s" unless another text is given).
const char *item(const char *tag, const char *name, const char *key, const char *missing = nullptr) {
  const char *v = FIL_ReadItem(key);
  if (v) return v;
  if (missing) LOG_Printf(LOG_WARNING, missing, tag, name);
  else LOG_Printf(LOG_WARNING, "%s: no %s defined for %s", tag, key, name);
  return nullptr;
}

long number(const char *tag, const char *name, const char *key, long def, const char *missing = nullptr) {
  const char *v = item(tag, name, key, missing);
  return v ? std::atol(v) : def;
}

void byteKey(unsigned char *set, std::size_t at, const char *tag, const char *name, const char *key, long def,
             const char *missing = nullptr) {
  set[at] = static_cast<unsigned char>(number(tag, name, key, def, missing) & 0xFF);
}

void wordKey(unsigned char *set, std::size_t at, const char *tag, const char *name, const char *key, long def,
             const char *missing = nullptr) {
  put16(set + at, number(tag, name, key, def, missing));
}

// The first character of a value; the default when the key is missing or
// its value empty.
void charKey(unsigned char *set, std::size_t at, const char *tag, const char *name, const char *key, char def) {
  const char *v = item(tag, name, key);
  set[at] = static_cast<unsigned char>(v && *v ? v[0] : def);
}

// The first n characters of a value, or the default's; padded with `pad`.
void charsKey(unsigned char *set, std::size_t at, std::size_t n, const char *tag, const char *name, const char *key,
              const char *def, char pad = ' ') {
  const char *v = item(tag, name, key);
  const char *src = v ? v : def;
  const std::size_t len = std::strlen(src);
  for (std::size_t i = 0; i < n; ++i) set[at + i] = static_cast<unsigned char>(i < len ? src[i] : pad);
}

}  // namespace

void AP_BuildDoc(const char *name, unsigned char *set) {
  const char *tag = kApTag;
  std::memset(set, 0, SET_SIZE);
  LOG_Printf(LOG_INFO, "%s: get document parameters", tag);
  byteKey(set, 2, tag, name, "Type", 0);
  byteKey(set, 3, tag, name, "BottomJustified", 0);
  byteKey(set, 4, tag, name, "JustLinePos", 22);
  wordKey(set, 6, tag, name, "UpperEdge", 0);
  const bool pdf = printer().pos[POS_PDF] >= 0;
  if (const char *w = item(tag, name, "DocWidth"); w && std::strncmp(w, "auto", 4) == 0) {
    if (pdf) set[11] = 1;
    else LOG_Printf(LOG_WARNING, "%s: PosFeatures not configured, use default DocWidth", tag);
    set[8] = 0;
  } else if (w) {
    set[8] = static_cast<unsigned char>(std::atol(w) & 0xFF);
  }
  byteKey(set, 9, tag, name, "CentreWidth", 0);
  if (number(tag, name, "AutoInsert", 0) != 0) {
    if (pdf) set[12] = 1;
    else LOG_Printf(LOG_WARNING, "%s: PosFeatures not configured, AutoInsert ignored", tag);
  }
  if (number(tag, name, "IgnoreRightAdjust", 0) != 0) {
    if (!pdf) LOG_Printf(LOG_WARNING, "%s: PosFeatures not configured, IgnoreRightAdjust ignored", tag);
    else if (set[2] >= 2 && set[2] <= 4)
      LOG_Printf(LOG_WARNING, "%s: IgnoreRightAdjust not permitted for vertical books - ignored", tag);
    else set[10] = 1;
  }
}

void AP_BuildLayout(const char *name, unsigned char *set) {
  const char *tag = kApTag;
  std::memset(set, 0, SET_SIZE);
  wordKey(set, 2, tag, name, "LineSpacing", 1);
  wordKey(set, 4, tag, name, "NoOfLines", 10, "%s: NoOfLines not defined for %s");
  wordKey(set, 6, tag, name, "TopMargin", 0);
  wordKey(set, 8, tag, name, "LeftMargin", 0);
  wordKey(set, 10, tag, name, "RightMargin", 0);
}

void AP_BuildRend(const char *name, unsigned char *set) {
  const char *tag = kApTag;
  std::memset(set, 0, SET_SIZE);
  charsKey(set, 2, 4, tag, name, "CharSets", "B1GA", '\0');
  const char *fl = item(tag, name, "CharSetFlags");
  const std::size_t flen = fl ? std::strlen(fl) : 0;
  for (std::size_t i = 0; i < 4; ++i) set[6 + i] = static_cast<unsigned char>(i < flen ? (fl[i] - '0') & 0xFF : 0);
  byteKey(set, 10, tag, name, "Pitch", 1);
  byteKey(set, 11, tag, name, "Font", 1);
  byteKey(set, 12, tag, name, "Quality", 1);
  byteKey(set, 13, tag, name, "SpaceSize", 0);
  byteKey(set, 14, tag, name, "Underline", 0, "%s: Underline not defined for %s");
}

void AP_DefaultPrint(unsigned char *set) {
  std::memset(set, 0, 8);
  set[1] = 5;
  set[2] = 1;  // Slope
}

void AP_BuildPrint(const char *name, unsigned char *set) {
  const char *tag = kApTag;
  std::memset(set, 0, SET_SIZE);
  byteKey(set, 2, tag, name, "Slope", 1);
  byteKey(set, 3, tag, name, "HighSpeed", 0);
  byteKey(set, 4, tag, name, "Mono", 0);
  byteKey(set, 5, tag, name, "Pressure", 0);
  byteKey(set, 6, tag, name, "Expanded", 0);
  byteKey(set, 7, tag, name, "Orientation", 0);
}

void AP_DefaultOcr(unsigned char *set) {
  const unsigned char d[12] = {3, 11, ' ', ' ', ' ', 2, '?', 3, '|', 0x7F, 0x7F, 0};
  std::memcpy(set, d, sizeof d);
}

void AP_BuildOcr(const char *name, unsigned char *set) {
  const char *tag = kApTag;
  std::memset(set, 0, SET_SIZE);
  charsKey(set, 2, 3, tag, name, "SupChars", "   ");
  byteKey(set, 5, tag, name, "Retries", 2);
  charKey(set, 6, tag, name, "ErrorPrint", '?');
  byteKey(set, 7, tag, name, "Method", 3);
  charsKey(set, 8, 3, tag, name, "LimitChars", "|\x7F\x7F");
  byteKey(set, 11, tag, name, "Font", 0);
}

void AP_BuildMsf(const char *name, unsigned char *set) {
  const char *tag = kApTag;
  std::memset(set, 0, SET_SIZE);
  byteKey(set, 2, tag, name, "Retries", 0);
  byteKey(set, 3, tag, name, "SingleRead", 0);
  charKey(set, 4, tag, name, "VoidChar", ' ');
  charKey(set, 5, tag, name, "StartChar", '=');
  charKey(set, 6, tag, name, "StopChar", '?');
  byteKey(set, 7, tag, name, "Method", 0);
  wordKey(set, 8, tag, name, "TrackPos", 0);
  wordKey(set, 10, tag, name, "ScanWidth", 0);
}

void DRV_BuildSpecial(const char *tag, const char *, unsigned char *set) {
  LOG_Printf(LOG_INFO, "%s: get extra parameters for KWE", tag);
  SpecialSet sp;
  // Each a number from 0 to 255.
  auto clamp = [](long v) { return static_cast<int>(v < 0 ? 0 : v > 255 ? 255 : v); };
  const char *v = FIL_ReadItem("KWEPos");
  sp.pos = v ? clamp(std::atol(v)) : 3;
  v = FIL_ReadItem("KWENoOfLines");
  sp.lines = v ? clamp(std::atol(v)) : 68;
  v = FIL_ReadItem("KWEMessage");
  const char *msg = !v ? "Por favor!" : std::strlen(v) > 80 ? "Message > 80 characters!" : v;
  std::snprintf(sp.message, sizeof sp.message, "%s", msg);
  static_assert(sizeof(SpecialSet) <= SET_SIZE);
  std::memset(set, 0, SET_SIZE);
  std::memcpy(set, &sp, sizeof sp);
}

void TE_BuildDoc(const char *name, unsigned char *set) {
  const char *tag = kTeTag;
  std::memset(set, 0, SET_SIZE);
  byteKey(set, 2, tag, name, "Type", 0);
  byteKey(set, 3, tag, name, "LeftJustified", 0);
  byteKey(set, 4, tag, name, "BottomEdge", 24);
  wordKey(set, 6, tag, name, "UpperEdge", 0);
  byteKey(set, 8, tag, name, "DocWidth", 0);
  byteKey(set, 9, tag, name, "CentreWidth", 0);
}

void TE_BuildLayout(const char *name, unsigned char *set) {
  const char *tag = kTeTag;
  std::memset(set, 0, SET_SIZE);
  wordKey(set, 2, tag, name, "LineSpacing", 6);
  wordKey(set, 4, tag, name, "NoOfLines", 30, "%s: NoOfLines not defined for %s");
  wordKey(set, 6, tag, name, "BottomLine", 14);
  // "Margin" in sixths of a column: the column (at most 80) and the rest.
  long col = 10, rest = 0;
  if (const char *m = item(tag, name, "Margin")) {
    const long v = std::atol(m);
    col = v / 6;
    if (col > 80) col = 80;
    rest = v - 6 * col;
  }
  put16(set + 8, col);
  put16(set + 10, rest);
}

void TE_DefaultRend(unsigned char *set) {
  const unsigned char d[10] = {0, 6, 0, 1, 9, 2, '0', 0, 1, 0};
  std::memcpy(set, d, sizeof d);
}

void TE_BuildRend(const char *name, unsigned char *set) {
  const char *tag = kTeTag;
  std::memset(set, 0, SET_SIZE);
  byteKey(set, 2, tag, name, "NumFont", 0);
  byteKey(set, 3, tag, name, "LowerCase", 1);
  byteKey(set, 4, tag, name, "CharSet", 9, "%s: CharSet not defined for %s");
  byteKey(set, 5, tag, name, "CharSetVer", 2);
  set[6] = '0';
  byteKey(set, 7, tag, name, "OcrSet", 0);
  byteKey(set, 8, tag, name, "Pitch", 1);
  byteKey(set, 9, tag, name, "Underline", 0, "%s: no UnderLine defined for %s");
}

void TE_DefaultPrint(unsigned char *set) {
  std::memset(set, 0, 8);
  set[1] = 5;
}

void TE_BuildPrint(const char *name, unsigned char *set) {
  const char *tag = kTeTag;
  std::memset(set, 0, SET_SIZE);
  byteKey(set, 3, tag, name, "LowSpeed", 0);
  byteKey(set, 4, tag, name, "Mono", 0);
  byteKey(set, 5, tag, name, "Pressure", 0);
  byteKey(set, 6, tag, name, "Expanded", 0);
}

void TE_BuildOcr(const char *name, unsigned char *set) {
  const char *tag = kTeTag;
  std::memset(set, 0, SET_SIZE);
  charsKey(set, 2, 3, tag, name, "SupChars", "   ");
  byteKey(set, 5, tag, name, "Retries", 2);
  charKey(set, 6, tag, name, "ErrorPrint", '?');
  byteKey(set, 7, tag, name, "Method", 3);
  charsKey(set, 8, 3, tag, name, "LimitChars", "|\\/");
}

void TE_BuildMsf(const char *name, unsigned char *set) {
  const char *tag = kTeTag;
  std::memset(set, 0, SET_SIZE);
  wordKey(set, 2, tag, name, "NoOfChars", 0);
  byteKey(set, 4, tag, name, "SingleRead", 0);
  charKey(set, 5, tag, name, "StartChar", '<');
  charKey(set, 6, tag, name, "StopChar", '>');
  byteKey(set, 7, tag, name, "Retries", 2);
  wordKey(set, 8, tag, name, "TrackPos", 33);
}

namespace {

struct Reader {
  const char *list;
  void (*build)(const char *, unsigned char *);
};

int readSets(const char *file, const Reader *readers, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const Reader &r = readers[i];
    for (void *o = LST_GetFirstObject(r.list); o; o = LST_GetNextObject(r.list)) {
      const std::string name = LST_GetObjectName(r.list);
      // A set whose section is missing keeps its zeroed data.
      if (FIL_OpenSublist(file, name.c_str()) != 0) continue;
      r.build(name.c_str(), static_cast<unsigned char *>(o));
    }
  }
  return 0;
}

void apSpecial(const char *name, unsigned char *set) { DRV_BuildSpecial(kApTag, name, set); }
void teSpecial(const char *name, unsigned char *set) { DRV_BuildSpecial(kTeTag, name, set); }

}  // namespace

int AP_Tp27OS2Pars(const char *file) {
  static const Reader kReaders[] = {
      {"DocList", AP_BuildDoc},   {"LayoutList", AP_BuildLayout}, {"RendList", AP_BuildRend}, {"PrintList", AP_BuildPrint},
      {"OcrList", AP_BuildOcr},   {"MsfList", AP_BuildMsf},       {"FixList", apSpecial},
  };
  return readSets(file, kReaders, std::size(kReaders));
}

int TE_Tp32DosPars(const char *file) {
  static const Reader kReaders[] = {
      {"DocList", TE_BuildDoc},   {"LayoutList", TE_BuildLayout}, {"RendList", TE_BuildRend}, {"PrintList", TE_BuildPrint},
      {"OcrList", TE_BuildOcr},   {"MsfList", TE_BuildMsf},       {"FixList", teSpecial},
  };
  return readSets(file, kReaders, std::size(kReaders));
}

}  // namespace veq::prnsrv
