#include "platform/Platform.h"

#include "platform/QtPlatform.h"

namespace {

QtPlatform &qtPlatform()
{
    static QtPlatform services;
    return services;
}

Platform *g_installed = nullptr;

} // namespace

Platform &platform()
{
    return g_installed ? *g_installed : qtPlatform();
}

void setPlatform(Platform *services)
{
    g_installed = services;
}

// A desktop without file dialogs answers as a user who cancels.
QString Platform::openFileName(QWidget *, const QString &, const QString &)
{
    return {};
}

QString Platform::saveFileName(QWidget *, const QString &, const QString &, const QString &)
{
    return {};
}
