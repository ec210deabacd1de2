#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

/// The about box: the program's picture, name and version, the link to the
/// maker's home page, a line about the maker and the warning notice. The
/// title, the name, the version and OK read the same in both languages; the
/// line about the maker, the notice and the link's spoken name are label
/// texts in the current language, looked up through `word`.
class frmAbout : public QDialog {
    Q_OBJECT

public:
    using Words = std::function<QString(const QString &key)>;
    explicit frmAbout(QWidget *owner = nullptr, Words word = {});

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
    Words m_word;
    QLabel *m_lblVersion = nullptr;
    QLabel *m_lblDescription = nullptr;
    QPushButton *m_ok = nullptr;
};
