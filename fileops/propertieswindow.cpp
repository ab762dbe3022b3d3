/*
 * Builds a modeless window that lists one file's properties from a FileProperties record: a
 * heading with icon and name, then a form of captioned rows, then a Close button. For a picture or
 * a recording, detailFor adds a "Reading..." row, and askForDetails starts a background job in a
 * private two-thread pool. When the QFutureWatcher reports that the job is finished, that row's
 * label is filled in and detailsSettled is emitted. The constructor and askForDetails both call
 * detailFor, so the row and the job always agree. valueOf finds rows by caption because addRow
 * uses the caption as the value label's object name.
 */
#include "fileops/propertieswindow.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QThreadPool>
#include <QtConcurrent>

#include "platform/base/failure.h"
#include "platform/desktop/shellinfo.h"
#include "platform/files/paths.h"
#include "platform/media/mediainfo.h"
#include "platform/pictures/pictures.h"

namespace {

// Inspecting a recording may take seconds, and the global pool's two threads
// belong to the previews; the windows' questions wait in a pool of their own.
QThreadPool& detailPool() {
    // The pool is created once, on the first call, as a function-local static, and it is not
    // deleted. It therefore outlives every window whose jobs it runs.
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool;
        created->setMaxThreadCount(2);
        return created;
    }();
    return *pool;
}

// None means the form gets no extra row and no background job is started.
enum class Detail { None, PictureSize, PlayingTime };

// Folders are tested first, so a folder never gets a detail row. For example, "image/png" gives
// PictureSize, "video/mp4" gives PlayingTime and "text/plain" gives None.
Detail detailFor(const files::FileProperties& facts) {
    if (facts.isFolder) return Detail::None;
    if (facts.mimeType.startsWith(QLatin1String("image/"))) return Detail::PictureSize;
    if (facts.mimeType.startsWith(QLatin1String("audio/")) ||
        facts.mimeType.startsWith(QLatin1String("video/")))
        return Detail::PlayingTime;
    return Detail::None;
}

// This runs on a pool thread. The text stays "Unknown" unless the lambda gets past pictureSize to
// the assignment.
QString pictureSizeText(const QString& path) {
    QString text = QStringLiteral("Unknown");
    base::ignoringFailure([&] {
        const QSize size = pictures::pictureSize(path);
        text = QStringLiteral("%1 x %2 pixels").arg(size.width()).arg(size.height());
    });
    return text;
}

// An empty optional, meaning the length could not be read, gives "Unknown".
QString playingTimeText(const QString& path) {
    const std::optional<qint64> time = media::playingTimeMs(path);
    return time ? media::playingTimeText(*time) : QStringLiteral("Unknown");
}

QString timeText(const QDateTime& time) {
    return QLocale().toString(time, QLocale::LongFormat);
}

// Indexes 0, 1 and 2 pick the owner, group and others. Only the owner's text keeps accessText's
// capitals, and permissionText is appended in parentheses.
QString permissionsText(unsigned permissions) {
    return QStringLiteral("Owner: %1; group: %2; others: %3 (%4)")
        .arg(files::accessText(permissions, 0), files::accessText(permissions, 1).toLower(),
             files::accessText(permissions, 2).toLower(), files::permissionText(permissions));
}

QFrame* separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace

