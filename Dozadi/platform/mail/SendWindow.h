// Sending one message with the user watching: the "Send Email" window shows
// the message, asks for the password of the mail account and sends it when
// the user presses Send. Free of the window toolkit so that logic code may
// hand its messages over; the window itself is in MailForms.h.
#pragma once

#include "platform/mail/Mail.h"

namespace dz::mail {

// The description a send cancelled in the window fails with.
inline constexpr const char* kCancelledText = "Sending cancelled by the user.";

// Shows the window modally and answers how the send ended: sent, failed
// (with libcurl's description), or cancelled by the user (kCancelledText, at
// the sending stage).
Outcome sendThroughWindow(const Message& message);

} // namespace dz::mail
