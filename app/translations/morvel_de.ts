<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>app::AboutTab</name>
    <message>
        <source>How to use this app</source>
        <translation>So benutzen Sie diese App</translation>
    </message>
    <message>
        <source>The app is currently restricted to the following document files: PDF, Microsoft Office (since 2007: Word, Excel, PowerPoint), LibreOffice/OpenOffice, JPG pictures (tags only), and MP3 audio files (ID 3.1 only).</source>
        <translation>Die App unterstützt derzeit folgende Dokumentdateien: PDF, Microsoft Office (ab 2007: Word, Excel, PowerPoint), LibreOffice/OpenOffice, JPG-Bilder (nur Tags) und MP3-Audiodateien (nur ID3.1).</translation>
    </message>
    <message>
        <source>File browser:</source>
        <translation>Dateibrowser:</translation>
    </message>
    <message>
        <source>First select the root directory of your document collection. Select one or multiple files to show or modify tags. Double-click will open a selected file. Use the context menu (right click) to make changes.</source>
        <translation>Wählen Sie zuerst den Stammordner Ihrer Dokumentensammlung. Markieren Sie eine oder mehrere Dateien, um ihre Tags anzuzeigen oder zu ändern. Ein Doppelklick öffnet eine markierte Datei. Änderungen nehmen Sie über das Kontextmenü (Rechtsklick) vor.</translation>
    </message>
    <message>
        <source>Pool of tags:</source>
        <translation>Tag-Sammlung:</translation>
    </message>
    <message>
        <source>Choose among Options if and how many backups you want to keep of a file in a hidden folder named &apos;.backup&apos; just below the original file directory.</source>
        <translation>Legen Sie unter Optionen fest, ob und wie viele Sicherungskopien einer Datei im versteckten Ordner „.backup“ direkt unterhalb ihres Ordners aufbewahrt werden.</translation>
    </message>
    <message>
        <source>Index and find documents:</source>
        <translation>Dokumente indizieren und finden:</translation>
    </message>
    <message>
        <source>About Morvel</source>
        <translation>Über Morvel</translation>
    </message>
    <message>
        <source>Morvel directly reads tags from document files and writes changes back to the files. Any third party application, such as the search of your desktop, can make use of them. Keep your favourite directory structure - no need for complicated and expensive Document Management Systems!</source>
        <translation>Morvel liest Tags direkt aus Dokumentdateien und schreibt Änderungen in die Dateien zurück. Jede andere Anwendung, etwa die Suche Ihres Desktops, kann sie nutzen. Behalten Sie Ihre gewohnte Ordnerstruktur – komplizierte und teure Dokumentenmanagementsysteme sind nicht nötig!</translation>
    </message>
    <message>
        <source>Create your personal pool of most frequently used tags and drag &amp; drop tags to the list box above. Selected files will automatically be tagged. You can also drag &amp; drop existing tags back into your pool of tags. Alternatively, you can use the right-click menu to add or delete tags.</source>
        <translation>Legen Sie Ihre persönliche Sammlung häufig benutzter Tags an und ziehen Sie Tags in die Liste darüber. Die markierten Dateien erhalten die Tags automatisch. Vorhandene Tags können Sie ebenso in Ihre Tag-Sammlung zurückziehen. Alternativ fügen Sie Tags über das Rechtsklickmenü hinzu oder löschen sie.</translation>
    </message>
    <message>
        <source>A PDF file that is encrypted but opens without a password is read and tagged like any other. A PDF file that asks for a password to open can be neither read nor tagged.</source>
        <translation>Eine verschlüsselte PDF-Datei, die sich ohne Kennwort öffnen lässt, wird wie jede andere gelesen und mit Tags versehen. Eine PDF-Datei, die zum Öffnen ein Kennwort verlangt, kann weder gelesen noch mit Tags versehen werden.</translation>
    </message>
    <message>
        <source>Morvel keeps a search index of the documents below the root folder and their tags; &quot;Rebuild search index&quot; builds it anew. On the Find tab, look for a tag or a part of a file name, or choose a category; the filter combines tags and categories with AND or OR and limits the document types and dates.</source>
        <translation>Morvel führt einen Suchindex der Dokumente unterhalb des Stammordners und ihrer Tags; „Suchindex neu erstellen“ baut ihn neu auf. Auf der Registerkarte „Suchen“ suchen Sie nach einem Tag oder einem Teil eines Dateinamens oder wählen eine Kategorie; der Filter verknüpft Tags und Kategorien mit UND oder ODER und schränkt Dokumenttypen und Datumsangaben ein.</translation>
    </message>
