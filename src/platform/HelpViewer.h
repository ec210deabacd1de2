#pragma once

#include <QTextBrowser>

/// The help window: the HTML help of the current language in a window of its
/// own, owned by the frame. One viewer per owner; opening help again reuses it.
class HelpViewer : public QTextBrowser {
    Q_OBJECT

public:
    /// Shows `file` at its contents page (its top) in the viewer of `owner`,
    /// making the viewer when there is none, and brings it to the front. A file
    /// that cannot be found is reported in the viewer itself, with its path.
    static HelpViewer *open(const QString &file, QWidget *owner);

    /// The viewer of `owner`, or null.
    static HelpViewer *of(QWidget *owner);

    /// The file asked for last.
    QString file() const { return m_file; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    explicit HelpViewer(QWidget *owner);
    void showFile(const QString &file);

    QString m_file;
};
