// NOTEDSP's ordinal table: the application reaches RclDescarga (24) by its
// ordinal alone; every other export also has its name.
#include "nd_int.h"

#define ND_FN(n, f) {n, reinterpret_cast<void *>(&f)}

extern "C" {

VEQ_API extern const veq_ordinal veq_ordinals[];
const veq_ordinal veq_ordinals[] = {
    ND_FN(1, NdpOpen),           ND_FN(2, NdpClose),
    ND_FN(3, NdpMoveNotes),      ND_FN(4, NdpDeliverNotes),
    ND_FN(5, NdpLiftsUp),        ND_FN(6, NdpLiftsDown),
    ND_FN(7, NdpGetRejTrace),    ND_FN(8, NdpRejectNotes),
    ND_FN(9, NdpRetractNotes),   ND_FN(10, NdpSupvNotesTaken),
    ND_FN(11, NdpAbortSupvNotes), ND_FN(12, NdpResetDispenser),
    ND_FN(13, NdpGetVersion),    ND_FN(14, NdpGetCassId),
    ND_FN(15, NdpGetProgId),     ND_FN(16, NdpGetRequestRc),
    ND_FN(17, NdpCangeVerbose),  ND_FN(18, RclInicioAcumula),
    ND_FN(19, RclDepositar),     ND_FN(20, RclAnularDeposito),
    ND_FN(21, RclCargaBilletes), ND_FN(22, RclAnularCarga),
    ND_FN(23, RclInicializarReciclador), ND_FN(24, notedsp::RclDescarga),
    ND_FN(25, RclDescargaTotal), ND_FN(26, RclDepositoForzado),
    ND_FN(27, RclContarBilletes), ND_FN(28, RclNivelRodillos),
    ND_FN(29, RclEstadoRodillos), ND_FN(30, RclEstadoValores),
    ND_FN(31, RclEstadoContable), ND_FN(32, RclConfigRodillos),
    ND_FN(33, RclActivarRodillo), ND_FN(34, RclActivarValor),
    {0, nullptr},
};

}  // extern "C"