PropertiesWindow::PropertiesWindow(const files::FileProperties& facts, QWidget* owner)
    : QWidget(owner, Qt::Window) {
    // Each request builds a new window, and this attribute makes it delete itself when it is
    // closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("PropertiesWindow"));
    const QString shownName = files::readableName(facts.name);
    setWindowTitle(QStringLiteral("%1 Properties").arg(shownName));

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QHBoxLayout;
    auto* icon = new QLabel(this);
    desktop::ShellFileInfo record;
    record.iconName = facts.iconName;
    icon->setPixmap(desktop::shellIcon(record, 48));
    icon->setAccessibleName(facts.typeName);
    auto* name = new QLabel(shownName, this);
    name->setObjectName(QStringLiteral("name"));
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    name->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    name->setAccessibleName(QStringLiteral("Name"));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    heading->addWidget(icon);
    heading->addWidget(name, 1);
    layout->addLayout(heading);
    layout->addWidget(separator(this));

    // One form, so every caption lines up; separators group what, when and who.
    form_ = new QFormLayout;
    layout->addLayout(form_);
    // For example, typeName "PNG image" with mimeType "image/png" gives "PNG image (image/png)".
    // An empty MIME type leaves only the type name.
    const QString type = facts.mimeType.isEmpty()
                             ? facts.typeName
                             : QStringLiteral("%1 (%2)").arg(facts.typeName, facts.mimeType);
    addRow(QStringLiteral("Type"), facts.isLink ? QStringLiteral("Link to %1").arg(type) : type);
    addRow(QStringLiteral("Folder"), files::readableName(facts.folder));
    // Folders get no Size row.
    if (!facts.isFolder) addRow(QStringLiteral("Size"), files::sizeText(facts.size));
    // For Detail::None, detail_ stays null. That is harmless, because no future is set in that
    // case and the finished slot never runs.
    switch (detailFor(facts)) {
        case Detail::PictureSize:
            detail_ = addRow(QStringLiteral("Picture size"), QStringLiteral("Reading..."));
            break;
        case Detail::PlayingTime:
            detail_ = addRow(QStringLiteral("Playing time"), QStringLiteral("Reading..."));
            break;
        case Detail::None:
            break;
    }
    form_->addRow(separator(this));
    addRow(QStringLiteral("Modified"), timeText(facts.modified));
    addRow(QStringLiteral("Accessed"), timeText(facts.accessed));
    form_->addRow(separator(this));
    addRow(QStringLiteral("Owner"), QStringLiteral("%1 (group %2)").arg(facts.owner, facts.group));
    addRow(QStringLiteral("Permissions"), permissionsText(facts.permissions));
    layout->addStretch();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);
    layout->addWidget(buttons);
    buttons->button(QDialogButtonBox::Close)->setDefault(true);
    buttons->button(QDialogButtonBox::Close)->setFocus();

    // This is connected before askForDetails sets the future, so the slot is reached even by a job
    // that has already finished.
    connect(&details_, &QFutureWatcher<QString>::finished, this, [this] {
        detail_->setText(details_.result());
        detail_->setAccessibleDescription(details_.result());
        emit detailsSettled();
    });
    askForDetails(facts);
    setMinimumWidth(360);
    adjustSize();
    // Subtracting the window's own centre from the owner's frame centre gives the top-left point
    // that centres this window over the owner.
    if (owner) move(owner->frameGeometry().center() - rect().center());
}

// The window opens at once; the picture's header or the recording's length comes
// in when it has been read.
void PropertiesWindow::askForDetails(const files::FileProperties& facts) {
    // The path is copied into each lambda by value, so the job does not touch facts or the window,
    // which may be closed before the job ends.
    const QString path = facts.path;
    switch (detailFor(facts)) {
        case Detail::PictureSize:
            details_.setFuture(QtConcurrent::run(&detailPool(), [path] { return pictureSizeText(path); }));
            break;
        case Detail::PlayingTime:
            details_.setFuture(QtConcurrent::run(&detailPool(), [path] { return playingTimeText(path); }));
            break;
        case Detail::None:
            break;
    }
}

// Returns the value label so the constructor can keep the detail row's label in detail_. The buddy
// ties the caption to that label.
QLabel* PropertiesWindow::addRow(const QString& caption, const QString& value) {
    auto* label = new QLabel(value, this);
    label->setObjectName(caption);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setAccessibleName(caption);
    label->setAccessibleDescription(value);
    auto* captionLabel = new QLabel(caption + QLatin1Char(':'), this);
    captionLabel->setBuddy(label);
    form_->addRow(captionLabel, label);
    return label;
}

// For example, valueOf("Size") returns the Size row's text. A caption with no row, such as "Size"
// for a folder, gives an empty string.
QString PropertiesWindow::valueOf(const QString& caption) const {
    const auto* label = findChild<QLabel*>(caption);
    return label ? label->text() : QString();
}

// A window of its own, not a dialog, so Escape is given the Close button's meaning here.
void PropertiesWindow::keyPressEvent(QKeyEvent* event) {
    // Only a plain Escape closes the window; Escape with a modifier goes on to QWidget.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
