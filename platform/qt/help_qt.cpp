#include "platform/qt/help_qt.h"

#include <QDesktopServices>
#include <QUrl>

#include "platform/help.h"

void InstallQtHelp()
{
    OpenPageInToolkit = [](const std::string& path, const std::string& section) {
        QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
        url.setFragment(QString::fromStdString(section));
        return QDesktopServices::openUrl(url);
    };
}
