// Reader of transaction definition files: InterpretaLineaTran recognises
// one statement and its operands, ProcesaLineaTran checks it against the
// reader's state and builds the definitions, blocks and fields.
//
// States: 1 start of file; 2 after TRANSACCION; 3 after ENVIA, no block;
// 4 send, in an unnamed block; 5 send, REPITE without fields yet; 6 send,
// in a REPITE block; 7 after RECIBE, no block; 8 receive, in an unnamed
// block; 9 receive, REPITE without fields yet; 10 receive, in a REPITE
// block.
//
// Blocks of a part form a chain; a TIPO field opens a branch head in the
// chain, each PARA TIPO an alternative under it (a chain of its own that
// starts with the alternative's block). New blocks go at the branch depth
// in force (0 outside a branch, n inside the n-th alternative); new fields
// go into the most recently opened block.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include "upf_int.h"

namespace veq::upf {
namespace {

constexpr std::size_t kNameMax = 31;
constexpr const char *kInterpret = "InterpretaLineaTran";
constexpr const char *kProcess = "ProcesaLineaTran";

enum Kind { CABECERA = 1, TRANSACCION, ENVIA, RECIBE, REPITE, FINREPITE, CAMPO, NUMERICO, TIPO, PARA, FINTIPO };

struct Stmt {
  Kind kind = CABECERA;
  std::string parchar;   // name, item or value
  int parnum1 = 0, parnum2 = 0, parnum3 = 0, parnum4 = 0;
  bool delimitando = false, separ = false, indexado = false, cerosrompen = false, bare = false;
};

// Tokens of a line as strtok finds them: separators skipped, then a run of
// other characters.
class Tokens {
 public:
  explicit Tokens(const std::string &s) : s_(s) {}
  std::optional<std::string> next(const char *seps) {
    while (i_ < s_.size() && std::strchr(seps, s_[i_])) ++i_;
    if (i_ >= s_.size()) return std::nullopt;
    const std::size_t start = i_;
    while (i_ < s_.size() && !std::strchr(seps, s_[i_])) ++i_;
    return s_.substr(start, i_ - start);
  }

