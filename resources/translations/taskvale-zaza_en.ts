<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>Announcements</name>
    <message>
        <source>Neue Nachrichten: %1</source>
        <translation>New messages: %1</translation>
    </message>
</context>
<context>
    <name>BalloonDelivery</name>
    <message>
        <source>Öffnen</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Als gelesen markieren</source>
        <translation>Mark as read</translation>
    </message>
</context>
<context>
    <name>CompanyRows</name>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
</context>
<context>
    <name>InstanceHandover</name>
    <message>
        <source>Taskvale-Zaza läuft bereits, antwortet aber nicht.</source>
        <translation>Taskvale-Zaza is already running but does not respond.</translation>
    </message>
</context>
<context>
    <name>NoticeText</name>
    <message>
        <source>Die Einstellungen in &quot;%1&quot; waren nicht lesbar. Die Datei ist als &quot;%2&quot; aufbewahrt; das Programm beginnt mit leeren Einstellungen.</source>
        <translation>The settings in &quot;%1&quot; could not be read. The file is kept as &quot;%2&quot;; the program starts with empty settings.</translation>
    </message>
    <message>
        <source>Die gespeicherten Einstellungen können nicht gelesen werden (%1). Das Programm beginnt ohne sie und lässt die Datei unverändert; Speichern ist erst wieder möglich, wenn sie lesbar ist.</source>
        <translation>The stored settings cannot be read (%1). The program starts without them and leaves the file as it is; saving is possible again once the file can be read.</translation>
    </message>
    <message>
        <source>Die Schlüsseldatei &quot;%1&quot; war nicht nur für Sie zugänglich (Rechte %2). Ihre Rechte sind jetzt auf 0600 beschränkt.</source>
        <translation>The key file &quot;%1&quot; was open to others (rights %2). Its rights are now restricted to 0600.</translation>
    </message>
    <message>
        <source>Der alte Schutzschlüssel &quot;%1&quot; war unbrauchbar und ist als &quot;%2&quot; aufbewahrt. Der API-Key wird mit einem neuen Schlüssel geschützt.</source>
        <translation>The old protection key &quot;%1&quot; was unusable and is kept as &quot;%2&quot;. The API key is protected with a new key.</translation>
    </message>
    <message>
        <source>„%1“ aus dem Schlüsselbund des Desktops ist nicht lesbar (%2).</source>
        <translation>&quot;%1&quot; cannot be read from the desktop&apos;s keyring (%2).</translation>
    </message>
</context>
<context>
    <name>NotificationAreaIcon</name>
    <message>
        <source>Taskvale-Zaza öffnen</source>
        <translation>Open Taskvale-Zaza</translation>
    </message>
    <message>
        <source>Einstellungen</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Befehle</source>
        <translation>Commands</translation>
    </message>
    <message>
        <source>Jetzt Prüfen</source>
        <translation>Check now</translation>
    </message>
    <message>
        <source>Nachrichten Anzeigen</source>
        <translation>Show messages</translation>
    </message>
    <message>
        <source>Benachrichtigungen pausieren</source>
        <translation>Pause notifications</translation>
    </message>
    <message>
        <source>Beenden</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Tray-Icon schließen</source>
        <translation>Close the tray icon</translation>
    </message>
    <message>
        <source>Benachrichtigungen fortsetzen</source>
        <translation>Resume notifications</translation>
    </message>
    <message>
        <source>Diagnose speichern…</source>
        <translation>Save diagnostics…</translation>
    </message>
</context>
<context>
    <name>NotificationPoll</name>
    <message>
        <source>API-Key abgelehnt (%1)</source>
        <translation>API key refused (%1)</translation>
    </message>
    <message>
        <source>Proxy verlangt Anmeldung</source>
        <translation>Proxy requires sign-in</translation>
    </message>
    <message>
        <source>Proxy verweigert die Verbindung</source>
        <translation>Proxy refuses the connection</translation>
    </message>
    <message>
        <source>Dienst nicht erreichbar</source>
        <translation>Service unreachable</translation>
    </message>
    <message>
        <source>Dienst meldet Fehler (%1)</source>
        <translation>Service reports an error (%1)</translation>
    </message>
    <message>
        <source>Antwort des Dienstes unlesbar</source>
        <translation>Service&apos;s answer unreadable</translation>
    </message>
    <message>
        <source>API-Key fehlt</source>
        <translation>API key missing</translation>
    </message>
    <message>
        <source>Bitte den API Key Eingeben</source>
        <translation>Please enter the API key</translation>
    </message>
    <message>
        <source>Der Dienst lehnt den gespeicherten API-Key ab (%1). Bitte den Key in den Einstellungen prüfen.</source>
        <translation>The service refuses the saved API key (%1). Please check the key in the settings.</translation>
    </message>
    <message>
        <source>Der Proxy %1 verlangt eine Anmeldung. Zum Anmelden hier klicken.</source>
        <translation>The proxy %1 asks for a sign-in. Click here to sign in.</translation>
    </message>
