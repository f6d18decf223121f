#!/usr/bin/env python3
"""Fills German translations into app/translations/morvel_de.ts from the table
below (source text -> German). Texts already translated in the file are kept;
texts the table lacks stay unfinished, which the translation test reports.

  scripts/translations    collect the texts of app/, then run this
"""
import sys
import xml.etree.ElementTree as ET

GERMAN = {
    # About tab
    "How to use this app": "So benutzen Sie diese App",
    "Morvel directly reads tags from document files and writes changes back to the files. Any third party application, such as the search of your desktop, can make use of them. Keep your favourite directory structure - no need for complicated and expensive Document Management Systems!":
        "Morvel liest Tags direkt aus Dokumentdateien und schreibt Änderungen in die Dateien zurück. Jede andere Anwendung, etwa die Suche Ihres Desktops, kann sie nutzen. Behalten Sie Ihre gewohnte Ordnerstruktur – komplizierte und teure Dokumentenmanagementsysteme sind nicht nötig!",
    "The app is currently restricted to the following document files: PDF, Microsoft Office (since 2007: Word, Excel, PowerPoint), LibreOffice/OpenOffice, JPG pictures (tags only), and MP3 audio files (ID 3.1 only).":
        "Die App unterstützt derzeit folgende Dokumentdateien: PDF, Microsoft Office (ab 2007: Word, Excel, PowerPoint), LibreOffice/OpenOffice, JPG-Bilder (nur Tags) und MP3-Audiodateien (nur ID3.1).",
    "File browser:": "Dateibrowser:",
    "First select the root directory of your document collection. Select one or multiple files to show or modify tags. Double-click will open a selected file. Use the context menu (right click) to make changes.":
        "Wählen Sie zuerst den Stammordner Ihrer Dokumentensammlung. Markieren Sie eine oder mehrere Dateien, um ihre Tags anzuzeigen oder zu ändern. Ein Doppelklick öffnet eine markierte Datei. Änderungen nehmen Sie über das Kontextmenü (Rechtsklick) vor.",
    "Pool of tags:": "Tag-Sammlung:",
    "Create your personal pool of most frequently used tags and drag & drop tags to the list box above. Selected files will automatically be tagged. You can also drag & drop existing tags back into your pool of tags. Alternatively, you can use the right-click menu to add or delete tags.":
        "Legen Sie Ihre persönliche Sammlung häufig benutzter Tags an und ziehen Sie Tags in die Liste darüber. Die markierten Dateien erhalten die Tags automatisch. Vorhandene Tags können Sie ebenso in Ihre Tag-Sammlung zurückziehen. Alternativ fügen Sie Tags über das Rechtsklickmenü hinzu oder löschen sie.",
    "A PDF file that is encrypted but opens without a password is read and tagged like any other. A PDF file that asks for a password to open can be neither read nor tagged.":
        "Eine verschlüsselte PDF-Datei, die sich ohne Kennwort öffnen lässt, wird wie jede andere gelesen und mit Tags versehen. Eine PDF-Datei, die zum Öffnen ein Kennwort verlangt, kann weder gelesen noch mit Tags versehen werden.",
    "Choose among Options if and how many backups you want to keep of a file in a hidden folder named '.backup' just below the original file directory.":
        "Legen Sie unter Optionen fest, ob und wie viele Sicherungskopien einer Datei im versteckten Ordner „.backup“ direkt unterhalb ihres Ordners aufbewahrt werden.",
    "Index and find documents:": "Dokumente indizieren und finden:",
    "Morvel keeps a search index of the documents below the root folder and their tags; \"Rebuild search index\" builds it anew. On the Find tab, look for a tag or a part of a file name, or choose a category; the filter combines tags and categories with AND or OR and limits the document types and dates.":
        "Morvel führt einen Suchindex der Dokumente unterhalb des Stammordners und ihrer Tags; „Suchindex neu erstellen“ baut ihn neu auf. Auf der Registerkarte „Suchen“ suchen Sie nach einem Tag oder einem Teil eines Dateinamens oder wählen eine Kategorie; der Filter verknüpft Tags und Kategorien mit UND oder ODER und schränkt Dokumenttypen und Datumsangaben ein.",
    "About Morvel": "Über Morvel",
    # Options tab
    "Prompt for confirmation before deleting ": "Vor dem Löschen nachfragen ",
    "Include subdirectories when building index": "Unterordner beim Erstellen des Suchindex einbeziehen",
    "Change \"ModifyDate\" to current date when updating metadata (does not apply to music and picture files)":
        "„ModifyDate“ beim Aktualisieren der Metadaten auf das aktuelle Datum setzen (gilt nicht für Musik- und Bilddateien)",
    "Backups to hidden folder '.backup': ": "Sicherungskopien im versteckten Ordner „.backup“: ",
    "Older copies kept:": "Ältere Kopien behalten:",
    "Older copies kept": "Ältere Kopien behalten",
    "Prioritize XML tags in PDF (if exist)": "XML-Tags in PDF-Dateien bevorzugen (falls vorhanden)",
    "Tag separator": "Tag-Trennzeichen",
    "comma (,)": "Komma (,)",
    "semicolon (;)": "Semikolon (;)",
    "space ( )": "Leerzeichen ( )",
    "Theme (restart this app to take effect)": "Design (wirkt nach einem Neustart der App)",
    "Light": "Hell",
    "Dark": "Dunkel",
    "Interface language": "Sprache der Oberfläche",
    "Languages": "Sprachen",
    "Send feedback": "Feedback senden",
    "Morvel on the web": "Morvel im Web",
    "This will (re)build a search index for the current root directory and subdirectories. Depending on the number of files, it might take a while. Continue?":
        "Damit wird ein Suchindex für den aktuellen Stammordner und seine Unterordner (neu) erstellt. Je nach Anzahl der Dateien kann das eine Weile dauern. Fortfahren?",
    "The address %1 could not be opened.": "Die Adresse %1 konnte nicht geöffnet werden.",
    # Start
    "The last session of Morvel ended while it was changing documents. The search index was brought up to date with the %1 document(s) concerned.":
        "Die letzte Sitzung von Morvel endete, während sie Dokumente änderte. Der Suchindex wurde mit den %1 betroffenen Dokument(en) abgeglichen.",
    # Update check
    "New Morvel version available. Do you want to open your browser to download it?":
        "Eine neue Version von Morvel ist verfügbar. Möchten Sie Ihren Browser öffnen, um sie herunterzuladen?",
    "After download is completed, please close Morvel and reinstall.":
        "Schließen Sie Morvel nach dem Herunterladen bitte und installieren Sie es neu.",
    "Error while trying to open browser for download: %s": "Fehler beim Öffnen des Browsers für den Download: %s",
    # Main window
    "Organize": "Organisieren",
    "Find": "Suchen",
    "Options": "Optionen",
    "About": "Info",
    # Tag list of the selected documents
    "Tag(s) of file(s) selected": "Tag(s) der markierten Datei(en)",
    "Add tag(s) (separate with ';')": "Tag(s) hinzufügen (mit „;“ trennen)",
    "Delete selected tag(s)": "Markierte Tag(s) löschen",
    "Copy tag(s) to clipboard": "Tag(s) in die Zwischenablage kopieren",
    "Paste tag(s) from clipboard": "Tag(s) aus der Zwischenablage einfügen",
    "Replace tag(s) with clipboard": "Tag(s) durch die Zwischenablage ersetzen",
    "%1 files are being updated...": "%1 Dateien werden aktualisiert …",
    "Not every tag fits into these files. They keep every tag they held; these were left out:%1":
        "Nicht alle Tags passen in diese Dateien. Sie behalten jeden Tag, den sie hatten; diese wurden weggelassen:%1",
    "%1: %2": "%1: %2",
    "\n%1: \"%2\" is stored as \"%3\"": "\n%1: „%2“ ist als „%3“ gespeichert",
    "%1 cannot hold every value as it was entered:%2": "%1 kann nicht jeden Wert so aufnehmen, wie er eingegeben wurde:%2",
    "Add a tag to selected files": "Tag zu den markierten Dateien hinzufügen",
    "This will delete tag(s) from the file(s) selected. Continue?":
        "Damit werden Tag(s) aus den markierten Dateien gelöscht. Fortfahren?",
    "The file is already tagged with this tag.": "Die Datei hat dieses Tag bereits.",
    # Why a document could not be written (templates of the core: "%s" is the
    # file, a second "%s" what the system reported)
    "\"%s\" could not be written: the file is read-only.":
        "„%s“ konnte nicht geschrieben werden: Die Datei ist schreibgeschützt.",
    "\"%s\" could not be written: the file is no longer there.":
        "„%s“ konnte nicht geschrieben werden: Die Datei ist nicht mehr vorhanden.",
    "\"%s\" could not be written: the file is damaged or is not what its name says.":
        "„%s“ konnte nicht geschrieben werden: Die Datei ist beschädigt oder hat nicht das Format, das ihr Name angibt.",
    "\"%s\" could not be written: the file is protected by a password.":
        "„%s“ konnte nicht geschrieben werden: Die Datei ist durch ein Kennwort geschützt.",
    "\"%s\" could not be written: the file or its new metadata is too large.":
        "„%s“ konnte nicht geschrieben werden: Die Datei oder ihre neuen Metadaten sind zu groß.",
    "\"%s\" could not be written: there is no space left on the disk.":
        "„%s“ konnte nicht geschrieben werden: Auf dem Datenträger ist kein Platz mehr frei.",
    "\"%s\" could not be written: tags cannot be written into this kind of file.":
        "„%s“ konnte nicht geschrieben werden: In diese Art von Datei können keine Tags geschrieben werden.",
    "\"%s\" could not be written: it is a folder, not a file.":
        "„%s“ konnte nicht geschrieben werden: Es ist ein Ordner, keine Datei.",
    "\"%s\" could not be written: another program changed the file after it was read. Please try again.":
        "„%s“ konnte nicht geschrieben werden: Ein anderes Programm hat die Datei nach dem Lesen geändert. Bitte versuchen Sie es erneut.",
    "\"%s\" could not be written: the document has no part that could hold its tags.":
        "„%s“ konnte nicht geschrieben werden: Das Dokument hat keinen Teil, der seine Tags aufnehmen könnte.",
    "\"%s\" could not be written: no backup copy could be made.":
        "„%s“ konnte nicht geschrieben werden: Es konnte keine Sicherungskopie angelegt werden.",
    "\"%s\" could not be written: %s": "„%s“ konnte nicht geschrieben werden: %s",
    "\"%s\" could not be written: the reason is unknown.":
        "„%s“ konnte nicht geschrieben werden: Der Grund ist unbekannt.",
    "\"%s\" could not be written: the folder \"%s\" is read-only.":
        "„%s“ konnte nicht geschrieben werden: Der Ordner „%s“ ist schreibgeschützt.",
    "\"%s\" could not be written: its folder is read-only.":
        "„%s“ konnte nicht geschrieben werden: Ihr Ordner ist schreibgeschützt.",
    "\"%s\" could not be written: the folder \"%s\" is no longer there.":
        "„%s“ konnte nicht geschrieben werden: Der Ordner „%s“ ist nicht mehr vorhanden.",
    "\"%s\" could not be written: there is no permission to read the file.":
        "„%s“ konnte nicht geschrieben werden: Es fehlt die Berechtigung, die Datei zu lesen.",
    # Why no backup copy could be made before a write
    "\"%s\" was not written: no backup copy could be made, since the folder \"%s\" is read-only.":
        "„%s“ wurde nicht geschrieben: Es konnte keine Sicherungskopie angelegt werden, da der Ordner „%s“ schreibgeschützt ist.",
    "\"%s\" was not written: no backup copy could be made, since there is no space left on the disk.":
        "„%s“ wurde nicht geschrieben: Es konnte keine Sicherungskopie angelegt werden, da auf dem Datenträger kein Platz mehr frei ist.",
    "\"%s\" was not written: no backup copy could be made: %s":
        "„%s“ wurde nicht geschrieben: Es konnte keine Sicherungskopie angelegt werden: %s",
    # Why a document could not be renamed or moved
    "\"%s\" could not be renamed: it is read-only.": "„%s“ konnte nicht umbenannt werden: Es ist schreibgeschützt.",
    "\"%s\" could not be renamed: the folder \"%s\" is read-only.":
        "„%s“ konnte nicht umbenannt werden: Der Ordner „%s“ ist schreibgeschützt.",
    "\"%s\" could not be renamed: it is no longer there.":
        "„%s“ konnte nicht umbenannt werden: Es ist nicht mehr vorhanden.",
    "\"%s\" could not be renamed: there is already a file or folder of the new name.":
        "„%s“ konnte nicht umbenannt werden: Es gibt bereits eine Datei oder einen Ordner mit dem neuen Namen.",
    "\"%s\" could not be renamed: the new name is not allowed.":
        "„%s“ konnte nicht umbenannt werden: Der neue Name ist nicht zulässig.",
    "\"%s\" could not be renamed: %s": "„%s“ konnte nicht umbenannt werden: %s",
    "\"%s\" could not be renamed: the reason is unknown.":
        "„%s“ konnte nicht umbenannt werden: Der Grund ist unbekannt.",
    "\"%s\" could not be moved: the file is read-only.":
        "„%s“ konnte nicht verschoben werden: Die Datei ist schreibgeschützt.",
    "\"%s\" could not be moved: the folder \"%s\" is read-only.":
        "„%s“ konnte nicht verschoben werden: Der Ordner „%s“ ist schreibgeschützt.",
    "\"%s\" could not be moved: it is no longer there.":
        "„%s“ konnte nicht verschoben werden: Es ist nicht mehr vorhanden.",
    "\"%s\" could not be moved: the folder \"%s\" is no longer there.":
        "„%s“ konnte nicht verschoben werden: Der Ordner „%s“ ist nicht mehr vorhanden.",
    "\"%s\" could not be moved: what has its name in the target folder cannot be replaced.":
        "„%s“ konnte nicht verschoben werden: Was im Zielordner denselben Namen trägt, kann nicht ersetzt werden.",
    "\"%s\" could not be moved: there is no space left on the disk.":
        "„%s“ konnte nicht verschoben werden: Auf dem Datenträger ist kein Platz mehr frei.",
    "\"%s\" could not be moved: the file is too large.": "„%s“ konnte nicht verschoben werden: Die Datei ist zu groß.",
    "\"%s\" could not be moved: %s": "„%s“ konnte nicht verschoben werden: %s",
    "\"%s\" could not be moved: the reason is unknown.":
        "„%s“ konnte nicht verschoben werden: Der Grund ist unbekannt.",
    # The message at the end of a tag run (templates of the core: "%s" is a number)
    "%s file(s) could not be updated.": "%s Datei(en) konnten nicht aktualisiert werden.",
    "... and %s more.": "… und %s weitere.",
    # What a run did, in the status bar until the next command ("%s" is a number)
    "Tags updated: %s file(s) changed, %s unchanged, %s failed.":
        "Tags aktualisiert: %s Datei(en) geändert, %s unverändert, %s fehlgeschlagen.",
    "Tag update cancelled: %s file(s) changed, %s unchanged, %s failed, %s not reached.":
        "Aktualisieren der Tags abgebrochen: %s Datei(en) geändert, %s unverändert, %s fehlgeschlagen, %s nicht mehr bearbeitet.",
    "Index for %s files built in %s seconds; %s file(s) could not be read.":
        "Index für %s Dateien in %s Sekunden erstellt; %s Datei(en) konnten nicht gelesen werden.",
    "Index build cancelled after %s files.": "Indexerstellung nach %s Dateien abgebrochen.",
    "The search index could not be built.": "Der Suchindex konnte nicht erstellt werden.",
    "Last run": "Letzter Lauf",
    # Find tab and filter dialog
    "Filter": "Filter",
    "Logic": "Verknüpfung",
    "AND (all conditions must be met)": "UND (alle Bedingungen müssen erfüllt sein)",
    "OR (one condition must be met)": "ODER (eine Bedingung muss erfüllt sein)",
    "Tags:": "Tags:",
    "Add tag": "Tag hinzufügen",
    "Remove tag": "Tag entfernen",
    "Chosen tags": "Gewählte Tags",
    "Categories:": "Kategorien:",
    "Additional condition:": "Zusätzliche Bedingung:",
    "Creation date between": "Erstellt zwischen",
    "and": "und",
    "Modification date between": "Geändert zwischen",
    "Creation date until": "Erstellt bis",
    "Modification date until": "Geändert bis",
    "Document type": "Dokumenttyp",
    "OK": "OK",
    "Reset": "Zurücksetzen",
    "Tag or part of file name:": "Tag oder Teil des Dateinamens:",
    "Search": "Suchen",
    "Category:": "Kategorie:",
    "Results": "Ergebnisse",
    "Open Document (double click)": "Dokument öffnen (Doppelklick)",
    "Navigate to organizer": "Im Organizer anzeigen",
    "Open location in file manager": "Speicherort im Dateimanager öffnen",
    "%s document(s) found in %s seconds.": "%s Dokument(e) in %s Sekunden gefunden.",
    "The document %1 no longer exists.": "Das Dokument %1 existiert nicht mehr.",
    "The folder %1 no longer exists.": "Der Ordner %1 existiert nicht mehr.",
    "The folder %1 is not below the root folder.": "Der Ordner %1 liegt nicht unterhalb des Stammordners.",
    "Error while trying to open the folder.": "Fehler beim Öffnen des Ordners.",
    "Error while trying to open the document.": "Fehler beim Öffnen des Dokuments.",
    "Tags": "Tags",
    "CreateDate": "Erstellt",
    "ModifyDate": "Geändert",
    # Tag pool and metadata window
    "My pool of tags": "Meine Tag-Sammlung",
    "Add category": "Kategorie hinzufügen",
    "Delete item": "Eintrag löschen",
    "Backup Pool of Tags": "Tag-Sammlung sichern",
    "Restore Pool of Tags": "Tag-Sammlung wiederherstellen",
    "Add a category name": "Namen einer Kategorie eingeben",
    "Add a tag": "Tag eingeben",
    "A tag or category cannot contain tabs or line breaks.":
        "Ein Tag oder eine Kategorie darf keine Tabulatoren oder Zeilenumbrüche enthalten.",
    "Category already exists.": "Die Kategorie gibt es schon.",
    "This tag already exists.": "Diesen Tag gibt es schon.",
    "Are you sure you want to delete this item?": "Möchten Sie diesen Eintrag wirklich löschen?",
    "Backup your Pool of Tags": "Tag-Sammlung sichern",
    "Pool of tags (*.dat)": "Tag-Sammlung (*.dat)",
    "Restore your Pool of Tag from previously saved file": "Tag-Sammlung aus einer gesicherten Datei wiederherstellen",
    "The pool of tags was left as it was.": "Die Tag-Sammlung bleibt unverändert.",
    "%1, line %2: the line is more than one level deeper than the line before it.":
        "%1, Zeile %2: Die Zeile liegt mehr als eine Ebene tiefer als die Zeile davor.",
    "%1, line %2: this is not a pool of tags.": "%1, Zeile %2: Das ist keine Tag-Sammlung.",
    "%1 is not a pool of tags.": "%1 ist keine Tag-Sammlung.",
    "%1 could not be read: %2": "%1 konnte nicht gelesen werden: %2",
    "%1 ends in line %2, which has no line end: the file may have been cut short.":
        "%1 endet in Zeile %2, die kein Zeilenende hat: Die Datei wurde womöglich abgeschnitten.",
    "The pool of tags was not written to %1: the damaged file there could not be kept.":
        "Die Tag-Sammlung wurde nicht nach %1 geschrieben: Die beschädigte Datei dort konnte nicht aufbewahrt werden.",
    "The pool of tags could not be saved.": "Die Tag-Sammlung konnte nicht gespeichert werden.",
    "The tags read before the fault are kept; the file was copied to %1.":
        "Die Tags vor der fehlerhaften Stelle wurden übernommen; die Datei wurde nach %1 kopiert.",
    "The file could not be copied, so the pool of tags will not be written over it.":
        "Die Datei konnte nicht kopiert werden; die Tag-Sammlung wird daher nicht darüber geschrieben.",
    "Show / edit full meta data": "Alle Metadaten anzeigen / bearbeiten",
    "This function is not available for JPG files.": "Diese Funktion steht für JPG-Dateien nicht zur Verfügung.",
    "%1 is no longer there.": "%1 ist nicht mehr vorhanden.",
    "PDF Meta Data": "PDF-Metadaten",
    "Meta data": "Metadaten",
    "Title": "Titel",
    "Subject": "Thema",
    "Author": "Autor",
    "Creator": "Erstellt mit",
    "Producer": "Erzeugt mit",
    "Date of creation": "Erstellungsdatum",
    "Date of modification": "Änderungsdatum",
    "Comments": "Kommentare",
    "Category": "Kategorie",
    "Artist": "Interpret",
    "Album": "Album",
    "Year": "Jahr",
    # Organize tab, folder tree, document list and the main window's runs
    "Filename": "Dateiname",
    "Open PDF (double click)": "PDF öffnen (Doppelklick)",
    "Rename file": "Datei umbenennen",
    "Cut File(s)": "Datei(en) ausschneiden",
    "%1 document(s) in folder": "%1 Dokument(e) im Ordner",
    "%1 document(s) selected": "%1 Dokument(e) ausgewählt",
    "Progress": "Fortschritt",
    "Cancel": "Abbrechen",
    "The search index could not be read. Please rebuild it.":
        "Der Suchindex konnte nicht gelesen werden. Bitte erstellen Sie ihn neu.",
    "The settings file %1 could not be read (%2). The settings of this session will not be saved.":
        "Die Einstellungsdatei %1 konnte nicht gelesen werden (%2). Die Einstellungen dieser Sitzung werden nicht gespeichert.",
    "The settings file %1 is damaged (%2): it was kept as %3, and Morvel goes on with the settings it could read in it.":
        "Die Einstellungsdatei %1 ist beschädigt (%2): Sie wurde als %3 aufbewahrt, und Morvel arbeitet mit den Einstellungen weiter, die es darin lesen konnte.",
    "Not everything could be saved:": "Nicht alles konnte gespeichert werden:",
    "The tag pool: %1": "Die Tag-Sammlung: %1",
    "The tag pool %1 was not written because its damaged file could not be kept at start.":
        "Die Tag-Sammlung %1 wurde nicht geschrieben, weil ihre beschädigte Datei beim Start nicht gesichert werden konnte.",
    "The search index: %1": "Der Suchindex: %1",
    "The settings file %1 was not written because it could not be read at start (%2).":
        "Die Einstellungsdatei %1 wurde nicht geschrieben, weil sie beim Start nicht gelesen werden konnte (%2).",
    "The settings: %1": "Die Einstellungen: %1",
    "Building the search index…": "Der Suchindex wird erstellt …",
    "Index for %s files built in %s seconds.": "Index für %s Dateien in %s Sekunden erstellt.",
    "The search index could not be built: %1": "Der Suchindex konnte nicht erstellt werden: %1",
    "%1 file(s) could not be read and are not in the index.":
        "%1 Datei(en) konnten nicht gelesen werden und sind nicht im Index.",
    "Choose root folder": "Stammordner wählen",
    "Rebuild search index": "Suchindex neu erstellen",
    "Folders": "Ordner",
    "Documents": "Dokumente",
    "Tag(s) of file(s) selected:": "Tag(s) der ausgewählten Datei(en):",
    "My pool of tags:": "Meine Tag-Sammlung:",
    "Rename folder": "Ordner umbenennen",
    "Add folder": "Ordner hinzufügen",
    "Delete folder": "Ordner löschen",
    "Paste File(s)": "Datei(en) einfügen",
    "Root folder:": "Stammordner:",
    "Root folder": "Stammordner",
    "Enter new filename": "Neuen Dateinamen eingeben",
    "File could not be renamed.": "Die Datei konnte nicht umbenannt werden.",
    "A document named %1 already exists in the target folder. Replace it?":
        "Im Zielordner gibt es bereits ein Dokument namens %1. Ersetzen?",
    "%1 document(s) could not be moved.": "%1 Dokument(e) konnten nicht verschoben werden.",
    "The index must be rebuilt after renaming folders. Do you want to continue?":
        "Nach dem Umbenennen von Ordnern muss der Index neu erstellt werden. Möchten Sie fortfahren?",
    "Rename": "Umbenennen",
    "New directory name:": "Neuer Ordnername:",
    "Folder could not be renamed.": "Der Ordner konnte nicht umbenannt werden.",
    "Add directory": "Ordner hinzufügen",
    "Folder could not be created.": "Der Ordner konnte nicht erstellt werden.",
    "Directory does not seem to be empty.": "Der Ordner scheint nicht leer zu sein.",
    "Folder could not be deleted.": "Der Ordner konnte nicht gelöscht werden.",
    "Morvel has to create a search index for the current root directory. This may take some time.":
        "Morvel muss einen Suchindex für den aktuellen Stammordner erstellen. Das kann einige Zeit dauern.",
    # Names read out for controls without a caption
    "Categories": "Kategorien",
    "Resize the panes": "Bereichsgrößen ändern",
    "Resize the window": "Fenstergröße ändern",
    "Categories and tags": "Kategorien und Tags",
    # Root folder and data folder
    "A folder whose name holds a line break cannot be the root folder: the settings cannot store its name.":
        "Ein Ordner, dessen Name einen Zeilenumbruch enthält, kann nicht Stammordner sein: Die Einstellungen können seinen Namen nicht speichern.",
    "The folder %1 does not exist.": "Der Ordner %1 existiert nicht.",
    "%1 is not a folder.": "%1 ist kein Ordner.",
    "The root folder %1 was not found. Morvel shows your home folder meanwhile and keeps %1 as the root folder until you choose another one.":
        "Der Stammordner %1 wurde nicht gefunden. Morvel zeigt solange Ihren persönlichen Ordner und behält %1 als Stammordner, bis Sie einen anderen wählen.",
    "The root folder %1 was not found. Morvel shows your documents folder %2 meanwhile and keeps %1 as the root folder until you choose another one.":
        "Der Stammordner %1 wurde nicht gefunden. Morvel zeigt solange Ihren Dokumentenordner %2 und behält %1 als Stammordner, bis Sie einen anderen wählen.",
    # A second start on one data folder
    "Morvel is already running (process %1) with its data in %2. Please use the window that is open; this start ends.":
        "Morvel läuft bereits (Prozess %1) mit seinen Daten in %2. Bitte verwenden Sie das geöffnete Fenster; dieser Start wird beendet.",
    "Morvel is already running with its data in %1. Please use the window that is open; this start ends.":
        "Morvel läuft bereits mit seinen Daten in %1. Bitte verwenden Sie das geöffnete Fenster; dieser Start wird beendet.",
    "Morvel cannot keep its data in the folder %1 (%2). The tag pool, the search index and the settings of this session cannot be saved.":
        "Morvel kann seine Daten nicht im Ordner %1 ablegen (%2). Tag-Sammlung, Suchindex und Einstellungen dieser Sitzung können nicht gespeichert werden.",
}


def main(path):
    tree = ET.parse(path)
    missing = []
    for message in tree.getroot().iter("message"):
        source = message.findtext("source")
        translation = message.find("translation")
        if translation is None:
            continue
        if translation.get("type") in ("vanished", "obsolete"):
            continue
        if translation.text and translation.get("type") != "unfinished":
            continue  # already translated by hand
        if source in GERMAN:
            translation.text = GERMAN[source]
            translation.attrib.pop("type", None)
        else:
            missing.append(source)
    with open(path, "wb") as f:
        f.write(b'<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n')
        tree.write(f, encoding="utf-8", xml_declaration=False)
        f.write(b"\n")
    for m in missing:
        print("no German text yet:", m, file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "app/translations/morvel_de.ts"))
