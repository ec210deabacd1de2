#include "app/Globals.h"
#include "app/Platform.h"
#include "app/StartUp.h"
#include "mainwindow/frmMain.h"
#include "zipcode/FrmZipCode.h"

#include <QApplication>
#include <exception>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));

    frmMain::setChildFactory([] { return new FrmZipCode; });
    try {
        if (!Main())
            return 1;
    } catch (const std::exception &error) {
        // The load of the main window failed: nothing is saved.
        platform().MsgBox(QString::fromStdString(error.what()), MsgStyle::Critical);
        return 1;
    }

    const int status = app.exec();
    delete goMainForm;
    goMainForm = nullptr;
    goDatabase.reset();
    return status;
}
