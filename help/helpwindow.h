#pragma once
// The help window: Fennora's own help pages, shipped inside the program.

#include <QWidget>

class QTextBrowser;

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);
    void showPage(const QString& page);
    // A plain text file from disk, such as readme.txt, shown as it stands.
    void showTextFile(const QString& path);
    QString currentPage() const;  // the page's or the text file's name

private:
    QTextBrowser* browser_;
    QString textFile_;  // the text file shown instead of a page, if any
};

// Shows the help window (one for the whole run), opened at the contents page.
HelpWindow* showHelp();
// Shows the help window with a plain text file in it.
HelpWindow* showHelpText(const QString& path);
