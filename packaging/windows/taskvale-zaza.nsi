; The per-user installer of Taskvale-Zaza for Windows, built on Linux with NSIS
; (scripts/windows/build-windows-installer.sh passes VERSION, EXE, OUTFILE and ICON, and
; SIGN_COMMAND when the build signs). It needs no administrator rights: the program goes to
; %LOCALAPPDATA%\Programs\Taskvale-Zaza, with a Start-menu entry and an uninstall entry of
; the current user. An update keeps the folder of the installation it finds.
;
; A running Taskvale-Zaza holds its executable open, so the installer and the uninstaller
; end it first, as its own "Beenden" would: every process of the program keeps one hidden
; top-level window of class TaskvaleZazaInstance ("Taskvale-Zaza" for the tray program,
; "Taskvale-Zaza Import" for an import run) and ends when that window gets WM_CLOSE. One
; that does not end within the bounds below is terminated. After an update, a tray
; program that ran is started again.
;
; The new files are written beside the old ones under temporary names and swapped in only
; when all of them are written, so a file that cannot be written ends the installation with
; a message and leaves the installed program as it was; nothing is skipped ("Ignorieren").
;
; The uninstaller removes what the installer put there, and the autostart value "Harbolt"
; when it starts the program from the folder being removed (a copy elsewhere keeps its
; own); the user's settings stay, as they do with Windows programs.
;
; Over an installed copy, one page says which version replaces which and that a running
; program will be ended, before anything happens; "Abbrechen" there leaves everything as it
; was. "Abbrechen" on every page asks first, and only "Ja" ends the installer. /S shows no page.
;
; The pages speak German, or English where the user's Windows speaks English, as the program
; does; German is the default for every other language.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
AllowSkipFiles off
SetOverwrite try

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "WinMessages.nsh"
!include "nsDialogs.nsh"

!define PRODUCT "Taskvale-Zaza"
!define PROGRAM "taskvale-zaza.exe"
!define UNINSTALLER "Uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define INSTANCE_CLASS "TaskvaleZazaInstance"
!define TRAY_TITLE "Taskvale-Zaza"
; How long a running program has to take the request to end, how long to end after it,
; and how many instances are asked at most (a tray program and a few import runs).
!define ANSWER_MS 5000
!define END_MS 10000
!define MAX_INSTANCES 8
!define SYNCHRONIZE_AND_TERMINATE 0x00100001

!ifdef SIGN_COMMAND
    ; The uninstaller is signed before it goes into the installer; the command gets the
    ; certificate and its password from the environment, never from this line.
    !uninstfinalize `${SIGN_COMMAND} "%1"` = 0
!endif

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1031 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1031 "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=1031 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1031 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1031 "CompanyName" "Brevant"
VIAddVersionKey /LANG=1031 "LegalCopyright" "Brevant"

Var IsUpdate
Var TrayProgramRan
Var SwapFailed
Var InstalledVersion
Var FailedFile

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
; "Abbrechen" on any page asks before the installer ends.
!define MUI_ABORTWARNING
!define MUI_ABORTWARNING_TEXT "$(ABORT_WARNING)"
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipDirectoryOnUpdate
!insertmacro MUI_PAGE_DIRECTORY
Page custom UpdatePageShow
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\${PROGRAM}"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW OfferStartUnlessStarted
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "German"
!insertmacro MUI_LANGUAGE "English"

