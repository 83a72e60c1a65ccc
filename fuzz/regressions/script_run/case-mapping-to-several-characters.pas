begin
  WriteLn(Length(AnsiUpperCase(StringOfChar('ß', 4000000))));
  WriteLn(Length(AnsiUpperCase(StringOfChar('ŉ', 4000000))));
  WriteLn(Length(AnsiLowerCase(StringOfChar('İ', 4000000))));
end.
