#include "app/application.h"

#include <QApplication>
#include <QFont>
#include <QIcon>

#include "app/commandline.h"
#include "app/form1.h"
#include "app/form9.h"
#include "app/windows.h"
#include "platform/base/failure.h"
#include "platform/desktop/icontheme.h"
#include "platform/desktop/messagebox.h"
#include "platform/desktop/resources.h"
#include "platform/desktop/session.h"

void prepareApplication() {
    desktop::loadShippedResources();
    base::setFailureReporter(desktop::reportInMessageBox);
    QCoreApplication::setOrganizationName(QStringLiteral("Quillet Systems"));
    QCoreApplication::setApplicationName(QStringLiteral("Fennora"));
    QGuiApplication::setDesktopFileName(QStringLiteral("fennora"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/art/fennora.svg")));
    // The window was drawn for an 8.25 point sans face; Liberation Sans keeps its metrics.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(8.25);
    QApplication::setFont(font);
    desktop::setupIconTheme();
}

int runFennora(int argc, char** argv) {
    // The command line names a file, whatever it looks like: the toolkit would act on
    // "-reverse", "-style fusion" or "-platform ..." and take them away, so it sees
    // the program's name alone.
    setProcessCommandLine(commandLineText(argumentsFromArgv(argc, argv)));
    int toolkitArgc = 1;
    QApplication app(toolkitArgc, argv);
    prepareApplication();
    // The tray keeps Fennora alive while its window is hidden.
    QApplication::setQuitOnLastWindowClosed(false);

    auto* startup = new Form9;
    Windows::instance().loaded(Window::Form9, startup);
    startup->Form_Load();
    desktop::onEndRequest([] {
        if (auto* main = qobject_cast<Form1*>(Windows::instance().get(Window::Form1))) main->close();
    });
    return app.exec();
}
