/*
 * Measures whether the widgets inside a window have room for the text they show and reports each
 * shortfall as a test failure. Checker::run() walks the visible descendants and sends each one to
 * the check for its class. A check typically asks the widget's style for the rectangle left to the
 * text, compares it with the font's measurements and adds a CutText with the pixels needed and
 * available. Some checks also take account of parents that clip the widget and of siblings drawn
 * over it. Sizes are read as they stand, so the window must be laid out before the check.
 */
#include "platform/forms/testing/TextFit.h"

#include "platform/forms/Controls.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QTableView>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>

namespace dz::forms::testing {
namespace {

// Split by hand because horizontalAdvance measures its text as one line. Empty text gives 0.
int widestLine(const QFontMetrics& fm, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split('\n')) widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

// Whether the ink of the text's lines stays inside a box of the given
// height, the text placed as Qt places it (top, or centred); a font's
// height counts room for accents and descenders a text may not have.
bool inkFits(const QFontMetrics& fm, const QString& text, int height, bool centred, int* needed) {
    const QStringList lines = text.split('\n');
    // Example: two lines of height 16 centred in a box of 30 make a block of 32 that starts at -1.
    // If the first line's ink begins 3 pixels below the top of its line, it starts at 2, so the
    // text can still fit although the block does not.
    const int block = static_cast<int>(lines.size()) * fm.height();
    const int top = centred ? (height - block) / 2 : 0;
    int inkTop = 0, inkBottom = 0;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty()) continue;
        const QRect ink = fm.tightBoundingRect(lines[i]);
        // tightBoundingRect is relative to the baseline, with negative values above it, so each
        // line's baseline is needed to place its ink in the box.
        const int baseline = top + i * fm.height() + fm.ascent();
        inkTop = std::min(inkTop, baseline + ink.top());
        inkBottom = std::max(inkBottom, baseline + ink.bottom() + 1);
    }
    *needed = inkBottom - std::min(inkTop, 0);
    // The ink must stay inside at both ends. Ink from -2 to 14 sets *needed to 16, the height that
    // would hold it all.
    return inkTop >= 0 && inkBottom <= height;
}

// Builds the path from the widget upwards, for instance frmMember/Frame1/lblName, so a failure
// names the control in terms of the form.
std::string pathOf(const QWidget* w, const QWidget* window) {
    std::string path;
    for (const QWidget* p = w; p && p != window; p = p->parentWidget()) {
        // Unnamed widgets and Qt's internal ones add nothing to the path, so an unnamed label
        // inside Frame1 is reported under Frame1.
        if (p->objectName().isEmpty() || p->objectName().startsWith("qt_")) continue;
        path = p->objectName().toStdString() + (path.empty() ? "" : "/" + path);
    }
    if (path.empty()) path = std::string("(a ") + w->metaObject()->className() + ")";
    return (window->objectName().isEmpty() ? std::string() : window->objectName().toStdString() + "/") + path;
}

// Parts that other controls draw themselves (a combo's edit field, the
// rows of a list) and the windows' own chrome are no controls of the form.
bool partOfAnotherControl(const QWidget* w, const QWidget* window) {
    // Starts at the parent, so a combo box or list is not taken for a part of itself.
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p) ||
            qobject_cast<const QAbstractItemView*>(p))
            return true;
    return false;
}

// Good for one run: run() moves the collected results out. The window is borrowed and must outlive
// the checker.
class Checker {
public:
    explicit Checker(QWidget* window) : window_(window) {}

    std::vector<CutText> run() {
        for (QWidget* w : window_->findChildren<QWidget*>()) {
            // isVisibleTo asks whether the widget would show if the window did, so a window that
            // was never shown can be checked, while controls hidden inside it are skipped.
            if (!w->isVisibleTo(window_) || w->width() <= 0 || w->height() <= 0) continue;
            // Headers come before the general test for parts: they are children of an item view,
            // so that test would drop them. The header of a combo box's list is still left out.
            if (qobject_cast<QHeaderView*>(w)) {
                if (auto* view = qobject_cast<QAbstractItemView*>(w->parentWidget());
                    view && !partOfAnotherControl(view, window_))
                    header(static_cast<QHeaderView*>(w));
                continue;
            }
            if (partOfAnotherControl(w, window_)) continue;
            // Widgets of classes not named in this chain are passed over without a report.
            if (auto* l = qobject_cast<QLabel*>(w)) label(l);
            else if (auto* b = qobject_cast<QPushButton*>(w)) pushButton(b);
            else if (auto* c = qobject_cast<QCheckBox*>(w)) checkOrOption(c, QStyle::SE_CheckBoxContents);
            else if (auto* r = qobject_cast<QRadioButton*>(w)) checkOrOption(r, QStyle::SE_RadioButtonContents);
            else if (auto* g = qobject_cast<QGroupBox*>(w)) groupBox(g);
            else if (auto* e = qobject_cast<QLineEdit*>(w)) lineEdit(e);
            else if (auto* cb = qobject_cast<QComboBox*>(w)) comboBox(cb);
            else if (auto* s = qobject_cast<QScrollBar*>(w)) scrollBar(s);
            else if (auto* v = qobject_cast<QAbstractItemView*>(w)) cells(v);
        }
        return std::move(cut_);
    }

private:
    // Passing 0 for both needed and room marks a finding without measurements; expectTextsFit then
    // leaves out the numbers.
    void add(const QWidget* w, const QString& text, const char* why, int needed, int room) {
        cut_.push_back({pathOf(w, window_), text.toStdString(), why, needed, room});
    }

