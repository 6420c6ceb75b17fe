; Per-user installer of the Windows edition: the program, its WebView2 loader and the
; registration of the tavelmir: scheme under HKEY_CURRENT_USER. Nothing machine-wide.
; Defines from the build: EXE, LOADER, OUTFILE.
; A 64-bit installer for the 64-bit program: it also runs where only 64-bit Windows
; programs can (a 64-bit-only Wine).
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma
Name "Tavelmir"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Tavelmir"

!define SCHEME_KEY "Software\Classes\tavelmir"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Install"
  SetOutPath "$INSTDIR"
  File "/oname=tavelmir-desktop.exe" "${EXE}"
  File "/oname=WebView2Loader.dll" "${LOADER}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKCU "${SCHEME_KEY}" "" "URL:app.tavelmir.desktop protocol"
  WriteRegStr HKCU "${SCHEME_KEY}" "URL Protocol" ""
  WriteRegStr HKCU "${SCHEME_KEY}\DefaultIcon" "" "$INSTDIR\tavelmir-desktop.exe,0"
  WriteRegStr HKCU "${SCHEME_KEY}\shell\open\command" "" '"$INSTDIR\tavelmir-desktop.exe" "%1"'
SectionEnd

Section "Uninstall"
  DeleteRegKey HKCU "${SCHEME_KEY}"
  Delete "$INSTDIR\tavelmir-desktop.exe"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
