/*
 * Keeps one help window per run in a QPointer, which turns null once the window deletes itself on
 * close, so the next showHelp or showHelpText builds a new one. The window shows either a page
 * from the ":/help" resources, set as the browser's source, or a text file read from disk as plain
 * text. textFile_ records which of the two is shown, and currentPage reads it before the browser's
 * source. The constructor's link handler sends web addresses to the desktop and makes any other
 * link the browser's next source.
 */
#include "help/helpwindow.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "platform/desktop/handoffs.h"

// Qt::Window makes this a top-level window even when a parent is given.
HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window), browser_(new QTextBrowser(this)) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Fennora Help"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(560, 520);
    // Relative names inside the help pages are looked up under ":/help".
    browser_->setSearchPaths({QStringLiteral(":/help")});
    // Links to the web leave for the desktop's browser; pages of the help stay here.
    browser_->setOpenLinks(false);
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
            desktop::openWebAddress(url.toString());
        else
            browser_->setSource(url);
    });

    auto* back = new QPushButton(QStringLiteral("&Back"), this);
    auto* contents = new QPushButton(QStringLiteral("&Contents"), this);
    auto* close = new QPushButton(QStringLiteral("C&lose"), this);
    connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    // Back is enabled only while the browser has history behind the current page, and it starts
    // disabled because nothing has been shown yet.
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    back->setEnabled(false);
    connect(contents, &QPushButton::clicked, this, [this] { showPage(QStringLiteral("index.html")); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addWidget(contents);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(browser_);
    // A new window opens on the contents page itself, so showHelp only needs showPage for a window
    // that already exists.
    showPage(QStringLiteral("index.html"));
}

void HelpWindow::showPage(const QString& page) {
    // Cleared first so currentPage reports the page's name again rather than the last text file's.
    textFile_.clear();
    browser_->setSource(QUrl(QStringLiteral("qrc:/help/") + page));
}

void HelpWindow::showTextFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened throws nothing: its message is shown in place of the text.
    const QString text = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll())
                                                        : QStringLiteral("%1 cannot be read.").arg(path);
    // The source is emptied before the text goes in, so nothing still names the last page.
    browser_->setSource(QUrl());
    browser_->setPlainText(text);
    // Only the name is kept: "/usr/share/doc/readme.txt" gives "readme.txt".
    textFile_ = QFileInfo(path).fileName();
}

QString HelpWindow::currentPage() const {
    if (!textFile_.isEmpty()) return textFile_;
    return browser_->source().fileName();
}

namespace {
// Created on the first call, and it lasts for the run.
QPointer<HelpWindow>& theHelpWindow() {
    static QPointer<HelpWindow> window;
    return window;
}

}  // namespace

HelpWindow* showHelp() {
    QPointer<HelpWindow>& window = theHelpWindow();
    // A window already open is sent back to the contents page; a new one opens there by itself.
    if (!window)
        window = new HelpWindow;
    else
        window->showPage(QStringLiteral("index.html"));
    // Show, raise and activate together bring the window forward even when it is already open
    // behind others.
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

HelpWindow* showHelpText(const QString& path) {
    QPointer<HelpWindow>& window = theHelpWindow();
    // An existing window is not reset to contents, because the text file replaces whatever it
    // shows.
    if (!window) window = new HelpWindow;
    window->showTextFile(path);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}