    // A control drawn above w (a later sibling) that covers part of the
    // rectangle r (in w's coordinates) where w draws its text.
    void covered(const QWidget* w, const QRect& r, const QString& text) {
        const QWidget* parent = w->parentWidget();
        if (!parent || r.isEmpty()) return;
        // Sibling geometry is in the parent's coordinates, so the text rectangle is moved there
        // before the two are compared.
        const QRect drawn = r.translated(w->pos());
        bool above = false;
        // Qt keeps child widgets in stacking order, the topmost last, so only those after w can
        // cover it. The first one that does is reported and the search ends.
        for (QObject* o : parent->children()) {
            if (o == w) {
                above = true;
                continue;
            }
            auto* sibling = qobject_cast<QWidget*>(o);
            if (!above || !sibling || sibling->isWindow() || !sibling->isVisibleTo(window_)) continue;
            if (sibling->geometry().intersects(drawn)) {
                add(w, text, ("covered by " + pathOf(sibling, window_)).c_str(), 0, 0);
                return;
            }
        }
    }

    // Where the parents show w: a control that reaches past the edge of its
    // frame is cut there.
    int shownWidth(const QWidget* w) {
        QRect r = w->rect();
        QPoint offset(0, 0);
        for (const QWidget* p = w; p && p != window_; p = p->parentWidget()) {
            // offset is the position of w within the parent being looked at; subtracting it brings
            // the parent's rectangle into w's coordinates. A label 100 wide at x = 60 in a frame
            // 120 wide keeps 60. The window's own rectangle clips as well.
            offset += p->pos();
            const QWidget* parent = p->parentWidget();
            if (!parent) break;
            r &= parent->rect().translated(-offset);
        }
        return r.width();
    }

