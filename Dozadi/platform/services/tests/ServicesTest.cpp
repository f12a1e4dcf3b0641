/*
 * Runs the emulated service manager through its public calls and compares the answered error codes
 * with the state read back afterwards. Each test sets up a TempPrefix before it creates a service,
 * since the services are registry keys of the prefix. The first test follows one service from
 * creation to removal, the second walks it through a table of controls, and the third replaces the
 * default behaviour with a controller. That controller and the control log belong to the process,
 * not the prefix, so the third test clears the log first and puts the earlier controller back.
 */
#include "platform/services/Services.h"

#include "platform/registry/Registry.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>

using namespace dz::svc;

namespace {
ServiceConfig config() {
    ServiceConfig c;
    c.displayName = "Club Scorer";
    c.imagePath = "\"C:\\Program Files\\Dozadi\\scorer.exe\" -service";
    return c;
}
} // namespace

TEST(Services, AServiceIsKeptInTheRegistryWhereWindowsKeepsIt) {
    dz::testing::TempPrefix prefix;
    ASSERT_EQ(createService("Scorer", config()), ERROR_SUCCESS);
    const std::string key = "System\\CurrentControlSet\\Services\\Scorer";
    EXPECT_EQ(dz::reg::getString(dz::reg::HKEY_LOCAL_MACHINE, key, "DisplayName").value_or(""), "Club Scorer");
    EXPECT_EQ(dz::reg::getString(dz::reg::HKEY_LOCAL_MACHINE, key, "ImagePath").value_or(""), config().imagePath);
    // The fallback 0 differs from SERVICE_DEMAND_START (3), so a missing value fails here too.
    // config() leaves startType at its default.
    EXPECT_EQ(dz::reg::getDword(dz::reg::HKEY_LOCAL_MACHINE, key, "Start").value_or(0), SERVICE_DEMAND_START);
    EXPECT_EQ(queryState("scorer"), SERVICE_STOPPED); // names ignore case
    EXPECT_EQ(createService("Scorer", config()), ERROR_SERVICE_EXISTS);
    EXPECT_EQ(deleteService("Scorer"), ERROR_SUCCESS);
    EXPECT_FALSE(serviceExists("Scorer"));
    EXPECT_EQ(deleteService("Scorer"), ERROR_SERVICE_DOES_NOT_EXIST);
}

TEST(Services, ControlsMoveTheStateAndAreRefusedWhereTheyMakeNoSense) {
    dz::testing::TempPrefix prefix;
    ASSERT_EQ(createService("Scorer", config()), ERROR_SUCCESS);
    struct Step { bool start; std::uint32_t control; std::uint32_t error; std::uint32_t state; };
    // The rows share one service, so each starts in the state the row before left: PAUSE is
    // accepted only because the start above it succeeded.
    const Step steps[] = {
        {false, SERVICE_CONTROL_STOP, ERROR_SERVICE_NOT_ACTIVE, SERVICE_STOPPED},
        {true, 0, ERROR_SUCCESS, SERVICE_RUNNING},
        {true, 0, ERROR_SERVICE_ALREADY_RUNNING, SERVICE_RUNNING},
        {false, SERVICE_CONTROL_PAUSE, ERROR_SUCCESS, SERVICE_PAUSED},
        {false, SERVICE_CONTROL_CONTINUE, ERROR_SUCCESS, SERVICE_RUNNING},
        {false, SERVICE_CONTROL_INTERROGATE, ERROR_SUCCESS, SERVICE_RUNNING},
        {false, SERVICE_CONTROL_STOP, ERROR_SUCCESS, SERVICE_STOPPED},
        {false, 99, ERROR_INVALID_SERVICE_CONTROL, SERVICE_STOPPED},
    };
    for (const auto& s : steps) {
        std::uint32_t e = s.start ? startService("Scorer") : controlService("Scorer", s.control);
        EXPECT_EQ(e, s.error) << s.control;
        EXPECT_EQ(queryState("Scorer"), s.state) << s.control;
    }
    EXPECT_EQ(startService("Missing"), ERROR_SERVICE_DOES_NOT_EXIST);
    EXPECT_FALSE(queryState("Missing").has_value());
}

TEST(Services, AControllerScriptsRefusalsAndPendingStates) {
    dz::testing::TempPrefix prefix;
    ASSERT_EQ(createService("Scorer", config()), ERROR_SUCCESS);
    clearControlLog();
    // The controller holds this by reference: the first call sees 1 and refuses, the second sees 0
    // and answers a pending state.
    int refusals = 1;
    auto before = setController([&](const std::string&, std::uint32_t control, std::uint32_t) -> ControlOutcome {
        if (refusals-- > 0)
            return {ERROR_SERVICE_REQUEST_TIMEOUT, 0};
        return {ERROR_SUCCESS, control == SERVICE_CONTROL_START ? SERVICE_START_PENDING : SERVICE_STOP_PENDING};
    });
    EXPECT_EQ(startService("Scorer"), ERROR_SERVICE_REQUEST_TIMEOUT);
    EXPECT_EQ(queryState("Scorer"), SERVICE_STOPPED);
    EXPECT_EQ(startService("Scorer"), ERROR_SUCCESS);
    EXPECT_EQ(queryState("Scorer"), SERVICE_START_PENDING);
    EXPECT_TRUE(setState("Scorer", SERVICE_RUNNING));
    EXPECT_EQ(queryState("Scorer"), SERVICE_RUNNING);
    // Must happen before refusals goes out of scope, and before the start of "Off", which expects
    // the default behaviour.
    setController(before);
    EXPECT_EQ(controlLog().size(), 2u);

    ServiceConfig disabled = config();
    disabled.startType = SERVICE_DISABLED;
    ASSERT_EQ(createService("Off", disabled), ERROR_SUCCESS);
    EXPECT_EQ(startService("Off"), ERROR_SERVICE_DISABLED);
}
