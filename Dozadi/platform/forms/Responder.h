// The point where the forms layer hands user interaction to a responder
// instead of a window: message and input boxes, modal forms, help requests
// and the common dialogs. Tests install a scripted responder; a program
// installs none and gets real windows. Free of Qt.
#pragma once

#include "platform/forms/CommonDialog.h"

#include <optional>
#include <string>

namespace dz::forms {

class Form;
class MenuItem;

struct BoxRequest {
    std::string title;   // the effective title (the application's when none was given)
    std::string prompt;
    int buttons = 0;     // the full value: button set, icon and default button
    std::string helpFile; // a box with vbMsgBoxHelpButton: its help file ("" the program's)
    long helpContext = 0; // and the topic its Help button opens
};

struct InputRequest {
    std::string title;
    std::string prompt;
    std::string defaultText;
};

struct HelpRequest;

class Responder {
public:
    virtual ~Responder() = default;
    // Returns one of the answer codes of the box's button set, or
    // msgBoxHelpPressed for the Help button of a box that has one (the box
    // then opens its help page and is asked again).
    virtual int messageBox(const BoxRequest& box) = 0;
    // Returns the text entered, or nothing for Cancel.
    virtual std::optional<std::string> inputBox(const InputRequest& box) = 0;
    // Called while the form is shown modally; when it returns, the modal
    // show is over (the form should have hidden itself by then).
    virtual void showModal(Form& form) = 0;
    // A help request that would open a page.
    virtual void help(const HelpRequest& request) = 0;
    // A pop-up menu: returns the designed name of the item chosen
    // ("mnuEdit", "mnuRecent(2)"), or "" when the menu is dismissed.
    virtual std::string popupMenu(Form& form, MenuItem& menu, double x, double y) { return {}; }
    // A common dialog or the folder browser: the user's choice, or nothing
    // for Cancel.
    virtual std::optional<DialogAnswer> commonDialog(const DialogRequest& request) { return std::nullopt; }
};

// The installed responder, or null.
Responder* responder();
// Installs a responder (null to remove it) and returns the one before.
Responder* installResponder(Responder* r);

} // namespace dz::forms
