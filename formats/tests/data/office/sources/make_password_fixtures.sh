#!/bin/sh
# Makes password-protected.odt and password-protected.docx (password "secret")
# from several-keywords.fodt with LibreOffice (7.4), through a Basic macro in a
# throw-away user profile: the command line has no way to save with a password.
# Run from formats/tests/data/office: sh sources/make_password_fixtures.sh
set -e
here=$(pwd)
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
soffice -env:UserInstallation="file://$profile" --headless --terminate_after_init >/dev/null 2>&1
cat >"$profile/user/basic/Standard/Module1.xba" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "module.dtd">
<script:module xmlns:script="http://openoffice.org/2000/script" script:name="Module1" script:language="StarBasic">
Function Opened(source As String) As Object
    Dim load(0) As New com.sun.star.beans.PropertyValue
    load(0).Name = &quot;Hidden&quot;
    load(0).Value = True
    Opened = StarDesktop.loadComponentFromURL(ConvertToURL(source), &quot;_blank&quot;, 0, load())
End Function

Sub SaveOdfWithPassword(source As String, target As String, password As String)
    Dim doc As Object
    doc = Opened(source)
    Dim store(1) As New com.sun.star.beans.PropertyValue
    store(0).Name = &quot;FilterName&quot;
    store(0).Value = &quot;writer8&quot;
    store(1).Name = &quot;Password&quot;
    store(1).Value = password
    doc.storeToURL(ConvertToURL(target), store())
    doc.close(True)
End Sub

Sub SaveDocxWithPassword(source As String, target As String, password As String)
    Dim doc As Object
    doc = Opened(source)
    Dim secret(1) As New com.sun.star.beans.NamedValue
    secret(0).Name = &quot;OOXPassword&quot;
    secret(0).Value = password
    secret(1).Name = &quot;CryptoType&quot;
    secret(1).Value = &quot;Standard&quot;
    Dim store(1) As New com.sun.star.beans.PropertyValue
    store(0).Name = &quot;FilterName&quot;
    store(0).Value = &quot;MS Word 2007 XML&quot;
    store(1).Name = &quot;EncryptionData&quot;
    store(1).Value = secret()
    doc.storeToURL(ConvertToURL(target), store())
    doc.close(True)
End Sub
</script:module>
EOF
run() {
    soffice -env:UserInstallation="file://$profile" --headless --norestore "macro:///Standard.Module1.$1" >/dev/null 2>&1
}
run "SaveOdfWithPassword(\"$here/sources/several-keywords.fodt\",\"$here/password-protected.odt\",\"secret\")"
run "SaveDocxWithPassword(\"$here/sources/several-keywords.fodt\",\"$here/password-protected.docx\",\"secret\")"
ls -l password-protected.odt password-protected.docx
