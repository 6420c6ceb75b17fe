; Per-user installer of the Windows edition: the program, its WebView2 loader, the
; registration of the tavelmir: scheme, the Start-menu shortcut and the Settings > Apps entry,
; all under HKEY_CURRENT_USER and the user's folders. Nothing machine-wide.
; Defines from the build: EXE, LOADER, SHORTCUT_TOOL, APP_ID, ICON, OUTFILE.
;
; Installing over a running copy asks it to end as the session's end would (it saves its
; window state), replaces the files in a way that keeps the old ones until the new ones are
; all in place, and starts the program again. The uninstaller keeps the user's profile and
; settings unless its "remove" component is chosen (/REMOVEPROFILE on its command line).
;
; A 64-bit installer for the 64-bit program: it also runs where only 64-bit Windows
; programs can (a 64-bit-only Wine).
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh

; The program's own version, from its version resource.
!getdllversion "${EXE}" PROGRAM_VERSION_
!define VERSION "${PROGRAM_VERSION_1}.${PROGRAM_VERSION_2}.${PROGRAM_VERSION_3}"

Name "Tavelmir"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$LOCALAPPDATA\Programs\Tavelmir"

!define PROGRAM "tavelmir-desktop.exe"
!define LOADER_NAME "WebView2Loader.dll"
!define SCHEME_KEY "Software\Classes\tavelmir"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP_ID}"
!define START_MENU_SHORTCUT "$SMPROGRAMS\Tavelmir.lnk"
!define DESKTOP_SHORTCUT "$DESKTOP\Tavelmir.lnk"
; Where the WebView2 runtime is obtained, as the program's own missing-runtime dialog says.
!define WEBVIEW2_DOWNLOAD_PAGE "https://developer.microsoft.com/microsoft-edge/webview2/"
; The WebView2 runtime's client key (Evergreen), per machine and per user.
!define WEBVIEW2_CLIENT "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
; How long the running instance has to end before the files are replaced anyway.
!define END_WAIT_MS 15000

!define WM_QUERYENDSESSION 0x0011
!define WM_ENDSESSION 0x0016
!define ENDSESSION_CLOSEAPP 0x1
!define SMTO_ABORTIFHUNG 0x2
!define SYNCHRONIZE 0x00100000

Var WasRunning

Page components
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage components
UninstPage instfiles

; Ends the running instance of this user's session, if any, as Windows does when an
; installer needs an application's files (Restart Manager): each of its top-level windows
; is told the session is ending for it (ENDSESSION_CLOSEAPP), which it answers by saving its
; state and ending. The instance is found by its single-instance window, which only this
; session's desktop shows. Sets $WasRunning to 1 when there was one.
!macro END_RUNNING_INSTANCE un
Function ${un}EndRunningInstance
  StrCpy $WasRunning 0
  System::Call 'user32::FindWindowW(w "${APP_ID}-sic", w "${APP_ID}-siw") p.r0'
  ${If} $0 P= 0
    Return
  ${EndIf}
  StrCpy $WasRunning 1
  System::Call 'user32::GetWindowThreadProcessId(p r0, *i .r1) i'
  System::Call 'kernel32::OpenProcess(i ${SYNCHRONIZE}, i 0, i r1) p.r2'
  ; Every top-level window of that process, asked first, then told.
  StrCpy $3 0
  ${Do}
    System::Call 'user32::FindWindowExW(p 0, p r3, p 0, p 0) p.r3'
    ${If} $3 P= 0
      ${Break}
    ${EndIf}
    System::Call 'user32::GetWindowThreadProcessId(p r3, *i .r4) i'
    ${If} $4 = $1
      System::Call 'user32::SendMessageTimeoutW(p r3, i ${WM_QUERYENDSESSION}, p 0, p ${ENDSESSION_CLOSEAPP}, i ${SMTO_ABORTIFHUNG}, i 5000, *p .r5) p'
      System::Call 'user32::SendMessageTimeoutW(p r3, i ${WM_ENDSESSION}, p 1, p ${ENDSESSION_CLOSEAPP}, i ${SMTO_ABORTIFHUNG}, i 5000, *p .r5) p'
    ${EndIf}
  ${Loop}
  ${If} $2 P<> 0
    System::Call 'kernel32::WaitForSingleObject(p r2, i ${END_WAIT_MS}) i.r6'
    System::Call 'kernel32::CloseHandle(p r2)'
    ${If} $6 <> 0
      DetailPrint "The running Tavelmir did not end in time; its files are replaced under it."
    ${EndIf}
  ${EndIf}
FunctionEnd
!macroend
!insertmacro END_RUNNING_INSTANCE ""
!insertmacro END_RUNNING_INSTANCE "un."

; Puts $INSTDIR\$0.new in place of $INSTDIR\$0, keeping the old file as $0.old until the
; caller confirms. Sets the error flag when either rename fails, the old file back in place.
Function SwapIn
  ClearErrors
  Delete "$INSTDIR\$0.old"
  ${If} ${FileExists} "$INSTDIR\$0"
    Rename "$INSTDIR\$0" "$INSTDIR\$0.old"
    ; Testing the flag clears it: it is set again for the caller.
    ${If} ${Errors}
      SetErrors
      Return
    ${EndIf}
  ${EndIf}
  Rename "$INSTDIR\$0.new" "$INSTDIR\$0"
  ${If} ${Errors}
    Rename "$INSTDIR\$0.old" "$INSTDIR\$0"
    SetErrors
  ${EndIf}
FunctionEnd

