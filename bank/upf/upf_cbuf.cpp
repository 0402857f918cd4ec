// Send-buffer composition (compbuf): the host send buffer of a transaction
// key laid out from the fields of an input buffer, as two files describe.
//
// Properties file, one line per delimiter, 13 characters (trailing blanks
// cut): columns 0-1 the delimiter code in hex, 2-5 the input field it
// carries (blanks trimmed), 6 the type (1 numeric, any other digit
// alphanumeric), 7-9 the minimum length (the field is padded to it), 10-12
// the maximum length.
// Attributes file, one line per transaction key: 4 characters not read,
// the six-character key, '!', then 1 to 75 groups of eight characters:
// the delimiter code in hex, '*', the transaction type that sends it (0:
// every type), the mandatory digit (not 0: present and not blank), the
// application digit (0 internal: sent by internal and external
// compositions, 1 external: by external ones only), a digit not read and
// '!' (the last group may leave its '!' out). Both files hold two lines at
// least; a line longer than 4 + 6 + 1 + 75 * 8 = 611 characters leaves the
// file without lines.
//
// Send buffer ("mensaje" of "retd"): per delimiter sent, '^', the code
// byte and the field's value; at the end '^' and the byte 0xFF. Values:
// alphanumeric padded with blanks to the minimum; numeric without '+',
// '.' kept only in the external number mode, padded with leading '0's,
// and when negative with the sign in the zone half of the last byte
// (0xD0 | low four bits); then '-', '&' and '/' written as "^m", "^[" and
// "^O".
//
// The tables load once per process: from the moment they exist a later
// load only reports 4, and after a failed load composition is refused.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <vector>

#include "upf_int.h"
#include "veq/upf_svc.h"

