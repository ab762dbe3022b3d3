#include "viewer/form6.h"

#include <QCheckBox>
#include <QKeyEvent>

#include "app/form1.h"
#include "app/windows.h"
#include "platform/base/failure.h"
#include "platform/controls/imagecontrol.h"
#include "platform/desktop/fullscreen.h"
#include "platform/desktop/mouse.h"
#include "platform/desktop/screen.h"
#include "platform/desktop/twips.h"

Form6::Form6(Form1* main) : QWidget(main, Qt::Window | Qt::FramelessWindowHint), main_(main) {
    setObjectName(QStringLiteral("Form6"));
    setAccessibleName(QStringLiteral("Full screen picture"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    desktop::placeTwips(this, 4530, 3375, 5145, 5220);

    full = new controls::ImageControl(this);
    full->setObjectName(QStringLiteral("full"));
    full->setAccessibleName(QStringLiteral("Picture"));
    desktop::placeTwips(full, 0, 0, 4515, 3315);
    connect(full, &controls::ImageControl::Click, this,
            [this] { base::runHandler("full_Click", [&] { full_Click(); }); });
}

void Form6::Form_Load() {
    // The view opens whatever the file holds: a picture that does not load leaves
    // a white screen that a click closes.
    base::everyStep({
        [&] {
            if (main_->Check1->isChecked()) {
                full->resizeTwips(float(desktop::screenWidthTwips()), float(desktop::screenHeightTwips()));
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
    desktop::showCoveringScreen(this);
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
    if (event->button() == Qt::LeftButton) base::runHandler("Form_Click", [&] { Form_Click(); });
}

void Form6::keyPressEvent(QKeyEvent* event) {
    base::runHandler("Form_KeyDown",
                     [&] { Form_KeyDown(event->key(), desktop::shiftState(event->modifiers())); });
}
