#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

/// The about box: the program's picture, name and version, the link to the
/// maker's home page, a line about the maker and the warning notice. It reads
/// the same in both languages and takes no texts from the label table.
class frmAbout : public QDialog {
    Q_OBJECT

public:
    explicit frmAbout(QWidget *owner = nullptr);

    /// "Version " and the program's major, minor and revision numbers.
    static QString versionText();
    /// The maker's home page: the setting "WebHost".
    static QString homePage();

    QLabel *lblVersion() const { return m_lblVersion; }
    QLabel *lblDescription() const { return m_lblDescription; }
    QPushButton *okButton() const { return m_ok; }

public slots:
    /// Opens the home page with the desktop's handler; the box stays open.
    void lblDescription_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_lblVersion = nullptr;
    QLabel *m_lblDescription = nullptr;
    QPushButton *m_ok = nullptr;
};