</context>
<context>
    <name>NotifyGridRows</name>
    <message>
        <source>Datum</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Nachricht</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>URL</source>
        <translation>URL</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
</context>
<context>
    <name>ProxySignInDialog</name>
    <message>
        <source>Anmeldung am Proxy</source>
        <translation>Sign-in at the proxy</translation>
    </message>
    <message>
        <source>Der Proxy verlangt eine Anmeldung.</source>
        <translation>The proxy asks for a sign-in.</translation>
    </message>
    <message>
        <source>&amp;Benutzername:</source>
        <translation>&amp;User name:</translation>
    </message>
    <message>
        <source>&amp;Kennwort:</source>
        <translation>&amp;Password:</translation>
    </message>
    <message>
        <source>Speichern</source>
        <translation>Remember</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Der Proxy hat den Benutzernamen oder das Kennwort abgelehnt. Bitte erneut eingeben.</source>
        <translation>The proxy refused the user name or the password. Please enter them again.</translation>
    </message>
    <message>
        <source>Der Proxy hat die Anmeldung mit Ihrem Benutzerkonto abgelehnt.</source>
        <translation>The proxy refused the sign-in with your user account.</translation>
    </message>
    <message>
        <source>Der Proxy %1 verlangt eine Anmeldung.</source>
        <translation>The proxy %1 asks for a sign-in.</translation>
    </message>
    <message>
        <source>Der Proxy %1 verlangt eine Anmeldung (%2).</source>
        <translation>The proxy %1 asks for a sign-in (%2).</translation>
    </message>
    <message>
        <source>Kennwort</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Benutzername</source>
        <translation>User name</translation>
    </message>
    <message>
        <source>Achtung: Mit Basic über http:// geht das Kennwort lesbar zum Proxy.</source>
        <translation>Caution: with Basic over http:// the password goes to the proxy readably.</translation>
    </message>
</context>
<context>
    <name>ProxySignInPrompt</name>
    <message>
        <source>Die Anmeldung konnte nicht gespeichert werden: %1</source>
        <translation>The sign-in could not be remembered: %1</translation>
    </message>
</context>
<context>
    <name>QtDesktop</name>
    <message>
        <source>Weiter</source>
        <translation>Continue</translation>
    </message>
    <message>
        <source>Programm beenden</source>
        <translation>Quit the program</translation>
    </message>
    <message>
        <source>Ja</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Nein</source>
        <translation>No</translation>
    </message>
</context>
<context>
    <name>TFNotyList</name>
    <message>
        <source>Harbolt Nachrichten</source>
        <translation>Harbolt Messages</translation>
    </message>
    <message>
        <source>Datum, Nachricht, URL, ID</source>
        <translation>Date, Message, URL, ID</translation>
    </message>
    <message>
        <source>Aktualisieren</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Öffnen</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Als gelesen makieren</source>
        <translation>Mark as read</translation>
    </message>
    <message>
        <source>Schließen</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Als gelesen markiert</source>
        <translation>Marked as read</translation>
    </message>
    <message>
        <source>%v von %m</source>
        <translation>%v of %m</translation>
    </message>
    <message>
        <source>Alle als gelesen markieren</source>
        <translation>Mark all as read</translation>
    </message>
    <message>
        <source>Das Markieren als gelesen wurde nach %1 Minuten beendet: %2 von %3 Nachrichten sind als gelesen markiert.</source>
        <translation>Marking as read was ended after %1 minutes: %2 of %3 messages are marked as read.</translation>
    </message>
</context>
<context>
    <name>TFormLoad</name>
    <message>
        <source>Taskvale-Zaza Loading</source>
        <translation>Taskvale-Zaza Loading</translation>
    </message>
    <message>
        <source>Wird geladen</source>
        <translation>Loading</translation>
    </message>
</context>
<context>
    <name>TFormTrayIcon</name>
    <message>
        <source>API-Key : </source>
        <translation>API key: </translation>
    </message>
    <message>
        <source>Interval : </source>
        <translation>Interval: </translation>
    </message>
    <message>
        <source>Jede Nachricht einzeln Anzeigen</source>
        <translation>Show every message on its own</translation>
    </message>
    <message>
        <source>Autostart</source>
        <translation>Autostart</translation>
    </message>
    <message>
        <source>Nachrichten-Fenster nach jedem Update öffnen</source>
        <translation>Open the message window after every update</translation>
    </message>
    <message>
        <source>Bei Klick auf das Icon: </source>
        <translation>On a click on the icon: </translation>
    </message>
    <message>
        <source>Öffne Nachrichten Fenster</source>
        <translation>Open message window</translation>
    </message>
    <message>
        <source>Öffne Harbolt Online</source>
        <translation>Open Harbolt online</translation>
    </message>
    <message>
        <source>Bei Doppel-Klick auf das Icon: </source>
        <translation>On a double click on the icon: </translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>%1 Minuten</source>
        <translation>%1 minutes</translation>
    </message>
    <message>
        <source>&amp;Datei</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>Beenden</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>Hide</translation>
    </message>
    <message>
        <source>Diagnose speichern…</source>
        <translation>Save diagnostics…</translation>
    </message>
    <message>
        <source>Diese Einstellung hat Ihre IT-Abteilung festgelegt.</source>
        <translation>Your IT department has set this setting.</translation>
    </message>
    <message>
        <source>Nur neue Nachrichten melden</source>
        <translation>Announce new messages only</translation>
    </message>
    <message>
        <source>Keine Aktion</source>
        <translation>No action</translation>
    </message>
