type TEnd = array[9223372036854775806..9223372036854775807] of Integer;
var i: Int64; a: TEnd;
begin
  try WriteLn(Succ(High(Int64))); except WriteLn(ExceptionMessage); end;
  try WriteLn(Pred(Low(Int64))); except WriteLn(ExceptionMessage); end;
  WriteLn(RandomRange(Low(Int64), High(Int64)) < High(Int64));
  i := 0;
  try Dec(i, Low(Int64)); except WriteLn(ExceptionMessage); end;
  Inc(i, High(Int64)); Inc(i, High(Int64)); WriteLn(i);
  a[High(Int64)] := 1; WriteLn(High(TEnd), Low(TEnd), Length(a));
end.