</context>
<context>
    <name>app::DocumentList</name>
    <message>
        <source>Filename</source>
        <translation>Dateiname</translation>
    </message>
    <message>
        <source>Tags</source>
        <translation>Tags</translation>
    </message>
    <message>
        <source>Open PDF (double click)</source>
        <translation>PDF öffnen (Doppelklick)</translation>
    </message>
    <message>
        <source>Rename file</source>
        <translation>Datei umbenennen</translation>
    </message>
    <message>
        <source>Cut File(s)</source>
        <translation>Datei(en) ausschneiden</translation>
    </message>
    <message>
        <source>%1 document(s) in folder</source>
        <translation>%1 Dokument(e) im Ordner</translation>
    </message>
    <message>
        <source>%1 document(s) selected</source>
        <translation>%1 Dokument(e) ausgewählt</translation>
    </message>
</context>
<context>
    <name>app::FilterDialog</name>
    <message>
        <source>Filter</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>Logic</source>
        <translation>Verknüpfung</translation>
    </message>
    <message>
        <source>AND (all conditions must be met)</source>
        <translation>UND (alle Bedingungen müssen erfüllt sein)</translation>
    </message>
    <message>
        <source>OR (one condition must be met)</source>
        <translation>ODER (eine Bedingung muss erfüllt sein)</translation>
    </message>
    <message>
        <source>Tags:</source>
        <translation>Tags:</translation>
    </message>
    <message>
        <source>Add tag</source>
        <translation>Tag hinzufügen</translation>
    </message>
    <message>
        <source>Remove tag</source>
        <translation>Tag entfernen</translation>
    </message>
    <message>
        <source>Chosen tags</source>
        <translation>Gewählte Tags</translation>
    </message>
    <message>
        <source>Categories:</source>
        <translation>Kategorien:</translation>
    </message>
    <message>
        <source>and</source>
        <translation>und</translation>
    </message>
    <message>
        <source>Document type</source>
        <translation>Dokumenttyp</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Additional condition:</source>
        <translation>Zusätzliche Bedingung:</translation>
    </message>
    <message>
        <source>Creation date between</source>
        <translation>Erstellt zwischen</translation>
    </message>
    <message>
        <source>Modification date between</source>
        <translation>Geändert zwischen</translation>
    </message>
    <message>
        <source>Creation date until</source>
        <translation>Erstellt bis</translation>
    </message>
    <message>
        <source>Modification date until</source>
        <translation>Geändert bis</translation>
    </message>
</context>
<context>
    <name>app::FindTab</name>
    <message>
        <source>Tag or part of file name:</source>
        <translation>Tag oder Teil des Dateinamens:</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Category:</source>
        <translation>Kategorie:</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>Results</source>
        <translation>Ergebnisse</translation>
    </message>
    <message>
        <source>Open Document (double click)</source>
        <translation>Dokument öffnen (Doppelklick)</translation>
    </message>
    <message>
        <source>Navigate to organizer</source>
        <translation>Im Organizer anzeigen</translation>
    </message>
    <message>
        <source>Open location in file manager</source>
        <translation>Speicherort im Dateimanager öffnen</translation>
    </message>
    <message>
        <source>%s document(s) found in %s seconds.</source>
        <translation>%s Dokument(e) in %s Sekunden gefunden.</translation>
    </message>
    <message>
        <source>The document %1 no longer exists.</source>
        <translation>Das Dokument %1 existiert nicht mehr.</translation>
    </message>
    <message>
        <source>The folder %1 no longer exists.</source>
        <translation>Der Ordner %1 existiert nicht mehr.</translation>
    </message>
    <message>
        <source>The folder %1 is not below the root folder.</source>
        <translation>Der Ordner %1 liegt nicht unterhalb des Stammordners.</translation>
    </message>
    <message>
        <source>Error while trying to open the folder.</source>
        <translation>Fehler beim Öffnen des Ordners.</translation>
    </message>
    <message>
        <source>Error while trying to open the document.</source>
        <translation>Fehler beim Öffnen des Dokuments.</translation>
    </message>
    <message>
        <source>Categories</source>
        <translation>Kategorien</translation>
    </message>
</context>
<context>
    <name>app::FolderTree</name>
    <message>
        <source>Folders</source>
        <translation>Ordner</translation>
    </message>
</context>
<context>
    <name>app::IndexRebuildRunner</name>
    <message>
        <source>This will (re)build a search index for the current root directory and subdirectories. Depending on the number of files, it might take a while. Continue?</source>
        <translation>Damit wird ein Suchindex für den aktuellen Stammordner und seine Unterordner (neu) erstellt. Je nach Anzahl der Dateien kann das eine Weile dauern. Fortfahren?</translation>
    </message>
    <message>
        <source>Building the search index…</source>
        <translation>Der Suchindex wird erstellt …</translation>
    </message>
    <message>
        <source>The search index could not be built: %1</source>
        <translation>Der Suchindex konnte nicht erstellt werden: %1</translation>
    </message>
    <message>
        <source>%1 file(s) could not be read and are not in the index.</source>
        <translation>%1 Datei(en) konnten nicht gelesen werden und sind nicht im Index.</translation>
    </message>
