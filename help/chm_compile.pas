{ chm_compile PROJECT.hhp ALIASES.ali MAP.h

  Compiles an HTML Help project into the help file its [OPTIONS] name, with the
  compiler library of Debian's fp-utils (the one its chmcmd is made of), and its help
  contexts from ALIASES ("NAME=topic.htm" lines, as a project's [ALIAS] section) and MAP
  ("#define NAME NUMBER" lines, as its [MAP] section).
  chmcmd itself writes each entry of the context map as the project folder's path on the
  build machine followed by the topic's name, so that a help context opens nothing on a
  user's machine, and keeps one context per topic; this program writes each entry naming
  the topic inside the help file, as the help viewer looks it up, and any number of
  contexts per topic (a property's get and put methods may carry two). }
program chm_compile;

{$mode objfpc}{$H+}

uses
  {$ifdef unix}cwstring,{$endif} // the library converts its texts through wide strings
  Classes, SysUtils, chmfilewriter, chmwriter;

type
  TProject = class(TChmProject)
  private
    FContexts: TStringList;   // "NUMBER=topic", in the order of MAP
  public
    constructor Create; override;
    destructor Destroy; override;
    procedure LoadContexts(const AliasFile, MapFile: String);
    procedure WriteChm(AOutStream: TStream); override;
  end;

constructor TProject.Create;
begin
  inherited Create;
  FContexts := TStringList.Create;
end;

destructor TProject.Destroy;
begin
  FContexts.Free;
  inherited Destroy;
end;

procedure TProject.LoadContexts(const AliasFile, MapFile: String);
var
  Aliases, Map, Fields: TStringList;
  Line, Topic: String;
  I: Integer;
begin
  Aliases := TStringList.Create;
  Map := TStringList.Create;
  Fields := TStringList.Create;
  try
    Aliases.LoadFromFile(AliasFile);
    Map.LoadFromFile(MapFile);
    for I := 0 to Aliases.Count - 1 do
      Aliases[I] := Trim(Aliases[I]);
    Fields.Delimiter := ' ';
    for I := 0 to Map.Count - 1 do
    begin
      Line := Trim(Map[I]);
      if Line = '' then
        Continue;
      Fields.DelimitedText := Line;
      if (Fields.Count <> 3) or (Fields[0] <> '#define') or (StrToIntDef(Fields[2], 0) <= 0) then
        raise Exception.Create(MapFile + ': not "#define NAME NUMBER": ' + Line);
      Topic := Aliases.Values[Fields[1]];
      if Topic = '' then
        raise Exception.Create(AliasFile + ': no topic for ' + Fields[1]);
      if Files.IndexOf(Topic) < 0 then
        raise Exception.Create(Fields[1] + ' names ' + Topic + ', which the project does not list');
      FContexts.Add(Fields[2] + '=' + Topic);
    end;
  finally
    Fields.Free;
    Map.Free;
    Aliases.Free;
  end;
end;

procedure TProject.WriteChm(AOutStream: TStream);
var
  Writer: TChmWriter;
  I: Integer;
begin
  LoadSitemaps;
  Writer := TChmWriter.Create(AOutStream, False);
  try
    Writer.OnGetFileData := @GetData;
    Writer.OnLastFile := @LastFileAdded;
    Writer.FilesToCompress.AddStrings(Files);
    Writer.FilesToCompress.AddStrings(OtherFiles);
    Writer.DefaultPage := DefaultPage;
    Writer.Title := Title;
    Writer.DefaultFont := DefaultFont;
    Writer.FullTextSearch := MakeSearchable;
    Writer.HasBinaryTOC := MakeBinaryTOC;
    Writer.HasBinaryIndex := MakeBinaryIndex;
    Writer.IndexName := IndexFileName;
    Writer.TocName := TableOfContentsFileName;
    Writer.ReadmeMessage := ReadmeMessage;
    Writer.DefaultWindow := DefaultWindow;
    Writer.LocaleID := LocaleID;
    for I := 0 to Files.Count - 1 do
      if not FileExists(IncludeTrailingPathDelimiter(ProjectDir) + Files[I]) then
        raise Exception.Create('topic ' + Files[I] + ' does not exist');
    for I := 0 to FContexts.Count - 1 do
      Writer.AddContext(StrToInt(FContexts.Names[I]), FContexts.ValueFromIndex[I]);
    if Windows.Count > 0 then
      Writer.Windows := Windows;
    Writer.Execute;
  finally
    Writer.Free;
  end;
end;

var
  Project: TProject;
  Output: TFileStream;
begin
  if ParamCount <> 3 then
  begin
    WriteLn(StdErr, 'usage: chm_compile PROJECT.hhp ALIASES.ali MAP.h');
    Halt(2);
  end;
  Project := TProject.Create;
  try
    try
      Project.LoadFromhhp(ParamStr(1), False);
      Project.LoadContexts(ParamStr(2), ParamStr(3));
      Output := TFileStream.Create(Project.ProjectDir + Project.OutputFileName, fmCreate);
      try
        Project.WriteChm(Output);
      finally
        Output.Free;
      end;
    except
      on E: Exception do
      begin
        WriteLn(StdErr, 'chm_compile: ', E.Message);
        Halt(1);
      end;
    end;
  finally
    Project.Free;
  end;
end.
