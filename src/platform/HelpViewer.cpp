/*
 * A QTextBrowser that is a top-level window of its own. It is found again by object name among its
 * owner's direct children, so each owner keeps a single viewer. open() reuses that viewer or makes
 * one, loads the file and brings the window forward. WA_DeleteOnClose destroys the viewer when it
 * closes, including on a bare Escape, so the next open() makes a fresh one.
 */
#include "platform/HelpViewer.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QScrollBar>
#include <QUrl>

namespace {
const QString kViewerName = QStringLiteral("helpViewer");
const QString kFallbackTitle = QStringLiteral("Velmora Help");
} // namespace

HelpViewer::HelpViewer(QWidget *owner) : QTextBrowser(owner)
{
    setObjectName(kViewerName);
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setOpenExternalLinks(true);
    setAccessibleName(kFallbackTitle);
    document()->setDocumentMargin(12);
    resize(720, 560);
}

HelpViewer *HelpViewer::of(QWidget *owner)
{
    // Only a direct child with this object name counts; a null owner gives null, and open() then
    // makes a viewer without a parent.
    return owner ? owner->findChild<HelpViewer *>(kViewerName, Qt::FindDirectChildrenOnly) : nullptr;
}

HelpViewer *HelpViewer::open(const QString &file, QWidget *owner)
{
    HelpViewer *viewer = of(owner);
    if (!viewer)
        viewer = new HelpViewer(owner);
    viewer->showFile(file);
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    return viewer;
}

void HelpViewer::showFile(const QString &file)
{
    m_file = file;
    if (!QFileInfo(file).isFile()) {
        // The viewer stands in for the help engine, which reports a missing
        // file itself; the message names the path so it can be put right.
        setSource(QUrl());
        clearHistory();
        setHtml(QStringLiteral("<h2>The help file cannot be found.</h2>"
                               "<p>Velmora looked for it here:</p><p><code>%1</code></p>"
                               "<p>Install the program again to put the help files back.</p><hr>"
                               "<h2>ไม่พบแฟ้มวิธีใช้</h2><p>โปรแกรม Velmora ค้นหาแฟ้มนี้ที่ตำแหน่งด้านบน "
                               "กรุณาติดตั้งโปรแกรมใหม่เพื่อให้มีแฟ้มวิธีใช้</p>")
                    .arg(file.toHtmlEscaped()));
        setWindowTitle(kFallbackTitle);
        return;
    }
    const QUrl url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    // Setting the same URL again would not read the file anew; reload() picks up a changed file.
    if (source() == url)
        reload();
    else
        setSource(url);
    verticalScrollBar()->setValue(0);
    // The title comes from the loaded page; a blank or absent one gives the fallback title.
    const QString title = documentTitle().trimmed();
    setWindowTitle(title.isEmpty() ? kFallbackTitle : title);
    setAccessibleName(windowTitle());
}

void HelpViewer::keyPressEvent(QKeyEvent *event)
{
    // Only Escape without modifiers closes; any other key goes to the browser.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QTextBrowser::keyPressEvent(event);
}
