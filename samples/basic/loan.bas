Loan schedule in exact decimal arithmetic: every amount is computed digit
by digit and rounded to cents only where a bank rounds. The input comes from
items of "dial" (defaults in brackets): principal (10000), rate, the yearly
rate in percent (6), months (12) and plan, 1 for equal payments or 2 for
equal repayments (1). For each month k the schedule writes pay[k],
interest[k], repaid[k] and balance[k]; total is the sum of the payments.
The program ends with exit, its exit code the number of months.

[schedule]
  if principal = "" then principal = 10000
  if rate = "" then rate = 6
  if months = "" then months = 12
  if plan = "" then plan = 1
  #r = rate / 1200
  #k = 0
  balance = principal
  total = 0
  on plan goto annuity, linear
  err "plan must be 1 or 2"
annuity:
  gosub growth
  #x = principal * #r * #g / (#g - 1)
  gosub cents
  payment = #x
  goto month
linear:
  #x = principal / months
  gosub cents
  part = #x
month:
  #k = #k + 1
  #x = balance * #r
  gosub cents
  interest[#k] = #x
  if plan = 1 then #p = payment - #x
  if plan = 2 then #p = part
  if #k >= months then #p = balance
  repaid[#k] = #p
  pay[#k] = #p + #x
  balance = balance - #p
  balance[#k] = balance
  total = total + #p + #x
  if #k < months then goto month
  exit #k

[growth]
rem #g := (1 + #r) to the power of months
  #g = 1
  #i = 0
again:
  #g = #g * (1 + #r)
  #i = #i + 1
  if #i < months then goto again
  return

[cents]
rem #x rounded to cents, half up
  #x = int(#x * 100 + 0.5) / 100
  return
