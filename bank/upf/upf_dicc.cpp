// The field dictionary: destination fields composed from the fields of a
// host transaction, loaded by "cargadic" (or CargaDefDiccio) and used by
// the "traduce" family of services.
//
// Dictionary file, one destination per line (lines of at most 253
// characters, '#' starts a comment line):
//
//   NAME [ (MakeUp)comment ] = piece&piece&...
//
// The description in brackets may follow the name; "(MakeUp)" names the
// make-up procedure applied to the value in a listing. Pieces: "SRC" (the
// whole source field), "SRC(p:n)" (n characters from position p, counted
// from 1, or back from the end when negative; n -1 for the rest) and
// "%PROC(argument)" (a procedure of the table below). Source values come
// from the input buffer (request parameter 2) without a leading '+'.
//
// In memory: one dictionary per process, a list of destinations in file
// order, each with its list of pieces. A failed load leaves none.
#include <strings.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "upf_int.h"
#include "veq/upf_svc.h"

namespace veq::upf {
namespace {

constexpr std::size_t kDiccLine = 253;
constexpr std::size_t kName = 31;
constexpr std::size_t kValue = 300;
constexpr std::size_t kListing = 2048;
constexpr std::size_t kListingUse = 2038;  // room kept free in the listing buffer

// The source fields of a request, for the procedures and the pieces.
struct sources {
  const image_index *index;
  int find(const std::string &name, std::string &out) const {
    const int rc = index->find(name, out);
    if (rc == 0 && !out.empty() && out[0] == '+') out.erase(0, 1);
    return rc;
  }
};

// A make-up procedure: 0 with the output, or 1 with the output holding an
// error text.
using procfn = int (*)(std::string &out, const std::string &in, const sources &src);

struct procedure {
  const char *name;
  const char *trace;
  procfn fn;
};

struct piece {
  int kind = 1;              // 1 field, 2 procedure
  std::string text;          // the source name, or the procedure's argument
  bool part = false;         // a field part (p:n)
  int position = 0, length = 0;
  const procedure *proc = nullptr;
};

struct destination {
  std::string name;
  std::optional<std::string> comment;
  const procedure *makeup = nullptr;
  std::vector<piece> method;
};

struct dictionary {
  bool loaded = false;
  std::vector<destination> entries;
};

dictionary &dic() {
  static dictionary d;
  return d;
}

void enter(const char *trace) { upf_log(3, "%s %s: >\n", upf_timestamp(), trace); }
void leave(const char *trace) { upf_log(3, "%s %s: <<<\n", upf_timestamp(), trace); }

// Packs the text as "mensaje" into "retd" and logs it at level 1.
int fail(const char *trace, int code, const std::string &text) {
  upf_pack_retd("mensaje", text.c_str());
  upf_log(1, "%s %s: %s\n", upf_timestamp(), trace, text.c_str());
  return code;
}

std::string missing(const std::string &field) { return format("No se encuentra el campo '%s'\n", field.c_str()); }

int signo(std::string &out, const std::string &in, const sources &src) {
  enter("signo");
  std::string v;
  if (src.find(in, v) != 0) return out = missing(in), 1;
  out = std::strtod(v.c_str(), nullptr) < 0 ? "1" : "0";
  return 0;
}

int quitaSigno(std::string &out, const std::string &in, const sources &src) {
  enter("QuitaSigno");
  std::string v;
  if (src.find(in, v) != 0) return out = missing(in), 1;
  if (!v.empty() && v[0] == '-') v.erase(0, 1);
  out = v;
  return 0;
}

int trunca(std::string &out, const std::string &in, const sources &src) {
  enter("Trunca");
  const std::size_t comma = in.find(',');
  if (comma == std::string::npos) {
    out = format(UPF_T("Función %%TRUNCA(%s) : sintaxis errónea. Correcto: %%TRUNCA(campo,longitud)\n"), in.c_str());
    return 1;
  }
  const std::string field = in.substr(0, comma), len = in.substr(comma + 1);
  char *end = nullptr;
  const long n = std::strtol(len.c_str(), &end, 10);
  if (len.empty() || *end || n < 1) {
    out = format(UPF_T("Función %%TRUNCA(%s) : '%s' no es válido como longitud de truncado\n"), in.c_str(), len.c_str());
    return 1;
  }
  std::string v;
  if (src.find(field, v) != 0) return out = missing(in), 1;
  out = v.substr(0, static_cast<std::size_t>(std::min<long>(n, static_cast<long>(v.size()))));
  return 0;
}

// '.' after the first character becomes ','; the last ',' separates the
// decimals. Integer parts of more than four characters take a '.' before
// every third character counted back from the separator; a leading sign
// stays in front and is not counted.
int maquillaImporte(std::string &out, const std::string &in, const sources &) {
  enter("MaquillaImporte");
  std::string s = in;
  for (std::size_t i = 1; i < s.size(); ++i)
    if (s[i] == '.') s[i] = ',';
  const std::size_t sign = !s.empty() && (s[0] == '+' || s[0] == '-') ? 1 : 0;
  const std::size_t sep = std::min(s.rfind(','), s.size());
  std::string whole = s.substr(sign, sep - sign);
  if (whole.size() > 4)
    for (std::size_t k = whole.size() - 3; k > 0; k = k > 3 ? k - 3 : 0) whole.insert(k, 1, '.');
  out = s.substr(0, sign) + whole + s.substr(sep);
  return 0;
}

int maquillaFecha(std::string &out, const std::string &in, const sources &) {
  enter("MaquillaFecha");
  out = in.size() == 6 ? in.substr(4, 2) + "/" + in.substr(2, 2) + "/" + in.substr(0, 2) : in;
  return 0;
}

int maquillaByof(std::string &out, const std::string &in, const sources &) {
  enter("MaquillaByof");
  out = in.size() == 6 ? in.substr(0, 2) + "/" + in.substr(2) : in;
  return 0;
}

int maquillaFolio(std::string &out, const std::string &in, const sources &) {
  enter("MaquillaFolio");
  out = in.empty() ? in : in.substr(0, in.size() - 1) + "-" + in.back();
  return 0;
}

constexpr procedure kProcedures[] = {
    {"SIGNO", "signo", signo},
    {"VALOR_ABSOLUTO", "QuitaSigno", quitaSigno},
    {"TRUNCA", "Trunca", trunca},
    {"MaquillaImporte", "MaquillaImporte", maquillaImporte},
    {"MaquillaFecha", "MaquillaFecha", maquillaFecha},
    {"MaquillaByof", "MaquillaByof", maquillaByof},
    {"MaquillaFolio", "MaquillaFolio", maquillaFolio},
};

const procedure *findProcedure(const std::string &name) {
  for (const procedure &p : kProcedures)
    if (strcasecmp(p.name, name.c_str()) == 0) return &p;
  return nullptr;
}


// The next blank-separated token from i on.
std::string token(const std::string &s, std::size_t &i) {
  while (i < s.size() && is_blank(s[i])) ++i;
  const std::size_t start = i;
  while (i < s.size() && !is_blank(s[i])) ++i;
  return s.substr(start, i - start);
}

// Source names: 1 to 31 characters, none of them a blank, a tab, '&', '(',
// ')', ':' or '='.
bool EsFidValido(const std::string &name) {
  const bool ok = !name.empty() && name.size() <= kName && name.find_first_of(" \t&():=") == std::string::npos;
  if (!ok) upf_log(1, UPF_T("'%s' no es válido como identificador de campo\n"), name.c_str());
  return ok;
}

bool integer(const std::string &s, int &out) {
  char *end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end || v < -100000 || v > 100000) return false;
  out = static_cast<int>(v);
  return true;
}

// One piece of a method into the entry; 0 or 6 (reported).
int ProcesaPieza(int lineno, destination &d, const std::string &text) {
  const char *trace = "ProcesaMetodo";
  const std::string t = trim_blanks(text);
  const std::size_t open = t.find('(');
  if (open != std::string::npos && t.back() != ')')
    return fail(trace, 6, format(UPF_T("Diccionario, línea %d: Hay un paréntesis sin cerrar en el campo destino '%s'"),
                                 lineno, d.name.c_str()));
  const std::string head = trim_blanks(t.substr(0, open));
  const std::string inside = open == std::string::npos ? "" : trim_blanks(t.substr(open + 1, t.size() - open - 2));
  piece p;
  if (!head.empty() && head[0] == '%') {
    p.kind = 2;
    p.proc = findProcedure(head.substr(1));
    if (!p.proc)
      return fail(trace, 6, format(UPF_T("Diccionario, línea %d, campo destino '%s': no se encuentra el procdimiento '%s'"),
                                   lineno, d.name.c_str(), head.substr(1).c_str()));
    if (inside.size() > kName)
      return fail(trace, 6, format(UPF_T("Diccionario, línea %d, campo destino '%s': Argumentos no válidos en el campo origen '%s'"),
                                   lineno, d.name.c_str(), t.c_str()));
    p.text = inside;
    d.method.push_back(p);
    return 0;
  }
  if (!EsFidValido(head))
    return fail(trace, 6, format(UPF_T("Diccionario, línea %d, campo destino '%s': el identificador '%s' no es válido"), lineno,
                                 d.name.c_str(), head.c_str()));
  p.text = head;
  if (open != std::string::npos) {
    const std::size_t colon = inside.find(':');
    if (colon == std::string::npos)
      return fail(trace, 6, format(UPF_T("Diccionario, línea %d, campo destino '%s': Falta ':' en el campo origen '%s'"), lineno,
                                   d.name.c_str(), t.c_str()));
    p.part = true;
    if (!integer(trim_blanks(inside.substr(0, colon)), p.position) || !integer(trim_blanks(inside.substr(colon + 1)), p.length) ||
        p.position == 0 || p.length == 0 || p.length < -1)
      return fail(trace, 6, format(UPF_T("Diccionario, línea %d, campo destino '%s': Argumentos no válidos en el campo origen '%s'"),
                                   lineno, d.name.c_str(), t.c_str()));
  }
  d.method.push_back(p);
  return 0;
}

// One line of the file; 0 or 6 (reported).
int ProcesaLineaDiccio(std::string line, int lineno) {
  const char *trace = "ProcesaLineaDiccio";
  upf_log(4, UPF_T("línea %d='%s'\n"), lineno, line.c_str());
  cut_trailing_blanks(line);
  std::size_t i = 0;
  while (i < line.size() && is_blank(line[i])) ++i;
  if (i == line.size() || line[i] == '#') return 0;
  const std::size_t start = i;
  while (i < line.size() && !is_blank(line[i]) && line[i] != '[') ++i;
  destination d;
  d.name = line.substr(start, i - start);
  if (d.name.size() > kName)
    return fail(trace, 6, format(UPF_T("Diccionario, línea %d: el nombre '%s' tiene más de 31 caracteres"), lineno, d.name.c_str()));
  while (i < line.size() && is_blank(line[i])) ++i;
  const std::size_t close = i < line.size() && line[i] == '[' ? line.find(']', i) : std::string::npos;
  if (close != std::string::npos) {
    const std::string inner = trim_blanks(line.substr(i + 1, close - i - 1));
    if (inner.empty())
      return fail(trace, 6, format(UPF_T("Diccionario, línea %d: Comentario mal construido"), lineno));
    std::string comment = inner;
    if (inner[0] == '(') {
      const std::size_t end = inner.find(')');
      if (end == std::string::npos)
        return fail(trace, 6, format(UPF_T("Diccionario, línea %d: Función de maquillaje mal definida"), lineno));
      const std::string fn = trim_blanks(inner.substr(1, end - 1));
      d.makeup = findProcedure(fn);
      if (!d.makeup)
        return fail(trace, 6, format(UPF_T("Diccionario, línea %d, campo destino '%s': no se encuentra la función de maquillaje '%s'"),
                                     lineno, d.name.c_str(), fn.c_str()));
      comment = trim_blanks(inner.substr(end + 1));
    }
    if (!comment.empty()) d.comment = comment;
    i = close + 1;
  }
  const std::string eq = token(line, i);
  if (eq != "=")
    return fail(trace, 6, format(UPF_T("Diccionario, línea %d: Se encontró '%s' donde se buscaba '='"), lineno, eq.c_str()));
  const std::string method = token(line, i);
  dictionary &dd = dic();
  dd.entries.push_back(std::move(d));
  destination &entry = dd.entries.back();
  if (method.empty())
    return fail(trace, 6, format(UPF_T("Diccionario, línea %d: Campo destino '%s' debe tener un método de composición"), lineno,
                                 entry.name.c_str()));
  for (std::size_t from = 0;;) {
    const std::size_t amp = method.find('&', from);
    if (int rc = ProcesaPieza(lineno, entry, method.substr(from, amp == std::string::npos ? std::string::npos : amp - from)))
      return rc;
    if (amp == std::string::npos) break;
    from = amp + 1;
  }
  return 0;
}

void ImprimeDiccionario() {
  if (upf_trace_level < 2) return;
  const char *ts = upf_timestamp();
  upf_log(2, "%s %s: LISTA DEL CONTENIDO DEL DICCIONARIO\n", ts, "ImprimeDiccionario");
  for (const destination &d : dic().entries) {
    upf_log(2, "%s %s: CAMPO '%s': --------------------------------\n", ts, "ImprimeDiccionario", d.name.c_str());
    if (d.comment) upf_log(2, "%s %s: Comentario:'%s'\n", ts, "ImprimeDiccionario", d.comment->c_str());
    for (const piece &p : d.method) {
      if (p.kind == 1)
        upf_log(2, "%s %s:        Campo '%s', (%d:%d)\n", ts, "ImprimeDiccionario", p.text.c_str(), p.position, p.length);
      else
        upf_log(2, "%s %s:        Llamar al procedimiento %s con argumento '%s'\n", ts, "ImprimeDiccionario", p.proc->name,
                p.text.c_str());
    }
  }
}

// A destination's value (at most 300 characters); false with an
// information text when a source is missing or a piece fails.
bool ConstruyeCampo(const destination &d, const sources &src, std::string &value) {
  value.clear();
  if (src.find(d.name, value) == 0) {
    upf_log(5, UPF_T("El campo destino ya está, y contiene '%s'\n"), value.c_str());
    return true;
  }
  for (const piece &p : d.method) {
    std::string part;
    if (p.kind == 1) {
      upf_log(5, "Campo:'%s'\n", p.text.c_str());
      if (src.find(p.text, part) != 0) {
        value = format("No se encuentra el campo fuente '%s'", p.text.c_str());
        return false;
      }
      upf_log(5, "Contenido:'%s'\n", part.c_str());
      if (p.part) {
        upf_log(5, UPF_T("Posición:%d;longitud:%d\n"), p.position, p.length);
        const long size = static_cast<long>(part.size());
        const long start = p.position > 0 ? p.position - 1 : size + p.position;
        const long n = p.length == -1 ? size - start : p.length;
        if (start < 0 || start >= size || start + n > size) {
          value = format(UPF_T("%s(%d:%d) fuera de límites"), p.text.c_str(), p.position, p.length);
          return false;
        }
        part = part.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(n));
      }
    } else {
      upf_log(5, "Procedimiento:'%s'\n", p.proc->name);
      std::string out;
      if (p.proc->fn(out, p.text, src) != 0) {
        value = format("Campo destino '%s', procedimiento '%s': %s", d.name.c_str(), p.proc->name, out.c_str());
        return false;
      }
      part = out;
    }
    upf_log(5, UPF_T("cam antes: '%s'. trozo: '%s'\n"), value.c_str(), part.c_str());
    value += part;
    upf_log(5, UPF_T("cam después: '%s'\n"), value.c_str());
  }
  if (value.size() > kValue) value.resize(kValue);
  return true;
}

