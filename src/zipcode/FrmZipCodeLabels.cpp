// The window's captions, tooltips, accessible names and the shared font,
// all from the label table in the current language.
#include "zipcode/FrmZipCode.h"

#include "platform/ProgramState.h"
#include "mainwindow/frmMain.h"
#include "zipcode/BoundText.h"
#include "zipcode/PlaceFinder.h"
#include "zipcode/RecordForm.h"
#include "zipcode/StateTree.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>

namespace {

void applyFaceAndSize(QWidget *w, const QFont &shared)
{
    QFont font = w->font();
    font.setFamily(shared.family());
    if (shared.pointSizeF() > 0)
        font.setPointSizeF(shared.pointSizeF());
    w->setFont(font);
}

QString withoutMnemonic(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return text.trimmed();
}

} // namespace

void FrmZipCode::LoadLabel()
{
    frmMain *frame = goMainForm;
    if (!frame)
        return;
    auto word = [frame](const char *id) { return frame->GetWord(QString::fromLatin1(id)); };
    const QFont shared = frame->mvFont;

    setWindowTitle(word("T2900"));
    m_finder->setLanguage(gcLanguage);

    static const char *const labelKeys[RecordForm::kLabelCount] = {"FZ001", "FZ002", "FZ003",
                                                                   "FZ004", "FZ005", "FZ006"};
    for (int i = 0; i < RecordForm::kLabelCount; ++i) {
        QLabel *label = m_form->Label1(i);
        label->setText(word(labelKeys[i]));
        if (i == 4)
            label->setToolTip(word("HZ002"));
        else if (i == 5)
            label->setToolTip(word("HZ006"));
    }

    // One face and size for every control of the window: the finder and its
    // list, the tabs, the tree and the list of a province, the record form.
    applyFaceAndSize(this, shared);

    m_ssTab1->setTabText(kBrowseTab, word("TZ001"));
    m_ssTab1->setTabText(kRecordTab, word("TZ002"));
    m_form->setTitle(QString());

    static const char *const optionKeys[3][2] = {{"TZ003", "HZ003"}, {"TZ004", "HZ004"}, {"TZ005", "HZ005"}};
    for (int i = 0; i < 3; ++i) {
        m_form->Option1(i)->setText(word(optionKeys[i][0]));
        m_form->Option1(i)->setToolTip(word(optionKeys[i][1]));
    }
    m_form->Command1()->setText(word("TZ006"));
    m_form->Command1()->setToolTip(word("HZ007"));

    // The list's columns widen with a font larger than the shipped one.
    const double scale = std::max(1.0, font().pointSizeF() / RecordForm::kShippedPointSize);
    m_tree->setColumns({word("FZ002"), word("FZ001"), word("FZ005")},
                       {int(2000 * scale), int(800 * scale), int(3500 * scale)});
    // The district column shows every shipped name whole (the list scrolls
    // sideways for the note): a cell's text and the margins the view gives it.
    QTreeView *list = m_tree->lvwDB();
    const int cellMargins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1) + 4;
    const int wholeDistrict = RecordForm::widestName(list->font()) + cellMargins;
    if (list->header()->sectionSize(0) < wholeDistrict)
        list->header()->resizeSection(0, wholeDistrict);
    m_tree->tvwDB()->setToolTip(word("HZ001"));

    // Names for assistive technology, from the same texts.
    m_ssTab1->setAccessibleName(windowTitle());
    m_tree->tvwDB()->setAccessibleName(word("HZ001").trimmed());
    m_tree->lvwDB()->setAccessibleName(word("TZ001").trimmed());
    m_tree->PrgLoad()->setAccessibleName(word("TZ001").trimmed());
    m_form->setAccessibleName(word("TZ002").trimmed());
    for (int i = 0; i < RecordForm::kFieldCount; ++i)
        m_form->txtFieldWidget(i)->setAccessibleName(withoutMnemonic(m_form->Label1(i)->text()));
    m_form->Text1()->setAccessibleName(withoutMnemonic(m_form->Label1(5)->text()));
    for (int i = 0; i < RecordForm::kLabelCount; ++i)
        m_form->Label1(i)->setAccessibleName(withoutMnemonic(m_form->Label1(i)->text()));
    for (int i = 0; i < 3; ++i)
        m_form->Option1(i)->setAccessibleName(withoutMnemonic(m_form->Option1(i)->text()));
    m_form->Command1()->setAccessibleName(withoutMnemonic(m_form->Command1()->text()));

    m_form->noteField()->setInPartNotice(
        word("ER58").replace(QLatin1String("%1"), QString::number(BoundNoteEdit::kLimit)).trimmed());

    m_positionTexts.ofCount = word("TZ007");
    m_positionTexts.at = word("TZ008");
    m_positionTexts.adding = word("TZ009");
    m_positionTexts.none = word("TZ010");
    m_positionTexts.numbers = gcLanguage == QLatin1String("E") ? QLocale(QLocale::English) : QLocale(QLocale::Thai);
    showPosition();

    m_form->placeControls();
    fitToNeeds();
}
