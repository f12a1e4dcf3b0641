/*
 * Stands in for the user while a test runs, answering from a script the test fills beforehand. The
 * expect functions append entries to script_; each box, menu or dialog shown is passed to take(),
 * which compares it with the front entry alone, and is then recorded in boxes_. Modal forms are
 * looked up by name in once_ and every_ instead, so their order relative to the boxes is not
 * checked. The destructor reports what is left over and then reinstalls the responder kept in
 * previous_, so nested responders must end in reverse order of creation.
 */
#include "platform/forms/testing/ScriptedResponder.h"

#include "platform/forms/Form.h"
#include "platform/forms/Menu.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

namespace dz::forms::testing {

// An application object that already exists is kept whatever its class, so a test that needs
// widgets must not have created a plain QCoreApplication before.
void ensureApplication() {
    if (QCoreApplication::instance()) return;
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable set to an empty string counts as unset. This must happen before the QApplication
    // is built, because Qt picks its platform plugin there.
    if ((!qpa || !*qpa) && (!display || !*display) && (!wayland || !*wayland))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QApplication keeps references to argc and argv, so they must live as long as it does; locals
    // on the stack would dangle.
    static int argc = 1;
    static char name[] = "dozadi-test";
    static char* argv[] = {name, nullptr};
    // Held by pointer and not deleted, so no application destructor runs among the static
    // destructors at exit.
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
}

namespace {
std::string quoted(const std::string& s) { return "\"" + s + "\""; }

const char* kindName(ShownBox::Kind kind) {
    switch (kind) {
    case ShownBox::Message: return "message box";
    case ShownBox::Input: return "input box";
    case ShownBox::Popup: return "pop-up menu";
    case ShownBox::Dialog: return "dialog";
    }
    return "?";
}

// A dialog's text is the name of its kind, so it opens the phrase; a pop-up has no text of its own
// yet when it is matched.
std::string describeBox(ShownBox::Kind kind, const std::string& title, const std::string& text) {
    if (kind == ShownBox::Popup) return std::string("pop-up menu ") + quoted(title);
    if (kind == ShownBox::Dialog) return text + " titled " + quoted(title);
    return std::string(kindName(kind)) + " titled " + quoted(title) + " saying " + quoted(text);
}
} // namespace

// Only the fields the test set are named: an entry made by expectTitle("Import Failed", ...)
// reads: message box titled "Import Failed".
std::string ScriptedResponder::Expectation::describe() const {
    std::string d = kindName(kind);
    if (kind == ShownBox::Popup) return d + " " + quoted(title.value_or(""));
    if (kind == ShownBox::Dialog) {
        std::string k(dz::forms::dialogKindName(dialog.value_or(dz::forms::DialogKind::Open)));
        return title ? k + " titled " + quoted(*title) : k;
    }
    if (title) d += " titled " + quoted(*title);
    if (text) d += " with text " + quoted(*text);
    return d;
}

ScriptedResponder::ScriptedResponder(bool withApplication) {
    if (withApplication) ensureApplication();
    previous_ = dz::forms::installResponder(this);
}

ScriptedResponder::~ScriptedResponder() {
    // Must run while the test is still current, so that the failures land on it. Entries in every_
    // are not reported, since those callbacks may run zero times.
    verify();
    for (auto& [name, queue] : once_)
        if (!queue.empty())
            ADD_FAILURE() << "Form " << name << " was expected to be shown modally " << queue.size()
                          << " more time(s) but was not";
    dz::forms::installResponder(previous_);
}

// The title stays unset, which take() accepts as a match for every title. An empty text is found
// in every text, so it matches whichever message box comes next.
ScriptedResponder& ScriptedResponder::expect(std::string textOrSubstring, int answer) {
    Expectation e;
    e.text = std::move(textOrSubstring);
    e.answer = answer;
    script_.push_back(std::move(e));
    return *this;
}

ScriptedResponder& ScriptedResponder::expectTitle(std::string title, int answer) {
    Expectation e;
    e.title = std::move(title);
    e.answer = answer;
    script_.push_back(std::move(e));
    return *this;
}

ScriptedResponder& ScriptedResponder::expectBox(std::string title, std::string textOrSubstring, int answer) {
    Expectation e;
    e.title = std::move(title);
    e.text = std::move(textOrSubstring);
    e.answer = answer;
    script_.push_back(std::move(e));
    return *this;
}

// std::nullopt and "" differ: the first reaches the caller as Cancel, the second as an empty text
// that was entered.
ScriptedResponder& ScriptedResponder::expectInput(std::string promptSubstring, std::optional<std::string> answer) {
    Expectation e;
    e.kind = ShownBox::Input;
    e.text = std::move(promptSubstring);
    e.input = std::move(answer);
    script_.push_back(std::move(e));
    return *this;
}

ScriptedResponder& ScriptedResponder::expectPopup(std::string menuName, std::string itemName) {
    Expectation e;
    e.kind = ShownBox::Popup;
    e.title = std::move(menuName);
    e.input = std::move(itemName);
    script_.push_back(std::move(e));
    return *this;
}

ScriptedResponder& ScriptedResponder::expectDialog(dz::forms::DialogKind kind,
                                                   std::optional<dz::forms::DialogAnswer> answer, std::string title) {
    Expectation e;
    e.kind = ShownBox::Dialog;
    e.dialog = kind;
    // take() compares kind, title and text but not the dialog field, so the kind's name as text is
    // what tells one common dialog from another; dialog itself serves describe().
    e.text = std::string(dz::forms::dialogKindName(kind));
    // An empty title leaves the field unset and so accepts every title.
    if (!title.empty()) e.title = std::move(title);
    e.dialogAnswer = std::move(answer);
    script_.push_back(std::move(e));
    return *this;
}

ScriptedResponder& ScriptedResponder::expectOpen(std::string path, std::string title) {
    dz::forms::DialogAnswer a;
    a.path = std::move(path);
    return expectDialog(dz::forms::DialogKind::Open, a, std::move(title));
}

ScriptedResponder& ScriptedResponder::expectSave(std::string path, std::string title) {
    dz::forms::DialogAnswer a;
    a.path = std::move(path);
    return expectDialog(dz::forms::DialogKind::Save, a, std::move(title));
}

ScriptedResponder& ScriptedResponder::expectCancel(dz::forms::DialogKind kind, std::string title) {
    return expectDialog(kind, std::nullopt, std::move(title));
}

ScriptedResponder& ScriptedResponder::expectPrinter(std::string pdfPath) {
    dz::forms::DialogAnswer a;
    a.path = std::move(pdfPath);
    return expectDialog(dz::forms::DialogKind::Printer, a);
}

ScriptedResponder& ScriptedResponder::expectFolder(std::string path) {
    dz::forms::DialogAnswer a;
    a.path = std::move(path);
    return expectDialog(dz::forms::DialogKind::Folder, a);
}

std::optional<dz::forms::DialogAnswer> ScriptedResponder::commonDialog(const dz::forms::DialogRequest& request) {
    std::lock_guard lock(mutex_);
    // Recorded before matching, so dialogs() also holds requests the script did not expect.
    dialogs_.push_back(request);
    ShownBox shown;
    shown.kind = ShownBox::Dialog;
    shown.title = request.title;
    shown.text = std::string(dz::forms::dialogKindName(request.kind));
    auto e = take(ShownBox::Dialog, shown.title, shown.text);
    shown.expected = e.has_value();
    // Stays empty both for a scripted Cancel and for an unexpected dialog; shown.expected tells
    // the two apart in the record.
    std::optional<dz::forms::DialogAnswer> answer;
    if (e) answer = e->dialogAnswer;
    if (answer) shown.input = answer->path;
    boxes_.push_back(shown);
    return answer;
}

ScriptedResponder& ScriptedResponder::onShowModal(std::string formName, ModalCallback callback) {
    once_[std::move(formName)].push_back(std::move(callback));
    return *this;
}

ScriptedResponder& ScriptedResponder::onEveryShowModal(std::string formName, ModalCallback callback) {
    // A second registration for the same form replaces the first, unlike onShowModal, which queues
    // them.
    every_[std::move(formName)] = std::move(callback);
    return *this;
}

// Two open box expectations and one unused onShowModal callback give 3; callbacks in every_ are
// not counted.
std::size_t ScriptedResponder::pending() const {
    std::lock_guard lock(mutex_);
    std::size_t n = script_.size();
    for (auto& [name, queue] : once_) n += queue.size();
    return n;
}

void ScriptedResponder::verify() {
    std::lock_guard lock(mutex_);
    for (const auto& e : script_) ADD_FAILURE() << "Expected " << e.describe() << " was never shown";
    // Cleared so that the destructor's own verify() does not report the same entries again. The
    // callbacks in once_ stay.
    script_.clear();
}

std::optional<ScriptedResponder::Expectation> ScriptedResponder::take(ShownBox::Kind kind, const std::string& title,
                                                                      const std::string& text) {
    if (script_.empty()) {
        ADD_FAILURE() << "Unexpected " << describeBox(kind, title, text);
        return std::nullopt;
    }
    const Expectation& e = script_.front();
    // Unset fields match everything. The text may be a part: "Delete member" accepts the prompt
    // "Delete member 12?", while a title must be equal in full.
    bool ok = e.kind == kind && (!e.title || *e.title == title) &&
              (!e.text || text == *e.text || text.find(*e.text) != std::string::npos);
    // The entry stays at the front after a mismatch, so the box it describes can still come later;
    // if it does not, verify() reports it too.
    if (!ok) {
        ADD_FAILURE() << "Unexpected " << describeBox(kind, title, text) << "; the script expected "
                      << e.describe();
        return std::nullopt;
    }
    // Copied before the pop, because e refers to the element that pop_front destroys.
    Expectation taken = e;
    script_.pop_front();
    return taken;
}

int ScriptedResponder::messageBox(const dz::forms::BoxRequest& box) {
    std::lock_guard lock(mutex_);
    ShownBox shown;
    shown.kind = ShownBox::Message;
    shown.title = box.title;
    shown.text = box.prompt;
    shown.buttons = box.buttons;
    shown.helpFile = box.helpFile;
    shown.helpContext = box.helpContext;
    auto e = take(ShownBox::Message, box.title, box.prompt);
    shown.expected = e.has_value();
    // An unexpected box still needs an answer for the calling code to go on, so it gets the escape
    // answer for its buttons.
    shown.answer = e ? e->answer : dz::forms::msgBoxEscapeAnswer(box.buttons);
    boxes_.push_back(shown);
    return shown.answer;
}

std::optional<std::string> ScriptedResponder::inputBox(const dz::forms::InputRequest& box) {
    std::lock_guard lock(mutex_);
    ShownBox shown;
    shown.kind = ShownBox::Input;
    shown.title = box.title;
    shown.text = box.prompt;
    shown.defaultText = box.defaultText;
    auto e = take(ShownBox::Input, box.title, box.prompt);
    shown.expected = e.has_value();
    // Without a match input stays empty, which the caller sees as Cancel.
    if (e) shown.input = e->input;
    boxes_.push_back(shown);
    return shown.input;
}

void ScriptedResponder::showModal(dz::forms::Form& form) {
    const std::string name = form.Name();
    modalForms_.push_back(name);
    ModalCallback cb;
    // One-shot callbacks go first, in order of registration; the standing callback takes over once
    // the queue for this name is empty.
    if (auto it = once_.find(name); it != once_.end() && !it->second.empty()) {
        // Taken off the queue before it runs, so if the callback shows the same form again, that
        // show gets the next callback.
        cb = std::move(it->second.front());
        it->second.pop_front();
    } else if (auto ev = every_.find(name); ev != every_.end()) {
        cb = ev->second;
    }
    if (!cb) {
        ADD_FAILURE() << "Form " << name << " was shown modally and the script has no callback for it";
        return;
    }
    cb(form);
    // The form is read after the callback, so the callback may hide or unload it but must not
    // destroy the object.
    if (form.isVisible() && form.isLoaded())
        ADD_FAILURE() << "Form " << name << " is still shown after its modal callback returned";
}

std::string ScriptedResponder::popupMenu(dz::forms::Form& form, dz::forms::MenuItem& menu, double, double) {
    ShownBox shown;
    shown.kind = ShownBox::Popup;
    shown.title = menu.objectName().toStdString();
    auto e = take(ShownBox::Popup, shown.title, "");
    shown.expected = e.has_value();
    std::string chosen = e ? e->input.value_or("") : std::string();
    if (!chosen.empty()) {
        bool found = false;
        // Searches the whole tree below the menu, so an item of a submenu can be chosen by its own
        // name; the menu itself is not a candidate.
        std::vector<dz::forms::MenuItem*> pending{&menu};
        while (!pending.empty() && !found) {
            auto* m = pending.back();
            pending.pop_back();
            for (auto* c : m->items()) {
                if (c->objectName().toStdString() == chosen) found = true;
                pending.push_back(c);
            }
        }
        // A name the menu lacks fails the test and is treated as a dismissal, so the caller is not
        // handed an unknown item.
        if (!found) {
            ADD_FAILURE() << "The script chose " << quoted(chosen) << " from pop-up menu " << quoted(shown.title)
                          << ", which has no such item";
            chosen.clear();
        }
    }
    shown.text = chosen;
    shown.input = chosen;
    boxes_.push_back(shown);
    return chosen;
}

void ScriptedResponder::help(const dz::forms::HelpRequest& request) {
    // Help requests are only recorded; they need no expectation and do not fail the test.
    std::lock_guard lock(mutex_);
    help_.push_back(request);
}

} // namespace dz::forms::testing