</context>
<context>
    <name>app::MainWindow</name>
    <message>
        <source>Organize</source>
        <translation>Organisieren</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>The search index could not be read. Please rebuild it.</source>
        <translation>Der Suchindex konnte nicht gelesen werden. Bitte erstellen Sie ihn neu.</translation>
    </message>
    <message>
        <source>The settings file %1 could not be read (%2). The settings of this session will not be saved.</source>
        <translation>Die Einstellungsdatei %1 konnte nicht gelesen werden (%2). Die Einstellungen dieser Sitzung werden nicht gespeichert.</translation>
    </message>
    <message>
        <source>The settings file %1 is damaged (%2): it was kept as %3, and Morvel goes on with the settings it could read in it.</source>
        <translation>Die Einstellungsdatei %1 ist beschädigt (%2): Sie wurde als %3 aufbewahrt, und Morvel arbeitet mit den Einstellungen weiter, die es darin lesen konnte.</translation>
    </message>
    <message>
        <source>Not everything could be saved:</source>
        <translation>Nicht alles konnte gespeichert werden:</translation>
    </message>
    <message>
        <source>The settings file %1 was not written because it could not be read at start (%2).</source>
        <translation>Die Einstellungsdatei %1 wurde nicht geschrieben, weil sie beim Start nicht gelesen werden konnte (%2).</translation>
    </message>
    <message>
        <source>Morvel cannot keep its data in the folder %1 (%2). The tag pool, the search index and the settings of this session cannot be saved.</source>
        <translation>Morvel kann seine Daten nicht im Ordner %1 ablegen (%2). Tag-Sammlung, Suchindex und Einstellungen dieser Sitzung können nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>The root folder %1 was not found. Morvel shows your home folder meanwhile and keeps %1 as the root folder until you choose another one.</source>
        <translation>Der Stammordner %1 wurde nicht gefunden. Morvel zeigt solange Ihren persönlichen Ordner und behält %1 als Stammordner, bis Sie einen anderen wählen.</translation>
    </message>
    <message>
        <source>The tag pool %1 was not written because its damaged file could not be kept at start.</source>
        <translation>Die Tag-Sammlung %1 wurde nicht geschrieben, weil ihre beschädigte Datei beim Start nicht gesichert werden konnte.</translation>
    </message>
    <message>
        <source>The tag pool: %1</source>
        <translation>Die Tag-Sammlung: %1</translation>
    </message>
    <message>
        <source>The search index: %1</source>
        <translation>Der Suchindex: %1</translation>
    </message>
    <message>
        <source>The settings: %1</source>
        <translation>Die Einstellungen: %1</translation>
    </message>
    <message>
        <source>The root folder %1 was not found. Morvel shows your documents folder %2 meanwhile and keeps %1 as the root folder until you choose another one.</source>
        <translation>Der Stammordner %1 wurde nicht gefunden. Morvel zeigt solange Ihren Dokumentenordner %2 und behält %1 als Stammordner, bis Sie einen anderen wählen.</translation>
    </message>
    <message>
        <source>The last session of Morvel ended while it was changing documents. The search index was brought up to date with the %1 document(s) concerned.</source>
        <translation>Die letzte Sitzung von Morvel endete, während sie Dokumente änderte. Der Suchindex wurde mit den %1 betroffenen Dokument(en) abgeglichen.</translation>
    </message>
</context>
<context>
    <name>app::MetadataCommand</name>
    <message>
        <source>Show / edit full meta data</source>
        <translation>Alle Metadaten anzeigen / bearbeiten</translation>
    </message>
    <message>
        <source>This function is not available for JPG files.</source>
        <translation>Diese Funktion steht für JPG-Dateien nicht zur Verfügung.</translation>
    </message>
    <message>
        <source>%1 is no longer there.</source>
        <translation>%1 ist nicht mehr vorhanden.</translation>
    </message>
    <message>
        <source>%1 could not be read: %2</source>
        <translation>%1 konnte nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>
%1: &quot;%2&quot; is stored as &quot;%3&quot;</source>
        <translation>
%1: „%2“ ist als „%3“ gespeichert</translation>
    </message>
    <message>
        <source>%1 cannot hold every value as it was entered:%2</source>
        <translation>%1 kann nicht jeden Wert so aufnehmen, wie er eingegeben wurde:%2</translation>
    </message>
