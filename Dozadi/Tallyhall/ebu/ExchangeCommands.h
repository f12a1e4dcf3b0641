// The main window's commands of member data exchange: the two imports, the
// distribution list and the membership XML file. Each runs to its end inside
// the menu command and reports in one message box; the caller refreshes the
// member list after the imports.
#pragma once

namespace dz::forms {
class Form;
}
class frmImportCsv;

// File, "Import members from csv": chooses the file, shows the dialog over
// owner, reports the counts.
void ImportCsvCommand(dz::forms::Form& owner, frmImportCsv& dialog);
// File, "Import from Pair Names.txt and Individuals.txt".
void ImportPairNamesCommand();
// Tools, Export, "Distribution List": the e-mail addresses to the clipboard.
void ExportDistListCommand();
// Report, "EBU Membership Report": the XML file.
void ReportEBUCommand();
