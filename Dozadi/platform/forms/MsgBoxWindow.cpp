#include "platform/forms/MsgBoxWindow.h"

#include "platform/forms/Clipboard.h"
#include "platform/forms/MsgBox.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace dz::forms {
namespace {

constexpr QChar kWordJoiner(0x2060);

// Unicode allows a line break after the ":" and each "\" of a path and
// after a hyphen; the system's boxes break at blanks only. A word joiner at
// every other break opportunity keeps the words whole.
QString joinedExceptAtBlanks(const QString& text) {
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    QString out;
    out.reserve(text.size() + text.size() / 8);
    qsizetype from = 0;
    for (qsizetype at = breaks.toNextBoundary(); at > 0 && at < text.size(); at = breaks.toNextBoundary()) {
        out += QStringView(text).mid(from, at - from);
        from = at;
        if (!text[at - 1].isSpace()) out += kWordJoiner;
    }
    out += QStringView(text).mid(from);
    return out;
}

QString withoutTrailingBlanks(QString s) {
    qsizetype n = s.size();
    while (n > 0 && s[n - 1].isSpace()) --n;
    s.truncate(n);
    return s;
}

// Calls f with the text and the width of each line of text laid out in
// lines of width pixels.
template <class F>
void layOut(const QString& text, const QFont& font, int width, QTextOption::WrapMode mode, F f) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(mode);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        f(text.mid(line.textStart(), line.textLength()), static_cast<int>(std::ceil(line.naturalTextWidth())));
    }
    layout.endLayout();
}

int textWidth(const QFontMetricsF& fm, const QString& line) {
    return static_cast<int>(std::ceil(fm.horizontalAdvance(line)));
}

// A word wider than the box, broken into lines of at most width: after
// the last break opportunity of its own that fits (with one after every
// path separator, where a reader looks for the next part of a path), else
// after the last character that fits. One pass over the word, whatever its
// length.
void breakWord(const QString& word, const QFontMetricsF& fm, int width, QStringList& lines) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, word);
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, word);
    std::vector<qsizetype> at{0};  // character boundaries
    std::vector<qreal> x{0};       // the word's width up to each
    std::vector<bool> preferred{false};
    for (qsizetype next = graphemes.toNextBoundary(); next > 0; next = graphemes.toNextBoundary()) {
        x.push_back(x.back() + fm.horizontalAdvance(word.mid(at.back(), next - at.back())));
        at.push_back(next);
        const QChar before = word[next - 1];
        breaks.setPosition(next);
        preferred.push_back(next < word.size() && (before == '\\' || before == '/' || breaks.isAtBoundary()));
    }
    const std::size_t last = at.size() - 1;
    std::size_t start = 0, fits = 0, lastPreferred = 0;
    while (start < last) {
        while (fits < last && x[fits + 1] - x[start] <= width) {
            ++fits;
            if (preferred[fits]) lastPreferred = fits;
        }
        std::size_t end = lastPreferred > start && fits < last ? lastPreferred : std::max(fits, start + 1);
        // Measured whole, a line may come out a little wider than its parts.
        while (end > start + 1 && textWidth(fm, word.mid(at[start], at[end] - at[start])) > width) --end;
        lines.push_back(withoutTrailingBlanks(word.mid(at[start], at[end] - at[start])));
        start = end;
        fits = std::max(fits, start);
    }
}

} // namespace

QStringList boxLines(const QString& text, const QFont& font, int width) {
    width = std::max(width, 1);
    const QFontMetricsF fm(font);
    QStringList lines;
    QString normal = text;
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normal.replace('\r', '\n');
    for (const QString& paragraph : normal.split('\n')) {
        // Most lines fit as they stand.
        if (textWidth(fm, withoutTrailingBlanks(paragraph)) <= width) {
            lines.push_back(withoutTrailingBlanks(paragraph));
            continue;
        }
        layOut(joinedExceptAtBlanks(paragraph), font, width, QTextOption::WordWrap,
               [&](QString line, int natural) {
                   line.remove(kWordJoiner);
                   line = withoutTrailingBlanks(line);
                   if (natural <= width && textWidth(fm, line) <= width) {
                       lines.push_back(line);
                       return;
                   }
                   breakWord(line, fm, width, lines);
               });
    }
    return lines;
}

