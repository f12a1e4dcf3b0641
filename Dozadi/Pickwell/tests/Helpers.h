// What the control tests share: the library registered into a fresh prefix
// by the registration program, a form to host the controls on, a fixed
// clock, and a site that records events with their ids.
#pragma once

#include "platform/com/Com.h"
#include "platform/forms/Control.h"
#include "platform/forms/Form.h"
#include "platform/forms/Hosting.h"
#include "platform/forms/testing/ScriptedResponder.h"
#include "platform/forms/testing/Screenshot.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Text.h"
#include "platform/testing/ErrorOf.h"
#include "platform/testing/TempPrefix.h"

#include <QApplication>
#include <QWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace pickwell::testing {

inline std::filesystem::path buildDir() {
    const char* d = std::getenv("DOZADI_BUILD_DIR");
    return d ? std::filesystem::path(d) : std::filesystem::current_path().parent_path();
}

// Runs the registration program as a process; 0 when it succeeded.
inline int regsvr32(const std::string& library, bool unregister = false) {
    std::string cmd = "'" + (buildDir() / "bin" / "regsvr32").string() + "' /s " + (unregister ? "/u " : "") + "'" +
                      (buildDir() / "lib" / library).string() + "'";
    return std::system(cmd.c_str());
}

inline dz::com::Variant i16(int v) { return dz::com::Variant(static_cast<std::int16_t>(v)); }
inline dz::com::Variant date(int y, int m, int d) { return dz::com::Variant(dz::com::Date{dz::rt::DateSerial(y, m, d)}); }

struct FiredEvent {
    dz::com::DispId id;
    std::string name;
    std::vector<dz::com::Variant> args;
};

// A host site of our own, for what HostedControl does not show: the ids.
class RecordingSite : public dz::forms::IControlSite {
public:
    std::vector<FiredEvent> events;
    void FireEvent(dz::com::DispId id, std::string_view name, std::vector<dz::com::Variant>& args) override {
        events.push_back({id, std::string(name), args});
    }
    dz::com::Variant Ambient(std::string_view) override { return {}; }
};

// A control made by ProgID outside any form, its events heard by a
// RecordingSite of its own, for tests of the ids it fires them with.
struct SitedControl {
    dz::com::Object obj;
    dz::forms::IControl* control = nullptr; // a reference of its own
    RecordingSite site;
    QWidget parent; // for CreateWidget
};

// Makes the control and gives it the site; fails the test when the object
// is no control. Call under ASSERT_NO_FATAL_FAILURE.
inline void siteControl(SitedControl& s, const char* progId) {
    s.obj = dz::com::CreateObject(progId);
    void* p = nullptr;
    ASSERT_EQ(s.obj.get()->QueryInterface(dz::forms::IID_IControl, &p), dz::com::S_OK);
    s.control = static_cast<dz::forms::IControl*>(p);
    s.control->SetSite(&s.site);
}

// Takes the site away and gives back the control's reference.
inline void unsiteControl(SitedControl& s) {
    s.control->SetSite(nullptr);
    s.obj.get()->Release();
}

class ControlTest : public ::testing::Test {
protected:
    dz::testing::TempPrefix prefix;
    dz::forms::testing::ScriptedResponder script;
    dz::forms::Form form{"frmHost"};

    void SetUp() override {
        ASSERT_EQ(regsvr32("Pickwell.so"), 0);
        // 16 December 2026, at noon.
        dz::rt::setClockForTesting(dz::rt::DateSerial(2026, 12, 16) + 0.5);
    }
    void TearDown() override { dz::rt::setClockForTesting(std::nullopt); }

    dz::forms::HostedControl* host(const char* name, const char* progId,
                                   const dz::forms::PropertyBag* bag = nullptr) {
        return dz::forms::HostedControl::create(form, name, progId, nullptr, bag);
    }
    template <class T>
    T* part(dz::forms::HostedControl* c, const char* name) {
        T* w = c->widget()->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Shows the form and waits until the window system has made it active,
    // so that focus moves as the user sees them.
    void showActive() {
        form.Show();
        QApplication::setActiveWindow(&form);
        QApplication::processEvents();
        ASSERT_TRUE(form.isActiveWindow());
    }
};

} // namespace pickwell::testing