namespace veq::upf {
namespace {

constexpr std::size_t kGroups = 75;
constexpr std::size_t kLineMax = 4 + 6 + 1 + kGroups * 8;
constexpr int kInputParam = 4;

struct property {
  uint8_t code;
  std::string name;
  int tipo, min, max;
};

struct delimiter {
  uint8_t code;
  int prop;  // index of its property
  int tipo, oblig, apli;
};

struct attribute {
  std::string key;
  std::vector<delimiter> delims;
};

struct composer {
  bool tables = false;  // the tables exist: no later load
  std::vector<property> props;
  std::array<int, 256> byCode{};
  std::vector<attribute> attrs;  // sorted by key
  std::string atributos, propiedades;
  int estado = -1;
  bool externo = true;  // number mode
  composer() { byCode.fill(-1); }
};

composer &cb() {
  static composer c;
  return c;
}

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int number3(const std::string &s, std::size_t at) {
  for (std::size_t i = at; i < at + 3; ++i)
    if (!isDigit(s[i])) return -1;
  return std::atoi(s.substr(at, 3).c_str());
}

// All lines of a file, trailing blanks cut: 0, 1 a line too long (no
// lines), -1 a read error.
int readLines(std::FILE *f, std::vector<std::string> &lines) {
  lines.clear();
  std::string line;
  bool tooLong = false;
  int rc = 0;
  while ((rc = read_line(f, line, kLineMax + 1)) > 0) {
    if (line.size() > kLineMax) tooLong = true;
    cut_trailing_blanks(line);
    lines.push_back(line);
  }
  if (rc < 0) return -1;
  if (tooLong) lines.clear();
  return tooLong ? 1 : 0;
}

int loadProperties(const std::vector<std::string> &lines) {
  composer &c = cb();
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string &l = lines[n];
    const int lineno = static_cast<int>(n + 1);
    upf_log(5, UPF_T("compbuf:fich. propiedades línea %d: '%s'\n"), lineno, l.c_str());
    if (l.size() != 13) {
      upf_log(1, UPF_T("compbuf:Longitud incorrecta en línea %d de fichero de propiedades: '%s'\n"), lineno, l.c_str());
      return 2;
    }
    property p{};
    const int hi = hex(l[0]), lo = hex(l[1]);
    std::string name = l.substr(2, 4);
    name.erase(0, name.find_first_not_of(' '));
    cut_trailing_blanks(name);
    p.name = name;
    p.tipo = l[6] - '0';
    p.min = number3(l, 7);
    p.max = number3(l, 10);
    // A code 0 would cut the send buffer, which travels as a text.
    if (hi < 0 || lo < 0 || (hi | lo) == 0 || name.empty() || !isDigit(l[6]) || p.min < 0 || p.max < 0) {
      upf_log(1, UPF_T("compbuf:Error de sintaxis en línea %d de fichero de propiedades: '%s'\n"), lineno, l.c_str());
      return 2;
    }
    p.code = static_cast<uint8_t>(hi << 4 | lo);
    upf_log(5, "compbuf:     dd=%02x\n", p.code);
    upf_log(5, "compbuf:     nombre_campo='%s'\n", p.name.c_str());
    upf_log(5, "compbuf:     p='%d'\n", p.tipo);
    upf_log(5, "compbuf:     min=%02d\n", p.min);
    upf_log(5, "compbuf:     max=%02d\n", p.max);
    if (c.byCode[p.code] < 0) c.byCode[p.code] = static_cast<int>(c.props.size());
    c.props.push_back(p);
  }
  return 0;
}

int loadAttributes(const std::vector<std::string> &lines) {
  composer &c = cb();
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string &l = lines[n];
    const int lineno = static_cast<int>(n + 1);
    const std::size_t bang = l.find('!');
    if (bang == std::string::npos || bang != 10) {
      upf_log(1, UPF_T("compbuf: Clave incorrecta en línea %d de fichero de atributos\n"), lineno);
      return 2;
    }
    attribute a;
    a.key = l.substr(4, 6);
    const std::string rest = l.substr(bang + 1) + "!";
    const std::size_t groups = rest.size() / 8;
    if (groups < 1 || groups > kGroups) {
      upf_log(1, UPF_T("compbuf: Fich. atributos- lín %d: Hay %d atributos (nulo o excede máximo)\n"), lineno,
              static_cast<int>(groups));
      return 2;
    }
    for (std::size_t g = 0; g < groups; ++g) {
      const char *p = rest.c_str() + 8 * g;
      const int at = static_cast<int>(g + 1);
      const int hi = hex(p[0]), lo = hex(p[1]);
      if (hi < 0 || lo < 0 || p[2] != '*' || !isDigit(p[3]) || !isDigit(p[4]) || !isDigit(p[5]) || !isDigit(p[6]) ||
          p[7] != '!') {
        upf_log(1, UPF_T("Error sintaxis fichero atributos: línea %d, atributo %d\n"), lineno, at);
        return 2;
      }
      delimiter d{};
      d.code = static_cast<uint8_t>(hi << 4 | lo);
      d.prop = c.byCode[d.code];
      if (d.prop < 0) {
        upf_log(1, UPF_T("Fich. atributos línea %d, delimitador %d='%x': no definido en fichero propiedades\n"), lineno, at,
                d.code);
        return 2;
      }
      if (p[5] != '0' && p[5] != '1') {
        upf_log(1,
                UPF_T("Fich. atributos línea %d, delimitador %d='%x': '%c' no es un valor válido para aplicación origen, "
                      "sólo 0 (interna) o 1 (externa)\n"),
                lineno, at, d.code, p[5]);
        return 2;
      }
      d.tipo = p[3] - '0';
      d.oblig = p[4] - '0';
      d.apli = p[5] - '0';
      const int li = static_cast<int>(n), di = static_cast<int>(g);
      upf_log(5, "compbuf:    [%d,%d]->dd       =%d\n", li, di, d.code);
      upf_log(5, "compbuf:    [%d,%d]->noentprop=%d\n", li, di, d.prop);
      upf_log(5, "compbuf:    [%d,%d]->tipo     =%d\n", li, di, d.tipo);
      upf_log(5, "compbuf:    [%d,%d]->es_oblig =%d\n", li, di, d.oblig);
      upf_log(5, "compbuf:    [%d,%d]->apli     =%d\n", li, di, d.apli);
      a.delims.push_back(d);
    }
    c.attrs.push_back(std::move(a));
  }
  std::stable_sort(c.attrs.begin(), c.attrs.end(), [](const attribute &x, const attribute &y) { return x.key < y.key; });
  return 0;
}