// Lines of at most w columns into "retd" as "linea_<n>", then "lineas".
int ImprimePorLineas(const std::string &text, std::size_t w) {
  enter(UPF_T("ImprimePorLíneas"));
  upf_log(5, "texto='%s',columnas=%d\n", text.c_str(), static_cast<int>(w));
  int n = 0;
  for (std::size_t pos = 0;;) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    if (pos >= text.size()) break;
    std::string line;
    if (text.size() - pos <= w) {  // what is left fits: the last line
      line = text.substr(pos);
      pos = text.size();
    } else {
      line = text.substr(pos, w);
      if (text[pos + w] == ' ' || line.back() == ' ') {
        pos += w;
      } else if (const std::size_t b = line.rfind(' '); b != std::string::npos) {
        line.resize(b);
        pos += b + 1;
      } else {
        pos += w;  // one word longer than the line: cut hard
      }
    }
    const std::string item = "linea_" + std::to_string(++n);
    upf_log(5, "%s='%s'\n", item.c_str(), line.c_str());
    if (upf_pack_retd(item.c_str(), line.c_str()) != 0)
      return fail("ImprimePorLineas", 11, UPF_T("Error de asignación de memoria"));
  }
  if (upf_pack_retd("lineas", std::to_string(n).c_str()) != 0)
    return fail("ImprimePorLineas", 11, UPF_T("Error de asignación de memoria"));
  return 0;
}

