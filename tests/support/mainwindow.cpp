/*
 * Runs a whole start-up inside one test process. startFennora clears any earlier run, then fakes
 * the command line, the screen size and the process exit. It loads the start-up form by hand and
 * keeps the windows that result in one shared record, which discardFennora deletes and resets.
 */
#include "mainwindow.h"

#include <QApplication>
#include <QTest>

#include "app/application.h"
#include "app/commandline.h"
#include "app/form1.h"
#include "app/form9.h"
#include "app/windows.h"
#include "platform/base/failure.h"
#include "platform/desktop/screen.h"
#include "platform/desktop/session.h"

namespace testsupport {

namespace {
RunningFennora running;
}

RunningFennora& startFennora(const QString& commandLine, int screenWidth, int screenHeight) {
    discardFennora();
    prepareApplication();
    setProcessCommandLine(commandLine);
    desktop::overrideScreenSize(QSize(screenWidth, screenHeight));
    // A process exit and any unhandled failure land in the shared record instead of ending the
    // process, so a test can assert on them after a shutdown.
    desktop::setProcessEnder([] { running.ended = true; });
    base::setFailureReporter(
        [](const QString& handler, const QString& message) { running.failures << handler + ": " + message; });
    running.startup = new Form9;
    Windows::instance().loaded(Window::Form9, running.startup);
    running.startup->Form_Load();
    running.main = running.startup->main();
    QCoreApplication::processEvents();
    return running;
}

void discardFennora() {
    for (int w = 0; w < int(Window::Count); ++w) {
        QWidget* widget = Windows::instance().get(Window(w));
        Windows::instance().loaded(Window(w), nullptr);
        delete widget;
    }
    // Windows unloaded by a shutdown are deleted once the event loop runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    running = RunningFennora();
}

}  // namespace testsupport