</context>
<context>
    <name>app::MetadataEditor</name>
    <message>
        <source>PDF Meta Data</source>
        <translation>PDF-Metadaten</translation>
    </message>
    <message>
        <source>Meta data</source>
        <translation>Metadaten</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Subject</source>
        <translation>Thema</translation>
    </message>
    <message>
        <source>Author</source>
        <translation>Autor</translation>
    </message>
    <message>
        <source>Creator</source>
        <translation>Erstellt mit</translation>
    </message>
    <message>
        <source>Producer</source>
        <translation>Erzeugt mit</translation>
    </message>
    <message>
        <source>Tags</source>
        <translation>Tags</translation>
    </message>
    <message>
        <source>Date of creation</source>
        <translation>Erstellungsdatum</translation>
    </message>
    <message>
        <source>Date of modification</source>
        <translation>Änderungsdatum</translation>
    </message>
    <message>
        <source>Comments</source>
        <translation>Kommentare</translation>
    </message>
    <message>
        <source>Category</source>
        <translation>Kategorie</translation>
    </message>
    <message>
        <source>Artist</source>
        <translation>Interpret</translation>
    </message>
    <message>
        <source>Album</source>
        <translation>Album</translation>
    </message>
    <message>
        <source>Year</source>
        <translation>Jahr</translation>
    </message>
</context>
<context>
    <name>app::OptionsTab</name>
    <message>
        <source>Prompt for confirmation before deleting </source>
        <translation>Vor dem Löschen nachfragen </translation>
    </message>
    <message>
        <source>Include subdirectories when building index</source>
        <translation>Unterordner beim Erstellen des Suchindex einbeziehen</translation>
    </message>
    <message>
        <source>Change &quot;ModifyDate&quot; to current date when updating metadata (does not apply to music and picture files)</source>
        <translation>„ModifyDate“ beim Aktualisieren der Metadaten auf das aktuelle Datum setzen (gilt nicht für Musik- und Bilddateien)</translation>
    </message>
    <message>
        <source>Backups to hidden folder &apos;.backup&apos;: </source>
        <translation>Sicherungskopien im versteckten Ordner „.backup“: </translation>
    </message>
    <message>
        <source>Prioritize XML tags in PDF (if exist)</source>
        <translation>XML-Tags in PDF-Dateien bevorzugen (falls vorhanden)</translation>
    </message>
    <message>
        <source>Tag separator</source>
        <translation>Tag-Trennzeichen</translation>
    </message>
    <message>
        <source>comma (,)</source>
        <translation>Komma (,)</translation>
    </message>
    <message>
        <source>semicolon (;)</source>
        <translation>Semikolon (;)</translation>
    </message>
    <message>
        <source>space ( )</source>
        <translation>Leerzeichen ( )</translation>
    </message>
    <message>
        <source>Theme (restart this app to take effect)</source>
        <translation>Design (wirkt nach einem Neustart der App)</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>Hell</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>Dunkel</translation>
    </message>
    <message>
        <source>Interface language</source>
        <translation>Sprache der Oberfläche</translation>
    </message>
    <message>
        <source>Send feedback</source>
        <translation>Feedback senden</translation>
    </message>
    <message>
        <source>Morvel on the web</source>
        <translation>Morvel im Web</translation>
    </message>
    <message>
        <source>This will (re)build a search index for the current root directory and subdirectories. Depending on the number of files, it might take a while. Continue?</source>
        <translation>Damit wird ein Suchindex für den aktuellen Stammordner und seine Unterordner (neu) erstellt. Je nach Anzahl der Dateien kann das eine Weile dauern. Fortfahren?</translation>
    </message>
    <message>
        <source>The address %1 could not be opened.</source>
        <translation>Die Adresse %1 konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>Languages</source>
        <translation>Sprachen</translation>
    </message>
    <message>
        <source>Older copies kept:</source>
        <translation>Ältere Kopien behalten:</translation>
    </message>
    <message>
        <source>Older copies kept</source>
        <translation>Ältere Kopien behalten</translation>
    </message>