; The installer's own texts; the pages' other texts are NSIS's own in each language.
LangString ABORT_WARNING ${LANG_GERMAN} "Möchten Sie die Installation von ${PRODUCT} wirklich abbrechen? Es wird nichts verändert."
LangString ABORT_WARNING ${LANG_ENGLISH} "Do you really want to cancel the installation of ${PRODUCT}? Nothing will be changed."
LangString ENDING ${LANG_GERMAN} "Beende laufendes ${PRODUCT} ($1)"
LangString ENDING ${LANG_ENGLISH} "Ending the running ${PRODUCT} ($1)"
LangString TERMINATING ${LANG_GERMAN} "${PRODUCT} antwortet nicht und wird beendet"
LangString TERMINATING ${LANG_ENGLISH} "${PRODUCT} does not answer and is terminated"
LangString ENDING_FAILED ${LANG_GERMAN} "${PRODUCT} läuft noch und ließ sich nicht beenden. Bitte beenden Sie ${PRODUCT} (im Menü seines Symbols im Infobereich: $\"Beenden$\") und starten Sie den Vorgang erneut."
LangString ENDING_FAILED ${LANG_ENGLISH} "${PRODUCT} is still running and could not be ended. Please quit ${PRODUCT} (in the menu of its icon in the notification area: $\"Exit$\") and start again."
LangString UPDATE_TITLE ${LANG_GERMAN} "${PRODUCT} aktualisieren"
LangString UPDATE_TITLE ${LANG_ENGLISH} "Update ${PRODUCT}"
LangString UPDATE_SUBTITLE ${LANG_GERMAN} "Eine installierte Version wird ersetzt."
LangString UPDATE_SUBTITLE ${LANG_ENGLISH} "An installed version is replaced."
LangString UPDATE_REPLACES ${LANG_GERMAN} "${PRODUCT} ${VERSION} ersetzt die installierte Version $InstalledVersion in $\"$INSTDIR$\"."
LangString UPDATE_REPLACES ${LANG_ENGLISH} "${PRODUCT} ${VERSION} replaces the installed version $InstalledVersion in $\"$INSTDIR$\"."
LangString UPDATE_RESTARTS ${LANG_GERMAN} "${PRODUCT} läuft gerade; es wird dafür beendet und danach wieder gestartet."
LangString UPDATE_RESTARTS ${LANG_ENGLISH} "${PRODUCT} is running; it is ended for the update and started again afterwards."
LangString UPDATE_ENDS ${LANG_GERMAN} "${PRODUCT} läuft gerade und wird dafür beendet."
LangString UPDATE_ENDS ${LANG_ENGLISH} "${PRODUCT} is running and is ended for the update."
LangString UPDATE_GO_ON ${LANG_GERMAN} "Klicken Sie auf $\"Installieren$\", um fortzufahren, oder auf $\"Abbrechen$\", um nichts zu ändern."
LangString UPDATE_GO_ON ${LANG_ENGLISH} "Click $\"Install$\" to go on, or $\"Cancel$\" to change nothing."
LangString UPDATE_BUTTON ${LANG_GERMAN} "Installieren"
LangString UPDATE_BUTTON ${LANG_ENGLISH} "Install"
LangString WRITE_FAILED ${LANG_GERMAN} "Die Datei $\"$FailedFile$\" konnte nicht geschrieben werden (sie wird verwendet, oder der Ordner ist schreibgeschützt). Die Installation wurde abgebrochen; das bisher installierte ${PRODUCT} bleibt unverändert."
LangString WRITE_FAILED ${LANG_ENGLISH} "The file $\"$FailedFile$\" could not be written (it is in use, or the folder is read-only). The installation was cancelled; the ${PRODUCT} installed so far stays as it was."
LangString REMOVE_FAILED ${LANG_GERMAN} "Die Datei $\"$INSTDIR\${PROGRAM}$\" konnte nicht entfernt werden (sie wird verwendet). Die Deinstallation wurde abgebrochen; bitte versuchen Sie es erneut."
LangString REMOVE_FAILED ${LANG_ENGLISH} "The file $\"$INSTDIR\${PROGRAM}$\" could not be removed (it is in use). The uninstallation was cancelled; please try again."

; Shows a message (also in the log of the progress page) and ends with exit status 2,
; touching nothing more.
!macro FAIL text
    DetailPrint "${text}"
    MessageBox MB_OK|MB_ICONSTOP "${text}" /SD IDOK
    SetErrorLevel 2
    Abort
!macroend

; Ends every running instance of the program of this user's desktop: asks each instance
; window to close, waits for its process, and terminates a process that does not end in
; time. Sets TrayProgramRan to 1 when a tray program was among them. Leaves 1 on the
; stack when all have ended, 0 when one is left.
!macro END_RUNNING_PROGRAM un
Function ${un}EndRunningProgram
    Push $0
    Push $1
    Push $2
    Push $3
    Push $4
    Push $5
    StrCpy $TrayProgramRan 0
    StrCpy $5 0
    ${Do}
        FindWindow $0 "${INSTANCE_CLASS}"
        ${If} $0 = 0
            ${Break}
        ${EndIf}
        ${If} $5 >= ${MAX_INSTANCES}
            ${Break}
        ${EndIf}
        IntOp $5 $5 + 1
        System::Call 'user32::GetWindowTextW(p r0, w .r1, i ${NSIS_MAX_STRLEN}) i'
        ${If} $1 S== "${TRAY_TITLE}"
            StrCpy $TrayProgramRan 1
        ${EndIf}
        DetailPrint "$(ENDING)"
        ; The process is opened before the request, so that its id cannot pass to another.
        System::Call 'user32::GetWindowThreadProcessId(p r0, *i 0 r2) i'
        System::Call 'kernel32::OpenProcess(i ${SYNCHRONIZE_AND_TERMINATE}, i 0, i r2) p .r3'
        SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=${ANSWER_MS}
        ${If} $3 P<> 0
            System::Call 'kernel32::WaitForSingleObject(p r3, i ${END_MS}) i .r4'
            ${If} $4 <> 0
                DetailPrint "$(TERMINATING)"
                System::Call 'kernel32::TerminateProcess(p r3, i 1) i'
                System::Call 'kernel32::WaitForSingleObject(p r3, i ${END_MS}) i'
            ${EndIf}
            System::Call 'kernel32::CloseHandle(p r3) i'
        ${Else}
            ; Not ours to open: give its window the time it would have had.
            StrCpy $4 0
            ${DoWhile} $4 < ${END_MS}
                System::Call 'user32::IsWindow(p r0) i .r1'
                ${If} $1 = 0
                    ${Break}
                ${EndIf}
                Sleep 250
                IntOp $4 $4 + 250
            ${Loop}
        ${EndIf}
    ${Loop}
    ${If} $0 = 0
        StrCpy $0 1
    ${Else}
        StrCpy $0 0
    ${EndIf}
    Pop $5
    Pop $4
    Pop $3
    Pop $2
    Pop $1
    Exch $0
