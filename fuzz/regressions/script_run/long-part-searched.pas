var s, p: string;
begin
  s := StringOfChar('a', 16000000); p := 'b' + StringOfChar('a', 8000000);
  WriteLn(Pos(p, s), ContainsText(s, p), Length(StringReplace(s, p, '', [rfReplaceAll, rfIgnoreCase])));
  WriteLn(Length(SplitString(s, p)), LastDelimiter(p, s + 'c'));
end.
