// Journal lines: campos (the marked journal line of a transaction from a
// list of field names), limpia (a marked line as plain text), diario_on
// (new lines merged into the window of the last journal lines) and two
// text cleaners, quitar_caracter and caracter_no_imprimible.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "k2_int.h"
#include "upf_int.h"

namespace kw2 {
namespace {

constexpr std::size_t kListChars = 1024;
constexpr std::size_t kNames = 100;

const char *const kAmounts[] = {"imp", "ximpx", "ipc", "xsalx", "com", "xcomx", "ido", "lqd", "tpb", "tob"};
const char *const kDates[] = {"xvalx", "xfstx", "xftrx", "xrtrx", "xltrx", "xvtox", "xfedx", "xfehx"};
const char *const kAccounts[] = {"cta", "cts", "cpc", "ccp", "ctd", "ctc", "ctx"};

std::string jrnlText(int i) {
  const char *s = upf_get_string(i);
  return s ? s : "";
}

bool startsNoCase(const std::string &s, const char *prefix) {
  const std::size_t n = std::strlen(prefix);
  return s.size() >= n && veq::upf::ieq(s.substr(0, n), prefix);
}

template <std::size_t N>
bool inTable(const std::string &name, const char *const (&table)[N]) {
  return std::any_of(table, table + N, [&](const char *t) { return veq::upf::ieq(name, t); });
}

// The names of a list divided by ',' (empty names left out).
std::vector<std::string> names(const std::string &list) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (from <= list.size()) {
    std::size_t at = list.find(',', from);
    if (at == std::string::npos) at = list.size();
    if (at > from) out.push_back(list.substr(from, at - from));
    from = at + 1;
  }
  return out;
}

}  // namespace

std::string account_form(const std::string &a) {
  if (a.size() < 10) return a;
  return a.substr(0, 2) + "/" + a.substr(2, 4) + "/" + a.substr(6, 3) + "/" + a.substr(9, a.size() - 10) + "-" +
         a.back();
}

std::vector<std::string> split_lines(const std::string &text) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t at = text.find('\n', from);
    if (at == std::string::npos) at = text.size();
    if (at > from) out.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  return out;
}

std::string clean_line(const std::string &marked) {
  std::string out;
  out.reserve(marked.size() * 3);
  for (std::size_t i = 0; i < marked.size();) {
    if (marked[i] == kField) {
      out += "   ";
      ++i;
    } else if (marked[i] == kCode) {
      i += std::min<std::size_t>(4, marked.size() - i);
    } else {
      out += marked[i++];
    }
  }
  return out;
}

std::string wrap_text(std::string t, int w) {
  if (w < 1) return t;
  const std::size_t width = static_cast<std::size_t>(w);
  if (t.size() <= width) return t + "\n";
  for (std::size_t x = width; x < t.size();) {
    std::size_t b = x;
    bool found = false;
    for (;;) {
      if (t[b] == ' ') {
        found = true;
        break;
      }
      if (t[b] == '\n' || b == 0) break;
      --b;
    }
    if (found) {
      t[b] = '\n';
      x = b + width;
    } else {
      t[x] = '\n';
      x += width;
    }
  }
  return t;
}

