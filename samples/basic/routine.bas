rem check a withdrawal against the balance
start:
  let amount = num(curr.amount)
  if amount <= 0 then goto refuse
  if amount > balance and not overdraft = 1 then goto refuse
  call ups("ledger", "post", account, str(amount))
  if !retc <> 0 then raise "post", error, !retc, "ledger refused"; goto done
  msg_op write, bz, "Paid out " & str(amount)
  goto done
refuse:
  err ul, "Amount " & str(amount) & " not allowed"
done:
  return amount
