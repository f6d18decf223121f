<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>app::AboutTab</name>
    <message>
        <source>How to use this app</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Morvel directly reads tags from document files and writes changes back to the files. Any third party application, such as Windows Search, can make use of them. Keep your favourite directory structure - no need for complicated and expensive Document Management Systems!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The app is currently restricted to the following document files: PDF, Microsoft Office (since 2007: Word, Excel, PowerPoint), LibreOffice/OpenOffice, JPG pictures (tags only), and MP3 audio files (ID 3.1 only).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File browser:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>First select the root directory of your document collection. Select one or multiple files to show or modify tags. Double-click will open a selected file. Use the context menu (right click) to make changes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pool of tags:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create your personal pool of most frequently used tags and drag &amp; drop tags to the list box above. Selected files will automatically be tagged. You can also drag &amp;&amp; drop existing tags back into your pool of tags. Alternatively, you can use the right-click menu to add or delete tags.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>If a PDF file is encrypted, existing tags cannot be read but new tags can be added. (If your PDF application asks you if you want to save changes to the encrypted file after opening, reply &quot;no&quot;.)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose among Options if and how many backups you want to keep of a file in a hidden folder named &apos;.backup&apos; just below the original file directory.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Index and find documents:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About Morvel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>app::OptionsTab</name>
    <message>
        <source>Prompt for confirmation before deleting </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Include subdirectories when building index</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change &quot;ModifyDate&quot; to current date when updating metadata (does not apply to music and picture files)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backups to hidden folder &apos;.backup&apos;: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Number of older backups to keep</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prioritize XML tags in PDF (if exist)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tag separator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>comma (,)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>semicolon (;)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>space ( )</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Theme (restart this app to take effect)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Light</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dark</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Interface language</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send feedback</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Morvel on the web</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This will (re)build a search index for the current root directory and subdirectories. Depending on the number of files, it might take a while. Continue?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The address %1 could not be opened.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>app::TForm1</name>
    <message>
        <source>Organize</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
