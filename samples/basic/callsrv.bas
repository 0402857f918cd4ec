[main]
rem Calls the test server echosrv with two texts and a buffer: echosrv
rem answers with the number of arguments and gives them back in retd.
buf_op create, common, buf_ref(acct)
acct.number = "4711"
acct.owner = "Smith"
call ups("echosrv", "echo", "balance", buf_ref(acct))
retc = !retc
count = retd.n