MessageBoxWindow::MessageBoxWindow(const QString& title, const QString& text, int buttons, QWidget* parent)
    : QDialog(parent), text_(text) {
    setObjectName("MessageBox");
    setWindowTitle(title);
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    text_.replace(QLatin1String("\r\n"), QLatin1String("\n"));

    auto* grid = new QGridLayout(this);
    icon_ = new QLabel(this);
    icon_->setObjectName("icon");
    QStyle::StandardPixmap pixmap = QStyle::SP_CustomBase;
    switch (msgBoxIcon(buttons)) {
    case vbCritical: pixmap = QStyle::SP_MessageBoxCritical; break;
    case vbQuestion: pixmap = QStyle::SP_MessageBoxQuestion; break;
    case vbExclamation: pixmap = QStyle::SP_MessageBoxWarning; break;
    case vbInformation: pixmap = QStyle::SP_MessageBoxInformation; break;
    default: break;
    }
    if (pixmap != QStyle::SP_CustomBase) {
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        icon_->setPixmap(style()->standardIcon(pixmap, nullptr, this).pixmap(size, size));
        grid->addWidget(icon_, 0, 0, Qt::AlignTop);
    } else {
        icon_->hide();
    }

    label_ = new QLabel;
    label_->setObjectName("text");
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(false);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label_->setTextInteractionFlags(Qt::TextInteractionFlags(
        style()->styleHint(QStyle::SH_MessageBox_TextInteractionFlags, nullptr, this)));
    area_ = new QScrollArea(this);
    area_->setObjectName("textArea");
    area_->setFrameShape(QFrame::NoFrame);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area_->setWidgetResizable(false);
    area_->setFocusPolicy(Qt::NoFocus);
    area_->viewport()->setAutoFillBackground(false);
    area_->setWidget(label_);
    label_->setAutoFillBackground(false);
    grid->addWidget(area_, 0, 1, Qt::AlignTop | Qt::AlignLeft);

    // The buttons stand in the order the message names them (Abort, Retry,
    // Ignore; Yes, No, Cancel), as the texts that speak of them expect, not
    // in the order a desktop's button box would sort them by role.
    auto* row = new QWidget(this);
    row->setObjectName("buttons");
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    const bool centred = style()->styleHint(QStyle::SH_MessageBox_CenterButtons, nullptr, this);
    rowLayout->addStretch();
    const auto caption = [](int answer) {
        switch (answer) {
        case vbOK: return QStringLiteral("OK");
        case vbCancel: return QStringLiteral("Cancel");
        case vbAbort: return QStringLiteral("&Abort");
        case vbRetry: return QStringLiteral("&Retry");
        case vbIgnore: return QStringLiteral("&Ignore");
        case vbYes: return QStringLiteral("&Yes");
        case vbNo: return QStringLiteral("&No");
        default: return QStringLiteral("Help");
        }
    };
    std::vector<int> answers = msgBoxAnswers(buttons);
    if (buttons & vbMsgBoxHelpButton) answers.push_back(msgBoxHelpPressed);
    for (int answer : answers) {
        // Each button is the default while it has the focus: Enter presses it.
        auto* b = new QPushButton(caption(answer), row);
        rowLayout->addWidget(b);
        buttons_.emplace_back(b, answer);
        connect(b, &QPushButton::clicked, this, [this, answer] {
            answer_ = answer;
            done(QDialog::Accepted);
        });
    }
    if (centred) rowLayout->addStretch();
    default_ = buttons_[static_cast<std::size_t>(msgBoxDefaultIndex(buttons))].first;
    static_cast<QPushButton*>(default_)->setDefault(true);
    escape_ = msgBoxEscapeAnswer(buttons);
    grid->addWidget(row, 1, 0, 1, 2);
    answer_ = escape_;
}

QAbstractButton* MessageBoxWindow::button(int answer) const {
    for (const auto& [b, a] : buttons_)
        if (a == answer) return b;
    return nullptr;
}

void MessageBoxWindow::fitToScreen() {
    QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    const QFontMetrics fm(label_->font());

    // As wide as the text's longest line up to half the screen (at most
    // 500 pixels, the width a reader takes in at a glance), then broken.
    const int limit = std::max(std::min(room.width() / 2, 500), fm.averageCharWidth() * 10);
    int natural = 1;
    const QFontMetricsF exact(label_->font());
    for (const QString& paragraph : text_.split('\n'))
        natural = std::max(natural, textWidth(exact, withoutTrailingBlanks(paragraph)));
    const int width = std::min(natural, limit);
    lines_ = boxLines(text_, label_->font(), width);
    label_->setText(lines_.join('\n'));
    const QSize textSize = label_->sizeHint().expandedTo(QSize(width, fm.height()));
    label_->setFixedSize(textSize);

    // The whole text when the screen has room for it; otherwise the text
    // scrolls and the box keeps to the screen, buttons in view.
    area_->setFixedSize(textSize);
    layout()->activate();
    const int frame = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const int tallest = std::max(room.height() - frame, 1);
    QSize box = layout()->totalSizeHint();
    if (box.height() > tallest) {
        const int shown = std::max(textSize.height() - (box.height() - tallest), fm.lineSpacing());
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area_->verticalScrollBar());
        area_->setFixedSize(textSize.width() + bar, shown);
        area_->verticalScrollBar()->setSingleStep(fm.lineSpacing());
        layout()->activate();
        box = layout()->totalSizeHint();
    }
    // Wide enough for the title, as the system's boxes are.
    const QFontMetrics titleFont(QApplication::font("QMdiSubWindowTitleBar"));
    const int titleWidth = std::min(titleFont.horizontalAdvance(windowTitle()) + 50, room.width());
    setFixedSize(std::max(box.width(), titleWidth), box.height());
}

void MessageBoxWindow::showEvent(QShowEvent* e) {
    fitToScreen();
    QDialog::showEvent(e);
    default_->setFocus(Qt::OtherFocusReason);
}

void MessageBoxWindow::keyPressEvent(QKeyEvent* e) {
    if (e->matches(QKeySequence::Copy)) {
        const QString selected = label_->selectedText();
        Clipboard::SetText((selected.isEmpty() ? text_ : selected).toStdString());
        return;
    }
    QScrollBar* bar = area_->verticalScrollBar();
    switch (e->key()) {
    case Qt::Key_PageUp: bar->triggerAction(QAbstractSlider::SliderPageStepSub); return;
    case Qt::Key_PageDown: bar->triggerAction(QAbstractSlider::SliderPageStepAdd); return;
    default: QDialog::keyPressEvent(e);
    }
}

void MessageBoxWindow::reject() {
    answer_ = escape_;
    QDialog::reject();
}

} // namespace dz::forms
