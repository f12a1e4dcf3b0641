/*
 * Lets the user edit the web page's settings and keeps them in the registry between runs.
 * Initialise loads the stored values into the controls, OK_Click saves them and Cancel_Click only
 * marks the form as cancelled; both then hide it, leaving the controls alive for Settings to read.
 * The controls are found by name, so the names given in the constructor, in kTexts and in Settings
 * must agree. The busy_ flag keeps the Change handlers quiet while code, not the user, alters a
 * box.
 */
#include "Cardlowe/ui/frmHTMLSettings.h"

#include "Cardlowe/ui/Globals.h"
#include "Cardlowe/ui/frmMain.h"
#include "platform/forms/Controls.h"
#include "platform/forms/DialogButtons.h"
#include "shared/Registry.h"

#include <QGridLayout>
#include <QHBoxLayout>

#include <charconv>

using namespace dz::forms;
using Registry::HKEY_CURRENT_USER;

namespace {
// The box's whole number, 0 when it holds none (or one too big to hold).
int boxNumber(const TextBox* box) {
    const std::string text = box->Text();
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up, so "12a" gives 0 and not 12; empty text and overflow come
    // back as an error code.
    if (ec != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

// Ties a control's name to its registry value and to the default used when that value is absent.
struct TextSetting {
    const char* box;
    const char* value;
    const char* def;
};
// Both loading and saving walk this table, so a text setting added here also needs a control of
// the same name and a line in Settings.
constexpr TextSetting kTexts[] = {
    {"Title", "Page Title", "Bridge Hands"}, {"StyleSheet", "Stylesheet", ""},
    {"bgColour", "Background Colour", "#ffdead"}, {"Heading", "Heading", "Bridge Hands"},
    {"Prologue", "Prologue", ""}, {"Epilogue", "Epilogue", ""},
};
} // namespace

frmHTMLSettings::frmHTMLSettings(QWidget* parent) : Form("frmHTMLSettings", parent) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    setCaption("HTML Settings");
    auto* grid = new QGridLayout(client());
    int row = 0;
    // Adds a caption at a grid cell and returns it, so a caller can adjust it further.
    auto label = [&](const std::string& name, const std::string& caption, int r, int col) {
        auto* l = addControl<Label>(name);
        l->setCaption(caption);
        grid->addWidget(l, r, col);
        return l;
    };
    label("Label1", "Number of columns across page:", row, 0);
    auto* columns = addControl<TextBox>("nColumns");
    columns->setAlignment(Qt::AlignRight);
    columns->setFixedWidth(60);
    grid->addWidget(columns, row, 1);
    // row moves on only with the last item of a line, so the caption, box and hint before it share
    // one row.
    label("Label2", "(recommended value 2)", row++, 2);
    label("Label3", "Printer page break every:", row, 0);
    auto* rows = addControl<TextBox>("nRowsBetweenBreaks");
    rows->setAlignment(Qt::AlignRight);
    rows->setFixedWidth(60);
    grid->addWidget(rows, row, 1);
    label("Label4", "rows (recommended value 2)", row++, 2);
    // Label1 to Label4 are taken above; the loops carry on with Label5 to Label8 for the
    // single-line boxes, then Label9 and Label10 for the areas.
    int n = 5;
    for (const auto& [name, caption] : {std::pair{"Title", "Page title:"}, std::pair{"StyleSheet", "Stylesheet:"},
                                        std::pair{"bgColour", "Background colour:"},
                                        std::pair{"Heading", "Page Heading:"}}) {
        label("Label" + std::to_string(n++), caption, row, 0);
        grid->addWidget(addControl<TextBox>(name), row++, 1, 1, 2);
    }
    for (const auto& [name, caption] :
         {std::pair{"Prologue", "Additional information to display before the hands:"},
          std::pair{"Epilogue", "Additional information to display after the hands:"}}) {
        // Each of these settings takes two rows, the caption above and the text area below it
        // across all three columns.
        label("Label" + std::to_string(n++), caption, row++, 0)->setUseMnemonic(false);
        auto* area = addControl<TextArea>(name);
        area->setFixedHeight(70);
        grid->addWidget(area, row++, 0, 1, 3);
    }
    const auto [ok, cancel, buttons] = addOkCancelButtons(*this);
    grid->addLayout(buttons, row, 0, 1, 3);
    grid->setColumnMinimumWidth(2, 200);
    // Ties the window to the layout's preferred size, so the user cannot resize it.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    connect(columns, &TextBox::Change, this, [this] { nColumns_Change(); });
    connect(rows, &TextBox::Change, this, [this] { nRowsBetweenBreaks_Change(); });
    connect(ok, &CommandButton::Click, this, [this] { OK_Click(); });
    connect(cancel, &CommandButton::Click, this, [this] { Cancel_Click(); });
}

// Run this before each showing: it reloads the stored values, discarding whatever a cancelled
// session left in the boxes.
void frmHTMLSettings::Initialise() {
    Load();
    // Filling the number boxes would otherwise set off their Change handlers, which would check OK
    // while the form is half filled; enableOK is called once at the end instead.
    busy_ = true;
    const char* key = cardlowe::kProgramKey;
    control<TextBox>("nColumns")->setText(std::to_string(Registry::GetRegNumber(HKEY_CURRENT_USER, key, "Columns", 2)));
    control<TextBox>("nRowsBetweenBreaks")
        ->setText(std::to_string(Registry::GetRegNumber(HKEY_CURRENT_USER, key, "Between Breaks", 2)));
    for (const TextSetting& t : kTexts) {
        const std::string value = Registry::GetRegString(HKEY_CURRENT_USER, key, t.value, t.def);
        // Prologue and Epilogue are text areas, so the search for a TextBox of that name finds
        // none and the other branch serves them.
        if (auto* box = findControl<TextBox>(t.box))
            box->setText(value);
        else
            control<TextArea>(t.box)->setText(value);
    }
    busy_ = false;
    enableOK();
    Cancelled = false;
}

void frmHTMLSettings::enableOK() {
    const int columns = boxNumber(control<TextBox>("nColumns"));
    const int rows = boxNumber(control<TextBox>("nRowsBetweenBreaks"));
    // An empty box counts as 0 and so disables OK, as does a number above 32767.
    control<CommandButton>("OK")->setEnabled(columns >= 1 && columns <= 32767 && rows >= 1 && rows <= 32767);
}

void frmHTMLSettings::nColumns_Change() {
    // FilterDigitsBox may set the text and so raise Change again from inside this handler; the
    // flag turns that inner call away. Typing "3x" puts "3" back in the box, and OK is then
    // checked once, on the filtered text.
    if (busy_) return;
    busy_ = true;
    cardlowe::FilterDigitsBox(*control<TextBox>("nColumns"), false);
    busy_ = false;
    enableOK();
}

void frmHTMLSettings::nRowsBetweenBreaks_Change() {
    // The flag is shared with the columns box, so a change made by code in either box silences
    // both handlers.
    if (busy_) return;
    busy_ = true;
    cardlowe::FilterDigitsBox(*control<TextBox>("nRowsBetweenBreaks"), false);
    busy_ = false;
    enableOK();
}

void frmHTMLSettings::OK_Click() {
    const int columns = boxNumber(control<TextBox>("nColumns"));
    const int rows = boxNumber(control<TextBox>("nRowsBetweenBreaks"));
    // The button is enabled only for valid counts, but this handler is public to the form's
    // signals, so a count of 0 still falls back to 2 before it is stored.
    ColumnsPerPage = columns > 0 ? columns : 2;
    RowsPerPage = rows > 0 ? rows : 2;
    const char* key = cardlowe::kProgramKey;
    Registry::SetRegNumber(HKEY_CURRENT_USER, key, "Columns", ColumnsPerPage);
    Registry::SetRegNumber(HKEY_CURRENT_USER, key, "Between Breaks", RowsPerPage);
    for (const TextSetting& t : kTexts) {
        // Chooses between box and area in the same way as Initialise.
        const auto* box = findControl<TextBox>(t.box);
        Registry::SetRegString(HKEY_CURRENT_USER, key, t.value,
                               box ? box->Text() : control<TextArea>(t.box)->Text());
    }
    Cancelled = false;
    Hide();
}

void frmHTMLSettings::Cancel_Click() {
    // Neither the registry nor the two counts change here. The edited text stays in the controls,
    // so a caller should look at Cancelled before using Settings.
    Cancelled = true;
    Hide();
}

// The two counts come from the members that OK_Click sets, while the texts are read straight from
// the controls, so the result is consistent only after OK. ContactEmail is not touched and keeps
// its default.
cardlowe::WebPageSettings frmHTMLSettings::Settings() const {
    cardlowe::WebPageSettings s;
    s.ColumnsPerPage = ColumnsPerPage;
    s.RowsPerPage = RowsPerPage;
    s.Title = control<TextBox>("Title")->Text();
    s.StyleSheet = control<TextBox>("StyleSheet")->Text();
    s.BackgroundColour = control<TextBox>("bgColour")->Text();
    s.Heading = control<TextBox>("Heading")->Text();
    s.Prologue = control<TextArea>("Prologue")->Text();
    s.Epilogue = control<TextArea>("Epilogue")->Text();
    return s;
}