FunctionEnd
!macroend
!insertmacro END_RUNNING_PROGRAM ""
!insertmacro END_RUNNING_PROGRAM "un."

Function .onInit
    SetShellVarContext current
    StrCpy $IsUpdate 0
    ; An update goes where the installed program is, wherever that was chosen.
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
    ${AndIf} ${FileExists} "$0\${PROGRAM}"
        StrCpy $INSTDIR $0
        StrCpy $IsUpdate 1
        ReadRegStr $InstalledVersion HKCU "${UNINSTALL_KEY}" "DisplayVersion"
    ${EndIf}
FunctionEnd

; Over an installed copy: what replaces what, and that a running program will be ended, with
; "Installieren" to go on and "Abbrechen" to leave everything as it is.
Function UpdatePageShow
    ${If} $IsUpdate <> 1
        Abort
    ${EndIf}
    !insertmacro MUI_HEADER_TEXT "$(UPDATE_TITLE)" "$(UPDATE_SUBTITLE)"
    nsDialogs::Create 1018
    Pop $0
    ${If} $0 == error
        Abort
    ${EndIf}
    ${If} $InstalledVersion == ""
        StrCpy $InstalledVersion "?"
    ${EndIf}
    ${NSD_CreateLabel} 0 0 100% 24u "$(UPDATE_REPLACES)"
    Pop $1
    FindWindow $2 "${INSTANCE_CLASS}" "${TRAY_TITLE}"
    FindWindow $3 "${INSTANCE_CLASS}"
    ${If} $2 <> 0
        ${NSD_CreateLabel} 0 30u 100% 24u "$(UPDATE_RESTARTS)"
        Pop $1
    ${ElseIf} $3 <> 0
        ${NSD_CreateLabel} 0 30u 100% 24u "$(UPDATE_ENDS)"
        Pop $1
    ${EndIf}
    ${NSD_CreateLabel} 0 60u 100% 24u "$(UPDATE_GO_ON)"
    Pop $1
    GetDlgItem $1 $HWNDPARENT 1
    SendMessage $1 ${WM_SETTEXT} 0 "STR:$(UPDATE_BUTTON)"
    nsDialogs::Show
FunctionEnd

Function SkipDirectoryOnUpdate
    ${If} $IsUpdate = 1
        Abort
    ${EndIf}
FunctionEnd

; A tray program that ran is started again by the installer itself.
Function OfferStartUnlessStarted
    ${If} $TrayProgramRan = 1
        SendMessage $mui.FinishPage.Run ${BM_SETCHECK} ${BST_UNCHECKED} 0
        ShowWindow $mui.FinishPage.Run ${SW_HIDE}
    ${EndIf}
FunctionEnd

; Puts NAME.new in place of NAME, keeping the old file as NAME.old until the end. Sets
; SwapFailed to 1 when that fails, with NAME as it was. (Testing the error flag clears it,
; so the outcome goes into a variable.)
!macro SWAP_IN name
    StrCpy $SwapFailed 0
    Delete "$INSTDIR\${name}.old"
    ClearErrors
    ${If} ${FileExists} "$INSTDIR\${name}"
        Rename "$INSTDIR\${name}" "$INSTDIR\${name}.old"
    ${EndIf}
    ${If} ${Errors}
        StrCpy $SwapFailed 1
    ${Else}
        Rename "$INSTDIR\${name}.new" "$INSTDIR\${name}"
        ${If} ${Errors}
            Rename "$INSTDIR\${name}.old" "$INSTDIR\${name}"
            StrCpy $SwapFailed 1
        ${EndIf}
    ${EndIf}
!macroend

!macro WRITE_FAILED file
    Delete "$INSTDIR\${PROGRAM}.new"
    Delete "$INSTDIR\${UNINSTALLER}.new"
    StrCpy $FailedFile "${file}"
    !insertmacro FAIL "$(WRITE_FAILED)"
