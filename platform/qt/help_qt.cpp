#include "platform/qt/help_qt.h"

#include <QDesktopServices>
#include <QUrl>

#include "platform/help.h"

void InstallQtHelp()
{
    OpenPageInToolkit = [](const std::string& address) {
        return QDesktopServices::openUrl(QUrl(QString::fromStdString(address), QUrl::StrictMode));
    };
}
