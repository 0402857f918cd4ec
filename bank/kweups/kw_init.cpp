// kwe_init and kwe_close: the workstation's constants into the result
// buffer "constan" (the section "general" of the private configuration
// named by VEQTP_APPL, then four applications of the office profile named
// by CONFIG_OFIC), the paths of the server's files, and the loads that
// depend on them: counterpart and concept controls, field dictionary and
// send-buffer composition.
#include "kw_int.h"
#include "veq/bind_env.h"
#include "veq/upf_pto.h"
#include "veq/upf_svc.h"

namespace kwe {

config &cfg() {
  static config c;
  return c;
}

void reset() {
  cfg() = config{};
  upf_set_fichero_puesto("");
  control_reset();
  puesto_reset();
}

int16_t kwe_init(int argc, char **, int, char **) {
  if (argc != 3) {
    upf_pack_retd("mensaje", UPF_T("kwe_init: Número erróneo de parámetros"));
    upf_log(1, "%s\n", UPF_T("kwe_init: Número erróneo de parámetros"));
    return 4;
  }
  const char *pto = upf_get_string(2);
  const std::string puesto = pto ? pto : "";
  for (const char *name : {"CONFIG_OFIC", "VEQTP_APPL"}) {
    if (!veq_getenv(name)) {
      const std::string text = "kwe_init: No se encuentra la variable de entorno '" + std::string(name) + "'";
      upf_pack_retd("mensaje", text.c_str());
      upf_log(1, "%s\n", text.c_str());
      return 101;
    }
  }
  const std::string profile = veq_getenv("CONFIG_OFIC"), private_cfg = veq_getenv("VEQTP_APPL");
  config &c = cfg();
  const bool office = puesto == "00";
  // The wanted keys, in the order of the table of each kind of call.
  struct wanted {
    const char *name;
    std::string *path;
  };
  std::vector<wanted> keys;
  if (!office) {
    keys = {{"FICHERO_GRUPOS", &c.grupos},       {"FICHERO_CLAVES", &c.claves},
            {"FICHERO_CONCEPTOS", &c.conceptos}, {"FICHERO_ATRIBUTOS", &c.atributos},
            {"FICHERO_PROPIEDADES", &c.propiedades}, {"PATH_TOTALIZA", &c.totaliza},
            {"FICHERO_IND_LOT", &c.ind_lot},     {"FICHERO_PUESTO", &c.puesto},
            {"FICHERO_DICCIONARIO", &c.diccionario}};
  } else {
    keys = {{"FICHERO_ATRIBUTOS", &c.atributos},
            {"FICHERO_PROPIEDADES", &c.propiedades},
            {"FICHERO_PUESTO", &c.puesto},
            {"FICHERO_DICCIONARIO", &c.diccionario}};
  }
  // The totals and dictionary paths stay until a reading replaces them.
  for (std::string *p : {&c.grupos, &c.claves, &c.conceptos, &c.atributos, &c.propiedades, &c.ind_lot, &c.puesto})
    p->clear();
  std::vector<upf_cfgvar> table;
  for (const wanted &w : keys) table.push_back({w.name, {}, 0});
  table.push_back({nullptr, {}, 0});
  upf_log(4, "Voy a llamar a veq, general\n");
  const int rc = ::lee_cfg(private_cfg.c_str(), "general", table.data(), "constan", upf_cfg_de::kweups);
  for (std::size_t k = 0; k < keys.size(); ++k)
    if (table[k].found == 1) *keys[k].path = table[k].value;
  upf_set_fichero_puesto(c.puesto);
  if (rc != 0) return static_cast<int16_t>(rc);
  for (const std::string &app : {std::string("GENERAL_OF"), "GENERAL_P" + puesto, std::string("TPOPER_OF"),
                                "TPOPER_P" + puesto}) {
    upf_log(4, "Voy a llamar a ofic, %s\n", app.c_str());
    if (int r = lee_ini(profile.c_str(), app.c_str(), "constan")) return static_cast<int16_t>(r + 100);
  }
  upf_log(4, "Hecho.\n");
  upf_log(2, "Path_totaliza='%s'\n", c.totaliza.c_str());
  if (!office) {
    if (int r = inicializa_contrapartidas()) return static_cast<int16_t>(r);
    if (int r = inicializa_conceptos()) return static_cast<int16_t>(r);
  }
  if (int r = CargaDefDiccio(c.diccionario.c_str())) return static_cast<int16_t>(r);
  return static_cast<int16_t>(compbuf_inicializa(c.atributos.c_str(), c.propiedades.c_str()));
}

int16_t kwe_close(int argc, char **, int, char **) { return static_cast<int16_t>(argc); }

}  // namespace kwe
