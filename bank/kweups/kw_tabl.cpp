// KWEUPS: the multiservice server of the operative teleprocess. Its start,
// options, log and dispatch are the bank server framework's; this file is
// its service table and its version text. The table has no reserved
// entries: nothing loads at start, and a name not listed answers 1.
#include "kw_int.h"
#include "veq/upf_svc.h"

upf_service upf_services[] = {
    {"", "kwe_init", kwe::kwe_init},
    {"", "compbuf_init", compbuf_init},
    {"", "carga_imp_tot", kwe::carga_imp_tot},
    {"", "borra_fichero", kwe::borra_fichero},
    {"", "contrap", kwe::contrap},
    {"", "actualiza_puesto", kwe::actualiza_puesto},
    {"", "leer_mi_puesto", kwe::leer_mi_puesto},
    {"", "grabar_transaccion", kwe::grabar_transaccion},
    {"", "leer_transaccion", kwe::leer_transaccion},
    {"", "vercal", vercal},
    {"", "compbuf", compbuf},
    {"", "concept", kwe::kwe_concept},
    {"", "fechas", kwe::fechas},
    {"", "itemlist", kwe::itemlist},
    {"", "kwe_close", kwe::kwe_close},
    {"", "maquilla_importe", kwe::maquilla_importe},
    {"", "mayus", kwe::mayus},
    {"", "salva_en_dup", kwe::salva_en_dup},
    {"", "limpia_buffer", kwe::limpia_buffer},
    {"", "ayuda_sql", kwe::ayuda_sql},
    {"", "lee_config", kwe::lee_config},
    {"", "lee_cfg", kwe::lee_cfg},
    {"", "leeIni", kwe::leeIni},
    {"", "desatrib", kwe::desatrib},
    {"", "traduce", traduce},
    {"", "traduce_con_info", traduce},
    {"", "traduce_con_denom", traduce},
    {"", "traduce_para_listado", traduce},
    {nullptr, nullptr, nullptr},
};

const char *ups_version(void) { return "KWE32.10 - UPS multiservicio para TP Operativo\nPara VEQ 3.1 de 32 bits"; }
