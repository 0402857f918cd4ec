/* TCPDisc.CMD: closes the listener's connection for the telephony library.
   Argument: the connection's handle. Result: 0, or -1 for an unknown
   handle. */
parse arg h
call RxFuncAdd 'TcpClose', rxtcplib(), 'TcpClose'
return TcpClose(h)

rxtcplib: procedure
  lib = value('VEQ_RXTCP',, 'ENVIRONMENT')
  if lib <> '' then return lib
  parse source . . me
  dir = left(me, lastpos('/', me) - 1)
  return left(dir, lastpos('/', dir)) || 'lib/librxtcp.so'
