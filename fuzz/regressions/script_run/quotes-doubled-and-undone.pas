begin
  WriteLn(Length(QuotedStr(StringOfChar('''', 8000000))));
  WriteLn(Length(AnsiQuotedStr(StringOfChar('"', 8000000), '"')));
  WriteLn(Length(DequotedStr(StringOfChar('''', 16000000))));
end.