</context>
<context>
    <name>app::OrganizeTab</name>
    <message>
        <source>Choose root folder</source>
        <translation>Stammordner wählen</translation>
    </message>
    <message>
        <source>Rebuild search index</source>
        <translation>Suchindex neu erstellen</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Documents</source>
        <translation>Dokumente</translation>
    </message>
    <message>
        <source>Tag(s) of file(s) selected:</source>
        <translation>Tag(s) der ausgewählten Datei(en):</translation>
    </message>
    <message>
        <source>My pool of tags:</source>
        <translation>Meine Tag-Sammlung:</translation>
    </message>
    <message>
        <source>Rename folder</source>
        <translation>Ordner umbenennen</translation>
    </message>
    <message>
        <source>Add folder</source>
        <translation>Ordner hinzufügen</translation>
    </message>
    <message>
        <source>Delete folder</source>
        <translation>Ordner löschen</translation>
    </message>
    <message>
        <source>Paste File(s)</source>
        <translation>Datei(en) einfügen</translation>
    </message>
    <message>
        <source>Open location in file manager</source>
        <translation>Speicherort im Dateimanager öffnen</translation>
    </message>
    <message>
        <source>Root folder:</source>
        <translation>Stammordner:</translation>
    </message>
    <message>
        <source>Error while trying to open the document.</source>
        <translation>Fehler beim Öffnen des Dokuments.</translation>
    </message>
    <message>
        <source>Enter new filename</source>
        <translation>Neuen Dateinamen eingeben</translation>
    </message>
    <message>
        <source>File could not be renamed.</source>
        <translation>Die Datei konnte nicht umbenannt werden.</translation>
    </message>
    <message>
        <source>A document named %1 already exists in the target folder. Replace it?</source>
        <translation>Im Zielordner gibt es bereits ein Dokument namens %1. Ersetzen?</translation>
    </message>
    <message>
        <source>%1 document(s) could not be moved.</source>
        <translation>%1 Dokument(e) konnten nicht verschoben werden.</translation>
    </message>
    <message>
        <source>The index must be rebuilt after renaming folders. Do you want to continue?</source>
        <translation>Nach dem Umbenennen von Ordnern muss der Index neu erstellt werden. Möchten Sie fortfahren?</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Umbenennen</translation>
    </message>
    <message>
        <source>New directory name:</source>
        <translation>Neuer Ordnername:</translation>
    </message>
    <message>
        <source>Folder could not be renamed.</source>
        <translation>Der Ordner konnte nicht umbenannt werden.</translation>
    </message>
    <message>
        <source>Add directory</source>
        <translation>Ordner hinzufügen</translation>
    </message>
    <message>
        <source>Folder could not be created.</source>
        <translation>Der Ordner konnte nicht erstellt werden.</translation>
    </message>
    <message>
        <source>Directory does not seem to be empty.</source>
        <translation>Der Ordner scheint nicht leer zu sein.</translation>
    </message>
    <message>
        <source>Folder could not be deleted.</source>
        <translation>Der Ordner konnte nicht gelöscht werden.</translation>
    </message>
    <message>
        <source>Morvel has to create a search index for the current root directory. This may take some time.</source>
        <translation>Morvel muss einen Suchindex für den aktuellen Stammordner erstellen. Das kann einige Zeit dauern.</translation>
    </message>
    <message>
        <source>Root folder</source>
        <translation>Stammordner</translation>
    </message>
    <message>
        <source>Resize the panes</source>
        <translation>Bereichsgrößen ändern</translation>
    </message>
    <message>
        <source>A folder whose name holds a line break cannot be the root folder: the settings cannot store its name.</source>
        <translation>Ein Ordner, dessen Name einen Zeilenumbruch enthält, kann nicht Stammordner sein: Die Einstellungen können seinen Namen nicht speichern.</translation>
    </message>
    <message>
        <source>The folder %1 does not exist.</source>
        <translation>Der Ordner %1 existiert nicht.</translation>
    </message>
    <message>
        <source>%1 is not a folder.</source>
        <translation>%1 ist kein Ordner.</translation>
    </message>