</context>
<context>
    <name>TFormXMLUpload</name>
    <message>
        <source>Daten werden abgerufen</source>
        <translation>Fetching data</translation>
    </message>
    <message>
        <source>Bitte Ziel-Firma auswählen und bestätigen</source>
        <translation>Choose the target company and confirm</translation>
    </message>
    <message>
        <source>ID, Name</source>
        <translation>ID, Name</translation>
    </message>
    <message>
        <source>Online öffnen</source>
        <translation>Open online</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>OK &amp;&amp; Öffnen</source>
        <translation>OK &amp;&amp; Open</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Es konnten keine zugeordneten Firmen gefunden werden.</source>
        <translation>No assigned companies could be found.</translation>
    </message>
    <message>
        <source>VELTA Uploader</source>
        <translation>VELTA Uploader</translation>
    </message>
    <message>
        <source>OK (%1)</source>
        <translation>OK (%1)</translation>
    </message>
    <message>
        <source>Sende Daten </source>
        <translation>Sending data </translation>
    </message>
    <message>
        <source>Datei konnte nicht übertragen oder verabeitet werden.</source>
        <translation>The file could not be transferred or processed.</translation>
    </message>
    <message>
        <source>Daten übertagen. Schließe in: %1</source>
        <translation>Data transferred. Closing in: %1</translation>
    </message>
</context>
<context>
    <name>TrayProgram</name>
    <message>
        <source>Welche Nachrichten schon gemeldet wurden, kann nicht gespeichert werden (%1). Nach einem Neustart meldet das Programm sie noch einmal.</source>
        <translation>Which messages were already announced cannot be stored (%1). After a restart the program announces them again.</translation>
    </message>
    <message>
        <source>Benachrichtigungen pausiert bis %1</source>
        <translation>Notifications paused until %1</translation>
    </message>
    <message>
        <source>Es gibt kein Diagnose-Protokoll.</source>
        <translation>There is no diagnostics log.</translation>
    </message>
    <message>
        <source>Diagnose speichern</source>
        <translation>Save diagnostics</translation>
    </message>
    <message>
        <source>Die Diagnose konnte nicht gespeichert werden: %1</source>
        <translation>The diagnostics could not be saved: %1</translation>
    </message>
    <message>
        <source>Das Programm konnte nicht nach &quot;%1&quot; verschoben werden. Es läuft unter seinem bisherigen Namen weiter. Der Autostart wird eingerichtet, sobald das Verschieben gelingt; beim nächsten Speichern versucht das Programm es erneut.</source>
        <translation>The program could not be moved to &quot;%1&quot;. It keeps running under its present name. Autostart is set up once the move succeeds; the program tries again at the next save.</translation>
    </message>
    <message>
        <source>Das Programm konnte nicht nach &quot;%1&quot; verschoben werden. Es läuft unter seinem bisherigen Namen weiter. Beim nächsten Speichern versucht das Programm es erneut.</source>
        <translation>The program could not be moved to &quot;%1&quot;. It keeps running under its present name. The program tries again at the next save.</translation>
    </message>
    <message>
        <source>Open Registry</source>
        <translation>Open Registry</translation>
    </message>
    <message>
        <source>API KEY done</source>
        <translation>API KEY done</translation>
    </message>
    <message>
        <source>First Registry Done</source>
        <translation>First Registry Done</translation>
    </message>
    <message>
        <source>Close Registry</source>
        <translation>Close Registry</translation>
    </message>
    <message>
        <source>Lade Anwendung</source>
        <translation>Loading application</translation>
    </message>
    <message>
        <source>Setup Running</source>
        <translation>Setup Running</translation>
    </message>
    <message>
        <source>Bitte den API Key für den Zugriff konfigurieren</source>
        <translation>Please configure the API key for the access</translation>
    </message>
    <message>
        <source>Die Datei &quot;%1&quot; gibt es schon. Soll sie ersetzt werden?</source>
        <translation>The file &quot;%1&quot; already exists. Do you want to replace it?</translation>
    </message>
</context>
<context>
    <name>TrayStatus</name>
    <message>
        <source>%1 ungelesen</source>
        <translation>%1 unread</translation>
    </message>
</context>
</TS>
