#include "viewer/form6.h"

#include <QCheckBox>
#include <QKeyEvent>

#include "app/form1.h"
#include "app/windows.h"
#include "platform/failure.h"
#include "platform/fullscreen.h"
#include "platform/imagecontrol.h"
#include "platform/mouse.h"
#include "platform/screen.h"
#include "platform/twips.h"

Form6::Form6(Form1* main) : QWidget(main, Qt::Window | Qt::FramelessWindowHint), main_(main) {
    setObjectName(QStringLiteral("Form6"));
    setAccessibleName(QStringLiteral("Full screen picture"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    platform::placeTwips(this, 4530, 3375, 5145, 5220);

    full = new platform::ImageControl(this);
    full->setObjectName(QStringLiteral("full"));
    full->setAccessibleName(QStringLiteral("Picture"));
    platform::placeTwips(full, 0, 0, 4515, 3315);
    connect(full, &platform::ImageControl::Click, this,
            [this] { platform::runHandler("full_Click", [&] { full_Click(); }); });
}

void Form6::Form_Load() {
    // The view opens whatever the file holds: a picture that does not load leaves
    // a white screen that a click closes.
    platform::everyStep({
        [&] {
            if (main_->Check1->isChecked()) {
                full->resizeTwips(float(platform::screenWidthTwips()), float(platform::screenHeightTwips()));
                full->setStretch(true);
            } else {
                full->setStretch(false);
            }
        },
        [&] { full->loadPictureFile(main_->Text5); },
    });
    // Hiding the desktop's taskbar is covering its panels, which showCoveringScreen does.
}

void Form6::showCoveringScreen() {
    platform::showCoveringScreen(this);
    setFocus();
}

void Form6::Form_Click() {
    unloadView();
}

void Form6::full_Click() {
    unloadView();
}

// Escape closes the view as users expect of a full-screen picture.
void Form6::Form_KeyDown(int keyCode, int /*shift*/) {
    if (keyCode == Qt::Key_Escape) unloadView();
}

void Form6::unloadView() {
    // The panels come back with the window gone.
    Windows::instance().unload(Window::Form6);
}

void Form6::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) platform::runHandler("Form_Click", [&] { Form_Click(); });
}

void Form6::keyPressEvent(QKeyEvent* event) {
    platform::runHandler("Form_KeyDown",
                         [&] { Form_KeyDown(event->key(), platform::shiftState(event->modifiers())); });
}
