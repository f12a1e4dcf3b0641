// The scripted responder for tests: installs itself for its lifetime and
// answers message boxes, input boxes and modal forms from the test's
// script, in order. A box that the script does not expect at that point,
// or an expectation still open when the responder ends (or at verify()),
// fails the running GoogleTest test. Every box shown is recorded.
//
//   dz::forms::testing::ScriptedResponder script;
//   script.expect("Delete member", vbYes).expectTitle("Import Failed", vbOK);
//   script.onShowModal("frmMember", [](dz::forms::Form& f) { ...; f.Hide(); });
#pragma once

#include "platform/forms/Help.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/Responder.h"

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/testing/Screenshot.h"

namespace dz::forms::testing {

// Creates the one QApplication of a test program when there is none
// (headless unless a display is set). Form tests call it first; the
// responder's constructor calls it too.
void ensureApplication();

struct ShownBox {
    enum Kind { Message, Input, Popup, Dialog };
    Kind kind = Message;
    std::string title;
    std::string text;
    int buttons = 0;            // message boxes: the full button value
    std::string helpFile;       // message boxes with a Help button: the help file
    long helpContext = 0;       // and the topic it opens
    std::string defaultText;    // input boxes
    int answer = 0;             // the answer given (message boxes)
    std::optional<std::string> input; // the answer given (input boxes; none = Cancel)
    bool expected = true;       // false when no expectation matched it
};

class ScriptedResponder : public dz::forms::Responder {
public:
    using ModalCallback = std::function<void(dz::forms::Form&)>;

    // withApplication: create the QApplication if there is none (pass false
    // for tests of logic that must run without one).
    explicit ScriptedResponder(bool withApplication = true);
    ~ScriptedResponder() override;
    ScriptedResponder(const ScriptedResponder&) = delete;
    ScriptedResponder& operator=(const ScriptedResponder&) = delete;

    // The next box's text equals or contains textOrSubstring; answer it
    // (dz::forms::msgBoxHelpPressed presses the box's Help button: the box
    // opens its page and comes again, so script the next answer too).
    ScriptedResponder& expect(std::string textOrSubstring, int answer);
    // The next box's title is exactly title; answer it.
    ScriptedResponder& expectTitle(std::string title, int answer);
    // Both: exact title and text containing textOrSubstring.
    ScriptedResponder& expectBox(std::string title, std::string textOrSubstring, int answer);
    // The next input box's prompt contains promptSubstring; answer with the
    // text, or Cancel when the answer is empty (std::nullopt).
    ScriptedResponder& expectInput(std::string promptSubstring, std::optional<std::string> answer);

    // The next pop-up is the menu named menuName; choose the item named
    // itemName ("" dismisses the menu). A pop-up is recorded with the menu's
    // name as title and the chosen item as text.
    ScriptedResponder& expectPopup(std::string menuName, std::string itemName);

    // The next common dialog is of this kind (and has this title, when one
    // is given); answer it, or Cancel it with std::nullopt. A dialog is
    // recorded with its title and its kind's name as text; the full
    // request is in dialogs().
    ScriptedResponder& expectDialog(dz::forms::DialogKind kind, std::optional<dz::forms::DialogAnswer> answer,
                                    std::string title = "");
    // Shorthands: a file chosen (Windows form), a Cancel, a printer dialog
    // answered with a PDF file, a folder chosen.
    ScriptedResponder& expectOpen(std::string path, std::string title = "");
    ScriptedResponder& expectSave(std::string path, std::string title = "");
    ScriptedResponder& expectCancel(dz::forms::DialogKind kind, std::string title = "");
    ScriptedResponder& expectPrinter(std::string pdfPath);
    ScriptedResponder& expectFolder(std::string path);
    const std::vector<dz::forms::DialogRequest>& dialogs() const { return dialogs_; }

    // The next modal show of the form runs callback instead of a blocking
    // loop (one-shot; register several for several shows). The form must be
    // hidden when the callback returns, as a dialog's OK or Cancel does.
    ScriptedResponder& onShowModal(std::string formName, ModalCallback callback);
    // Every modal show of the form runs callback (after the one-shots).
    ScriptedResponder& onEveryShowModal(std::string formName, ModalCallback callback);

    // Everything shown, in order.
    const std::vector<ShownBox>& boxes() const { return boxes_; }
    // Names of the forms shown modally, in order.
    const std::vector<std::string>& modalForms() const { return modalForms_; }
    // Help requests, in order.
    const std::vector<dz::forms::HelpRequest>& helpRequests() const { return help_; }
    // Expectations not yet met.
    std::size_t pending() const;
    // Fails the test for every expectation not met, then forgets them.
    void verify();

    // Responder
    int messageBox(const dz::forms::BoxRequest& box) override;
    std::optional<std::string> inputBox(const dz::forms::InputRequest& box) override;
    void showModal(dz::forms::Form& form) override;
    void help(const dz::forms::HelpRequest& request) override;
    std::string popupMenu(dz::forms::Form& form, dz::forms::MenuItem& menu, double x, double y) override;
    std::optional<dz::forms::DialogAnswer> commonDialog(const dz::forms::DialogRequest& request) override;

protected:
    struct Expectation {
        ShownBox::Kind kind = ShownBox::Message;
        std::optional<std::string> title;   // exact
        std::optional<std::string> text;    // equal or contained
        int answer = 0;
        std::optional<std::string> input;
        std::optional<dz::forms::DialogKind> dialog;
        std::optional<dz::forms::DialogAnswer> dialogAnswer;
        std::string describe() const;
    };
    // Takes the next expectation when it matches; fails the test otherwise.
    std::optional<Expectation> take(ShownBox::Kind kind, const std::string& title, const std::string& text);

private:
    // Boxes may come from a worker thread too.
    mutable std::recursive_mutex mutex_;
    dz::forms::Responder* previous_ = nullptr;
    std::deque<Expectation> script_;
    std::map<std::string, std::deque<ModalCallback>> once_;
    std::map<std::string, ModalCallback> every_;
    std::vector<ShownBox> boxes_;
    std::vector<std::string> modalForms_;
    std::vector<dz::forms::HelpRequest> help_;
    std::vector<dz::forms::DialogRequest> dialogs_;
};

} // namespace dz::forms::testing