!macroend

Section "Install"
    SetOutPath "$INSTDIR"
    Call EndRunningProgram
    Pop $0
    ${If} $0 <> 1
        !insertmacro FAIL "$(ENDING_FAILED)"
    ${EndIf}

    ; 1. The new files, beside the old ones.
    Delete "$INSTDIR\${PROGRAM}.new"
    Delete "$INSTDIR\${UNINSTALLER}.new"
    ClearErrors
    File "/oname=${PROGRAM}.new" "${EXE}"
    ${If} ${Errors}
        !insertmacro WRITE_FAILED "$INSTDIR\${PROGRAM}"
    ${EndIf}
    WriteUninstaller "$INSTDIR\${UNINSTALLER}.new"
    ${If} ${Errors}
        !insertmacro WRITE_FAILED "$INSTDIR\${UNINSTALLER}"
    ${EndIf}

    ; 2. Swapped in; a refused swap puts back what was swapped before it.
    !insertmacro SWAP_IN "${PROGRAM}"
    ${If} $SwapFailed = 1
        !insertmacro WRITE_FAILED "$INSTDIR\${PROGRAM}"
    ${EndIf}
    !insertmacro SWAP_IN "${UNINSTALLER}"
    ${If} $SwapFailed = 1
        Rename "$INSTDIR\${PROGRAM}" "$INSTDIR\${PROGRAM}.new"
        Rename "$INSTDIR\${PROGRAM}.old" "$INSTDIR\${PROGRAM}"
        !insertmacro WRITE_FAILED "$INSTDIR\${UNINSTALLER}"
    ${EndIf}
    ; A file still mapped by a process that was not ours to end stays until the next run.
    Delete "$INSTDIR\${PROGRAM}.old"
    Delete "$INSTDIR\${UNINSTALLER}.old"

    ; 3. The entries; the settings and the autostart value are the program's and stay.
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${PROGRAM}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Brevant"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1

    ; 4. The tray program that ran goes on, as the user who runs this per-user installer.
    ${If} $TrayProgramRan = 1
        Exec '"$INSTDIR\${PROGRAM}"'
    ${EndIf}
SectionEnd

Function un.onInit
    SetShellVarContext current
FunctionEnd

; Leaves 1 on the stack when the autostart value starts a program inside $INSTDIR, quoted
; or not, letter case aside; else 0.
Function un.AutostartIsOurs
    Push $0
    Push $1
    Push $2
    ReadRegStr $0 HKCU "${RUN_KEY}" "Harbolt"
    StrCpy $1 $0 1
    ${If} $1 == '"'
        StrCpy $0 $0 "" 1
        StrCpy $2 0
        ${Do}
            StrCpy $1 $0 1 $2
            ${If} $1 == '"'
            ${OrIf} $1 == ""
                ${Break}
            ${EndIf}
            IntOp $2 $2 + 1
        ${Loop}
        StrCpy $0 $0 $2
    ${EndIf}
    ; Folders named in another way (".." inside, a short name) in their long full form.
    ${If} $0 != ""
        GetFullPathName $1 $0
        ${If} $1 != ""
            StrCpy $0 $1
        ${EndIf}
    ${EndIf}
    GetFullPathName $1 "$INSTDIR"
    ${If} $1 == ""
        StrCpy $1 "$INSTDIR"
    ${EndIf}
    StrCpy $1 "$1\"
    StrLen $2 $1
    StrCpy $0 $0 $2
    ${If} $0 != ""
    ${AndIf} $0 == $1
        StrCpy $0 1
    ${Else}
        StrCpy $0 0
    ${EndIf}
    Pop $2
    Pop $1
    Exch $0
FunctionEnd

Section "Uninstall"
    Call un.EndRunningProgram
    Pop $0
    ${If} $0 <> 1
        !insertmacro FAIL "$(ENDING_FAILED)"
    ${EndIf}
    ; Decided while the program file is still there to name its long path.
    Call un.AutostartIsOurs
    Pop $1

    ClearErrors
    Delete "$INSTDIR\${PROGRAM}"
    ${If} ${FileExists} "$INSTDIR\${PROGRAM}"
        !insertmacro FAIL "$(REMOVE_FAILED)"
    ${EndIf}
    Delete "$INSTDIR\${PROGRAM}.new"
    Delete "$INSTDIR\${PROGRAM}.old"
    Delete "$INSTDIR\${UNINSTALLER}.new"
    Delete "$INSTDIR\${UNINSTALLER}.old"
    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    ${If} $1 = 1
        DeleteRegValue HKCU "${RUN_KEY}" "Harbolt"
    ${EndIf}
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
