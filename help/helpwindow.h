#pragma once
// The help window: Fennora's own help pages, shipped inside the program.

#include <QWidget>

class QTextBrowser;

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);
    void showPage(const QString& page);
    QString currentPage() const;

private:
    QTextBrowser* browser_;
};

// Shows the help window (one for the whole run), opened at the contents page.
HelpWindow* showHelp();
