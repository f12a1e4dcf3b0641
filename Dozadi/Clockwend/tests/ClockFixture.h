// A clock on a fresh prefix for one test: the settable clock, a recording
// sound player, window raiser and screen saver, and the scripted responder.
#pragma once

#include "Clockwend/ui/frmMain.h"
#include "Clockwend/ui/frmSettings.h"

#include "platform/desktop/ScreenSaver.h"
#include "platform/forms/Menu.h"
#include "platform/forms/testing/ScriptedResponder.h"
#include "platform/forms/testing/Screenshot.h"
#include "platform/fs/FileSystem.h"
#include "platform/outside/windows/FindWindow.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "platform/sound/Sound.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace clocktest {

// Keeps the calls in order as text, so that a test can compare the whole sequence. A test sets
// active before the form loads, as that is what available() answers.
struct SaverRecorder : dz::desktop::ScreenSaverBackend {
    bool active = false;
    std::vector<std::string> calls;
    bool available() override { return active; }
    std::optional<std::uint32_t> inhibit(const std::string&, const std::string&) override {
        calls.push_back("Inhibit");
        // A fixed cookie, which comes back as "UnInhibit 7" when the form releases the hold it was
        // given.
        return 7;
    }
    void uninhibit(std::uint32_t cookie) override { calls.push_back("UnInhibit " + std::to_string(cookie)); }
};

// The two lines are copied at the moment the sound is asked for, which lets a test prove that a
// sound comes before the labels change.
struct Heard {
    std::string file;
    std::string roundShown;
    std::string boardShown;
};

// One fixed date for all tests, so that at() differs only by the time of day.
inline const double Day = dz::rt::DateSerial(2026, 12, 17);
inline double at(int h, int m, int s = 0) { return Day + dz::rt::TimeSerial(h, m, s); }

// The four sounds made at build time, laid into this prefix's C:\windows\Media.
inline void layDownMedia() {
    dz::fs::makeFolders("C:\\windows\\Media");
    for (const char* name : {"Chimes.wav", "Ding.wav", "tada.wav", "ringin.wav"}) {
        // With an error code the copy does not throw, and the loop goes on to the next file.
        std::error_code ec;
        std::filesystem::copy_file(std::filesystem::path(CLOCKWEND_MEDIA) / name,
                                   dz::fs::hostPath(std::string("C:\\windows\\Media\\") + name),
                                   std::filesystem::copy_options::overwrite_existing, ec);
    }
}

// Replaces the sound player, the raise recorder and the screen saver backend for one test and puts
// the previous ones back afterwards. The prefix is declared first and so is destroyed last, after
// the form and the recorders.
class ClockTest : public ::testing::Test {
protected:
    dz::testing::TempPrefix prefix;
    dz::forms::testing::ScriptedResponder script;
    std::shared_ptr<SaverRecorder> saver = std::make_shared<SaverRecorder>();
    std::vector<Heard> heard;
    std::vector<QWidget*> raised;
    dz::sound::Player previousPlayer;
    dz::outside::RaiseRecorder previousRaiser;
    std::shared_ptr<dz::desktop::ScreenSaverBackend> previousSaver;
    std::unique_ptr<frmMain> form;

    void SetUp() override {
        layDownMedia();
        previousPlayer = dz::sound::setPlayer([this](const std::string& f) {
            // The form is still null while its constructor runs, so a sound heard then is recorded
            // with empty lines instead of reading labels.
            heard.push_back({f, form ? label("lbCurrentRound") : "", form ? label("lbCurrentBoard") : ""});
        });
        previousRaiser = dz::outside::setRaiseRecorder([this](QWidget* w) { raised.push_back(w); });
        previousSaver = dz::desktop::setScreenSaverBackend(saver);
    }

    // The form goes first, while the recorders are still in place, so that what it does on
    // unloading is caught by them. The player and raiser capture this fixture and must be replaced
    // before it is destroyed.
    void TearDown() override {
        if (form && form->isLoaded()) form->Unload();
        form.reset();
        dz::sound::setPlayer(previousPlayer);
        dz::outside::setRaiseRecorder(previousRaiser);
        dz::desktop::setScreenSaverBackend(previousSaver);
        dz::rt::setClockForTesting(std::nullopt);
    }

    frmMain& start(double now, const std::string& commandLine = "") {
        // The clock is set before the form exists, because loading derives the first round start
        // from the current time.
        dz::rt::setClockForTesting(now);
        form = std::make_unique<frmMain>(commandLine, "C:\\Program Files\\Clockwend");
        form->Load();
        return *form;
    }

    // Calls the timer's handler directly, so that a test sets the pace and no real second has to
    // pass.
    void tickAt(double now) {
        dz::rt::setClockForTesting(now);
        form->Timer1_Timer();
    }

    template <class T = QWidget>
    T* ctl(const std::string& name) const {
        return form->control<T>(name);
    }
    template <class T = QWidget>
    T* ctl(const std::string& name, int index) const {
        return form->control<T>(name, index);
    }
    // An element of a control array can also be named whole, as in "RoundEnd(0)".
    std::string label(const std::string& name) const { return ctl<dz::forms::Label>(name)->Caption(); }
    std::string text(const std::string& name) const { return ctl<dz::forms::TextBox>(name)->Text(); }
    std::string startText(int i) const { return ctl<dz::forms::TextBox>("RoundStart", i)->Text(); }
    // A negative index means a control that is not part of an array, here and in setChecked.
    int checked(const std::string& name, int i = -1) const {
        return (i < 0 ? ctl<dz::forms::CheckBox>(name) : ctl<dz::forms::CheckBox>(name, i))->Value();
    }
    void setChecked(const std::string& name, int i, bool on) {
        (i < 0 ? ctl<dz::forms::CheckBox>(name) : ctl<dz::forms::CheckBox>(name, i))
            ->setValue(on ? dz::forms::vbChecked : dz::forms::vbUnchecked);
    }
    // Sets the whole text at once, so the form sees one change and not one for each key.
    void type(const std::string& name, const std::string& t) { ctl<dz::forms::TextBox>(name)->setText(t); }
    void typeStart(int i, const std::string& t) { ctl<dz::forms::TextBox>("RoundStart", i)->setText(t); }
    dz::forms::MenuItem* menu(const std::string& name) const { return dz::forms::menuItem(*form, name); }
};

} // namespace clocktest
