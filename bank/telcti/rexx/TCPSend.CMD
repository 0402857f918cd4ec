/* TCPSend.CMD: puts one frame on the listener's connection for the
   telephony library (VEQConectar, VEQSetInfo, VEQDesconectar in the runtime
   process). Arguments: the connection's handle, the frame. Result: the
   bytes sent, or -1. */
parse arg h, frame
call RxFuncAdd 'TcpSend', rxtcplib(), 'TcpSend'
return TcpSend(h, frame)

rxtcplib: procedure
  lib = value('VEQ_RXTCP',, 'ENVIRONMENT')
  if lib <> '' then return lib
  parse source . . me
  dir = left(me, lastpos('/', me) - 1)
  return left(dir, lastpos('/', dir)) || 'lib/librxtcp.so'