    void label(QLabel* l) {
        // Rich text is left out because plain font metrics would count its tags as text.
        if (!l->pixmap().isNull() || l->text().isEmpty()) return;
        if (l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text())))
            return;
        // QLabel treats & as an access mark only when it has a buddy; otherwise the character is
        // drawn and must be measured.
        const QString text = l->buddy() ? withoutAccessMarks(l->text()) : l->text();
        const QFontMetrics fm(l->font());
        QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        int indent = l->indent();
        // A negative indent asks QLabel to work out its own: half the width of an x when there is
        // a frame, else none. An x of 7 pixels gives 3.
        if (indent < 0) indent = l->frameWidth() > 0 ? fm.horizontalAdvance(QLatin1Char('x')) / 2 : 0;
        room.setWidth(room.width() - indent);
        room.setWidth(std::min(room.width(), shownWidth(l)));
        const int lines = static_cast<int>(text.count('\n')) + 1;
        if (l->wordWrap()) {
            // Wrapping breaks between words, so a single word wider than the room is cut however
            // tall the label is. It is checked first, and one report per label is enough.
            for (const QString& word : text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
                if (fm.horizontalAdvance(word) > room.width()) {
                    add(l, text, "a word wider than the label", fm.horizontalAdvance(word), room.width());
                    return;
                }
            // The height of 100000 stands for no limit, so the result is the height the text takes
            // when wrapped to this width.
            const QRect needed =
                fm.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap | int(l->alignment()), text);
            // One pixel over is tolerated: 33 in a room of 32 passes, 34 is reported.
            if (needed.height() > room.height() + 1)
                add(l, text, "more lines than the label's height", needed.height(), room.height());
            return;
        }
        const int width = widestLine(fm, text);
        int inkHeight = 0;
        if (width > room.width()) add(l, text, "wider than the label", width, room.width());
        else if (!inkFits(fm, text, room.height(), l->alignment() & Qt::AlignVCenter, &inkHeight))
            add(l, text, "taller than the label", inkHeight, room.height());
        else {
            const Qt::Alignment h = l->alignment() & Qt::AlignHorizontal_Mask;
            // Finds where the text itself starts. With 100 pixels of room and a text of 40, right
            // alignment moves it by 60, centring by 30 and left alignment by 0.
            int left = room.left() + (h & Qt::AlignRight ? room.width() - width : h & Qt::AlignHCenter ? (room.width() - width) / 2 : 0);
            // Covering is looked for only when the text fits, and only over the text's own width,
            // so a sibling lying on the empty part of a wide label is no finding.
            covered(l, QRect(left, room.top(), width, std::min(room.height(), lines * fm.height())), text);
        }
    }

    void pushButton(QPushButton* b) {
        if (b->text().isEmpty()) return;
        QStyleOptionButton opt;
        // initFrom copies the widget's size, state and font into the option, which the style needs
        // to work out the contents rectangle.
        opt.initFrom(b);
        opt.text = b->text();
        opt.icon = b->icon();
        opt.iconSize = b->iconSize();
        if (b->isFlat()) opt.features |= QStyleOptionButton::Flat;
        if (b->isDefault()) opt.features |= QStyleOptionButton::DefaultButton;
        const QRect contents = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
        const QFontMetrics fm(b->font());
        const QString text = withoutAccessMarks(b->text());
        // The label keeps two pixels of air on each side; without them the
        // text touches the frame.
        int needed = widestLine(fm, text) + 2 * 2;
        // An icon takes its width and a gap of 4: text of 50 with an icon of 16 needs 50 + 4 + 20
        // = 74.
        if (!b->icon().isNull()) needed += b->iconSize().width() + 4;
        const int room = std::min(contents.width(), shownWidth(b));
        int inkHeight = 0;
        if (needed > room) add(b, text, "wider than the button", needed, room);
        else if (!inkFits(fm, text, contents.height(), true, &inkHeight))
            add(b, text, "taller than the button", inkHeight, contents.height());
    }

    // Serves check boxes and option buttons alike; run() passes the style element that fits the
    // class, since each has its own indicator.
    void checkOrOption(QAbstractButton* b, QStyle::SubElement contentsElement) {
        if (b->text().isEmpty()) return;
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        const QRect contents = b->style()->subElementRect(contentsElement, &opt, b);
        const QFontMetrics fm(b->font());
        const QString text = withoutAccessMarks(b->text());
        const int needed = widestLine(fm, text) + 1;
        // The contents begin to the right of the indicator, so that part is taken off the width
        // the parents show: 80 shown with contents from 20 leaves 60.
        const int room = std::min(contents.width(), shownWidth(b) - contents.left());
        int inkHeight = 0;
        if (needed > room) add(b, text, "wider than its box", needed, room);
        else if (!inkFits(fm, text, contents.height(), true, &inkHeight))
            add(b, text, "taller than its box", inkHeight, contents.height());
        else covered(b, QRect(contents.left(), contents.top() + (contents.height() - fm.height()) / 2, needed, fm.height()), text);
    }

    void groupBox(QGroupBox* g) {
        if (g->title().isEmpty()) return;
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = g->title();
        opt.textAlignment = g->alignment();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        // The check box must be declared here, because it moves the title sideways and so changes
        // title.left() below.
        if (g->isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
        opt.lineWidth = 1;
        opt.features = g->isFlat() ? QStyleOptionFrame::Flat : QStyleOptionFrame::None;
        const QRect title = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
        const QFontMetrics fm(g->font());
        const QString text = withoutAccessMarks(g->title());
        // Measured from the frame's left edge: a title that starts at 9 and is 90 wide needs 9 +
        // 90 + 2 = 101.
        const int needed = title.left() + fm.horizontalAdvance(text) + 2;
        const int room = std::min(g->width(), shownWidth(g));
        if (needed > room) add(g, text, "wider than the frame", needed, room);
    }

    void lineEdit(QLineEdit* e) {
        // In the other echo modes the characters on screen are not those of text(), so measuring
        // it would say nothing about the display.
        if (e->text().isEmpty() || e->echoMode() != QLineEdit::Normal) return;
        QStyleOptionFrame opt;
        opt.initFrom(e);
        opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
        const QRect contents = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
        const QMargins m = e->textMargins();
        const QFontMetrics fm(e->font());
        // A line edit keeps two pixels each side of its text and one for
        // the caret.
        const int needed = fm.horizontalAdvance(e->text()) + 2 * 2 + 1 + m.left() + m.right();
        // With a text of 60 and no margins, needed is 65, so a box whose contents are 64 wide is
        // reported.
        const int room = std::min(contents.width(), shownWidth(e));
        if (needed > room) add(e, e->text(), "wider than the text box", needed, room);
    }

    void comboBox(QComboBox* c) {
        if (c->currentText().isEmpty()) return;
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = c->isEditable();
        opt.frame = c->hasFrame();
        opt.currentText = c->currentText();
        // The style's edit field leaves out the frame and the arrow button. Only the current text
        // is measured against it, not the other entries of the list.
        const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
        const QFontMetrics fm(c->font());
        // An editable combo holds a line edit and needs the same 5 extra pixels as one; a fixed
        // one needs 2. A text of 60 thus needs 65 or 62.
        const int needed = fm.horizontalAdvance(c->currentText()) + (c->isEditable() ? 2 * 2 + 1 : 2);
        if (needed > field.width()) add(c, c->currentText(), "wider than the combo box", needed, field.width());
    }

    // Example with a style extent of 16: a bar 14 thick passes from a length of 28, one 10 thick
    // is too thin. The latter, 100 long, is reported as needing 32 and having 20, both figures
    // being twice a thickness.
    void scrollBar(QScrollBar* s) {
        const int extent = s->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, s);
        const int length = s->orientation() == Qt::Vertical ? s->height() : s->width();
        const int thickness = s->orientation() == Qt::Vertical ? s->width() : s->height();
        // Both arrows whole, drawn no thinner than the style's bars.
        if (length < 2 * std::min(extent, thickness) || thickness < extent * 3 / 4)
            add(s, "(scroll bar)", "too small to show its arrows", 2 * extent, std::min(length, thickness * 2));
    }

    void header(QHeaderView* h) {
        const QFontMetrics fm(h->font());
        const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
        for (int i = 0; i < h->count(); ++i) {
            // Hidden sections and those of no size show no heading, so there is nothing to cut.
            if (h->isSectionHidden(i) || h->sectionSize(i) <= 0) continue;
            const QString text = h->model()->headerData(i, h->orientation(), Qt::DisplayRole).toString();
            if (text.isEmpty()) continue;
            int needed = fm.horizontalAdvance(text) + 2 * margin;
            // The sort arrow shares the section with the text. For a text of 50, a margin of 4 and
            // an arrow of 12, the need grows from 58 to 74.
            if (h->isSortIndicatorShown() && h->sortIndicatorSection() == i)
                needed += h->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, h) + margin;
            // Reported under the view that owns the header, so the path names the grid on the
            // form.
            if (needed > h->sectionSize(i))
                add(h->parentWidget(), text, "wider than its column heading", needed, h->sectionSize(i));
        }
    }

    // The cells of a grid or list view that show on the window (not a list
    // box's rows: a list cuts what is wider than it).
    void cells(QAbstractItemView* v) {
        if (!qobject_cast<QTableView*>(v) && !qobject_cast<QTreeView*>(v)) return;
        QAbstractItemModel* model = v->model();
        if (!model) return;
        // Room the item delegate keeps on each side of a cell's text; it is counted twice in
        // needed below.
        const int margin = v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1;
        const QRect shown = v->viewport()->rect();
        // Only rows directly under the root index are visited, so the child rows of an expanded
        // tree are not measured.
        for (int r = 0; r < model->rowCount(v->rootIndex()); ++r) {
            for (int c = 0; c < model->columnCount(v->rootIndex()); ++c) {
                const QModelIndex i = model->index(r, c, v->rootIndex());
                const QRect cell = v->visualRect(i);
                if (cell.top() > shown.bottom()) return; // the rows below do not show
                // An empty rectangle means the view does not show the cell. A cell partly scrolled
                // out of sight is still judged by its full width.
                if (cell.isEmpty() || !cell.intersects(shown)) continue;
                const QString text = i.data(Qt::DisplayRole).toString();
                if (text.isEmpty()) continue;
                const QVariant font = i.data(Qt::FontRole);
                // A font supplied by the model for this cell replaces the view's, so a bold cell
                // is measured in bold.
                const QFontMetrics fm(font.isValid() ? font.value<QFont>() : v->font());
                const int needed = widestLine(fm, text) + 2 * margin;
                if (needed > cell.width())
                    add(v, text, ("wider than its cell (row " + std::to_string(r) + ", column " +
                                  std::to_string(c) + ")").c_str(),
                        needed, cell.width());
            }
        }
    }

    QWidget* window_;
    std::vector<CutText> cut_;
};

} // namespace

// A null window gives an empty list, so expectTextsFit passes on it without a failure.
std::vector<CutText> cutTexts(QWidget* window) {
    if (!window) return {};
    return Checker(window).run();
}

// Adds one failure per cut text and goes on, so a single run lists them all; name tells which
// window they belong to.
void expectTextsFit(QWidget* window, const std::string& name) {
    for (const CutText& c : cutTexts(window))
        ADD_FAILURE() << name << ": " << c.control << " cuts \"" << c.text << "\": " << c.why
                      << (c.needed || c.room ? " (needs " + std::to_string(c.needed) + " px, has " +
                                                   std::to_string(c.room) + ")"
                                             : std::string());
}

} // namespace dz::forms::testing
