; The Windows installer of Norvik (makensis; scripts/package-windows builds it).
; Per user, without administrator rights, into %LOCALAPPDATA%\Programs\Norvik: the program
; folder stays writable, so mp3db.txt and norvik.ini stay beside norvik.exe as the program
; expects. A Start-menu entry, an entry in the system's list of programs, and an uninstaller
; that removes the program's files and asks before it removes the database (with its index)
; and the settings; a silent uninstall (/S) keeps them.
;
; Defines from the command line:
;   VERSION   the project version (1.0.0)
;   STAGE     the folder the zip is packed from (everything the program needs)
;   FILES     an include file: the uninstaller's Delete and RMDir lines for STAGE's contents
;   ICON      norvik.ico
;   OUTFILE   the installer to write
; A 64-bit installer for the 64-bit program (and Wine needs no 32-bit half to run it).
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include "MUI2.nsh"

Name "Norvik ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Norvik"
InstallDirRegKey HKCU "Software\Norvik" "InstallLocation"
BrandingText "Norvik ${VERSION}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Norvik"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\norvik.exe"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"

LangString KeepData ${LANG_JAPANESE} "データベース（mp3db.txt とその索引）と設定ファイル（norvik.ini）も削除しますか？$\r$\n$\r$\n［いいえ］を選ぶと、これらのファイルは $INSTDIR に残ります。"
LangString StartMenuComment ${LANG_JAPANESE} "MP3 のタグを検索してプレーヤーに送ります"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_JAPANESE} "ProductName" "Norvik"
VIAddVersionKey /LANG=${LANG_JAPANESE} "FileDescription" "Norvik ${VERSION} Setup"
VIAddVersionKey /LANG=${LANG_JAPANESE} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "LegalCopyright" "Copyright (C) 2026-2027 the Norvik team"

Section "Norvik"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File /r "${STAGE}/*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\Norvik.lnk" "$INSTDIR\norvik.exe" "" "$INSTDIR\norvik.exe" 0 \
    SW_SHOWNORMAL "" "$(StartMenuComment)"
  WriteRegStr HKCU "Software\Norvik" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Norvik"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "the Norvik team"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\norvik.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\Norvik.lnk"
  ; The program's files, as the installer put them.
  !include "${FILES}"
  ; What a build or a save may leave behind: its lock, a temporary file of an interrupted write.
  Delete "$INSTDIR\mp3db.txt.lock"
  Delete "$INSTDIR\mp3db.txt.??????"
  Delete "$INSTDIR\norvik.ini.??????"
  Delete "$INSTDIR\uninstall.exe"
  ; The user's own files only when asked (a silent uninstall keeps them).
  MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "$(KeepData)" /SD IDNO IDNO keep
    Delete "$INSTDIR\mp3db.txt"
    Delete "$INSTDIR\mp3db.idx"
    Delete "$INSTDIR\norvik.ini"
  keep:
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "Software\Norvik"
SectionEnd
