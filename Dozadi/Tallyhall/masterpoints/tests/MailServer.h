// Points the club's mail settings at a test's SMTP server and trusts its
// certificate (undone by dz::mail::setExtraCaFile("")).
#pragma once

#include "platform/mail/Mail.h"
#include "platform/mail/testing/SmtpSink.h"

#include <gtest/gtest.h>

namespace issuetest {

inline void useMailServer(const dz::mail::testing::SmtpSink& sink) {
    dz::mail::Settings s;
    s.server = "127.0.0.1";
    s.port = sink.port();
    s.user = "club";
    s.from = "Oak Club <secretary@oak.test>";
    ASSERT_TRUE(dz::mail::saveSettings(s));
    dz::mail::setExtraCaFile(sink.caFile().string());
}

} // namespace issuetest
