// Lists and field assignment.
//
// List text: an optional header '<!ENTITY STARTTAG "x">' chooses the
// separator x (the character after the header's first double quote; the
// list proper begins four characters after that quote), else ','. Entries
// are "<key>value1,value2,value3", each part at most 99 characters; an
// entry ends at the next '<' or at the end.
// Assignment list: "name=value;name=value..." (at most 100; names of at
// most 50 characters, "buffer.item" naming an item of another buffer;
// values of at most 2,049 characters).
#include <vector>

#include "upf_int.h"
#include "veq/upf_svc.h"

namespace veq::upf {
namespace {

constexpr std::size_t kPart = 99;
constexpr std::size_t kAssignments = 100;
constexpr std::size_t kName = 50;
constexpr std::size_t kValue = 2049;

// The separator and the start of the list proper.
void header(const std::string &text, char &sep, std::size_t &start) {
  sep = ',';
  start = 0;
  if (text.compare(0, 16, "<!ENTITY STARTTA") != 0) return;
  const std::size_t quote = text.find('"');
  if (quote == std::string::npos || quote + 1 >= text.size()) {
    start = text.size();  // a header without its separator: no list
    return;
  }
  sep = text[quote + 1];
  start = std::min(quote + 4, text.size());
}

// The list (2), the default buffer (3) and the trim flag ("limpia" at 4
// with count 5); false (reported) for another count or form.
bool listParams(const char *step, int argc, char **argv, const char *&list, const char *&buffer, bool &trim) {
  trim = argc == 5;
  const bool counted = argc == 4 || (argc == 5 && !is_image(argv[4]) && std::string(argv[4]) == "limpia");
  list = counted ? upf_get_string(2) : nullptr;
  buffer = list ? upf_get_string(3) : nullptr;
  if (buffer) return true;
  report(step, UPF_T("Parámetros erróneos"));
  return false;
}

}  // namespace
}  // namespace veq::upf

using namespace veq::upf;

int metecampos(const std::string &list, const char *buffer, bool trim, bool limits) {
  const char *step = "metecampos";
  std::vector<std::string> parts;
  for (std::size_t from = 0;;) {
    const std::size_t semi = list.find(';', from);
    parts.push_back(list.substr(from, semi == std::string::npos ? std::string::npos : semi - from));
    if (semi == std::string::npos) break;
    from = semi + 1;
  }
  if (limits && parts.size() > kAssignments) {
    report(step, format(UPF_T("Número excesivo de asignaciones (%d). Máximo %d"), static_cast<int>(parts.size()),
                        static_cast<int>(kAssignments)));
    return 10;
  }
  for (std::size_t n = 0; n < parts.size(); ++n) {
    const std::string &part = parts[n];
    const std::size_t eq = part.find('=');
    const std::string name = part.substr(0, eq);
    std::string value = eq == std::string::npos ? "" : part.substr(eq + 1);
    if (limits && name.size() > kName) {
      report(step, format(UPF_T("Longitud excesiva de variable '%s' (%d). Máxima %d"), name.c_str(),
                          static_cast<int>(name.size()), static_cast<int>(kName)));
      return 10;
    }
    if (limits && value.size() > kValue) {
      report(step, format(UPF_T("Longitud excesiva de variable '%s' (%d). Máximo %d"), name.c_str(),
                          static_cast<int>(value.size()), static_cast<int>(kValue)));
      return 10;
    }
    std::string buf = buffer ? buffer : "retd", item = name;
    if (const std::size_t dot = name.find('.'); dot != std::string::npos) {
      buf = name.substr(0, dot);
      item = name.substr(dot + 1);
    }
    if (eq == std::string::npos || item.empty() || buf.empty()) {
      report(step, format(UPF_T("Error de sintaxis en la %dª asignación:'%s'"), static_cast<int>(n + 1), part.c_str()));
      return 10;
    }
    if (trim) {
      upf_log(4, "%s: comprimimos '%s'\n", step, value.c_str());
      const std::size_t a = value.find_first_not_of(' ');
      value = a == std::string::npos ? "" : value.substr(a, value.find_last_not_of(' ') - a + 1);
    }
    if (buf == (buffer ? buffer : "retd")) upf_log(4, "%s:'%s'='%s'\n", step, item.c_str(), value.c_str());
    else upf_log(4, "%s:'%s.%s'='%s'\n", step, buf.c_str(), item.c_str(), value.c_str());
    if (upf_pack_buffer(buf.c_str(), item.c_str(), value.c_str()) != 0) {
      report(step, UPF_T("Error de asignación de memoria"));
      return 11;
    }
  }
  return 0;
}

extern "C" {

int16_t desglosa_lista(int argc, char **, int, char **) {
  const char *step = "desglosa_lista";
  const char *p = argc == 3 ? upf_get_string(2) : nullptr;
  if (!p) return 4;
  const std::string text = p;
  char sep = ',';
  std::size_t pos = 0;
  header(text, sep, pos);
  if (pos < text.size()) ++pos;  // the '<' of the first entry
  int entries = 0;
  std::string parts[5];
  int part = 0;
  for (;;) {
    const std::size_t end = std::min(text.find_first_of(std::string("<>") + sep, pos), text.size());
    const std::string got = text.substr(pos, end - pos);
    if (got.size() > kPart) {
      report(step, format(UPF_T("Elemento de lista de más de %d caracteres: '%s'"), static_cast<int>(kPart), got.c_str()));
      return 10;
    }
    parts[part] = got;
    pos = end + 1;
    if (end < text.size() && text[end] != '<') {
      if (part < 4) ++part;
      parts[part].clear();
      continue;
    }
    if (part == 3) {
      ++entries;
      for (int k = 0; k < 4; ++k)
        if (upf_pack_retd(format("e%d_%d", k, entries).c_str(), parts[k].c_str()) != 0) {
          report(step, UPF_T("Error de asignación de memoria"));
          return 11;
        }
    }
    part = 0;
    if (end >= text.size()) break;
  }
  return static_cast<int16_t>(upf_pack_retd("entradas", std::to_string(entries).c_str()) == 0 ? 0 : 11);
}

int16_t seleccion_unica(int argc, char **argv, int, char **) {
  const char *step = "seleccion_unica";
  const char *list = nullptr, *buffer = nullptr;
  bool trim = false;
  if (!listParams(step, argc, argv, list, buffer, trim)) return 4;
  const std::string text = list;
  char sep = ',';
  std::size_t pos = 0;
  header(text, sep, pos);
  const std::size_t first = text.find(sep, pos);
  const std::size_t second = first == std::string::npos ? first : text.find(sep, first + 1);
  if (second == std::string::npos) {
    report(step, "No se encontraron asignaciones de campo en la lista");
    return 10;
  }
  return static_cast<int16_t>(metecampos(text.substr(second + 1), buffer, trim));
}

int16_t asigna(int argc, char **argv, int, char **) {
  const char *list = nullptr, *buffer = nullptr;
  bool trim = false;
  if (!listParams("asigna", argc, argv, list, buffer, trim)) return 4;
  return static_cast<int16_t>(metecampos(list, buffer, trim));
}

}  // extern "C"