</context>
<context>
    <name>app::PoolTree</name>
    <message>
        <source>My pool of tags</source>
        <translation>Meine Tag-Sammlung</translation>
    </message>
    <message>
        <source>Add category</source>
        <translation>Kategorie hinzufügen</translation>
    </message>
    <message>
        <source>Add tag</source>
        <translation>Tag hinzufügen</translation>
    </message>
    <message>
        <source>Delete item</source>
        <translation>Eintrag löschen</translation>
    </message>
    <message>
        <source>Backup Pool of Tags</source>
        <translation>Tag-Sammlung sichern</translation>
    </message>
    <message>
        <source>Restore Pool of Tags</source>
        <translation>Tag-Sammlung wiederherstellen</translation>
    </message>
    <message>
        <source>Add a category name</source>
        <translation>Namen einer Kategorie eingeben</translation>
    </message>
    <message>
        <source>Add a tag</source>
        <translation>Tag eingeben</translation>
    </message>
    <message>
        <source>A tag or category cannot contain tabs or line breaks.</source>
        <translation>Ein Tag oder eine Kategorie darf keine Tabulatoren oder Zeilenumbrüche enthalten.</translation>
    </message>
    <message>
        <source>Category already exists.</source>
        <translation>Die Kategorie gibt es schon.</translation>
    </message>
    <message>
        <source>This tag already exists.</source>
        <translation>Diesen Tag gibt es schon.</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this item?</source>
        <translation>Möchten Sie diesen Eintrag wirklich löschen?</translation>
    </message>
    <message>
        <source>Backup your Pool of Tags</source>
        <translation>Tag-Sammlung sichern</translation>
    </message>
    <message>
        <source>Pool of tags (*.dat)</source>
        <translation>Tag-Sammlung (*.dat)</translation>
    </message>
    <message>
        <source>Restore your Pool of Tag from previously saved file</source>
        <translation>Tag-Sammlung aus einer gesicherten Datei wiederherstellen</translation>
    </message>
    <message>
        <source>The pool of tags was left as it was.</source>
        <translation>Die Tag-Sammlung bleibt unverändert.</translation>
    </message>
    <message>
        <source>%1, line %2: the line is more than one level deeper than the line before it.</source>
        <translation>%1, Zeile %2: Die Zeile liegt mehr als eine Ebene tiefer als die Zeile davor.</translation>
    </message>
    <message>
        <source>%1, line %2: this is not a pool of tags.</source>
        <translation>%1, Zeile %2: Das ist keine Tag-Sammlung.</translation>
    </message>
    <message>
        <source>%1 is not a pool of tags.</source>
        <translation>%1 ist keine Tag-Sammlung.</translation>
    </message>
    <message>
        <source>%1 could not be read: %2</source>
        <translation>%1 konnte nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>%1 ends in line %2, which has no line end: the file may have been cut short.</source>
        <translation>%1 endet in Zeile %2, die kein Zeilenende hat: Die Datei wurde womöglich abgeschnitten.</translation>
    </message>
    <message>
        <source>The pool of tags was not written to %1: the damaged file there could not be kept.</source>
        <translation>Die Tag-Sammlung wurde nicht nach %1 geschrieben: Die beschädigte Datei dort konnte nicht aufbewahrt werden.</translation>
    </message>
    <message>
        <source>The tags read before the fault are kept; the file was copied to %1.</source>
        <translation>Die Tags vor der fehlerhaften Stelle wurden übernommen; die Datei wurde nach %1 kopiert.</translation>
    </message>
    <message>
        <source>The file could not be copied, so the pool of tags will not be written over it.</source>
        <translation>Die Datei konnte nicht kopiert werden; die Tag-Sammlung wird daher nicht darüber geschrieben.</translation>
    </message>
    <message>
        <source>Categories and tags</source>
        <translation>Kategorien und Tags</translation>
    </message>
    <message>
        <source>The pool of tags could not be saved.</source>
        <translation>Die Tag-Sammlung konnte nicht gespeichert werden.</translation>
    </message>
</context>
<context>
    <name>app::ResultModel</name>
    <message>
        <source>Tags</source>
        <translation>Tags</translation>
    </message>
    <message>
        <source>CreateDate</source>
        <translation>Erstellt</translation>
    </message>
    <message>
        <source>ModifyDate</source>
        <translation>Geändert</translation>
    </message>
</context>
<context>
    <name>app::RunStatusBar</name>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Resize the window</source>
        <translation>Fenstergröße ändern</translation>
    </message>
    <message>
        <source>Last run</source>
        <translation>Letzter Lauf</translation>
    </message>
</context>
<context>
    <name>app::SelectedTagsList</name>
    <message>
        <source>Tag(s) of file(s) selected</source>
        <translation>Tag(s) der markierten Datei(en)</translation>
    </message>
    <message>
        <source>Add tag(s) (separate with &apos;;&apos;)</source>
        <translation>Tag(s) hinzufügen (mit „;“ trennen)</translation>
    </message>
    <message>
        <source>Delete selected tag(s)</source>
        <translation>Markierte Tag(s) löschen</translation>
    </message>
    <message>
        <source>Copy tag(s) to clipboard</source>
        <translation>Tag(s) in die Zwischenablage kopieren</translation>
    </message>
    <message>
        <source>Paste tag(s) from clipboard</source>
        <translation>Tag(s) aus der Zwischenablage einfügen</translation>
    </message>
    <message>
        <source>Replace tag(s) with clipboard</source>
        <translation>Tag(s) durch die Zwischenablage ersetzen</translation>
    </message>
    <message>
        <source>%1 files are being updated...</source>
        <translation>%1 Dateien werden aktualisiert …</translation>
    </message>
    <message>
        <source>Add a tag to selected files</source>
        <translation>Tag zu den markierten Dateien hinzufügen</translation>
    </message>
    <message>
        <source>This will delete tag(s) from the file(s) selected. Continue?</source>
        <translation>Damit werden Tag(s) aus den markierten Dateien gelöscht. Fortfahren?</translation>
    </message>
    <message>
        <source>The file is already tagged with this tag.</source>
        <translation>Die Datei hat dieses Tag bereits.</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Not every tag fits into these files. They keep every tag they held; these were left out:%1</source>
        <translation>Nicht alle Tags passen in diese Dateien. Sie behalten jeden Tag, den sie hatten; diese wurden weggelassen:%1</translation>
    </message>
