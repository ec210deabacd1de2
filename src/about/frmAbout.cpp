/*
 * Builds a fixed-size about dialog with three parts: the picture beside a column of title,
 * version, home-page link and description, then a two-line etched separator, then the disclaimer
 * beside the OK button. Texts looked up by key come through the optional word function given to
 * the constructor. Without that function, each such label shows a single space. The home-page
 * label is plain text made to act as a link: this dialog's eventFilter catches a left-click
 * release inside it, or Return, Enter or Space while it has focus, and calls lblDescription_Click,
 * which hands the address to ShellStart.
 */
#include "about/frmAbout.h"

#include "platform/ShellStart.h"
#include "resources/Resources.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {


// Makes a one-pixel-high strip filled with `colour`. With no frame drawn, the fill comes only from
// the palette's Window role together with autoFillBackground, so both settings are needed for the
// colour to show.
QFrame *etchedLine(const char *name, const QColor &colour)
{
    auto *line = new QFrame;
    line->setObjectName(QString::fromLatin1(name));
    line->setFixedHeight(1);
    line->setFrameShape(QFrame::NoFrame);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, colour);
    line->setPalette(palette);
    return line;
}

} // namespace

frmAbout::frmAbout(QWidget *owner, Words word) : QDialog(owner), m_word(std::move(word))
{
    // Each keyed text goes through the lookup. When no lookup was given, every such label gets a
    // single space instead.
    auto text = [this](const char *key) {
        return m_word ? m_word(QString::fromLatin1(key)) : QStringLiteral(" ");
    };
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Velmora"));
    // Removes the title-bar help button.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The dialog is not deleted when closed, so the owner decides its lifetime and the accessors
    // keep pointing at live child widgets.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto *picIcon = new QLabel;
    picIcon->setObjectName(QStringLiteral("picIcon"));
    picIcon->setPixmap(programPicture());
    // The label is sized to the picture's device-independent size: a 64-pixel-wide pixmap at a
    // device pixel ratio of 2 gives a 32-pixel-wide label.
    picIcon->setFixedSize(programPicture().deviceIndependentSize().toSize());
    picIcon->setAccessibleName(QStringLiteral("Velmora"));

    auto *lblTitle = new QLabel(QStringLiteral("Velmora"));
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont(QStringLiteral("Times New Roman"));
    titleFont.setPointSizeF(16.2);
    lblTitle->setFont(titleFont);

    m_lblVersion = new QLabel(versionText());
    m_lblVersion->setObjectName(QStringLiteral("lblVersion"));

    // The address as text, underlined like a link; a click or Enter opens it.
    m_lblDescription = new QLabel(homePage());
    m_lblDescription->setObjectName(QStringLiteral("lblDescription"));
    QFont linkFont(QStringLiteral("MS Sans Serif"));
    linkFont.setPointSizeF(7.8);
    linkFont.setUnderline(true);
    m_lblDescription->setFont(linkFont);
    QPalette linkPalette = m_lblDescription->palette();
    // The text takes the palette's Link colour so that, with the underline, the plain label looks
    // like a hyperlink.
    linkPalette.setColor(QPalette::WindowText, linkPalette.color(QPalette::Link));
    m_lblDescription->setPalette(linkPalette);
    m_lblDescription->setCursor(Qt::PointingHandCursor);
    // StrongFocus lets Tab or a click give the label focus, which the key handling in eventFilter
    // depends on.
    m_lblDescription->setFocusPolicy(Qt::StrongFocus);
    m_lblDescription->setToolTip(homePage());
    m_lblDescription->setAccessibleName(text("AB003").trimmed());
    m_lblDescription->setAccessibleDescription(homePage());
    // Mouse and key events of the label pass through this dialog's eventFilter first.
    m_lblDescription->installEventFilter(this);

    auto *label2 = new QLabel(text("AB001"));
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setWordWrap(true);
    // A wrapped label needs a fixed width to work out its height.
    label2->setFixedWidth(360);

    auto *lblDisclaimer = new QLabel(text("AB002") + QStringLiteral("\n\n") + text("AB004"));
    lblDisclaimer->setObjectName(QStringLiteral("lblDisclaimer"));
    lblDisclaimer->setWordWrap(true);
    // Wrapped labels get their height from a fixed width.
    lblDisclaimer->setFixedWidth(380);

    m_ok = new QPushButton(QStringLiteral("OK"));
    m_ok->setObjectName(QStringLiteral("OK"));
    m_ok->setAccessibleName(QStringLiteral("OK"));
    // Default and auto-default make Return press OK, except while the link label has focus,
    // because its filter consumes Return first.
    m_ok->setDefault(true);
    m_ok->setAutoDefault(true);
    m_ok->setMinimumWidth(88);
    // accept closes the dialog with the Accepted result.
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(lblTitle);
    texts->addWidget(m_lblVersion);
    texts->addSpacing(6);
    texts->addWidget(m_lblDescription, 0, Qt::AlignLeft);
    texts->addSpacing(6);
    texts->addWidget(label2);
    // The stretch keeps the texts at the top when the picture is taller than they are.
    texts->addStretch(1);

    auto *top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(picIcon, 0, Qt::AlignTop);
    // Stretch factor 1 gives all spare width to the text column; the picture keeps its fixed size.
    top->addLayout(texts, 1);

    // An etched separator: a grey line over a white one.
    auto *separator = new QVBoxLayout;
    separator->setSpacing(0);
    // Zero spacing puts the grey line directly over the white one, which gives the etched look.
    separator->addWidget(etchedLine("Line1_0", QColor(128, 128, 128)));
    separator->addWidget(etchedLine("Line1_1", QColor(255, 255, 255)));

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(16);
    bottom->addWidget(lblDisclaimer, 1);
    bottom->addWidget(m_ok, 0, Qt::AlignTop);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);
    layout->addLayout(top);
    layout->addLayout(separator);
    layout->addLayout(bottom);

    // SetFixedSize fixes the dialog at its layout's size hint, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Focus starts on OK, so Return closes the box at once.
    m_ok->setFocus();
}

QString frmAbout::versionText()
{
    // Each arg fills the next placeholder: major 2, minor 0 and revision 15 give "Version 2.0.15".
    return QStringLiteral("Version %1.%2.%3")
        .arg(VELMORA_VERSION_MAJOR)
        .arg(VELMORA_VERSION_MINOR)
        .arg(VELMORA_VERSION_REVISION);
}

QString frmAbout::homePage()
{
    return webHost();
}

void frmAbout::lblDescription_Click()
{
    // The lookup's "ER60" text, or an empty string when there is no lookup, goes to ShellStart as
    // its second argument.
    ShellStart(homePage(), m_word ? m_word(QStringLiteral("ER60")) : QString());
}

bool frmAbout::eventFilter(QObject *watched, QEvent *event)
{
    // Only the link label's events are handled here; every other event goes to QDialog's own
    // filter.
    if (watched == m_lblDescription) {
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
            && m_lblDescription->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
            lblDescription_Click();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Return, keypad Enter and Space open the link; returning true keeps the key from also
            // reaching the default OK button.
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                lblDescription_Click();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