// Opens, counts and reads both files; the tables exist once both have
// been counted.
int cbufLoad() {
  composer &c = cb();
  std::FILE *fa = open_read(c.atributos.c_str());
  if (!fa) {
    upf_log(1, "Compbuf:error apertura fichero atributos %s\n", c.atributos.c_str());
    return 1;
  }
  std::FILE *fp = open_read(c.propiedades.c_str());
  if (!fp) {
    std::fclose(fa);
    upf_log(1, "Compbuf:error apertura fichero propiedades %s\n", c.propiedades.c_str());
    return 1;
  }
  std::vector<std::string> attrLines, propLines;
  const int ra = readLines(fa, attrLines), rp = readLines(fp, propLines);
  std::fclose(fa);
  std::fclose(fp);
  if (ra < 0 || rp < 0) {
    upf_log(1, UPF_T("Error al contar línea de fichero %d\n"), ra < 0 ? 1 : 2);
    if (ra < 0) upf_log(1, "%s", UPF_T("compbuf:Error físico de lectura de fichero de atributos\n"));
    else upf_log(1, "%s", UPF_T("compbuf:Error físico de lectura de fichero de propiedades\n"));
    return 1;
  }
  if (attrLines.size() < 2) {
    upf_log(1, UPF_T("compbuf:El fichero de atributos sólo tiene %d líneas\n"), static_cast<int>(attrLines.size()));
    return 1;
  }
  if (propLines.size() < 2) {
    upf_log(1, UPF_T("compbuf:El fichero de propiedades sólo tiene %d líneas\n"), static_cast<int>(propLines.size()));
    return 1;
  }
  upf_log(4, "Longitud fichero atributos: %u\n", static_cast<unsigned>(attrLines.size()));
  upf_log(4, UPF_T("Tamaño de LINEA_ATRDEL: %u\n"), 610u);
  c.tables = true;
  if (int rc = loadProperties(propLines)) {
    upf_log(1, "compbuf:Error en carga de fichero de propiedades\n");
    return rc;
  }
  if (int rc = loadAttributes(attrLines)) {
    upf_log(1, "compbuf:Error en carga de fichero de atributos\n");
    return rc;
  }
  return 0;
}

// The numeric form of a value: false when it holds a character other than
// digits and '.' (behind a leading sign).
bool numeric(std::string &v) {
  std::size_t i = 0;
  if (i < v.size() && v[i] == '+') ++i;
  bool negative = false;
  if (i < v.size() && v[i] == '-') {
    negative = true;
    ++i;
  }
  std::string out;
  for (; i < v.size(); ++i) {
    if (v[i] == '.') {
      if (cb().externo) out += '.';
    } else if (isDigit(v[i])) {
      out += v[i];
    } else {
      return false;
    }
  }
  if (negative && !out.empty()) out.back() = static_cast<char>(0xD0 | (out.back() & 0x0F));
  v = out;
  return true;
}

void markField(const char *code, const std::string &name) {
  if (code) upf_pack_retd("errorcode", code);
  upf_pack_retd("campomal", name.c_str());
}

