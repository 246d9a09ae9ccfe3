/*
 * Opens a section of the manual in the user's browser, returning whether it opened.
 */
#include "platform/qt/help_qt.h"

#include <QDesktopServices>
#include <QUrl>

#include "platform/window/help.h"

bool OpenManualInBrowser(const std::string& manual, const std::string& section)
{
    QUrl address(QString::fromStdString(ManualAddress(manual, section)), QUrl::StrictMode);
    return QDesktopServices::openUrl(address);
}
