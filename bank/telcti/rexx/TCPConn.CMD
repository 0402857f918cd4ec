/* TCPConn.CMD: opens the TCP connection to the CTI server for the
   telephony library (REXXCreaSocket). Arguments: host, port. Result: the
   connection's handle, a number every process of the user can use, or 0
   when there is no connection. */
parse arg host, port
call RxFuncAdd 'TcpOpen', rxtcplib(), 'TcpOpen'
h = TcpOpen(host, port)
if h = -1 then return 0
return h

/* librxtcp.so: VEQ_RXTCP, else lib/ beside this procedure's folder. */
rxtcplib: procedure
  lib = value('VEQ_RXTCP',, 'ENVIRONMENT')
  if lib <> '' then return lib
  parse source . . me
  dir = left(me, lastpos('/', me) - 1)
  return left(dir, lastpos('/', dir)) || 'lib/librxtcp.so'