int Traduce(int argc, char **argv) {
  const char *trace = "Traduce";
  const std::string fn = argc > 1 && argv[1] ? argv[1] : "";
  const bool listing = fn == "traduce_para_listado";
  const bool info = fn == "traduce_con_info", denom = fn == "traduce_con_denom";
  if (argc < 3 || argc > 5) return fail(trace, 4, UPF_T("Parámetros erróneos, consultar notas de referencia"));
  const char *needListing = UPF_T("Faltan cadena de separación y/o nº columnas, consultar notas de referencia");
  if (listing && argc != 5) return fail(trace, 4, needListing);
  if (!dic().loaded) return fail(trace, 13, UPF_T("No se ha leido el diccionario con éxito anteriormente"));
  if (!is_image(argv[2])) return fail(trace, 4, "No se ha encontrado el buffer de entrada");
  std::string buffer = upf_reply_buffer(), separator;
  std::size_t columns = 0;
  if (listing) {
    int cols = 0;
    if (is_image(argv[3]) || is_image(argv[4]) || !integer(argv[4], cols) || cols < 1)
      return fail(trace, 4, needListing);
    separator = argv[3];
    columns = static_cast<std::size_t>(cols);
  } else if (argc > 3) {
    if (is_image(argv[3])) return fail(trace, 4, UPF_T("Parámetros erróneos, consultar notas de referencia"));
    buffer = argv[3];
  }
  const image_index index(argv[2]);
  const sources src{&index};
  std::string list;
  for (const destination &d : dic().entries) {
    enter("TrataCampoDiccionario");
    std::string value;
    const bool ok = ConstruyeCampo(d, src, value);
    int packed = 0;
    if (ok && listing) {
      std::string shown = value;
      if (d.makeup && d.makeup->fn(shown, value, src) != 0) return 10;
      const std::string add = (d.comment ? *d.comment : d.name) + "=" + shown + separator;
      if (list.size() + add.size() > kListingUse)
        return fail(trace, 12,
                    format(UPF_T("La cadena para listado ocupa más de los %d bytes que se reservaron"), static_cast<int>(kListing)));
      list += add;
    } else if (ok) {
      packed = upf_pack_buffer(buffer.c_str(), d.name.c_str(), value.c_str());
      if (packed == 0 && denom)
        packed = upf_pack_buffer(buffer.c_str(), ("denom_" + d.name).c_str(), (d.comment ? *d.comment : d.name).c_str());
    } else if (info) {
      packed = upf_pack_buffer(buffer.c_str(), ("info_" + d.name).c_str(), value.c_str());
    }
    if (packed != 0) return fail(trace, 11, UPF_T("Error de asignación de memoria"));
  }
  if (!listing) return 0;
  if (!list.empty()) list.resize(list.size() - separator.size());
  return ImprimePorLineas(list, columns);
}

}  // namespace

