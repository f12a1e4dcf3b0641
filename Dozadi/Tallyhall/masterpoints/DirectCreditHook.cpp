#include "Tallyhall/masterpoints/DirectCreditHook.h"

#include "Tallyhall/masterpoints/IssueRun.h"

// No export is built in yet: without the steps the run reports that direct
// crediting failed and offers the certificates of the other awards.
void ConfigureDirectCredit(IssueRun&) {}