 private:
  const std::string &s_;
  std::size_t i_ = 0;
};

// A decimal integer from the start of the token (sign, digits); 0 when the
// token does not start that way; clamped to 32 bits.
int number(const std::string &tok) {
  errno = 0;
  const long long v = std::strtoll(tok.c_str(), nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

int refuse(const char *step, int lineno, const std::string &text) {
  report(step, format(UPF_T("Error, línea %d: %s"), lineno, text.c_str()));
  return 6;
}

int tooLong(const char *step, int lineno, const std::string &name) {
  return refuse(step, lineno, format(UPF_T("el nombre '%s' tiene más de 31 caracteres"), name.c_str()));
}

// A position operand: '?' gives -1, '!' gives -3 where allowed; 0 and
// negative positions have no place in a message.
bool position(const std::string &tok, bool bang, int &out) {
  if (tok[0] == '?') out = -1;
  else if (bang && tok[0] == '!') out = -3;
  else out = number(tok);
  return out == -1 || (bang && out == -3) || out > 0;
}

int badPosition(int lineno, const std::string &tok) {
  return refuse(kInterpret, lineno, format(UPF_T("'%s' no vale como posición"), tok.c_str()));
}

int interpretField(Tokens &tk, Stmt &s, int lineno) {
  const auto name = tk.next(" \t");
  if (!name || name->find(':') != std::string::npos)
    return refuse(kInterpret, lineno, UPF_T("falta nombre de campo después de CAMPO/TIPO/NUMERICO"));
  if (name->size() > kNameMax) return tooLong(kInterpret, lineno, *name);
  s.parchar = *name;
  const auto pos = tk.next(" \t:");
  if (s.kind != NUMERICO && (!pos || pos->find('#') != std::string::npos)) {
    s.parnum1 = -1;  // delimited: variable length, ended by a separator byte
    s.parnum2 = -3;
    return 0;
  }
  if (!pos) return refuse(kInterpret, lineno, UPF_T("Faltan parámetros en cmapo NUMERICO"));
  if (!position(*pos, s.kind == NUMERICO, s.parnum1)) return badPosition(lineno, *pos);
  const auto len = tk.next(" :");
  if (!len) return refuse(kInterpret, lineno, "falta longitud de campo");
  s.parnum2 = number(*len);
  if (s.parnum2 <= 0) return refuse(kInterpret, lineno, format(UPF_T("'%s' no es válido como longitud de campo"), len->c_str()));
  if (s.kind != NUMERICO) return 0;
  const auto dec = tk.next(" :");
  if (!dec) return refuse(kInterpret, lineno, UPF_T("falta número de decimales"));
  s.parnum3 = number(*dec);
  if (s.parnum3 < 0)
    return refuse(kInterpret, lineno, format(UPF_T("'%s' no vale como número de decimales"), dec->c_str()));
  if (s.parnum3 >= s.parnum2)
    return refuse(kInterpret, lineno, UPF_T("El número de decimales ha de ser menor que la longitud total del campo"));
  if (const auto sign = tk.next(" :")) {
    if (sign->find('S') == std::string::npos)
      return refuse(kInterpret, lineno, "Identificador de signo ilegal (signo = 'S')");
    s.parnum4 = 1;
  }
  return 0;
}

int interpretRepite(Tokens &tk, Stmt &s, int lineno) {
  const auto count = tk.next(" \t");
  if (!count) {
    s.bare = true;
    return 0;
  }
  if ((*count)[0] == '?') {
    s.parnum1 = -1;
  } else {
    s.parnum1 = number(*count);
    if (s.parnum1 < 0)
      return refuse(kInterpret, lineno, format(UPF_T("'%s' no vale como número de repeticiones"), count->c_str()));
    if (s.parnum1 == 0) {  // the count is the value of an item read before
      if (count->size() > kNameMax) return tooLong(kInterpret, lineno, *count);
      s.parnum1 = -2;
      s.parchar = *count;
    }
  }
  const auto veces = tk.next(" \t");
  if (!veces) return refuse(kInterpret, lineno, UPF_T("falta palabra clave DESDE, y posición de bloque"));
  if (!ieq(*veces, "VECES"))
    return refuse(kInterpret, lineno, format("'%s' : se esperaba palabra clave VECES", veces->c_str()));
  const auto pos = tk.next(" \t:");
  if (!pos) return refuse(kInterpret, lineno, UPF_T("falta posición de bloque 'REPITE'"));
  if (!position(*pos, false, s.parnum2)) return badPosition(lineno, *pos);
  const auto len = tk.next(" :");
  if (!len) return refuse(kInterpret, lineno, "falta longitud de bloque 'REPITE'");
  s.parnum3 = number(*len);
  if (s.parnum3 <= 0) return refuse(kInterpret, lineno, format(UPF_T("'%s' no es válido como longitud de bloque"), len->c_str()));
  if (const auto word = tk.next(" ")) s.cerosrompen = ieq(*word, "CEROSROMPEN");
  return 0;
}

int interpretTransaccion(Tokens &tk, Stmt &s, int lineno) {
  const auto name = tk.next(" \t");
  if (!name) return refuse(kInterpret, lineno, UPF_T("falta nombre de transacción después de TRANSACCION"));
  if (name->size() > kNameMax) return tooLong(kInterpret, lineno, *name);
  s.parchar = *name;
  // The letters of ENVIA and RECIBE separate the lengths too.
  const char *lengthSeps = " \tENVIARCBenviarcb";
  const auto send = tk.next(lengthSeps);
  if (!send) return refuse(kInterpret, lineno, UPF_T("falta longitud de envío"));
  if ((*send)[0] == '?') return refuse(kInterpret, lineno, UPF_T("como longitud de envío, poner la máxima prevista"));
  s.parnum1 = number(*send);
  if (s.parnum1 <= 0) return refuse(kInterpret, lineno, format(UPF_T("'%s' no vale como longitud de envío"), send->c_str()));
  const auto recv = tk.next(lengthSeps);
  if (!recv) return refuse(kInterpret, lineno, UPF_T("falta longitud de recepción"));
  if ((*recv)[0] == '?') {
    s.parnum2 = -1;
  } else {
    s.parnum2 = number(*recv);
    if (s.parnum2 <= 0)
      return refuse(kInterpret, lineno, format(UPF_T("'%s' no vale como longitud de recepción"), recv->c_str()));
  }
  if (auto flag = tk.next(" \t")) {
    if (ieq(*flag, "SEPAR_ANTIGUO")) {
      s.separ = true;
      flag = tk.next(" \t");
    }
    if (flag && ieq(*flag, "INDEXADO")) s.indexado = true;
  }
  return 0;
}

int interpretDelimitando(Tokens &tk, Stmt &s, int lineno) {
  const auto word = tk.next(" \t");
  if (!word || !ieq(*word, "DELIMITANDO")) return 0;
  const auto item = tk.next(" \t");
  if (!item) return refuse(kInterpret, lineno, UPF_T("falta nombre de campo de fin de transacción"));
  if (item->size() > kNameMax) return tooLong(kInterpret, lineno, *item);
  s.delimitando = true;
  s.parchar = *item;
  return 0;
}

int InterpretaLineaTran(const std::string &line, int lineno, Stmt &s) {
  Tokens tk(line);
  const auto key = tk.next(" \t");
  if (!key) return refuse(kInterpret, lineno, "identificador no reconocido");
  int rc = 0;
  if (ieq(*key, "CABECERA")) {
    s.kind = CABECERA;
    const auto word = tk.next(" \t");
    if (!word || !ieq(*word, "MULTISEGMENTO"))
      return refuse(kInterpret, lineno, UPF_T("se esperaba 'MULTISEGMENTO' después de 'CABECERA'"));
    const auto n = tk.next(" \t");
    if (!n) return refuse(kInterpret, lineno, "falta longitud de cabecera multisegmento");
    s.parnum1 = number(*n);
    if (s.parnum1 <= 0)
      return refuse(kInterpret, lineno, format("'%s' no vale como longitud de cabecera multisegmento", n->c_str()));
  } else if (ieq(*key, "TRANSACCION")) {
    s.kind = TRANSACCION;
    rc = interpretTransaccion(tk, s, lineno);
  } else if (ieq(*key, "ENVIA") || ieq(*key, "RECIBE")) {
    s.kind = ieq(*key, "ENVIA") ? ENVIA : RECIBE;
    rc = interpretDelimitando(tk, s, lineno);
  } else if (ieq(*key, "REPITE")) {
    s.kind = REPITE;
    rc = interpretRepite(tk, s, lineno);
  } else if (ieq(*key, "FINREPITE")) {
    s.kind = FINREPITE;
  } else if (ieq(*key, "CAMPO") || ieq(*key, "TIPO") || ieq(*key, "NUMERICO")) {
    s.kind = ieq(*key, "CAMPO") ? CAMPO : ieq(*key, "TIPO") ? TIPO : NUMERICO;
    rc = interpretField(tk, s, lineno);
  } else if (ieq(*key, "PARA")) {
    s.kind = PARA;
    const auto word = tk.next(" \t");
    if (!word || !ieq(*word, "TIPO")) return refuse(kInterpret, lineno, UPF_T("falta la palabra 'TIPO' después de 'PARA'"));
    const auto value = tk.next(" \t");
    if (!value) return refuse(kInterpret, lineno, "falta el tipo concreto del PARA TIPO...");
    if (value->size() > kNameMax) return tooLong(kInterpret, lineno, *value);
    s.parchar = *value;
  } else if (ieq(*key, "FINTIPO")) {
    s.kind = FINTIPO;
  } else {
    return refuse(kInterpret, lineno, "identificador no reconocido");
  }
  if (rc == 0)
    upf_log(4, UPF_T("%s: Línea %d: tipo=%d; parchar='%s', parnum1='%d', parnum2='%d', parnum3='%d', parnum4='%d'\n"),
            kInterpret, lineno, static_cast<int>(s.kind), s.parchar.c_str(), s.parnum1, s.parnum2, s.parnum3, s.parnum4);
  return rc;
}

int internal(const char *step, const std::string &text) {
  report(step, text);
  return 12;
}

Cadena &part(reader_state &r) { return r.estado <= 6 ? r.t->envio : r.t->recepcion; }

// The most recently opened block of the part.
Bloque *lastBlock(Cadena &chain) {
  if (chain.empty()) return nullptr;
  Bloque *b = chain.back().get();
  if (!b->alternativas.empty()) b = b->alternativas.back().back().get();
  return b;
}

// Attaches a new block at the branch depth in force: 0 or an error code.
int NuevoBloque(reader_state &r, std::unique_ptr<Bloque> b, int depth) {
  if (!r.t) return internal("NuevoBloque", UPF_T("Error interno: se llamó a NuevoBloque sin haber transacciones"));
  if (depth == 0) {
    part(r).push_back(std::move(b));
    return 0;
  }
  Bloque *head = r.cabeza;
  const int have = head ? static_cast<int>(head->alternativas.size()) : 0;
  if (head && have == depth - 1) {
    head->alternativas.emplace_back();
    head->alternativas.back().push_back(std::move(b));
    return 0;
  }
  if (head && have == depth) {
    head->alternativas.back().push_back(std::move(b));
    return 0;
  }
  return internal("NuevoBloque", format(UPF_T("Error interno: Intento de pasar de generación %d a generación %d"), have, depth));
}

std::unique_ptr<Bloque> block(int rep, int pos, int len, const std::string &label = {}) {
  auto b = std::make_unique<Bloque>();
  b->repeticiones = rep;
  b->posicion = pos;
  b->longitud = len;
  b->etiqueta = label;
  return b;
}

int NuevoCampo(reader_state &r, const Stmt &s) {
  if (!r.t) return internal("NuevoCampo", UPF_T("Error interno: se llamó a NuevoCampo sin haber transacciones"));
  Bloque *b = lastBlock(part(r));
  if (!b) return internal("NuevoCampo", UPF_T("Error interno: se llamó a NuevoCampo sin haber bloques"));
  Campo f;
  f.nombre = s.parchar;
  f.posicion = s.parnum1;
  f.longitud = s.parnum2;
  f.decimales = s.parnum3;
  f.signo = s.parnum4;
  f.tipo = s.kind == NUMERICO ? 11 : 6;
  b->campos.push_back(std::move(f));
  return 0;
}

int unexpected(int lineno, const char *word) {
  return refuse(kProcess, lineno, format("no se esperaba '%s'", word));
}

int field(reader_state &r, const Stmt &s, int lineno) {
  const int st = r.estado;
  if (st < 3 || st > 10) return unexpected(lineno, "CAMPO");
  const bool receiving = st >= 7;
  if (s.kind == TIPO && !receiving)
    return refuse(kProcess, lineno, UPF_T("la bifurcación por tipo sólo está disponible en recepción"));
  if (s.kind == TIPO && r.tipo_abierto)
    return refuse(kProcess, lineno, "las bifurcaciones por tipo no se pueden anidar");
  if (st == 3 || st == 7)
    if (int rc = NuevoBloque(r, block(1, 0, 0), r.profundidad)) return rc;
  const bool delimited = s.parnum2 == -3 || s.parnum1 == -3;
  if (r.presupuesto) {
    if (delimited) {
      r.presupuesto = false;  // variable lengths: the budget is not known
    } else {
      const Bloque *b = lastBlock(part(r));
      if (b && r.suma + s.parnum2 > b->longitud)
        return refuse(kProcess, lineno, UPF_T("La longitud del campo excede el tamaño disponible para el bloque"));
      r.suma += s.parnum2;
    }
  }
  if (int rc = NuevoCampo(r, s)) return rc;
  r.estado = st == 3 || st == 4 ? 4 : st == 5 || st == 6 ? 6 : st == 7 || st == 8 ? 8 : 10;
  if (s.kind == TIPO) {
    auto head = block(1, 0, 0, s.parchar);
    Bloque *h = head.get();
    if (int rc = NuevoBloque(r, std::move(head), 0)) return rc;
    r.cabeza = h;
    r.tipo_abierto = true;
    r.para_visto = false;
    r.profundidad = 0;
    r.presupuesto = false;
  }
  return 0;
}

void closeBranch(reader_state &r) {
  r.tipo_abierto = false;
  r.para_visto = false;
  r.cabeza = nullptr;
  r.profundidad = 0;
}

}  // namespace

void reset_reader() {
  engine &e = eng();
  e.lector = reader_state{};
  if (e.definiciones == 0) e.posiciones = 0;
}

int ProcesaLineaTran(const char *text, int lineno) {
  engine &e = eng();
  reader_state &r = e.lector;
  if (lineno == 1) reset_reader();
  std::string line = text ? text : "";
  upf_log(5, UPF_T("Línea:'%s'\n"), line.c_str());
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i == line.size() || line[i] == '#') return 0;
  line.erase(0, i);
  Stmt s;
  if (int rc = InterpretaLineaTran(line, lineno, s)) return rc;
  try {
    switch (s.kind) {
      case CABECERA:
        if (e.posiciones != 0) return refuse(kProcess, lineno, UPF_T("la cabecera multisegmento ya está definida"));
        e.posiciones = s.parnum1;
        return 0;
      case TRANSACCION: {
        if (r.estado != 1 && r.estado != 7 && r.estado != 8) return refuse(kProcess, lineno, "se esperaba 'TRANSACCION'");
        auto t = std::make_unique<Transaccion>();
        t->nombre = s.parchar;
        t->longitud_envio = s.parnum1;
        t->longitud_recepcion = s.parnum2;
        t->separ_antiguo = s.separ;
        t->indexado = s.indexado;
        t->cargada = now_seconds();
        r.t = t.get();
        e.pool.push_back(std::move(t));
        upf_log(1, UPF_T("Tomando de disco la definición de transacción '%s'...\n"), s.parchar.c_str());
        r.estado = 2;
        closeBranch(r);  // a TIPO left open ends with its transaction
        r.presupuesto = false;
        return 0;
      }
      case ENVIA:
        if (r.estado != 2) return unexpected(lineno, "ENVIA");
        r.t->e_delimitada = s.delimitando ? -3 : 0;
        r.t->e_campo_fin = s.parchar;
        r.estado = 3;
        return 0;
      case RECIBE:
        if (r.estado != 3 && r.estado != 4) return unexpected(lineno, "RECIBE");
        r.t->r_delimitada = s.delimitando ? -3 : 0;
        r.t->r_campo_fin = s.parchar;
        r.estado = 7;
        return 0;
      case REPITE: {
        const int st = r.estado;
        if (st != 3 && st != 4 && st != 7 && st != 8) return unexpected(lineno, "REPITE");
        auto b = s.bare ? block(-3, -1, -3) : block(s.parnum1, s.parnum2, s.parnum3, s.parchar);
        b->cerosrompen = s.cerosrompen;
        if (int rc = NuevoBloque(r, std::move(b), r.profundidad)) return rc;
        r.estado = st <= 4 ? 5 : 9;
        r.presupuesto = !s.bare;
        r.suma = 0;
        return 0;
      }
      case FINREPITE:
        if (r.estado != 6 && r.estado != 10) return unexpected(lineno, "FINREPITE");
        r.estado = r.estado == 6 ? 3 : 7;
        r.presupuesto = false;
        return 0;
      case CAMPO:
      case NUMERICO:
      case TIPO:
        return field(r, s, lineno);
      case PARA: {
        const int st = r.estado;
        if (st < 7 || st > 10 || !r.tipo_abierto) return unexpected(lineno, "PARA");
        if (int rc = NuevoBloque(r, block(1, 0, 0, s.parchar), r.profundidad + 1)) return rc;
        ++r.profundidad;
        r.para_visto = true;
        r.presupuesto = false;
        r.estado = st <= 8 ? 8 : 10;
        return 0;
      }
      case FINTIPO:
        if (!r.tipo_abierto || !r.para_visto) return unexpected(lineno, "FINTIPO");
        closeBranch(r);
        return 0;
    }
  } catch (const std::bad_alloc &) {
    report(s.kind == TRANSACCION ? "NuevaTransaccion" : s.kind == REPITE || s.kind == PARA ? "NuevoBloque" : "NuevoCampo",
           UPF_T("Error de asignación de memoria"));
    return 11;
  }
  return 0;
}

}  // namespace veq::upf
