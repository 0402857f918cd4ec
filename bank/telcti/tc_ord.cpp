// The library's exports by ordinal: the REXX functions 1 to 10, the
// runtime operations 11 to 23.
#include <cstdint>

#include "veq/api.h"
#include "veq/kernel/module.h"

extern "C" {
int VnxDropFuncs();
int VnxLoadFuncs();
int REXXProcesaTrama();
int REXXCreaSocket();
int REXXGetVerbose();
int REXXInit();
int REXXNotifyON();
int REXXNotifyOFF();
int REXXWriteLOG();
int REXXEstadoLogon();
int VEQInit();
int VEQReadPacket();
int VEQConectar();
int VEQSetInfo();
int VEQDesconectar();
int VEQLanzaCMD();
int VEQSendMailsrv();
int VEQEstadoLinea();
int VEQEstadoLogonON();
int VEQEstadoLogonOFF();
int SetVerbose();

VEQ_API extern const veq_ordinal veq_ordinals[];
const veq_ordinal veq_ordinals[] = {
    {1, reinterpret_cast<void *>(&VnxDropFuncs)},      {2, reinterpret_cast<void *>(&VnxLoadFuncs)},
    {3, reinterpret_cast<void *>(&REXXProcesaTrama)},  {4, reinterpret_cast<void *>(&REXXCreaSocket)},
    {5, reinterpret_cast<void *>(&REXXGetVerbose)},    {6, reinterpret_cast<void *>(&REXXInit)},
    {7, reinterpret_cast<void *>(&REXXNotifyON)},      {8, reinterpret_cast<void *>(&REXXNotifyOFF)},
    {9, reinterpret_cast<void *>(&REXXWriteLOG)},      {10, reinterpret_cast<void *>(&REXXEstadoLogon)},
    {11, reinterpret_cast<void *>(&VEQInit)},          {12, reinterpret_cast<void *>(&VEQReadPacket)},
    {13, reinterpret_cast<void *>(&VEQConectar)},      {14, reinterpret_cast<void *>(&VEQSetInfo)},
    {17, reinterpret_cast<void *>(&VEQDesconectar)},   {18, reinterpret_cast<void *>(&VEQLanzaCMD)},
    {19, reinterpret_cast<void *>(&VEQSendMailsrv)},   {20, reinterpret_cast<void *>(&VEQEstadoLinea)},
    {21, reinterpret_cast<void *>(&VEQEstadoLogonON)}, {22, reinterpret_cast<void *>(&VEQEstadoLogonOFF)},
    {23, reinterpret_cast<void *>(&SetVerbose)},       {0, nullptr},
};
}