; Undoes a finished SwapIn of $0: the old file back, the new one away.
Function SwapBack
  ${If} ${FileExists} "$INSTDIR\$0.old"
    Delete "$INSTDIR\$0"
    Rename "$INSTDIR\$0.old" "$INSTDIR\$0"
  ${EndIf}
FunctionEnd

Function ReplacementFailed
  Delete "$INSTDIR\${PROGRAM}.new"
  Delete "$INSTDIR\${LOADER_NAME}.new"
  SetErrorLevel 2
  MessageBox MB_ICONSTOP "Tavelmir could not be replaced: a file of it is in use. The version that was installed is left as it was." /SD IDOK
  Abort
FunctionEnd

; Says where the WebView2 runtime comes from when this user has none: the program cannot
; show its window without it. Silent installs only log it.
Function NoteMissingRuntime
  ReadRegStr $0 HKLM "SOFTWARE\WOW6432Node\${WEBVIEW2_CLIENT}" "pv"
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    ReadRegStr $0 HKCU "Software\${WEBVIEW2_CLIENT}" "pv"
  ${EndIf}
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    ; The loader itself knows best (an installed fixed-version runtime, a test double).
    System::Call '$INSTDIR\${LOADER_NAME}::GetAvailableCoreWebView2BrowserVersionString(p 0, *p .r1) i.r2'
    ${If} $2 = 0
    ${AndIf} $1 P<> 0
      System::Call 'ole32::CoTaskMemFree(p r1)'
      Return
    ${EndIf}
    DetailPrint "No WebView2 runtime is installed; it is obtained from ${WEBVIEW2_DOWNLOAD_PAGE}"
    MessageBox MB_ICONINFORMATION "Tavelmir needs the Microsoft Edge WebView2 Runtime, which is not installed for this account.$\n$\nIt is obtained from ${WEBVIEW2_DOWNLOAD_PAGE}" /SD IDOK
  ${EndIf}
FunctionEnd

; Makes the shortcut $0 to the program, with the application's identity.
Function MakeShortcut
  nsExec::ExecToLog '"$PLUGINSDIR\tavelmir-shortcut.exe" "$0" "$INSTDIR\${PROGRAM}" "${APP_ID}"'
  Pop $1
  ${If} $1 != 0
    DetailPrint "The shortcut $0 could not be made ($1)."
  ${EndIf}
FunctionEnd

Section "Tavelmir" SectionProgram
  SectionIn RO
  InitPluginsDir
  SetOutPath "$PLUGINSDIR"
  File "/oname=tavelmir-shortcut.exe" "${SHORTCUT_TOOL}"

  Call EndRunningInstance

  ; The new files beside the old ones first, so that a failure leaves a whole program.
  SetOutPath "$INSTDIR"
  ClearErrors
  File "/oname=${PROGRAM}.new" "${EXE}"
  File "/oname=${LOADER_NAME}.new" "${LOADER}"
  ${If} ${Errors}
    Call ReplacementFailed
  ${EndIf}
  StrCpy $0 "${LOADER_NAME}"
  Call SwapIn
  ${If} ${Errors}
    Call ReplacementFailed
  ${EndIf}
  StrCpy $0 "${PROGRAM}"
  Call SwapIn
  ${If} ${Errors}
    StrCpy $0 "${LOADER_NAME}"
    Call SwapBack
    Call ReplacementFailed
  ${EndIf}
  ; A file still held by an old process stays until the next installation.
  Delete "$INSTDIR\${PROGRAM}.old"
  Delete "$INSTDIR\${LOADER_NAME}.old"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  WriteRegStr HKCU "${SCHEME_KEY}" "" "URL:${APP_ID} protocol"
  WriteRegStr HKCU "${SCHEME_KEY}" "URL Protocol" ""
  WriteRegStr HKCU "${SCHEME_KEY}\DefaultIcon" "" "$INSTDIR\${PROGRAM},0"
  WriteRegStr HKCU "${SCHEME_KEY}\shell\open\command" "" '"$INSTDIR\${PROGRAM}" "%1"'

  ; Settings > Apps.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Tavelmir"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Tavelmir Studios"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"

  CreateDirectory "$SMPROGRAMS"
  StrCpy $0 "${START_MENU_SHORTCUT}"
  Call MakeShortcut

  Call NoteMissingRuntime
SectionEnd

Section /o "Desktop shortcut" SectionDesktop
  StrCpy $0 "${DESKTOP_SHORTCUT}"
  Call MakeShortcut
SectionEnd

; The copy that was running comes back, now the new version.
Section "-Start again"
  ${If} $WasRunning = 1
    Exec '"$INSTDIR\${PROGRAM}"'
  ${EndIf}
SectionEnd

Section "un.Tavelmir" UnSectionProgram
  SectionIn RO
  Call un.EndRunningInstance
  Delete "${START_MENU_SHORTCUT}"
  Delete "${DESKTOP_SHORTCUT}"
  DeleteRegKey HKCU "${SCHEME_KEY}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  Delete "$INSTDIR\${PROGRAM}"
  Delete "$INSTDIR\${LOADER_NAME}"
  Delete "$INSTDIR\${PROGRAM}.old"
  Delete "$INSTDIR\${LOADER_NAME}.old"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd

; Off unless chosen: the sign-in (web view profile), the window state and the permission
; answers stay for a later installation.
Section /o "un.Remove my settings and sign-in" UnSectionProfile
  RMDir /r "$LOCALAPPDATA\${APP_ID}"
  RMDir /r "$APPDATA\${APP_ID}"
SectionEnd

Function un.onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVEPROFILE" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${UnSectionProfile}
  ${EndIf}
FunctionEnd