// One delimiter's field appended to the buffer: 0, or 1 / 2 (reported).
int cbufField(const delimiter &d, const image_index &input, std::string &out) {
  const property &p = cb().props[static_cast<std::size_t>(d.prop)];
  std::string v;
  if (input.find(p.name, v) != 0) {
    if (d.oblig) {
      upf_log(1, UPF_T("compbuf: No se encontró el campo obligatorio '%s'\n"), p.name.c_str());
      markField(nullptr, p.name);
      return 2;
    }
    upf_log(4, UPF_T("compbuf: Campo '%s' opcional no existe. No se añade.\n"), p.name.c_str());
    return 0;
  }
  upf_log(4, "compbuf: Contenido del campo '%s': '%s'\n", p.name.c_str(), v.c_str());
  if (v.find_first_not_of(' ') == std::string::npos) {
    if (d.oblig) {
      upf_log(1, "compbuf: Campo '%s' obligatorio sin rellenar\n", p.name.c_str());
      markField("1", p.name);
      return 1;
    }
    upf_log(4, UPF_T("compbuf: Campo '%s' opcional vacío. No se añade.\n"), p.name.c_str());
    return 0;
  }
  if (p.tipo != 1) {
    upf_log(4, "%s", UPF_T("Campo alfanumérico.\n"));
    upf_pad_right(v, p.min);
  } else {
    const std::string given = v;
    if (!numeric(v)) {
      upf_log(1, UPF_T("compbuf: Campo '%s'='%s' debería ser numérico y no lo es\n"), p.name.c_str(), given.c_str());
      markField("2", p.name);
      return 1;
    }
    upf_pad_zeros(v, p.min);
  }
  upf_log(4, "Campo:'%s'\n", v.c_str());
  upf_log(4, "       12345678901234567890123456789012345678901234567890\n");
  if (v.size() > static_cast<std::size_t>(p.max)) {
    upf_log(1, UPF_T("compbuf: Longitud campo '%s'(%s) excede máximo (%d)\n"), p.name.c_str(), v.c_str(), p.max);
    markField("3", p.name);
    return 1;
  }
  std::string escaped;
  for (char c : v) {
    if (c == '-') escaped += "^m";
    else if (c == '&') escaped += "^[";
    else if (c == '/') escaped += "^O";
    else escaped += c;
  }
  upf_log(4, UPF_T("Campo OK. Después de tratamiento : '%s'\n"), escaped.c_str());
  out += '^';
  out += static_cast<char>(d.code);
  out += escaped;
  upf_log(2, "[%03d]\xFA%s\xFA\n", d.code, escaped.c_str());
  return 0;
}

void dump(const std::string &buf) {
  if (upf_trace_level < 4) return;
  upf_log(4, "%s", UPF_T("\ncompbuf: Estructura del buffer de envío\n"));
  upf_log(4, "---------------------------------------\n");
  upf_log(4, "Pos.  ASCII  Hexa  Decimal \n");
  upf_log(4, "---------------------------\n");
  for (std::size_t i = 0; i < buf.size(); ++i) {
    const auto b = static_cast<unsigned char>(buf[i]);
    upf_log(4, "%04d     %c     %02x      %03u\n", static_cast<int>(i), b, b, b);
  }
}

}  // namespace

void cbuf_reset() { cb() = composer{}; }

}  // namespace veq::upf

using namespace veq::upf;

int compbuf_estado() { return cb().estado; }

int compbuf_inicializa(const char *atributos, const char *propiedades) {
  composer &c = cb();
  if (atributos) c.atributos = atributos;
  if (propiedades) c.propiedades = propiedades;
  upf_log(4, "Compbuf:Filename_atributos='%s'\n", c.atributos.c_str());
  upf_log(4, "Compbuf:Filename_propiedades='%s'\n", c.propiedades.c_str());
  int rc = 4;
  if (c.tables) {
    upf_log(1, "Compbuf: Ya se cargaron los ficheros\n");
  } else {
    rc = cbufLoad();
    c.estado = rc;
  }
  log_write(UPF_T("compbuf: Inicialización de composición de buffer de envío. Resultado: %d\n"), rc);
  return rc;
}

int compbuf_propiedad(int code, std::string &name, int &entry) {
  const composer &c = cb();
  if (c.props.empty()) return -1;
  if (code < 0 || code > 255 || c.byCode[code] < 0) return 0;
  entry = c.byCode[code];
  name = c.props[entry].name;
  return 1;
}