</context>
<context>
    <name>app::SingleInstance</name>
    <message>
        <source>Morvel is already running (process %1) with its data in %2. Please use the window that is open; this start ends.</source>
        <translation>Morvel läuft bereits (Prozess %1) mit seinen Daten in %2. Bitte verwenden Sie das geöffnete Fenster; dieser Start wird beendet.</translation>
    </message>
    <message>
        <source>Morvel is already running with its data in %1. Please use the window that is open; this start ends.</source>
        <translation>Morvel läuft bereits mit seinen Daten in %1. Bitte verwenden Sie das geöffnete Fenster; dieser Start wird beendet.</translation>
    </message>
</context>
<context>
    <name>app::StartupUpdateCheck</name>
    <message>
        <source>New Morvel version available. Do you want to open your browser to download it?</source>
        <translation>Eine neue Version von Morvel ist verfügbar. Möchten Sie Ihren Browser öffnen, um sie herunterzuladen?</translation>
    </message>
    <message>
        <source>After download is completed, please close Morvel and reinstall.</source>
        <translation>Schließen Sie Morvel nach dem Herunterladen bitte und installieren Sie es neu.</translation>
    </message>
    <message>
        <source>Error while trying to open browser for download: %s</source>
        <translation>Fehler beim Öffnen des Browsers für den Download: %s</translation>
    </message>
