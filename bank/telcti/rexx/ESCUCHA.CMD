/* ESCUCHA.CMD: the listener of the telephony library TELCTI. Registers the
   library's REXX functions, declares itself the listener, connects to the
   CTI server named by VEQ_CTI_SERVER ("host:port"), reports the line, and
   hands every whole frame it receives to REXXProcesaTrama; a frame cut off
   at the end of a piece waits for the next piece. Ends with REXXNotifyOFF
   when the connection is lost or the server ends the stream. */
telcti = value('VEQ_TELCTI',, 'ENVIRONMENT')
if telcti = '' then telcti = 'telcti'
call RxFuncAdd 'VnxLoadFuncs', telcti, 'VnxLoadFuncs'
call VnxLoadFuncs
call RxFuncAdd 'TcpRecv', rxtcplib(), 'TcpRecv'

if REXXInit() <> 0 then do
  call VnxDropFuncs
  exit 1
end

parse value value('VEQ_CTI_SERVER',, 'ENVIRONMENT') with host ':' port
if host = '' then host = '127.0.0.1'
sock = REXXCreaSocket(host, port)
if sock = -1 then do
  call REXXWriteLOG 'ESCUCHA: sin conexion con' host':'port
  call REXXNotifyOFF
  call VnxDropFuncs
  exit 2
end
call REXXNotifyON
call REXXWriteLOG 'ESCUCHA: conectado a' host':'port', socket' sock

pend = ''
do forever
  r = TcpRecv(sock, 60000)
  kind = left(r, 1)
  if kind = 'T' then iterate
  if kind <> 'D' then leave
  pend = pend || substr(r, 2)
  cut = wholeframes(pend)
  /* A frame that never ends is not kept without bound. */
  if cut = 0 & length(pend) > 1000000 then cut = length(pend)
  if cut = 0 then iterate
  text = left(pend, cut)
  pend = substr(pend, cut + 1)
  if REXXProcesaTrama(text) = -2 then leave
end
call REXXWriteLOG 'ESCUCHA: fin de la conexion'
call REXXNotifyOFF
call VnxDropFuncs
exit 0

/* The length of the text's whole frames: up to the end of the last frame
   that is complete (a tag; or a response, event or fault up to its end
   tag). Text with no further tag counts as whole. */
wholeframes: procedure
  parse arg t
  cut = 0
  p = 1
  do forever
    s = pos('<', t, p)
    if s = 0 then return length(t)
    e = pos('>', t, s)
    if e = 0 then return s - 1
    tag = substr(t, s, e - s + 1)
    close = ''
    if pos('<?xml version=', tag) = 0 & pos('<stream', tag) = 0 then do
      if pos('<Response invokeID=', tag) > 0 then close = '</Response>'
      else if pos('</stream>', tag) > 0 then close = ''
      else if pos('<Event>', tag) > 0 then close = '</Event>'
      else if pos('<Fault>', tag) > 0 then close = '</Fault>'
    end
    if close = '' then do
      p = e + 1
      cut = e
      iterate
    end
    c = pos(close, t, e + 1)
    if c = 0 then return s - 1
    p = c + length(close)
    cut = p - 1
  end

rxtcplib: procedure
  lib = value('VEQ_RXTCP',, 'ENVIRONMENT')
  if lib <> '' then return lib
  parse source . . me
  dir = left(me, lastpos('/', me) - 1)
  return left(dir, lastpos('/', dir)) || 'lib/librxtcp.so'
