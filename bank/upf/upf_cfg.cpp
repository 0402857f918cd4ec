// Private configuration files of the bank servers: sections opened by a
// line "!KEY ..." (keys match without regard to case), holding definition
// lines "name = value"; '#' and ';' start comment lines and, outside double
// quotes, end a value; "$(NAME)" takes the value of an environment
// variable; "" stands for one double quote. Every definition read becomes
// an item of the caller's result buffer ("CONSTAN" unless it names
// another); a caller's variable table gets the values of the names it
// lists.
#include <cstring>

#include "upf_int.h"
#include "veq/bind_env.h"

namespace veq::upf {
namespace {

// Packs a failure's text as "mensaje" into "retd" and logs it at level 1.
int cfgFail(int code, const std::string &text) {
  upf_pack_buffer("retd", "mensaje", text.c_str());
  upf_log(1, "%s%s", text.c_str(), !text.empty() && text.back() == '\n' ? "" : "\n");
  return code;
}


// The value syntax; comments: '#' and ';' outside quotes end the value.
// whole: the text named in the message of a missing ')'.
int expand(const std::string &value, std::string &out, bool comments, const std::string &whole) {
  out.clear();
  const std::size_t n = value.size();
  for (std::size_t i = 0; i < n;) {
    const char c = value[i];
    if (comments && (c == '#' || c == ';')) {
      while (!out.empty() && is_blank(out.back())) out.pop_back();
      break;
    }
    if (c == '$') {
      const std::size_t from = i + 2 <= n ? i + 2 : n;  // the character after '$' is skipped unseen
      const std::size_t close = value.find(')', from);
      if (close == std::string::npos)
        return cfgFail(104, format(UPF_T("Línea '%s': paréntesis variable entorno sin cerrar\n"), whole.c_str()));
      const std::string name = value.substr(from, close - from);
      const char *v = veq_getenv(name.c_str());
      if (!v) return cfgFail(101, format("Variable de entorno '%s' no encontrada\n", name.c_str()));
      out += v;
      i = close + 1;
      continue;
    }
    if (c == '"') {
      if (i + 1 < n && value[i + 1] == '"') {
        out += '"';
        i += 2;
        continue;
      }
      const std::size_t close = value.find('"', i + 1);
      const std::size_t end = close == std::string::npos ? n : close;
      out.append(value, i + 1, end - i - 1);
      i = close == std::string::npos ? n : close + 1;
      continue;
    }
    out += c;
    ++i;
  }
  return 0;
}

}  // namespace
}  // namespace veq::upf

using namespace veq::upf;

int busca_clave(std::FILE *file, const char *key) {
  const std::string wanted = key ? key : "";
  std::string line;
  for (;;) {
    const int rc = file ? read_line(file, line) : -1;
    if (rc < 0) return cfgFail(103, "Error lectura fichero\n");
    if (rc == 0) return cfgFail(100, format("Clave '%s' no encontrada\n", wanted.c_str()));
    upf_log(4, "Leyendo '%s'\n", line.c_str());
    cut_trailing_blanks(line);
    std::size_t i = line.find_first_not_of(' ');
    if (i == std::string::npos || line[i] != '!') continue;
    const std::size_t end = line.find(' ', i + 1);
    const std::string found = line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
    if (ieq(found, wanted)) return 0;
  }
}

int carga_variables(std::FILE *file, upf_cfgvar *table, const char *buffer, upf_cfg_de de) {
  std::string line;
  for (;;) {
    const int rc = file ? read_line(file, line) : -1;
    if (rc < 0) return cfgFail(103, "Error lectura fichero\n");
    if (rc == 0) break;
    upf_log(4, "Procesando '%s'\n", line.c_str());
    cut_trailing_blanks(line);
    std::size_t i = 0;
    while (i < line.size() && is_blank(line[i])) ++i;
    if (i == line.size() || line[i] == '#' || line[i] == ';') continue;
    if (line[i] == '!') break;  // the next section's header
    const std::size_t eq = line.find('=', i);
    if (eq == std::string::npos) {
      const std::string text = format(UPF_T("Línea '%s': no contiene '='\n"), line.c_str());
      upf_pack_buffer("retd", "mensaje", text.c_str());
      upf_log(1, "%s", text.c_str());
      continue;
    }
    const std::string name = trim_blanks(line.substr(i, eq - i));
    const std::string raw = trim_blanks(line.substr(eq + 1));
    std::string value;
    if (int bad = expand(raw, value, true, line)) return bad;
    upf_pack_buffer(buffer ? buffer : "CONSTAN", name.c_str(), value.c_str());
    if (!table) continue;
    upf_log(2, "Comprobando '%s'...\n", name.c_str());
    for (int k = 0; table[k].name; ++k) {
      upf_log(2, "%d:'%s'<->'%s'\n", k, table[k].name, name.c_str());
      if (ieq(table[k].name, name)) {
        upf_log(2, "Encontrado...\n");
        table[k].value = value;
        table[k].found = 1;
      }
    }
  }
  for (int k = 0; table && table[k].name; ++k) {
    if (table[k].found != 1) {
      if (de == upf_cfg_de::kweups) {
        upf_log(1, "Variable '%s' no encontrada\n", table[k].name);
      } else {
        upf_log(1, "carga_ini: ");
        upf_log(1, UPF_T("Variable '%s' no encontrada en fichero privado de configuración\n"), table[k].name);
      }
      return 105;
    }
  }
  return 0;
}

int lee_cfg(const char *path, const char *key, upf_cfgvar *table, const char *buffer, upf_cfg_de de) {
  std::FILE *f = open_read(path);
  if (!f) return cfgFail(102, format("No se pudo abrir '%s'", path ? path : ""));
  int rc = busca_clave(f, key);
  if (rc == 0) {
    if (table) {
      upf_log(2, "Lista de asignaciones:\n");
      for (int k = 0; table[k].name; ++k) {
        upf_log(2, "%d: '%s'\n", k, table[k].name);
        table[k].found = 0;
      }
    }
    rc = carga_variables(f, table, buffer, de);
  }
  std::fclose(f);
  return rc;
}

int expande_valor(std::string &value, std::string &result) {
  value = trim_blanks(value);
  return expand(value, result, false, value);
}