int ComponeBuffer(const char *clave, int tipo, int externa) {
  composer &c = cb();
  if (c.estado == -1) {
    upf_log(1, "%s", UPF_T("compbuf:No se había inicializado compbuf\n"));
    return 2;
  }
  if (c.estado != 0) {
    upf_log(1, UPF_T("compbuf: Inicialización de compbuf había sido incorrecta. Código=%d\n"), c.estado);
    return 2;
  }
  const std::string key = clave ? clave : "";
  if (key.size() != 6) {
    upf_log(1, UPF_T("compbuf: Clave '%s' no tiene formato válido\n"), key.c_str());
    return 3;
  }
  if (tipo < 1 || tipo > 9) {
    upf_log(1, UPF_T("compbuf: Tipo '%d' no válido - Debe estar entre 1 y 9\n"), tipo);
    return 3;
  }
  const auto it = std::lower_bound(c.attrs.begin(), c.attrs.end(), key,
                                   [](const attribute &a, const std::string &k) { return a.key < k; });
  if (it == c.attrs.end() || it->key != key) {
    upf_log(1, "compbuf: Clave '%s' no definida\n", key.c_str());
    return 3;
  }
  const framework &f = fw();
  const image_index input(f.argc > kInputParam && f.argv ? f.argv[kInputParam] : nullptr);
  std::string buf;
  upf_log(4, "compbuf: hay %d delimitadores\n", static_cast<int>(it->delims.size()));
  for (std::size_t i = 0; i < it->delims.size(); ++i) {
    const delimiter &d = it->delims[i];
    upf_log(4, "compbuf: hay delimitador %x\n", static_cast<unsigned>(i));
    if ((d.tipo != 0 && d.tipo != tipo) || (!externa && d.apli == 1)) continue;
    if (int rc = cbufField(d, input, buf)) return rc;
  }
  buf += '^';
  buf += '\xFF';
  dump(buf);
  upf_log(3, "\ncompbuf: Buffer\n");
  if (upf_pack_retd("mensaje", buf.c_str()) != 0) return 11;
  return 0;
}

extern "C" int16_t compbuf_init(int argc, char **, int, char **) {
  const char *step = "compbuf_init";
  upf_log(3, "%s: >\n", step);
  const char *attr = argc == 4 ? upf_get_string(2) : nullptr;
  const char *prop = argc == 4 ? upf_get_string(3) : nullptr;
  if (!attr || !prop) {
    report(step, UPF_T("Llamada a compbuf_init con nº de parámetros erróneo"));
    return 4;
  }
  static const struct {
    const char *text;
    int16_t rc;
  } kResults[] = {
      {UPF_T("Inicialización compbuf OK"), 0},
      {"Error en carga fichero: ver log KWEUPS", 7},
      {"Error en sintaxis fichero: ver log KWUEPS", 6},
      {UPF_T("Error de asignación de memoria en inicialización compbuf"), 11},
      {UPF_T("Inicialización compbuf ya realizada"), 0},
  };
  const int n = compbuf_inicializa(attr, prop);
  const auto &r = kResults[n >= 0 && n <= 4 ? n : 3];
  upf_pack_retd("mensaje", r.text);
  upf_log(3, "%s: <<< %d\n", step, r.rc);
  return r.rc;
}

int compbuf_argumentos(int argc, char **argv, const char *&clave, int &tipo, int &externa) {
  const char *step = "compbuf";
  upf_log(4, UPF_T("%s: Entramos con %d parámetros\n"), step, argc);
  for (int i = 0; i < argc; ++i) upf_log(4, "%s:     parv[%d]='%s'\n", step, i, is_image(argv[i]) ? "<buffer>" : argv[i]);
  externa = argc == 6 && !is_image(argv[5]) && ieq(argv[5], "ext");
  clave = argc == 5 || externa ? upf_get_string(2) : nullptr;
  const char *type = clave ? upf_get_string(3) : nullptr;
  if (!type) {
    upf_log(1, "%s", UPF_T("compbuf:error en número de parámetros\n"));
    return 4;
  }
  std::string t = type;
  upf_strip_number(t);
  tipo = std::atoi(t.c_str());
  upf_log(5, "%s", externa ? UPF_T("Composición externa\n") : UPF_T("Composición interna\n"));
  upf_log(4, "ComponeBuffer('%s','%d', %d )\n", clave, tipo, externa);
  return 0;
}

extern "C" int16_t compbuf(int argc, char **argv, int, char **) {
  const char *key = nullptr;
  int tipo = 0, externa = 0;
  if (compbuf_argumentos(argc, argv, key, tipo, externa) != 0) return 4;
  cb().externo = externa != 0;
  return static_cast<int16_t>(ComponeBuffer(key, tipo, externa));
}
