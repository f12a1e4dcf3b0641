// Where the issue dialog hands a direct-credit run its steps: the check of
// members' EBU numbers and the export and submission of the upload files
// (the run's CheckEBUNumbersDue and BuildDirectCreditExport). Called right
// before each direct-credit run.
#pragma once

class IssueRun;

void ConfigureDirectCredit(IssueRun& run);
