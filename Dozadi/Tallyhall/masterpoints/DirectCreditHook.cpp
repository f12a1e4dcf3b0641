#include "Tallyhall/masterpoints/DirectCreditHook.h"

#include "Tallyhall/masterpoints/DirectCredit.h"
#include "Tallyhall/masterpoints/IssueRun.h"
#include "platform/mail/SendWindow.h"

// The club number comes from the run (the dialog's box at OK); the upload
// files go out through the Send Email window, where the user sees the
// message and types the mail account's password.
void ConfigureDirectCredit(IssueRun& run) { InstallDirectCredit(run, {dz::mail::sendThroughWindow}); }
