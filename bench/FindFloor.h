#pragma once

// The physical floor of a find that shows its record, for bench_zipcode: the
// indexed look-up of the row by a raw statement, then the same widget updates
// the window makes (four line edits and the note, laid out alike, shown
// beside it; the position label; the enabled state of First, Previous, Next
// and Last on a toolbar and in a menu).
#include "ZipcodeBenchTools.h"

#include "mainwindow/frmMain.h"
#include "zipcode/FrmZipCode.h"
#include "zipcode/RecordForm.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QWidget>
#include <array>

namespace zipbench {

class FindFloor {
public:
    // What the window shows besides the record after a find, read from it
    // once before the timing: the position and which moves it offers.
    struct Shown {
        qint64 at = 0, count = 0;
        std::array<bool, 4> moves{};
    };

    FindFloor(frmMain &main, RecordForm &form) : m_main(main)
    {
        m_host.setGeometry(form.geometry());
        for (int i = 0; i < 4; ++i) {
            m_lines[size_t(i)] = new QLineEdit(&m_host);
            m_lines[size_t(i)]->setGeometry(form.txtFieldWidget(i)->geometry());
            m_lines[size_t(i)]->setFont(form.txtFieldWidget(i)->font());
        }
        m_note = new QPlainTextEdit(&m_host);
        m_note->setGeometry(form.txtFieldWidget(4)->geometry());
        m_note->setFont(form.txtFieldWidget(4)->font());
        m_position = new QLabel(&m_host);
        m_position->setGeometry(form.positionLabel()->geometry());
        m_position->setFont(form.positionLabel()->font());
        auto *bar = new QToolBar(&m_host);
        auto *menu = new QMenu(&m_host);
        for (size_t k = 0; k < kMoves.size(); ++k) {
            m_moves[k] = bar->addAction(windowButton(k)->icon(), QString::fromLatin1(kMoves[k]));
            m_moves[k + 4] = menu->addAction(QString::fromLatin1(kMoves[k]));
        }
        bar->setGeometry(0, 0, 200, 30);
        m_host.show();
        m_positionForm = main.GetWord(QStringLiteral("TZ007"));
    }

    Shown shown(FrmZipCode &child) const
    {
        Shown s;
        s.at = child.Data1().recordset()->AbsolutePosition();
        s.count = child.Data1().recordset()->RecordCount();
        for (size_t k = 0; k < kMoves.size(); ++k)
            s.moves[k] = windowButton(k)->isEnabled();
        return s;
    }

    // `runs` look-ups of the two values in turn, each shown as `after` says.
    // `typed`: the value is typed into the first field and Enter pressed
    // there first, as the Enter look-up has it.
    void lookUps(const Raw &raw, const QString &sql, const QStringList &twoValues, const std::array<Shown, 2> &after,
                 int runs, bool typed = false)
    {
        sqlite3_stmt *lookup = raw.prepare(sql);
        for (int i = 0; i < runs; ++i) {
            const int which = 1 - i % 2;
            if (typed) {
                m_lines[0]->setText(twoValues.at(which));
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
                QCoreApplication::sendEvent(m_lines[0], &press);
            }
            Raw::bind(lookup, 1, twoValues.at(which));
            if (sqlite3_step(lookup) == SQLITE_ROW) {
                for (int c = 0; c < 4; ++c)
                    m_lines[size_t(c)]->setText(Raw::text(lookup, c + 1));
                m_note->setPlainText(Raw::text(lookup, 5));
                const Shown &s = after[size_t(which)];
                const QString position =
                    m_positionForm.arg(m_numbers.toString(s.at + 1), m_numbers.toString(s.count)).trimmed();
                m_position->setText(position);
                m_position->setAccessibleName(position);
                for (size_t k = 0; k < m_moves.size(); ++k)
                    m_moves[k]->setEnabled(s.moves[k % 4]);
            }
            sqlite3_reset(lookup);
        }
        sqlite3_finalize(lookup);
    }

private:
    static constexpr std::array<const char *, 4> kMoves{"First", "Previous", "Next", "Last"};

    // The window's toolbar button for move k.
    QAction *windowButton(size_t k) const
    {
        return m_main.findChild<QAction *>(QStringLiteral("tbr") + QLatin1String(kMoves[k]));
    }

    frmMain &m_main;
    QWidget m_host;
    std::array<QLineEdit *, 4> m_lines{};
    QPlainTextEdit *m_note = nullptr;
    QLabel *m_position = nullptr;
    std::array<QAction *, 8> m_moves{}; // the toolbar's four, then the menu's
    QString m_positionForm;
    QLocale m_numbers{QLocale::English};
};

} // namespace zipbench
