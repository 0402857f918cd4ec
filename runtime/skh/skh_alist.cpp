// Soft-key texts: action lists, "k" arguments, model references, labels
// (veq/skh_alist.h).
#include "veq/skh_alist.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

bool copyTo(std::string_view text, char *out, size_t room) {
  if (text.size() + 1 > room) return false;
  if (!text.empty()) std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
  return true;
}

// A decimal of at most `max`; false for none, a non-digit or too large.
bool decimal(std::string_view text, int max, int *value) {
  if (text.empty()) return false;
  long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    if (v > max) return false;
  }
  *value = static_cast<int>(v);
  return true;
}

}  // namespace

extern "C" {

int skh_akind(const char *kindName, int mode, int toolbarSoftkeys) {
  const int fallback = toolbarSoftkeys != 0 ? SKH_KIND_TOOLBAR : SKH_KIND_MENU;
  if (kindName == nullptr) return fallback;
  const std::string_view k(kindName);
  if (k == "pb") return SKH_KIND_BUTTONS;
  if (k == "dl") return mode == 1 ? SKH_KIND_DDLIST : fallback;
  if (k == "dm") return mode == 1 ? SKH_KIND_DDMENU : fallback;
  if (k == "pm" || k == "pa") return SKH_KIND_ALL;
  if (k == "Pm") return SKH_KIND_PARALLEL;
  if (k == "cm" || k == "ca") return SKH_KIND_CMENU;
  if (k == "sk") return SKH_KIND_TOOLBAR;
  return fallback;
}

int skh_aelem(const char *element, int32_t length, const char *defaultDir, int mode, int toolbarSoftkeys,
              SKH_AELEM *out) {
  if (element == nullptr || length <= 0 || out == nullptr) return 90;
  const std::string_view e(element, static_cast<size_t>(length));
  // At '>' into at most three parts; only two parts give a kind name.
  std::string_view setPart = e, kindPart;
  bool hasKind = false;
  if (const size_t gt = e.find('>'); gt != std::string_view::npos) {
    setPart = e.substr(0, gt);
    const std::string_view rest = e.substr(gt + 1);
    if (rest.find('>') == std::string_view::npos) {
      kindPart = rest;
      hasKind = true;
    }
  }
  // At '.' into at most three parts.
  std::string_view parts[3];
  int n = 0;
  std::string_view left = setPart;
  while (n < 2) {
    const size_t dot = left.find('.');
    if (dot == std::string_view::npos) break;
    parts[n++] = left.substr(0, dot);
    left = left.substr(dot + 1);
  }
  parts[n++] = left;
  std::string_view dir = defaultDir != nullptr ? std::string_view(defaultDir) : std::string_view();
  std::string_view name, level;
  if (n == 3) {
    dir = parts[0], name = parts[1], level = parts[2];
  } else if (n == 1) {
    name = parts[0];
  } else if (!parts[1].empty() && parts[1][0] >= '0' && parts[1][0] <= '9') {
    name = parts[0], level = parts[1];
  } else {
    dir = parts[0], name = parts[1];
  }
  SKH_AELEM r{};
  r.level = 1;
  if (!level.empty() && !decimal(level, SKH_LEVEL_MAX, &r.level)) return 90;
  if (n == 3 && level.empty()) return 90;
  if (r.level == 0) r.level = 1;
  if (name.empty() || !copyTo(name, r.name, sizeof r.name) || !copyTo(dir, r.directory, sizeof r.directory))
    return 90;
  char kind[8] = {};
  const bool kindFits = hasKind && copyTo(kindPart, kind, sizeof kind);
  r.kind = skh_akind(kindFits ? kind : nullptr, mode, toolbarSoftkeys);
  *out = r;
  return 0;
}

int skh_alist(const char *list, const char *defaultDir, int mode, int toolbarSoftkeys, SKH_AELEM *out, int room) {
  if (list == nullptr) return 0;
  int count = 0;
  const char *p = list;
  for (;;) {
    const char *comma = std::strchr(p, ',');
    const size_t len = comma != nullptr ? static_cast<size_t>(comma - p) : std::strlen(p);
    if (count < room && out != nullptr &&
        skh_aelem(p, static_cast<int32_t>(len < 0x7fffffff ? len : 0x7fffffff), defaultDir, mode,
                  toolbarSoftkeys, &out[count]) == 0)
      ++count;
    if (comma == nullptr) break;
    p = comma + 1;
  }
  return count;
}

int skh_kval(const char *argument, int *keyType, int *keyValue) {
  int t = 0, v = 0;
  if (argument != nullptr) {
    const std::string_view a(argument);
    const size_t slash = a.find('/');
    if (slash != std::string_view::npos) {
      if (slash > 99 || !decimal(a.substr(0, slash), 255, &t) || !decimal(a.substr(slash + 1), 255, &v)) return -1;
    }
  }
  if (keyType != nullptr) *keyType = t;
  if (keyValue != nullptr) *keyValue = v;
  return 0;
}

int skh_mref(const char *text, const char *modelDir, char *reference, int32_t refRoom, char *second,
             int32_t secondRoom, char *buffer, int32_t bufferRoom) {
  if (text == nullptr || text[0] == '\0' || reference == nullptr || second == nullptr || buffer == nullptr ||
      refRoom <= 0 || secondRoom <= 0 || bufferRoom <= 0)
    return 90;
  std::string_view parts[3];
  std::string_view left(text);
  int n = 0;
  while (n < 3) {
    const size_t comma = left.find(',');
    parts[n++] = left.substr(0, comma);
    if (comma == std::string_view::npos) break;
    left = left.substr(comma + 1);
  }
  std::string_view ref = parts[0];
  if (ref.empty()) return 90;
  std::string_view prefix;
  const size_t stop = ref.find_first_of(".,");
  if (stop == std::string_view::npos || ref[stop] != '.') {
    if (modelDir != nullptr) {
      const std::string_view d(modelDir);
      prefix = d.substr(0, d.find('.'));
    }
  }
  const size_t need = prefix.empty() ? ref.size() : prefix.size() + 1 + ref.size();
  if (need + 1 > static_cast<size_t>(refRoom)) return 90;
  size_t at = 0;
  if (!prefix.empty()) {
    std::memcpy(reference, prefix.data(), prefix.size());
    reference[prefix.size()] = '.';
    at = prefix.size() + 1;
  }
  std::memcpy(reference + at, ref.data(), ref.size());
  reference[need] = '\0';
  if (!copyTo(parts[1], second, static_cast<size_t>(secondRoom)) ||
      !copyTo(parts[2], buffer, static_cast<size_t>(bufferRoom)))
    return 90;
  return 0;
}

void skh_label(const char *label, SKH_LABEL *out) {
  if (out == nullptr) return;
  *out = SKH_LABEL{};
  if (label == nullptr) return;
  std::string_view l(label);
  if (!l.empty() && l[0] == '_') {
    out->disabled = 1;
    l.remove_prefix(1);
  }
  if (!l.empty() && l[0] == '@' && (l.size() < 2 || l[1] != '%')) out->hidden = 1;
  if (const size_t tab = l.find("\\t"); tab != std::string_view::npos) {
    copyTo(l.substr(tab + 2, sizeof out->accel - 1), out->accel, sizeof out->accel);
    l = l.substr(0, tab);
  }
  size_t o = 0;
  for (size_t i = 0; i < l.size() && o + 1 < sizeof out->text; ++i) {
    if (l[i] == '~' && i + 1 < l.size()) {
      if (out->mnemonic == 0) out->mnemonic = std::toupper(static_cast<unsigned char>(l[i + 1]));
      continue;
    }
    out->text[o++] = l[i];
  }
  out->text[o] = '\0';
}

const char *skh_kname(int kind) {
  switch (kind) {
    case SKH_KIND_MENU: return "tm";
    case SKH_KIND_CMENU: return "cm";
    case SKH_KIND_BUTTONS: return "pb";
    case SKH_KIND_DDLIST: return "dl";
    case 16: return "pr";
    case SKH_KIND_DDMENU: return "dm";
    default: return "";
  }
}

int skh_lmatch(const char *label, const char *keyName) {
  if (label == nullptr || keyName == nullptr || keyName[0] == '\0') return 0;
  std::string_view l(label);
  l = l.substr(0, l.find("\\t"));
  return l.ends_with(keyName) ? 1 : 0;
}

int32_t skh_plimit(const char *sk1) {
  if (sk1 == nullptr) return 0;
  const char *p = sk1;
  while (*p == ' ') ++p;
  if (*p == '-') return 0;
  if (*p == '+') ++p;
  int64_t kb = 0;
  for (; *p >= '0' && *p <= '9'; ++p)
    if ((kb = kb * 10 + (*p - '0')) > 200) return 204800;
  return static_cast<int32_t>(kb * 1024);
}

const char *skh_toggle(const char *current) {
  long n = 0;
  if (current != nullptr) {
    const char *p = current;
    if (*p == '+' || *p == '-') ++p;
    while (*p >= '0' && *p <= '9') n = (n * 10 + (*p++ - '0')) % 1000000;
  }
  return (n & 1) != 0 ? "+0" : "+1";
}

}  // extern "C"