int16_t campos(int argc, char **, int, char **) {
  upf_log(3, "<campos\n");
  if (argc != 6 && argc != 7) {
    upf_log(1, "%s", UPF_T("campos: Nº de parámetros incorrecto\n"));
    return 2;
  }
  std::vector<std::string> excluded;
  if (argc == 7) {
    excluded = names(jrnlText(6));
    if (excluded.size() > kNames) {
      upf_log(1, UPF_T("Demasiados elementos en la lista de campos excluidos. Máximo %d\n"), static_cast<int>(kNames));
      return 3;
    }
  }
  const std::string list = jrnlText(2);
  if (list.size() > kListChars) {
    upf_log(1, UPF_T("Demasiados caracteres en la lista de campos. Recibidos %d, máximo %d.\n"),
            static_cast<int>(list.size()), static_cast<int>(kListChars));
    return 3;
  }
  std::vector<std::string> fields;
  for (std::string &n : names(list)) {
    if (std::isupper(static_cast<unsigned char>(n[0]))) continue;
    fields.push_back(std::move(n));
    if (fields.size() > kNames) {
      upf_log(1, UPF_T("Demasiados elementos en la lista de campos. Máximo %d\n"), static_cast<int>(kNames));
      return 3;
    }
  }
  std::erase_if(fields, [&](const std::string &n) { return std::find(excluded.begin(), excluded.end(), n) != excluded.end(); });

  const std::string reply = jrnlText(5);
  std::string line;
  int result = 0;
  std::size_t candidate = 0;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string &name = fields[i];
    upf_log(4, UPF_T("Campos: campo nº %d='%s'\n"), static_cast<int>(i), name.c_str());
    const auto at = [&](std::size_t k, const char *prefix) { return k < fields.size() && startsNoCase(fields[k], prefix); };
    std::size_t group = 0;
    if (at(i, "byof") && at(i + 1, "ccc") && at(i + 2, "folio")) group = 3;
    else if (at(i, "ccc") && at(i + 1, "folio")) group = 2;
    if (group) {
      i += group - 1;
      std::string value;
      while (candidate < std::size(kAccounts)) {
        const char *c = kAccounts[candidate++];
        upf_log(4, "Miro en '%s'...\n", c);
        if (upf_get_field(4, c, value) == 0 && !value.empty()) break;
        value.clear();
      }
      if (value.empty()) {
        upf_log(4, "No se ha encontrado campo cuenta\n");
        result = 5;
        continue;
      }
      line += kField;
      line += kCode;
      line += "01";
      line += kCode;
      line += account_form(plus_form(value));
      continue;
    }
    if (at(i, "byof") || at(i, "ccc")) result = 4;
    std::string value;
    if (upf_get_field(3, name.c_str(), value) != 0 || value.empty()) continue;
    upf_log(4, "Existe el campo '%s'. Veamos si no es nulo...\n", name.c_str());
    upf_log(4, "Contenido='%s'\n", value.c_str());
    value = plus_form(value);
    if (veq::upf::ieq(name, "aut")) value = "AUTO";
    if (inTable(name, kDates)) value = date_form(value);
    const char *code = inTable(name, kAmounts) ? "02" : veq::upf::ieq(name, "tal") ? "05" : veq::upf::ieq(name, "cc") ? "16" : nullptr;
    if (code && std::strcmp(code, "02") == 0) value = amount_form(value);
    upf_log(4, "Contenido procesado ='%s'\n", value.c_str());
    line += kField;
    if (code) {
      line += kCode;
      line += code;
      line += kCode;
    }
    line += value;
  }
  upf_pack_buffer(reply.c_str(), "linea_diario", line.c_str());
  upf_log(5, ">campos(%d)\n", result);
  return static_cast<int16_t>(result);
}

int16_t limpia(int argc, char **, int, char **) {
  if (argc != 4) {
    upf_log(1, "%s", UPF_T("limpia: Nº de parámetros incorrecto\n"));
    return 2;
  }
  upf_pack_buffer(jrnlText(3).c_str(), "linea_limpia", clean_line(jrnlText(2)).c_str());
  return 0;
}

int16_t diario_on(int argc, char **, int, char **) {
  if (argc != 7) return 100;
  const std::string nuevo = jrnlText(3);
  if (nuevo.empty()) return 0;
  const bool jr = jrnlText(4) == "jr";
  const long width = std::strtol(jrnlText(5).c_str(), nullptr, 10);
  if (!jr && width < 1) {
    upf_log(1, "diario_on: ancho de linea %ld incorrecto\n", width);
    return 100;
  }
  const long height = std::strtol(jrnlText(6).c_str(), nullptr, 10);
  const std::vector<std::string> shown = split_lines(jrnlText(2));
  const std::vector<std::string> added =
      split_lines(jr ? nuevo : wrap_text(nuevo, static_cast<int>(std::min<long>(width, 1L << 30))));
  const long i = static_cast<long>(shown.size()), j = static_cast<long>(added.size());
  std::string window;
  long k = 0;
  const auto show = [&](const std::string &l) {
    upf_pack_buffer("print_jrnl", veq::upf::format("linea_%ld", k++).c_str(), l.c_str());
    window += l;
    window += '\n';
  };
  if (j <= height - 1 && i > 0) {
    const long s = i + j <= height ? 0 : i + j - height + 1;
    for (long n = s; n < i; ++n) show(shown[static_cast<std::size_t>(n)]);
  }
  for (const std::string &l : added) show(l);
  upf_pack_buffer("print_jrnl", "diario_ON", window.c_str());
  return 0;
}

int16_t quitar_caracter(int argc, char **, int, char **) {
  if (argc != 7) return 100;
  std::string t = jrnlText(2);
  const std::string from = jrnlText(3), to = jrnlText(4);
  if (!from.empty()) {
    for (std::size_t p = 0; p < t.size(); ++p) {
      if (t[p] != from[0]) continue;
      if (to.empty()) {
        t.erase(p);
        break;
      }
      t[p] = to[0];
    }
  }
  upf_pack_buffer(jrnlText(6).c_str(), jrnlText(5).c_str(), t.c_str());
  return 0;
}

int16_t caracter_no_imprimible(int argc, char **, int, char **) {
  if (argc != 3) return 100;
  std::string t = jrnlText(2);
  for (char &c : t)
    if (static_cast<unsigned char>(c) <= 32) c = ' ';
  t.erase(t.find_last_not_of(' ') == std::string::npos ? 0 : t.find_last_not_of(' ') + 1);
  return static_cast<int16_t>(upf_pack_item(t.c_str(), "limpio"));
}

}  // namespace kw2
