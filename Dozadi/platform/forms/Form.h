// A window of the suite, named as designed ("frmMemberList"), with the
// load/unload life of the original forms runtime:
//  - Load() raises Form_Load once and puts the form on the list of loaded
//    forms; Show() loads first when needed.
//  - Unload() raises Form_QueryUnload and Form_Unload, either of which may
//    cancel; an unloaded form is hidden and off the list, but the C++ object
//    stays with its owner and may be loaded again.
//  - Show(vbModal) returns when the form hides; under a test responder the
//    test's callback runs instead of a blocking event loop.
// Controls are child widgets whose objectName is their designed name;
// control arrays use "name(index)". They live on the form's client area
// (client()), below the menu bar and above a status bar when there are
// such; positions are in twips (Units.h).
#pragma once

#include "platform/forms/MsgBox.h"

#include <QWidget>

#include <string>
#include <string_view>
#include <vector>

class QEventLoop;
class QMenuBar;
class QVBoxLayout;

namespace dz::forms {

inline constexpr int vbNormal = 0;
inline constexpr int vbMinimized = 1;
inline constexpr int vbMaximized = 2;

inline constexpr int vbModeless = 0;
inline constexpr int vbModal = 1;

// Unload modes given to Form_QueryUnload.
inline constexpr int vbFormControlMenu = 0; // the user closed the window
inline constexpr int vbFormCode = 1;        // Unload called by code
inline constexpr int vbAppWindows = 2;
inline constexpr int vbAppTaskManager = 3;
inline constexpr int vbFormMDIForm = 4;

// Raises the "control not found" error for a name that no control has.
[[noreturn]] void raiseControlNotFound(std::string_view form, std::string_view control);

class Form : public QWidget {
    Q_OBJECT
public:
    explicit Form(std::string_view name, QWidget* parent = nullptr);
    ~Form() override;

    std::string Name() const;

    // Caption (the window title).
    std::string Caption() const;
    void setCaption(std::string_view caption);

    // Loads the form if it is not loaded (raises Form_Load once).
    void Load();
    // Unloads the form; false when a handler cancelled.
    bool Unload(int unloadMode = vbFormCode);
    bool isLoaded() const { return loaded_; }

    // Shows the form, loading it first. vbModal returns when it hides.
    void Show(int modal = vbModeless, QWidget* owner = nullptr);
    // Hides the form (it stays loaded); ends a modal show.
    void Hide();
    bool isShownModal() const { return modalDepth_ > 0; }

    // A control by its designed name; raises an error when there is none.
    template <class T = QWidget>
    T* control(std::string_view name) const {
        T* w = findChild<T*>(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
        if (!w) raiseControlNotFound(Name(), name);
        return w;
    }
    // An element of a control array: the control named "name(index)".
    template <class T = QWidget>
    T* control(std::string_view name, int index) const {
        return control<T>(std::string(name) + "(" + std::to_string(index) + ")");
    }
    // Null instead of an error.
    template <class T = QWidget>
    T* findControl(std::string_view name) const {
        return findChild<T*>(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
    }

    // Creates a child control of type T named as designed, inside parent
    // (the form's client area when null).
    template <class T, class... Args>
    T* addControl(std::string_view name, QWidget* parent = nullptr, Args&&... args) {
        T* w = new T(std::forward<Args>(args)..., parent ? parent : client());
        w->setObjectName(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
        return w;
    }

    // The area that holds the controls.
    QWidget* client() const { return client_; }
    // The menu bar, created on first use.
    QMenuBar* menuBar();
    bool hasMenuBar() const { return menuBar_ != nullptr; }
    // Puts a bar (a status bar) at the bottom of the form, below the client area.
    void addBottomBar(QWidget* bar);

    // Size of the client area in twips.
    int ScaleWidth() const;
    int ScaleHeight() const;
    // Sets the size of the client area in twips (the window grows around it).
    void setClientSize(double widthTwips, double heightTwips);

    // 0 normal, 1 minimised, 2 maximised.
    int WindowState() const;
    void setWindowState(int state);

    // The topic of the program's help file that F1 opens in this window
    // (from any of its controls); 0: F1 opens the help's contents. A
    // program without a help file opens nothing.
    long HelpContextID() const { return helpContextId_; }
    void setHelpContextID(long topic) { helpContextId_ = topic; }

    // The form sees every key of its controls before they do.
    bool KeyPreview() const { return keyPreview_; }
    void setKeyPreview(bool on) { keyPreview_ = on; }

    // Key events of the form (with KeyPreview, of all its controls first).
    // Public so that the layer's event dispatch reaches them.
    virtual void Form_KeyDown(int& keyCode, int shift) {}
    virtual void Form_KeyPress(int& keyAscii) {}
    virtual void Form_KeyUp(int& keyCode, int shift) {}

    // Enter presses the default button and Escape the cancel button
    // (CommandButton::setDefault / setCancel); true when one was pressed.
    bool pressDefaultButton();
    bool pressCancelButton();

protected:
    // The form's events, named as designed.
    virtual void Form_Load() {}
    virtual void Form_Activate() {}
    virtual void Form_QueryUnload(int& cancel, int unloadMode) {}
    virtual void Form_Unload(int& cancel) {}
    virtual void Form_Resize() {}

    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void handleKey(QKeyEvent* event);

private:
    QVBoxLayout* layout_ = nullptr;
    QWidget* client_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    bool keyPreview_ = false;
    long helpContextId_ = 0;
    bool loaded_ = false;
    bool loading_ = false;
    bool unloading_ = false;
    int modalDepth_ = 0;
    QEventLoop* modalLoop_ = nullptr;
};

// The loaded forms, in the order they were loaded.
std::vector<Form*> forms();
// A loaded form by name (without regard to case), or null.
Form* findForm(std::string_view name);
// Unloads every loaded form, the latest first; false when one refused.
bool unloadAll();

// The program's main loop: loads and shows the start-up form, then
// dispatches events until no form is loaded any more (or End). Returns the
// exit code. A start-up form that unloads itself in its load returns at once.
int Run(Form& startup);
// Ends the program's main loop at once, without unload events (the End
// statement).
void End();

} // namespace dz::forms
