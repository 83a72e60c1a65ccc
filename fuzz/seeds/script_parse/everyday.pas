type TPunto = record X, Y: Integer; end;
TTabla = array[0..2] of Integer;
var p, q: TPunto; t, u: TTabla; sl: TStringList; i: Integer; s: string;
function Doble(n: Integer): Integer; begin Result := n * 2; end;
procedure Cambia(var x: TTabla); begin x[0] := 5; end;
begin
  p.X := 1; q := p; q.X := 2; t[0] := 1; u := t; Cambia(u);
  sl := TStringList.Create;
  try
    sl.CommaText := 'Zamora,beta,Benítez,Álvarez,alfa'; sl.Sort;
    for i := 0 to sl.Count - 1 do s := s + sl[i] + ';';
    WriteLn(Format('%s %d %.2f %*d %1:s', [s, Doble(21), 3.14159, 4, 7]), FloatToStr(2.5), IntToHex(-1, 8));
    case Pos('a', s) of 0: WriteLn('no'); 1..5: WriteLn('pronto'); else WriteLn('tarde'); end;
    try StrToInt('99999999999'); except on E: EConvertError do WriteLn(E.Message); end;
  finally
    sl.Free;
  end;
  for s in SplitString('a;b;c', ';') do Write(UpCase(s));
  repeat i := i - 1; until i < 0;
  WriteLn(AnsiCompareText('Álvarez', 'beta'), Copy('abcdef', 2, 3), StringReplace('aXbx', 'x', '-', [rfReplaceAll, rfIgnoreCase]));
end.