</context>
<context>
    <name>app::WriteOutcome</name>
    <message>
        <source>&quot;%s&quot; could not be written: the file is read-only.</source>
        <translation>„%s“ konnte nicht geschrieben werden: Die Datei ist schreibgeschützt.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; could not be written: the file is no longer there.</source>
        <translation>„%s“ konnte nicht geschrieben werden: Die Datei ist nicht mehr vorhanden.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; could not be written: the file is damaged or is not what its name says.</source>
        <translation>„%s“ konnte nicht geschrieben werden: Die Datei ist beschädigt oder hat nicht das Format, das ihr Name angibt.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; could not be written: the file is protected by a password.</source>
        <translation>„%s“ konnte nicht geschrieben werden: Die Datei ist durch ein Kennwort geschützt.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; could not be written: the file or its new metadata is too large.</source>
        <translation>„%s“ konnte nicht geschrieben werden: Die Datei oder ihre neuen Metadaten sind zu groß.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; could not be written: there is no space left on the disk.</source>
        <translation>„%s“ konnte nicht geschrieben werden: Auf dem Datenträger ist kein Platz mehr frei.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; could not be written: tags cannot be written into this kind of file.</source>
        <translation>„%s“ konnte nicht geschrieben werden: In diese Art von Datei können keine Tags geschrieben werden.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; could not be written: it is a folder, not a file.</source>
        <translation>„%s“ konnte nicht geschrieben werden: Es ist ein Ordner, keine Datei.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; could not be written: another program changed the file after it was read. Please try again.</source>
        <translation>„%s“ konnte nicht geschrieben werden: Ein anderes Programm hat die Datei nach dem Lesen geändert. Bitte versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; could not be written: the document has no part that could hold its tags.</source>
        <translation>„%s“ konnte nicht geschrieben werden: Das Dokument hat keinen Teil, der seine Tags aufnehmen könnte.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; could not be written: no backup copy could be made.</source>
        <translation>„%s“ konnte nicht geschrieben werden: Es konnte keine Sicherungskopie angelegt werden.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; could not be written: %s</source>
        <translation>„%s“ konnte nicht geschrieben werden: %s</translation>
    </message>
    <message>
        <source>&quot;%s&quot; could not be written: the reason is unknown.</source>
        <translation>„%s“ konnte nicht geschrieben werden: Der Grund ist unbekannt.</translation>
    </message>
    <message>
        <source>%s file(s) could not be updated.</source>
        <translation>%s Datei(en) konnten nicht aktualisiert werden.</translation>
    </message>
    <message>
        <source>... and %s more.</source>
        <translation>… und %s weitere.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; could not be written: the folder &quot;%s&quot; is read-only.</source>
        <translation>„%s“ konnte nicht geschrieben werden: Der Ordner „%s“ ist schreibgeschützt.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; could not be written: its folder is read-only.</source>
        <translation>„%s“ konnte nicht geschrieben werden: Ihr Ordner ist schreibgeschützt.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; could not be written: the folder &quot;%s&quot; is no longer there.</source>
        <translation>„%s“ konnte nicht geschrieben werden: Der Ordner „%s“ ist nicht mehr vorhanden.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; could not be written: there is no permission to read the file.</source>
        <translation>„%s“ konnte nicht geschrieben werden: Es fehlt die Berechtigung, die Datei zu lesen.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; was not written: no backup copy could be made, since the folder &quot;%s&quot; is read-only.</source>
        <translation>„%s“ wurde nicht geschrieben: Es konnte keine Sicherungskopie angelegt werden, da der Ordner „%s“ schreibgeschützt ist.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; was not written: no backup copy could be made, since there is no space left on the disk.</source>
        <translation>„%s“ wurde nicht geschrieben: Es konnte keine Sicherungskopie angelegt werden, da auf dem Datenträger kein Platz mehr frei ist.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; was not written: no backup copy could be made: %s</source>
        <translation>„%s“ wurde nicht geschrieben: Es konnte keine Sicherungskopie angelegt werden: %s</translation>
    </message>
    <message>
        <source>&quot;%s&quot; could not be renamed: it is read-only.</source>
        <translation>„%s“ konnte nicht umbenannt werden: Es ist schreibgeschützt.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; could not be renamed: the folder &quot;%s&quot; is read-only.</source>
        <translation>„%s“ konnte nicht umbenannt werden: Der Ordner „%s“ ist schreibgeschützt.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; could not be renamed: it is no longer there.</source>
        <translation>„%s“ konnte nicht umbenannt werden: Es ist nicht mehr vorhanden.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; could not be renamed: there is already a file or folder of the new name.</source>
        <translation>„%s“ konnte nicht umbenannt werden: Es gibt bereits eine Datei oder einen Ordner mit dem neuen Namen.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; could not be renamed: the new name is not allowed.</source>
        <translation>„%s“ konnte nicht umbenannt werden: Der neue Name ist nicht zulässig.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; could not be renamed: %s</source>
        <translation>„%s“ konnte nicht umbenannt werden: %s</translation>
    </message>
    <message>
        <source>&quot;%s&quot; could not be renamed: the reason is unknown.</source>
        <translation>„%s“ konnte nicht umbenannt werden: Der Grund ist unbekannt.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; could not be moved: the file is read-only.</source>
        <translation>„%s“ konnte nicht verschoben werden: Die Datei ist schreibgeschützt.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; could not be moved: the folder &quot;%s&quot; is read-only.</source>
        <translation>„%s“ konnte nicht verschoben werden: Der Ordner „%s“ ist schreibgeschützt.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; could not be moved: it is no longer there.</source>
        <translation>„%s“ konnte nicht verschoben werden: Es ist nicht mehr vorhanden.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; could not be moved: the folder &quot;%s&quot; is no longer there.</source>
        <translation>„%s“ konnte nicht verschoben werden: Der Ordner „%s“ ist nicht mehr vorhanden.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; could not be moved: what has its name in the target folder cannot be replaced.</source>
        <translation>„%s“ konnte nicht verschoben werden: Was im Zielordner denselben Namen trägt, kann nicht ersetzt werden.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; could not be moved: there is no space left on the disk.</source>
        <translation>„%s“ konnte nicht verschoben werden: Auf dem Datenträger ist kein Platz mehr frei.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; could not be moved: the file is too large.</source>
        <translation>„%s“ konnte nicht verschoben werden: Die Datei ist zu groß.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; could not be moved: %s</source>
        <translation>„%s“ konnte nicht verschoben werden: %s</translation>
    </message>
    <message>
        <source>&quot;%s&quot; could not be moved: the reason is unknown.</source>
        <translation>„%s“ konnte nicht verschoben werden: Der Grund ist unbekannt.</translation>
    </message>
    <message>
        <source>Tags updated: %s file(s) changed, %s unchanged, %s failed.</source>
        <translation>Tags aktualisiert: %s Datei(en) geändert, %s unverändert, %s fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Tag update cancelled: %s file(s) changed, %s unchanged, %s failed, %s not reached.</source>
        <translation>Aktualisieren der Tags abgebrochen: %s Datei(en) geändert, %s unverändert, %s fehlgeschlagen, %s nicht mehr bearbeitet.</translation>
    </message>
    <message>
        <source>Index for %s files built in %s seconds.</source>
        <translation>Index für %s Dateien in %s Sekunden erstellt.</translation>
    </message>
    <message>
        <source>Index for %s files built in %s seconds; %s file(s) could not be read.</source>
        <translation>Index für %s Dateien in %s Sekunden erstellt; %s Datei(en) konnten nicht gelesen werden.</translation>
    </message>
    <message>
        <source>Index build cancelled after %s files.</source>
        <translation>Indexerstellung nach %s Dateien abgebrochen.</translation>
    </message>
    <message>
        <source>The search index could not be built.</source>
        <translation>Der Suchindex konnte nicht erstellt werden.</translation>
    </message>
</context>
</TS>