void dicc_reset() { dic() = dictionary{}; }

}  // namespace veq::upf

using namespace veq::upf;

void DescargaDiccionario() {
  upf_log(3, "%s %s: >\n", upf_timestamp(), "DescargaDiccionario");
  dic() = dictionary{};
}

int CargaDefDiccio(const char *path) {
  const char *trace = "CargaDefDiccio";
  upf_log(3, "%s %s: >\n", upf_timestamp(), trace);
  DescargaDiccionario();
  std::FILE *f = open_read(path);
  if (!f) return fail(trace, 5, format("No se pudo abrir el fichero de diccionario de campos '%s'", path ? path : ""));
  std::string line;
  int rc = 0, got = 0;
  for (int lineno = 1; rc == 0 && (got = read_line(f, line, kDiccLine)) > 0; ++lineno) rc = ProcesaLineaDiccio(line, lineno);
  std::fclose(f);
  if (rc == 0 && got < 0)
    rc = fail(trace, 7, format(UPF_T("Error de lectura del fichero de definición de formato de diccionario '%s'"), path));
  if (rc != 0) {
    DescargaDiccionario();
    return rc;
  }
  dic().loaded = true;
  ImprimeDiccionario();
  upf_log(3, "%s %s: <<<\n", upf_timestamp(), trace);
  return 0;
}

extern "C" int16_t cargadic(int argc, char **, int, char **) {
  const char *trace = "CargaDiccionario";
  const char *path = argc == 3 ? upf_get_string(2) : nullptr;
  if (!path) return static_cast<int16_t>(fail(trace, 4, UPF_T("Parámetros erróneos, consultar notas de referencia")));
  return static_cast<int16_t>(CargaDefDiccio(path));
}

extern "C" int16_t traduce(int argc, char **argv, int, char **) {
  enter("Traduce");
  const int rc = Traduce(argc, argv);
  leave("Traduce");
  return static_cast<int16_t>(rc);
}
